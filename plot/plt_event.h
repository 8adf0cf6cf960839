// The window callback that every plot driver shares: the plot layer's
// steps for an event, then what the driver adds, passed in.
#ifndef ZOR_PLT_EVENT_H
#define ZOR_PLT_EVENT_H

// What a driver's callback does beyond the plot layer's steps.
struct PLT_event_steps {
    // Called for every event after the plot layer's steps (the contour
    // band blinking), or NULL.
    int (*each)(const char* event, float x, float y);
    // Called on the event "s-Alt" (saving the grid drawn), or NULL.
    void (*save)();
};

// Hands the event to the value printing, zoom and resize of the plot layer
// (PLT_print_values, PLT_plot_zoom, PLT_plot_resize), in that order, then
// to steps.each; "s-Alt" then runs steps.save. A NULL event does nothing.
void PLT_event(const PLT_event_steps& steps, const char* event, float x, float y);

#endif
