// Contour plot settings read by the plot layer.
#include "contour/cont.h"

#include "contour/cont_internal.h"
#include "foundation/reset_internal.h"

namespace {

struct State {
    int plt_bar = 0;
    float bar_max = -9999.0f;
    float bar_min = -9999.0f;
    int skip_x = 1;
    int skip_y = 1;
    float off_x = 0.0f;
    float off_y = 0.0f;
};

State state;

}  // namespace

void CONT_reset_module() { state = State{}; }

int CONT_set_bar_range(float max, float min) {
    state.bar_max = max;
    state.bar_min = min;
    return 0;
}

int CONT_get_bar_range(float* max, float* min) {
    if (max != nullptr) *max = state.bar_max;
    if (min != nullptr) *min = state.bar_min;
    return 0;
}

int CONT_set_bar(int value) {
    state.plt_bar = value;
    return 0;
}

int CONT_get_bar() { return state.plt_bar; }

int CONT_set_skip(int x, int y) {
    state.skip_x = x;
    state.skip_y = y;
    return 0;
}

int CONT_get_skip(int* x, int* y) {
    if (x != nullptr) *x = state.skip_x;
    if (y != nullptr) *y = state.skip_y;
    return 0;
}

int CONT_set_plot_offset(float x, float y) {
    state.off_x = x;
    state.off_y = y;
    return 0;
}

int CONT_get_plot_offset(float* x, float* y) {
    if (x != nullptr) *x = state.off_x;
    if (y != nullptr) *y = state.off_y;
    return 0;
}

ZOR_RESET_REGISTER(702, CONT_reset_module)
