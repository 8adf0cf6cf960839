// Bulletin files: the single file slot, the product search by heading
// pattern, and the line reader that decides where a product ends.
//
// A product's end line is never lost: it stays in the slot as the pending
// heading (a "** " line) or the pending line, so that the next search or
// read sees it first. Headings and lines are kept whole up to 128
// characters; longer lines are cut there and the rest of the line dropped.
//
// The line reader counts a product's lines and blank-line runs, and holds
// back its first lines by the skip rules, across the calls that read it,
// so that line-by-line readers get the line limit and the skip rules as a
// whole-product printer does. The end rules are tested before the skip
// rules: skipping only holds lines back, it never keeps a product going.

#include "bulletins/par_tool.h"
#include "bulletins/mos_input.h"

#include <sys/stat.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bulletins/par_tool_internal.h"
#include "foundation/cpu.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/system.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"

namespace {

constexpr int kLine = PAR_LINE_MAX + 1;
constexpr int kInfileMax = 29;
constexpr long kMaxWaits = 100000;  // one-second waits of mode "cont"

struct Slot {
    FILE* ifile = nullptr;
    bool ifile_std = false;   // standard input: never closed here
    FILE* hfile = nullptr;
    Date date{};
    long pos = 0;
    char header[kLine] = "";
    char header2[kLine] = "";
    char line[kLine] = "";
    unsigned long cur = 0;
};

struct Saved {
    long pos = -1;
    Date date{};
    char header[kLine] = "";
    char line[kLine] = "";
};

// The product being read line by line.
struct Reading {
    bool fresh = true;         // the next read starts a product
    bool delivering = true;    // the skip rules no longer hold lines back
    bool pending_slot = false; // the pending line is this product's first line
    // The product is being delivered line by line from a regular file:
    // not fresh, nothing pending, every text line delivered, no heading
    // waiting, the slot open and not in mode "last". Set by the general
    // read once it delivered a line in that state; cleared by restart()
    // and by the settings it depends on. The next plain line may then be
    // read by the short path of PAR_read_len.
    bool quick = false;
};

// What reading a line found out about it: printable characters only
// (0x20 to 0x7F), and blanks only.
struct LineShape {
    bool plain = false;
    bool blank = false;
};

// The shape of the n characters of p, sixteen at a time (compared as
// signed bytes, those of 0x80 and above are below 0x20).
LineShape line_shape(const char* p, size_t n) {
    using V16 = signed char __attribute__((vector_size(16)));
    V16 bad{}, ink{};
    size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        V16 x;
        std::memcpy(&x, p + k, 16);
        bad |= x < ' ';
        ink |= x > ' ';
    }
    if (k < n && n >= 16) {
        // The last sixteen characters: those looked at twice change
        // neither answer.
        V16 x;
        std::memcpy(&x, p + n - 16, 16);
        bad |= x < ' ';
        ink |= x > ' ';
    } else if (k < n) {
        // A short line behind blanks, which change neither.
        V16 x;
        std::memset(&x, ' ', 16);
        std::memcpy(&x, p + k, n - k);
        bad |= x < ' ';
        ink |= x > ' ';
    }
    uint64_t b[2], i[2];
    std::memcpy(b, &bad, 16);
    std::memcpy(i, &ink, 16);
    if ((b[0] | b[1]) != 0) return {false, false};
    return {true, (i[0] | i[1]) == 0};
}

#if defined(__x86_64__) && defined(__GNUC__)
// mark_specials's words of 64 whole bytes, 32 bytes at a time; the bytes
// marked.
__attribute__((target("avx2"))) size_t mark_specials_avx2(const char* p, size_t n, uint64_t* bits) {
    const __m256i below = _mm256_set1_epi8(' ' - 1);
    size_t k = 0;
    for (; k + 64 <= n; k += 64) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + 32));
        // Bit set for a printable byte.
        const uint64_t ok = (uint64_t)(uint32_t)_mm256_movemask_epi8(_mm256_cmpgt_epi8(lo, below)) |
                            (uint64_t)(uint32_t)_mm256_movemask_epi8(_mm256_cmpgt_epi8(hi, below)) << 32;
        bits[k >> 6] = ~ok;
    }
    return k;
}
#endif

// Marks in `bits` (bit k of word k / 64 for byte k) the bytes of p[0, n)
// that are no printable character: compared as signed bytes, those below a
// blank (control characters, and the bytes of 0x80 and above). Every bit
// from n to the end of the word after the last is set, so that a search
// for the next mark ends there.
void mark_specials(const char* p, size_t n, uint64_t* bits) {
    size_t k = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = zor_cpu_avx2();
    if (avx2) k = mark_specials_avx2(p, n, bits);
#endif
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(' ' - 1);
    for (; k + 64 <= n; k += 64) {
        uint64_t w = 0;
        for (int q = 0; q < 4; q++) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 16 * q));
            // Bit set for a printable byte.
            const unsigned ok = (unsigned)_mm_movemask_epi8(_mm_cmpgt_epi8(x, below));
            w |= (uint64_t)(~ok & 0xFFFFu) << (16 * q);
        }
        bits[k >> 6] = w;
    }
#endif
    for (; k < n; k += 64) {
        uint64_t w = 0;
        const size_t m = n - k < 64 ? n - k : 64;
        for (size_t j = 0; j < m; j++)
            if ((signed char)p[k + j] < ' ') w |= uint64_t{1} << j;
        if (m < 64) w |= ~uint64_t{0} << m;
        bits[k >> 6] = w;
    }
    bits[k >> 6] = ~uint64_t{0};
}

// Whether the n characters of p are all blanks.
[[gnu::noinline]] bool blanks_only(const char* p, size_t n) {
    for (size_t k = 0; k < n; k++)
        if (p[k] != ' ') return false;
    return true;
}

// The whole line as the file holds it, kept between reads so that reading
// allocates only when a line is longer than any before.
struct LineBuffer {
    char* data = nullptr;
    size_t size = 0;
    ~LineBuffer() { std::free(data); }
};
constinit LineBuffer line_buf;

// The last line taken that held bytes other than printable characters, as
// the file holds them (carriage returns removed, NUL kept): the text
// delivered has them blanked, at the same columns. Valid from take_line
// to the next read.
struct RawLine {
    bool valid = false;
    int len = 0;
    char text[PAR_LINE_MAX + 1] = {};
};
constinit RawLine raw_line;

