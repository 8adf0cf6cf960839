// The readers of the system's text files, each taking the text of one file
// and reading it with the calls the program reads it with (the file put
// where the program looks for it): shared by the lookup target and the
// timing target, which runs every one of them.
#ifndef ZOR_FUZZ_READERS_H
#define ZOR_FUZZ_READERS_H

#include <string_view>

namespace fz {

struct TextReader {
    const char* name;
    void (*read)(std::string_view text);
};

// Every reader of text files; *count gets their number.
const TextReader* text_readers(int* count);

// The reader named `name`, or NULL.
const TextReader* text_reader(const char* name);

// Puts `text` as `name` into a lookup folder of the project's lookup files
// (in the private folder), makes that folder file_path and returns the
// file's full name.
std::string lookup_file(const char* name, std::string_view text);

}  // namespace fz

#endif
