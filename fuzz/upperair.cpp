// Upper-air files in their forms (coded text 1 and 2, own text 3 to 5,
// netCDF 11 and 12, and sounding raw files), their stations listed, read,
// printed and written again, and the sounding analysis of what they give,
// with the analysed sounding written as a raw file named after its station
// (whose id comes from the file).
//
// Input: one byte choosing the type every station is copied to (1 to 5,
// 11, 12, 41, 51), then the file.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/date.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "fuzz/common.h"
#include "station/raw_sound.h"
#include "upperair/thm_tool.h"
#include "upperair/ua_read.h"
#include "upperair/ua_read_internal.h"
#include "upperair/ua_tool.h"

namespace {

constexpr int kCopyTypes[] = {1, 2, 3, 4, 5, 11, 12, 41, 51};
constexpr int kMaxStations = 60;
constexpr int kAnalysed = 2;

void analyse() {
    THERM_calc();
    THERM_indices();
    THERM_sig_table();
    THERM_wind_table();
    THERM_wind();
    THERM_storm_table();
    THERM_out_raw();
}

void copy_to(int type, const UPA_report* reports, int num) {
    int t = type;
    const std::string out = fz::path("copy.upa");
    const int fd = UPA_open(out.c_str(), 1, &t);
    if (fd < 0) return;
    UPA_info info;
    std::memset(&info, 0, sizeof info);
    std::snprintf(info.datim, sizeof info.datim, "%s", UPA_get_datim());
    UPA_get_date(&info.date);
    if (UPA_putinfo(fd, &info) == 0) {
        for (int i = 0; i < num; i++) {
            UPA_report r = reports[i];
            int statnum = i;
            if (UPA_write(fd, &r, UPA_REQ_ALL, &statnum) != 0) break;
        }
    }
    UPA_close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    const int copy_type = kCopyTypes[in.take() % std::size(kCopyTypes)];
    const std::string file = fz::put("sounding.upa", in.data, in.size);
    // The analysed sounding is written as a raw file of the convention
    // "upa_snd", named by its station.
    RES_put("out_file", "raw");
    UPA_in_file();

    if (in.size >= 6 && std::memcmp(in.data, "ZORRAW", 6) == 0) {
        if (THERM_read_raw(file.c_str()) == 0) analyse();
        return 0;
    }
    if (UPA_open_file(file.c_str()) != 1) return 0;
    UPA_list_stations();
    UPA_rewind_file();
    auto reports = std::make_unique<UPA_report[]>(kMaxStations);
    int num = 0;
    while (num < kMaxStations) {
        UPA_initialize(&reports[num]);
        reports[num].type = 0;
        if (UPA_read_station(&reports[num]) != 0) break;
        UPA_print_report(M_DEBUG_A, &reports[num]);
        num++;
    }
    // The first stations by id, as the analysis finds them. In a text file
    // a station read in turn is found by its id: the search passes over
    // malformed records as reading in turn does.
    const bool text = UPA_file_type() >= 1 && UPA_file_type() <= 5;
    for (int i = 0; i < num && i < kAnalysed; i++) {
        UPA_rewind_file();
        auto r = std::make_unique<UPA_report>();
        UPA_initialize(r.get());
        r->type = 0;
        if (reports[i].id[0] == '\0') continue;
        if (UPA_get_station(reports[i].id, r.get()) != 1) {
            if (text) fz::fail("station %s, read in turn as number %d, is not found by its id", reports[i].id, i);
            continue;
        }
        if (UPA_merge_report(r.get()) != 1) continue;
        THERM_set_id(r->id, r->wmo);
        Date date;
        UPA_get_date(&date);
        THERM_set_date(&date);
        analyse();
    }
    UPA_close_file();
    copy_to(copy_type, reports.get(), num);
    return 0;
}
