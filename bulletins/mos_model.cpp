// The table of MOS models.
#include "bulletins/mos_model.h"

#include <cstring>
#include <iterator>

#include "foundation/start_path.h"
#include "foundation/zstring.h"

namespace {

// Heading patterns shared by the two names of a model.
constexpr const char* kEtaHeading = "(FOUS4[456789]|FOPA40|FOAK4[789])";
// Both "avn" and "gfs" use this pattern, so a heading alone cannot tell them apart; their tag
// texts, "AVN MOS" and "GFS MOS", do.
constexpr const char* kGfsHeading = "(FOPA21|FOUS2[123456]|FOAK3[789]|FOCN20)";
constexpr const char* kUaHeading = "FOUS[67]._KWNO";

// Values are matched to the fields of MOS_model by position, and many neighbours are plain ints,
// so two swapped numbers still compile. Where steady equals the column count, as in "ngm" with 19
// and 19, late_step stays 0.
const MOS_model kModels[] = {
    // word, code, kind, heading, tag, columns, late, first, step, steady, late step, normals,
    // layout, snow, type, products
    {"ngm", MOS_NGM, MOS_KIND_SURFACE, "(FOUS14|FOAK2[56789])", "NGM MOS", 19, 19, 6, 3, 19, 0, 0,
     MOS_LAYOUT_NGM, true, true, "NGM MOS: FOUS14, FOAK25-29"},
    {"ngm_ua", MOS_NGM_UA, MOS_KIND_UPPER_AIR, "FO[UC][ENMW][678]", nullptr, 9, 9, 0, 6, 9, 0, 0,
     MOS_LAYOUT_NONE, false, false, "NGM upper-air MOS"},
    {"eta", MOS_ETA, MOS_KIND_SURFACE, kEtaHeading, "ETA MOS", 19, 21, 6, 3, 19, 6, 0, MOS_LAYOUT_3HOUR,
     true, false, "ETA MOS: the MET under its older name"},
    {"eta_ua", MOS_ETA_UA, MOS_KIND_UPPER_AIR, kUaHeading, nullptr, 11, 11, 0, 6, 11, 0, 0,
     MOS_LAYOUT_NONE, false, false, "ETA upper-air MOS"},
    {"nam", MOS_NAM, MOS_KIND_SURFACE, kEtaHeading, "NAM MOS", 19, 21, 6, 3, 19, 6, 0, MOS_LAYOUT_3HOUR,
     true, false, "NAM MOS: MET, FOUS44-49, FOPA40, FOAK47-49"},
    {"nam_ua", MOS_NAM_UA, MOS_KIND_UPPER_AIR, kUaHeading, nullptr, 11, 11, 0, 6, 11, 0, 0,
     MOS_LAYOUT_NONE, false, false, "NAM upper-air MOS"},
    {"avn", MOS_AVN, MOS_KIND_SURFACE, kGfsHeading, "AVN MOS", 21, 21, 6, 3, 19, 6, 0, MOS_LAYOUT_3HOUR,
     false, true, "AVN MOS: the MAV under its older name"},
    {"mrf", MOS_MRF, MOS_KIND_SURFACE, "(FEPA20|FEUS2[123456])", "MRF MOS", 15, 15, 24, 12, 15, 0, 2,
     MOS_LAYOUT_12HOUR, false, true, "MRF MOS: the MEX under its older name"},
    {"mrfx", MOS_MRFX, MOS_KIND_EXTENDED, "(FOX|FOUS20)", nullptr, 9, 9, 0, 24, 9, 0, 0, MOS_LAYOUT_NONE,
     false, false, "MRF extended-range MOS: FOUS20"},
    {"gfs", MOS_GFS, MOS_KIND_SURFACE, kGfsHeading, "GFS MOS", 21, 21, 6, 3, 19, 6, 0, MOS_LAYOUT_3HOUR,
     true, true, "GFS MOS: MAV, FOUS21-26, FOPA21, FOAK37-39"},
    // The extended GFS guidance of Alaska comes under FEAK37 to FEAK39.
    {"gfsx", MOS_GFSX, MOS_KIND_SURFACE, "(FEPA20|FEUS2[123456]|FEAK3[789])", "GFSX MOS", 15, 15, 24, 12, 15,
     0, 2, MOS_LAYOUT_12HOUR, true, true, "GFSX MOS: MEX, FEUS21-26, FEPA20, FEAK37-39"},
};

}  // namespace

// The rows are constant and live as long as the program, so callers may keep the pointer; a null
// count is allowed.
ZOR_START_PATH const MOS_model* MOS_models(int* count) {
    if (count != nullptr) *count = static_cast<int>(std::size(kModels));
    return kModels;
}

// The first row with the code wins, so a second row with the same code would never be found here.
const MOS_model* MOS_model_of_code(int code) {
    for (const MOS_model& m : kModels)
        if (m.code == code) return &m;
    return nullptr;
}

const MOS_model* MOS_model_of_word(const char* word) {
    if (word == nullptr) return nullptr;
    for (const MOS_model& m : kModels)
        if (stricmp(word, m.word) == 0) return &m;
    return nullptr;
}

// Unlike the whole-word lookup, this search heeds case: "GFS" in capitals matches no row. For
// "gfsx" the row "gfs" hits first, then "gfsx" replaces it because it begins with "gfs". A text
// holding both "ngm" and "gfs" stays with "ngm", the earlier row.
const MOS_model* MOS_model_in_text(const char* text) {
    if (text == nullptr) return nullptr;
    const MOS_model* hit = nullptr;
    for (const MOS_model& m : kModels) {
        if (std::strstr(text, m.word) == nullptr) continue;
        // A later word that contains the word found ("ngm_ua" after "ngm")
        // is the more exact name.
        if (hit == nullptr || std::strncmp(m.word, hit->word, std::strlen(hit->word)) == 0) hit = &m;
    }
    return hit;
}

// Neither m nor i is checked, so m must not be null. For "gfs", column 18 is still evenly spaced:
// 6 + 3 * 18 = hour 60.
int MOS_model_hour(const MOS_model* m, int i) {
    if (i < m->steady) return m->first_hour + m->step * i;
    // Counts on from the last steady column, steady - 1: "gfs" column 19 is 60 + 6 * 1 = 66 and
    // column 20 is 72. With a late_step of 0, later columns repeat the last steady hour.
    return m->first_hour + m->step * (m->steady - 1) + m->late_step * (i - m->steady + 1);
}
