// Inside the GRIB decoder: the decoder state shared by its source files,
// the checked section reading they use, and the test reset and hooks.
#ifndef ZOR_GRIB_INTERNAL_H
#define ZOR_GRIB_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The shared records (include/grib.h).
#include <grib.h>

#include "foundation.h"

// Everything the decoder keeps from one call to the next.
struct GribState {
    // ---- framing ----
    GRIB_stream* gfile = nullptr;    // stream of the handle last passed in; NULL none
    GRIB_stream fetched{};           // what gfile points at
    unsigned char data[1000] = {};   // indicator at bytes 40 on; section headers at 0
    int version = -1;                // edition of the product last framed
    int discipline = -1;
    char wmo_header[31] = {};
    long grid_size = 0;              // product length, or end of an old own-header product
    long new_pos = -1;
    long cur_pos = 0;
    int sect = 0;
    int slen = 0;
    int prev = 0;                    // header kind to restore on the next call
    const int* prev_file = nullptr;  // the kind field of the file whose kind `prev` is
    long prod_start = -1;            // offset of the magic of the product framed last
    long prod_len = -1;              // its length from the indicator; -1 unknown (edition 0)
    long stated_len = -1;            // the length its indicator states when its sections
                                     // end elsewhere (prod_len then is theirs); -1 they agree
    bool unframed = false;           // its end marker stands neither after its sections
                                     // nor at its stated length: it cannot be framed
    long inner = -1;                 // a product that can be framed begins here, before the
                                     // marker at its stated end: it cannot be framed; -1 none
    long indicator_end = -1;         // offset just after its indicator
    long search_from = -1;           // where the last search for a magic began
    long search_end = -1;            // where it ended: the magic found, or the end of the file
    long passed_marker = -1;         // the first end marker "7777" it passed; -1 none
    // The size of the file, taken once for each product framed (the
    // section reads ask for it many times).
    const FILE* size_of = nullptr;
    long size = -1;

    // ---- bit reader ----
    int bpval = 0;
    int data_bits = 0;
    uint64_t temp_data = 0;
    long data_bytes = 0;
    uint64_t bit_mask = 0;
    // Packed values read from memory instead of the stream (a section read
    // whole); a read past its end sets `overrun`.
    const unsigned char* mem = nullptr;
    const unsigned char* mem_end = nullptr;
    bool overrun = false;

    // ---- bad-value test ----
    int bad_max = -1;
    int64_t bad_limit = 0;
    int valid_data[20] = {};
    int bad_test = 0;
    int bad = -9;
    long prev_val = -1;

    // ---- bit map ----
    bool have_bmb = false;
    std::vector<unsigned char> bmb;
    long bmoff = 0;
    bool bmb_overrun = false;        // a point past the end of the bit map was asked for

    // ---- product definition ----
    int edition = 1;                 // indicator octet 8 of the product decoded
    int pds_flag = 0;                // 0x80 grid description, 0x40 bit map
    int grid_id = 0;
    float dscale = 1;
    int ydir = 1;                    // 1 rows south to north, -1 north to south
    int xdir = 1;                    // 1 points west to east, -1 east to west
    int col_major = 0;               // 1 points run along columns first
    int xalt = 0;                    // 1 rows alternate in direction
    int pole = 0;
    float lat = 0;
    int ens = 0, ens_type = 0, ens_id = 0, ens_prod = 0, ens_smooth = 0;
    int ens_prob_var = 0, ens_prob_type = 0;
    float ens_prob_low = 0, ens_prob_up = 0;

    // ---- grid description ----
    int thin = 0;
    std::vector<int> thin_rows;      // points per row of a thinned grid
    int gds_type = -1;               // grid type of the description; -1 none

    // ---- data ----
    float sfac = 1;
    float ref = 0;

    // ---- edition 2: what a message's later fields take from its earlier ones ----
    bool have_ids = false;           // section 1 read in the current message
    bool have_gds = false;           // section 3 read in the current message
    int source = -1;                 // originating centre
    Date date = {ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS};  // reference time
    Domain dv = {ZOR_MISS, ZOR_MISS, ZOR_MISS, {ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS}, ZOR_MISS, ZOR_MISS, ZOR_MISS, ZOR_MISS,
                 ZOR_MISS, ZOR_MISS, ZOR_MISS};  // grid of section 3
    int grid_code = ZOR_MISS;           // grid code of section 3
    int gdt = -1;                    // grid definition template

    // ---- edition 2: the field ----
    std::string param_name;          // description of a parameter without a variable code

    // ---- edition 2: data representation (section 5), kept for the message's later fields ----
    bool have_drs = false;           // section 5 read in the current message
    std::string drs_fault;           // why its values cannot be unpacked; empty when they can
    long data_pnts = 0;              // number of packed values
    int drs_temp = -1;               // data representation template
    int dec_scale = 0;               // D: values times 10 to the power -D
    int num_bits = 0;                // bits per value (simple packing, run lengths, JPEG 2000)
    int data_type = 0;               // type of the original values (not used)
    int num_bits_gref = 0;           // bits per group reference
    int split_method = 0;            // group splitting method (not used)
    int miss_type = 0;               // missing values: 0 none, 1 primary, 2 primary and secondary
    float miss1 = 0, miss2 = 0;      // their substitutes (not used)
    long num_group = 0;
    int ref_gwidth = 0, num_bits_gwidth = 0;
    long ref_glen = 0, last_glen = 0;
    int inc_glen = 0, num_bits_glen = 0;
    int order = -1, spat_bytes = 0;  // spatial differencing; -1 without
    int max_val = 0, num_map = 0;    // run lengths: largest level index, number of levels
    std::vector<float> map;          // the level values

