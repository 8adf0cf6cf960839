// The own grid file formats: old text grids (type 1), "ZORGRID" text and
// binary-value files (types 2 and 3) and "ZORGRID4" files (type 4, read
// only). Every record is read whole or as its identity; a record is reached
// by re-reading, reading on, restarting or skipping forward record by
// record. Standard input and pipes are read in order, the last record read
// being kept so that it can be served again.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/mess.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"
#include "grid/grd_read.h"
#include "grid/grd_read_internal.h"
#include "grid/grd_tool.h"
#include "map/maptran_table.h"
#include "map/region.h"

namespace {

const char* const kMagic = "ZORGRID";
const size_t kLineMax = 4096;   // longer lines are cut (the fields are far shorter)
const size_t kTokenMax = 63;    // longest number of a text value

// Outcome of reading one record: read, clean end of the file, or a bad
// record (a warning naming the file has been printed).
enum Status { OK = 0, END = -1, BAD = -2 };

// Reading state of a standard input or pipe, which cannot be positioned.
struct Sequential {
    std::string pending;      // date line already consumed by the header read
    bool have_pending = false;
    GRD_report held{};        // last record read, with its values
    bool have_held = false;
    int held_num = -1;
    int next_num = 0;         // number of the next record in the stream
};

void drop_held(Sequential* s) {
    std::free(s->held.grid);
    s->held.grid = nullptr;
    s->have_held = false;
    s->held_num = -1;
}

const char* file_name(const GRD_file* gf) { return gf->name[0] != '\0' ? gf->name : "-"; }

// ---- low-level reading ----

// The text of a grid file read as lines (ended by LF, CR LF or CR alone)
// and as words within them, as a stream of characters would be read whose
// every line end is one newline; and the binary values that follow a line.
class GridText {
public:
    explicit GridText(FILE* f) : lines_(f) {}

    // Reads from offset `at` on; false when the stream cannot go there.
    bool seek(long at) {
        have_ = false;
        return lines_.seek(at);
    }
    // The offset of the next character not read; -1 when not known.
    long tell() const {
        const long next_line = lines_.tell();
        if (next_line < 0 || !have_) return next_line;
        return next_line - (long)raw_len_ + (long)at_;
    }

    // One line, or the rest of the line being read, without its line end;
    // false at the end of the file with nothing read. Characters past
    // kLineMax are passed over.
    bool line(std::string& out) {
        out.clear();
        if (!fill()) return false;
        const size_t n = len_ - at_;
        out.assign(p_ + at_, n < kLineMax ? n : kLineMax);
        have_ = false;
        return true;
    }

    // The next blank-separated word, at most max characters (a longer word
    // gives false, as does the end of the file). The character that ends
    // it is left.
    bool word(char* buf, size_t max) {
        for (;;) {
            if (!fill()) return false;
            while (at_ < len_ && is_space(p_[at_])) at_++;
            if (at_ < len_) break;
            have_ = false;  // the line end, passed over
        }
        size_t n = 0;
        bool fits = true;
        for (; at_ < len_ && !is_space(p_[at_]); at_++) {
            if (n < max)
                buf[n++] = p_[at_];
            else
                fits = false;
        }
        buf[n] = '\0';
        return fits;
    }

    // Passes over one character, a line end being one.
    void skip_char() {
        if (!fill()) return;
        if (at_ < len_)
            at_++;
        else
            have_ = false;
    }

    // Passes over the rest of the line and its end.
    void end_line() {
        if (fill()) have_ = false;
    }

    // Whether a line read since begin_record() ended with a carriage
    // return alone: in a file of such line ends, bytes that follow a line
    // cannot be told from a longer line end (a first byte LF reads as the
    // end of a CR LF).
    void begin_record() { cr_only_ = false; }
    bool cr_only_ends() const { return cr_only_; }

