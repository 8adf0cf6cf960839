// The table of print colours and dash patterns.
#include "graphics/gks_pens.h"

#include "graphics.h"

namespace {

// G_PRINT_COLR_MIN onwards.
constexpr GKS_print_colr print_colrs[] = {
    {0, 0},    {0, 2},    {0, 4},     // black
    {1, 0},    {1, 2},    {1, 4},     // white
    {0.7f, 0}, {0.7f, 2}, {0.7f, 4},  // light gray
};
static_assert(sizeof print_colrs / sizeof print_colrs[0] == G_PRINT_COLR_MAX - G_PRINT_COLR_MIN + 1);

// Line types 2 to 5.
constexpr int FIRST_DASHED = 2;
constexpr GKS_dash dashes[] = {
    {1, {6}, 2, 5},
    {2, {3, 6}, 5, 8},
    {4, {6, 6, 3, 6}, 6, 10},
    {1, {2}, 2, 1},
};

}  // namespace

const GKS_print_colr* gks_print_colr(int ind) {
    if (ind < G_PRINT_COLR_MIN || ind > G_PRINT_COLR_MAX) return nullptr;
    return &print_colrs[ind - G_PRINT_COLR_MIN];
}

const GKS_dash* gks_dash(int type) {
    int i = type - FIRST_DASHED;
    if (i < 0 || i >= (int)(sizeof dashes / sizeof dashes[0])) return nullptr;
    return &dashes[i];
}
