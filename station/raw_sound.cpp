// Soundings and raw station files: a sounding raw file read back into the
// analysis (its records are the levels: label, pressure, height,
// temperature, dew point, direction, speed), and sounding layer means as
// station plot values.
#include "station/raw_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/system.h"
#include "foundation/zstring.h"
#include "station/raw_read.h"
#include "upperair/thm_tool.h"
#include "upperair/ua_layer.h"
#include "upperair/ua_merge.h"
#include "upperair/ua_tool.h"

namespace {

// The temperatures and dew points (degrees Celsius) a sounding level can
// have: below the coldest mesopause and above the hottest ground.
constexpr float kMinTemp = -150.0f;
constexpr float kMaxTemp = 100.0f;

bool known(float x) { return x != ZOR_MISS_F; }

struct RawCloser {
    int fd;
    ~RawCloser() {
        if (fd >= 0) RAW_close(fd);
    }
};

// The levels of one file as they are read.
struct Reading {
    std::vector<UPA_level> sm;
    std::vector<std::string> sm_label;  // the row label of each level of sm
    std::vector<UPA_level> wm;
    bool wind = false;  // inside the wind section
    UPA_level trop;
    UPA_level mwnd;
    float sfc_p = ZOR_MISS_F;
    UPA_level* cur = nullptr;  // the level of the row being read
};

UPA_level cleared() {
    UPA_level l;
    UPA_level_init(&l);
    return l;
}

// Starts the level of a row; false when its section is full.
bool start_level(Reading& rd, const char* label) {
    if (stricmp(label, "trop") == 0) {
        rd.trop = cleared();
        rd.cur = &rd.trop;
        return true;
    }
    if (stricmp(label, "mwnd") == 0) {
        rd.mwnd = cleared();
        rd.cur = &rd.mwnd;
        return true;
    }
    if (stricmp(label, "wind") == 0) rd.wind = true;
    std::vector<UPA_level>& sec = rd.wind ? rd.wm : rd.sm;
    if (sec.size() >= THERM_MAX_LEVELS) return false;
    sec.push_back(cleared());
    if (!rd.wind) rd.sm_label.emplace_back(label);
    rd.cur = &sec.back();
    return true;
}

// A temperature or dew point outside what the atmosphere holds becomes
// missing, with a warning.
void drop_wild_temp(const char* name, const char* what, const char* field, float& t) {
    if (known(t) && !(t >= kMinTemp && t <= kMaxTemp)) {
        MESS_print(M_ERROR, "THERM_read_raw: %s: %s %g of a %s level is out of range, taken as missing\n", name, field,
                   static_cast<double>(t), what);
        t = ZOR_MISS_F;
    }
}

// A height, pressure, temperature or dew point outside what the atmosphere
// holds becomes missing, with a warning: the analysis steps through
// heights and would otherwise walk up to whatever a damaged file says, and
// would print and compute with temperatures no air has.
void drop_wild(const char* name, const char* what, UPA_level& l) {
    if (known(l.p) && !(l.p > 0 && l.p <= UPA_MAX_PRES)) {
        MESS_print(M_ERROR, "THERM_read_raw: %s: pressure %g of a %s level is out of range, taken as missing\n", name,
                   static_cast<double>(l.p), what);
        l.p = ZOR_MISS_F;
    }
    if (known(l.h) && !(l.h >= UPA_MIN_HEIGHT && l.h <= UPA_MAX_HEIGHT)) {
        MESS_print(M_ERROR, "THERM_read_raw: %s: height %g of a %s level is out of range, taken as missing\n", name,
                   static_cast<double>(l.h), what);
        l.h = ZOR_MISS_F;
    }
    drop_wild_temp(name, what, "temperature", l.t);
    drop_wild_temp(name, what, "dew point", l.td);
}

// Opens a sounding raw file and checks its header and its first fields;
// prints its id and date. -1 (with a message) when it is not a sounding
// raw file; a file that cannot be opened ends the program.
int open_sounding(char* name, RawCloser& raw, RAW_info& info) {
    int type = 0;
    raw.fd = RAW_open(name, 0, &type);
    if (raw.fd < 0) {
        MESS_print(M_ERROR, "Unable to open file:%s\n", name);
        ZOR_exit(10);
    }
    std::memset(&info, 0, sizeof info);
    if (RAW_getinfo(raw.fd, &info) != 0) {
        MESS_print(M_ERROR, "THERM_read_raw: %s is not a raw station file\n", name);
        return -1;
    }
    MESS_print(M_OUT1_A, "ID: %s\n", info.info);
    MESS_print(M_OUT1_A, "Date: %s\n", info.datim);
    // Sounding files list the level and the pressure first.
    int num_field = RAW_get_num_field(raw.fd);
    const char* second = num_field >= 3 ? RAW_get_field_name(raw.fd, RAW_field_code(8)) : nullptr;
    if (second == nullptr || (stricmp(second, "p") != 0 && stricmp(second, "pres") != 0)) {
        MESS_print(M_ERROR, "THERM_read_raw: %s is not a sounding raw file (no level and pressure fields)\n", name);
        return -1;
    }
    for (int i = 0; i < num_field; i++) {
        const char* field = RAW_get_field_name(raw.fd, RAW_field_code(i + 7));
        MESS_print(M_DEBUG_C, "NAME: %d %s\n", i, field != nullptr ? field : "");
    }
    return 0;
}

// Whether a value word of a level row is a number as a whole ("-" is a
// missing one): "12abc", "nan" and "inf" are none.
bool number_word(const char* w) {
    if (w[0] == '\0' || std::strcmp(w, "-") == 0) return true;
    char* end = nullptr;
    const double d = std::strtod(w, &end);
    return end != w && *end == '\0' && std::isfinite(d);
}

// Reads the rows of the file into levels. false (with a message) when a
// section holds too many. A value word that is no number is missing, with
// a warning naming it.
bool read_levels(int fd, const char* name, Reading& rd) {
    RAW_report rep;
    std::memset(&rep, 0, sizeof rep);
    for (int statnum = 0;; statnum++) {
        int got = RAW_read(fd, &rep, RAW_field_code(1), &statnum);
        if (got == -1) break;
        if (got != 1) continue;  // the end of a row
        int field = rep.type;
        const char* fname = field >= 0 ? RAW_get_field_name(fd, RAW_field_code(field + 7)) : nullptr;
        MESS_print(M_DEBUG_C, "%d %d %s %f %f %d %s = %f %s\n", static_cast<int>(rd.sm.size()) - 1,
                   static_cast<int>(rd.wm.size()) - 1, rep.id, rep.lat, rep.lon, field, fname != nullptr ? fname : "",
                   rep.value[0], rep.data);
        // Only the five value columns carry a level; a row without values
        // or with extra columns adds nothing more.
        if (field < 2 || field > 6) continue;
        if (stricmp(rep.id, "sfc") == 0) rd.sfc_p = rep.lat;
        if (field == 2 && !start_level(rd, rep.id)) {
            MESS_print(M_ERROR, "THERM_read_raw: %s has more than %d levels in its %s section\n", name,
                       THERM_MAX_LEVELS, rd.wind ? "wind" : "significant-level");
            return false;
        }
        if (rd.cur == nullptr) continue;  // values before the first level
        rd.cur->p = rep.lat;
        float UPA_level::*const fields[] = {&UPA_level::h, &UPA_level::t, &UPA_level::td, &UPA_level::dir,
                                             &UPA_level::spd};
        static const char* const kNames[] = {"height", "temperature", "dew point", "direction", "speed"};
        if (!number_word(rep.data)) {
            MESS_print(M_ERROR, "THERM_read_raw: %s: %s \"%s\" of level %s is no number, taken as missing\n", name,
                       kNames[field - 2], rep.data, rep.id);
            rep.value[0] = ZOR_MISS_F;
        }
        rd.cur->*fields[field - 2] = rep.value[0];
    }
    return true;
}

bool usable_pressure(float p) { return known(p) && p > 0 && p <= UPA_MAX_PRES; }

// A significant level without a usable pressure has no place in the
// sounding, which is ordered, interpolated and lifted through by pressure
// (a hole there would stop the parcel's ascent): it is dropped with one
// warning naming its row (at most kDropNotes of them, then a count), and
// the rest is analysed.
constexpr int kDropNotes = 10;

void drop_levels_without_pressure(const char* name, Reading& rd) {
    size_t kept = 0;
    int dropped = 0;
    for (size_t i = 0; i < rd.sm.size(); i++) {
        const UPA_level& l = rd.sm[i];
        if (usable_pressure(l.p)) {
            rd.sm[kept] = l;
            rd.sm_label[kept] = rd.sm_label[i];
            kept++;
        } else if (++dropped > kDropNotes) {
            continue;
        } else if (known(l.p)) {
            MESS_print(M_ERROR, "THERM_read_raw: %s: significant level %s has pressure %g, out of range; the level is dropped\n",
                       name, rd.sm_label[i].c_str(), static_cast<double>(l.p));
        } else {
            MESS_print(M_ERROR, "THERM_read_raw: %s: significant level %s has no usable pressure; the level is dropped\n",
                       name, rd.sm_label[i].c_str());
        }
    }
    if (dropped > kDropNotes)
        MESS_print(M_ERROR, "THERM_read_raw: %s: %d more significant levels without a usable pressure are dropped\n",
                   name, dropped - kDropNotes);
    rd.sm.resize(kept);
    rd.sm_label.resize(kept);
}

// Values outside what the atmosphere holds become missing.
void drop_wild_levels(const char* name, Reading& rd) {
    for (UPA_level& l : rd.sm) drop_wild(name, "significant", l);
    for (UPA_level& l : rd.wm) drop_wild(name, "wind", l);
    drop_wild(name, "tropopause", rd.trop);
    drop_wild(name, "maximum-wind", rd.mwnd);
    if (!usable_pressure(rd.sfc_p)) rd.sfc_p = ZOR_MISS_F;
}

// Puts a section bottom up: the significant levels by falling pressure,
// the wind levels by rising height (by falling pressure when none has a
// height). A section written top down is turned round; one in no order is
// sorted when each of its levels has the value to sort by. false (with a
// message) when it is in no order and cannot be sorted.
bool put_in_order(const char* name, const char* what, std::vector<UPA_level>& sec, float UPA_level::*key,
                  bool rising) {
    bool up = false, down = false, all = true;
    float last = ZOR_MISS_F;
    for (const UPA_level& l : sec) {
        float v = l.*key;
        if (!known(v)) {
            all = false;
            continue;
        }
        if (known(last)) {
            up = up || v > last;
            down = down || v < last;
        }
        last = v;
    }
    bool ordered = rising ? !down : !up;
    if (ordered) return true;
    bool reversed = rising ? !up : !down;
    if (reversed) {
        std::reverse(sec.begin(), sec.end());
        return true;
    }
    if (!all) {
        MESS_print(M_ERROR, "THERM_read_raw: %s: the %s levels are out of order and not all have a %s to sort them by\n",
                   name, what, key == &UPA_level::p ? "pressure" : "height");
        return false;
    }
    std::stable_sort(sec.begin(), sec.end(), [&](const UPA_level& a, const UPA_level& b) {
        return rising ? a.*key < b.*key : a.*key > b.*key;
    });
    return true;
}

bool put_levels_in_order(const char* name, Reading& rd) {
    if (!put_in_order(name, "significant", rd.sm, &UPA_level::p, false)) return false;
    bool heights = std::any_of(rd.wm.begin(), rd.wm.end(), [](const UPA_level& l) { return known(l.h); });
    if (heights) return put_in_order(name, "wind", rd.wm, &UPA_level::h, true);
    return put_in_order(name, "wind", rd.wm, &UPA_level::p, false);
}

// Copies the levels into the analysis' own arrays and installs the
// sounding with its station, date, tropopause and maximum wind. -1 without
// memory.
int install(Reading& rd, const RAW_info& info) {
    UPA_level* sm = THERM_sm_buffer("THERM_read_raw");
    UPA_level* wm = rd.wind ? THERM_wm_buffer("THERM_read_raw") : sm;
    if (sm == nullptr || wm == nullptr) return -1;
    int sm_num = static_cast<int>(rd.sm.size());
    std::copy(rd.sm.begin(), rd.sm.end(), sm);
    int wm_num = sm_num;
    if (rd.wind) {
        wm_num = static_cast<int>(rd.wm.size());
        std::copy(rd.wm.begin(), rd.wm.end(), wm);
    }
    if (!known(rd.sfc_p)) rd.sfc_p = sm_num > 0 ? sm[0].p : ZOR_MISS_F;

    // The station is the description's first word.
    char id[THERM_ID_LEN] = "";
    std::sscanf(info.info, "%19s", id);
    THERM_set_id(id, ZOR_MISS);
    Date date;
    DATE_init(&date);
    DATE_decode_label(info.datim, &date);
    THERM_set_date(&date);
    UPA_set_datim(info.datim);
    THERM_set_trop(&rd.trop);
    THERM_set_mwnd(&rd.mwnd);
    THERM_set_data(rd.sfc_p, sm, sm_num, wm, wm_num);
    return 0;
}

}  // namespace

