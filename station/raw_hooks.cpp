// What the station layer lends to the floors below it, registered when
// the library starts: the drawer of raw station files for the map list's
// "rf:" items.
#include "station/raw_hooks.h"

#include "plot/map.h"
#include "station/raw_plt_file.h"

int RAW_register_hooks() {
    MAP_set_raw_file_drawer(RAW_plot_file);
    return 0;
}