// One line of `got` bytes as the file holds it (its newline, if any,
// included) into `out`, at most PAR_LINE_MAX characters: the rest of a
// longer line is dropped, carriage returns removed. A NUL byte would end
// the text early and lose the rest of the line: at the line's end it is
// dropped like the other trailing control characters, inside the line it
// counts as a blank. Returns the length; *shape tells whether the line
// holds printable characters only, and whether it is blank.
int take_line(const char* in, size_t got, char* out, LineShape* shape = nullptr) {
    size_t n = got;
    if (n > 0 && in[n - 1] == '\n') n--;
    if (n > PAR_LINE_MAX) n = PAR_LINE_MAX;
    std::memcpy(out, in, n);
    // Looked at in the source: the copy just written would be read back
    // before its stores have settled.
    const LineShape sh = line_shape(in, n);
    if (shape != nullptr) *shape = sh;
    if (sh.plain) {
        out[n] = '\0';
        return (int)n;
    }
    raw_line.valid = true;
    raw_line.len = 0;
    for (size_t k = 0; k < n; k++)
        if (in[k] != '\r') raw_line.text[raw_line.len++] = in[k];
    while (n > 0 && (in[n - 1] == '\0' || in[n - 1] == '\r')) n--;
    if (std::memchr(in, '\r', n) == nullptr && std::memchr(in, '\0', n) == nullptr) {
        std::memcpy(out, in, n);
        out[n] = '\0';
        return (int)n;
    }
    int w = 0;
    for (size_t k = 0; k < n; k++) {
        if (in[k] == '\r') continue;
        out[w++] = in[k] == '\0' ? ' ' : in[k];
    }
    out[w] = '\0';
    return w;
}

// Whether the bytes of a line (as read, with its line end) end without a
// line end: the last line of a file cut off by its end.
bool unended(const char* in, size_t got) { return got > 0 && in[got - 1] != '\n' && in[got - 1] != '\r'; }

// The lines of a stream (a pipe, the standard input), as take_line gives
// them, read by the one reader of text lines with any line end.
struct StreamLines {
    TextLines lines;

    void clear() { lines.attach(nullptr); }
    // -1 at the end of the stream; *cut when the line is the stream's last
    // and has no line end.
    int line(FILE* f, char* out, LineShape* shape, bool* cut) {
        if (lines.held() == 0) lines.attach(f);
        const char* p = nullptr;
        size_t n = 0;
        if (!lines.raw(&p, &n, cut)) {
            out[0] = '\0';
            return -1;
        }
        return take_line(p, n, out, shape);
    }
};
constinit StreamLines stream_lines;

// Reads one line of a stream as take_line gives it; -1 at the end of the
// file.
int read_line(FILE* f, char* out, LineShape* shape = nullptr) {
    const ssize_t got = getline(&line_buf.data, &line_buf.size, f);
    if (got < 0) {
        out[0] = '\0';
        return -1;
    }
    return take_line(line_buf.data, (size_t)got, out, shape);
}


// The bulletin file of the slot. A regular file is read in large blocks
// and its lines found in memory: a collective of thousands of stations is
// read in a few dozen reads, and going back to a position inside the block
// (a decoder reading a station block again) reads nothing. Positions are
// offsets in the file, as the stream's would be. Pipes and the standard
// input are read line by line from the stream, so that a line is delivered
// as soon as it arrives, and the standard input only as far as the slot
// reads it.
class Reader {
public:
    // `shared`: a stream that others read after the slot (the standard
    // input), never read ahead.
    void attach(FILE* f, bool shared) {
        f_ = f;
        cut_ = false;
        stream_lines.clear();
        struct stat sb;
        blocks_ = f != nullptr && !shared && fstat(fileno(f), &sb) == 0 && S_ISREG(sb.st_mode);
        const long at = blocks_ ? std::ftell(f) : 0;
        start_ = at > 0 ? at : 0;
        len_ = at_ = 0;
        ends_.forget();
    }
    void detach() {
        f_ = nullptr;
        len_ = at_ = 0;
        cut_ = false;
        ends_.forget();
        stream_lines.clear();
        // The block is kept for the next file (no allocation, no pages
        // touched afresh); one grown for a very long line is not.
        if (buf_.size() > kBlock + kPad) {
            std::vector<char>().swap(buf_);
            std::vector<uint64_t>().swap(special_);
        }
    }
    long tell() const {
        if (blocks_) return start_ + (long)at_;
        const long at = std::ftell(f_);
        return at < 0 ? at : at - (long)stream_lines.lines.held();
    }
    // Goes to byte `pos`; the end-of-file state is cleared.
    void seek(long pos) {
        std::clearerr(f_);
        cut_ = false;
        ends_.forget();
        if (!blocks_) {
            stream_lines.clear();
            std::fseek(f_, pos, SEEK_SET);
            return;
        }
        if (pos >= start_ && pos <= start_ + (long)len_) {
            at_ = (size_t)(pos - start_);
            return;
        }
        if (std::fseek(f_, pos, SEEK_SET) != 0) return;
        start_ = pos;
        len_ = at_ = 0;
    }
    // The next line as take_line gives it into out; -1 at the end of the
    // file.
    int line(char* out, LineShape* shape = nullptr) {
        cut_ = false;
        if (blocks_) {
            if (const int n = plain_line(out, shape); n >= 0) return n;
        }
        return other_line(out, shape);
    }
    // The next line when it is a plain line of the block (printable
    // characters up to a newline, at most PAR_LINE_MAX of them), into out
    // with its length and *blank; else -1, nothing read.
    int plain(char* out, bool* blank) {
        if (!blocks_) return -1;
        LineShape shape;
        const int n = plain_line(out, &shape);
        if (n < 0) return -1;
        cut_ = false;
        *blank = shape.blank;
        return n;
    }
    // Whether the line last read is the file's last and has no line end.
    bool cut() const { return cut_; }
    // Goes past the empty lines next (the bytes of a run of line ends) but
    // the last of them, which the next line() gives; what lies behind the
    // run is read as the run is looked through, so that a file of millions
    // of empty lines is gone through in one pass. Every line skipped is
    // empty, whatever the bytes behind the run make of its carriage
    // returns. Pipes and the standard input are read line by line as
    // before.
    void skip_empty_lines() {
        if (!blocks_) return;
        for (;;) {
            const char* b = buf_.data();
            const size_t k = at_ + run_of(b + at_, len_ - at_, '\n', '\r');
            if (k == at_) return;
            ends_.forget();
            if (k < len_) {
                // Text follows the run: its last line is the carriage
                // return before the text, or the line feed with the
                // carriage returns before it.
                size_t j = k - 1;
                if (b[j] == '\n')
                    while (j > at_ && b[j - 1] == '\r') j--;
                at_ = j;
                return;
            }
            // The run goes on to the end of what is held: its last byte is
            // kept as a line of its own, and the run looked through on.
            at_ = len_ - 1;
            if (!fill()) return;
        }
    }

private:
    // The lines of streams, and the lines of a regular file that are not
    // plain or not yet held, as line() gives them.
    [[gnu::noinline]] int other_line(char* out, LineShape* shape) {
        if (!blocks_) return stream_lines.line(f_, out, shape, &cut_);
        for (;;) {
            size_t got = 0;
            if (const int n = plain_line(out, shape); n >= 0) return n;
            const char* from = buf_.data() + at_;
            const size_t left = len_ - at_;
            if (left > 0 && ends_.find(from, left, &got)) {
                at_ += got;
                return take_line(from, got, out, shape);
            }
            if (!fill()) {
                if (len_ == at_) {
                    out[0] = '\0';
                    return -1;
                }
                // The last line of the file, without its newline.
                from = buf_.data() + at_;
                got = len_ - at_;
                at_ = len_;
                cut_ = unended(from, got);
                return take_line(from, got, out, shape);
            }
        }
    }

