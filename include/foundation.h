// Shared records and constants of the runtime foundation.
#ifndef ZOR_FOUNDATION_H
#define ZOR_FOUNDATION_H

#include <cstdint>

// Missing or unset value in ints and floats alike (tested by equality).
#define ZOR_MISS (-9999)
// The same value as a float, for float expressions whose type matters
// (conditional results, printf arguments, deduced types).
inline constexpr float ZOR_MISS_F = static_cast<float>(ZOR_MISS);

// Message-level mask of MESS_print: eight four-bit levels, named as the
// words of the "message" resource name them. Every level passed to
// MESS_print, MESS_hold, MESS_check, MESS_set or a printing function that
// takes a level is one of these names or a combination of them.
typedef uint32_t M_type;
#define M_PRINT 0xFu
#define M_ERROR 0x30u
#define M_WARN 0xC0u
#define M_MESS 0xF00u
#define M_OUT1 0xF000u
#define M_OUT2 0xF0000u
#define M_OUT3 0xF00000u
#define M_OUT4 0xF000000u
#define M_DEBUG 0xF0000000u

// One bit of a level: the sub-levels a, b, c and d of the words ("print" a
// to d, "error" a and b, "warn" c and d, "mess" a to d, "out1" a to d ...).
#define M_PRINT_A 0x1u
#define M_PRINT_B 0x2u
#define M_PRINT_C 0x4u
#define M_PRINT_D 0x8u
#define M_ERROR_A 0x10u
#define M_ERROR_B 0x20u
#define M_WARN_C 0x40u
#define M_WARN_D 0x80u
#define M_MESS_A 0x100u
#define M_MESS_B 0x200u
#define M_MESS_C 0x400u
#define M_MESS_D 0x800u
#define M_OUT1_A 0x1000u
#define M_OUT1_B 0x2000u
#define M_OUT1_C 0x4000u
#define M_OUT1_D 0x8000u
#define M_OUT2_A 0x10000u
#define M_OUT2_B 0x20000u
#define M_OUT2_C 0x40000u
#define M_OUT2_D 0x80000u
#define M_OUT3_A 0x100000u
#define M_OUT3_B 0x200000u
#define M_OUT3_C 0x400000u
#define M_OUT3_D 0x800000u
#define M_OUT4_A 0x1000000u
#define M_OUT4_B 0x2000000u
#define M_OUT4_C 0x4000000u
#define M_OUT4_D 0x8000000u
#define M_DEBUG_A 0x10000000u
#define M_DEBUG_B 0x20000000u
#define M_DEBUG_C 0x40000000u
#define M_DEBUG_D 0x80000000u

// The a bits of every level; shifted left by 1, 2 or 3 they are the b, c
// or d bits (the last letter of a word).
#define M_SUB_A 0x11111111u

// One calendar time, always UTC; every field -9999 when unset.
struct Date {
    int year;
    int month;
    int day;
    int jday;  // day of the year
    int wday;  // 0 Sunday .. 6 Saturday
    int hour;
    int min;
    int sec;
};

// Flag slots (FLAG_get / FLAG_set).
enum {
    FL_ws_type = 2,
    FL_in_kind = 4,
    FL_region = 5,
    FL_fhour = 6,
    FL_level_type = 7,
    FL_level = 8,
    FL_plot_type = 11,
    FL_data_class = 14,
    FL_file_param = 15,
    FL_grid_kind = 17,
    FL_batch = 19,
    FL_help = 20
};
#define FLAG_NUM 30

// Device kinds: the workstation types that a device word of the resource
// "device" selects (flag slot FL_ws_type; foundation/device.h), and the
// device type of the graphics kernel's workstation (`win_type`), whose
// back ends are registered by these kinds.
enum {
    DEV_NONE = 0,        // no device
    DEV_DISPLAY = 1,     // the program's own X window
    DEV_METAFILE = 3,    // text metafile or binary CGM
    DEV_POSTSCRIPT = 4,  // PostScript or EPS
    DEV_HPGL = 5,        // HPGL, optionally inside PCL
    DEV_WINDOW = 6       // a window of another process
};
#define PLOT_NUM 13

