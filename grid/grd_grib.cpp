// GRIB grid files (type 21): the file's reference date; products numbered
// from 0 in stream order, every field of an edition-2 message counting as
// one product, each reached by re-reading, reading on, restarting or
// skipping forward and decoded by the GRIB decoder; identities from a
// header index file without decoding; and raw copies of whole products.
//
// The handle's `cur_pos` is the start of the product (header included)
// holding the field last positioned, so that raw copies and header texts
// take the whole message. A field of an edition-2 message is reached by
// walking the message's sections from its start, so that the identity,
// grid and bit map of earlier fields are in force whatever was read before.
// A product that cannot be decoded fails its read (with one message) and
// leaves the file ready for the products after it. A product that cannot
// even be framed (its end marker missing or damaged) is no product: the
// walk passes it with one message and searches on right after its magic.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/mess.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"
#include "grib/grib.h"
#include "grid/grd_read.h"
#include "grid/grd_read_internal.h"
#include "grid/grd_tool.h"
#include "map/region.h"
#include "variables/var_tool.h"

namespace {

// ---- walking state of one file ----

// What follows the product the file stands at.
enum Next { UNKNOWN, SAME_MESSAGE, NEXT_PRODUCT, NONE };

struct Walk {
    int field = 0;           // field of product `num` within its message
    Next next = UNKNOWN;
    long msg_next = -1;      // start of the product after the message; -1 none
    long seen_new_pos = -1;  // the handle's new_pos as this walk left it
    long reported = -1;      // product whose length was reported as not fitting
    long told = -1;          // offset up to which framing notes have been said
    long told_magic = -1;    // the magic of the last product told as not framed
    long told_marker = -1;   // the last end marker said to end bytes that held no product
    long resumed_at = -1;    // where the search resumed after a product that cannot be framed
    int unframed = 0;        // notes on products passed as not framed, for their cap
    int failed = -1;         // product whose read failed last, the walk standing at it; -1 none
    // Header index file.
    const FILE* idx_file = nullptr;  // the index file the lines below belong to
    long idx_no = -1;                // number of the index line held
    long idx_off = -1;
    long idx_prev_off = -1;
    int idx_field = 0;               // field of that product within its message
    char idx_text[129] = "";
    std::shared_ptr<TextLines> idx_lines;  // the lines of the index file from idx_no on
    int positionable = -1;           // the stream can be positioned: 1 yes, 0 no, -1 not asked yet
    // The stream's read-ahead: large enough to hold a whole message of a
    // small grid, so that stepping through its sections and reading it
    // again asks nothing of the system. NULL while the stream keeps its
    // own.
    std::shared_ptr<char[]> buffer;
};

constexpr size_t kReadAhead = size_t{256} << 10;

const char* file_name(const GRD_file* gf) { return gf->name[0] != '\0' ? gf->name : "-"; }

// A file opened for reading only, not a standard stream,
// gets the walk's read-ahead before anything is read from it.
Walk* walk_of(GRD_file* gf) {
    if (gf->priv != nullptr) return static_cast<Walk*>(gf->priv);
    Walk* w = new Walk();
    gf->priv = w;
    const int fd = gf->file != nullptr ? fileno(gf->file) : -1;
    if (fd > 2 && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        w->buffer = std::shared_ptr<char[]>(new (std::nothrow) char[kReadAhead]);
        if (w->buffer != nullptr && std::setvbuf(gf->file, w->buffer.get(), _IOFBF, kReadAhead) != 0)
            w->buffer.reset();
    }
    return w;
}

// The handle of an open file (the decoder works by handle).
int handle_of(const GRD_file* gf) {
    for (int i = 0; i < GRD_MAX_FILES; i++)
        if (GRD_get_gfile(i) == gf) return i;
    return -1;
}

void refuse(const GRD_file* gf, const char* fn, const char* why) {
    MESS_print(M_WARN, "%s: %s, product %d: %s\n", fn, file_name(gf), gf->num, why);
}

// The decoder seeks and reads ahead, which a pipe or terminal cannot give.
bool positionable(GRD_file* gf, const char* fn) {
    Walk* w = walk_of(gf);
    if (w->positionable < 0) w->positionable = GRD_is_sequential(gf) ? 0 : 1;
    if (w->positionable == 1) return true;
    MESS_print(M_WARN, "%s: %s: GRIB files are read only from files that can be positioned\n", fn, file_name(gf));
    return false;
}

void restart(GRD_file* gf, Walk* w) {
    gf->num = 0;
    gf->cur_pos = 0;
    gf->new_pos = -1;
    w->seen_new_pos = -1;
    w->field = 0;
    w->next = UNKNOWN;
    w->msg_next = -1;
}

void set_next(GRD_file* gf, Walk* w, Next next) {
    w->next = next;
    if (next == SAME_MESSAGE || next == UNKNOWN) gf->new_pos = -1;
    else gf->new_pos = next == NEXT_PRODUCT ? w->msg_next : -1;
    w->seen_new_pos = gf->new_pos;
}

// ---- framing ----

// A product opened; nothing more in the file; a product whose length does
// not fit the file; the start of a product cut off by the end of the file;
// a product that cannot be framed, at an offset that a header index file
// gives (elsewhere such products are passed).
enum Open { OPENED, END, BROKEN, CUT, UNFRAMED };

// Notes on products that cannot be framed, at most this many per walk.
constexpr int kUnframedNotes = 20;

// Whether the bytes from `at` to the end of the file hold a magic: then a
// product header that cannot be read is a product cut off, not the end.
bool magic_after(FILE* f, long at) {
    if (GRIB_seek(f, at) != 0) return false;
    char buf[4096];
    size_t keep = 0;
    for (long total = 0; total < (1L << 20);) {
        const size_t n = std::fread(buf + keep, 1, sizeof buf - keep, f);
        if (n == 0) return false;
        const size_t have = keep + n;
        for (size_t i = 0; i + 4 <= have; i++)
            if (std::memcmp(buf + i, "GRIB", 4) == 0) return true;
        keep = have < 3 ? have : 3;
        std::memmove(buf, buf + have - keep, keep);
        total += static_cast<long>(n);
    }
    return false;
}

// Whether one more note on a product that cannot be framed may be said;
// the last one allowed says that further ones are not.
bool may_note(Walk* w, const char** more) {
    if (++w->unframed > kUnframedNotes) return false;
    *more = w->unframed == kUnframedNotes ? " (further products that cannot be framed are passed without a message)"
                                          : "";
    return true;
}

// Bytes passed over in the search for a product that end with an end
// marker held a product that cannot be recognised (its magic damaged):
// said once, by the offset where the search began. Not for a search that
// resumed right after a product that cannot be framed: its own marker may
// stand there, and it was told.
void tell_passed(const GRD_file* gf, Walk* w, bool found) {
    long from = -1, to = -1;
    const long marker = GRIB_get_passed(&from, &to);
    if (marker < 0 || from == w->resumed_at || marker <= w->told_marker) return;
    w->told_marker = marker;
    const char* more = "";
    if (!may_note(w, &more)) return;
    MESS_print(M_WARN,
               "GRD_read: %s, offset %ld: the %ld bytes before %s hold an end marker \"7777\" (at offset %ld) but "
               "no product that can be recognised; they are passed%s\n",
               file_name(gf), from, to - from, found ? "the next product" : "the end of the file", marker, more);
}

// Whether the magic at offset `at` begins the size line of an old own
// header ("GRIB: 1234" and a line end), which the search after a product
// that cannot be framed meets before the next product: no product.
bool size_line_at(FILE* f, long at) {
    char b[24];
    const ssize_t n = pread(fileno(f), b, sizeof b, at);
    if (n < 8 || std::memcmp(b, "GRIB: ", 6) != 0) return false;
    ssize_t i = 6;
    while (i < n && std::isdigit(static_cast<unsigned char>(b[i]))) i++;
    return i > 6 && i < n && (b[i] == '\n' || b[i] == '\r');
}

// Says once why the product just framed at *at (its magic at `magic`)
// cannot be framed, or that its stated length disagrees with its sections.
void tell_framing(const GRD_file* gf, Walk* w, int fd, long at, long magic) {
    const long stated = GRIB_get_stated_len();
    const bool unframed = GRIB_get_unframed();
    if (unframed && size_line_at(gf->file, magic)) return;
    // Said once, whether read or passed, however often the walk comes by
    // again.
    if ((stated == -1 && !unframed) || at <= w->told || (unframed && magic <= w->told_magic)) return;
    w->told = at;
    if (unframed) w->told_magic = magic;
    // A length of 2^62 octets or more is given as such; a product that
    // states none (edition 0) is framed by its sections alone.
    char num[40], len[60] = "";
    if (stated >= 0)
        std::snprintf(num, sizeof num, "%ld", stated);
    else
        std::snprintf(num, sizeof num, "of 2^62 octets or more");
    if (stated != -1) std::snprintf(len, sizeof len, " or at its length %s", num);
    const char* more = "";
    if (unframed && may_note(w, &more)) {
        // It gets no product number: it is told by where its magic stands
        // (the search resumes right after it). A product of another kind
        // is framed by its stated length alone.
        if (GRIB_get_type(fd) == 'R' && GRIB_get_inner() >= 0)
            MESS_print(M_WARN,
                       "GRD_read: %s, offset %ld: the length %s of the BUFR product runs past the start of the "
                       "product at offset %ld; it is passed%s\n",
                       file_name(gf), magic, num, GRIB_get_inner(), more);
        else if (GRIB_get_type(fd) == 'R')
            MESS_print(M_WARN,
                       "GRD_read: %s, offset %ld: the BUFR product has no end marker \"7777\" at its length %s; it "
                       "is passed%s\n",
                       file_name(gf), magic, num, more);
        else if (GRIB_get_inner() >= 0 && stated == -1)
            MESS_print(M_WARN,
                       "GRD_read: %s, offset %ld: the product has no end marker \"7777\" of its own: its sections "
                       "run past the start of the product at offset %ld; it is not read%s\n",
                       file_name(gf), magic, GRIB_get_inner(), more);
        else if (GRIB_get_inner() >= 0)
            MESS_print(M_WARN,
                       "GRD_read: %s, offset %ld: the product has no end marker \"7777\" of its own: its length %s "
                       "runs past the start of the product at offset %ld; it is not read%s\n",
                       file_name(gf), magic, num, GRIB_get_inner(), more);
        else
            MESS_print(M_WARN,
                       "GRD_read: %s, offset %ld: the product has no end marker \"7777\" after its sections%s; it "
                       "is not read%s\n",
                       file_name(gf), magic, len, more);
    } else if (!unframed) {
        char why[200];
        std::snprintf(why, sizeof why,
                      "the product length %s disagrees with its sections; the product is taken to end with them", num);
        refuse(gf, "GRD_read", why);
    }
}

// Reads the header and indicator of the product at *at; the stream is
// left after the indicator. The edition goes to *edition. A product that
// cannot be framed is passed, said once, and the search goes on right
// after its magic (*at moves there), unless `pass` is false (the offset
// comes from a header index file): it is then UNFRAMED. Bytes passed that
// held a product that cannot be recognised are said once too.
Open open_product(int fd, GRD_file* gf, Walk* w, long* at, int* edition, bool pass = true) {
    for (;;) {
        if (GRIB_seek(gf->file, *at) != 0) return END;
        const int found = GRIB_header(fd);
        tell_passed(gf, w, found >= 1);
        if (found < 1) return magic_after(gf->file, *at) ? CUT : END;
        *edition = GRIB_get_version();
        // A length the file cannot hold is reported once, by the caller.
        const M_type warn = MESS_get() & M_WARN;
        MESS_set(9, warn);
        const long next = GRIB_next(fd, 0);
        MESS_set(11, warn);
        if (next == 0 || (next < 0 && gf->itype == GRIB_HDR_OLD_ZOR)) return BROKEN;
        w->msg_next = next > *at ? next : -1;
        const bool unframed = GRIB_get_unframed();
        tell_framing(gf, w, fd, *at, next - 4);
        if (!unframed) return OPENED;
        if (!pass || w->msg_next < 0) return UNFRAMED;
        *at = w->resumed_at = w->msg_next;
    }
}

// A product whose length does not fit the file, or that is cut off,
// reported once.
void report_broken(GRD_file* gf, Walk* w, Open how = BROKEN) {
    if (w->reported == gf->cur_pos) return;
    w->reported = gf->cur_pos;
    // A length too short to hold a product whose sections did not frame it.
    const long len = GRIB_get_prod_len();
    char why[120];
    if (how == CUT)
        std::snprintf(why, sizeof why, "the product is cut off by the end of the file");
    else if (len >= 0 && len < 16)
        std::snprintf(why, sizeof why, "the product length %ld is shorter than a product", len);
    else
        std::snprintf(why, sizeof why, "the product length runs past the end of the file");
    refuse(gf, "GRD_read", why);
}

// How the walk of one field ended.
// MORE: a further field of the message follows; LAST: the message ends
// after the field; NO_FIELD: the message ends without a data section;
// DAMAGED: its sections break off before one.
enum FieldEnd { MORE, LAST, NO_FIELD, DAMAGED };

// Decodes the sections that a later field of the same message takes
// over: identification, grid and bit map.
void take_over(int fd, int sect, GRD_report* grd) {
    if (sect == 1) GRIB_IDS(fd, grd);
    if (sect == 3) GRIB_GDS(fd, grd);
    if (sect == 6) GRIB_BMS(fd);
}

// Walks the sections of one field from the stream's position by their
// lengths; with `pass` the sections a later field takes over are decoded
// into grd. The stream is left at the next field's first section or after
// the message.
FieldEnd walk_field(int fd, GRD_file* gf, bool pass, GRD_report* grd) {
    FILE* f = gf->file;
    bool found = false;
    while (GRIB_read_section(fd) == 1) {
        const int sect = GRIB_get_sect();
        const long start = std::ftell(f) - 5;
        MESS_print(M_DEBUG_C, "SECT: %d %d\n", sect, static_cast<int>(start));
        if (found) {
            // The section after the data section begins the next field.
            GRIB_seek(f, start);
            return sect <= 7 ? MORE : LAST;
        }
        const long end = start + GRIB_get_slen();
        if (pass) take_over(fd, sect, grd);
        GRIB_seek(f, end);
        if (sect == 7) found = true;
    }
    if (found) return LAST;
    return GRIB_get_sect() == -1 ? NO_FIELD : DAMAGED;
}

// With the stream after the indicator of an edition-2 message, passes
// fields 0 to field - 1 (decoding what later fields take over into grd)
// and walks field `field` without decoding; *at receives where that field
// begins. false when the message holds fewer fields (it changed since they
// were counted, or broke off).
bool walk_fields(int fd, GRD_file* gf, int field, GRD_report* grd, FieldEnd* how, long* at) {
    // Quietly: refusals are left to the read of the field that meets them.
    const M_type warn = MESS_get() & M_WARN;
    MESS_set(9, warn);
    GRD_report scratch{};
    GRD_init(&scratch);
    DOM_init(&scratch.domain);
    GRD_report* into = grd != nullptr ? grd : &scratch;
    bool ok = true;
    for (int i = 0; i < field && ok; i++) ok = walk_field(fd, gf, true, into) == MORE;
    if (ok) {
        *at = std::ftell(gf->file);
        *how = walk_field(fd, gf, false, into);
    }
    std::free(scratch.grid);
    MESS_set(11, warn);
    return ok;
}

// Finds what follows the product the file stands at; false at the end of
// the file.
bool find_next(int fd, GRD_file* gf, Walk* w) {
    if (w->next != UNKNOWN) return w->next != NONE;
    int edition = 0;
    FieldEnd how = LAST;
    long at = gf->cur_pos;
    const Open o = open_product(fd, gf, w, &at, &edition);
    // The product stands where the search found it.
    gf->cur_pos = at;
    if (o == BROKEN || o == CUT) report_broken(gf, w, o);
    // An unreadable or oversized product, or a message that lost fields,
    // ends the stream.
    if (o != OPENED || (edition == 2 && !walk_fields(fd, gf, w->field, nullptr, &how, &at))) {
        set_next(gf, w, NONE);
        return false;
    }
    set_next(gf, w, how == MORE ? SAME_MESSAGE : w->msg_next > 0 ? NEXT_PRODUCT : NONE);
    return w->next != NONE;
}

// Moves the walk to product k; false when the file holds no product k.
bool position(int fd, GRD_file* gf, Walk* w, int k) {
    if (gf->new_pos != w->seen_new_pos) {
        // Placed from outside at a product's offset.
        gf->cur_pos = gf->new_pos;
        w->field = 0;
        w->next = UNKNOWN;
        w->seen_new_pos = gf->new_pos;
    }
    if (k < gf->num) restart(gf, w);
    while (gf->num < k) {
        if (!find_next(fd, gf, w)) return false;
        if (w->next == SAME_MESSAGE) {
            w->field++;
        } else {
            gf->cur_pos = w->msg_next;
            w->field = 0;
        }
        gf->num++;
        set_next(gf, w, UNKNOWN);
    }
    return true;
}

// ---- header index file ----

// Reads index line k into the walk; false at the end of the index or for a
// line without an offset (with a warning).
bool index_line(GRD_file* gf, Walk* w, int k) {
    FILE* h = gf->hfile;
    if (w->idx_file != h || k < w->idx_no || w->idx_no < 0) {
        std::rewind(h);
        w->idx_file = h;
        w->idx_no = -1;
        w->idx_prev_off = -1;
        w->idx_field = 0;
    }
    if (w->idx_lines == nullptr || w->idx_no < 0) w->idx_lines = std::make_shared<TextLines>(h);
    std::string text;
    while (w->idx_no < k) {
        char line[512];
        if (!w->idx_lines->next(text)) return false;
        zor_strlcpy(line, text.c_str(), sizeof line);
        char* p = line;
        while (*p == ' ' || *p == '\t') p++;
        if (*p == '\n' || *p == '\r' || *p == '\0') continue;  // blank lines hold no product
        char* end = nullptr;
        const long off = std::isdigit(static_cast<unsigned char>(*p)) ? std::strtol(p, &end, 10) : -1;
        if (off < 0 || end == p || (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end)))) {
            MESS_print(M_WARN, "GRD_read: %s: header index line %ld holds no product offset\n", file_name(gf),
                       w->idx_no + 1);
            return false;
        }
        while (*end == ' ' || *end == '\t') end++;
        zor_strlcpy(w->idx_text, end, sizeof w->idx_text);
        w->idx_text[std::strcspn(w->idx_text, "\r\n")] = '\0';
        w->idx_no++;
        w->idx_field = off == w->idx_prev_off ? w->idx_field + 1 : 0;
        w->idx_prev_off = off;
        w->idx_off = off;
        MESS_print(M_DEBUG_C, "GRIB HDR%d: %ld %s\n", w->idx_no != k ? 3 : k == 0 ? 2 : 1, off, w->idx_text);
    }
    return true;
}

