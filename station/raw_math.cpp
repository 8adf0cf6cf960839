// Station buffers for the objective analysis of raw files, and the raw-file
// calculator (see raw_math.h).
#include "station/raw_math.h"

#include <array>
#include <cmath>
#include <cstdint>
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
#include "foundation/table.h"
#include "foundation/zstring.h"
#include "station.h"
#include "station/object.h"
#include "station/raw_math_internal.h"
#include "station/raw_plt.h"
#include "station/raw_read.h"
#include "station/raw_tool.h"

namespace {

// Field indices run from 0 to 19. RAW_add_oa_field refuses others, and RAW_run_oa hands over
// exactly this many pointers.
constexpr int kMaxOaFields = 20;
constexpr int kOaStart = 800;
constexpr int kOaGrow = 400;
constexpr int kTableSize = 800;
constexpr int kIdLen = 11;  // station ids of the value table hold 10 characters

// ---- station buffers ----

constinit std::vector<float> oa_x, oa_y;
// Indexed by field, then by station. A field's vector has a size only once RAW_add_oa_field has
// run for it, and oa_has records that.
constinit std::array<std::vector<float>, kMaxOaFields> oa_z;
std::array<bool, kMaxOaFields> oa_has{};
// Number of station slots in the position arrays and in each field present. It is the capacity,
// while num_stats is how far the slots are in use.
int limit = 0;
// Highest field index added plus one, so it also spans fields that were skipped.
int num_field = 0;
int num_stats = 0;

// Makes slot need valid, adding kOaGrow slots until limit lies above it: from 800, need 800 gives
// 1200 and need 1700 gives 2000. New slots start as missing.
void grow_to(int need) {
    while (limit <= need) {
        limit += kOaGrow;
        MESS_print(M_MESS, "Increasing arrays to %d\n", limit);
    }
    oa_x.resize(limit, ZOR_MISS_F);
    oa_y.resize(limit, ZOR_MISS_F);
    // Absent fields are passed over. One added later gets its full size from limit in
    // RAW_add_oa_field.
    for (int f = 0; f < kMaxOaFields; f++)
        if (oa_has[f]) oa_z[f].resize(limit, ZOR_MISS_F);
}

// ---- calculator state ----

float miss_val = ZOR_MISS_F;
// When set, RAW_save_table also writes values equal to the replacement value.
int out_miss = 0;
// When set, RAW_extract blanks the format of the chosen field and of each record.
int noattr = 0;
constinit std::vector<std::string> ids;
// Heading of the output. RAW_math_command clears it at the start, command words overwrite it, and
// fill_info fills what is still empty.
constinit RAW_info info{};
// Count of files combined by RAW_math_table since the last module reset. It is not restarted per
// command, which is harmless to the flag test since fresh table entries carry flag 0.
int raw_num = 0;

// One station in the search table. It passes through the table interface as plain bytes, so it
// must stay a simple struct without owning members. flag is 0 for an entry from the first file,
// else raw_num + 1 as of its last update.
struct stat_data {
    char id[kIdLen];
    float lat;
    float lon;
    float value;
    int flag;
};

// Infinities and NaN count as missing too, so a failed calculation is treated like absent data.
bool missing(float v) { return v == ZOR_MISS_F || !std::isfinite(v); }

// Bounded copy: the text cut to fit dst.
void put_text(char* dst, size_t size, const char* src) {
    // A zero size leaves no room even for the terminator. Otherwise a null src gives an empty
    // text, and a size of 11 keeps at most 10 characters.
    if (size == 0) return;
    size_t n = 0;
    for (; src != nullptr && n + 1 < size && src[n] != '\0'; n++) dst[n] = src[n];
    dst[n] = '\0';
}

void clear_info() {
    info.datim[0] = '\0';
    info.info[0] = '\0';
}

// An empty list admits every station. Otherwise the whole id must match exactly, case included;
// callers test it before cutting the id to table length.
bool admitted(const char* id) {
    if (ids.empty()) return true;
    for (const std::string& s : ids)
        if (s == id) return true;
    return false;
}

// Rebuilds ids from the comma-separated resource. Empty words are dropped, so "A,,B" gives A and
// B, while blanks stay part of a word.
void read_filter() {
    ids.clear();
    const char* list = RES_get("identifier");
    if (list == nullptr) return;
    std::string word;
    for (const char* p = list;; ++p) {
        // The terminator is handled like a comma so that the last word is stored before the loop
        // ends.
        if (*p == ',' || *p == '\0') {
            if (!word.empty()) ids.push_back(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
}

// A file word turned into a file name by the naming conventions: the name
// for the current time (resource current), else the word as a file text.
std::string resolve(const char* word) {
    FILE_namer namer(word);
    char out[FILE_NAME_LEN] = "";
    const char* cur = RES_get("current");
    if (cur != nullptr && cur[0] != '\0')
        namer.set_current(cur, out);
    else
        namer.set_file(word, out);
    // If the namer leaves the buffer empty, the word itself serves as the file name.
    return out[0] != '\0' ? std::string(out) : std::string(word);
}

// An open raw file: the file-and-field text its field and format point
// into, and the handle, closed (and an output finished) when it goes.
struct RawHandle {
    // Owns the characters that field and fmt may point into, so it must not change while the file
    // is open.
    std::vector<char> text;
    char* field = nullptr;
    char* fmt = nullptr;
    int fd = -1;
    int num = 0;  // record number of the next read

    RawHandle() = default;
    // A copy would close the same handle twice, and its field and fmt would point into the other
    // object's text.
    RawHandle(const RawHandle&) = delete;
    RawHandle& operator=(const RawHandle&) = delete;
    ~RawHandle() { close(); }

    bool open(const std::string& name, int mode) {
        close();
        text.assign(name.begin(), name.end());
        text.push_back('\0');
        // The output name "-" goes straight to RAW_open and leaves field and fmt as they were;
        // other names are split into file, field and format by RAW_file_open.
        if (mode == 1 && name == "-") {
            int type = 1;
            fd = RAW_open(text.data(), 1, &type);
            if (fd < 0) MESS_print(M_WARN, "RAW_file_open: Unable to open file:%s\n", name.c_str());
        } else {
            fd = RAW_file_open(text.data(), &field, &fmt, mode);
        }
        num = 0;
        return fd >= 0;
    }
    void close() {
        if (fd >= 0) RAW_close(fd);
        // Marks the handle closed, so that a later close or the destructor does nothing.
        fd = -1;
    }
    bool field_chosen() const { return field != RAW_field_code(1); }

    // The next station record (its chosen field, else its first value
    // column); false at the end of the file.
    bool next(RAW_report* r) {
        // With no field named in the file text, code 10 asks for the first value column.
        const char* what = field_chosen() ? field : RAW_field_code(10);
        std::memset(r, 0, sizeof *r);
        // The zeroed record would read as a real value 0 at position 0, 0, so these are set to
        // missing before the read.
        r->value[0] = r->value[1] = ZOR_MISS_F;
        r->lat = r->lon = ZOR_MISS_F;
        if (RAW_read(fd, r, what, &num) == -1) return false;
        num++;
        return true;
    }
};

// A read record's value with the replacement for missing values applied.
float record_value(const RAW_report& r) {
    // With miss_val -99, a missing value comes back as -99. With miss_val left at ZOR_MISS_F it
    // stays missing, and NaN or infinity is turned into that one marker.
    float v = r.value[0];
    if (missing(v)) v = miss_val;
    return missing(v) ? ZOR_MISS_F : v;
}

void set_out_format() {
    const char* pf = RES_get("plot_format");
    RAW_set_format(pf != nullptr && pf[0] != '\0' ? pf : "%f");
}

// Writes one value record: plot type 2, the value and its "%f" text.
void write_value(RawHandle& out, RAW_report* r, float v) {
    r->type = 2;
    r->value[0] = v;
    // Clears the second value that the input record may have carried, since the output holds one
    // value per station.
    r->value[1] = ZOR_MISS_F;
    if (missing(v))
        r->data[0] = '\0';
    else
        std::snprintf(r->data, sizeof r->data, "%f", static_cast<double>(v));
    RAW_write(out.fd, r, RAW_field_code(1), &out.num);
    out.num++;
}

// Fills gaps but overwrites nothing, so whatever was set earlier, such as words of the command,
// takes precedence.
void fill_info(const RAW_info& from) {
    if (info.info[0] == '\0') put_text(info.info, sizeof info.info, from.info);
    if (info.datim[0] == '\0') put_text(info.datim, sizeof info.datim, from.datim);
}

bool is_word(const char* w, const char* name) { return w != nullptr && stricmp(w, name) == 0; }

// ---- the operator table ----

// Command forms of an operator word.
enum RawForm : unsigned {
    RAW_FORM_TABLE = 1u,   // word 0: combines the files after it station by station
    RAW_FORM_BINARY = 2u,  // word 1: between two operands (a file or a '#' constant)
};

// One operator of the calculator. v is a station's value; t the value the
// table holds for it (table operations), c the constant (constant
// operations). A NULL operation leaves v.
struct RawOper {
    const char* name;
    unsigned forms;                     // RawForm bits
    float (*with_table)(float v, float t);
    float (*with_const)(float v, float c);
    const char* reversed;               // the operator when the constant stands first; NULL itself
};

float op_add(float v, float x) { return v + x; }
float op_mul(float v, float x) { return v * x; }
// The table holds the first operand and v comes from the second file, hence the turned order:
// table 10 and file 3 give 7.
float op_table_sub(float v, float t) { return t - v; }
float op_table_div(float v, float t) { return v != 0 ? t / v : ZOR_MISS_F; }
float op_max(float v, float t) { return v > t ? v : t; }
float op_min(float v, float t) { return v < t ? v : t; }
float op_sub(float v, float c) { return v - c; }
// For a constant that stands first: "#10 sub file" with a station value of 3 gives 7.
float op_psub(float v, float c) { return c - v; }
float op_div(float v, float c) { return c != 0 ? v / c : ZOR_MISS_F; }
float op_pdiv(float v, float c) { return v != 0 ? c / v : ZOR_MISS_F; }
// The result takes the sign of the dividend, as fmod does: -7 with constant 3 gives -1. A zero
// divisor gives missing.
float op_mod(float v, float c) { return c != 0 ? std::fmod(v, c) : ZOR_MISS_F; }
float op_pmod(float v, float c) { return v != 0 ? std::fmod(c, v) : ZOR_MISS_F; }
// Values above the constant become missing and the rest pass unchanged: with constant 5, 5 stays
// and 6 goes. op_le does the same for values below it.
float op_ge(float v, float c) { return v > c ? ZOR_MISS_F : v; }
float op_le(float v, float c) { return v < c ? ZOR_MISS_F : v; }

// Columns are name, forms, table operation, constant operation and reversed name. "copy" and
// "merge" have no operation, so the value of the file being read replaces the one in the table.
const RawOper kOpers[] = {
    {"sum", RAW_FORM_TABLE, op_add, op_add, nullptr},
    {"max", RAW_FORM_TABLE, op_max, nullptr, nullptr},
    {"min", RAW_FORM_TABLE, op_min, nullptr, nullptr},
    {"copy", RAW_FORM_TABLE, nullptr, nullptr, nullptr},
    {"merge", RAW_FORM_TABLE, nullptr, nullptr, nullptr},
    {"add", RAW_FORM_BINARY, op_add, op_add, nullptr},
    {"sub", RAW_FORM_BINARY, op_table_sub, op_sub, "psub"},
    {"mul", RAW_FORM_BINARY, op_mul, op_mul, nullptr},
    {"div", RAW_FORM_BINARY, op_table_div, op_div, "pdiv"},
    {"mod", RAW_FORM_BINARY, nullptr, op_mod, "pmod"},
    {"ge", RAW_FORM_BINARY, nullptr, op_ge, nullptr},
    {"le", RAW_FORM_BINARY, nullptr, op_le, nullptr},
    // Reached only through RAW_math_table and RAW_math themselves.
    {"scale", 0u, op_mul, op_mul, nullptr},
    {"psub", 0u, nullptr, op_psub, nullptr},
    {"pdiv", 0u, nullptr, op_pdiv, nullptr},
    {"pmod", 0u, nullptr, op_pmod, nullptr},
};

// The row of operator word w (any case), or NULL; with a non-zero form,
// only a row that takes that form.
const RawOper* find_oper(const char* w, unsigned form = 0u) {
    // Without a form the rows with no form bits, such as "psub", are found as well; with a form
    // they cannot be reached from a command word.
    for (const RawOper& o : kOpers)
        if (is_word(w, o.name) && (form == 0u || (o.forms & form) != 0)) return &o;
    return nullptr;
}

// Returns the failure result, so that callers can warn and leave in one statement.
int invalid() {
    MESS_print(M_WARN, "RAW_math_command: Invalid operation\n");
    return 0;
}

}  // namespace

void RAW_reset_math_module() {
    oa_x.clear();
    oa_y.clear();
    for (auto& z : oa_z) z.clear();
    oa_has.fill(false);
    limit = num_field = num_stats = 0;
    miss_val = ZOR_MISS_F;
    out_miss = noattr = 0;
    ids.clear();
    info = RAW_info{};
    raw_num = 0;
}
ZOR_RESET_REGISTER(824, RAW_reset_math_module)

int RAW_oa_limit() { return limit; }
// One more than the highest station index given to RAW_add_oa_data, so skipped indices are counted
// as well.
int RAW_oa_num_stats() { return num_stats; }

// ---- station buffers ----

int RAW_init_oa_data() {
    OBJ_initialize();
    // Capacity and position arrays are set together here, so this call must come before fields and
    // stations are added.
    limit = kOaStart;
    oa_x.assign(limit, ZOR_MISS_F);
    oa_y.assign(limit, ZOR_MISS_F);
    for (auto& z : oa_z) z.clear();
    oa_has.fill(false);
    num_field = num_stats = 0;
    return 0;
}

// Adding a field a second time wipes its values back to missing.
int RAW_add_oa_field(int ind) {
    if (ind < 0 || ind >= kMaxOaFields) return -1;
    oa_z[ind].assign(limit, ZOR_MISS_F);
    oa_has[ind] = true;
    if (ind >= num_field) num_field = ind + 1;
    return 0;
}

// This is the call that enlarges the arrays. A station beyond the present limit needs its position
// added before its data.
int RAW_add_oa_loc(int ind, float xx, float yy) {
    if (ind < 0) return -1;
    if (ind >= limit) grow_to(ind);
    oa_x[ind] = xx;
    oa_y[ind] = yy;
    return 0;
}

int RAW_chk_oa_data(int ind) { return ind >= 0 && ind < kMaxOaFields && oa_has[ind] ? 1 : 0; }

// Does not grow the arrays: an index at or past limit is refused. For a field not added, the value
// is dropped but the station still counts and 0 is returned.
int RAW_add_oa_data(int ind, int num, float val) {
    if (num < 0 || num >= limit) return -1;
    if (RAW_chk_oa_data(ind)) oa_z[ind][num] = val;
    if (num >= num_stats) num_stats = num + 1;
    return 0;
}

// Fields that were not added are passed as null. OBJ_analyze turns the positions into grid columns
// and rows in place, so they must be added again before another run.
int RAW_run_oa(GRD_report* grids) {
    float* z[kMaxOaFields] = {};
    for (int f = 0; f < kMaxOaFields; f++) z[f] = oa_has[f] ? oa_z[f].data() : nullptr;
    return OBJ_analyze(oa_x.data(), oa_y.data(), z, num_stats, num_field, grids);
}

int RAW_free_oa_data() {
    // Swapping with an empty vector gives the memory back; clear() alone would keep the capacity.
    std::vector<float>().swap(oa_x);
    std::vector<float>().swap(oa_y);
    for (auto& z : oa_z) std::vector<float>().swap(z);
    oa_has.fill(false);
    num_field = num_stats = 0;
    return 0;
}

// ---- calculator ----

int RAW_set_miss_val(float val) {
    // ZOR_MISS_F turns the replacement off; another finite value also lets RAW_math_table add
    // stations that its table lacks.
    miss_val = val;
    return 0;
}

// Reads "outmiss", "noattr" and "miss=N" from the resource. Words that are absent leave their
// settings alone, so a setting lasts from one command to the next until RAW_reset_math_module.
int RAW_parameter() {
    int argc = 0;
    char** argv = nullptr;
    const char* param = RES_get("parameter");
    if (param == nullptr || parse_string(param, ',', &argc, &argv) != 0 || argv == nullptr) return 0;
    for (int i = 0; i < argc; i++) {
        const char* w = argv[i];
        if (w == nullptr) continue;
        if (is_word(w, "outmiss")) {
            out_miss = 1;
        } else if (is_word(w, "noattr")) {
            noattr = 1;
        } else if (strnicmp(w, "miss", 4) == 0) {
            char* end = nullptr;
            // Skips the five characters of "miss=". The length test keeps a bare "miss" from being
            // read past its terminator and sends it to the warning.
            const char* num = std::strlen(w) > 5 ? w + 5 : "";
            float v = std::strtof(num, &end);
            if (end != num && std::isfinite(v))
                miss_val = v;
            else
                MESS_print(M_WARN, "RAW_parameter: Invalid missing value: %s\n", w);
        }
    }
    free_parsed_array(argc, argv);
    return 0;
}

// cmd[ind] is the title and cmd[ind + 1] the date text. A word that is absent, empty or "-" leaves
// its part of the heading as it was.
int RAW_set_info(char** cmd, int num, int ind) {
    if (cmd == nullptr || ind < 0) return 0;
    if (ind < num && cmd[ind] != nullptr && cmd[ind][0] != '\0' && std::strcmp(cmd[ind], "-") != 0)
        put_text(info.info, sizeof info.info, cmd[ind]);
    if (ind + 1 < num && cmd[ind + 1] != nullptr && cmd[ind + 1][0] != '\0' && std::strcmp(cmd[ind + 1], "-") != 0)
        put_text(info.datim, sizeof info.datim, cmd[ind + 1]);
    return 0;
}

// Loads the first operand into the table. The caller must have run TAB_init and must run TAB_clear
// afterwards, on failure too.
int RAW_make_table(TAB_table* tbl, char* file) {
    if (tbl == nullptr || file == nullptr) return 0;
    if (TAB_create(tbl, kTableSize, sizeof(stat_data), 1) != 0) {
        MESS_print(M_WARN, "RAW_make_table: Unable to create search table\n");
        return 0;
    }
    RawHandle in;
    if (!in.open(resolve(file), 0)) return 0;
    // Read into the shared heading, so the first file's title and date are the defaults that
    // RAW_set_info may overwrite.
    RAW_getinfo(in.fd, &info);
    RAW_report r;
    while (in.next(&r)) {
        if (!admitted(r.id)) continue;
        float v = record_value(r);
        stat_data s{};
        put_text(s.id, sizeof s.id, r.id);
        // The first usable value of a station wins. Ids are compared after the cut to 10
        // characters, so ids that differ later count as one station.
        if (missing(v) || TAB_search(tbl, 1, s.id) != nullptr) continue;
        s.lat = r.lat;
        s.lon = r.lon;
        s.value = v;
        s.flag = 0;
        if (TAB_enter(tbl, reinterpret_cast<const char*>(&s), s.id) != 0) break;
        MESS_print(M_OUT3, "Entered: %s %f\n", s.id, static_cast<double>(v));
    }
    return 1;
}

// Combines one more file into the table, with v from the file and t from the table. Returns 0 if
// the file cannot be opened, and then raw_num does not advance.
int RAW_math_table(TAB_table* tbl, char* oper, char* file) {
    if (tbl == nullptr || oper == nullptr || file == nullptr) return 0;
    const RawOper* op = find_oper(oper);
    RawHandle in;
    if (!in.open(resolve(file), 0)) return 0;
    RAW_info own{};
    RAW_getinfo(in.fd, &own);
    RAW_report r;
    while (in.next(&r)) {
        if (!admitted(r.id)) continue;
        float v = record_value(r);
        if (missing(v)) continue;
        char id[kIdLen];
        put_text(id, sizeof id, r.id);
        stat_data* s = reinterpret_cast<stat_data*>(TAB_search(tbl, 1, id));
        // For the first file raw_num is 0 and an update sets flag 1, so a second record of that id
        // is skipped as 1 > 0. For the next file raw_num is 1 and the entry is open again.
        if (s != nullptr && s->flag > raw_num) continue;  // a repeated id of this file
        // A station not in the table takes the replacement value as its first operand: with miss=0
        // and "sum", a file value of 4 gives 4.
        float t = s != nullptr ? s->value : miss_val;
        // An entry that has become missing stays so: it is neither combined nor flagged again.
        if (!missing(t)) {
            if (op != nullptr && op->with_table != nullptr) v = op->with_table(v, t);
            if (!std::isfinite(v)) v = ZOR_MISS_F;
            if (s != nullptr) {
                s->value = v;
                s->flag = raw_num + 1;
                MESS_print(M_OUT3, "Updated: %s %f\n", id, static_cast<double>(v));
            }
        }
        // New stations join the table only when a replacement value is set; otherwise the first
        // file decides which stations exist.
        if (s == nullptr && miss_val != ZOR_MISS_F) {
            stat_data n{};
            put_text(n.id, sizeof n.id, id);
            n.lat = r.lat;
            n.lon = r.lon;
            n.value = v;
            n.flag = raw_num + 1;
            if (TAB_enter(tbl, reinterpret_cast<const char*>(&n), n.id) != 0) break;
            MESS_print(M_OUT3, "Added: %s %f\n", id, static_cast<double>(v));
        }
    }
    raw_num++;
    return 1;
}

// flag is the lowest entry flag to write: 0 takes stations that no later file touched, 1 drops
// them.
int RAW_save_table(TAB_table* tbl, char* file, int flag) {
    if (tbl == nullptr || file == nullptr) return 0;
    RawHandle out;
    if (!out.open(resolve(file), 1)) return 0;
    set_out_format();
    RAW_putinfo(out.fd, &info);
    TAB_first(tbl);
    for (char* p; (p = TAB_next(tbl)) != nullptr;) {
        const stat_data* s = reinterpret_cast<const stat_data*>(p);
        // The flag counts only while no replacement value is set. With one, unmatched stations are
        // written too, with the value they hold.
        if (miss_val == ZOR_MISS_F && s->flag < flag) continue;
        if (missing(s->value)) continue;
        // Compares with the value itself, so a computed result that equals the replacement is left
        // out as well: with miss=0, a sum of 0 is not written unless "outmiss" is given.
        if (out_miss == 0 && miss_val != ZOR_MISS_F && s->value == miss_val) continue;
        RAW_report r{};
        put_text(r.id, sizeof r.id, s->id);
        r.lat = s->lat;
        r.lon = s->lon;
        write_value(out, &r, s->value);
        MESS_print(M_OUT3, "Saved: %s %d %f\n", s->id, s->flag, static_cast<double>(s->value));
    }
    return 1;
}

int RAW_math(char* oper, char* ifile, char* valstr, char* ofile) {
    if (oper == nullptr || ifile == nullptr || valstr == nullptr || ofile == nullptr) return 0;
    const RawOper* op = find_oper(oper);
    char* end = nullptr;
    float c = std::strtof(valstr, &end);
    // Checked before a file is opened, so a bad constant leaves the output untouched. Text after a
    // valid number is ignored.
    if (end == valstr || !std::isfinite(c)) {
        MESS_print(M_WARN, "RAW_math: Invalid constant: %s\n", valstr);
        return 0;
    }
    std::string iname = resolve(ifile);
    MESS_print(M_DEBUG_C, "ifile: %s\n", iname.c_str());
    RawHandle in, out;
    if (!in.open(iname, 0)) return 0;
    if (!out.open(resolve(ofile), 1)) return 0;
    set_out_format();
    RAW_info from{};
    RAW_getinfo(in.fd, &from);
    fill_info(from);
    RAW_putinfo(out.fd, &info);

    RAW_report r;
    while (in.next(&r)) {
        if (!admitted(r.id)) continue;
        float v = record_value(r);
        if (missing(v)) continue;
        if (op != nullptr && op->with_const != nullptr) v = op->with_const(v, c);
        // The record is still written, with an empty text, so a station whose result is undefined
        // stays in the output. RAW_save_table leaves such stations out.
        if (!std::isfinite(v)) v = ZOR_MISS_F;
        MESS_print(M_OUT3, "Updated: %s %f\n", r.id, static_cast<double>(v));
        write_value(out, &r, v);
    }
    return 1;
}

int RAW_extract(char* ifile, char* ofile) {
    if (ifile == nullptr || ofile == nullptr) return 0;
    RawHandle in, out;
    if (!in.open(resolve(ifile), 0)) return 0;
    if (!out.open(resolve(ofile), 1)) return 0;
    set_out_format();
    RAW_info from{};
    RAW_getinfo(in.fd, &from);
    if (noattr && in.field_chosen()) RAW_set_field_fmt(in.fd, in.field, "");

    const char* fdesc = in.field_chosen() ? RAW_get_field_info(in.fd, in.field) : nullptr;
    // field is either a text or a small code carried in a pointer. Values below 4096 are codes and
    // must not be read as characters.
    bool by_name = in.field_chosen() && reinterpret_cast<intptr_t>(in.field) >= 4096;
    if (fdesc != nullptr && fdesc[0] != '\0') {
        // Set before fill_info, which then leaves the title alone and adds just the date: title
        // "Obs" and description "Temp" give "Obs-Temp".
        put_text(info.info, sizeof info.info, (std::string(from.info) + "-" + fdesc).c_str());
    } else if (by_name) {
        put_text(info.info, sizeof info.info, (std::string(from.info) + "-" + in.field).c_str());
    }
    fill_info(from);
    RAW_putinfo(out.fd, &info);

    RAW_report r;
    while (in.next(&r)) {
        if (!admitted(r.id)) continue;
        float v = record_value(r);
        if (missing(v)) continue;
        if (noattr) r.format[0] = '\0';
        MESS_print(M_OUT3, "Saved: %s %f\n", r.id, static_cast<double>(v));
        write_value(out, &r, v);
    }
    return 1;
}

// Joins the files into one output in which each record's id names its file. cmd[0] is the command
// word, the files run up to the word starting with '=', then come output, title and date.
int RAW_series(char** cmd, int num) {
    if (cmd == nullptr || num < 2) return 0;
    int eq = 1;
    while (eq < num && (cmd[eq] == nullptr || cmd[eq][0] != '=')) eq++;
    const char* oname = eq + 1 < num && cmd[eq + 1] != nullptr ? cmd[eq + 1] : "-";
    RawHandle out;
    // "-" bypasses the naming conventions, so that RawHandle::open sees the plain word.
    if (!out.open(std::strcmp(oname, "-") == 0 ? std::string("-") : resolve(oname), 1)) return 0;
    set_out_format();

    for (int i = 1; i < eq; i++) {
        const int p = i;
        std::string name = resolve(cmd[i]);
        MESS_print(M_OUT3, "Opening file: %s\n", name.c_str());
        RawHandle in;
        if (!in.open(name, 0)) return 0;
        RAW_info from{};
        RAW_getinfo(in.fd, &from);
        // The heading is written once, before the first record. Command words win over the field
        // description, which wins over the file's own title.
        if (i == 1) {
            const char* fdesc = in.field_chosen() ? RAW_get_field_info(in.fd, in.field) : nullptr;
            if (fdesc != nullptr && fdesc[0] != '\0') put_text(info.info, sizeof info.info, fdesc);
            RAW_set_info(cmd, num, eq + 2);
            fill_info(from);
            RAW_putinfo(out.fd, &info);
        }
        char label[kIdLen];
        // The label is the text after the first colon, cut to 10 characters, or else the file's
        // place in the list: "a.raw:T2" gives T2, and a third file without a colon gives 3.
        const char* colon = std::strchr(cmd[i], ':');
        if (colon != nullptr)
            std::snprintf(label, sizeof label, "%.10s", colon + 1);
        else
            std::snprintf(label, sizeof label, "%d", p);
        RAW_report r;
        while (in.next(&r)) {
            // Tested on the station's own id, so it must come before the label replaces it.
            if (!admitted(r.id)) continue;
            float v = record_value(r);
            put_text(r.id, sizeof r.id, label);
            if (missing(v)) continue;
            MESS_print(M_OUT3, "Saved: %s %f\n", r.id, static_cast<double>(v));
            write_value(out, &r, v);
        }
    }
    return 1;
}

// Runs one command and returns 1 when done, 0 on failure. The first word is tried as a table
// operator, "ext" and "series" before it is taken as an operand.
int RAW_math_command(int num, char** cmd) {
    if (cmd == nullptr || num < 1 || cmd[0] == nullptr) return invalid();
    for (int i = 0; i < num; i++)
        if (cmd[i] == nullptr) return invalid();
    RAW_parameter();
    read_filter();
    for (int i = 0; i < num; i++) MESS_print(M_DEBUG_C, "Cmd: %d %s\n", i, cmd[i]);
    clear_info();

    if (find_oper(cmd[0], RAW_FORM_TABLE) != nullptr) {
        if (num < 2) return invalid();
        TAB_table tbl;
        TAB_init(&tbl);
        int ok = RAW_make_table(&tbl, cmd[1]);
        int i = 2;
        // In "sum a b = out T D" this stops with i at 4, the "=", so the output is word 5 and the
        // title and date start at i + 2.
        for (; ok && i < num && std::strcmp(cmd[i], "=") != 0; i++)
            if (RAW_math_table(&tbl, cmd[0], cmd[i]) == 0) ok = 0;
        if (ok) {
            RAW_set_info(cmd, num, i + 2);
            if (i + 1 < num && RAW_save_table(&tbl, cmd[i + 1], 0) == 0) ok = 0;
        }
        TAB_clear(&tbl);
        return ok;
    }
    if (is_word(cmd[0], "ext")) {
        if (num < 4) return invalid();
        return RAW_extract(cmd[1], cmd[3]);
    }
    if (is_word(cmd[0], "series")) {
        if (num < 2) return invalid();
        return RAW_series(cmd, num);
    }

    const RawOper* op = num < 5 ? nullptr : find_oper(cmd[1], RAW_FORM_BINARY);
    if (op == nullptr) return invalid();
    // A writable copy, since the functions called take char* and the operator names are constants.
    char oper[8];
    put_text(oper, sizeof oper, op->name);
    if (cmd[0][0] == '#') {
        // "#10 sub a" becomes "psub", that is 10 minus the value. Operators without a reversed
        // name keep their own.
        if (op->reversed != nullptr) put_text(oper, sizeof oper, op->reversed);
        RAW_set_info(cmd, num, 5);
        return RAW_math(oper, cmd[2], cmd[0] + 1, cmd[4]);
    }
    if (cmd[2][0] == '#') {
        RAW_set_info(cmd, num, 5);
        return RAW_math(oper, cmd[0], cmd[2] + 1, cmd[4]);
    }
    TAB_table tbl;
    TAB_init(&tbl);
    // The second file is not read when the first fails.
    int ok = RAW_make_table(&tbl, cmd[0]) && RAW_math_table(&tbl, oper, cmd[2]);
    if (ok) {
        RAW_set_info(cmd, num, 5);
        // Flag 1 keeps just the stations that the second file updated, unless a replacement value
        // is set.
        ok = RAW_save_table(&tbl, cmd[4], 1);
    }
    TAB_clear(&tbl);
    return ok;
}