int THERM_read_raw(const char* filename) {
    char name[FILE_NAME_LEN];
    zor_strlcpy(name, filename != nullptr ? filename : "", sizeof name);
    RawCloser raw{-1};
    RAW_info info;
    if (open_sounding(name, raw, info) != 0) return -1;
    Reading rd;
    rd.trop = rd.mwnd = cleared();
    if (!read_levels(raw.fd, name, rd)) return -1;
    if (rd.sm.empty() && rd.wm.empty()) {
        MESS_print(M_ERROR, "THERM_read_raw: %s has no levels\n", name);
        return -1;
    }
    // Every figure of the analysis stands on the significant levels and
    // their temperatures: a sounding left without one (all dropped, only
    // wind levels, or levels without a temperature) would print empty
    // tables as if it had been analysed.
    drop_levels_without_pressure(name, rd);
    if (rd.sm.empty()) {
        MESS_print(M_ERROR, "THERM_read_raw: %s has no significant level with a usable pressure; it is not analysed\n",
                   name);
        return -1;
    }
    drop_wild_levels(name, rd);
    if (UPA_temp_levels(rd.sm.data(), static_cast<int>(rd.sm.size())) == 0) {
        MESS_print(M_ERROR, "THERM_read_raw: %s has no significant level with a temperature; it is not analysed\n",
                   name);
        return -1;
    }
    if (!put_levels_in_order(name, rd)) return -1;
    // Heights the file leaves out are integrated from the lowest known
    // one, as for a sounding merged from a report.
    UPA_calc_height(rd.sm.data(), static_cast<int>(rd.sm.size()));
    return install(rd, info);
}

int UPA_calc_layer(VAR_data* var, RAW_data* data) {
    if (var == nullptr || data == nullptr) return 0;
    data->value[0] = UPA_layer_mean(var);
    return 0;
}
