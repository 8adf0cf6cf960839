// Reading the words of plot parameters: shared by the plot layer and the
// layers that register words of their own.
#ifndef ZOR_PLOT_PLT_WORDS_H
#define ZOR_PLOT_PLT_WORDS_H

#include <cstdio>
#include <cstring>
#include <string>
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

// Why `text` is no geometry of a drawing area ("" when it is one): a
// window's "[=][WxH][{+-}X{+-}Y]", the width and height whole numbers from
// 1 to 32767 and the place whole numbers, as the window and the paper
// devices read it; or a panel "Pcolsxrows[+col+row]" of numbers.
inline std::string geometry_fault(const char* text) {
    const char* p = text;
    // A whole number from lo to 32767 at p, moved past it.
    auto whole = [&p](long lo, const char* what) {
        const char* q = p;
        long v = 0;
        while (*q >= '0' && *q <= '9') {
            if (v <= 32767) v = v * 10 + (*q - '0');
            q++;
        }
        if (q == p) return std::string("a whole number is needed at \"") + p + "\"";
        p = q;
        return v < lo || v > 32767 ? std::string(what) + " from " + std::to_string(lo) + " to 32767 is needed"
                                   : std::string();
    };
    if (*p == 'P' || *p == 'p') {
        float a = 0, b = 0, c = 0, d = 0;
        int used = 0;
        const int n = std::sscanf(p + 1, "%fx%f%n+%f+%f%n", &a, &b, &used, &c, &d, &used);
        if ((n != 2 && n != 4) || p[1 + used] != '\0' || !(a > 0 && a <= 8 && b > 0 && b <= 8) ||
            !(c >= 0 && c < 8 && d >= 0 && d < 8))
            return "a panel is P, its columns x its rows (numbers from 1 to 8, or fractions below 1), and + its "
                   "column + its row";
        return "";
    }
    if (*p == '=') p++;
    if (*p >= '0' && *p <= '9') {
        if (std::string why = whole(1, "a size"); !why.empty()) return why;
        if (*p != 'x' && *p != 'X') return "the width is followed by x and the height";
        p++;
        if (std::string why = whole(1, "a size"); !why.empty()) return why;
    }
    if (*p == '+' || *p == '-') {
        for (int k = 0; k < 2; k++) {
            if (*p != '+' && *p != '-') return "the place is + or - and a number, twice";
            p++;
            if (std::string why = whole(0, "a place"); !why.empty()) return why;
        }
    }
    if (*p != '\0' || p == text) return "a geometry is a size WxH, a place +X+Y or both, as 1000x800+0+0";
    return "";
}

}  // namespace plt_words

#endif
