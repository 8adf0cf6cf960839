// Grid file handles: the table of open grid files, type sniffing, open,
// rewind and close, and the dispatch of header and record operations to the
// back end of each grid file kind.
#include "grid/grd_read.h"
#include "grid/grd_read_internal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/zstring.h"
#include "map/maptran_table.h"

namespace {

// The grid file kinds this build reads or writes. Adding a kind is its
// back-end file and one entry here.
const GRD_backend* const backends[] = {
    &GRD_backend_old,
    &GRD_backend_zor,
    &GRD_backend_zorb,
    &GRD_backend_zor4,
    &GRD_backend_cdf,
    &GRD_backend_grib,
    &GRD_backend_wmo,
};

GRD_file* gfile[GRD_MAX_FILES] = {};

char value_format[15] = "";
int use_hdrfile = 1;

// Files told to be read as another kind than their first byte says, each
// told once however often it is sniffed.
std::vector<std::string> retyped_told;

const GRD_backend* backend_of(int type) {
    for (const GRD_backend* b : backends)
        if (b->type == type) return b;
    return nullptr;
}

// The open file of a handle, NULL for a free slot or a handle out of range.
GRD_file* handle(int grd_fd) {
    if (grd_fd < 0 || grd_fd >= GRD_MAX_FILES) return nullptr;
    return gfile[grd_fd];
}

bool is_std_stream(const FILE* f) { return f == stdin || f == stdout || f == stderr; }

// Streams that are read once, in order: FIFOs, terminals and sockets.
bool is_stream_kind(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISSOCK(mode); }

// Closes the streams of a file; false when a written one did not reach its
// end (FILE_close_out has told why).
bool close_stream(GRD_file* gf) {
    bool ok = true;
    if (gf->file != nullptr && FILE_is_out(gf->file)) {
        ok = FILE_close_out(gf->file, "GRD_close", 1) == 0;
    } else if (gf->file != nullptr && !is_std_stream(gf->file)) {
        fclose(gf->file);
    }
    gf->file = nullptr;
    if (gf->hfile != nullptr) fclose(gf->hfile);
    gf->hfile = nullptr;
    return ok;
}

// Closes and forgets a handle; false when a written file did not reach its
// end.
bool release(int slot) {
    GRD_file* gf = gfile[slot];
    if (gf == nullptr) return true;
    const GRD_backend* b = backend_of(gf->type);
    bool ok = true;
    if (b != nullptr && b->close != nullptr && b->close(gf) < 0) ok = false;
    if (!close_stream(gf)) ok = false;
    delete gf;
    gfile[slot] = nullptr;
    return ok;
}

}  // namespace

bool GRD_head_starts(const unsigned char* b, size_t n, const char* magic) {
    const size_t len = std::strlen(magic);
    return n >= len && std::memcmp(b, magic, len) == 0;
}

bool GRD_head_grid_code(const unsigned char* b, size_t n) {
    if (!GRD_head_starts(b, n, "GRID")) return false;
    // The four octets after the magic: a GRIB product's length and edition
    // (the edition octet is never a printing character), or the blank and
    // the first group of the character code.
    for (size_t i = 4; i < n && i < 8; i++)
        if (!std::isprint(b[i]) && !std::isspace(b[i])) return false;
    return true;
}

void GRD_read_reset_module() {
    for (int i = 0; i < GRD_MAX_FILES; i++) release(i);
    value_format[0] = '\0';
    use_hdrfile = 1;
    retyped_told.clear();
}
ZOR_RESET_REGISTER(610, GRD_read_reset_module)

namespace {

// The kind whose records can be found anywhere in the file, or -1.
int found_kind(const char* filename) {
    for (const GRD_backend* b : backends)
        if (b->find != nullptr && b->find(filename) == 1) return b->type;
    return -1;
}

// Says once that a file which begins as an old text grid and holds none is
// read as the kind found in it, past what stands before its first record.
void tell_retyped(const char* filename, int type) {
    const std::string name = filename;
    if (std::find(retyped_told.begin(), retyped_told.end(), name) != retyped_told.end()) return;
    retyped_told.push_back(name);
    MESS_print(M_WARN, "GRD_open: %s holds no old text grid (its first lines are no grid header) but %s products: it "
               "is read as %s, and what stands before its first product is passed\n", filename,
               type == GRD_TYPE_GRIB ? "GRIB" : "other", type == GRD_TYPE_GRIB ? "GRIB" : "that kind");
}

// Whether the identity of the first record of the file reads as `type`,
// without a message.
bool first_record_reads(const char* filename, int type) {
    const M_type warn = MESS_get() & M_WARN;
    MESS_set(9, warn);
    int t = type;
    const int fd = GRD_open(filename, 0, &t);
    bool ok = false;
    if (fd >= 0) {
        GRD_report g{};
        int num = 0;
        ok = GRD_read(fd, &g, 1, &num) == 0;
        std::free(g.grid);
        GRD_close(fd);
    }
    MESS_set(11, warn);
    return ok;
}

}  // namespace