    static constexpr size_t kBlock = 64 * 1024;
    // Bytes behind the room of the block that a line's copy may read.
    static constexpr size_t kPad = PAR_LINE_MAX + 16;

    // The common line from at_ on, into out: printable characters up to a
    // newline within PAR_LINE_MAX + 1 bytes. Its length, with *shape; -1
    // for any other line (a carriage return, a control character or a byte
    // of 0x80 or above before the newline, a longer line, or its end not
    // yet held), which the general reader takes. The marks of the block
    // find the line's end, and tell a plain line, in a few words.
    int plain_line(char* out, LineShape* shape) {
        const size_t from = at_;
        if (from >= len_) return -1;
        const uint64_t* marks = special_.data();
        size_t w = from >> 6;
        const size_t last = (from + PAR_LINE_MAX) >> 6;
        uint64_t bits = marks[w] & (~uint64_t{0} << (from & 63));
        while (bits == 0 && w < last) bits = marks[++w];
        if (bits == 0) return -1;
        const size_t end = (w << 6) + (size_t)__builtin_ctzll(bits);
        if (end >= len_ || end - from > PAR_LINE_MAX || buf_[end] != '\n') return -1;
        const size_t n = end - from;
        const char* p = buf_.data() + from;
        // Copied sixteen bytes at a time: the block's pad and out's room
        // take the bytes read and written behind the line.
        for (size_t k = 0; k < n; k += 16) std::memcpy(out + k, p + k, 16);
        out[n] = '\0';
        at_ = end + 1;
        // Few lines begin with a blank: only those are looked through.
        if (shape != nullptr) *shape = {true, n == 0 || (p[0] == ' ' && blanks_only(p, n))};
        return (int)n;
    }

    size_t room() const { return buf_.size() > kPad ? buf_.size() - kPad : 0; }

    // Reads the next block behind what is held, keeping the line begun;
    // false when the file gives nothing more.
    bool fill() {
        if (at_ > 0) {
            std::memmove(buf_.data(), buf_.data() + at_, len_ - at_);
            start_ += (long)at_;
            len_ -= at_;
            at_ = 0;
        }
        // The block is read into the room behind the line begun; a line
        // that fills the whole block gets a larger one.
        if (room() < kBlock) buf_.resize(kBlock + kPad);
        if (len_ == room()) buf_.resize(2 * room() + kPad);
        const size_t got = std::fread(buf_.data() + len_, 1, room() - len_, f_);
        len_ += got;
        special_.resize(buf_.size() / 64 + 2);
        mark_specials(buf_.data(), len_, special_.data());
        return got > 0;
    }

    FILE* f_ = nullptr;
    bool blocks_ = false;
    bool cut_ = false;
    std::vector<char> buf_;         // the block, and kPad bytes behind its room
    std::vector<uint64_t> special_;  // marks of the bytes held (mark_specials)
    long start_ = 0;           // file offset of buf_[0]
    size_t len_ = 0, at_ = 0;  // bytes held, and the next one to read
    TextLineEnds ends_;        // what is known of the line ends from at_ on
};

struct State {
    Slot slot;
    Reading rd;
    unsigned long end = 0;
    unsigned long skip = 0;
    int which = 0;
    int output = 3;
    char infile[kInfileMax + 1] = "";
    Saved product;
    int cur_lines = 0;
    int blank_lines = 0;
    int max_lines = 0;
    int skip_lines = 0;
    Reader reader;  // the slot's file
};

constinit State st;

bool slot_open(int ind) { return ind == 0 && st.slot.ifile != nullptr; }

void copy_line(char* dst, const char* src) { zor_strlcpy(dst, src, kLine); }

// The next line of the slot's file into `out`; pos = where it begins.
// 1 read; at the end of the file the status is 4 and the result -1, or 0
// after a one-second wait in mode "cont" (the end-of-file state cleared so
// that data appended later is read).
int next_line(char* out, int* len = nullptr, LineShape* shape = nullptr) {
    Slot& s = st.slot;
    s.pos = st.reader.tell();
    const int n = st.reader.line(out, shape);
    if (len != nullptr) *len = n;
    if (n >= 0) return 1;
    s.cur = PAR_ST_NEW;
    if (st.which != 2) return -1;
    std::clearerr(s.ifile);
    ZOR_sleep(1.0f);
    return 0;
}

void trace(const char* tag, const char* cand) {
    MESS_print(M_DEBUG_C, "%s:%3lX:%6ld:%-20.20s:%-10.10s:%-10.10s:\n", tag, st.slot.cur,
               st.slot.pos, cand, st.slot.header, st.slot.line);
}

void close_slot() {
    Slot& s = st.slot;
    if (s.ifile != nullptr && !s.ifile_std) std::fclose(s.ifile);
    if (s.hfile != nullptr) std::fclose(s.hfile);
    st.reader.detach();
    s.ifile = nullptr;
    s.hfile = nullptr;
    s.ifile_std = false;
}