    // n binary bytes that follow the line read, then the line end after
    // them when one stands there. false when the file ends first.
    bool bytes(void* dst, size_t n) {
        have_ = false;
        if (lines_.bytes(dst, n) != n) return false;
        after_bytes();
        return true;
    }
    // The same, passed over: sought over where the file is known to hold
    // them all.
    bool skip_bytes(size_t n, bool seekable) {
        have_ = false;
        const long pos = lines_.tell();
        if (seekable && pos >= 0) {
            if ((unsigned long long)size_ < (unsigned long long)pos + n) return false;
            if (!lines_.seek(pos + (long)n)) return false;
        } else {
            char buf[4096];
            for (size_t left = n; left > 0;) {
                const size_t chunk = left < sizeof buf ? left : sizeof buf;
                if (lines_.bytes(buf, chunk) != chunk) return false;
                left -= chunk;
            }
        }
        after_bytes();
        return true;
    }
    void set_size(long long size) { size_ = size; }

private:
    static bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

    // A line to read from: the current one, else the next; false at the
    // end of the file.
    bool fill() {
        if (have_) return true;
        const char* p = nullptr;
        size_t n = 0;
        if (!lines_.raw(&p, &n)) return false;
        raw_len_ = n;
        if (n > 0 && p[n - 1] == '\r') cr_only_ = true;
        while (n > 0 && (p[n - 1] == '\n' || p[n - 1] == '\r')) n--;
        p_ = p;
        len_ = n;
        at_ = 0;
        have_ = true;
        return true;
    }

    // After binary values: the line end that closes them is passed over;
    // anything else there is the next line.
    void after_bytes() {
        if (fill() && len_ == 0) have_ = false;
    }

    TextLines lines_;
    const char* p_ = nullptr;  // the current line, without its end
    size_t len_ = 0;
    size_t at_ = 0;            // its first character not read
    size_t raw_len_ = 0;       // its bytes with its end
    bool have_ = false;        // a line is being read
    bool cr_only_ = false;     // a line of the record ended with a CR alone
    long long size_ = -1;      // the file's size, when known
};

// What the back end keeps of an open file.
struct ZorState {
    explicit ZorState(FILE* f) : text(f) {}
    GridText text;
    Sequential seq;
};

ZorState* state_of(GRD_file* gf) {
    if (gf->priv == nullptr) {
        ZorState* st = new ZorState(gf->file);
        struct stat sb;
        if (gf->file != nullptr && fstat(fileno(gf->file), &sb) == 0 && S_ISREG(sb.st_mode))
            st->text.set_size((long long)sb.st_size);
        gf->priv = st;
    }
    return static_cast<ZorState*>(gf->priv);
}

Sequential* seq_state(GRD_file* gf) { return &state_of(gf)->seq; }

// A whole text as a finite float.
bool to_float(const char* s, float* v) {
    if (*s == '\0') return false;
    char* end = nullptr;
    errno = 0;
    float x = std::strtof(s, &end);
    if (end == s || *end != '\0' || !std::isfinite(x)) return false;
    *v = x;
    return true;
}

bool to_long(const char* s, long* v) {
    if (*s == '\0') return false;
    char* end = nullptr;
    errno = 0;
    long x = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || errno == ERANGE) return false;
    *v = x;
    return true;
}

bool to_int(const char* s, int* v) {
    long x;
    if (!to_long(s, &x) || x < INT32_MIN || x > INT32_MAX) return false;
    *v = static_cast<int>(x);
    return true;
}

// n text numbers into vals (NULL: skipped unchecked), then the rest of the
// line of the last one.
bool read_text_values(GridText& t, float* vals, size_t n) {
    char tok[kTokenMax + 1];
    for (size_t i = 0; i < n; i++) {
        if (!t.word(tok, kTokenMax)) return false;
        if (vals != nullptr && !to_float(tok, &vals[i])) return false;
    }
    t.end_line();
    return true;
}

