// Line readers, byte swapping for the binary formats, linear interpolation
// and the packing of a real number into an integer code.
#include "foundation/tools.h"
#include "foundation/tools_internal.h"
#include "foundation/reset_internal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation.h"
#include "foundation/mess.h"

namespace {

// 1 when the swap operations reverse bytes.
unsigned int swap = 1;

bool host_little_endian() {
    unsigned int one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

void reverse(unsigned char* p, int n) {
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        unsigned char t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

// Reverses the bytes of num items of `size` bytes at ptr; -1 when the
// byte order needs no swapping or there is no data.
int swap_items(unsigned char* ptr, int num, int size) {
    if (!swap || ptr == nullptr) return -1;
    for (int i = 0; i < num; ++i) reverse(ptr + size * i, size);
    return 0;
}

// Reads one item of `size` bytes and puts it in host order; the number of
// items read.
int fread_swap(unsigned char* data, int size, FILE* ifile) {
    if (data == nullptr || ifile == nullptr) return 0;
    int n = static_cast<int>(std::fread(data, (size_t)size, 1, ifile));
    if (n == 1) swap_items(data, 1, size);
    return n;
}

// Writes one item of `size` bytes (at most 8) in the file's order; the
// caller's value is left as it was, only the written bytes are swapped.
int fwrite_swap(const unsigned char* data, int size, FILE* ofile) {
    if (data == nullptr || ofile == nullptr) return 0;
    unsigned char copy[8];
    std::memcpy(copy, data, (size_t)size);
    swap_items(copy, 1, size);
    return static_cast<int>(std::fwrite(copy, (size_t)size, 1, ofile));
}

}  // namespace

void TOOLS_reset_module() { swap = 1; }

// ---- line readers ----

int fgetnline(FILE* ifile, char* string, int len) {
    if (ifile == nullptr || string == nullptr || len < 1) return -1;
    // The newline the read before left is taken from the stream's buffer
    // as it is looked at (half the work of a file of empty lines).
    int c = getc_unlocked(ifile);
    if (c == EOF) return -1;
    // A newline here ends the line read before.
    if (c == '\n') {
        c = std::getc(ifile);
        if (c == EOF) return -1;
    }
    int n = 0;
    while (c != EOF && c != '\n' && n < len) {
        string[n++] = static_cast<char>(c);
        if (n < len) c = std::getc(ifile);
    }
    if (n < len) {
        // The newline (or end of file) that ended the text stays for the
        // next call.
        if (c != EOF) std::ungetc(c, ifile);
    }
    string[n] = '\0';
    return n;
}

int fgetline(FILE* ifile, char* string) { return fgetnline(ifile, string, 160); }

int fgetstring(FILE* ifile, char* string, int len) {
    int n = fgetnline(ifile, string, len);
    if (n < 0) return -1;
    return n > 0 ? 1 : 0;
}

int fget_rawstring(FILE* ifile, char* string, int len) {
    int status = fgetstring(ifile, string, len);
    if (status < 0) return status;
    for (int i = static_cast<int>(std::strlen(string)) - 1; i >= 0; --i) {
        if (string[i] == '\r')
            string[i] = '\0';
        else if (static_cast<signed char>(string[i]) <= 32)
            string[i] = ' ';
    }
    return status;
}

int fskipline(FILE* ifile) {
    if (ifile == nullptr) return -1;
    int c = std::getc(ifile);
    if (c == EOF) return -1;
    if (c == '\n') {
        // Standing at the end of a line: nothing to skip.
        std::ungetc(c, ifile);
        return 0;
    }
    while (c != EOF && c != '\n') c = std::getc(ifile);
    return 0;
}

// ---- text lines with any line end ----

TextLines::~TextLines() { std::free(buf_); }

void TextLines::swap(TextLines& o) noexcept {
    std::swap(f_, o.f_);
    std::swap(buf_, o.buf_);
    std::swap(size_, o.size_);
    std::swap(len_, o.len_);
    std::swap(at_, o.at_);
    std::swap(ends_, o.ends_);
    std::swap(kind_, o.kind_);
    std::swap(taken_, o.taken_);
}

namespace {

// The name of the stream on descriptor fd, for a message.
std::string stream_name(int fd) {
    if (fd == 0) return "the standard input";
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char name[4096];
    const ssize_t n = readlink(link, name, sizeof name - 1);
    if (n <= 0) return "a stream";
    return std::string(name, static_cast<size_t>(n));
}

}  // namespace

ssize_t TextLines::read_line() {
    if (kind_ == Kind::unknown) {
        struct stat st;
        kind_ = fstat(fileno(f_), &st) == 0 && S_ISREG(st.st_mode) ? Kind::file : Kind::stream;
    }
    if (kind_ == Kind::file) return getline(&buf_, &size_, f_);
    size_t n = 0;
    int c = EOF;
    while (taken_ < kStreamMax && (c = getc_unlocked(f_)) != EOF) {
        if (n + 2 > size_) {
            const size_t grown_size = size_ < 128 ? 128 : 2 * size_;
            char* grown = static_cast<char*>(std::realloc(buf_, grown_size));
            if (grown == nullptr) return -1;
            buf_ = grown;
            size_ = grown_size;
        }
        buf_[n++] = static_cast<char>(c);
        taken_++;
        if (c == '\n') break;
    }
    if (taken_ >= kStreamMax && c != '\n') {
        if (taken_ == kStreamMax) {
            MESS_print(M_ERROR, "%s did not end within %zu MB; it is read no further\n",
                       stream_name(fileno(f_)).c_str(), kStreamMax >> 20);
            taken_++;  // told once
        }
        return -1;
    }
    if (n == 0) return -1;
    buf_[n] = '\0';
    return static_cast<ssize_t>(n);
}

bool TextLines::read_raw(const char** p, size_t* n, bool* unended, int taken, int after) {
    if (at_ == len_) {
        len_ = at_ = 0;
        if (f_ == nullptr || taken == EOF) return false;
        // An empty line of CR LF is taken from the stream's buffer as it is
        // looked at, as raw() takes a line feed alone.
        int c2 = after;
        if (taken == '\r' && c2 == kNothingTaken) {
            c2 = getc_unlocked(f_);
            if (c2 == '\n') {
                *p = "\r\n";
                *n = 2;
                if (unended != nullptr) *unended = false;
                return true;
            }
        }
        // The byte looked at, or the one after a carriage return, goes back
        // for the read.
        const int back = taken == '\r' ? c2 : taken;
        if (back != EOF && back != kNothingTaken) std::ungetc(back, f_);
        // One read up to a newline: a line with CR-only ends inside it is
        // handed out piece by piece.
        ssize_t got = read_line();
        if (taken == '\r') {
            // The carriage return taken before the read goes in front.
            const size_t m = got > 0 ? (size_t)got : 0;
            if (size_ < m + 2) {
                char* grown = static_cast<char*>(std::realloc(buf_, m + 2));
                if (grown == nullptr) return false;
                buf_ = grown;
                size_ = m + 2;
            }
            std::memmove(buf_ + 1, buf_, m);
            buf_[0] = '\r';
            buf_[m + 1] = '\0';
            got = (ssize_t)(m + 1);
        }
        if (got <= 0) return false;
        len_ = (size_t)got;
    }
    const char* from = buf_ + at_;
    const size_t left = len_ - at_;
    size_t next = left;
    if (!ends_.find(from, left, &next)) next = left;
    at_ += next;
    *p = from;
    *n = next;
    if (unended != nullptr) *unended = at_ == len_ && from[next - 1] != '\n' && from[next - 1] != '\r';
    return true;
}

bool TextLines::read_next(std::string& line, int taken, int after) {
    const char* p = nullptr;
    size_t n = 0;
    if (!read_raw(&p, &n, nullptr, taken, after)) {
        line.clear();
        return false;
    }
    if (n > 0 && p[n - 1] == '\n') n--;
    while (n > 0 && p[n - 1] == '\r') n--;
    line.assign(p, n);
    return true;
}

long TextLines::tell() const {
    if (f_ == nullptr) return -1;
    const long at = std::ftell(f_);
    return at < 0 ? -1 : at - (long)held();
}

bool TextLines::seek(long at) {
    if (f_ == nullptr || at < 0 || std::fseek(f_, at, SEEK_SET) != 0) return false;
    std::clearerr(f_);
    clear();
    return true;
}

size_t TextLines::bytes(void* dst, size_t n) {
    const size_t from_held = n < held() ? n : held();
    if (from_held > 0) std::memcpy(dst, buf_ + at_, from_held);
    at_ += from_held;
    // What is known of a run of carriage returns was known of the bytes
    // just taken.
    ends_.forget();
    if (from_held == n || f_ == nullptr) return from_held;
    return from_held + std::fread(static_cast<char*>(dst) + from_held, 1, n - from_held, f_);
}

std::string text_with_lf_ends(const char* p, size_t n) {
    std::string out;
    out.reserve(n);
    TextLineEnds ends;
    size_t at = 0;
    while (at < n) {
        size_t next = n - at;
        const bool ended = ends.find(p + at, n - at, &next);
        // The line without its line end: the carriage returns before the
        // end also go from the last line.
        size_t len = next;
        if (len > 0 && p[at + len - 1] == '\n') len--;
        while (len > 0 && p[at + len - 1] == '\r') len--;
        out.append(p + at, len);
        if (ended || len < next) out += '\n';
        at += next;
    }
    return out;
}

// ---- byte order ----

int swap_setup(int flag) {
    swap = 1;
    bool little = host_little_endian();
    if (flag == -1)
        swap = 0;
    else if (flag == 1 && !little)
        swap = 0;
    else if (flag == 2 && little)
        swap = 0;
    return 0;
}

int swap_long(unsigned char* ptr) { return swap_items(ptr, 1, 4); }

int swap_longs(unsigned char* ptr, int num) { return swap_items(ptr, num, 4); }

int swap_double(unsigned char* ptr) { return swap_items(ptr, 1, 8); }

int swap_short(unsigned char* ptr) { return swap_items(ptr, 1, 2); }

int swap_shorts(unsigned char* ptr, int num) { return swap_items(ptr, num, 2); }

int fread_long_swap(unsigned char* data, FILE* ifile) { return fread_swap(data, 4, ifile); }

int fread_short_swap(unsigned char* data, FILE* ifile) { return fread_swap(data, 2, ifile); }

int fread_double_swap(unsigned char* data, FILE* ifile) { return fread_swap(data, 8, ifile); }

int fwrite_long_swap(const unsigned char* data, FILE* ofile) { return fwrite_swap(data, 4, ofile); }

int fwrite_short_swap(const unsigned char* data, FILE* ofile) { return fwrite_swap(data, 2, ofile); }

// ---- numbers ----

float linear_interp(float x, float x1, float x2, float y1, float y2) {
    float num = (x - x1) * (y2 - y1);
    return num / (x2 - x1) + y1;
}

int fswap(float* x, float* y) {
    if (x == nullptr || y == nullptr) return -1;
    float t = *x;
    *x = *y;
    *y = t;
    return 0;
}

int float2int(float x) {
    if (x == 0.0f) return 0;
    if (!std::isfinite(x)) return ZOR_MISS;
    bool negative = x < 0.0f;
    float ax = negative ? -x : x;
    int e = static_cast<int>(std::trunc(std::log10(static_cast<double>(ax)) + 5.0)) - 5;
    int m;
    if (e < 0) {
        for (int i = 0; i < 2 - e; ++i) ax *= 10.0f;
        m = static_cast<int>(std::trunc(ax)) % 100;
        e += 10;
    } else if (e == 0) {
        float t = 10.0f * ax;
        m = static_cast<int>(std::trunc(t)) % 100;
    } else {
        for (int i = 0; i < e - 1; ++i) ax /= 10.0f;
        m = static_cast<int>(std::trunc(ax)) % 100;
    }
    return negative ? -100 * e - m : 100 * e + m;
}

ZOR_RESET_REGISTER(109, TOOLS_reset_module)
