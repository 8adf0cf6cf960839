// GRIB editions 0, 1 and 2: the framing of a file of several products and
// their headers (LDM blocks, WMO headings, the own "**" and "GRIB:" lines),
// section and template decoding, every unpacking and bit map, raw copies of
// products, and header index files; read through the grid-file handle as
// the program and grid listing read them.
//
// Input: one byte of choices (bit 0: the edition of the product appended;
// bits 1-2: its header: none, own "**", LDM block, old own "GRIB:" line;
// bit 3: a header index file follows the bytes, after a line
// "\nZORIDX\n"; bit 4: identities only), then the bytes of the file.
//
// Oracle: an intact product appended behind the fuzzed bytes is always read
// (it is the last product read, with its own identity and values), however
// the bytes before it are damaged, when no index file directs the reading,
// unless a product before it frames whole and holds it among its own
// packed values (see swallowed_as_values).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/flag.h"
#include "fuzz/common.h"
#include "fuzz/grib_make.h"
#include "grib/grib.h"
#include "grid/grd_read.h"
#include "grid/grd_tool.h"
#include "map/region.h"

namespace {

// The most records one file is read for.
constexpr int kMaxRecords = 300;

std::string framed(const std::string& product, int header) {
    switch (header) {
    case 1: return "** HTMA50 KWBC 100000   \n" + product;
    case 2: return "\x01\r\r\n123\r\r\nHTMA50 KWBC 100000\r\r\n" + product + "\r\r\n\x03";
    case 3: return "GRIB: " + std::to_string(product.size()) + "\n" + product;
    default: return product;
    }
}

struct Last {
    bool any = false;
    GRD_report grid{};
    std::vector<float> values;
};

// Reads every record; the last one read in *last.
void read_all(const std::string& file, const std::string& index, int rep_type, Last* last) {
    int type = GRD_TYPE_GRIB;
    const int fd = GRD_open(file.c_str(), 0, &type);
    if (fd < 0) return;
    if (!index.empty()) GRD_hdr_open(fd, index.c_str());
    GRD_info info{};
    GRD_getinfo(fd, &info);
    GRD_report grid{};
    GRD_init(&grid);
    DOM_init(&grid.domain);
    for (int k = 0; k < kMaxRecords; k++) {
        int num = k;
        if (GRD_read(fd, &grid, rep_type, &num) != 0) {
            if (!GRD_read_refused(fd, k)) break;
            continue;
        }
        GRD_print_info(M_DEBUG_A, &grid, 1);
        last->any = true;
        last->grid = grid;
        last->grid.grid = nullptr;
        last->values.clear();
        if (grid.grid != nullptr && grid.domain.nx > 0 && grid.domain.ny > 0 &&
            (long long)grid.domain.nx * grid.domain.ny <= 1 << 24)
            last->values.assign(grid.grid, grid.grid + (size_t)grid.domain.nx * grid.domain.ny);
        if (k < 3) {
            char* raw = nullptr;
            int n = 0;
            GRIB_get_raw(fd, &raw, &n);
            std::free(raw);
        }
    }
    std::free(grid.grid);
    GRD_close(fd);
}

// Big-endian number of n bytes at `at` of s; -1 past its end.
long long be(const std::string& s, size_t at, int n) {
    if (at + n > s.size()) return -1;
    long long v = 0;
    for (int i = 0; i < n; i++) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

bool has(const std::string& s, size_t at, const char* word) { return s.compare(at, 4, word) == 0; }

// The count of bits set in the bit map of n bytes at `at`, less its last
// `unused` bits.
long long set_bits(const std::string& s, size_t at, long long n, int unused) {
    if (n < 0 || at + n > s.size()) return -1;
    long long count = 0;
    for (long long i = 0; i < n; i++) {
        unsigned char b = static_cast<unsigned char>(s[at + i]);
        if (i == n - 1 && unused > 0) b &= static_cast<unsigned char>(0xFF << std::min(unused, 8));
        count += __builtin_popcount(b);
    }
    return count;
}

// Whether the product of edition 0 or 1 (or "GRID") whose magic is at
// `start` and whose product definition is at `pds` ends, by its sections,
// with the end marker at `end` and holds `inside` among its own packed
// values: a data section of simple packing exactly as long as its grid or
// bit map makes it.
bool own_values1(const std::string& s, size_t pds, size_t end, size_t inside) {
    const long long pds_len = be(s, pds, 3);
    if (pds_len < 24 || pds + 8 > s.size()) return false;
    const int flag = static_cast<unsigned char>(s[pds + 7]);
    size_t pos = pds + pds_len;
    long long points = -1;
    if ((flag & 0x80) != 0) {
        const long long len = be(s, pos, 3), nx = be(s, pos + 6, 2), ny = be(s, pos + 8, 2);
        const int type = pos + 5 < s.size() ? static_cast<unsigned char>(s[pos + 5]) : -1;
        if (len < 32 || nx < 0 || ny < 0) return false;
        const bool spectral = type == 50 || type == 60 || type == 70 || type == 80;
        if (!spectral && nx != 0xFFFF && ny != 0xFFFF) points = nx * ny;
        pos += len;
    }
    if ((flag & 0x40) != 0) {
        const long long len = be(s, pos, 3);
        if (len < 6 || pos + 6 > s.size()) return false;
        points = be(s, pos + 4, 2) == 0 ? set_bits(s, pos + 6, len - 6, static_cast<unsigned char>(s[pos + 3])) : -1;
        pos += len;
    }
    const long long len = be(s, pos, 3);
    if (len < 11 || pos + len + 4 != end || !has(s, pos + len, "7777") || points < 0) return false;
    const int bflag = static_cast<unsigned char>(s[pos + 3]), bits = static_cast<unsigned char>(s[pos + 10]);
    if ((bflag & 0xD0) != 0 || (len - 11) * 8 - (bflag & 0x0F) != points * bits) return false;
    return inside >= pos + 11 && inside < pos + len;
}

// The same for an edition-2 message at `start` ending at `end`: a data
// section of simple or IEEE packing exactly as long as the count and width
// of values in the section 5 before it make it.
bool own_values2(const std::string& s, size_t start, size_t end, size_t inside) {
    long long want = -1;
    for (size_t pos = start + 16; pos + 4 <= end;) {
        if (has(s, pos, "7777")) return false;
        const long long len = be(s, pos, 4);
        if (len < 5 || pos + len > end) return false;
        const int sect = static_cast<unsigned char>(s[pos + 4]);
        if (sect == 5) {
            want = -1;
            const long long n = be(s, pos + 5, 4), tmpl = be(s, pos + 9, 2);
            if (len >= 21 && tmpl == 0) want = 5 + (n * static_cast<unsigned char>(s[pos + 19]) + 7) / 8;
            const int prec = len >= 21 ? static_cast<unsigned char>(s[pos + 11]) : 0;
            if (len >= 21 && tmpl == 4 && prec >= 1 && prec <= 3) want = 5 + n * (2 << prec);
        } else if (sect == 7) {
            if (len == want && pos + len + 4 == end && inside >= pos + 5 && inside < pos + len) return true;
            want = -1;
        }
        pos += len;
    }
    return false;
}

// Whether a product before the appended one (its magic at `appended`)
// frames whole and holds it among its own packed values: its stated
// length (where it states one) and its sections agree and end with the
// appended product's end marker, and its data section is exactly as long
// as its count and width of values make it. The file then holds a valid
// product whose values are those bytes: every framing by lengths and end
// marker takes it so, and no decoder can tell it from a product stretched
// over the one behind it without searching every product's packed values
// for products (which would read every byte of every file, where framing
// reads only a few bytes of each product). The reader reads it as one
// product, and the appended one is not read.
bool swallowed_as_values(const std::string& s, size_t appended) {
    const size_t end = s.rfind("7777");
    if (end == std::string::npos || end < appended) return false;
    for (size_t m = 0; m < appended; m++) {
        const bool grib = has(s, m, "GRIB"), grid = has(s, m, "GRID");
        if ((!grib && !grid) || m + 16 > s.size()) continue;
        const int ed = static_cast<unsigned char>(s[m + 7]);
        if (grib && ed == 2) {
            if (be(s, m + 8, 8) == static_cast<long long>(end + 4 - m) && own_values2(s, m, end + 4, appended))
                return true;
        } else if (grib && ed == 1) {
            if (be(s, m + 4, 3) == static_cast<long long>(end + 4 - m) && own_values1(s, m + 8, end + 4, appended))
                return true;
        } else if (own_values1(s, m + (ed == 1 ? 8 : 4), end + 4, appended)) {
            return true;
        }
    }
    return false;
}

void check_appended(const Last& last, bool values, const std::string& file_bytes, size_t appended) {
    const GRD_report& g = last.grid;
    const bool read = last.any && g.var == 11 && g.ltype == 100 && g.level == 500 && g.time == 0 &&
                      g.domain.nx == 4 && g.domain.ny == 3;
    if (!read && swallowed_as_values(file_bytes, appended)) return;
    if (!last.any) fz::fail("the appended product is not read: no product is");
    if (g.var != 11 || g.ltype != 100 || g.level != 500 || g.time != 0 || g.domain.nx != 4 || g.domain.ny != 3)
        fz::fail("the last product read is not the appended one: var %d level type %d level %d time %d, %d by %d",
                 g.var, g.ltype, g.level, g.time, g.domain.nx, g.domain.ny);
    if (g.date.year != 2026 || g.date.month != 12 || g.date.day != 10 || g.date.hour != 0)
        fz::fail("the appended product's date reads %d-%d-%d %d", g.date.year, g.date.month, g.date.day, g.date.hour);
    if (!values) return;
    const std::vector<float> want = fz::grib_values();
    if (last.values != want) {
        std::string got;
        for (float v : last.values) got += " " + std::to_string(v);
        fz::fail("the appended product's values read otherwise:%s", got.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    const uint8_t pick = in.take();
    const int edition = (pick & 1) != 0 ? 2 : 1;
    const int header = (pick >> 1) & 3;
    const int rep_type = (pick & 0x10) != 0 ? 1 : 0;
    std::string bytes(in.text());
    std::string index;
    if ((pick & 8) != 0) {
        const size_t at = bytes.rfind("\nZORIDX\n");
        if (at != std::string::npos) {
            index = fz::put("file.grb.hdr", bytes.substr(at + 8));
            bytes.resize(at);
        }
    }
    const std::string product = fz::grib_product(edition);
    const std::string frame = framed(product, header);
    const std::string whole = bytes + frame;
    const std::string file = fz::put("file.grb", whole);
    Last last;
    read_all(file, index, rep_type, &last);
    if (index.empty()) check_appended(last, rep_type == 0, whole, bytes.size() + frame.find(product));
    return 0;
}
