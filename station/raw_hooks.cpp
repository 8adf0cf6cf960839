// What the station layer lends to the floors below it, registered at
// start-up: the drawer of raw station files for the map list's "rf:" items.
#include "plot/map.h"
#include "station/raw_plt_file.h"

namespace {
[[maybe_unused]] const int registered = MAP_set_raw_file_drawer(RAW_plot_file);
}
