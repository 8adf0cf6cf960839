// The table of grid file kind words and the input and output kind slots.
#include "foundation/grid_kind.h"

#include <cstring>

#include "foundation/flag.h"
#include "foundation/reset_internal.h"
#include "foundation/zstring.h"

namespace {

// Longer words before the words they begin with.
constexpr GridKindWord kWords[] = {
    {"zorb", GridIn::none, false, GridOut::zorb, "zor", true},
    {"zor", GridIn::zor, false, GridOut::zor, "zor", true},
    {"cdf", GridIn::cdf, false, GridOut::cdf, "cdf", true},
    {"grib", GridIn::grib, true, GridOut::grib, "grib", false},
};

struct State {
    GridIn in = GridIn::none;
    GridOut out = GridOut::none;
} state;

void GRID_kind_reset_module() { state = State{}; }

// A w shorter than the word fails, as its ending NUL differs from the word's next letter.
bool begins(const char* w, const char* word) { return strnicmp(w, word, std::strlen(word)) == 0; }

}  // namespace

ZOR_RESET_REGISTER(104, GRID_kind_reset_module)

const GridKindWord* GRID_kind_word(const char* w) {
    if (w == nullptr) return nullptr;
    for (const GridKindWord& k : kWords)
        if (begins(w, k.word)) return &k;
    return nullptr;
}

const GridKindWord* GRID_in_word(const char* w, bool whole) {
    if (w == nullptr) return nullptr;
    for (const GridKindWord& k : kWords) {
        // Skipping zorb here lets an input of "zorb" go on to the zor row, which takes it as a
        // beginning; with whole set it gives NULL.
        if (k.in == GridIn::none) continue;
        const bool exact = stricmp(w, k.word) == 0;
        // For grib only the exact word counts, so "grib2" is not an input word.
        if (exact || (!whole && !k.in_whole && begins(w, k.word))) return &k;
    }
    return nullptr;
}

GridIn GRID_in_kind() { return state.in; }

void GRID_set_in_kind(GridIn kind) {
    state.in = kind;
    // The code alone does not tell the direction: 3 is GridIn::zor here but GridOut::zorb after
    // GRID_set_out_kind. GRID_in_kind and GRID_out_kind keep the two apart.
    FLAG_set(FL_grid_kind, static_cast<int>(kind));
}

GridOut GRID_out_kind() { return state.out; }

void GRID_set_out_kind(int type) {
    // The cast checks nothing: a type without an enumerator is stored and mirrored as it is.
    state.out = static_cast<GridOut>(type);
    FLAG_set(FL_grid_kind, type);
}
