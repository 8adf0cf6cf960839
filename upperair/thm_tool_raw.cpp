// Sounding raw files: the current sounding written as a raw station file
// whose records are its levels (label, pressure, height, temperature, dew
// point, direction, speed). The station layer reads them back
// (station/raw_sound.cpp).
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"
#include "upperair/thm_tool.h"
#include "upperair/thm_tool_internal.h"
#include "upperair/ua_tool.h"

namespace {

bool known(float x) { return x != ZOR_MISS_F; }

// The naming convention of the output: "upa_snd" unless a word of out_file
// names another; "gif" words are for the image, "raw" alone is "upa_snd"
// and "raw:NAME" is NAME.
std::string output_convention() {
    std::string conv = "upa_snd";
    int n = 0;
    char** words = nullptr;
    RES_getvals("out_file", &n, &words);
    for (int i = 0; i < n; i++) {
        const char* w = words[i];
        if (w == nullptr || w[0] == '\0' || strnicmp(w, "gif", 3) == 0) continue;
        if (strnicmp(w, "raw", 3) == 0)
            conv = std::strlen(w) <= 4 ? "upa_snd" : w + 4;
        else
            conv = w;
    }
    free_parsed_array(n, words);
    return conv;
}

void write_row(FILE* f, const char* label, const UPA_level& l) {
    std::fprintf(f, "%s%4.0f ", label, l.p);
    if (known(l.h)) std::fprintf(f, "%5.0f ", l.h); else std::fputs("    - ", f);
    if (known(l.t)) std::fprintf(f, " %5.1f ", l.t); else std::fputs("     - ", f);
    if (known(l.td)) std::fprintf(f, "%5.1f ", l.td); else std::fputs("    - ", f);
    if (known(l.dir)) std::fprintf(f, "%4.0f ", l.dir); else std::fputs("   - ", f);
    if (known(l.spd)) std::fprintf(f, "%3.0f", l.spd); else std::fputs("  - ", f);
    std::fputc('\n', f);
}

}  // namespace

int THERM_out_raw() {
    FILE_set_name(output_convention().c_str());
    char name[FILE_NAME_LEN] = "";
    Date date = *THERM_get_date();
    // A name too long to be made is refused whole (empty, it would be the
    // standard output).
    FILE* out = FILE_set_date(&date, name) >= 0 ? FILE_open_out(name, "w") : nullptr;
    if (out == nullptr) {
        MESS_print(M_WARN, "THERM_out_raw: Unable to open output file: %s\n", name);
        return 0;
    }
    char label[80] = "";
    DATE_make_label(&date, label);
    std::fprintf(out, "ZORRAW\n%s\n!%s Sounding\n", label, THERM_get_id());
    std::fputs(" Lev   P     H     T     Td    Dir Spd $\n", out);

    UPA_level* sm = THERM_get_SM();
    int sm_num = THERM_get_SM_num();
    UPA_level* wm = THERM_get_WM();
    int wm_num = THERM_get_WM_num();
    UPA_calc_wind(sm, sm_num, wm, wm_num);
    float sfc_p = THERM_get_sfc()->p;
    char buf[16];
    for (int i = 0; i < sm_num; i++) {
        std::snprintf(buf, sizeof buf, "%4d ", i);
        write_row(out, sm[i].p == sfc_p ? " SFC " : buf, sm[i]);
    }
    for (int i = 0; i < wm_num; i++) {
        std::snprintf(buf, sizeof buf, "%4d ", i);
        write_row(out, i == 0 ? "WIND " : buf, wm[i]);
    }
    if (known(THERM_get_trop()->p)) write_row(out, "TROP ", *THERM_get_trop());
    if (known(THERM_get_mwnd()->p)) write_row(out, "MWND ", *THERM_get_mwnd());
    std::fputc('\n', out);
    // A file that did not take every byte is told and left as it was.
    if (FILE_close_out(out, "THERM_out_raw", 1) != 0) return 0;
    MESS_print(M_MESS_B, "Written raw file to: %s\n", name);
    return 1;
}