float from_big_endian(const unsigned char* b) {
    uint32_t u = (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | (uint32_t)b[3];
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

// n big-endian floats into vals (NULL: skipped), then the line end after
// them.
bool read_binary_values(GridText& t, float* vals, size_t n, bool seekable) {
    if (vals == nullptr) return t.skip_bytes(4 * n, seekable);
    std::vector<unsigned char> buf(4 * n);
    if (!t.bytes(buf.data(), buf.size())) return false;
    for (size_t i = 0; i < n; i++) vals[i] = from_big_endian(&buf[4 * i]);
    return true;
}

// ---- record parts ----

bool starts_with(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// Splits the info line into its version number and the description; a
// line without "digits-" at its start is the description, version 0.
void split_info(const std::string& line, int* version, std::string* info) {
    size_t i = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) i++;
    if (i > 0 && i <= 9 && i < line.size() && line[i] == '-') {
        *version = std::atoi(line.substr(0, i).c_str());
        *info = line.substr(i + 1);
    } else {
        *version = 0;
        *info = line;
    }
}

void set_units(GRD_report* grd, const char* units, const GRD_file* gf) {
    if (std::strlen(units) >= sizeof grd->units)
        MESS_print(M_WARN, "GRD_read: Units %s cut to %d characters in grid file: %s\n", units,
                   (int)sizeof grd->units - 1, file_name(gf));
    zor_strlcpy(grd->units, units, sizeof grd->units);
}

// "source version model type ltype level time var[:units]".
bool parse_header(const std::string& line, GRD_report* grd, const GRD_file* gf) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) i++;
        size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) j++;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    if (words.size() < 8) return false;
    std::string units;
    size_t colon = words[7].find(':');
    if (colon != std::string::npos) {
        units = words[7].substr(colon + 1);
        words[7].resize(colon);
    } else if (words.size() > 8 && words[8][0] == ':') {
        units = words[8].substr(1);
    }
    int v[8];
    for (int k = 0; k < 8; k++)
        if (!to_int(words[k].c_str(), &v[k])) return false;
    grd->source = v[0];
    grd->version = v[1];
    grd->model = v[2];
    grd->type = v[3];
    grd->ltype = v[4];
    grd->level = v[5];
    grd->time = v[6];
    grd->var = v[7];
    if (colon != std::string::npos || !units.empty()) set_units(grd, units.c_str(), gf);
    return true;
}

// The projection line: [":units"] word clat clon dx dy nx ny, or the old
// form clat clon dx nx ny. Version 1 records store clon negated.
bool parse_projection(const std::string& line, int version, GRD_report* grd, const GRD_file* gf) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) i++;
        size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) j++;
        if (j > i) w.push_back(line.substr(i, j - i));
        i = j;
    }
    size_t at = 0;
    if (!w.empty() && w[0][0] == ':') {
        set_units(grd, w[0].c_str() + 1, gf);
        at = 1;
    }
    if (at >= w.size()) return false;
    Domain& d = grd->domain;
    const std::string& word = w[at];
    float num;
    if (to_float(word.c_str(), &num)) {
        // Old polar stereographic form: clat clon dx nx ny, dy = dx.
        if (w.size() < at + 5) return false;
        float clon, dx;
        int nx, ny;
        if (!to_float(w[at + 1].c_str(), &clon) || !to_float(w[at + 2].c_str(), &dx) ||
            !to_int(w[at + 3].c_str(), &nx) || !to_int(w[at + 4].c_str(), &ny))
            return false;
        d.proj = PROJ_POLAR;
        d.clat = num;
        d.clon = version == 1 ? -clon : clon;
        d.dx = d.dy = dx;
        d.nx = nx;
        d.ny = ny;
        return true;
    }
    if (word.size() < 2 || (word.size() > 2 && word[2] != ':')) return false;
    std::string name = word.substr(0, 2);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<float> extra;
    if (word.size() > 2) {
        size_t p = 3;
        while (true) {
            size_t q = word.find(':', p);
            std::string part = word.substr(p, q == std::string::npos ? std::string::npos : q - p);
            float x;
            if (!to_float(part.c_str(), &x)) return false;
            extra.push_back(x);
            if (q == std::string::npos) break;
            p = q + 1;
        }
    }
    if (w.size() < at + 7) return false;
    float clat, clon, dx, dy;
    int nx, ny;
    if (!to_float(w[at + 1].c_str(), &clat) || !to_float(w[at + 2].c_str(), &clon) ||
        !to_float(w[at + 3].c_str(), &dx) || !to_float(w[at + 4].c_str(), &dy) || !to_int(w[at + 5].c_str(), &nx) ||
        !to_int(w[at + 6].c_str(), &ny))
        return false;
    // The token's values: one is the pole longitude; more are the pole,
    // then the projection parameters.
    const MapProjection& row = MAP_proj_row(MAP_token_proj(name.c_str(), name.size(), true));
    if (row.token == nullptr || extra.size() > static_cast<size_t>(row.token_max_values)) return false;
    d.proj = row.code;
    if (extra.size() == 1) {
        d.plon = extra[0];
    } else if (extra.size() > 1) {
        d.plat = extra[0];
        d.plon = extra[1];
        for (size_t k = 2; k < extra.size(); k++) d.param[k - 2] = extra[k];
    } else if (row.token_plon_centre) {
        d.plon = clon;
    }
    d.clat = clat;
    d.clon = version == 1 ? -clon : clon;
    d.dx = dx;
    d.dy = dy;
    d.nx = nx;
    d.ny = ny;
    return true;
}