// Reads a number at *p (an optional sign and digits); false when none.
bool number(const char** p, int* v) {
    char* end = nullptr;
    const long x = std::strtol(*p, &end, 10);
    if (end == *p || x > 2147483647L || x < -2147483647L) return false;
    *v = static_cast<int>(x);
    *p = end;
    return true;
}

// The identity an index line's text carries.
void index_identity(const char* text, GRD_report* grd, bool* has_source) {
    const char* g = std::strstr(text, "/ GRIB");
    if (g != nullptr) {
        const char* p = g + 6;
        while (std::isdigit(static_cast<unsigned char>(*p))) p++;
        while (true) {
            while (*p == ' ') p++;
            if (!std::isalpha(static_cast<unsigned char>(*p))) break;
            const char letter = *p++;
            if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '-') break;
            int v;
            if (!number(&p, &v) || (*p != '\0' && *p != ' ')) break;
            switch (letter) {
            case 'S': grd->source = v, *has_source = true; break;
            case 'M': grd->model = v; break;
            case 'G': grd->type = v; break;
            case 'T': grd->time = v; break;
            case 'L': grd->ltype = v; break;
            case 'H': grd->level = v; break;
            case 'V': grd->var = v; break;
            default: break;
            }
        }
        return;
    }
    const char* p = std::strchr(text, '/');
    if (p == nullptr) return;
    p++;
    int v;
    if (!number(&p, &v)) return;
    if (*p == ':') {
        p++;
        grd->source = v;
        *has_source = true;
        if (!number(&p, &v)) return;
    }
    grd->model = v;
    int* rest[] = {&grd->type, &grd->time, &grd->ltype, &grd->level, &grd->var};
    for (int* field : rest) {
        if (!number(&p, &v)) return;
        *field = v;
    }
}

