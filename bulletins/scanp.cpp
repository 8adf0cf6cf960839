// Column scanner. A scan walks a small pattern language over one line of
// text, starting at the column the caller chose, and stores the fields it
// reads through pointer arguments, like scanf, but without skipping blanks
// unless the pattern asks for it. Every field is read into a bounded work
// text of at most 79 characters, so a long line never overruns anything.

#include "bulletins/scanp.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/mess.h"

namespace {

constexpr int kFieldMax = 79;   // characters of one field
constexpr int kMarkerMax = 19;  // characters of a missing marker
constexpr int kNoWidth = 999;   // width when the pattern gives none

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One scan in progress.
struct Scan {
    const char* text;  // text from the start column
    int tlen;          // characters left from the start column
    int p = 0;         // position in text
    const char* pat;
    int q = 0;         // position in pat
    va_list* ap;
    int matched = 0;
    int assigned = 0;

    char at(int i) const { return i < tlen ? text[i] : '\0'; }
};

// Parsed modifiers of one conversion.
struct Conv {
    bool star = false;
    bool lt = false;
    bool has_width = false;
    int width = kNoWidth;
    bool has_marker = false;
    char marker[kMarkerMax + 1] = "";
    int mlen = 0;
};

// Field limit of a conversion: never more than the work text holds.
int field_limit(const Conv& cv) { return cv.width < kFieldMax ? cv.width : kFieldMax; }

bool exact(const Conv& cv) { return cv.has_width && !cv.lt; }

// Stores a field text bounded by the work-text size.
void store_text(char* dst, const char* src, int n) {
    if (dst == nullptr) return;
    if (n > kFieldMax) n = kFieldMax;
    std::memcpy(dst, src, (size_t)n);
    dst[n] = '\0';
}

// Missing marker of a numeric field at the field's first column: the
// characters compared are at most the field width. Returns the count
// consumed, or -1 when the marker is not there.
int marker_at(const Scan& s, const Conv& cv, int start) {
    int n = cv.mlen < cv.width ? cv.mlen : cv.width;
    if (start + n > s.tlen) return -1;
    if (std::strncmp(s.text + start, cv.marker, (size_t)n) != 0) return -1;
    return n;
}

enum class Res { ok, fail, skip };

// Numeric conversions d, D, f, F.
Res conv_number(Scan& s, const Conv& cv, char letter, void* dst) {
    const bool skipws = (letter == 'D' || letter == 'F');
    const bool real = (letter == 'f' || letter == 'F');
    const int lim = field_limit(cv);
    const int start = s.p;
    int k = 0;  // characters taken
    auto ch = [&](int i) { return i < lim ? s.at(start + i) : '\0'; };

    if (skipws)
        while (k < lim && start + k < s.tlen && is_ws(ch(k))) k++;
    int num_start = k;
    if (ch(k) == '-') k++;
    int digits = 0, points = 0;
    while (start + k < s.tlen && k < lim) {
        char c = ch(k);
        if (is_digit(c)) {
            digits++;
        } else if (real && c == '.' && points == 0) {
            points++;
        } else {
            break;
        }
        k++;
    }
    bool has_number = digits > 0 || (real && skipws && points > 0);
    if (real && has_number && (ch(k) == 'e' || ch(k) == 'E')) {
        int e = k + 1;
        if (ch(e) == '+' || ch(e) == '-') e++;
        int ed = e;
        while (start + ed < s.tlen && ed < lim && is_digit(ch(ed))) ed++;
        if (ed > e) k = ed;  // an exponent letter without digits is not taken
    }
    int num_end = k;
    if (skipws && has_number)
        while (k < lim && start + k < s.tlen && is_ws(ch(k))) k++;

    if (!has_number) {
        if (!cv.has_marker) return Res::fail;
        int n = marker_at(s, cv, start);
        if (n < 0) return Res::skip;
        if (dst != nullptr) {
            if (real)
                *static_cast<float*>(dst) = (float)ZOR_MISS;
            else
                *static_cast<int*>(dst) = ZOR_MISS;
        }
        s.p += n;
        return Res::ok;
    }
    if (exact(cv) && k != cv.width) return Res::fail;
    char buf[kFieldMax + 1];
    store_text(buf, s.text + start + num_start, num_end - num_start);
    if (dst != nullptr) {
        if (real)
            *static_cast<float*>(dst) = std::strtof(buf, nullptr);
        else
            *static_cast<int*>(dst) = (int)std::strtol(buf, nullptr, 10);
    }
    s.p += k;
    return Res::ok;
}

// Character-class conversions s, S, A, N, w, W and c.
Res conv_chars(Scan& s, const Conv& cv, char letter, char* dst) {
    int lim = field_limit(cv);
    bool ex = exact(cv);
    if (letter == 'c') {
        if (!cv.has_width) {
            lim = 1;
            ex = true;
        }
    }
    int k = 0;
    while (k < lim && s.p + k < s.tlen) {
        char c = s.text[s.p + k];
        bool ok = false;
        switch (letter) {
            case 's': ok = !is_ws(c); break;
            case 'S': ok = true; break;
            case 'A': ok = is_alpha(c); break;
            case 'N': ok = is_digit(c); break;
            case 'w': ok = is_ws(c); break;
            case 'W': ok = (c == ' ' || c == '\r' || c == '\t'); break;
            case 'c': ok = true; break;
            default: break;
        }
        if (!ok) break;
        k++;
    }
    int want = (letter == 'c' && !cv.has_width) ? 1 : cv.width;
    if (k == 0 || (ex && k != want)) return Res::fail;
    if (dst != nullptr) {
        if (letter == 'c')
            std::memcpy(dst, s.text + s.p, (size_t)k);
        else
            store_text(dst, s.text + s.p, k);
    }
    s.p += k;
    return Res::ok;
}

// A set "[...]" or "[^...]" starting at pat[q] == '['. Fills member[256];
// returns the pattern position after ']', or -1 when the set is not closed.
int parse_set(const char* pat, int q, bool member[256], bool* negate) {
    q++;
    *negate = false;
    if (pat[q] == '^') {
        *negate = true;
        q++;
    }
    std::memset(member, 0, 256 * sizeof(bool));
    while (pat[q] != '\0' && pat[q] != ']') {
        if (pat[q] == '/' && pat[q + 1] != '\0' && pat[q + 1] != ']') {
            char c = pat[q + 1];
            if (c == 'A')
                for (int i = 0; i < 256; i++) member[i] = member[i] || is_alpha((char)i);
            if (c == 'N')
                for (int i = 0; i < 256; i++) member[i] = member[i] || is_digit((char)i);
            member[(unsigned char)c] = true;
            q += 2;
            continue;
        }
        member[(unsigned char)pat[q]] = true;
        q++;
    }
    if (pat[q] != ']') return -1;
    return q + 1;
}

Res conv_set(Scan& s, const Conv& cv, const bool member[256], bool negate, char* dst) {
    int lim = field_limit(cv);
    int k = 0;
    while (k < lim && s.p + k < s.tlen) {
        bool in = member[(unsigned char)s.text[s.p + k]];
        if (in == negate) break;
        k++;
    }
    if (k == 0 || (exact(cv) && k != cv.width)) return Res::fail;
    store_text(dst, s.text + s.p, k);
    s.p += k;
    return Res::ok;
}

// Alternatives "(a|b|...)" with pat[q] == '('. Returns the pattern position
// after ')', or -1 when the group is not closed; *res tells the outcome.
int conv_alt(Scan& s, const Conv& cv, int q, char* dst, Res* res) {
    int end = q + 1;
    while (s.pat[end] != '\0' && s.pat[end] != ')') end++;
    if (s.pat[end] != ')') return -1;
    int a = q + 1;
    while (a <= end) {
        int b = a;
        while (b < end && s.pat[b] != '|') b++;
        int n = b - a;
        if (s.p + n <= s.tlen && std::strncmp(s.text + s.p, s.pat + a, (size_t)n) == 0) {
            store_text(dst, s.pat + a, n);
            s.p += n;
            *res = Res::ok;
            return end + 1;
        }
        a = b + 1;
    }
    if (cv.has_marker) {
        int lim = cv.width;
        int k = 0;
        while (k < cv.mlen && k < lim && s.p + k < s.tlen && s.text[s.p + k] == cv.marker[k]) k++;
        store_text(dst, "", 0);
        s.p += k;
        *res = Res::ok;
    } else if (cv.lt && !cv.has_width) {
        *res = Res::ok;
    } else {
        *res = Res::fail;
    }
    return end + 1;
}

// A blank or a literal character of the pattern at s.q: a blank takes a
// run of white space (at least one), a literal itself. False when the
// text does not match.
bool literal_step(Scan& s, char pc) {
    if (pc == ' ') {
        if (s.p >= s.tlen || !is_ws(s.text[s.p])) return false;
        while (s.p < s.tlen && is_ws(s.text[s.p])) s.p++;
    } else {
        if (s.p >= s.tlen || s.text[s.p] != pc) return false;
        s.p++;
    }
    s.q++;
    return true;
}

// The modifiers of the conversion whose '%' is at pat[q - 1]: '*', '<', a
// width and a !marker!. Returns the position of the conversion letter, or
// -1 for an unclosed or overlong marker.
int parse_modifiers(const char* pat, int q, Conv* cv) {
    if (pat[q] == '*') {
        cv->star = true;
        q++;
    }
    if (pat[q] == '<') {
        cv->lt = true;
        q++;
    }
    if (is_digit(pat[q])) {
        int w = 0;
        while (is_digit(pat[q])) {
            if (w < 10000) w = w * 10 + (pat[q] - '0');
            q++;
        }
        cv->has_width = true;
        cv->width = w;
    }
    if (pat[q] == '!') {
        int m = q + 1;
        while (pat[m] != '\0' && pat[m] != '!') m++;
        if (pat[m] != '!' || m - q - 1 > kMarkerMax) return -1;
        cv->has_marker = true;
        cv->mlen = m - q - 1;
        std::memcpy(cv->marker, pat + q + 1, (size_t)cv->mlen);
        cv->marker[cv->mlen] = '\0';
        q = m + 1;
    }
    return q;
}

// Runs the conversion whose letter is at s.pat[q], taking its destination
// from the arguments unless it is starred. Returns the pattern position
// behind it and *res; *not_conv when the letter names no conversion (it is
// then the next pattern element, at the position returned).
int run_conversion(Scan& s, const Conv& cv, int q, Res* res, bool* not_conv) {
    va_list* ap = s.ap;
    const char letter = s.pat[q];
    *res = Res::fail;
    *not_conv = false;
    switch (letter) {
        case 'd':
        case 'D':
        case 'f':
        case 'F': {
            void* dst = cv.star ? nullptr
                        : (letter == 'f' || letter == 'F') ? (void*)va_arg(*ap, float*)
                                                           : (void*)va_arg(*ap, int*);
            *res = conv_number(s, cv, letter, dst);
            return q + 1;
        }
        case 's':
        case 'S':
        case 'A':
        case 'N':
        case 'w':
        case 'W':
        case 'c': {
            char* dst = cv.star ? nullptr : va_arg(*ap, char*);
            *res = conv_chars(s, cv, letter, dst);
            return q + 1;
        }
        case 'n': {
            int* dst = cv.star ? nullptr : va_arg(*ap, int*);
            if (dst != nullptr) *dst = s.p;
            *res = Res::ok;
            return q + 1;
        }
        case '[': {
            char* dst = cv.star ? nullptr : va_arg(*ap, char*);
            bool member[256];
            bool negate = false;
            const int nq = parse_set(s.pat, q, member, &negate);
            if (nq < 0) return (int)std::strlen(s.pat);
            *res = conv_set(s, cv, member, negate, dst);
            return nq;
        }
        case '(': {
            char* dst = cv.star ? nullptr : va_arg(*ap, char*);
            const int nq = conv_alt(s, cv, q, dst, res);
            if (nq < 0) {
                *res = Res::fail;
                return (int)std::strlen(s.pat);
            }
            return nq;
        }
        default:
            *not_conv = true;
            return q;
    }
}

// One element of the pattern at s.q: a blank, a literal or a conversion;
// false when the scan ends there unmatched.
bool scan_element(Scan& s) {
    const char pc = s.pat[s.q];
    if (pc != '%') return literal_step(s, pc);
    Conv cv;
    const int q = parse_modifiers(s.pat, s.q + 1, &cv);
    if (q < 0) return false;  // an unclosed or overlong marker ends the scan
    Res res;
    bool not_conv;
    s.q = run_conversion(s, cv, q, &res, &not_conv);
    if (not_conv) return true;  // the character is the next pattern element
    if (res == Res::fail) return false;
    if (res == Res::ok) {
        s.matched++;
        if (!cv.star) s.assigned++;
    }
    return true;
}

int scan_run(parse_param* param, const char* pat, va_list* ap) {
    param->len = 0;
    param->matched = 0;
    param->assigned = 0;
    param->done = 0;
    if (pat == nullptr || *pat == '\0' || param->ptr == nullptr || param->off < 0 ||
        param->off >= param->length)
        return -1;

    Scan s;
    s.text = param->ptr + param->off;
    s.tlen = param->length - param->off;
    s.pat = pat;
    s.ap = ap;
    bool failed = false;
    const bool tracing = MESS_check(M_DEBUG_D) != 0;

    while (s.pat[s.q] != '\0') {
        if (tracing) MESS_print(M_DEBUG_D, "     :%s:%.50s:\n", s.pat + s.q, s.text + s.p);
        if (!scan_element(s)) {
            failed = true;
            break;
        }
    }

    param->len = s.p;
    param->matched = s.matched;
    param->assigned = s.assigned;
    param->done = failed ? 0 : 1;
    if (tracing)
        MESS_print(M_DEBUG_D, "SCANP:%.50s:%s:%d:%d:%d:%d:%d\n", param->ptr + param->off, pat, param->off, param->len,
                   param->done, param->assigned, param->matched);
    return param->matched;
}

}  // namespace

