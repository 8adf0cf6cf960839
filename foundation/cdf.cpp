// netCDF access wrapper over the library's version-2 interface.
//
// One current file (`fd`) and one index vector (`start`, `count`, `ndim`)
// serve every call. The vector holds either the dimension ids of the next
// variable definitions (the shape) or the start indices and counts of the
// next data access (the position).
//
// The version-2 calls move raw memory in the variable's external type. So
// that a caller asking for a float from a double variable (or the other way
// round) never reads or writes past its value, every data access asks the
// library for the variable's type and converts when it differs from the
// caller's type.
#include "foundation/cdf.h"
#include "foundation/cdf_internal.h"
#include "foundation/reset_internal.h"

#include "foundation/cdf_load.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/mess.h"

namespace {

// The current file and the index vector of the next access.
struct Current {
    int fd = 0;
    long start[CDF_MAX_DIM] = {};
    long count[CDF_MAX_DIM] = {};
    int ndim = 0;
};

Current cur;

// The records each classic file open for reading can hold at most (by
// its size and the size of a record), for the files whose header promises
// more: the record dimension's length read is cut to it.
struct RecordLimit {
    unsigned long long records, promised;
    std::string file;
    bool told;
};
std::map<int, RecordLimit> record_limits;
// The files written, by id: each is written under a temporary name (its
// slot of the file layer) and put in place when it is closed whole.
std::map<int, int> staged_out;

// The library's default error mode ends the process on the first failure.
// Every entry point clears the fatal bit before it reaches the library, so
// the wrapper's callers always get a status back.
void lib_ready() { zor_ncopts_set(zor_ncopts_get() & ~NC_FATAL); }

bool no_data(int var) { return cur.fd == -1 || var == -1; }

size_t type_size(nc_type t) {
    switch (t) {
    case NC_BYTE:
    case NC_CHAR:
        return 1;
    case NC_SHORT:
        return 2;
    case NC_INT:
    case NC_FLOAT:
        return 4;
    case NC_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// One element of type T at p (which may be unaligned).
template <class T>
double load_as(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<double>(v);
}

// Value of one element of external type t at p, as a double.
double load(const unsigned char* p, nc_type t) {
    switch (t) {
    case NC_BYTE:
        return load_as<signed char>(p);
    case NC_CHAR:
        return load_as<char>(p);
    case NC_SHORT:
        return load_as<short>(p);
    case NC_INT:
        return load_as<int>(p);
    case NC_FLOAT:
        return load_as<float>(p);
    case NC_DOUBLE:
        return load_as<double>(p);
    default:
        return 0.0;
    }
}

// Integer of range [lo, hi] nearest to v (NaN gives 0), so that narrowing
// never overflows.
long clamp_int(double v, long lo, long hi) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(lo)) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<long>(v);
}

float to_float(double v) {
    if (std::isnan(v) || std::isinf(v)) return static_cast<float>(v);
    if (v > FLT_MAX) return HUGE_VALF;
    if (v < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(v);
}

// Stores v at p (which may be unaligned).
template <class T>
void store_as(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Stores v as one element of external type t at p.
void store(unsigned char* p, nc_type t, double v) {
    switch (t) {
    case NC_BYTE:
        store_as(p, static_cast<signed char>(clamp_int(v, SCHAR_MIN, UCHAR_MAX)));
        break;
    case NC_CHAR:
        store_as(p, static_cast<char>(clamp_int(v, SCHAR_MIN, UCHAR_MAX)));
        break;
    case NC_SHORT:
        store_as(p, static_cast<short>(clamp_int(v, SHRT_MIN, SHRT_MAX)));
        break;
    case NC_INT:
        store_as(p, static_cast<int>(clamp_int(v, INT_MIN, INT_MAX)));
        break;
    case NC_FLOAT:
        store_as(p, to_float(v));
        break;
    case NC_DOUBLE:
        store_as(p, v);
        break;
    default:
        break;
    }
}

// Type and rank of a variable of the current file. Fails for variables the
// index vector cannot address (more than CDF_MAX_DIM dimensions) and for
// types the wrapper does not move.
bool var_shape(int var, nc_type* type, int* nd) {
    if (zor_ncvarinq(cur.fd, var, nullptr, type, nd, nullptr, nullptr) == -1) return false;
    return *nd >= 0 && *nd <= CDF_MAX_DIM && type_size(*type) > 0;
}

// Number of elements of the hyperslab at the current position for a
// variable of nd dimensions.
size_t slab_size(int nd) {
    size_t n = 1;
    for (int i = 0; i < nd; i++) n *= cur.count[i] > 0 ? static_cast<size_t>(cur.count[i]) : 0;
    return n;
}

// One value at the current position, converted from the variable's type.
bool get1(int var, double* out) {
    lib_ready();
    nc_type t;
    int nd;
    if (!var_shape(var, &t, &nd)) return false;
    unsigned char buf[8] = {};
    if (zor_ncvarget1(cur.fd, var, cur.start, buf) == -1) return false;
    *out = load(buf, t);
    return true;
}

// One value at the current position, converted to the variable's type.
int put1(int var, double v) {
    lib_ready();
    nc_type t;
    int nd;
    if (!var_shape(var, &t, &nd)) return -1;
    unsigned char buf[8] = {};
    store(buf, t, v);
    return zor_ncvarput1(cur.fd, var, cur.start, buf);
}

// Whether memory of external type `have` can stand for the caller's type
// `want` without conversion (bytes and characters share one layout).
bool same_layout(nc_type have, nc_type want) {
    if (have == want) return true;
    bool have_byte = have == NC_BYTE || have == NC_CHAR;
    bool want_byte = want == NC_BYTE || want == NC_CHAR;
    return have_byte && want_byte;
}

template <class T>
int get_array(int var, T* array, nc_type want) {
    if (no_data(var)) return -1;
    if (array == nullptr) return -1;
    lib_ready();
    nc_type t;
    int nd;
    if (!var_shape(var, &t, &nd)) return -1;
    if (same_layout(t, want)) return zor_ncvarget(cur.fd, var, cur.start, cur.count, array) == -1 ? -1 : 0;
    size_t n = slab_size(nd);
    size_t sz = type_size(t);
    std::vector<unsigned char> tmp(n * sz + 1);
    if (zor_ncvarget(cur.fd, var, cur.start, cur.count, tmp.data()) == -1) return -1;
    for (size_t i = 0; i < n; i++) {
        double v = load(tmp.data() + i * sz, t);
        if constexpr (std::is_same_v<T, float>)
            array[i] = to_float(v);
        else if constexpr (std::is_same_v<T, double>)
            array[i] = v;
        else
            array[i] = static_cast<T>(clamp_int(v, SCHAR_MIN, UCHAR_MAX));
    }
    return 0;
}

template <class T>
int put_array(int var, const T* array, nc_type have) {
    if (no_data(var)) return 0;
    if (array == nullptr) return -1;
    lib_ready();
    nc_type t;
    int nd;
    if (!var_shape(var, &t, &nd)) return -1;
    if (same_layout(t, have)) return zor_ncvarput(cur.fd, var, cur.start, cur.count, array);
    size_t n = slab_size(nd);
    size_t sz = type_size(t);
    std::vector<unsigned char> tmp(n * sz + 1);
    for (size_t i = 0; i < n; i++) store(tmp.data() + i * sz, t, static_cast<double>(array[i]));
    return zor_ncvarput(cur.fd, var, cur.start, cur.count, tmp.data());
}

// A text variable addressed by the position plus one trailing dimension:
// the string operations write entry `ndim` of the vector, which must exist,
// and the variable must have exactly that many dimensions so that the
// library reads no stale count.
bool str_var(int var) {
    if (cur.ndim < 0 || cur.ndim >= CDF_MAX_DIM) return false;
    nc_type t;
    int nd;
    if (!var_shape(var, &t, &nd)) return false;
    return (t == NC_CHAR || t == NC_BYTE) && nd == cur.ndim + 1;
}

int def_var_ids(const char* name, nc_type type, int n, const int* dims) {
    lib_ready();
    if (name == nullptr) return -1;
    return zor_ncvardef(cur.fd, name, type, n, dims);
}

int def_shaped(const char* name, nc_type type) {
    int dims[CDF_MAX_DIM] = {};
    int n = cur.ndim < 0 ? 0 : (cur.ndim > CDF_MAX_DIM ? CDF_MAX_DIM : cur.ndim);
    for (int i = 0; i < n; i++) dims[i] = static_cast<int>(cur.start[i]);
    return def_var_ids(name, type, n, dims);
}

int put_att(int id, const char* name, nc_type type, int len, const void* data) {
    lib_ready();
    return zor_ncattput(cur.fd, id, name, type, len, data);
}

int put_text_att(int id, const char* name, const char* text) {
    if (text == nullptr) text = "";
    return put_att(id, name, NC_CHAR, static_cast<int>(std::strlen(text)), text);
}

int to_nclong(long v) { return static_cast<int>(clamp_int(static_cast<double>(v), INT_MIN, INT_MAX)); }

// ---- the header of a classic file, checked before the library sees it ----

// The library allocates what a classic header promises (dimensions,
// attributes and variables, name lengths, attribute values) before it has
// read it, so a damaged count in a short file asks for gigabytes. The
// header is walked here against the file's size first: every count must
// fit in the bytes that follow it.
class HeaderWalk {
public:
    HeaderWalk(FILE* f, unsigned long long size) : f_(f), size_(size) {}

    // Empty when the header fits its file or the file is no classic
    // netCDF file (netCDF-4 files are HDF5 files, left to the library);
    // else what is wrong.
    std::string fault() {
        unsigned char magic[4];
        if (!bytes(magic, 4) || std::memcmp(magic, "CDF", 3) != 0) return "";
        const int version = magic[3];
        if (version != 1 && version != 2 && version != 5) return "";
        count_ = version == 5 ? 8 : 4;
        offset_ = version == 1 ? 4 : 8;
        if (!number(count_, &numrecs_)) return cut();
        if (!dims() || !atts() || !vars()) return why_.empty() ? cut() : why_;
        return "";
    }

    // The records the file's bytes can hold: each record takes the record
    // variables' sizes (each padded by at most 3 bytes to a multiple of
    // 4), at least one byte. The number the header promises when it is
    // fewer. Records of a file without a record variable hold nothing, so
    // none is counted (a damaged count would have readers walk millions of
    // empty records).
    unsigned long long records() const {
        // All bits set: a file written as a stream, whose records the
        // library counts from its size.
        const bool streamed = numrecs_ == (count_ == 8 ? ~0ULL : 0xffffffffULL);
        if (streamed) return numrecs_;
        if (record_vars_ == 0) return 0;
        const unsigned long long pad = 3 * record_vars_;
        const unsigned long long least = record_bytes_ > pad + 1 ? record_bytes_ - pad : 1;
        return std::min(numrecs_, size_ / least);
    }
    unsigned long long promised() const { return numrecs_; }

private:
    static constexpr unsigned kDimension = 10, kVariable = 11, kAttribute = 12;
    FILE* f_;
    unsigned long long size_, pos_ = 0;
    int count_ = 4, offset_ = 4;  // bytes of a count and of a data offset
    std::string why_;
    unsigned long long numrecs_ = 0;       // the records the header promises
    long long record_dim_ = -1;            // the dimension of length 0
    unsigned long long record_vars_ = 0;   // variables along it
    unsigned long long record_bytes_ = 0;  // their sizes in one record

    std::string cut() { return "its header runs past the end of its " + std::to_string(size_) + " bytes"; }
    unsigned long long left() const { return size_ - pos_; }

    bool bytes(unsigned char* out, int n) {
        if (left() < static_cast<unsigned long long>(n) || std::fread(out, 1, n, f_) != static_cast<size_t>(n))
            return false;
        pos_ += n;
        return true;
    }
    bool number(int n, unsigned long long* v) {
        unsigned char b[8];
        if (!bytes(b, n)) return false;
        *v = 0;
        for (int i = 0; i < n; i++) *v = (*v << 8) | b[i];
        return true;
    }
    bool skip(unsigned long long n) {
        if (n > left() || std::fseek(f_, static_cast<long>(pos_ + n), SEEK_SET) != 0) return false;
        pos_ += n;
        return true;
    }
    // A count of things each at least `least` bytes long must fit in the
    // rest of the file.
    bool fits(unsigned long long n, unsigned long long least, const char* what) {
        if (n <= left() / least) return true;
        why_ = "its header promises " + std::to_string(n) + " " + what + " in a file of " + std::to_string(size_) +
               " bytes";
        return false;
    }
    bool name() {
        unsigned long long n;
        return number(count_, &n) && fits(n, 1, "name characters") && skip((n + 3) / 4 * 4);
    }
    // The tag and count of a list; false when it is neither absent nor of
    // the kind expected.
    bool list(unsigned tag, unsigned long long least, const char* what, unsigned long long* n) {
        unsigned long long t;
        if (!number(4, &t) || !number(count_, n)) return false;
        if (t == 0 && *n == 0) return true;
        if (t != tag) {
            why_ = "its header has no list of " + std::string(what) + " where one belongs";
            return false;
        }
        return fits(*n, least, what);
    }
    static int type_size(unsigned long long type) {
        static const int kSizes[] = {0, 1, 1, 2, 4, 4, 8, 1, 2, 4, 8, 8};
        return type < sizeof kSizes / sizeof kSizes[0] ? kSizes[type] : 0;
    }
    bool type(int* size) {
        unsigned long long t;
        if (!number(4, &t)) return false;
        *size = type_size(t);
        if (*size == 0) {
            why_ = "its header names an unknown type " + std::to_string(t);
            return false;
        }
        return true;
    }
    bool dims() {
        unsigned long long n;
        if (!list(kDimension, 2ULL * count_, "dimensions", &n)) return false;
        unsigned long long len;
        for (unsigned long long i = 0; i < n; i++) {
            if (!name() || !number(count_, &len)) return false;
            if (len == 0 && record_dim_ < 0) record_dim_ = static_cast<long long>(i);
        }
        return true;
    }
    bool atts() {
        unsigned long long n;
        if (!list(kAttribute, 2ULL * count_ + 4, "attributes", &n)) return false;
        for (unsigned long long i = 0; i < n; i++) {
            int size;
            unsigned long long values;
            if (!name() || !type(&size) || !number(count_, &values) || !fits(values, size, "attribute values") ||
                !skip((values * size + 3) / 4 * 4))
                return false;
        }
        return true;
    }
    bool vars() {
        unsigned long long n;
        if (!list(kVariable, 3ULL * count_ + 4 + 4 + count_ + offset_, "variables", &n)) return false;
        for (unsigned long long i = 0; i < n; i++) {
            unsigned long long rank, vsize, begin, first = 0;
            int size;
            if (!name() || !number(count_, &rank) || !fits(rank, count_, "dimension ids") ||
                (rank > 0 && !number(count_, &first)) || !skip(rank > 0 ? (rank - 1) * count_ : 0) || !atts() ||
                !type(&size) || !number(count_, &vsize) || !number(offset_, &begin))
                return false;
            if (rank > 0 && static_cast<long long>(first) == record_dim_) {
                record_vars_++;
                record_bytes_ += vsize;
            }
        }
        return true;
    }
};

// What is wrong with the header of the file to be read; empty when nothing
// is, or when the file cannot be looked at here (the library then says).
// *records and *promised get the records the file can hold and the number
// its header promises (both 0 when it is no classic file).
std::string header_fault(const char* filename, unsigned long long* records, unsigned long long* promised) {
    *records = *promised = 0;
    FILE* f = std::fopen(filename, "rb");
    if (f == nullptr) return "";
    struct stat st;
    std::string fault;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
        HeaderWalk walk(f, static_cast<unsigned long long>(st.st_size));
        fault = walk.fault();
        if (fault.empty()) {
            *records = walk.records();
            *promised = walk.promised();
        }
    }
    std::fclose(f);
    return fault;
}

}  // namespace

void CDF_reset_module() {
    cur = Current{};
    record_limits.clear();
    for (const auto& [id, slot] : staged_out) FILE_stage_end(slot, 0, nullptr, nullptr);
    staged_out.clear();
}

// ---- file and error mode ----

namespace {
// Fewer bytes than the smallest netCDF file (its header without dimensions,
// attributes or variables takes 32).
constexpr rlim_t kLeastFile = 32;
}  // namespace

int CDF_open(const char* filename, int access) {
    lib_ready();
    if (access != 0 && access != 1) return cur.fd;
    if (filename == nullptr) {
        cur.fd = -1;
        return cur.fd;
    }
    unsigned long long records = 0, promised = 0;
    if (access == 0) {
        const std::string fault = header_fault(filename, &records, &promised);
        if (!fault.empty()) {
            // Said as the library says its failures: only while errors are on.
            if (zor_ncopts_get() & NC_VERBOSE)
                MESS_print(M_ERROR, "CDF_open: %s is a damaged netCDF file: %s\n", filename, fault.c_str());
            cur.fd = -1;
            return cur.fd;
        }
    }
    // A file written goes into its folder, made when missing, as every
    // output file of the system does.
    // It is written under a temporary name and put in place when closed
    // whole, so that a failure (which the library answers by removing the
    // file it made) leaves what the name held, and a device named as the
    // output is never removed.
    int slot = -1;
    int id = -1;
    if (access == 0) {
        id = zor_ncopen(filename, NC_NOWRITE);
    } else {
        char temp[1024];
        slot = FILE_stage(filename, temp, sizeof temp);
        if (slot < 0) {
            if (zor_ncopts_get() & NC_VERBOSE)
                MESS_print(M_ERROR, "CDF_open: Unable to create %s: %s\n", filename, FILE_why(errno));
        } else {
            id = zor_nccreate(temp, NC_CLOBBER);
            if (id < 0) {
                // The reason is the create's, not that of removing what it
                // left. The library keeps a system error's number only in
                // its own status; where it lost it ("system error") under a
                // file-size limit too small for any netCDF header, the limit
                // is the reason ("File too large").
                const int nc = zor_ncerr_get();
                int err = nc > 0 ? nc : errno;
                struct rlimit fsize;
                if (nc == NC_SYSERR && getrlimit(RLIMIT_FSIZE, &fsize) == 0 && fsize.rlim_cur != RLIM_INFINITY &&
                    fsize.rlim_cur < kLeastFile)
                    err = EFBIG;
                FILE_stage_end(slot, 0, nullptr, nullptr);
                errno = err;
            }
        }
    }
    cur.fd = id < 0 ? -1 : id;
    if (cur.fd >= 0 && slot >= 0) staged_out[cur.fd] = slot;
    if (cur.fd >= 0) record_limits.erase(cur.fd);
    // The records past the file's end would read as fill values, one after
    // the other, as many as a damaged count says.
    if (cur.fd >= 0 && records < promised) record_limits[cur.fd] = {records, promised, filename, false};
    return cur.fd;
}

int CDF_set_fd(int val) {
    cur.fd = val;
    return 0;
}

int CDF_print_errors(int val) {
    zor_ncopts_set(val == 1 ? NC_VERBOSE : 0);
    return 0;
}

int CDF_end_def() {
    lib_ready();
    return zor_ncendef(cur.fd);
}

int CDF_close() {
    lib_ready();
    record_limits.erase(cur.fd);
    errno = 0;
    const int rc = zor_ncclose(cur.fd);
    const auto out = staged_out.find(cur.fd);
    if (out == staged_out.end()) return rc;
    const int slot = out->second;
    staged_out.erase(out);
    // The library's own words are printed only while errors are on: the
    // failure is told with the file's name in any case.
    const char* why = rc == -1 && errno != 0 ? std::strerror(errno) : "the netCDF library could not write it";
    return FILE_stage_end(slot, rc != -1, "CDF_close", why) == 0 ? rc : -1;
}

int CDF_close_failed() {
    lib_ready();
    record_limits.erase(cur.fd);
    const int rc = zor_ncclose(cur.fd);
    const auto out = staged_out.find(cur.fd);
    if (out != staged_out.end()) {
        FILE_stage_end(out->second, 0, nullptr, nullptr);
        staged_out.erase(out);
    }
    return rc;
}

// ---- definitions ----

int CDF_def_dim(const char* name, int size) {
    lib_ready();
    if (name == nullptr || size < 0) return -1;
    return zor_ncdimdef(cur.fd, name, size == 0 ? NC_UNLIMITED : size);
}

int CDF_set_shape(int num, ...) {
    if (num < 0 || num > CDF_MAX_DIM) return -1;
    va_list ap;
    va_start(ap, num);
    for (int i = 0; i < num; i++) cur.start[i] = va_arg(ap, int);
    va_end(ap);
    cur.ndim = num;
    return 0;
}

int CDF_def_float_var(const char* name) { return def_shaped(name, NC_FLOAT); }
int CDF_def_long_var(const char* name) { return def_shaped(name, NC_INT); }
int CDF_def_short_var(const char* name) { return def_shaped(name, NC_SHORT); }
int CDF_def_byte_var(const char* name) { return def_shaped(name, NC_BYTE); }
int CDF_def_char_var(const char* name) { return def_shaped(name, NC_CHAR); }

int CDF_def_var(const char* name, int type, int ndims, ...) {
    if (ndims < 0 || ndims > CDF_MAX_DIM) return -1;
    int dims[CDF_MAX_DIM] = {};
    va_list ap;
    va_start(ap, ndims);
    for (int i = 0; i < ndims; i++) dims[i] = va_arg(ap, int);
    va_end(ap);
    return def_var_ids(name, static_cast<nc_type>(type), ndims, dims);
}

int CDF_put_glob_att(const char* name, const char* value) { return put_text_att(NC_GLOBAL, name, value); }

int CDF_put_base_att(int id, const char* long_name, const char* units) {
    if (long_name != nullptr) put_text_att(id, "long_name", long_name);
    if (units != nullptr) put_text_att(id, "units", units);
    return 0;
}

int CDF_put_float_range_att(int id, float min, float max) {
    float range[2] = {min, max};
    return put_att(id, "valid_range", NC_FLOAT, 2, range);
}

int CDF_put_long_range_att(int id, long min, long max) {
    int range[2] = {to_nclong(min), to_nclong(max)};
    return put_att(id, "valid_range", NC_INT, 2, range);
}

int CDF_put_fill_att(int id) {
    float fill = ZOR_MISS_F;
    return put_att(id, "_FillValue", NC_FLOAT, 1, &fill);
}

int CDF_put_long_fill_att(int id, long val) {
    int fill = to_nclong(val);
    return put_att(id, "_FillValue", NC_INT, 1, &fill);
}

// ---- inquiry ----

int CDF_get_dim(const char* name) {
    lib_ready();
    if (name == nullptr) return -1;
    int id = zor_ncdimid(cur.fd, name);
    return id < 0 ? -1 : id;
}

int CDF_get_dim_size(int dim) {
    lib_ready();
    int unlim = -1;
    const bool whole = zor_ncinquire(cur.fd, nullptr, nullptr, nullptr, &unlim) != -1;
    if (dim == -1) {
        if (!whole || unlim < 0) return -1;
        dim = unlim;
    }
    long len = 0;
    if (zor_ncdiminq(cur.fd, dim, nullptr, &len) == -1) return -1;
    const auto limit = record_limits.find(cur.fd);
    if (dim == unlim && limit != record_limits.end() && static_cast<unsigned long long>(len) > limit->second.records) {
        RecordLimit& l = limit->second;
        len = static_cast<long>(l.records);
        if (!l.told)
            MESS_print(M_WARN, "%s: the file promises %llu records, but its bytes hold at most %llu: only those are "
                       "read\n", l.file.c_str(), l.promised, l.records);
        l.told = true;
    }
    return static_cast<int>(std::min<long>(len, INT_MAX));
}

int CDF_get_var(const char* name) {
    lib_ready();
    if (name == nullptr) return -1;
    int id = zor_ncvarid(cur.fd, name);
    return id < 0 ? -1 : id;
}

int CDF_get_glob_att(const char* name, char* value) {
    lib_ready();
    if (name == nullptr || value == nullptr) return -1;
    return zor_ncattget(cur.fd, NC_GLOBAL, name, value);
}

long CDF_get_att_long(int var, const char* name) {
    lib_ready();
    if (name == nullptr) return ZOR_MISS;
    nc_type t;
    int len = 0;
    if (zor_ncattinq(cur.fd, var, name, &t, &len) == -1 || len < 1 || t == NC_CHAR || type_size(t) == 0) return ZOR_MISS;
    std::vector<unsigned char> buf(static_cast<size_t>(len) * type_size(t) + 1);
    if (zor_ncattget(cur.fd, var, name, buf.data()) == -1) return ZOR_MISS;
    return clamp_int(load(buf.data(), t), INT_MIN, INT_MAX);
}

int CDF_get_att_text(int var, const char* name, char* str, int len) {
    if (str == nullptr || len < 1) return 0;
    str[0] = '\0';
    lib_ready();
    if (name == nullptr) return 0;
    nc_type t;
    int n = 0;
    if (zor_ncattinq(cur.fd, var, name, &t, &n) == -1 || t != NC_CHAR || n < 0) return 0;
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    if (zor_ncattget(cur.fd, var, name, buf.data()) == -1) return 0;
    buf[static_cast<size_t>(n)] = '\0';
    size_t k = std::strlen(buf.data());
    if (k > static_cast<size_t>(len) - 1) k = static_cast<size_t>(len) - 1;
    std::memcpy(str, buf.data(), k);
    str[k] = '\0';
    return 1;
}

int CDF_get_glob_att_len(const char* name) {
    lib_ready();
    if (name == nullptr) return -1;
    nc_type type;
    int len = 0;
    if (zor_ncattinq(cur.fd, NC_GLOBAL, name, &type, &len) == -1) return -1;
    return len;
}

// ---- position ----

int CDF_set_pos(int num, ...) {
    if (num < 0 || num > CDF_MAX_DIM) return -1;
    va_list ap;
    va_start(ap, num);
    for (int i = 0; i < num; i++) {
        cur.start[i] = va_arg(ap, int);
        cur.count[i] = 1;
    }
    va_end(ap);
    cur.ndim = num;
    return 0;
}

int CDF_set_range(int num, ...) {
    if (num < 0 || num > CDF_MAX_DIM) return -1;
    va_list ap;
    va_start(ap, num);
    for (int i = 0; i < num; i++) {
        cur.start[i] = va_arg(ap, int);
        cur.count[i] = va_arg(ap, int);
    }
    va_end(ap);
    cur.ndim = num;
    return 0;
}

// ---- data access ----

int CDF_put_float(int var, float value) { return no_data(var) ? 0 : put1(var, value); }
int CDF_put_long(int var, long value) { return no_data(var) ? 0 : put1(var, static_cast<double>(value)); }
int CDF_put_short(int var, short value) { return no_data(var) ? 0 : put1(var, value); }
int CDF_put_byte(int var, char value) { return no_data(var) ? 0 : put1(var, static_cast<signed char>(value)); }
int CDF_put_char(int var, char value) { return no_data(var) ? 0 : put1(var, value); }

int CDF_put_float_array(int var, float* array) { return put_array(var, array, NC_FLOAT); }
int CDF_put_byte_array(int var, const char* array) { return put_array(var, array, NC_BYTE); }

int CDF_put_str(int var, const char* str) {
    if (no_data(var)) return 0;
    lib_ready();
    if (str == nullptr || !str_var(var)) return -1;
    cur.start[cur.ndim] = 0;
    cur.count[cur.ndim] = static_cast<long>(std::strlen(str)) + 1;
    return zor_ncvarput(cur.fd, var, cur.start, cur.count, str);
}

float CDF_get_float(int var) {
    double v;
    if (no_data(var) || !get1(var, &v)) return ZOR_MISS_F;
    return to_float(v);
}

double CDF_get_double(int var) {
    double v;
    if (no_data(var) || !get1(var, &v)) return ZOR_MISS;
    return v;
}

long int CDF_get_long(int var) {
    double v;
    if (no_data(var) || !get1(var, &v)) return ZOR_MISS;
    return clamp_int(v, INT_MIN, INT_MAX);
}

char CDF_get_byte(int var) {
    double v;
    if (no_data(var) || !get1(var, &v)) return -1;
    return static_cast<char>(clamp_int(v, SCHAR_MIN, UCHAR_MAX));
}

char CDF_get_char(int var) {
    double v;
    if (no_data(var) || !get1(var, &v)) return ' ';
    return static_cast<char>(clamp_int(v, SCHAR_MIN, UCHAR_MAX));
}

int CDF_get_float_array(int var, float* array) { return get_array(var, array, NC_FLOAT); }
int CDF_get_double_array(int var, double* array) { return get_array(var, array, NC_DOUBLE); }
int CDF_get_byte_array(int var, char* array) { return get_array(var, array, NC_BYTE); }

int CDF_get_str(int var, int len, char* str) {
    if (str == nullptr || len < 0) return 0;
    str[0] = '\0';
    if (no_data(var)) return 0;
    lib_ready();
    if (!str_var(var)) return 0;
    cur.start[cur.ndim] = 0;
    cur.count[cur.ndim] = len;
    if (zor_ncvarget(cur.fd, var, cur.start, cur.count, str) == -1) {
        str[0] = '\0';
        return 0;
    }
    str[len] = '\0';
    return 1;
}

ZOR_RESET_REGISTER(114, CDF_reset_module)