int index_read_identity(GRD_file* gf, Walk* w, GRD_report* grd, int rep_type) {
    std::free(grd->grid);
    GRD_init(grd);
    bool has_source = false;
    index_identity(w->idx_text, grd, &has_source);
    grd->version = 1;
    if (!has_source) grd->source = gf->grid == 10 ? 98 : 7;
    grd->date = gf->date;
    GRIB_units(grd);
    DOM_init(&grd->domain);
    GRIB_set_domain(grd->type, &grd->domain);
    MESS_print(M_DEBUG_C, "GRIB HDR--%d %d %d %d %d %d\n", grd->model, grd->type, grd->time, grd->ltype,
               grd->level, grd->var);
    if (rep_type == 2) {
        char label[VAR_LABEL_LEN] = "";
        VAR_make_datatype(grd->time, grd->ltype, grd->level, grd->var, grd->units, label);
        zor_strlcpy(grd->info, label, sizeof grd->info);
        char dlabel[DATE_LABEL_LEN] = "";
        DATE_make_label_for_time(grd->time, grd->model, &grd->date, dlabel);
        zor_strlcpy(grd->datim, dlabel, sizeof grd->datim);
    }
    return 0;
}

// ---- decoding one product ----

// Result of decode() when no product stands where the walk expected one.
constexpr int kNoProduct = -2;

