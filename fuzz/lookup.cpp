// Lookup files under file_path, each read by the call the program reads it
// with, and the texts they turn into used: the variable, model and source
// tables, the units rules, the GRIB2 parameter table, the product table
// ("parse.lup"), the variable and forecast-time menus, colour tables, city
// databases, region files, the weather-symbol file (its symbols drawn),
// contour level files, and the variable text of the command line.
//
// Input: one byte choosing the kind (the order of kKinds), then the file
// (or the text). The file takes the place of its lookup file in a lookup
// folder whose other files are the project's own.
#include "fuzz/common.h"
#include "fuzz/readers.h"

namespace {

const char* const kKinds[] = {"variable.lup", "mod_name.lup", "source.lup", "units.lup", "grib2_var.lup",
                              "parse.lup",    "zormos.var",   "zormos.tim", "zor.clr",   "sao.cty",
                              "zor.reg",      "wx.smb",       "levels",     "variable"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    const fz::TextReader* r = fz::text_reader(kKinds[in.take() % std::size(kKinds)]);
    if (r != nullptr) r->read(in.text());
    return 0;
}
