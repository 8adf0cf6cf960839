// City database files: reading records, finding the database file and
// looking single stations up.

#include "bulletins/cty_read.h"
#include "bulletins/cty_read_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/tools.h"
#include "foundation/zstring.h"

namespace {

// The one open city file, and its lines.
FILE* city_fp = nullptr;
constinit TextLines city_lines;
bool city_std = false;  // a standard stream: never closed here
int city_type = 0;

// A record needs its first seven fields (name to longitude); the
// elevation, WMO number and count may be left out.
constexpr int kMinFields = 7;
constexpr int kTokenMax = 4;  // priority token

void close_city() {
    if (city_fp && !city_std) std::fclose(city_fp);
    city_lines.attach(nullptr);
    city_fp = nullptr;
    city_std = false;
}

// Copies at most width characters of src into dst (dst holds width + 1).
void copy_field(char* dst, const std::string& src, size_t width) {
    size_t n = src.size() < width ? src.size() : width;
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// Reads one whole line, however long, without its line end (LF, CR LF or
// CR); false at the end of the file. A NUL byte in a damaged line counts
// as a blank: it can neither hide the line end nor glue the next record to
// this line.
bool read_line(std::string& line) {
    if (!city_lines.next(line)) return false;
    for (char& c : line)
        if (c == '\0') c = ' ';
    return true;
}

// A separator between words: white space (or a NUL, which read_line
// never leaves).
bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\0';
}

std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    words.reserve(12);  // a record's ten fields and a little more: one allocation per line
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_separator(line[i])) ++i;
        size_t j = i;
        while (j < line.size() && !is_separator(line[j])) ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// A decimal number of at most seven digits ("-106.1686", "38.0972"), as
// the library reads it: the digits and the power of ten are exact floats,
// so their quotient is the correctly rounded value. False for any other
// text, which the library then reads.
bool short_decimal(const std::string& s, float* out) {
    static const float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    size_t i = 0;
    const bool neg = !s.empty() && s[0] == '-';
    if (neg) i++;
    long m = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (; i < s.size(); i++) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            // Digits past the seventh send the text to the library; they
            // are counted, not accumulated, so that no length overflows.
            if (++digits <= 7) m = m * 10 + (c - '0');
            if (point) decimals++;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0 || digits > 7) return false;
    const float v = static_cast<float>(m) / kPow10[decimals];
    *out = neg ? -v : v;
    return true;
}

bool to_float(const std::string& s, float* out) {
    if (short_decimal(s, out)) return true;
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0' || errno == ERANGE) return false;
    *out = v;
    return true;
}

bool to_int(const std::string& s, int* out) {
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || *end != '\0' || errno == ERANGE || v < -2147483647L || v > 2147483647L)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// The priority token: an optional '*' (MOS), one digit, an optional '*'
// (upper air).
bool decode_prior(const std::string& tok, CTY_data* city) {
    if (tok.empty() || tok.size() > static_cast<size_t>(kTokenMax)) return false;
    size_t k = 0;
    city->mos = ' ';
    city->ua = ' ';
    if (tok[k] == '*') {
        city->mos = '*';
        ++k;
    }
    if (k >= tok.size() || tok[k] < '0' || tok[k] > '9') return false;
    city->prior = tok[k] - '0';
    ++k;
    if (k < tok.size() && tok[k] == '*') city->ua = '*';
    return true;
}

// Decodes the words of one line into city; returns the number of fields
// read in order, up to the first that does not fit.
int decode_record(const std::vector<std::string>& w, CTY_data* city) {
    CTY_data rec;
    std::memset(&rec, 0, sizeof rec);
    rec.mos = ' ';
    rec.ua = ' ';
    rec.el = ZOR_MISS;
    rec.wmo = ZOR_MISS;
    rec.num = 0;
    int n = 0;
    size_t nw = w.size();
    if (nw > 0) { copy_field(rec.name, w[0], sizeof rec.name - 1); n = 1; }
    if (nw > 1) { copy_field(rec.state, w[1], sizeof rec.state - 1); n = 2; }
    if (nw > 2) { copy_field(rec.region, w[2], sizeof rec.region - 1); n = 3; }
    if (nw > 3) { copy_field(rec.id, w[3], sizeof rec.id - 1); n = 4; }
    if (n == 4 && nw > 4 && decode_prior(w[4], &rec)) n = 5;
    if (n == 5 && nw > 5 && to_float(w[5], &rec.lat)) n = 6;
    if (n == 6 && nw > 6 && to_float(w[6], &rec.lon)) n = 7;
    if (n == 7 && nw > 7 && to_float(w[7], &rec.el)) {
        n = 8;
        if (rec.el > 9000) rec.el = ZOR_MISS;
    }
    if (n == 8 && nw > 8 && to_int(w[8], &rec.wmo)) n = 9;
    if (n == 9 && nw > 9 && to_int(w[9], &rec.num)) n = 10;
    if (n >= kMinFields) *city = rec;
    return n;
}

}  // namespace

