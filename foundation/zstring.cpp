// String helpers.
#include "foundation/zstring.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation.h"
#include "foundation/start_path.h"

ZOR_START_PATH char* zor_strlcpy(char* dst, const char* src, int size) {
    if (dst == nullptr || size <= 0) return dst;
    if (src == nullptr) {
        dst[0] = '\0';
        return dst;
    }
    const size_t n = strnlen(src, static_cast<size_t>(size) - 1);
    memmove(dst, src, n);
    dst[n] = '\0';
    return dst;
}

// ---- in-place edits ----

int fill_string(char* string, char tar, char fill) {
    if (string == nullptr) return 0;
    for (char* p = string; *p; p++)
        if (*p == tar) *p = fill;
    return 0;
}

int strip_string(char* string, char tar) {
    if (string == nullptr) return 0;
    char* w = string;
    for (char* r = string; *r; r++)
        if (*r != tar) *w++ = *r;
    *w = '\0';
    return 0;
}

int wsstrip_string(char* string) {
    if (string == nullptr) return 1;
    char* w = string;
    for (char* r = string; *r; r++)
        if (*r != '\n' && *r != '\r') *w++ = *r;
    *w = '\0';
    return 1;
}

int wstrim_string(char* string) {
    if (string == nullptr) return 1;
    wsstrip_string(string);
    trim_string(string);
    return 1;
}

int trim_string(char* string) {
    if (string == nullptr) return 0;
    size_t n = strlen(string);
    while (n > 0 && string[n - 1] == ' ') string[--n] = '\0';
    return 0;
}

int trim_cr_string(char* string) {
    if (string == nullptr) return 0;
    size_t n = strlen(string);
    while (n > 0 && string[n - 1] == '\r') string[--n] = '\0';
    return 0;
}

int strip_spaces(char* string) {
    if (string == nullptr) return 0;
    trim_string(string);
    char* w = string;
    for (char* r = string; *r; r++) {
        if (*r == ' ' && w > string && w[-1] == ' ') continue;
        *w++ = *r;
    }
    *w = '\0';
    return 0;
}

int strip_escape(char* string) {
    if (string == nullptr) return 0;
    char* w = string;
    for (char* r = string; *r; r++) {
        if (*r == '\\') {
            r++;
            if (*r == '\0') break;
        }
        *w++ = *r;
    }
    *w = '\0';
    return 0;
}

int shift_string(char* string, int num) {
    if (string == nullptr) return 0;
    size_t len = strlen(string);
    if (num < 0) {
        size_t k = (size_t)(-(long)num);
        if (k >= len) {
            string[0] = '\0';
        } else {
            memmove(string, string + k, len - k + 1);
        }
    } else {
        if ((size_t)num >= len)
            string[0] = '\0';
        else
            string[len - num] = '\0';
    }
    return 0;
}