// The field w->field of an edition-2 message: 0, 1 without a data
// section, -1 on failure.
int decode_edition2(int fd, GRD_file* gf, Walk* w, GRD_report* grd, int rep_type, bool broken) {
    const bool values = rep_type != 1 && rep_type != 2;
    // The array of the product read before is lent to the decoder only
    // for the data section, which overwrites it (a grid of the same size
    // is not taken anew); any failure before it leaves no values.
    std::unique_ptr<float, void (*)(void*)> kept(values ? grd->grid : nullptr, std::free);
    if (values) grd->grid = nullptr;
    // Fields the product does not give are missing, never those of the
    // product read before.
    grd->time = grd->ltype = grd->level = grd->var = grd->model = ZOR_MISS;
    grd->units[0] = '\0';
    FieldEnd how = LAST;
    long field_at = 0;
    if (broken) {
        set_next(gf, w, NONE);
        report_broken(gf, w);
        return -1;
    }
    if (!walk_fields(fd, gf, w->field, grd, &how, &field_at)) {
        set_next(gf, w, NONE);
        refuse(gf, "GRD_read", "the message holds fewer fields than counted");
        return -1;
    }
    set_next(gf, w, how == MORE ? SAME_MESSAGE : w->msg_next > 0 ? NEXT_PRODUCT : NONE);
    if (how == NO_FIELD) {
        MESS_print(M_WARN, "No product found\n");
        return 1;
    }
    // A damaged field is read all the same, to say what is wrong.
    GRIB_seek(gf->file, field_at);
    if (values) grd->grid = kept.release();
    if (GRIB_read_field(fd, grd, rep_type) < 1) {
        if (values) {
            std::free(grd->grid);
            grd->grid = nullptr;
        }
        return -1;
    }
    if (values && grd->grid == nullptr) {
        refuse(gf, "GRD_read", "no values were decoded");
        return -1;
    }
    return 0;
}

