// Draws a whole map with the map driver, started like the plotting
// program: resources as options, the plot domain from "plot_domain" or
// "region" (else the first entry of the region menu), and the picture's
// items as positional arguments:
//   ul:TEXT .. lr:TEXT      corner labels (label escapes expanded)
//   xy:X:Y:TEXT             text at projected X, Y
//   text:LAT:LON:TEXT       text at a place
//   mark:LAT:LON:TYPE       a marker (dot pnt plus star crcl x sqr tri itri,
//                           their signs, or a number)
//   range:LAT:LON:NM        a range ring of NM nautical miles
//   map                     the map list's unprefixed items again
//   anything else           a data file
//
//   map_plot [-device p,FILE] [-region us] [-plot_param lalo=10] [items...]
//
// Exits with status 1 when the options cannot be read, one is unknown, no
// plot domain is given or a data file cannot be read.
#include "driver/zor_init.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "tool_usage.h"
#include "driver/map_plot.h"
#include "plot/map.h"
#include "map/region.h"

static res_type res_key[] = {
    RES_help,       RES_batch,       RES_message,     RES_file_path,   RES_raw_path,    RES_image_path,
    RES_map_file,   RES_region,      RES_plot_domain, RES_stat_prior,  RES_identifier,  RES_city_file,
    RES_plot_type,  RES_plot_scale,  RES_plot_param,  RES_draw,        RES_label,       RES_font_list,
    RES_color_table, RES_color_text, RES_color_data,  RES_color_map,   RES_color_line,  RES_color_cmap,
    RES_device,     RES_title,       RES_background,  RES_geometry,    RES_out_file,    RES_null};

static res_type res_pos[] = {RES_filenames, RES_null};

int main(int argc, char** argv) {
    ZOR_init();
    if (RES_init(argc, argv, res_key, res_pos) != 1) ZOR_exit(1);
    char prog[30];
    RES_get_progname(prog);
    // An option that names no resource is refused with the list of the
    // tool's options.
    const char* unknown = tool::unknown_resource_option();
    if (FLAG_help() || unknown != nullptr) {
        if (unknown != nullptr) MESS_print(M_ERROR, "%s: Unknown option -%s\n", prog, unknown);
        MESS_print(M_PRINT, "%s: This program draws a map with labels, texts, marks and range rings\n", prog);
        RES_help_print(prog, res_key, res_pos);
        ZOR_exit(unknown != nullptr ? 1 : 0);
    }
    Domain domain;
    if (DOM_get_region(&domain, 4) <= 0) {
        MESS_print(192, "map_plot: No plot domain\n");
        ZOR_exit(1);
    }
    MAP_plot(&domain);
    // A data file that could not be read fails the run (the map is drawn).
    ZOR_exit(MAP_plot_unread() > 0 ? 1 : 0);
}
