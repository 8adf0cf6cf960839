// Draws or grids raw station files on a map, into a text metafile.
//
//   raw_map OUTPUT MODE FILE... [name=value ...]
//
// MODE is "plot" (values drawn without labels, as a map-list entry),
// "label" (with labels, as the whole-map driver), "grid" (each file
// analysed onto slot 0 of the grid table, whose values are printed) or
// "driver" (the raw-file plot driver over the files, with contours and the
// colour bar). The name=value arguments set resources; "domain" names the
// map domain (default "ll,40,-100,41,21,0.5,0.5"). Prints the corner
// labels and the range of the values drawn ("range MAX MIN"), and for
// "grid" the grid ("grid NX NY" then one line of values per row, from the
// first row). Runs in batch mode. Exit status 1 for bad arguments or an
// output that could not be written whole.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/zor_init.h"
#include "foundation/flag.h"
#include "foundation/resrc.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_x11.h"
#include "grid/grd_tool.h"
#include "graphics/colors.h"
#include "map/maptran.h"
#include "variables/plt_labl.h"
#include "plot/plt_tool.h"
#include "map/region.h"
#include "station/raw_plt.h"
#include "station/raw_plt_file.h"
#include "tool_usage.h"

namespace {

const char kUsage[] = "usage: raw_map OUTPUT plot|label|grid|driver FILE... [name=value ...]\n";

int usage() { return tool::usage(kUsage, false, 1); }

void print_labels() {
    const char* ul = PLT_get_label(PLT_LABEL_UL, 0);
    const char* ur = PLT_get_label(PLT_LABEL_UR, 0);
    std::printf("ul %s\nur %s\n", ul != nullptr ? ul : "", ur != nullptr ? ur : "");
}

}  // namespace

int main(int argc, char** argv) {
    ZOR_init();
    for (int i = 1; i < argc; i++) {
        if (tool::asks_help(argv[i])) return tool::usage(kUsage, true);
        if (tool::option_word(argv[i])) return usage();
    }
    if (argc < 4) return usage();
    std::string mode = argv[2];
    if (mode != "plot" && mode != "label" && mode != "grid" && mode != "driver") return usage();
    std::vector<std::string> files;
    for (int i = 3; i < argc; i++) {
        // name=value with a plain name sets a resource; anything else is a file.
        const char* eq = std::strchr(argv[i], '=');
        for (const char* p = argv[i]; eq != nullptr && p < eq; ++p)
            if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_') eq = nullptr;
        if (eq == nullptr || eq == argv[i]) {
            files.push_back(argv[i]);
            continue;
        }
        RES_put(std::string(argv[i], static_cast<size_t>(eq - argv[i])).c_str(), eq + 1);
    }
    if (files.empty()) return usage();
    FLAG_resetplot(1);
    FLAG_set(FL_batch, 1);  // no prompts: the tool runs without a terminal
    CLR_read_table(nullptr);
    Domain d;
    const char* dom = RES_get("domain");
    if (DOM_decode(dom != nullptr && *dom != '\0' ? dom : "ll,40,-100,41,21,0.5,0.5", &d) < 1) {
        std::fprintf(stderr, "raw_map: bad domain\n");
        return 1;
    }
    if (gopen_gks(nullptr, 0) != 0) return 1;
    if (gopen_ws(1, argv[1], DEV_METAFILE) != 0) {
        std::fprintf(stderr, "raw_map: cannot open %s\n", argv[1]);
        return 1;
    }
    Glim vp = {0.05f, 0.95f, 0.05f, 0.95f};
    gset_vp(2, &vp);
    MAP_setup(&d);
    PLT_param_decode();  // plot_param words, as opening the plot does
    if (mode == "driver") {
        std::string list;
        for (const std::string& f : files) list += (list.empty() ? "" : ",") + f;
        RES_put("filename", list.c_str());
        RAW_plot(&d);
    } else {
        for (std::string& f : files) {
            std::vector<char> spec(f.begin(), f.end());
            spec.push_back('\0');
            if (mode == "grid") {
                RAW_grid_file(spec.data(), 1);
                GRD_report* g = GRD_get_grid(0);
                if (g != nullptr && g->grid != nullptr) {
                    std::printf("grid %d %d\n", g->domain.nx, g->domain.ny);
                    for (int j = 0; j < g->domain.ny; j++) {
                        for (int i = 0; i < g->domain.nx; i++)
                            std::printf("%s%.6g", i == 0 ? "" : " ", g->grid[j * g->domain.nx + i]);
                        std::printf("\n");
                    }
                }
            } else {
                RAW_plot_file(spec.data(), mode == "label" ? 1 : 0);
            }
        }
    }
    print_labels();
    float mx, mn;
    RAW_get_range(&mx, &mn);
    std::printf("range %g %g\n", mx, mn);
    // A metafile that could not be written whole is told by the close and
    // fails the run.
    bool written = true;
    if (gchk_graphics() != 0) {
        written = gclose_ws(1) == 0;
        gclose_gks();
    }
    return written ? 0 : 1;
}
