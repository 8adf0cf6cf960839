// Number formats of station values: the check of a user's format and its
// printing (raw-file writing and station plots share them).
#include "station/raw_number.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Copies up to three digits from in at *j into spec; false past three.
bool take_digits(const std::string& in, size_t* j, std::string* spec) {
    for (int d = 0; *j < in.size() && is_digit(in[*j]); d++) {
        if (d == 3) return false;
        *spec += in[(*j)++];
    }
    return true;
}

}  // namespace

bool RAW_number_parse(const std::string& in, bool allow_L, RAW_number_format* out) {
    RAW_number_format f;
    std::string res;
    int convs = 0;
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] != '%') {
            res += in[i];
            continue;
        }
        if (i + 1 < in.size() && in[i + 1] == '%') {
            res += "%%";
            i++;
            continue;
        }
        std::string spec = "%";
        size_t j = i + 1;
        while (j < in.size() && std::strchr("-+ #0", in[j]) != nullptr) spec += in[j++];
        if (!take_digits(in, &j, &spec)) return false;
        if (j < in.size() && in[j] == '.') {
            spec += in[j++];
            if (!take_digits(in, &j, &spec)) return false;
        }
        for (int d = 0; j < in.size() && (in[j] == 'h' || in[j] == 'l' || (allow_L && in[j] == 'L')); d++, j++)
            if (d == 2) return false;
        if (j >= in.size()) return false;
        char conv = in[j];
        if (conv != '\0' && std::strchr("diouxX", conv) != nullptr) {
            f.integer = true;
            f.is_unsigned = std::strchr("ouxX", conv) != nullptr;
            spec += "ll";
        } else if (conv == '\0' || std::strchr("fFeEgGaA", conv) == nullptr) {
            return false;
        }
        spec += conv;
        res += spec;
        convs++;
        i = j;
    }
    if (convs != 1) return false;
    f.text = res;
    *out = f;
    return true;
}

namespace {

// The usual format of station values, a whole number without a width
// ("%1.0f", "%.0f"), written here rather than by the library's formatter
// (a value is formatted for every station drawn), as the formatter writes
// it: rounded to the nearest, half to even; a negative value that rounds
// to zero is written "0", never "-0". False when the format or the value
// is another.
bool whole_number(const RAW_number_format& nf, double v, char* buf, size_t size) {
    if (nf.integer || size < 24 || !(std::fabs(v) < 1e15) || (nf.text != "%1.0f" && nf.text != "%.0f")) return false;
    const double r = std::nearbyint(v);
    unsigned long long k = static_cast<unsigned long long>(std::fabs(r));
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + k % 10);
        k /= 10;
    } while (k != 0);
    size_t at = 0;
    if (std::signbit(r) && r != 0) buf[at++] = '-';
    while (n > 0) buf[at++] = digits[--n];
    buf[at] = '\0';
    return true;
}

}  // namespace

bool RAW_number_print(const RAW_number_format& nf, double v, char* buf, size_t size) {
    if (whole_number(nf, v, buf, size)) return true;
    const char* fmt = nf.text.c_str();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (nf.integer) {
        double t = std::trunc(v);
        if (!(std::fabs(t) < 9.0e18)) return false;
        long long iv = static_cast<long long>(t);
        if (nf.is_unsigned)
            std::snprintf(buf, size, fmt, static_cast<unsigned long long>(iv));
        else
            std::snprintf(buf, size, fmt, iv);
    } else {
        std::snprintf(buf, size, fmt, v);
        // A negative value that the format rounds to zero ("-0", "-0.0")
        // is written as zero: a sign on no digit says nothing true. "-inf"
        // and "-nan" hold no digit either, and keep their sign.
        if (std::isfinite(v) && std::signbit(v) && std::strchr(buf, '-') != nullptr &&
            std::strpbrk(buf, "123456789") == nullptr)
            std::snprintf(buf, size, fmt, 0.0);
    }
#pragma GCC diagnostic pop
    return true;
}