// ---- heading pattern comparison ----

// One element inside an alternative: literal, '.', '?' or a set. Returns
// 1 matched, 0 not matched, -1 the heading ended. *j moves past it.
int alt_element(const char* pat, int* j, int end, char h) {
    char pc = pat[*j];
    if (pc == '[') {
        int k = *j + 1;
        bool neg = false;
        if (k < end && pat[k] == '^') {
            neg = true;
            k++;
        }
        bool in = false;
        while (k < end && pat[k] != ']') {
            if (pat[k] == h) in = true;
            k++;
        }
        *j = (k < end) ? k + 1 : end;
        if (h == '\0') return -1;
        return (in != neg) ? 1 : 0;
    }
    (*j)++;
    if (h == '\0') return -1;
    if (pc == '.' || pc == '?') return 1;
    return pc == h ? 1 : 0;
}

// Position of the ')' closing the group that opens at pat[j] == '(',
// skipping over sets; -1 when it is not closed.
int group_end(const char* pat, int j) {
    for (int k = j + 1; pat[k] != '\0'; k++) {
        if (pat[k] == '[') {
            while (pat[k] != '\0' && pat[k] != ']') k++;
            if (pat[k] == '\0') return -1;
        } else if (pat[k] == ')') {
            return k;
        }
    }
    return -1;
}

int grib_compare(const char* rest) {
    const char* p = rest;
    while (*p != '\0') {
        char letter;
        int value, used = 0;
        if (std::sscanf(p, "%c%d%n", &letter, &value, &used) < 2 || used == 0) break;
        p += used;
        int field;
        switch (letter) {
            case 'M': field = pdb.model; break;
            case 'G': field = pdb.type; break;
            case 'L': field = pdb.ltype; break;
            case 'H': field = pdb.level; break;
            case 'T': field = pdb.time; break;
            case 'V': field = pdb.var; break;
            default: continue;
        }
        if (field != value) return 1;
    }
    return 0;
}

// The set "[...]" or "[^...]" at pat[*j] against the heading character
// c: true when c is let through; *j moves behind the set.
bool match_set(const char* pat, int* j, char c) {
    int k = *j + 1;
    bool neg = false;
    if (pat[k] == '^') {
        neg = true;
        k++;
    }
    bool in = false;
    while (pat[k] != '\0' && pat[k] != ']') {
        if (pat[k] == c) in = true;
        k++;
    }
    *j = (pat[k] == ']') ? k + 1 : k;
    return in != neg;
}

// The group "(a|b|...)" at pat[*j] against the heading from h[*i]: -1 when
// an alternative matched (*i and *j move behind it and the group), else the
// result of the whole comparison: 0 when the heading ran out inside the
// last alternative tried, 1 when none matched.
int match_group(const char* pat, int* j, const char* h, int* i, const char* line) {
    int end = group_end(pat, *j);
    if (end < 0) end = (int)std::strlen(pat);
    int a = *j + 1;
    bool last_ran_out = false;
    while (a <= end) {
        int b = a;
        // the alternative runs to the next '|' outside a set
        while (b < end && pat[b] != '|') {
            if (pat[b] == '[')
                while (b < end && pat[b] != ']') b++;
            if (b < end) b++;
        }
        int k = a, ii = *i, r = 1;
        while (k < b) {
            r = alt_element(pat, &k, b, h[ii]);
            if (r != 1) break;
            ii++;
        }
        if (r == 1) {
            *i = ii;
            *j = (pat[end] == ')') ? end + 1 : end;
            return -1;
        }
        last_ran_out = (r == -1);
        a = b + 1;
    }
    if (last_ran_out) {
        MESS_print(M_DEBUG_C, "1 ) CMP:%s:%s:%s:\n", h + *i, line, pat + *j);
        return 0;
    }
    MESS_print(M_DEBUG_C, "0 ) CMP:%s:%s:%s:\n", h + *i, line, pat + *j);
    return 1;
}

// The heading text compared: behind a "** " mark and leading blanks.
const char* heading_text(const char* hdr) {
    const char* h = hdr;
    if (std::strncmp(h, "**", 2) == 0) h += (std::strlen(h) >= 3) ? 3 : std::strlen(h);
    while (*h == ' ') h++;
    return h;
}

// Compares a heading (and the line after it, for the part of the pattern
// behind a '/') with a heading pattern: 0 when they match, 1 when not.
int compare(const char* hdr, const char* line, const char* pat) {
    if (hdr == nullptr) hdr = "";
    if (line == nullptr) line = "";
    if (pat == nullptr) pat = "";
    MESS_print(M_DEBUG_C, "CMP:%s:%s:%s:\n", hdr, line, pat);
    if (*pat == '\0') return 0;
    if (*hdr == '\0') return 1;
    const char* h = heading_text(hdr);
    if (stricmp(pat, "all") == 0) return *h != '\0' ? 0 : 1;

    int i = 0, j = 0;
    while (pat[j] != '\0') {
        MESS_print(M_DEBUG_C, "  1 CMP:%s:%s:%s:\n", h + i, line, pat + j);
        char pc = pat[j];
        if (pc == '/') {
            h = line;
            while (*h == ' ') h++;
            i = 0;
            j++;
            if (std::strncmp(h, "GRIB", 4) == 0) {
                int r = grib_compare(pat + j);
                MESS_print(M_DEBUG_C, "%d G CMP:%s:%s:%s:\n", r, h, line, pat + j);
                return r;
            }
            continue;
        }
        if (pc == '-' || pc == '*') {
            char nc = pat[j + 1];
            if (nc == '\0') return 0;
            char target = (nc == '_') ? ' ' : nc;
            while (h[i] != '\0' && h[i] != target) i++;
            if (h[i] == '\0') return 1;
            j++;
            continue;
        }
        if (h[i] == '\0') {
            MESS_print(M_DEBUG_C, "0 E CMP:%s:%s:%s:\n", h + i, line, pat + j);
            return 1;
        }
        if (pc == '.' || pc == '?') {
            i++;
            j++;
        } else if (pc == '_') {
            if (h[i] != ' ' && h[i] != '_') return 1;
            i++;
            j++;
        } else if (pc == '[') {
            const int at = j;
            if (!match_set(pat, &j, h[i])) {
                MESS_print(M_DEBUG_C, "1 ] CMP:%s:%s:%s:\n", h + i, line, pat + at);
                return 1;
            }
            i++;
        } else if (pc == '(') {
            const int r = match_group(pat, &j, h, &i, line);
            if (r >= 0) return r;
        } else {
            if (h[i] != pc) return 1;
            i++;
            j++;
        }
    }
    MESS_print(M_DEBUG_C, "- E CMP:%s:%s:%s:\n", h + i, line, pat);
    return 0;
}

