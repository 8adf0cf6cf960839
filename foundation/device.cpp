// The table of device words.
#include "foundation/device.h"

#include <cctype>
#include <cstring>
#include <iterator>

namespace {

// Picks a device row by the first letter of a word alone: "PostScript" and "p,|lpr" both reach the
// "p" row. Only the word is lowered, so the letters here must be lower case. Rows are tried in
// order, and row 0 is also the fallback.
const DEV_word kWords[] = {
    {DEV_DISPLAY, "X window", "dx"},
    {DEV_METAFILE, "metafile", "m"},
    {DEV_POSTSCRIPT, "PostScript", "p"},
    {DEV_HPGL, "HPGL", "hq"},
    {DEV_WINDOW, "foreign window", "w"},
};

}  // namespace

const DEV_word* DEV_words(int* count) {
    if (count != nullptr) *count = static_cast<int>(std::size(kWords));
    return kWords;
}

const DEV_word* DEV_word_of(const char* word) {
    if (word == nullptr || word[0] == '\0') return &kWords[0];
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
    for (const DEV_word& w : kWords)
        if (std::strchr(w.letters, c) != nullptr) return &w;
    return &kWords[0];
}

// Tells a match from the fallback, which DEV_word_of does not: "x" and "z" both get row 0 there,
// but give 1 and 0 here.
int DEV_word_known(const char* word) {
    if (word == nullptr || word[0] == '\0') return 1;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
    for (const DEV_word& w : kWords)
        if (std::strchr(w.letters, c) != nullptr) return 1;
    return 0;
}

const DEV_word* DEV_kind_row(int kind) {
    for (const DEV_word& w : kWords)
        if (w.kind == kind) return &w;
    return nullptr;
}

int DEV_value_runs_command(const char* value) {
    const char* comma = value != nullptr ? std::strchr(value, ',') : nullptr;
    // At worst comma[1] is the closing NUL, so "p," gives 0, as does "p, |lpr" with its blank.
    return comma != nullptr && comma[1] == '|' ? 1 : 0;
}
