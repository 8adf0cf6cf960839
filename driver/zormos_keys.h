#ifndef ZOR_DRIVER_ZORMOS_KEYS_H
#define ZOR_DRIVER_ZORMOS_KEYS_H

#include "foundation/resrc.h"

// The program's keyed resources, in the order of its option help.
inline res_type zormos_keys[] = {
    RES_help,         RES_batch,        RES_message,     RES_file_path,   RES_data_path,    RES_con_path,
    RES_grid_path,    RES_raw_path,     RES_image_path,  RES_watch_path,  RES_text_path,    RES_model_path,
    RES_sat_path,     RES_city_file,    RES_map_file,    RES_name_conv,   RES_in_file,      RES_out_file,
    RES_file_param,   RES_model,        RES_current,     RES_hour,        RES_num_hour,     RES_plot_domain,
    RES_grid_domain,  RES_region,       RES_stat_prior,  RES_time,        RES_variable,     RES_grid_num,
    RES_grid_type,    RES_object_param, RES_plot_type,   RES_plot_scale,  RES_plot_format,  RES_plot_param,
    RES_draw,         RES_label,        RES_con_interval, RES_con_base,   RES_font_list,    RES_color_table,
    RES_color_text,   RES_color_data,   RES_color_map,   RES_color_grid,  RES_color_line,   RES_color_cmap,
    RES_color_cont,   RES_color_fill,   RES_color_label, RES_color_clabel, RES_color_wind,  RES_color_cloud,
    RES_color_wx,     RES_color_pop,    RES_device,      RES_title,       RES_icon,         RES_background,
    RES_geometry,     RES_null};

// The one positional resource: every file name, joined by newlines.
inline res_type zormos_positional[] = {RES_filenames, RES_null};

#endif