// The end rules, which give the slot's status, then the skip rules, for a
// line of n characters that holds printable characters only: *passed is
// true when a skip rule lets the line through. Returns the status, 0 when
// the line ends nothing.
[[gnu::always_inline]] inline unsigned long examine_plain(const char* line, size_t n, bool blank, bool* passed) {
    Slot& s = st.slot;
    if (blank)
        st.blank_lines++;
    else
        st.blank_lines = 0;
    *passed = st.skip != 0 && (((st.skip & PAR_ST_LIMIT) && st.cur_lines > st.skip_lines) ||
                               ((st.skip & PAR_ST_BLANK) && st.blank_lines > 0));
    if (st.end == 0) return 0;
    if ((st.end & PAR_ST_LIMIT) && st.cur_lines > st.max_lines) return s.cur = PAR_ST_LIMIT;
    if ((st.end & PAR_ST_BLANK) && st.blank_lines > 0) return s.cur = PAR_ST_BLANK;
    if ((st.end & PAR_ST_BLANK3) && st.blank_lines > 2) return s.cur = PAR_ST_BLANK3;
    if ((st.end & PAR_ST_DOLLAR) && line[0] == '$' && line[1] == '$') return s.cur = PAR_ST_DOLLAR;
    if ((st.end & PAR_ST_EQUAL) && n > 0 && line[n - 1] == '=') return s.cur = PAR_ST_EQUAL;
    return 0;
}

// Examines `line` (cleaned in place) by the end rules, which give the
// slot's status, then by the skip rules: *passed is true when a skip rule
// lets the line through; len and shape, when known, are those of the line
// as read. Returns the status, 0 when the line ends nothing.
[[gnu::always_inline]] inline unsigned long examine(char* line, bool* passed, int len = -1,
                                                    const LineShape* shape = nullptr) {
    Slot& s = st.slot;
    *passed = false;
    st.cur_lines++;
    s.cur = PAR_ST_LINE;
    if (line == nullptr || s.ifile == nullptr) return s.cur = PAR_ST_NEW;
    unsigned char c0 = (unsigned char)line[0];
    if (c0 == 0x01 || c0 == 0x03) return s.cur = PAR_ST_NEW;
    if (c0 == '*' && line[1] == '*' && line[2] == ' ') return s.cur = PAR_ST_HEADING;
    size_t n = len >= 0 ? (size_t)len : std::strlen(line);
    // Most lines hold printable characters only: nothing to clean.
    LineShape sh = shape != nullptr ? *shape : line_shape(line, n);
    bool blank = sh.blank;
    if (!sh.plain) {
        clean_line((unsigned char*)line);
        n = std::strlen(line);
        blank = string_is_blank(line) != 0;
    }
    return examine_plain(line, n, blank, passed);
}

// Marks the slot so that the next read starts a product.
void restart() {
    st.rd.fresh = true;
    st.rd.quick = false;
}

// True when `date` is the date of the current file name (the date the
// name encodes): no date asked for, a name that encodes none, or the same
// year, month, day and hour wherever both are known.
bool is_current_file_date(const Date* date) {
    if (date == nullptr || date->year == ZOR_MISS) return true;
    Date cur;
    FILE_get_date(&cur);
    if (cur.year == ZOR_MISS) return true;
    auto same = [](int a, int b) { return a == ZOR_MISS || b == ZOR_MISS || a == b; };
    return same(date->year % 100, cur.year % 100) && same(date->month, cur.month) &&
           same(date->day, cur.day) && same(date->hour, cur.hour);
}

// Starts the product that the next lines belong to: counts from zero and
// the skip rules from the start. A pending line is examined once: a line
// that still ends a product belongs to the product before and is not
// counted; any other is this product's first line.
void begin_product() {
    Reading& rd = st.rd;
    Slot& s = st.slot;
    rd.fresh = false;
    st.cur_lines = st.blank_lines = 0;
    rd.delivering = st.skip == 0;
    rd.pending_slot = false;
    if (s.line[0] == '\0') return;
    char tmp[kLine];
    copy_line(tmp, s.line);
    bool passed;
    if (examine(tmp, &passed) != 0) {
        st.cur_lines = st.blank_lines = 0;
        return;
    }
    if (passed) rd.delivering = true;
    rd.pending_slot = rd.delivering;
}

// Mode "last": keeps the slot's product as the latest that matched.
int save_product(int ind) {
    if (!slot_open(ind)) return -1;
    Slot& s = st.slot;
    st.product.date = s.date;
    st.product.pos = st.reader.tell();
    copy_line(st.product.header, s.header);
    copy_line(st.product.line, s.line);
    s.header[0] = s.line[0] = '\0';
    s.cur = PAR_ST_LINE;
    restart();
    return 1;
}

}  // namespace

// ---- settings ----

int PAR_set_flag(int flag) {
    st.which = flag;
    st.rd.quick = false;
    return 0;
}

int PAR_set_end(int flag) {
    st.end = (unsigned long)flag;
    return 0;
}

int PAR_set_output(int flag) {
    st.output = flag;
    st.rd.quick = false;
    return 0;
}

int PAR_set_in_file(const char* str) {
    if (str == nullptr) str = "";
    if ((int)std::strlen(str) > kInfileMax)
        MESS_print(M_WARN, "Bulletin file template cut to %d characters: %s\n", kInfileMax, str);
    zor_strlcpy(st.infile, str, sizeof st.infile);
    return 0;
}

int PAR_set_skip(int flag) {
    st.skip = (unsigned long)flag;
    return 0;
}

int PAR_set_skip_lines(int n) {
    st.skip_lines = n;
    return 0;
}

int PAR_set_max_lines(int n) {
    st.max_lines = n;
    return 0;
}

int PAR_get_flag() { return st.which; }

int PAR_get_end() { return (int)st.end; }

int PAR_get_output() { return st.output; }

int PAR_get_skip() { return (int)st.skip; }

// ---- the file slot ----