// Draw switches (FLAG_getplot / FLAG_setplot).
enum {
    PL_text = 0,
    PL_text_ul = 1,
    PL_text_uc = 2,
    PL_text_ur = 3,
    PL_text_ll = 4,
    PL_text_lc = 5,
    PL_text_lr = 6,
    PL_data = 7,
    PL_map = 8,
    PL_grid = 9,
    PL_sum = 10,
    PL_bord = 11,
    PL_all = 12
};

// Every resource the library knows.
enum res_type {
    RES_null = 0,
    RES_age = 1,
    RES_background = 2,
    RES_batch = 3,
    RES_bin_path = 4,
    RES_bull_file = 5,
    RES_city_file = 6,
    RES_color_cgrid = 7,
    RES_color_clabel = 8,
    RES_color_cloud = 9,
    RES_color_cmap = 10,
    RES_color_cont = 11,
    RES_color_conts = 12,
    RES_color_data = 13,
    RES_color_echo = 14,
    RES_color_fill = 15,
    RES_color_front = 16,
    RES_color_grid = 17,
    RES_color_hodo = 18,
    RES_color_hodtxt = 19,
    RES_color_label = 20,
    RES_color_labels = 21,
    RES_color_line = 22,
    RES_color_map = 23,
    RES_color_pop = 24,
    RES_color_rep = 25,
    RES_color_sound = 26,
    RES_color_table = 27,
    RES_color_text = 28,
    RES_color_therm = 29,
    RES_color_thrmtxt = 30,
    RES_color_wind = 31,
    RES_color_wx = 32,
    RES_command = 33,
    RES_commands = 34,
    RES_con_base = 35,
    RES_con_bases = 36,
    RES_con_interval = 37,
    RES_con_intervals = 38,
    RES_con_path = 39,
    RES_current = 40,
    RES_data_path = 41,
    RES_data_src = 42,
    RES_default = 43,
    RES_draw = 44,
    RES_decode_hour = 45,
    RES_device = 46,
    RES_file_param = 47,
    RES_file_path = 48,
    RES_filename = 49,
    RES_filenames = 50,
    RES_font_list = 51,
    RES_forecast = 52,
    RES_geometry = 53,
    RES_grid_num = 54,
    RES_grid_path = 55,
    RES_grid_type = 56,
    RES_help = 57,
    RES_hour = 58,
    RES_icon = 59,
    RES_identifier = 60,
    RES_identifiers = 61,
    RES_identifierp = 62,
    RES_image_path = 63,
    RES_in_file = 64,
    RES_in_files = 65,
    RES_ingest_port = 66,
    RES_ingestor = 67,
    RES_input = 68,
    RES_label = 69,
    RES_labels = 70,
    RES_level = 71,
    RES_map_file = 72,
    RES_message = 73,
    RES_model = 74,
    RES_name = 75,
    RES_name_conv = 76,
    RES_num_grid = 77,
    RES_num_hour = 78,
    RES_object_param = 79,
    RES_out_file = 80,
    RES_out_files = 81,
    RES_output = 82,
    RES_parameter = 83,
    RES_plot_domain = 84,
    RES_plot_format = 85,
    RES_plot_param = 86,
    RES_plot_range = 87,
    RES_plot_scale = 88,
    RES_plot_type = 89,
    RES_plot_types = 90,
    RES_position = 91,
    RES_product = 92,
    RES_program = 93,
    RES_raw_path = 94,
    RES_read_conf = 95,
    RES_region = 96,
    RES_save_param = 97,
    RES_stat_prior = 98,
    RES_state = 99,
    RES_table = 100,
    RES_time = 101,
    RES_title = 102,
    RES_unit = 103,
    RES_values = 104,
    RES_variable = 105,
    RES_watch_path = 106,
    RES_window_num = 107,
    RES_color_watch = 108,
    RES_log_file = 109,
    RES_grid_domain = 110,
    RES_inputg = 111,
    RES_text_path = 112,
    RES_model_path = 113,
    RES_sat_path = 114,
};

