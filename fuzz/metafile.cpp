// Text metafiles played back: onto a PostScript, HP-GL or metafile page,
// whole or into a map's transformation, as map_plot and the map lists play
// them; a metafile written by the playing is played again.
//
// Input: one byte (bits 0-1: the device: PostScript, HP-GL, metafile,
// PostScript in colour; bit 2: played into a map), then the file.
#include <string>

#include "fuzz/common.h"
#include "graphics/gks_meta.h"
#include "map/maptran.h"
#include "map/region.h"

namespace {

const char* const kDevices[] = {"p", "h", "m", "p,color"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    const uint8_t pick = in.take();
    const std::string file = fz::put("picture.meta", in.data, in.size);
    Glim win;
    gmeta_ws_win(file.c_str(), &win);
    if (!fz::open_ws(kDevices[pick & 3])) return 0;
    if ((pick & 4) != 0) {
        Domain d;
        DOM_init(&d);
        DOM_decode("40,-100,25,17,1", &d);
        MAP_setup(&d);
        gread_metafile_on_map(file.c_str(), 2);
    } else {
        gread_metafile(file.c_str());
    }
    fz::close_ws();
    // What the metafile device wrote plays again.
    if ((pick & 3) == 2 && fz::open_ws("p")) {
        gread_metafile(fz::path("out.meta").c_str());
        fz::close_ws();
    }
    return 0;
}