namespace {

// The name of the bulletin file of `date` under the bulletin template, in
// name. The current name (given in name), when it is the file of `date`, is
// the file opened even where it does not follow the template; it is also
// what the template's directory is taken from. *template_file: the name is
// the template's own (its header index file belongs to it).
// False when the template's name is too long to be made (it is refused).
bool template_name(FILE_namer& namer, const Date* date, char* name, bool* template_file) {
    const bool keep_name = name[0] != '\0' && is_current_file_date(date);
    *template_file = !keep_name;
    char tname[FILE_NAME_LEN] = "";
    if (keep_name) namer.set_filename(name);
    if (namer.set_date(date, tname) < 0 && !keep_name) return false;
    if (keep_name) {
        *template_file = std::strcmp(tname, name) == 0;
        namer.set_filename(name);
    }
    zor_strlcpy(name, namer.get_filename(), FILE_NAME_LEN);
    return true;
}

}  // namespace

int PAR_open(Date* date) {
    // One file at a time: a file still open in the slot is closed first.
    close_slot();
    char name[FILE_NAME_LEN];
    FILE_get_filename(name);
    // A standard stream named by the user ("-", "std") is read as it is;
    // the template stays for later opens of regular files. A name not yet
    // set is built from the template rather than read from the terminal.
    // The bulletin template is a value of its own: the current naming
    // convention and name stay as they are.
    bool named_stdio = name[0] != '\0' && FILE_is_stdio(name);
    bool use_template = st.infile[0] != '\0' && !named_stdio;
    FILE_namer namer(use_template ? st.infile : nullptr);
    bool template_file = false;
    // The bulletin opened is the current data file: its date is the file
    // date that later names and the next open compare with.
    if (use_template) {
        if (!template_name(namer, date, name, &template_file)) return -1;
        namer.make_date_current();
    }
    MESS_print(M_MESS, "Parsing: %s\n", MOS_input_shown(name));
    FILE* f = FILE_open(name, "r");
    if (f == nullptr) return -1;
    Slot& s = st.slot;
    s.ifile = f;
    s.ifile_std = FILE_is_stdio(name) != 0;
    st.reader.attach(f, s.ifile_std);
    s.hfile = nullptr;
    // The header index file belongs to the template's file of the date.
    if (use_template && template_file) {
        char hname[FILE_NAME_LEN] = "";
        if (namer.hdr_set_date(date, hname) == 1 && hname[0] != '\0') s.hfile = FILE_open(hname, "r");
        namer.make_date_current();
        if (s.hfile == stdin) s.hfile = nullptr;
    }
    if (date != nullptr)
        s.date = *date;
    else
        DATE_init(&s.date);
    s.header[0] = s.header2[0] = s.line[0] = '\0';
    s.cur = PAR_ST_LINE;
    s.pos = 0;
    restart();
    return 0;
}

long PAR_tell(int ind) {
    if (!slot_open(ind)) return -1;
    return st.reader.tell();
}

int PAR_get_stamp(int ind, PAR_stamp* stamp) {
    if (stamp == nullptr) return 0;
    *stamp = PAR_stamp{};
    const Slot& s = st.slot;
    struct stat sb;
    if (!slot_open(ind) || s.ifile_std || fstat(fileno(s.ifile), &sb) != 0 ||
        !S_ISREG(sb.st_mode))
        return 0;
    auto ns = [](const struct timespec& t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; };
    *stamp = {(unsigned long long)sb.st_dev, (unsigned long long)sb.st_ino, (long long)sb.st_size,
              ns(sb.st_mtim), ns(sb.st_ctim)};
    return 1;
}

long PAR_get_pos(int ind) {
    if (!slot_open(ind)) return -1;
    return st.slot.pos;
}

int PAR_line_cut(int ind) { return slot_open(ind) && st.reader.cut() ? 1 : 0; }

int PAR_seek(int ind, long pos) {
    if (!slot_open(ind)) return 0;
    st.reader.seek(pos);
    st.slot.cur = PAR_ST_LINE;
    st.slot.pos = pos;
    restart();
    return 1;
}

int PAR_rewind(int ind) {
    if (!slot_open(ind)) return 0;
    st.reader.seek(0);
    if (st.slot.hfile != nullptr) std::rewind(st.slot.hfile);
    st.slot.cur = PAR_ST_LINE;
    st.slot.pos = 0;
    restart();
    return 1;
}

int PAR_close(int ind) {
    if (!slot_open(ind)) return 0;
    close_slot();
    restart();
    return 1;
}

int PAR_cmp(const char* hdr, const char* line, const char* pat) { return compare(hdr, line, pat); }

namespace {

// What one step of the product search came to.
enum class Look { found, next, gone, stuck };

// Mode "cont" at the end of a file: waits a second for it to grow, at most
// kMaxWaits times; `next` while waiting, `stuck` when the waits are used up.
Look wait_for_more(FILE* f, long* waits) {
    if (*waits >= kMaxWaits) return Look::stuck;
    std::clearerr(f);
    ZOR_sleep(1.0f);
    (*waits)++;
    return Look::next;
}

// One line of the header index file ("offset heading[/line]"): when its
// heading matches, the slot goes to the product's heading line in the
// bulletin file.
Look search_index(const std::string& pat, long* waits) {
    Slot& s = st.slot;
    char iline[2 * kLine + 32];
    if (read_line(s.hfile, iline) < 0) {
        s.line[0] = '\0';
        if (st.which == 2) return wait_for_more(s.hfile, waits);
        s.header[0] = '\0';
        return Look::gone;
    }
    long off = 0;
    char text[kLine] = "";
    if (std::sscanf(iline, "%ld %128[^\n]", &off, text) < 1) return Look::next;
    std::string heading = text, second;
    size_t slash = heading.find('/');
    if (slash != std::string::npos) {
        second = heading.substr(slash + 1);
        heading.resize(slash);
    }
    if (compare(heading.c_str(), second.c_str(), pat.c_str()) != 0) return Look::next;
    char buf[kLine];
    st.reader.seek(off);
    s.pos = off;
    if (st.reader.line(buf) < 0) buf[0] = '\0';
    copy_line(s.header, buf);
    s.line[0] = '\0';
    s.cur = PAR_ST_FOUND;
    trace("SE-1", buf);
    return Look::found;
}

// The pending heading, or else the next line of the bulletin file, against
// the pattern. `skip_empty`: an empty line does not match it, and the
// search is not traced: a run of empty lines is gone past at once, its
// last line compared.
Look search_file(const std::string& pat, long* waits, bool skip_empty) {
    Slot& s = st.slot;
    char buf[kLine];
    const char* cand;
    if (s.header[0] != '\0') {
        cand = s.header;
    } else {
        if (skip_empty) st.reader.skip_empty_lines();
        s.pos = st.reader.tell();
        if (st.reader.line(buf) < 0) {
            s.cur = PAR_ST_NEW;
            if (st.which == 2) return wait_for_more(s.ifile, waits);
            s.line[0] = '\0';
            s.header[0] = '\0';
            trace("SE-2", "----");
            return Look::gone;
        }
        trace("SE-2", buf);
        cand = buf;
    }
    if (compare(cand, "", pat.c_str()) == 0) {
        if (cand != s.header) copy_line(s.header, cand);
        s.line[0] = '\0';
        s.cur = PAR_ST_FOUND;
        trace("SE-$", s.header);
        return Look::found;
    }
    s.header[0] = '\0';
    return Look::next;
}

}  // namespace