    // ---- edition 2: bit map (section 6) ----
    bool bmb_in_message = false;     // a bit map was read in the current message
    std::string bms_fault;           // why the field's bit map cannot be used; empty when it can

    // ---- edition 2 parameter table, read once per directory ----
    bool param_table_read = false;
    bool param_table_found = false;
    std::string param_table_path;
    std::vector<GribParam> param_table;
};

GribState& grib_state();

// The stream of a handle (GRIB_set_stream_source), kept as the current
// one; NULL for a handle without an open stream.
GRIB_stream* grib_fetch(int grd_fd);
// Prints a refusal of the current product at level M_WARN: the function, the
// file, the product number and the reason.
void grib_refuse(const char* fn, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Size of the current file in bytes; -1 when unknown.
long grib_file_size();
// Reads n bytes of the current product into buf. Refuses (with a message
// naming `what`) a read past the end of the product or the file; false
// then, or on a short read.
bool grib_read_bytes(unsigned char* buf, long n, const char* fn, const char* what);
// Whether n bytes more of the current product stand in it, refused as
// grib_read_bytes refuses them when not: checked before memory is taken
// for a section whose length the product gives.
bool grib_room(long n, const char* fn, const char* what);
// The end of the current product (offset after "7777"), or of the file
// when the product's length is unknown.
long grib_product_end();

// Decoding of values from a section held in memory: sets the source of
// GRIB_bit_read and clears the accumulator.
void grib_bits_from_memory(const unsigned char* p, const unsigned char* end);
void grib_bits_from_stream();
// Width of the packed values; clears the accumulator.
void grib_set_bits(int bpval);
// Starts a row: the ring of jump marks and its counter cleared.
void grib_new_row();
// Marks a jump between successive packed values (the test is on).
void grib_bad_test(GribState& s, int64_t value);

// The next packed value of `bpval` bits, from memory when a section is
// held there, else from the stream f; -1 when the data end first (reading
// past a section in memory also sets `overrun`).
inline int64_t grib_read_bits(GribState& s, FILE* f) {
    while (s.data_bits < s.bpval) {
        int c;
        if (s.mem != nullptr) {
            if (s.mem >= s.mem_end) {
                s.overrun = true;
                return -1;
            }
            c = *s.mem++;
        } else {
            if (f == nullptr || (c = std::getc(f)) == EOF) return -1;
        }
        s.data_bytes++;
        s.temp_data = (s.temp_data << 8) | static_cast<unsigned>(c);
        s.data_bits += 8;
    }
    const int rest = s.data_bits - s.bpval;
    const int64_t value = s.bpval > 0 ? static_cast<int64_t>(s.temp_data >> rest) : 0;
    s.data_bits = rest;
    s.temp_data &= (uint64_t{1} << rest) - 1;
    if (s.bad_max > 0) grib_bad_test(s, value);
    s.prev_val = value;
    return value;
}

// A reference time, completed with its day of the year and weekday when
// it is a calendar date.
void grib_set_date(Date* date, int year, int month, int day, int hour, int min);

// An edition-2 section read whole: its five-octet header (from the section
// buffer) and the rest, sized by the section's own length.
struct GribSection {
    std::vector<unsigned char> v;
    int len() const { return static_cast<int>(v.size()); }
    // Octet k (from 1); 0 past the end of the section.
    unsigned u(int k) const { return k >= 1 && k <= len() ? v[k - 1] : 0; }
    unsigned u16(int k) const { return (u(k) << 8) | u(k + 1); }
    uint32_t u32(int k) const { return (uint32_t{u16(k)} << 16) | u16(k + 2); }
    // Sign bit and 31-bit magnitude.
    long s32(int k) const {
        const long m = static_cast<long>(u32(k) & 0x7fffffffu);
        return (u(k) & 0x80) != 0 ? -m : m;
    }
};
// Reads the rest of the section whose header GRIB_read_section has just
// read. A section shorter than min_len octets, or one that runs past the
// product, is refused with a message naming `what`; false then.
bool grib_read_section_body(GribSection& sec, int min_len, const char* fn, const char* what);

// The row of template `number` in a section's table of templates (rows
// with a `number`), or the table's last row, which stands for the
// templates the decoder does not read.
template <class Row, size_t N>
const Row& grib_template(const Row (&rows)[N], int number) {
    for (size_t i = 0; i + 1 < N; i++)
        if (rows[i].number == number) return rows[i];
    return rows[N - 1];
}

// Units of an edition-1 variable code modulo 1000 ("-" when unlisted).
const char* grib_units_ed1(int code);

// Test support: the decoder back to its start.
void GRIB_reset_module();

#endif
