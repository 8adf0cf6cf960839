// The MOS plot: the plot driver, the prompt loops around it and the MOS
// data source, which share the open bulletin file and its date.
#ifndef ZOR_STATION_MOS_PLT_H
#define ZOR_STATION_MOS_PLT_H

#include "bulletins.h"
#include "station.h"

// Data source operations per report kind (surface, upper-air, extended).
// get_var: 1 when the kind knows the variable. read_report: 1 use, 0 skip,
// -1 end of data, DATA_REPORT_UNPLACED for the first report of a station
// that the check of the file found the station list to lack (its id set,
// its position missing). get_data: 1 (MOSM: 0 when the day is out of range).
int MOS_get_var(VAR_data* var);
int MOSU_get_var(VAR_data* var);
int MOSM_get_var(VAR_data* var);
int MOS_read_report(MOS_report* report, CTY_locate* data);
int MOSU_read_report(MOSU_report* report, CTY_locate* data);
int MOSM_read_report(MOSM_report* report, CTY_locate* data);
int MOS_get_data(MOS_report* report, VAR_data* var, RAW_data* data);
int MOSU_get_data(MOSU_report* report, VAR_data* var, RAW_data* data);
int MOSM_get_data(MOSM_report* report, VAR_data* var, RAW_data* data);

// Whether the data of a report kind (MOS_KIND_*) offer the item's
// variable (its name before any "-"): 1 or 0. MOS_var_names writes the
// names the kind offers, comma-separated, into out and returns their
// length.
int MOS_has_var(int kind, const VAR_data* var);
int MOS_var_names(int kind, char* out, int size);
// The units the data of a report kind give the item's variable in ("F",
// "knt" for a wind's speed); empty for codes and texts, NULL for a
// variable the kind does not offer.
const char* MOS_var_unit(int kind, const VAR_data* var);

// Exit statuses of the MOS plotting program.
enum {
    MOS_EXIT_USAGE = 1,        // batch mode without a forecast time; end of input at a prompt; output names
                               // that give two outputs one file
    MOS_EXIT_DEVICE = 4,       // the display or the output device does not open, or -de names no device
    MOS_EXIT_NO_FILE = 10,     // no bulletin file
    MOS_EXIT_MODEL = 11,       // a model word the program does not know
    MOS_EXIT_NO_REPORT = 12,   // the file holds no report of the model
    MOS_EXIT_NO_STATION = 13,  // no station of the file in the plot domain at the priority
    MOS_EXIT_TIME = 14,        // batch: a forecast time the bulletin does not hold, or none
    MOS_EXIT_VARIABLE = 15,    // batch: a variable text that names nothing the MOS plot draws
    MOS_EXIT_NO_VALUE = 16,    // batch: no plotted station has a value of any variable at a forecast time
    MOS_EXIT_DRAW = 17,        // the draw list switches on nothing the plot draws
    MOS_EXIT_NO_DATE = 18,     // neither the bulletin nor its name gives a date
    MOS_EXIT_ANALYSIS = 19,    // an analysed item that the analysis could not fill is not drawn
    MOS_EXIT_DOMAIN = 43,      // a plot or grid domain that does not decode or cannot be drawn
};

// ---- start-up checks ----