int PAR_search(int ind, const char* rhdr) {
    if (!slot_open(ind)) return -1;
    Slot& s = st.slot;
    restart();
    // The caller's pattern may be a literal: upper-case a private copy.
    std::string pat = rhdr != nullptr ? rhdr : "";
    up_string(pat.data());
    trace("SE--", "----");

    // Whether runs of empty lines may be gone past at once: an empty line
    // is no match (found out once, untraced).
    const bool skip_empty = s.hfile == nullptr && !MESS_check(M_DEBUG_C) && compare("", "", pat.c_str()) != 0;
    long waits = 0;
    for (;;) {
        const Look l = s.hfile != nullptr ? search_index(pat, &waits) : search_file(pat, &waits, skip_empty);
        if (l == Look::found) return 1;
        if (l == Look::gone) return -1;
        if (l == Look::stuck) break;
    }
    MESS_print(M_WARN, "Caught in search loop\n");
    MESS_print(M_WARN, "SE-!:%3lX:%6ld:%-20.20s:%-10.10s:%-10.10s:\n", s.cur, s.pos, "----",
               s.header, s.line);
    return 0;
}

int PAR_get_date(int ind, Date* date) {
    if (date == nullptr) return 0;
    if (!slot_open(ind)) {
        DATE_init(date);
        return 0;
    }
    *date = st.slot.date;
    return 1;
}

// ---- reading products ----

unsigned long PAR_end(int ind, char* line) {
    if (ind != 0) return 4;
    bool passed;
    unsigned long status = examine(line, &passed);
    if (status != 0 || !passed) return status;
    return ((st.skip & PAR_ST_LIMIT) && st.cur_lines > st.skip_lines) ? PAR_ST_LIMIT : PAR_ST_BLANK;
}

int PAR_get_status(int ind) {
    if (ind != 0) return 0;
    return (int)st.slot.cur;
}

int PAR_get_header(int ind, char* header) {
    if (header == nullptr) return 0;
    if (ind != 0 || st.slot.header[0] == '\0') {
        header[0] = '\0';
        return 0;
    }
    copy_line(header, st.slot.header);
    return 1;
}

int PAR_get_line(int ind, char* line) {
    if (line == nullptr) return 0;
    if (ind != 0 || st.slot.line[0] == '\0') {
        line[0] = '\0';
        return 0;
    }
    copy_line(line, st.slot.line);
    return 1;
}

int PAR_set_header(int ind, const char* header) {
    if (ind != 0) return 0;
    copy_line(st.slot.header, header != nullptr ? header : "");
    restart();
    return 1;
}

int PAR_set_line(int ind, const char* line) {
    if (ind != 0) return 0;
    copy_line(st.slot.line, line != nullptr ? line : "");
    restart();
    return 1;
}

int PAR_set_status(int ind, int status) {
    if (ind != 0) return 0;
    st.slot.cur = (unsigned long)status;
    return 1;
}

int PAR_read_line(int ind, char* line) {
    if (line != nullptr) line[0] = '\0';
    if (!slot_open(ind) || line == nullptr) return -1;
    return next_line(line);
}

int PAR_reset_counts(int ind) {
    if (ind != 0) return 0;
    st.cur_lines = st.blank_lines = 0;
    restart();
    return 1;
}

int PAR_reopen_saved() {
    if (st.product.pos < 0) return -1;
    Date d = st.product.date;
    if (PAR_open(&d) < 0) return -1;
    Slot& s = st.slot;
    st.reader.seek(st.product.pos);
    s.date = st.product.date;
    copy_line(s.header, st.product.header);
    copy_line(s.line, st.product.line);
    return 0;
}

