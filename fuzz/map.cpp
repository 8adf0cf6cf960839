// Map line files and map lists drawn on a map domain onto a PostScript
// page: a map line file (text or binary) drawn and filled, or a map list
// file ("fi:") whose items (map line files with attributes, region blocks,
// size guards, latitude/longitude lines, list files, metafiles, raw
// station files) are drawn in every pass.
//
// Input: one byte (bits 0-1: the domain: the US, the world, a polar
// stereographic map, Mollweide's world; bit 2: the file is a map list,
// whose map line files are the project's small test maps "a.map" and
// "b.map"), then the file.
#include <cstdio>
#include <string>

#include "foundation/resrc.h"
#include "fuzz/common.h"
#include "map/maptran.h"
#include "map/region.h"
#include "plot/map.h"

namespace {

const char* const kDomains[] = {"40,-100,25,17,1", "0,0,144,72,2.5", "ps,90,0,25,17,1", "moll,0,0,0,51,26,5.2,5.2"};

// Two rings as map line text: each a header (point count, latitude and
// longitude range, offset), then its points; a count of 0 ends the file.
const char kSmallMap[] =
    "5 30 40 -100 -90 0\n40 -100\n40 -90\n30 -90\n30 -100\n40 -100\n"
    "4 45 55 10 20 0\n50 10\n55 20\n45 20\n50 10\n0 0 0 0 0 0\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    const uint8_t pick = in.take();
    RES_put("file_path", fz::dir().c_str());
    Domain d;
    DOM_init(&d);
    if (DOM_decode(kDomains[pick & 3], &d) != 1 || !fz::open_ws("p")) return 0;
    MAP_setup(&d);
    if ((pick & 4) != 0) {
        fz::put("a.map", kSmallMap);
        fz::put("b.map", kSmallMap);
        fz::put("maps.lst", in.text());
        MAP_latlon(10, 10, 0, 0);
        if (MAP_file("fi:maps.lst") == 0)
            for (int pass : {1, 4, 2}) MAP_draw(pass);
    } else {
        const std::string file = fz::put("lines.map", in.data, in.size);
        for (bool fill : {false, true}) {
            MAP_fill_cont(fill ? 1 : 0);
            FILE* f = std::fopen(file.c_str(), "rb");
            if (f == nullptr) break;
            MAP_map(f);
            std::fclose(f);
        }
    }
    fz::close_ws();
    return 0;
}