// An edition-1 product at offset at: 0, or -1 on failure.
int decode_edition1(int fd, GRD_file* gf, Walk* w, GRD_report* grd, int rep_type, bool broken, long at) {
    if (broken && w->reported == at) {
        // Reported already, when it was passed.
        set_next(gf, w, NONE);
        return -1;
    }
    const bool whole = rep_type != 1 && rep_type != 2;
    set_next(gf, w, !broken && w->msg_next > 0 ? NEXT_PRODUCT : NONE);
    // As for edition 2, the array of the product read before is lent to
    // the decoder only for the data section, and a failed read leaves no
    // values.
    std::unique_ptr<float, void (*)(void*)> kept(whole ? grd->grid : nullptr, std::free);
    if (whole) grd->grid = nullptr;
    // Fields the product does not give are missing, never those of the
    // product read before.
    grd->time = grd->ltype = grd->level = grd->var = ZOR_MISS;
    int r = GRIB_PDB(fd, grd, rep_type);
    if (r >= 1) r = GRIB_GDB(fd, grd);
    if (r >= 1 && whole) {
        r = GRIB_BMB(fd, grd);
        if (r >= 1) {
            grd->grid = kept.release();
            r = GRIB_BDB(fd, grd);
        }
        if (r >= 1 && grd->grid == nullptr) {
            refuse(gf, "GRD_read", "no values were decoded");
            r = 0;
        }
    }
    if (broken) {
        // The decoders may have said so already.
        if (r >= 1) report_broken(gf, w);
        w->reported = at;
        r = 0;
    }
    if (r < 1 && whole) {
        std::free(grd->grid);
        grd->grid = nullptr;
    }
    return r < 1 ? -1 : 0;
}

