// mos_table: prints the MOS table of one station from a bulletin file.
//
//   mos_table [-full] [-dash] FILE STATION [MODEL [YYYYMMDDHH]]
//
// MODEL is a model word (ngm, eta, nam, avn, gfs, mrf, gfsx for surface
// MOS; ngm_ua, eta_ua, nam_ua for upper-air MOS; mrfx for extended-range
// MOS); the default is gfs. The valid times of the table count from the
// reference time YYYYMMDDHH, by default the date on the station's
// "... MOS GUIDANCE MM/DD/YYYY HHMM UTC" line. -full prints every column of
// a surface table (else every other one), -dash prints missing values as
// dashes. The exit status is 0 when the station was found, 1 when not, 2
// for a usage error.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "bulletins/mos_input.h"
#include "bulletins/mos_model.h"
#include "bulletins/mos_print.h"
#include "bulletins/mos_read.h"
#include "bulletins/par_tool.h"
#include "driver/zor_init.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/zstring.h"
#include "tool_usage.h"

namespace {

int usage(const char* prog, bool asked = false) {
    std::fprintf(asked ? stdout : stderr, "usage: %s [-full] [-dash] FILE STATION [MODEL [YYYYMMDDHH]]\n", prog);
    return asked ? 0 : 2;
}

// The date of the station's guidance line, as "MM/DD/YY[YY] HHMM". Lines
// end at a newline or a carriage return (CR-only bulletins too).
bool date_from_file(const char* file, const char* station, Date* date) {
    FILE* f = std::fopen(file, "r");
    if (f == nullptr) return false;
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Feeds put blanks, control characters or marks such as "^^"
        // before a station id.
        const char* p = line.c_str();
        while (*p != '\0' && !std::isalnum((unsigned char)*p)) p++;
        size_t n = std::strlen(station);
        if (strnicmp(p, station, (int)n) != 0 || !std::isspace((unsigned char)p[n])) continue;
        const char* g = std::strstr(p, "GUIDANCE");
        // Read as the plotting program reads it: two-digit years by the
        // date rules, dates that no calendar has refused.
        if (g != nullptr && MOS_guidance_date(g + 8, date) == 1) return true;
    }
    return false;
}

bool date_from_arg(const char* arg, Date* date) {
    int y, m, d, h;
    if (std::strlen(arg) != 10 || std::sscanf(arg, "%4d%2d%2d%2d", &y, &m, &d, &h) != 4)
        return false;
    DATE_init(date);
    date->year = y;
    date->month = m;
    date->day = d;
    date->hour = h;
    date->min = 0;
    date->sec = 0;
    return DATE_known(date) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    bool full = false, dash = false;
    int a = 1;
    for (; a < argc && argv[a][0] == '-' && argv[a][1] != '\0'; a++) {
        if (std::strcmp(argv[a], "-full") == 0)
            full = true;
        else if (std::strcmp(argv[a], "-dash") == 0)
            dash = true;
        else
            return usage(argv[0], tool::asks_help(argv[a]));
    }
    if (argc - a < 2 || argc - a > 4) return usage(argv[0]);
    const char* given = argv[a];
    const char* station = argv[a + 1];
    const char* model = argc - a > 2 ? argv[a + 2] : "gfs";
    const MOS_model* m = MOS_model_of_word(model);
    if (m == nullptr) {
        std::fprintf(stderr, "%s: unknown model %s\n", argv[0], model);
        return 2;
    }
    Date date;
    DATE_init(&date);
    if (argc - a > 3 && !date_from_arg(argv[a + 3], &date)) {
        std::fprintf(stderr, "%s: reference time must be YYYYMMDDHH: %s\n", argv[0], argv[a + 3]);
        return 2;
    }
    // The standard input ("-") or a FIFO is read once and kept, so that
    // the date search and the decoder both read it whole.
    char file[FILE_NAME_LEN];
    if (MOS_input_file(given, file) != 1) return 1;
    const bool dated = argc - a > 3 || date_from_file(file, station, &date);

    // Only the tables and errors are printed.
    MESS_set(0, 0);
    if (full) {
        // The printer takes "full" from the model selection; its naming
        // convention is not used here.
        RES_put("parameter", "full");
        MOS_in_file();
    }
    MESS_set(1, 15 | 0x30);
    if (dash) MOS_set_miss_dash();
    FLAG_set(FL_in_kind, m->code);
    PAR_set_in_file("");
    FILE_set_filename(file);

    // The reports outlive the search: the table is printed after the
    // warning about its date.
    static MOS_report sfc;
    static MOSU_report upa;
    static MOSM_report ext;
    int found = 0;
    if (m->kind == MOS_KIND_UPPER_AIR)
        found = MOSU_get_station(&date, station, &upa);
    else if (m->kind == MOS_KIND_EXTENDED)
        found = MOSM_get_station(&date, station, &ext);
    else
        found = MOS_get_station(&date, station, &sfc);
    if (!found) {
        std::fprintf(stderr, "%s: station %s not found in %s (model %s)\n", argv[0], station,
                     MOS_input_shown(given), model);
        return 1;
    }
    if (!dated)
        std::fprintf(stderr, "%s: no guidance date for %s in %s; valid times are not shown (give the run as "
                     "YYYYMMDDHH)\n", argv[0], station, MOS_input_shown(given));
    if (m->kind == MOS_KIND_UPPER_AIR)
        MOSU_print(&date, &upa);
    else if (m->kind == MOS_KIND_EXTENDED)
        MOSM_print(&date, &ext);
    else
        MOS_print(&date, &sfc);
    return 0;
}