int scanp(parse_param* param, const char* pat, ...) {
    if (param == nullptr) return -1;
    va_list ap;
    va_start(ap, pat);
    int r = scan_run(param, pat, &ap);
    va_end(ap);
    return r;
}

int scanp_set(parse_param* param, char* str) {
    param->ptr = str;
    param->length = str != nullptr ? (int)std::strlen(str) : 0;
    param->off = 0;
    return 1;
}

int scanp_get_off(parse_param* param) { return param->off; }

int scanp_off(parse_param* param, int off) {
    param->off = off;
    return 1;
}

int scanp_inc_off(parse_param* param, int off) {
    param->off += off;
    return 1;
}

int scanp_inc(parse_param* param) {
    param->off += param->len;
    return 1;
}

char* scanp_str(parse_param* param) {
    if (param->ptr == nullptr) return nullptr;
    int off = param->off;
    if (off < 0) off = 0;
    if (off > param->length) off = param->length;
    return param->ptr + off;
}

char scanp_char(parse_param* param, int off) {
    long col = (long)param->off + off;
    if (param->ptr == nullptr || col < 0 || col >= param->length) return '\0';
    return param->ptr[col];
}

int scanp_replace(parse_param* param, int off, char ch) {
    long col = (long)param->off + off;
    if (param->ptr == nullptr || col < 0 || col >= param->length) return 0;
    param->ptr[col] = ch;
    return ch;
}

int scanp_search(parse_param* param, const char* str) {
    if (param->ptr == nullptr || str == nullptr) return 0;
    const char* hit = std::strstr(param->ptr, str);
    if (hit == nullptr) return 0;
    param->off = (int)(hit - param->ptr);
    return 1;
}

int scanp_print(parse_param* param) {
    MESS_print(M_PRINT, "scanp:%s:%d:%d:%d:%d\n", scanp_str(param) ? scanp_str(param) : "", param->len,
               param->done, param->assigned, param->matched);
    return 1;
}