bool valid_size(const Domain& d) {
    return d.nx > 0 && d.ny > 0 && (long long)d.nx * d.ny <= GRD_MAX_POINTS;
}

// Values of an external value file: "kind file offset coldir rowdir".
Status read_external(const std::string& line, GRD_report* grd, const GRD_file* gf) {
    char kind[64], name[512], off[64], cdir[64], rdir[64];
    long offset;
    int coldir, rowdir;
    if (std::sscanf(line.c_str(), "%63s %511s %63s %63s %63s", kind, name, off, cdir, rdir) != 5 ||
        std::strlen(kind) > 5 || std::strlen(name) > 159 || !to_long(off, &offset) || offset < 0 ||
        !to_int(cdir, &coldir) || !to_int(rdir, &rowdir)) {
        MESS_print(M_WARN, "GRD_read: Invalid external value line in grid file: %s\n", file_name(gf));
        return BAD;
    }
    // A name that comes from the file is opened as a file only.
    FILE* ef = std::fopen(name, "rb");
    if (ef == nullptr) {
        MESS_print(M_WARN, "GRD_read: Unable to open grid file: %s\n", name);
        return BAD;
    }
    const int nx = grd->domain.nx, ny = grd->domain.ny;
    const size_t n = (size_t)nx * ny;
    std::vector<float> vals(n);
    bool ok = std::fseek(ef, offset, SEEK_SET) == 0;
    if (ok && kind[0] == 'A') {
        GridText text(ef);
        ok = read_text_values(text, vals.data(), n);
    } else if (ok) {
        ok = std::fread(vals.data(), 4, n, ef) == n;
    }
    std::fclose(ef);
    if (!ok) {
        MESS_print(M_WARN, "GRD_read: Invalid grid values in file: %s\n", name);
        return BAD;
    }
    for (size_t q = 0; q < n; q++) {
        size_t r = q / nx, c = q % nx;
        size_t row = rowdir == 1 ? r : ny - 1 - r;
        size_t col = coldir == 1 ? c : nx - 1 - c;
        grd->grid[row * nx + col] = vals[q];
    }
    return OK;
}

