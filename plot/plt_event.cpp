// The window callback that every plot driver shares.
#include "plot/plt_event.h"

#include <cstring>

#include "plot/plt_tool.h"

void PLT_event(const PLT_event_steps& steps, const char* event, float x, float y) {
    // std::strcmp below needs a real string, so this test must stay first.
    if (event == nullptr) return;
    PLT_print_values(event, x, y);
    PLT_plot_zoom(event, x, y);
    PLT_plot_resize(event, x, y);
    if (steps.each != nullptr) steps.each(event, x, y);
    // The match is exact, case included: "s-alt" reaches steps.each but never steps.save.
    if (steps.save != nullptr && std::strcmp(event, "s-Alt") == 0) steps.save();
}
