// snd_anal: analyses one sounding and prints the analysis.
//
//   snd_anal [options] FILE
//
// FILE is an upper-air file of any readable type, whose station is given by
// -identifier (id or WMO number), or a sounding raw file ("ZORRAW"), which
// holds one sounding. The report is merged, analysed and printed: the
// indices with their risk words, the significant-level table, the wind
// table, the wind parameters and the storm table. Options are the usual
// resources:
//   -identifier STATION   the station of an upper-air file
//   -message MASK         the message mask (level words, see the README)
//   -plot_param WORDS     "par=..." parcel words and "page"/"nopage"
//   -out_file WORDS       also write the analysed sounding as a raw file
//                         ("raw" for the naming convention "upa_snd",
//                         "raw:NAME" for the convention or file NAME)
//   -file_path DIR        where "upa.cty" and "name_conv" are found
//   -raw_path DIR         the directory of the "upa_snd" convention
//   -batch                never pause between pages
// Between pages the analysis waits for Return unless "nopage" or -batch is
// given. The exit status is 0 when done and 1 for a file or station that
// cannot be read, a report without levels or a raw file that cannot be
// written, 2 for a usage error (no file, an unknown option).
#include <cstdio>
#include <cstring>
#include <memory>

#include "driver/zor_init.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "tool_usage.h"
#include "station/raw_sound.h"
#include "upperair/thm_tool.h"
#include "upperair/ua_tool.h"

namespace {

res_type res_key[] = {RES_help,      RES_batch,    RES_message,    RES_file_path,  RES_raw_path, RES_city_file,
                      RES_name_conv, RES_in_file,  RES_out_file,   RES_plot_param, RES_identifier, RES_null};
res_type res_pos[] = {RES_filename, RES_null};

bool given(const char* res) { return res != nullptr && res[0] != '\0'; }

// 1 for a sounding raw file (magic "ZORRAW"), 0 for another file (a FIFO
// or a device too, which looking at would consume), -1 when the file
// cannot be read.
int raw_kind(const char* file) {
    if (FILE_is_fifo(file) || FILE_is_device(file)) return 0;
    FILE* f = FILE_open(file, "r");
    if (f == nullptr) return -1;
    char magic[7] = "";
    size_t n = std::fread(magic, 1, 6, f);
    std::fclose(f);
    return n == 6 && std::strcmp(magic, "ZORRAW") == 0 ? 1 : 0;
}

// Merges the station's report of an upper-air file into the analysis.
bool from_upper_air(const char* file) {
    const char* station = RES_get("identifier");
    if (!given(station)) {
        MESS_print(48, "snd_anal: give the station of %s with -identifier\n", file);
        return false;
    }
    if (UPA_open_file(file) != 1) return false;
    auto report = std::make_unique<UPA_report>();
    UPA_initialize(report.get());
    report->type = 0;
    int found = UPA_get_station(station, report.get());
    UPA_close_file();
    if (found != 1) return false;
    if (UPA_merge_report(report.get()) != 1) {
        MESS_print(48, "snd_anal: station %s of %s has no sounding to analyse\n", station, file);
        return false;
    }
    THERM_set_id(report->id, report->wmo);
    Date date;
    UPA_get_date(&date);
    THERM_set_date(&date);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    if (RES_init(argc, argv, res_key, res_pos) != 1) ZOR_exit(1);
    // An option that names no resource is refused with the list of the
    // tool's options.
    const char* unknown = tool::unknown_resource_option();
    if (FLAG_help() || unknown != nullptr) {
        if (unknown != nullptr) MESS_print(M_ERROR, "%s: Unknown option -%s\n", argv[0], unknown);
        MESS_print(15, "%s: analyses a sounding of an upper-air file or a sounding raw file\n", argv[0]);
        RES_help_print(argv[0], res_key, res_pos);
        ZOR_exit(unknown != nullptr ? 2 : 0);
    }
    // The input naming convention (resource in_file) starts the file-name
    // keys that the station's key joins later.
    UPA_in_file();
    const char* file = RES_get("filename");
    if (!given(file)) {
        MESS_print(48, "usage: %s [-identifier STATION] [-message MASK] [-plot_param WORDS] [-out_file WORDS] FILE\n",
                   argv[0]);
        ZOR_exit(2);
    }
    int kind = raw_kind(file);
    if (kind == -1) {
        MESS_print(48, "Unable to open file:%s\n", file);
        ZOR_exit(1);
    }
    if (kind == 1) {
        if (THERM_read_raw(file) != 0) ZOR_exit(1);
    } else if (!from_upper_air(file)) {
        ZOR_exit(1);
    }

    THERM_calc();
    THERM_indices();
    THERM_sig_table();
    THERM_wind_table();
    THERM_wind();
    THERM_storm_table();
    if (given(RES_get("out_file")) && THERM_out_raw() != 1) ZOR_exit(1);
    ZOR_exit(0);
}