// Reads the record at the stream's position. `date` is the record's date
// line when it was consumed already (NULL: read it). identity: the values
// are skipped and the record keeps no array.
Status read_record(GRD_file* gf, GRD_report* grd, bool identity, const std::string* date) {
    GridText& f = state_of(gf)->text;
    f.begin_record();
    std::string dline, iline, line;
    if (date != nullptr) {
        dline = *date;
    } else {
        if (!f.line(dline)) return END;
        if (starts_with(dline, kMagic) && !f.line(dline)) return END;
    }
    if (!f.line(iline)) {
        MESS_print(M_WARN, "GRD_read: Incomplete grid record in file: %s\n", file_name(gf));
        return BAD;
    }
    int version;
    std::string info;
    split_info(iline, &version, &info);
    const bool zor4 = gf->type == GRD_TYPE_ZOR4;
    if (zor4) version = gf->itype == 3 ? 3 : 0;

    grd->source = 1;
    grd->version = version;
    grd->model = 1;
    grd->type = grd->ltype = grd->level = grd->time = grd->var = 0;
    std::free(grd->grid);
    grd->grid = nullptr;
    DOM_init(&grd->domain);
    zor_strlcpy(grd->datim, dline.c_str(), sizeof grd->datim);
    zor_strlcpy(grd->info, info.c_str(), sizeof grd->info);

    if (version >= 2 && version <= 4) {
        if (!f.line(line) || !parse_header(line, grd, gf)) {
            MESS_print(M_WARN, "GRD_read: Invalid grid header line in file: %s\n", file_name(gf));
            return BAD;
        }
    }
    if (zor4) {
        char word[256];
        bool ok = f.word(word, sizeof word - 1);
        if (ok) {
            f.skip_char();
            // A bad domain string is reported once, naming the file.
            const M_type warn = MESS_get() & M_WARN;
            MESS_set(9, warn);
            ok = DOM_decode(word, &grd->domain) >= 1;
            MESS_set(11, warn);
        }
        if (!ok) {
            MESS_print(M_WARN, "GRD_read: Invalid domain in grid file: %s\n", file_name(gf));
            return BAD;
        }
    } else if (!f.line(line) || !parse_projection(line, version, grd, gf)) {
        MESS_print(M_WARN, "GRD_read: Invalid projection line in grid file: %s\n", file_name(gf));
        return BAD;
    }
    if (!valid_size(grd->domain)) {
        MESS_print(M_WARN, "GRD_read: Invalid grid size %d x %d in grid file: %s\n", grd->domain.nx, grd->domain.ny,
                   file_name(gf));
        return BAD;
    }
    if (!GRD_domain_possible(grd->domain)) {
        GRD_print_impossible(grd->domain, file_name(gf));
        return BAD;
    }
    const size_t n = (size_t)grd->domain.nx * grd->domain.ny;

    if (version == 4) {
        if (!f.line(line)) {
            MESS_print(M_WARN, "GRD_read: Incomplete grid record in file: %s\n", file_name(gf));
            return BAD;
        }
        if (identity) return OK;
        grd->grid = static_cast<float*>(std::malloc(n * sizeof(float)));
        if (grd->grid == nullptr) return BAD;
        Status st = read_external(line, grd, gf);
        if (st != OK) {
            std::free(grd->grid);
            grd->grid = nullptr;
        }
        return st;
    }
    if (version == 3 && f.cr_only_ends()) {
        // A value's first byte could be taken for the rest of a line end.
        MESS_print(M_WARN, "GRD_read: Binary grid values after lines ended by a carriage return alone "
                   "cannot be told from their line ends in grid file: %s\n", file_name(gf));
        return BAD;
    }
    float* vals = nullptr;
    if (!identity) {
        vals = static_cast<float*>(std::malloc(n * sizeof(float)));
        if (vals == nullptr) return BAD;
    }
    bool ok = version == 3 ? read_binary_values(f, vals, n, !GRD_is_sequential(gf))
                           : read_text_values(f, vals, n);
    if (!ok) {
        std::free(vals);
        MESS_print(M_WARN, "GRD_read: Invalid or missing grid values in file: %s\n", file_name(gf));
        return BAD;
    }
    grd->grid = vals;
    return OK;
}

// ---- back-end operations ----

int zor_getinfo(GRD_file* gf, GRD_info* info) {
    GridText& f = state_of(gf)->text;
    const bool sequential = GRD_is_sequential(gf) != 0;
    Sequential* s = nullptr;
    if (sequential) {
        s = seq_state(gf);
        drop_held(s);
        s->have_pending = false;
        s->next_num = 0;
    } else {
        f.seek(0);
    }
    std::string line;
    bool any = f.line(line);
    if (any && starts_with(line, kMagic)) {
        if (gf->type == GRD_TYPE_ZOR4) gf->itype = line.size() > 8 && line[8] == 'B' ? 3 : 0;
        any = f.line(line);
    }
    if (!any) line.clear();
    zor_strlcpy(info->datim, line.c_str(), sizeof info->datim);
    zor_strlcpy(gf->datim, line.c_str(), sizeof gf->datim);
    DATE_decode_label(line.c_str(), &info->date);
    gf->date = info->date;
    info->grid_type = 0;
    if (sequential && any) {
        s->pending = line;
        s->have_pending = true;
    }
    gf->cur_pos = 0;
    gf->new_pos = -1;
    gf->num = 0;
    return 0;
}

int zor_putinfo(GRD_file* gf, GRD_info*) {
    if (gf->type == GRD_TYPE_OLD) return 0;
    if (std::fputs("ZORGRID\n", gf->file) == EOF || std::fflush(gf->file) != 0) {
        MESS_print(M_WARN, "GRD_putinfo: Unable to write grid file: %s\n", file_name(gf));
        return -1;
    }
    return 0;
}

