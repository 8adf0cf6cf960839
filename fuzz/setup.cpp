// Set-up files: defaults files taken by the program's start (the program's
// resources, their conversions, the plot domain they give) and the naming
// conventions with the names their templates make.
//
// Input: one byte choosing what the file is, then the file:
//   0 a defaults file found in the working folder ("."): nobody chose it;
//   1 a defaults file the user names ($zordefault);
//   2 a naming-convention file ("name_conv"), whose types name files of a
//     date; its last line is also taken as the value of the keys.
// Oracles: a defaults file nobody chose never gives the device a command
// (whatever its line: quotes, patterns, a colon, a continued line); a
// key's value never leads a name out of the folder its template gives
// (no "." or ".." folder, nothing outside the folder).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/zormos_keys.h"
#include "foundation/date.h"
#include "foundation/device.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/resrc.h"
#include "fuzz/common.h"
#include "map/region.h"

namespace {

void defaults(std::string_view text, bool chosen) {
    // A defaults file of "." is read from the working folder.
    fz::InFolder here;
    if (chosen) {
        setenv("zordefault", fz::put("zor.cfg", text).c_str(), 1);
    } else {
        fz::put(".zordef", text);
        unsetenv("zordefault");
    }
    char prog[] = "zormos", batch[] = "-ba";
    char* argv[] = {prog, batch, nullptr};
    RES_init(2, argv, zormos_keys, zormos_positional);
    unsetenv("zordefault");
    FLAG_set_batch(1);
    const char* device = RES_get("device");
    if (!chosen && device != nullptr && DEV_value_runs_command(device))
        fz::fail("a defaults file in the working folder gives the device the command \"%s\"", device);
    const char* conn = nullptr;
    RES_getval("device", (char*)&conn, CV_device);
    Domain d;
    DOM_init(&d);
    DOM_get_region(&d, 4);
}

// The templates a key's value is put into, each under a folder resource.
const char* const kTemplates[] = {"@%R/%i_%y%m%d%h.snd", "@%R/%1i%1i/%i_%y%m%d%h.snd", "@%R/%3i/%2i%x.raw",
                                  "@%G/%x%y%m%d%6h_%f_%v.grd", "@%R/%i", "@%R/%8i/%v"};

void check_inside(const char* name, const std::string& folder, const std::string& key) {
    const std::string n = name;
    if (n.empty()) return;
    if (n.compare(0, folder.size() + 1, folder + "/") != 0)
        fz::fail("key \"%s\" makes the name \"%s\", outside %s", key.c_str(), name, folder.c_str());
    size_t i = folder.size() + 1;
    while (i <= n.size()) {
        size_t j = n.find('/', i);
        if (j == std::string::npos) j = n.size();
        const std::string part = n.substr(i, j - i);
        if (part == "." || part == "..")
            fz::fail("key \"%s\" makes the name \"%s\", with a folder \"%s\"", key.c_str(), name, part.c_str());
        i = j + 1;
    }
}

void conventions(std::string_view text) {
    fz::put("name_conv", text);
    RES_put("file_path", fz::dir().c_str());
    const std::string raw = fz::path("raw"), grid = fz::path("grid");
    RES_put("raw_path", raw.c_str());
    RES_put("grid_path", grid.c_str());
    // The last line is the keys' value.
    std::string key(text.substr(text.rfind('\n') == std::string_view::npos ? 0 : text.rfind('\n') + 1));
    if (key.size() > 40) key.resize(40);
    for (char k : {'i', 'x', 'v', 'f', 'l'}) FILE_set_key(k, key.c_str());
    Date date;
    DATE_init(&date);
    date.year = 2024, date.month = 5, date.day = 15, date.hour = 12, date.min = 0, date.sec = 0;
    char out[FILE_NAME_LEN];
    for (const char* type : {"mos_dat", "mos_raw", "mos_grd", "grd_zor", "upa_snd", "raw_grd", "grib", "sfc_cvt"}) {
        FILE_expand(type, &date, out);
        FILE_set_name(type);
        FILE_set_date(&date, out);
        FILE_set_file("26121000", out);
    }
    // The first selection of a convention empties the keys: they are set
    // again for the templates.
    for (char k : {'i', 'x', 'v', 'f', 'l'}) FILE_set_key(k, key.c_str());
    for (const char* t : kTemplates) {
        if (FILE_expand(t, &date, out) < 0) continue;
        check_inside(out, t[2] == 'R' ? raw : grid, key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    const int kind = in.take() % 3;
    if (kind == 2)
        conventions(in.text());
    else
        defaults(in.text(), kind == 1);
    return 0;
}