// A product read that yields no grid: the record says so (an array the
// read was to fill is given back) and the stream goes back to `at`; -1.
int no_grid(GRD_report* grd, bool whole, FILE* f, long at) {
    grd->time = grd->ltype = grd->level = grd->var = ZOR_MISS;
    if (whole) {
        std::free(grd->grid);
        grd->grid = nullptr;
    }
    GRIB_seek(f, at);
    return -1;
}

// Decodes product `num` (field w->field of the message at cur_pos): 0,
// 1 for an edition-2 message without a data section, -1 on failure,
// kNoProduct when the file holds nothing there.
int decode(int fd, GRD_file* gf, Walk* w, GRD_report* grd, int rep_type) {
    FILE* f = gf->file;
    const bool whole = rep_type != 1 && rep_type != 2;
    const long old_n = GRD_domain_points(grd->domain);
    // Products that cannot be framed are passed, except at an offset that
    // a header index file gives.
    const bool indexed = gf->hfile != nullptr;
    long at = gf->cur_pos;
    int edition = 0;
    const Open o = open_product(fd, gf, w, &at, &edition, !indexed);
    if (!indexed) gf->cur_pos = at;
    if (o == END) {
        GRIB_seek(f, at);
        return kNoProduct;
    }
    if (o == CUT) {
        set_next(gf, w, NONE);
        report_broken(gf, w, CUT);
        GRIB_seek(f, at);
        return -1;
    }
    grd->datim[0] = '\0';
    grd->info[0] = '\0';
    if (o == UNFRAMED) {
        // Refused (open_product said why); the next index line follows.
        set_next(gf, w, NONE);
        return no_grid(grd, whole, f, at);
    }
    // A product whose length does not fit the file cannot be passed: it is
    // the last one.
    const bool broken = o == BROKEN;
    if (GRIB_get_type(fd) == 'R') {
        // A product of another kind among the GRIB ones.
        set_next(gf, w, !broken && w->msg_next > 0 ? NEXT_PRODUCT : NONE);
        if (broken) report_broken(gf, w);
        else refuse(gf, "GRD_read", "the product is a BUFR product, which holds no grid");
        return no_grid(grd, whole, f, at);
    }
    int result = 0;
    if (edition == 2)
        result = decode_edition2(fd, gf, w, grd, rep_type, broken);
    else
        result = decode_edition1(fd, gf, w, grd, rep_type, broken, at);
    // An array kept by an identity read must fit the grid it now describes.
    if (!whole && grd->grid != nullptr && old_n != GRD_domain_points(grd->domain)) {
        std::free(grd->grid);
        grd->grid = nullptr;
    }
    GRIB_seek(f, at);
    return result;
}