int up_string(char* string) {
    if (string == nullptr || *string == '\0') return 0;
    for (char* p = string; *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
    return 1;
}

int low_string(char* string) {
    if (string == nullptr || *string == '\0') return 0;
    for (char* p = string; *p; p++)
        if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
    return 1;
}

int clean_line(unsigned char* line) {
    if (line == nullptr || *line == '\0') return 0;
    // Most lines hold printable characters (0x20 to 0x7f) only: nothing to
    // do. Eight at a time: a byte below 0x80 plus 0x60 stays below 0x80
    // exactly when it is below 0x20.
    const size_t n = strlen((char*)line);
    size_t k = 0;
    constexpr uint64_t kHigh = 0x8080808080808080ull, kAdd = 0x6060606060606060ull;
    for (; k + 8 <= n; k += 8) {
        uint64_t x;
        memcpy(&x, line + k, 8);
        if (((x | ~(x + kAdd)) & kHigh) != 0) break;
    }
    while (k < n && line[k] >= 0x20 && line[k] < 0x80) k++;
    if (k == n) return 1;
    long i = (long)n - 1;
    bool trailing = true;
    for (; i >= 0; i--) {
        if (trailing) {
            if (line[i] < 0x20) {
                line[i] = '\0';
                continue;
            }
            trailing = false;
            if (line[i] >= 0x80) line[i] = ' ';
        } else if (line[i] < 0x20 || line[i] >= 0x80) {
            line[i] = ' ';
        }
    }
    return 1;
}

// ---- predicates ----

int string_is_float(const char* string) {
    if (string == nullptr || *string == '\0') return 0;
    return (strchr(string, '.') != nullptr || strchr(string, 'E') != nullptr) ? 1 : 0;
}

int string_is_alpha(const char* string) {
    if (string == nullptr || *string == '\0') return 0;
    for (const char* p = string; *p; p++)
        if (!((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))) return 0;
    return 1;
}

int string_is_num(const char* string) {
    if (string == nullptr || *string == '\0') return 0;
    const char* p = string;
    if (*p == '-') p++;
    for (; *p; p++)
        if (*p < '0' || *p > '9') return 0;
    return 1;
}

int string_is_num_len(const char* string, int len) {
    if (string == nullptr || *string == '\0') return 0;
    for (int i = 0; i < len; i++)
        if (string[i] < '0' || string[i] > '9') return 0;
    return 1;
}

int string_is_blank(const char* string) {
    if (string == nullptr || *string == '\0') return 1;
    for (const char* p = string; *p; p++) {
        signed char c = (signed char)*p;
        if (c > 0x20) return 0;
    }
    return 1;
}

// ---- allocation, splitting and release ----

ZOR_START_PATH char* create_string(const char* string) {
    if (string == nullptr) return nullptr;
    size_t n = strlen(string);
    char* s = (char*)malloc(n + 1);
    if (s == nullptr) return nullptr;
    memcpy(s, string, n + 1);
    return s;
}

char* create_strcat(const char* oldstr, const char* delim, const char* string) {
    if (string == nullptr) return nullptr;
    if (oldstr == nullptr) oldstr = "";
    if (delim == nullptr) delim = "";
    size_t a = strlen(oldstr), b = strlen(delim), c = strlen(string);
    char* s = (char*)malloc(a + b + c + 1);
    if (s == nullptr) return nullptr;
    memcpy(s, oldstr, a);
    memcpy(s + a, delim, b);
    memcpy(s + a + b, string, c + 1);
    return s;
}

// One pass over the working length: every separator ends a field and the
// next field starts behind it, so the count and the vector always agree.
// A text made only of separators gives -1 with *argc 0.
int parse_string(const char* string, char delim, int* argc, char*** argv) {
    if (argc) *argc = 0;
    if (argv) *argv = nullptr;
    if (string == nullptr || *string == '\0' || argc == nullptr || argv == nullptr) return -1;
    char* copy = create_string(string);
    if (copy == nullptr) return -1;
    size_t len = strlen(copy);
    while (len > 0 && copy[len - 1] == delim) copy[--len] = '\0';
    if (len == 0) {
        free(copy);
        return -1;
    }
    int count = 1;
    for (size_t i = 0; i < len; i++)
        if (copy[i] == delim) count++;
    char** vec = (char**)malloc(sizeof(char*) * (size_t)count);
    if (vec == nullptr) {
        free(copy);
        return -1;
    }
    int a = 0;
    vec[a++] = copy;
    for (size_t i = 0; i < len; i++) {
        if (copy[i] == delim) {
            copy[i] = '\0';
            vec[a++] = copy + i + 1;
        }
    }
    *argc = a;
    *argv = vec;
    return 0;
}

// Splits a buffer (already holding the text, leading blanks skipped) into
// blank-separated words with double quotes; one pass decides the words,
// so the vector holds every word and a null entry after the last. A quoted
// word ends at its closing quote; characters directly behind the closing
// quote start a new word.
// Cuts the trailing blanks of buf (*len its length then) and allocates a
// word vector for it: every other character may start a word, and `extra`
// entries more. Frees buf and gives NULL when there is no memory.
static char** word_vector(char* buf, size_t* len, size_t extra) {
    *len = strlen(buf);
    while (*len > 0 && buf[*len - 1] == ' ') buf[--*len] = '\0';
    size_t cap = *len / 2 + extra;
    char** vec = (char**)malloc(sizeof(char*) * (cap + 1));
    if (vec == nullptr) free(buf);
    return vec;
}

// Enters the word that starts at buf[l] into vec[*n]: a quoted word without
// its quotes (its closing quote cut), any other up to the next blank.
// Returns the position after the word (its closing quote).
static size_t take_word(char* buf, size_t len, size_t l, char** vec, int* n) {
    if (buf[l] == '"') {
        vec[(*n)++] = buf + l + 1;
        size_t q = l + 1;
        while (q < len && buf[q] != '"') q++;
        if (q < len) buf[q] = '\0';
        return q + 1;
    }
    vec[(*n)++] = buf + l;
    while (l < len && buf[l] != ' ') l++;
    return l;
}

static int split_command(char* buf, int* argc, char*** argv) {
    size_t len = 0;
    char** vec = word_vector(buf, &len, 2);
    if (vec == nullptr) return -1;
    int a = 0;
    vec[a++] = buf;  // the first word unchanged, even with a quote
    size_t l = 0;
    // Skip the first word.
    while (l < len && buf[l] != ' ') l++;
    while (l < len) {
        if (buf[l] == ' ') {
            buf[l] = '\0';
            l++;
            continue;
        }
        // A word starts at l.
        l = take_word(buf, len, l, vec, &a);
    }
    vec[a] = nullptr;
    *argc = a;
    *argv = vec;
    return 0;
}

int parse_command(const char* string, int* argc, char*** argv) {
    if (argc) *argc = 0;
    if (argv) *argv = nullptr;
    if (string == nullptr || *string == '\0' || argc == nullptr || argv == nullptr) return -1;
    while (*string == ' ') string++;
    char* buf = create_string(string);
    if (buf == nullptr) return -1;
    if (*buf == '\0') {
        free(buf);
        return -1;
    }
    return split_command(buf, argc, argv);
}

int parse_command_line(const char* command, const char* string, int* argc, char*** argv) {
    if (argc) *argc = 0;
    if (argv) *argv = nullptr;
    if (string == nullptr || argc == nullptr || argv == nullptr) return -1;
    if (command == nullptr) command = "";
    if (*command == '\0' && *string == '\0') return -1;
    while (*string == ' ') string++;
    size_t a = strlen(command), b = strlen(string);
    char* buf = (char*)malloc(a + b + 2);
    if (buf == nullptr) return -1;
    memcpy(buf, command, a);
    buf[a] = ' ';
    memcpy(buf + a + 1, string, b + 1);
    if (*command == '\0') {
        // Entry 0 is the blank followed by the first word; the first word
        // of string also becomes entry 1.
        size_t len = 0;
        char** vec = word_vector(buf, &len, 3);
        if (vec == nullptr) return -1;
        int n = 0;
        vec[n++] = buf;
        size_t l = 1;
        bool first = true;
        while (l < len) {
            if (buf[l] == ' ') {
                if (!first) buf[l] = '\0';
                l++;
                continue;
            }
            bool quoted = buf[l] == '"';
            l = take_word(buf, len, l, vec, &n);
            if (first && !quoted && l < len) buf[l] = '\0', l++;
            first = false;
        }
        vec[n] = nullptr;
        *argc = n;
        *argv = vec;
        return 0;
    }
    return split_command(buf, argc, argv);
}

int free_parsed_array(int argc, char** argv) {
    if (argc != 0 && argv != nullptr) {
        free(argv[0]);
        free(argv);
    }
    return 0;
}

// ---- search, comparison, bounded copies, formatting ----

ZOR_START_PATH int stricmp(const char* s1, const char* s2) {
    if (s1 == nullptr || s2 == nullptr) return 1;
    for (;; s1++, s2++) {
        int c1 = tolower((int)(signed char)*s1);
        int c2 = tolower((int)(signed char)*s2);
        if (c1 != c2 || *s1 == '\0' || *s2 == '\0') return c1 - c2;
    }
}

ZOR_START_PATH int strnicmp(const char* s1, const char* s2, int n) {
    if (s1 == nullptr || s2 == nullptr) return 1;
    int i = 0;
    for (;; i++) {
        int c1 = tolower((int)(signed char)s1[i]);
        int c2 = tolower((int)(signed char)s2[i]);
        if (c1 != c2 || s1[i] == '\0' || s2[i] == '\0' || i >= n - 1) return c1 - c2;
    }
}

int searchstr(char** s1, int n, const char* s2) {
    if (s1 == nullptr) return 0;
    for (int i = 0; i < n; i++)
        if (stricmp(s1[i], s2) == 0) return 1;
    return 0;
}

char* strlstr(char* s1, const char* s2) {
    if (s1 == nullptr || s2 == nullptr) return nullptr;
    size_t l1 = strlen(s1), l2 = strlen(s2);
    if (l1 == 0) return s1;
    if (l2 == 0) return s1 + l1 - 1;
    if (l2 > l1) return nullptr;
    for (size_t i = l1 - l2 + 1; i-- > 0;)
        if (strncmp(s1 + i, s2, l2) == 0) return s1 + i;
    return nullptr;
}

// Copies n bytes, stopping at the end of a shorter source, then ends the
// copy with a NUL at position n (bytes between stay NUL).
int strntcpy(char* str1, const char* str2, int n) {
    if (str1 == nullptr) return 1;
    if (n <= 0) {
        str1[0] = '\0';
        return 1;
    }
    int i = 0;
    if (str2 != nullptr)
        for (; i < n && str2[i] != '\0'; i++) str1[i] = str2[i];
    for (; i <= n; i++) str1[i] = '\0';
    return 1;
}

int strmcat(char* s1, const char* s2, int m) {
    if (s1 == nullptr || s2 == nullptr) return 0;
    int l1 = (int)strlen(s1);
    if (l1 >= m) return 0;
    int room = m - l1;
    int i = 0;
    for (; i < room && s2[i] != '\0'; i++) s1[l1 + i] = s2[i];
    s1[l1 + i] = '\0';
    return 1;
}

char* set_num(char* str, const char* format, float x, int size) {
    if (str == nullptr || size <= 0) return str;
    double v = x;
    if (fabs(v) < 1e-5) v = 0;
    // Infinities and NaN have no magnitude: they take that of zero.
    int m = (v != 0 && std::isfinite(v)) ? (int)floor(log10(fabs(v))) : 2;
    int w = 0, s = 0, d0 = 0;
    if (format != nullptr) sscanf(format, "%d.%d.%d", &w, &s, &d0);
    // Widths and digit counts are cut to +-100 before any arithmetic: the
    // results below are bounded far tighter, and extreme numbers in the
    // format text would overflow.
    w = std::clamp(w, -100, 100);
    s = std::clamp(s, -100, 100);
    d0 = std::clamp(d0, -100, 100);
    if (w <= 0) w = s + 1;
    if (w > 9) w = 9;
    int d = s - (m + 1);
    if (d < d0) d = d0;
    if (d > 20) d = 20;  // bounded: never more decimals than float holds
    if (d < 0) d = 0;    // a negative minimum would make no conversion
    if (w < d) w = d;
    int n = snprintf(str, (size_t)size, "%*.*f", w, d, v);
    if (n >= 0 && n < size) return str;
    // Too long for the buffer (a magnitude of 1e30 has 31 digits before
    // the point): exponent form with the significant digits asked for, as
    // few as it takes to fit, the field width kept where there is room.
    for (int p = std::clamp(s - 1, 0, 8); p >= 0; p--) {
        n = snprintf(str, (size_t)size, "%*.*e", std::min({w, 9, size - 1}), p, v);
        if (n >= 0 && n < size) return str;
    }
    // Not even one digit and its exponent fit: no number rather than a
    // cut one.
    str[0] = '\0';
    return str;
}

char* set_num(char* str, const char* format, float x) { return set_num(str, format, x, SET_NUM_LEN); }

int chk_arg(const char* arg, char** items, int num_items) {
    if (arg == nullptr) return ZOR_MISS;
    for (int i = 0; i < num_items; i++)
        if (items != nullptr && stricmp(arg, items[i]) == 0) return i;
    int n = 0;
    if (sscanf(arg, "%d", &n) != 1) return ZOR_MISS;
    if (n <= 0 || n > num_items) return ZOR_MISS;
    return n;
}

void zor_vappendf(std::string& out, const char* fmt, va_list ap) {
    char buf[256];
    va_list again;
    va_copy(again, ap);
    const int n = vsnprintf(buf, sizeof buf, fmt, ap);
    if (n >= 0 && static_cast<size_t>(n) < sizeof buf) {
        out += buf;
    } else if (n > 0) {
        // Longer than the buffer: written again into room of its own size.
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(n) + 1);
        vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, fmt, again);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

void zor_appendf(std::string& out, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    zor_vappendf(out, fmt, ap);
    va_end(ap);
}

std::string zor_format(const char* fmt, ...) {
    std::string out;
    va_list ap;
    va_start(ap, fmt);
    zor_vappendf(out, fmt, ap);
    va_end(ap);
    return out;
}

std::vector<std::string> zor_words(const char* text) {
    std::vector<std::string> words;
    if (text == nullptr) return words;
    const char* p = text;
    while (*p) {
        while (*p && std::isspace((unsigned char)*p)) p++;
        const char* start = p;
        while (*p && !std::isspace((unsigned char)*p)) p++;
        if (p > start) words.emplace_back(start, p);
    }
    return words;
}