// Copies the held record of a sequential stream out to the caller.
int serve_held(Sequential* s, GRD_report* grd, bool identity) {
    float* vals = nullptr;
    if (!identity && s->held.grid != nullptr) {
        size_t n = (size_t)s->held.domain.nx * s->held.domain.ny;
        vals = static_cast<float*>(std::malloc(n * sizeof(float)));
        if (vals == nullptr) return -1;
        std::memcpy(vals, s->held.grid, n * sizeof(float));
    }
    std::free(grd->grid);
    Date date = grd->date;  // not stored in the file: the caller's stays
    *grd = s->held;
    grd->date = date;
    grd->grid = vals;
    return 0;
}

int read_sequential(GRD_file* gf, GRD_report* grd, bool identity, int* grdnum) {
    Sequential* s = seq_state(gf);
    const int k = *grdnum;
    if (!(s->have_held && k == s->held_num) && k < s->next_num) {
        MESS_print(M_WARN, "GRD_read: Grid %d is behind the standard input or pipe: %s\n", k, file_name(gf));
        return -1;
    }
    while (!(s->have_held && k == s->held_num)) {
        drop_held(s);
        // The held record starts with the caller's units, as a direct read would.
        std::memcpy(s->held.units, grd->units, sizeof s->held.units);
        const std::string* date = s->have_pending ? &s->pending : nullptr;
        Status st = read_record(gf, &s->held, false, date);
        s->have_pending = false;
        if (st != OK) return -1;
        s->held_num = s->next_num++;
        s->have_held = true;
    }
    gf->num = k;
    if (serve_held(s, grd, identity) != 0) return -1;
    if (!identity) *grdnum = k;
    return 0;
}

int zor_read(GRD_file* gf, GRD_report* grd, int rep_type, int* grdnum) {
    const bool identity = rep_type == 1 || rep_type == 2;
    if (*grdnum < 0) return -1;
    if (GRD_is_sequential(gf)) return read_sequential(gf, grd, identity, grdnum);

    GridText& f = state_of(gf)->text;
    const int k = *grdnum;
    if (k < gf->num) {
        gf->num = 0;
        gf->cur_pos = 0;
        gf->new_pos = -1;
    }
    // Forward record by record to the one asked for.
    while (gf->num < k) {
        if (gf->new_pos < 0) {
            GRD_report skip{};
            if (!f.seek(gf->cur_pos)) return -1;
            Status st = read_record(gf, &skip, true, nullptr);
            std::free(skip.grid);
            if (st != OK) return -1;
            gf->new_pos = f.tell();
        }
        gf->cur_pos = gf->new_pos;
        gf->new_pos = -1;
        gf->num++;
    }
    if (!f.seek(gf->cur_pos)) return -1;
    if (read_record(gf, grd, identity, nullptr) != OK) return -1;
    gf->new_pos = f.tell();
    if (!identity) *grdnum = gf->num;
    return 0;
}

// Whether the own text formats can carry the record's projection so that
// it reads back the same.
bool writable_domain(const Domain& d, const GRD_file* gf) {
    const MapProjection& row = MAP_proj_row(d.proj);
    if (!row.grid_file) {
        MESS_print(M_WARN, "GRD_write: Projection %d cannot be written to grid file: %s\n", d.proj, file_name(gf));
        return false;
    }
    if (row.token_std_lat && d.param[0] != ZOR_MISS) {
        float pole = d.plat != ZOR_MISS ? d.plat : d.clat;
        float standard = pole < 0 ? -60.0f : 60.0f;
        if (d.param[0] != standard) {
            MESS_print(M_WARN, "GRD_write: True latitude %g cannot be written to grid file: %s\n", d.param[0],
                       file_name(gf));
            return false;
        }
    }
    return true;
}

// A text field on one line: line breaks become blanks.
std::string one_line(const char* s) {
    std::string out = s;
    for (char& c : out)
        if (c == '\n' || c == '\r') c = ' ';
    return out;
}

