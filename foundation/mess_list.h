// Warnings about the entries of one list: an option's comma list, the words
// of a format, the options or files of a command line.
#ifndef ZOR_MESS_LIST_H
#define ZOR_MESS_LIST_H

#include <functional>
#include <set>
#include <string>
#include <string_view>

// How many bad entries of one list are told one by one.
constexpr int kMessListTold = 20;

// Each bad entry of a list is told once, quoting the entry alone, and at
// most kMessListTold of them are: the next one prints `more` once (a
// warning line saying that more are left out without a word) and the rest
// pass in silence, so that a list of any length gives a few lines.
class MessList {
  public:
    explicit MessList(const char* more) : more_(more) {}
    // Whether the warning of `entry` is to be printed now: false for an
    // entry told before and for every entry past the count.
    bool tell(std::string_view entry);

  private:
    const char* more_;
    std::set<std::string, std::less<>> told_;
    int count_ = 0;
};

#endif