namespace {

// What reading the product's lines came to: a line delivered, the file's
// end, a wait in mode "cont", or a line that ends the product.
enum class Got { line, eof, waited, ended };

// The pending heading and the pending line take places 0 and 1 before the
// first line read, as the output setting gives them: 1 when place `num` is
// one of them (copied into line); else 0 with *o the places they take.
int pending_place(int num, char* line, int* o) {
    Slot& s = st.slot;
    Reading& rd = st.rd;
    *o = 0;
    if ((st.output & 1) && s.header[0] != '\0') {
        if (num == *o) {
            copy_line(line, s.header);
            return 1;
        }
        *o = 1;
    }
    if (rd.fresh) begin_product();
    if (rd.pending_slot && (st.output & 2)) {
        if (num == *o) {
            copy_line(line, s.line);
            return 1;
        }
        (*o)++;
    }
    return 0;
}

// Reads the product's lines into line until one is delivered there or one
// ends the product (it stays in line); lines held back are overwritten by
// the next. At the file's end line is empty. *len: the length of what line
// holds; trace: the slot's trace is printed.
Got read_product_line(char* line, int* len, bool trace) {
    Slot& s = st.slot;
    Reading& rd = st.rd;
    for (;;) {
        int n = 0;
        LineShape shape;
        int r = next_line(line, &n, &shape);
        *len = n > 0 ? n : 0;
        if (r < 0) return Got::eof;
        if (r == 0) return Got::waited;
        // Like the heading, the pending line takes its place only before
        // the first line read.
        rd.pending_slot = false;
        bool passed;
        unsigned long status = examine(line, &passed, n, &shape);
        // A line that was not plain has been cleaned.
        if (!shape.plain) *len = (int)std::strlen(line);
        s.header[0] = '\0';
        if (trace)
            MESS_print(M_DEBUG_C, "RD-1:%3lX:%6ld:%-20.20s:%-10.10s:%-10.10s:\n", s.cur, s.pos, line, s.header,
                       s.line);
        if (passed) rd.delivering = true;
        if (status != 0) return Got::ended;
        if (rd.delivering && (st.output & 2)) return Got::line;
        // Held back by the skip rules, or text lines are not delivered:
        // read on to the next line of the product.
    }
}

// The line buf (n characters, fewer than kLine) ended the product: it is
// the product's last line given with the end, or it stays pending as the
// next heading or line.
void end_product(int ind, int flag, const char* buf, size_t n, char* line) {
    Slot& s = st.slot;
    restart();
    if (st.rd.delivering && s.cur == 2048) {
        // The product's last line, given with the end; nothing is pending.
        std::memcpy(line, buf, n + 1);
        s.line[0] = '\0';
    } else if (s.cur & 1) {
        std::memcpy(s.header, buf, n + 1);
        s.line[0] = '\0';
    } else {
        std::memcpy(s.line, buf, n + 1);
        s.header[0] = '\0';
    }
    if (flag == 1) PAR_close(ind);
    MESS_print(M_DEBUG_C, "RD-$:%3lX:%6ld:%-20.20s:%-10.10s:%-10.10s:\n", s.cur, s.pos, buf,
               s.header, s.line);
}

// The line that ended the product (in line, *len characters): it is not
// delivered, unless end_product gives it with the end. Returns PAR_read's
// 0.
int product_ended(int ind, int flag, char* line, int* len) {
    char buf[kLine];
    const size_t n = std::min((size_t)*len, (size_t)kLine - 1);
    std::memcpy(buf, line, n);
    buf[n] = '\0';
    line[0] = '\0';
    end_product(ind, flag, buf, n, line);
    *len = (int)std::strlen(line);
    return 0;
}

// PAR_read_len by the general path: every state of the slot and the
// product, every kind of line.
[[gnu::noinline]] int read_len_general(int ind, int flag, int num, char* line, int* len) {
    Slot& s = st.slot;
    st.rd.quick = false;
    const bool trace = MESS_check(M_DEBUG_C) != 0;
    if (trace)
        MESS_print(M_DEBUG_C, "RD--:%3lX:%6ld:%-20.20s:%-10.10s:%-10.10s:%d:\n", s.cur, s.pos, "----", s.header,
                   s.line, num);

    if (st.which == 1) {
        if (ind == -1) return -1;
        if (flag != 1) return save_product(ind);
        if (!slot_open(ind) && PAR_reopen_saved() < 0) return -1;
    }

    if (!slot_open(ind) || line == nullptr) return -1;
    line[0] = '\0';
    if (num < 0) {
        MESS_print(M_WARN, "PAR_read: line number %d is negative\n", num);
        return -1;
    }
    // o: the places before the first line to read, taken by the pending
    // heading and the pending line; num counts the lines already received.
    int o = 0;
    if (pending_place(num, line, &o) == 1) {
        *len = (int)std::strlen(line);
        return 1;
    }

    switch (read_product_line(line, len, trace)) {
        case Got::line: {
            const Reading& rd = st.rd;
            st.rd.quick = ind == 0 && st.which != 1 && !rd.fresh && !rd.pending_slot && rd.delivering &&
                          (st.output & 2) != 0 && ((st.output & 1) == 0 || s.header[0] == '\0') && s.ifile != nullptr;
            return 1;
        }
        case Got::waited: return 0;  // mode "cont": waited for the file to grow
        case Got::eof:
            // The file's end ends the product: its heading is no longer
            // pending, or the next search would find the same product
            // again (a file ending with a heading line would be read
            // forever by a search-and-read loop).
            restart();
            s.header[0] = '\0';
            s.line[0] = '\0';
            *len = 0;
            return -1;
        case Got::ended: break;
    }
    return product_ended(ind, flag, line, len);
}

}  // namespace

int PAR_read_len(int ind, int flag, int num, char* line, int* len) {
    Slot& s = st.slot;
    *len = 0;
    raw_line.valid = false;
    // The common line: a product being delivered line by line (rd.quick),
    // no trace, and a plain line of the file's block, examined as the
    // general path would examine it.
    if (st.rd.quick & (ind == 0) & (line != nullptr) & (num >= 0) && !MESS_check(M_DEBUG_C)) {
        const long pos = st.reader.tell();
        bool blank = false;
        const int n = st.reader.plain(line, &blank);
        if (n >= 0) {
            s.pos = pos;
            st.cur_lines++;
            s.cur = PAR_ST_LINE;
            s.header[0] = '\0';
            bool passed = false;
            const unsigned long status = line[0] == '*' && line[1] == '*' && line[2] == ' '
                                             ? (s.cur = PAR_ST_HEADING)
                                             : examine_plain(line, (size_t)n, blank, &passed);
            *len = n;
            if (status == 0) return 1;
            return product_ended(ind, flag, line, len);
        }
    }
    return read_len_general(ind, flag, num, line, len);
}

int PAR_line_raw(int ind, char* text, int* len) {
    if (!slot_open(ind) || !raw_line.valid || text == nullptr || len == nullptr) return 0;
    std::memcpy(text, raw_line.text, (size_t)raw_line.len);
    text[raw_line.len] = '\0';
    *len = raw_line.len;
    return 1;
}

int PAR_skip_blank_products(int ind) {
    const Slot& s = st.slot;
    // A blank line just ended a product (nothing pending, the next read
    // starts one): each empty line behind it would start a product and
    // end it at once, leaving the slot as the last of them does.
    if (!slot_open(ind) || st.which == 1 || s.cur != PAR_ST_BLANK || (st.end & PAR_ST_BLANK) == 0 ||
        !st.rd.fresh || s.header[0] != '\0' || s.line[0] != '\0' || MESS_check(M_DEBUG_C))
        return 0;
    const long at = st.reader.tell();
    st.reader.skip_empty_lines();
    return st.reader.tell() != at ? 1 : 0;
}

int PAR_read(int ind, int flag, int num, char* line) {
    int len = 0;
    return PAR_read_len(ind, flag, num, line, &len);
}

// ---- test support ----

void PAR_reset_module() {
    close_slot();
    st = State{};
}

ZOR_RESET_REGISTER(301, PAR_reset_module)