// ---- back-end operations ----

// From the product whose header was just read on, the first product that
// can be framed, its header read, as the walk passes the others; where
// none can, the first product again. False when that cannot be read.
bool first_framed(int fd, GRD_file* gf) {
    const M_type warn = MESS_get() & M_WARN;
    MESS_set(9, warn);
    bool found = true;
    // Each step must move on: a walk that comes back to where it was (a
    // header probe that stops short of the product it found) ends there.
    long last = 0;
    while (found && GRIB_get_unframed()) {
        const long next = GRIB_next(fd, 0);
        found = next > last && GRIB_seek(gf->file, next) == 0 && GRIB_header(fd) >= 1;
        last = next;
    }
    MESS_set(11, warn);
    if (found) return true;
    std::rewind(gf->file);
    return GRIB_header(fd) >= 0;
}

int grib_getinfo(GRD_file* gf, GRD_info* info) {
    const int fd = handle_of(gf);
    if (fd < 0 || !GRIB_ready("GRD_getinfo") || !positionable(gf, "GRD_getinfo")) return -1;
    Walk* w = walk_of(gf);
    info->grid_type = 0;
    std::rewind(gf->file);
    if (GRIB_header(fd) < 0 || !first_framed(fd, gf) || GRIB_get_info(fd, info) < 0) {
        MESS_print(M_WARN, "GRD_getinfo: %s: no GRIB product\n", file_name(gf));
        return -1;
    }
    gf->date = info->date;
    zor_strlcpy(gf->datim, info->datim, sizeof gf->datim);
    std::rewind(gf->file);
    if (gf->hfile != nullptr) std::rewind(gf->hfile);
    w->idx_file = nullptr;
    w->idx_no = -1;
    restart(gf, w);
    return 0;
}

int grib_rewind(GRD_file* gf) {
    Walk* w = walk_of(gf);
    w->idx_file = nullptr;
    w->idx_no = -1;
    restart(gf, w);
    return 0;
}

int grib_read(GRD_file* gf, GRD_report* grd, int rep_type, int* grdnum) {
    const int fd = handle_of(gf);
    const int k = *grdnum == -1 ? gf->num : *grdnum;
    if (fd < 0 || k < 0 || !GRIB_ready("GRD_read") || !positionable(gf, "GRD_read")) return -1;
    Walk* w = walk_of(gf);
    w->failed = -1;
    // Past the last product the file stays at the product it stood at.
    const Walk was = *w;
    const int was_num = gf->num;
    const long was_pos = gf->cur_pos, was_new_pos = gf->new_pos;
    auto stay = [&]() {
        const long reported = w->reported, told = w->told, told_marker = w->told_marker;
        const long resumed_at = w->resumed_at, told_magic = w->told_magic;
        const int unframed = w->unframed;
        *w = was;
        w->reported = reported;
        w->told = told;
        w->told_marker = told_marker;
        w->told_magic = told_magic;
        w->resumed_at = resumed_at;
        w->unframed = unframed;
        gf->num = was_num;
        gf->cur_pos = was_pos;
        gf->new_pos = was_new_pos;
        GRIB_seek(gf->file, gf->cur_pos);
        return -1;
    };
    if (gf->hfile != nullptr) {
        if (!index_line(gf, w, k)) return -1;
        gf->num = k;
        gf->cur_pos = w->idx_off;
        w->field = w->idx_field;
        set_next(gf, w, UNKNOWN);
        if (rep_type == 1 || rep_type == 2) {
            *grdnum = k;
            return index_read_identity(gf, w, grd, rep_type);
        }
    } else if (!position(fd, gf, w, k)) {
        return stay();
    }
    const int r = decode(fd, gf, w, grd, rep_type);
    if (r == kNoProduct && gf->hfile == nullptr) return stay();
    // The walk stands at a product (or an index line) that gave no grid.
    if (r != 0) w->failed = k;
    if (r == kNoProduct) {
        refuse(gf, "GRD_read", "no product at the offset of its header index line");
        return -1;
    }
    if (r == 0) *grdnum = gf->num;
    return r;
}

