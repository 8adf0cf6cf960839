// upa_file: lists, prints and copies the soundings of an upper-air file.
//
//   upa_file FILE                 the file's date and its stations
//   upa_file FILE STATION         the station's report (identifier or WMO
//                                 number)
//   upa_file -to TYPE OUT FILE    every station of FILE written to OUT as a
//                                 file of TYPE (1 to 5, 11, 12, 41 or 51)
//
// The type of FILE is detected. The exit status is 0 when done, 1 when the
// file does not open, is of no known layout or holds no station, or the
// station is not found, 2 for a usage error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/zor_init.h"
#include "foundation/mess.h"
#include "upperair/ua_read.h"
#include "upperair/ua_tool.h"
#include "tool_usage.h"

namespace {

int usage(const char* prog, bool asked = false) {
    std::fprintf(asked ? stdout : stderr, "usage: %s FILE [STATION]\n       %s -to TYPE OUT FILE\n", prog, prog);
    return asked ? 0 : 2;
}

int copy(int type, const char* out, const char* in) {
    if (UPA_open_file(in) != 1) return 1;
    UPA_info info;
    std::memset(&info, 0, sizeof info);
    std::snprintf(info.datim, sizeof info.datim, "%s", UPA_get_datim());
    UPA_get_date(&info.date);
    if (info.date.year != -9999 && info.date.month != -9999 && info.date.day != -9999 && info.date.hour != -9999)
        std::snprintf(info.file, sizeof info.file, "%02d%02d%02d%02d", info.date.year % 100, info.date.month,
                      info.date.day, info.date.hour);
    // Read all first: the layer holds one file at a time.
    std::vector<std::unique_ptr<UPA_report>> reports;
    for (;;) {
        auto r = std::make_unique<UPA_report>();
        r->type = 0;
        if (UPA_read_station(r.get()) != 0) break;
        reports.push_back(std::move(r));
    }
    UPA_close_file();
    const int num = static_cast<int>(reports.size());
    if (num == 0) {
        std::fprintf(stderr, "upa_file: %s holds no station; %s is not written\n", in, out);
        return 1;
    }
    int t = type;
    errno = 0;
    int fd = UPA_open(out, 1, &t);
    if (fd < 0 || UPA_putinfo(fd, &info) != 0) {
        const int err = errno;
        std::fprintf(stderr, "Unable to write %s as type %d%s%s\n", out, type, err != 0 ? ": " : "",
                     err != 0 ? std::strerror(err) : "");
        return 1;
    }
    for (int i = 0; i < num; i++) {
        int statnum = i;  // the record number of the netCDF types
        errno = 0;
        if (UPA_write(fd, reports[i].get(), 30, &statnum) != 0) {
            // The file is left unfinished: the run's end removes it.
            const int err = errno;
            std::fprintf(stderr, "Unable to write %s: station %d was not written%s%s\n", out, i + 1,
                         err != 0 ? ": " : "", err != 0 ? std::strerror(err) : "");
            return 1;
        }
    }
    if (UPA_close(fd) != 0) return 1;  // told, and no cut file left
    std::printf("%d stations written to %s\n", num, out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    if (argc >= 2 && std::strcmp(argv[1], "-to") == 0) {
        if (argc != 5 || tool::option_word(argv[3]) || tool::option_word(argv[4])) return usage(argv[0]);
        return copy(std::atoi(argv[2]), argv[3], argv[4]);
    }
    if (argc > 1 && tool::asks_help(argv[1])) return usage(argv[0], true);
    if (argc < 2 || argc > 3 || tool::option_word(argv[1])) return usage(argv[0]);
    if (UPA_open_file(argv[1]) != 1) return 1;
    if (argc == 2) {
        UPA_list_stations();
        // A file without one station that can be read is empty.
        UPA_rewind_file();
        auto first = std::make_unique<UPA_report>();
        first->type = 0;
        const bool any = UPA_read_station(first.get()) == 0;
        UPA_close_file();
        if (!any) std::fprintf(stderr, "%s: %s holds no station\n", argv[0], argv[1]);
        return any ? 0 : 1;
    }
    auto report = std::make_unique<UPA_report>();
    report->type = 0;
    int found = UPA_get_station(argv[2], report.get());
    if (found == 1) UPA_print_report(0xF000, report.get());
    UPA_close_file();
    return found == 1 ? 0 : 1;
}