int GRD_chktype(const char* filename) {
    // A standard stream would be consumed by looking at it.
    if (filename == nullptr || FILE_is_stdio(filename)) return -1;
    struct stat st;
    char name[FILE_NAME_LEN];
    if (FILE_add_user_path(filename, name) == 0 && stat(name, &st) == 0 && is_stream_kind(st.st_mode)) return -1;
    FILE* f = FILE_open(filename, "r");
    if (f == nullptr) return -1;
    unsigned char head[200];
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n == 0) return -1;
    // A kind whose mark begins the file, else one whose mark follows a
    // header, else one whose records may stand anywhere in the file. The
    // old text grid's mark is only a blank or digit first: a file of
    // another kind after a line of text ("20240115 12Z run, 3 products
    // follow") has it too, so where no old grid header reads, a kind
    // whose records can be found in the file is taken.
    for (int sure : {2, 1})
        for (const GRD_backend* b : backends)
            if (b->identify != nullptr && b->identify(head, n) == sure) {
                if (b->type != GRD_TYPE_OLD || first_record_reads(filename, b->type)) return b->type;
                const int found = found_kind(filename);
                if (found < 0) return b->type;
                tell_retyped(filename, found);
                return found;
            }
    return found_kind(filename);
}

namespace {

// Says why a file that opens is of no grid kind: what it is, when that
// can be told from its first bytes.
void tell_no_kind(const char* filename) {
    struct stat st;
    char name[FILE_NAME_LEN];
    if (FILE_add_user_path(filename, name) == 0 && stat(name, &st) == 0 && is_stream_kind(st.st_mode)) {
        MESS_print(M_WARN, "GRD_open: %s is no file but a stream (a device or FIFO): grid files are read from files\n",
                   filename);
        return;
    }
    FILE* f = FILE_open(filename, "r");
    if (f == nullptr) return;  // the caller says that it does not open
    if (const char* fault = FILE_lookup_fault(f)) {
        std::fclose(f);
        MESS_print(M_WARN, "GRD_open: %s %s\n", filename, fault);
        return;
    }
    unsigned char head[200];
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    bool bufr = false, text = true;
    for (size_t i = 0; i < n; i++) {
        if (i + 4 <= n && std::memcmp(head + i, "BUFR", 4) == 0) bufr = true;
        if (!std::isprint(head[i]) && !std::isspace(head[i])) text = false;
    }
    const char* what = "is of no grid file kind this program reads";
    if (GRD_head_starts(head, n, "\x89HDF\r\n\x1a\n"))
        what = "is a netCDF-4 (HDF5) file: netCDF grid files are read in the classic and 64-bit offset forms";
    else if (bufr)
        what = "holds BUFR products and no GRIB product that can be framed";
    else if (text)
        what = "is a text file of no grid file kind";
    MESS_print(M_WARN, "GRD_open: %s %s\n", filename, what);
}

}  // namespace

int GRD_open(const char* filename, int f_access, int* f_type) {
    if (f_type == nullptr || (f_access != 0 && f_access != 1)) return -1;
    int slot = 0;
    while (slot < GRD_MAX_FILES && gfile[slot] != nullptr) slot++;
    if (slot == GRD_MAX_FILES) return -1;

    const char* name = filename != nullptr ? filename : "";
    if (FILE_is_stdio(name) && *f_type != GRD_TYPE_ZOR && *f_type != GRD_TYPE_ZORB && *f_type != GRD_TYPE_GRIB)
        *f_type = GRD_TYPE_ZOR;
    if (*f_type == GRD_TYPE_SNIFF) {
        if (f_access != 0) return -1;
        int t = GRD_chktype(name);
        if (t < 0) {
            if (!FILE_is_stdio(name)) tell_no_kind(name);
            return -1;
        }
        *f_type = t;
    }
    const GRD_backend* b = backend_of(*f_type);
    if (b == nullptr) return -1;
    // A kind that cannot be written is refused before the file is touched.
    if (f_access == 1 && !b->writable) return -1;

    GRD_file* gf = new (std::nothrow) GRD_file{};
    if (gf == nullptr) return -1;
    gf->fd = -1;
    gf->cur_pos = 0;
    gf->new_pos = -1;
    zor_strlcpy(gf->name, name, sizeof gf->name);

    if (b->stream) {
        gf->file = f_access == 0 ? FILE_open(name, "r") : FILE_open_out(name, "w");
        if (gf->file == nullptr) {
            delete gf;
            return -1;
        }
        gf->fd = 1;
    } else if (b->open == nullptr || b->open(gf, name, f_access) != 0) {
        delete gf;
        return -1;
    }
    gf->type = *f_type;
    gfile[slot] = gf;
    return slot;
}