// Ends the program with MOS_EXIT_MODEL and a message naming the word and
// the known model words when the resource `model` names no model; 1.
int MOS_check_model();
// Ends the program with MOS_EXIT_DRAW and a message naming the draw list
// when the draw switches leave nothing that a plot draws (no label, data,
// map or border) and no grid or raw file is asked for; 1.
int MOS_check_draw();
// A plot scale (-sc) that is no number from GKS_MIN_SCALE to GKS_MAX_SCALE
// is refused here, once, with a message: the scale 1 is used for the whole
// run; 1.
int MOS_check_scale();
// A contour interval (-in) that is no number, below 0 or not finite is
// refused here, once, with a message: the interval is computed from the
// data; one with text after its number takes the number, said once. 1.
int MOS_check_interval();
// Warns once of every word the options give that the program does not
// take, and says that it is ignored: an option of the command line that
// names none, a bulletin named after the first one, a word of -pp or -fm
// that no layer of the plot reads, an entry of -cb that is no number
// (left out; one with text after its number takes the number), an -if
// entry that names no model, a label of -la without its slot, an option
// of the command line that the MOS plot does not read (-gn, -gt, -nh,
// -cogr, -copp). A station priority (-pr) or a geometry (-ge) that is
// none is refused, and the default used; a device word (-de) that names
// no device ends the program with MOS_EXIT_DEVICE. 1.
int MOS_check_words();
// Whether the grid and raw files that `out_file` asks for get a file name
// each for the current variable table at every forecast time of the
// current list: 1, or 0 after a message naming two outputs that one name
// would give one file. 1 when no file is asked for.
int MOS_check_out_names();
// Prints the model words and the bulletins they read on a message level.
void MOS_print_model_words(M_type level);
// Makes the bulletin file chosen at start-up fit to be read by every
// pass of the plot: ends the program with MOS_EXIT_NO_FILE and a message
// saying what the name is when it names a directory or a file that cannot
// be read; the standard input or a FIFO, which give their bytes once, is
// read whole here and kept, and the plot reads the kept copy as the file.
// Messages name the file as it was given. 1.
int MOS_keep_file();
// Reads the bulletin file through once before anything is drawn: ends
// the program with MOS_EXIT_NO_REPORT when it holds no report of the
// model, with MOS_EXIT_NO_STATION when none of its stations is plotted on
// the domain at the priority (saying how many were read and what left
// them out) or when the station list does not open, and notes the
// forecast hours its reports hold. Reports of stations that the station
// list lacks are told in one warning naming the first of them; the plot
// gives them out without a position (for the raw files). A command's output, which is read as
// it comes, is not checked. 1.
int MOS_check_file(Domain* domain);
// Whether a plotted station gives some variable of the variable table a
// value at every forecast time of the current list: 1, or 0 after a
// message naming the variables, the time and the forecast hours at which
// they have values. A variable that lacks values at a time while others
// have some gets a warning of the same kind. 1 when the file was not
// checked.
int MOS_check_values();
// Warns once of every word of the variable table's item formats that no
// layer of the plot reads (a plot type or position misspelt: temp::cff,
// temp::value:xx), naming it and the item, and says that it is ignored:
// the item is drawn without it. 1.
int MOS_check_item_words();
// Once the first workstation is open (its colour table loaded): every
// colour option is judged and a colour that is none told once, naming
// the option, also for a part of the plot that does not draw; so is a
// background (-bg) on the paper devices (the window judges its own). 1.
int MOS_check_colours();
// The names of the MOS variables (as MOS_var_names gives them) of which a
// plotted station of the file has a value at some forecast hour; all the
// names of the report kind when the file was not checked. Comma-separated
// into out (cut at size); the length of the whole list.
int MOS_held_var_names(char* out, int size);
// Whether a plotted station of the file gives item i of the variable
// table a text (a letter code, a category) at some forecast hour of the
// bulletin's columns, rather than numbers only: 1, or 0; 1 when the file
// was not checked.
int MOS_item_has_text(int i);
// Whether a plotted station of the file gives item i a wind (a speed,
// with or without its direction) at some forecast hour of the bulletin's
// columns: 1, or 0; 1 when the file was not checked.
int MOS_item_has_wind(int i);
// Whether a plotted station of the file gives item i anything (a value,
// a text or a wind's speed) at some forecast hour of the bulletin's
// columns: 1, or 0 when the bulletin lacks it; 1 when the file was not
// checked.
int MOS_item_has_value(int i);
// The first function of the variable table that the grid calculator
// computes from an operand drawn as station values (which leaves its grid
// empty); -1 when there is none.
int MOS_station_function();
// 1 when the reports of the file hold the forecast time of a time code,
// or when the file was not checked; 0 otherwise.
int MOS_time_held(int code);
// The forecast hours the reports hold, as a text ("6,9,...,72"); "" when
// the file was not checked.
const char* MOS_held_hours();

// ---- the plot driver ----

// Draws the variable table for every forecast time of the current list,
// one frame each, on the domain. Also the zoom and resize function of the
// plot layer: entered again with the new domain while the window waits,
// it redraws every frame without closing anything. 0.
int MOS_plot(Domain* domain);
// The window's event callback: values, zoom, resize, flashing values and
// "s-Alt" (save the grid of a one-item plot).
void MOS_callback(int type, char* str, float x, float y);
// Raw output convention from `out_file`: 1 when raw files are to be
// written, else 0.
int MOS_raw_out_file();
// As MOS_raw_out_file, but the chosen naming convention (a data-type name)
// is written into conv (FILE_NAME_LEN bytes, may be NULL), not selected.
int MOS_raw_out_conv(char* conv);
// Grid output convention from `out_file`: the grid file type (2, 3, 11;
// 0 none), also stored in flag 17.
int MOS_grd_out_file();
// As MOS_grd_out_file, but the chosen naming convention is written into
// conv (FILE_NAME_LEN bytes, may be NULL), not selected.
int MOS_grd_out_conv(char* conv);
// Opens the bulletin file chosen at start-up (whatever its name says of
// its date) for the file date: 1, or 0 with a message. The argument is
// not used.
int MOS_open_file(char* filename);
int MOS_rewind_file();
int MOS_close_file();
// The file date: *datim, or for NULL the date of the current file, which
// also becomes the bulletin file the driver opens. The file name gives
// the fields of the date it has (a name such as "2612.mos" only the year
// and month), the bulletin's own "MOS GUIDANCE" line (its first report's,
// with a warning when later reports differ) the others; where a field the
// name gives disagrees with the bulletin's, a warning tells both dates and
// the name's fields are used. The fields the file time override sets
// (-ho, the date after '#') then win, with a warning when they change a
// field the name or the bulletin gave. A name or a guidance line whose
// fields make no date ("2/30/2020") gives none. A file time override that
// was refused (-ho 36, "#2026113124") or that makes no date with the
// fields it leaves ends the program with MOS_EXIT_NO_DATE. 0.
int MOS_set_date(Date* datim);
// Ends the program with MOS_EXIT_NO_DATE and a message naming the line
// that could not be read (or saying that there is none) and what the name
// gives and lacks when the file date lacks its year, month, day or hour
// (nothing in the bulletin gives the fields the name leaves out); 1.
int MOS_check_date();
// The grid_data operation of the MOS source. 0.
int MOS_grid_data(DATA_info* data);
int MOS_plot_param();

#endif
