// Draws station items, or the city database, on a map through the station
// value drawing, into a text metafile or a PostScript file.
//
//   stn_draw DEVICE OUTPUT ITEMS [name=value ...]
//
// DEVICE is "meta" (text metafile) or "ps" (PostScript); OUTPUT the file
// written. The name=value arguments set resources (plot_format, plot_param,
// con_base, con_interval, color_data, plot_scale, identifier, city_file,
// file_path, color_fill ...); the resource "domain" names the map domain
// (a domain text, default "ll,40,-100,41,21,0.5,0.5"), "stat_prior" the
// station priority threshold.
//
// ITEMS is "cities" to draw the city database (CTY_plot), or a file of
// station items, one a line: latitude longitude type value0 value1 text
// format, where type is a plot type word or code and "-" stands for a
// missing value or an empty text; blank lines and lines that begin with
// '#' are passed over. Prints "drawn N" (the items drawn), or "drawn the
// city database", at the end; exit status 1 for bad arguments or a file
// (the items or the city database) that cannot be read or holds no item,
// or an output that cannot be written whole; a file that the items or the
// city database fail leaves OUTPUT as it was.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/zor_init.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/resrc.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "graphics/colors.h"
#include "map/maptran.h"
#include "map/region.h"
#include "bulletins/cty_read.h"
#include "station/cty_plt.h"
#include "station/raw_plt.h"
#include "station/raw_tool.h"
#include "variables/var_tool.h"
#include "tool_usage.h"

namespace {

int usage(bool asked = false) {
    return tool::usage("usage: stn_draw meta|ps OUTPUT cities|ITEMS [name=value ...]\n", asked, 1);
}

float number(const std::string& s) { return s == "-" ? -9999.0f : std::strtof(s.c_str(), nullptr); }
std::string text(const std::string& s) { return s == "-" ? "" : s; }

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    if (argc > 1 && tool::asks_help(argv[1])) return usage(true);
    if (argc < 4 || tool::option_word(argv[2]) || tool::option_word(argv[3])) return usage();
    std::string dev = argv[1];
    if (dev != "meta" && dev != "ps") return usage();
    for (int i = 4; i < argc; i++) {
        const char* eq = std::strchr(argv[i], '=');
        if (eq == nullptr) return usage();
        RES_put(std::string(argv[i], static_cast<size_t>(eq - argv[i])).c_str(), eq + 1);
    }
    FLAG_resetplot(1);
    CLR_read_table(nullptr);

    Domain d;
    const char* dom = RES_get("domain");
    if (DOM_decode(dom != nullptr && *dom != '\0' ? dom : "ll,40,-100,41,21,0.5,0.5", &d) < 1) {
        std::fprintf(stderr, "stn_draw: bad domain\n");
        return 1;
    }

    if (gopen_gks(nullptr, 0) != 0) return 1;
    if (gopen_ws(1, argv[2], dev == "meta" ? DEV_METAFILE : DEV_POSTSCRIPT) != 0) {
        std::fprintf(stderr, "stn_draw: cannot open %s\n", argv[2]);
        return 1;
    }
    Glim vp = {0.05f, 0.95f, 0.05f, 0.95f};
    gset_vp(2, &vp);
    MAP_setup(&d);

    int drawn = 0;
    const bool cities = std::strcmp(argv[3], "cities") == 0;
    if (cities) {
        // The city database is drawn whole; one that does not open (its
        // reader says why) draws nothing and fails the run.
        int num = 0;
        const int fd = CTY_open_file("sao.cty", &num);
        if (fd < 0) {
            FILE_input_failed("the city database could not be read");
            gclose_ws(1);
            gclose_gks();
            return 1;
        }
        CTY_close(fd);
        CTY_plot();
    } else {
        // A folder, a device or an empty file holds no items.
        const char* fault = nullptr;
        if (!FILE_is_fifo(argv[3])) {
            FILE* f = FILE_open(argv[3], "r");
            fault = FILE_lookup_fault(f);
            if (f != nullptr) std::fclose(f);
        }
        std::ifstream in;
        if (fault == nullptr) in.open(argv[3]);
        if (fault != nullptr || !in) {
            std::fprintf(stderr, "stn_draw: cannot read %s: %s\n", argv[3], fault != nullptr ? fault : "it does not open");
            FILE_input_failed("the station items could not be read");
            gclose_ws(1);
            gclose_gks();
            return 1;
        }
        Gattribs attr;
        ATTRIB_init(&attr);
        ATTRIB_get("color_data", "green", &attr);
        const char* sc = RES_get("plot_scale");
        RAW_plot_init(&attr, sc != nullptr ? std::strtof(sc, nullptr) : 1);
        std::string line;
        int items = 0;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream ws(line);
            std::string lat, lon, type, v0, v1, txt, fmt;
            if (!(ws >> lat >> lon >> type >> v0 >> v1 >> txt >> fmt)) {
                std::fprintf(stderr, "stn_draw: seven fields expected: %s\n", line.c_str());
                continue;
            }
            RAW_data item;
            item.type = 1;
            RAW_data_init(&item);
            float x, y;
            MAP_tran(number(lat), number(lon), &x, &y);
            int code = VAR_dec_type(type.c_str());
            float v[2] = {number(v0), number(v1)};
            RAW_set(&item, x, y, code >= 0 ? code : std::atoi(type.c_str()), text(fmt).c_str(), text(txt).c_str(),
                    v);
            if (RAW_plot_data(&item) == 0) drawn++;
            items++;
        }
        if (items == 0) {
            std::fprintf(stderr, "stn_draw: %s holds no station item\n", argv[3]);
            FILE_input_failed("the station items could not be read");
            gclose_ws(1);
            gclose_gks();
            return 1;
        }
    }
    // A page that could not be written whole is told by the close and
    // fails the run.
    const bool written = gclose_ws(1) == 0;
    gclose_gks();
    if (!written) return 1;
    if (cities)
        std::printf("drawn the city database\n");
    else
        std::printf("drawn %d\n", drawn);
    return 0;
}