int GRD_hdr_open(int grd_fd, const char* filename) {
    GRD_file* gf = handle(grd_fd);
    if (!use_hdrfile || gf == nullptr || gf->type != GRD_TYPE_GRIB || filename == nullptr || filename[0] == '\0')
        return -1;
    if (gf->hfile != nullptr) fclose(gf->hfile);
    gf->hfile = FILE_open(filename, "r");
    if (gf->hfile != nullptr && is_std_stream(gf->hfile)) gf->hfile = nullptr;
    return gf->hfile != nullptr ? 0 : -1;
}

int GRD_getinfo(int grd_fd, GRD_info* info) {
    GRD_file* gf = handle(grd_fd);
    if (gf == nullptr) return -1;
    GRD_info local{};
    if (info == nullptr) info = &local;
    const GRD_backend* b = backend_of(gf->type);
    return b->getinfo != nullptr ? b->getinfo(gf, info) : 0;
}

int GRD_putinfo(int grd_fd, GRD_info* info) {
    GRD_file* gf = handle(grd_fd);
    if (gf == nullptr) return -1;
    const GRD_backend* b = backend_of(gf->type);
    if (!b->writable) return -1;
    GRD_info local{};
    if (info == nullptr) info = &local;
    return b->putinfo != nullptr ? b->putinfo(gf, info) : 0;
}

int GRD_read(int grd_fd, GRD_report* grd, int rep_type, int* grdnum) {
    GRD_file* gf = handle(grd_fd);
    if (gf == nullptr || grd == nullptr || grdnum == nullptr) return -1;
    const GRD_backend* b = backend_of(gf->type);
    const int r = b->read != nullptr ? b->read(gf, grd, rep_type, grdnum) : -1;
    // A value that is no finite number (NaN, often a netCDF fill, or an
    // infinity) is missing in every kind of file: no calculation, contour
    // or statistic meets one.
    const long n = GRD_domain_points(grd->domain);
    if (r >= 0 && rep_type != 1 && rep_type != 2 && grd->grid != nullptr && n > 0) {
        float* g = grd->grid;
        for (long i = 0; i < n; i++)
            if (!std::isfinite(g[i])) g[i] = ZOR_MISS_F;
    }
    return r;
}

int GRD_read_refused(int grd_fd, int k) {
    const GRD_file* gf = handle(grd_fd);
    if (gf == nullptr) return 0;
    const GRD_backend* b = backend_of(gf->type);
    return b->refused != nullptr ? b->refused(gf, k) : 0;
}

int GRD_write(int grd_fd, GRD_report* grd, int rep_type, int* grd_num) {
    GRD_file* gf = handle(grd_fd);
    if (gf == nullptr || grd == nullptr || grd->grid == nullptr) return -1;
    const GRD_backend* b = backend_of(gf->type);
    if (!b->writable || b->write == nullptr) return -1;
    int dummy = 0;
    return b->write(gf, grd, rep_type, grd_num != nullptr ? grd_num : &dummy);
}

int GRD_rewind(int grd_fd) {
    GRD_file* gf = handle(grd_fd);
    if (gf == nullptr) return -1;
    const GRD_backend* b = backend_of(gf->type);
    if (b->stream) {
        // Standard streams and pipes cannot go back: they stay where they are.
        if (GRD_is_sequential(gf)) return 0;
        std::rewind(gf->file);
        if (gf->hfile != nullptr) std::rewind(gf->hfile);
        gf->num = 0;
    }
    if (b->rewind != nullptr) b->rewind(gf);
    return 0;
}

int GRD_close(int grd_fd) {
    if (grd_fd < 0 || grd_fd >= GRD_MAX_FILES) return -1;
    return release(grd_fd) ? 0 : -1;
}

GRD_file* GRD_get_gfile(int ind) { return handle(ind); }