int zor_write(GRD_file* gf, GRD_report* grd, int, int*) {
    const Domain& d = grd->domain;
    if (!writable_domain(d, gf)) return -1;
    if (!valid_size(d)) {
        MESS_print(M_WARN, "GRD_write: Invalid grid size %d x %d for grid file: %s\n", d.nx, d.ny, file_name(gf));
        return -1;
    }
    FILE* f = gf->file;
    const bool binary = gf->type == GRD_TYPE_ZORB;
    std::fprintf(f, "%s\n", one_line(grd->datim).c_str());
    std::fprintf(f, "%d-%s\n", binary ? 3 : 2, one_line(grd->info).c_str());
    std::fprintf(f, "%d %d %d %d %d %d %d %d", grd->source, grd->version, grd->model, grd->type, grd->ltype,
                 grd->level, grd->time, grd->var);
    if (grd->units[0] != '\0') {
        for (char* p = grd->units; *p != '\0'; p++)
            if (*p == ' ') *p = '_';
        std::fprintf(f, ":%s", grd->units);
    }
    std::fputc('\n', f);
    char token[512];
    MAP_proj_token(d, token, sizeof token);
    std::fputs(token, f);
    std::fprintf(f, "%f %f %f %f %d %d\n", d.clat, d.clon, d.dx, d.dy, d.nx, d.ny);
    const size_t n = (size_t)d.nx * d.ny;
    if (binary) {
        unsigned char buf[4 * 1024];
        for (size_t done = 0; done < n;) {
            size_t chunk = n - done < 1024 ? n - done : 1024;
            for (size_t i = 0; i < chunk; i++) {
                uint32_t u;
                std::memcpy(&u, &grd->grid[done + i], 4);
                buf[4 * i] = (unsigned char)(u >> 24);
                buf[4 * i + 1] = (unsigned char)(u >> 16);
                buf[4 * i + 2] = (unsigned char)(u >> 8);
                buf[4 * i + 3] = (unsigned char)u;
            }
            if (std::fwrite(buf, 4, chunk, f) != chunk) break;
            done += chunk;
        }
        std::fputc('\n', f);
    } else {
        const char* fmt = GRD_get_format();
        for (size_t i = 0; i < n; i++) {
            std::fprintf(f, fmt, (double)grd->grid[i]);
            std::fputc('\n', f);
        }
    }
    if (std::fflush(f) != 0 || std::ferror(f)) {
        MESS_print(M_WARN, "GRD_write: Unable to write grid file: %s\n", file_name(gf));
        return -1;
    }
    return 0;
}

int zor_rewind(GRD_file* gf) {
    gf->cur_pos = 0;
    gf->new_pos = -1;
    return 0;
}

int zor_close(GRD_file* gf) {
    if (gf->priv != nullptr) {
        ZorState* st = static_cast<ZorState*>(gf->priv);
        drop_held(&st->seq);
        delete st;
        gf->priv = nullptr;
    }
    return 0;
}

}  // namespace

namespace {

// Old text grids begin with a number, or blanks before it.
int old_identify(const unsigned char* b, size_t) { return b[0] == ' ' || std::isdigit(b[0]) != 0 ? 2 : 0; }

int zor_identify(const unsigned char* b, size_t n) {
    return GRD_head_starts(b, n, "ZORGRID") && !GRD_head_starts(b, n, "ZORGRID4") ? 2 : 0;
}

int zor4_identify(const unsigned char* b, size_t n) { return GRD_head_starts(b, n, "ZORGRID4") ? 2 : 0; }

}  // namespace

// Binary files carry the text mark "ZORGRID": they are found as type 2 and
// read by the text reader, which knows them by their header.
const GRD_backend GRD_backend_old = {GRD_TYPE_OLD, 1, 1, old_identify, nullptr, zor_getinfo, zor_putinfo,
                                     zor_read, zor_write, zor_rewind, zor_close, nullptr, nullptr};
const GRD_backend GRD_backend_zor = {GRD_TYPE_ZOR, 1, 1, zor_identify, nullptr, zor_getinfo, zor_putinfo,
                                     zor_read, zor_write, zor_rewind, zor_close, nullptr, nullptr};
const GRD_backend GRD_backend_zorb = {GRD_TYPE_ZORB, 1, 1, nullptr, nullptr, zor_getinfo, zor_putinfo,
                                      zor_read, zor_write, zor_rewind, zor_close, nullptr, nullptr};
const GRD_backend GRD_backend_zor4 = {GRD_TYPE_ZOR4, 1, 0, zor4_identify, nullptr, zor_getinfo, nullptr,
                                      zor_read, nullptr, zor_rewind, zor_close, nullptr, nullptr};