void CTY_read_reset_module() {
    close_city();
    city_type = 0;
}

int CTY_data_init(CTY_data* data) {
    if (!data) return 0;
    data->name[0] = '\0';
    data->id[0] = '\0';
    data->wmo = ZOR_MISS;
    data->lat = ZOR_MISS;
    data->lon = ZOR_MISS;
    data->el = ZOR_MISS;
    return 0;
}

int CTY_open(const char* filename, int f_access, int f_type) {
    if (f_access != 0 && f_access != 1) return -1;
    if (!filename) return -1;
    close_city();
    FILE* fp = FILE_open(filename, f_access == 0 ? "r" : "w");
    if (!fp) return -1;
    city_fp = fp;
    city_lines.attach(fp);
    city_std = (fp == stdin || fp == stdout);
    city_type = f_type;
    return fileno(fp);
}

int CTY_getinfo(int /*city_fd*/, CTY_info* info) {
    if (!city_fp) return -1;
    std::rewind(city_fp);
    city_lines.attach(city_fp);
    if (info) info->dtype = city_type;
    return 0;
}

int CTY_rewind(int /*city_fd*/) {
    if (!city_fp) return -1;
    std::rewind(city_fp);
    city_lines.attach(city_fp);
    return 0;
}

int CTY_close(int /*city_fd*/) {
    if (!city_fp) return -1;
    close_city();
    return 0;
}

int CTY_read(int /*city_fd*/, CTY_data* city) {
    if (!city_fp || !city) return -1;
    std::string line;
    while (read_line(line)) {
        int n = decode_record(split_words(line), city);
        if (n >= kMinFields) return n;
        // Not a record (blank, comment or malformed line): the next one.
    }
    return -1;
}

int CTY_open_file(const char* city_file, int* num_stats) {
    const char* name = RES_get("city_file");
    if (name && *name) {
        if (stricmp(name, "none") == 0) return -1;
    } else if (city_file && *city_file) {
        name = city_file;
    } else {
        name = "sao.cty";
    }
    // Keep a copy: the resource text may change while the file is used.
    std::string base(name);
    char path[FILE_NAME_LEN];
    if (!FILE_add_path(RES_get("file_path"), base.c_str(), path)) {
        MESS_print(M_WARN, "CTY_open_file: Database file not found: %s\n", base.c_str());
        return -1;
    }
    long size = FILE_size(path);
    int estimate = size > 0 ? static_cast<int>(size / 59 > 4000 ? 4000 : size / 59) : 0;
    if (num_stats) *num_stats = estimate;
    int fd = CTY_open(path, 0, 0);
    if (fd < 0) {
        MESS_print(M_WARN, "CTY_open_file: Database file not found: %s\n", path);
        return fd;
    }
    // A directory or an empty file holds no station: said so, not searched.
    if (const char* why = FILE_lookup_fault(city_fp)) {
        MESS_print(M_WARN, "CTY_open_file: Database file %s %s\n", path, why);
        close_city();
        return -1;
    }
    return fd;
}

int CTY_get(const char* city_file, const char* id, CTY_data* data) {
    if (!id) return 0;
    int num = 0;
    int fd = CTY_open_file(city_file, &num);
    if (fd < 0) return 0;
    MESS_print(M_MESS, "Searching the city database file for: %s ...\n", id);
    CTY_rewind(fd);
    CTY_data rec;
    int found = 0;
    while (CTY_read(fd, &rec) > 0) {
        char wmo[16];
        std::snprintf(wmo, sizeof wmo, "%05d", rec.wmo);
        if (stricmp(rec.id, id) == 0 || stricmp(rec.name, id) == 0 || stricmp(wmo, id) == 0) {
            if (data) *data = rec;
            found = 1;
            break;
        }
    }
    CTY_close(fd);
    return found;
}

int CTY_get_loc(const char* city_file, const char* id, float* lat, float* lon) {
    CTY_data rec;
    if (!CTY_get(city_file, id, &rec)) return 0;
    if (lat) *lat = rec.lat;
    if (lon) *lon = rec.lon;
    return 1;
}

ZOR_RESET_REGISTER(303, CTY_read_reset_module)