// Converters of resource values. The codes without a fixed number in the
// resource tables (batch, help, mess, hour, file_param, plot_type, draw) take
// the free codes 9, 10, 12, 16, 18, 22 and 23.
enum DEF_convert {
    CV_none = 0,
    CV_bool = 1,
    CV_int = 2,
    CV_short = 3,
    CV_long = 4,
    CV_float = 5,
    CV_string = 6,
    CV_strcpy = 7,
    CV_path = 8,
    CV_batch = 9,
    CV_help = 10,
    CV_current = 11,
    CV_mess = 12,
    CV_region = 13,
    CV_name = 14,
    CV_ingestor = 15,
    CV_hour = 16,
    CV_device = 17,
    CV_file_param = 18,
    CV_color = 19,
    CV_domain = 20,
    CV_strings = 21,
    CV_plot_type = 22,
    CV_draw = 23
};

// One definition of the program's resource table.
struct RES_defobj {
    const char* def;  // resource name; "" for a key without a row, NULL ends the table
    const char* env;  // the resource's own environment variable
    const char* cmd;  // option text, or a small number (1..10) giving a positional slot
    DEF_convert cvt;
    char* out;
    int* num;
};

// One row of a numbered text menu; a menu ends with a row whose name is NULL.
struct MENU_item {
    const char* name;
    const char* abbr;
    int index;
    int disp[10];
};

// Multi-key record table.
struct TAB_entry {
    char* key;
    char* data;
    TAB_entry* link;
    TAB_entry* next;
};

struct TAB_table {
    int tab_size;
    int data_size;
    TAB_entry* data_ptr;
    TAB_entry* head_ptr;
    TAB_entry* last_ptr;
    int num_entry;
    int numkey;
    TAB_entry* table[4];
};

// A three-component vector. For a wind, x is the eastward component u and y
// the northward component v (z unused). A vector whose x is -9999 is missing.
struct VECT {
    float x;
    float y;
    float z;
};

// ---- map and grid domains ----

// A map or grid domain. Map units are 100 km; latitude/longitude domains use
// degrees. DOM_init sets every field to -9999 and ellipse to 0.
struct Domain {
    int proj;        // projection code (1 polar stereographic, 2 lat/lon, 3 Mercator, ...)
    float plat;      // pole or tangent point (missing: the centre)
    float plon;
    float param[5];  // projection parameters
    float clat;      // centre
    float clon;
    float dx;        // spacing
    float dy;
    int nx;          // points
    int ny;
    int ellipse;
};

// A single point on the earth (degrees) and in projected units, as the
// GRIB grid geometry passes them.
struct EarthPoint {
    float lat;
    float lon;
};

struct Point {
    float x;
    float y;
};

// Projection codes.
enum {
    PROJ_POLAR = 1,
    PROJ_LATLON = 2,
    PROJ_MERCATOR = 3,
    PROJ_LAMBERT = 4,
    PROJ_ORTHO = 5,
    PROJ_GNOMONIC = 6,
    PROJ_MOLLWEIDE = 7,
    PROJ_LAMBERT_EA = 8,
    PROJ_SATELLITE = 9,
    // Diagrams: the pair is a data value on each axis.
    PROJ_XY = 20,            // x/y
    PROJ_XZ = 21,            // x/z
    PROJ_XLOGP = 22,         // x/log-pressure
    PROJ_HODOGRAPH = 23,     // polar (hodograph)
    PROJ_CATEGORY = 24,      // category
    PROJ_XREV = 25,          // x/reversed y
    PROJ_SKEWT = 40,         // skew-T
    PROJ_STUVE = 41,         // Stuve
    PROJ_EMAGRAM = 42,       // emagram
    PROJ_TEPHIGRAM = 43,     // tephigram
    PROJ_REV_TEPHIGRAM = 44, // reversed tephigram
    PROJ_ZOOM = 50,          // zoom box
    PROJ_SIZE = 51,          // size only
    PROJ_PIXEL = 99
};

#endif