int GRD_get_header(int grd_fd, char* header) {
    GRD_file* gf = handle(grd_fd);
    if (gf == nullptr || gf->file == nullptr || header == nullptr || GRD_is_sequential(gf)) return -1;
    if (std::fseek(gf->file, gf->cur_pos, SEEK_SET) != 0) return -1;
    size_t n = std::fread(header, 1, 160, gf->file);
    if (n < 160) std::memset(header + n, 0, 160 - n);
    std::fseek(gf->file, gf->cur_pos, SEEK_SET);
    return 0;
}

long GRD_get_pos(int grd_fd) {
    GRD_file* gf = handle(grd_fd);
    return gf != nullptr ? gf->cur_pos : -1;
}

int GRD_setpos(int grd_fd, long offset, int grdnum) {
    GRD_file* gf = handle(grd_fd);
    if (gf != nullptr && gf->type == GRD_TYPE_GRIB && gf->file != nullptr && !GRD_is_sequential(gf)) {
        std::fseek(gf->file, offset, SEEK_SET);
        gf->new_pos = offset;
        gf->num = grdnum;
    }
    return 1;
}

int GRD_use_hdr_file(int val) {
    use_hdrfile = val;
    return 0;
}

namespace {

// One float conversion ("%", flags, up to two width digits, "." and up to
// two precision digits, one of e f g E G) and no other '%'.
bool valid_format(const char* s) {
    const char* p = std::strchr(s, '%');
    if (p == nullptr) return false;
    p++;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) p++;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) p++, digits++;
    if (digits > 2) return false;
    if (*p == '.') {
        p++;
        digits = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) p++, digits++;
        if (digits > 2) return false;
    }
    if (*p == '\0' || std::strchr("efgEG", *p) == nullptr) return false;
    return std::strchr(p + 1, '%') == nullptr;
}

}  // namespace

int GRD_set_format(const char* str) {
    if (str == nullptr || str[0] == '\0') {
        value_format[0] = '\0';
        return 0;
    }
    if (std::strlen(str) >= sizeof value_format || !valid_format(str)) {
        MESS_print(M_WARN, "GRD_set_format: Invalid value format: %s\n", str);
        return -1;
    }
    zor_strlcpy(value_format, str, sizeof value_format);
    return 0;
}

const char* GRD_get_format() { return value_format[0] != '\0' ? value_format : "%14.8e"; }

long GRD_domain_points(const Domain& d) {
    if (d.nx <= 0 || d.ny <= 0) return 0;
    return static_cast<long>(d.nx) * d.ny;
}

bool GRD_domain_possible(const Domain& d) {
    // A missing field is unknown rather than impossible (files of other
    // writers may lack them); a spacing matters only along a side of more
    // than one point.
    auto given = [](float v) { return v != ZOR_MISS; };
    auto spacing_ok = [&](float s, int n) { return !given(s) || (std::isfinite(s) && (n <= 1 || s > 0)); };
    const bool map = MAP_proj_is_earth(d.proj);
    if (!map) return std::isfinite(d.dx) && std::isfinite(d.dy);
    return (!given(d.clat) || (d.clat >= -90 && d.clat <= 90)) &&
           (!given(d.clon) || (d.clon >= -360 && d.clon <= 360)) && spacing_ok(d.dx, d.nx) && spacing_ok(d.dy, d.ny);
}

void GRD_print_impossible(const Domain& d, const char* name) {
    MESS_print(M_WARN, "GRD_read: Invalid grid geometry (centre %g %g, spacing %g %g) in grid file: %s\n",
               static_cast<double>(d.clat), static_cast<double>(d.clon), static_cast<double>(d.dx),
               static_cast<double>(d.dy), name);
}

float* GRD_fit_values(GRD_report* grd, long old_n) {
    const long n = GRD_domain_points(grd->domain);
    if (grd->grid != nullptr && n > 0 && n == old_n) return grd->grid;
    std::free(grd->grid);
    grd->grid = nullptr;
    if (n <= 0 || n > GRD_MAX_POINTS) return nullptr;
    grd->grid = static_cast<float*>(std::malloc(static_cast<size_t>(n) * sizeof(float)));
    return grd->grid;
}

int GRD_is_sequential(const GRD_file* gf) {
    if (gf == nullptr || gf->file == nullptr) return 0;
    if (is_std_stream(gf->file)) return 1;
    struct stat st;
    return fstat(fileno(gf->file), &st) == 0 && is_stream_kind(st.st_mode) ? 1 : 0;
}