// The bytes hold one whole product: "GRIB", the length its indicator
// gives (edition 0: the sections up to an end marker), and "7777".
bool whole_product(const unsigned char* b, long n) {
    long m = -1;
    for (long i = 0; i + 4 <= n; i++)
        if (std::memcmp(b + i, "GRIB", 4) == 0) {
            m = i;
            break;
        }
    if (m < 0 || m + 8 > n) return false;
    const int edition = b[m + 7];
    long len = -1;
    if (edition == 1) {
        len = (long)b[m + 4] << 16 | (long)b[m + 5] << 8 | b[m + 6];
    } else if (edition == 2) {
        if (m + 16 > n) return false;
        unsigned long long l = 0;
        for (int i = 8; i < 16; i++) l = l << 8 | b[m + i];
        if (l > static_cast<unsigned long long>(n)) return false;
        len = static_cast<long>(l);
    } else {
        for (long i = m + 8; i + 4 <= n; i++)
            if (std::memcmp(b + i, "7777", 4) == 0) return true;
        return false;
    }
    return len >= 12 && m + len <= n && std::memcmp(b + m + len - 4, "7777", 4) == 0;
}

int grib_write(GRD_file* gf, GRD_report* grd, int, int*) {
    const long n = grd->source;
    const auto* bytes = reinterpret_cast<const unsigned char*>(grd->grid);
    if (n <= 0 || !whole_product(bytes, n)) {
        MESS_print(M_WARN, "GRD_write: Record holds no whole GRIB product for grid file: %s\n", file_name(gf));
        return -1;
    }
    if (std::fwrite(bytes, 1, static_cast<size_t>(n), gf->file) != static_cast<size_t>(n) ||
        std::fflush(gf->file) != 0) {
        MESS_print(M_WARN, "GRD_write: Unable to write grid file: %s\n", file_name(gf));
        return -1;
    }
    return 0;
}

// Product k was reached and failed to be read.
int grib_refused(const GRD_file* gf, int k) {
    const Walk* w = static_cast<const Walk*>(gf->priv);
    return w != nullptr && w->failed == k && gf->num == k ? 1 : 0;
}

int grib_close(GRD_file* gf) {
    Walk* w = static_cast<Walk*>(gf->priv);
    // The stream reads into the walk's buffer: it is closed first.
    if (w != nullptr && w->buffer != nullptr && gf->file != nullptr) {
        std::fclose(gf->file);
        gf->file = nullptr;
    }
    delete w;
    gf->priv = nullptr;
    return 0;
}

}  // namespace

namespace {

// A product at the start (also behind a "*" header line or an edition-0
// own header beginning with octet 1, or with the magic "GRID" and a binary
// length), or behind a text header somewhere in the first bytes.
int grib_identify(const unsigned char* b, size_t n) {
    if (GRD_head_starts(b, n, "GRIB") || b[0] == '*' || b[0] == 1) return 2;
    if (GRD_head_starts(b, n, "GRID") && !GRD_head_grid_code(b, n)) return 2;
    for (size_t i = 0; i + 4 <= n; i++)
        if (std::memcmp(b + i, "GRIB", 4) == 0) return 1;
    return 0;
}

// A file whose first bytes show no product is GRIB when a product can be
// framed anywhere in it (a damaged first product, or bytes of another kind
// before it): its reading passes what comes before, with a warning.
int grib_find(const char* filename) {
    int type = GRD_TYPE_GRIB;
    const int fd = GRD_open(filename, 0, &type);
    if (fd < 0) return 0;
    const long at = GRD_is_sequential(GRD_get_gfile(fd)) ? -1 : GRIB_find_product(fd, 0);
    GRD_close(fd);
    return at >= 0 ? 1 : 0;
}

}  // namespace

const GRD_backend GRD_backend_grib = {GRD_TYPE_GRIB, 1, 1, grib_identify, nullptr, grib_getinfo, nullptr,
                                      grib_read, grib_write, grib_rewind, grib_close, grib_refused,
                                      grib_find};
