// Reading the words of plot parameters: shared by the plot layer and the
// layers that register words of their own.
#ifndef ZOR_PLOT_PLT_WORDS_H
#define ZOR_PLOT_PLT_WORDS_H

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace plt_words {

inline bool is(const char* item, const char* word) { return strcasecmp(item, word) == 0; }
inline bool starts(const char* item, const char* word) { return strncasecmp(item, word, std::strlen(word)) == 0; }

// The text from character pos on ("" when the item is shorter).
inline const char* from(const char* item, size_t pos) {
    size_t len = std::strlen(item);
    return item + (pos < len ? pos : len);
}

// Two numbers "a:b": nothing read leaves both outputs unchanged, one read
// copies it into the second.
template <typename T>
void read_pair(const char* text, const char* fmt, T* a, T* b) {
    T x, y;
    int n = std::sscanf(text, fmt, &x, &y);
    if (n < 1) return;
    *a = x;
    *b = n >= 2 ? y : x;
}

}  // namespace plt_words

#endif
