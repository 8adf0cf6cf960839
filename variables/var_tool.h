// The variable table and everything that fills and labels it: table access
// and predicates, the variable text parser, time, level, variable
// and plot type words, the lookup files and the variable menu, and labels.
#ifndef ZOR_VAR_TOOL_H
#define ZOR_VAR_TOOL_H

#include "foundation.h"
#include "variables.h"

// Buffer sizes callers provide.
#define VAR_DEF_LEN 1000    // alias definition (VAR_lookup)
#define VAR_LABEL_LEN 256   // any label (VAR_make_* , VAR_str)
#define VAR_WORD_LEN 64     // short words (VAR_time, VAR_level)
#define VAR_ABBR_LEN 10     // abbreviation (VAR_abbr)
#define VAR_MODEL_LEN 40    // model name (VAR_model)
#define VAR_SOURCE_LEN 41   // source name (VAR_source)
#define VAR_MENU_NAME_LEN 31  // menu row name (VAR_search_name_file)

// One line of "variable.lup".
struct VAR_desc {
    int ind[VAR_CODES];  // variable codes; -9999 in empty slots
    char name[50];       // description
    char abbr[10];       // abbreviation
};

// ---- table access ----
int VAR_init();
int VAR_data_init(VAR_data* data);
int VAR_copy(VAR_data* dat2, const VAR_data* dat1);
int VAR_set_def_type(int val);
int VAR_get_def_type();
VAR_data* VAR_get_vars();
VAR_data* VAR_get_var(int ind);
int VAR_get_num();
int VAR_set_num(int num);
int VAR_reset();
char* VAR_get_name(int ind);
char* VAR_get_units(int ind);
char* VAR_get_format(int ind);
int VAR_get_time(int ind);
int VAR_get_type(int ind);
int VAR_set_type(int ind, int val);
int VAR_get_flag(int ind);
int VAR_set_flag(int ind, int val);
char* VAR_get_level_key(int ind);
char* VAR_get_time_key(int ind);

// Context texts matched by the menu display conditions.
int VAR_set_model_str(const char* str);
int VAR_set_level_str(const char* str);
int VAR_set_time_str(const char* str);
char* VAR_get_model_str();
char* VAR_get_level_str();
char* VAR_get_time_str();

// Predicates on entry ind: 1 or 0.
int VAR_is_REG(int ind);
int VAR_is_SUBREG(int ind);
int VAR_is_FUNC(int ind);
int VAR_is_SUBFUNC(int ind);
int VAR_is_FUNC_VECT(int ind);
int VAR_is_SUBFUNC_VECT(int ind);
int VAR_is_COMP(int ind);
int VAR_is_VECT(int ind);
int VAR_is_LABEL(int ind);
int VAR_is_PLOT(int ind);
int VAR_is_SUBPLOT(int ind);
int VAR_is_DATA(int ind);
int VAR_is_CALC(int ind);
int VAR_is_SUBCALC(int ind);
int VAR_is_type_MAP(int ind);
int VAR_is_FRAME(int ind);
int VAR_is_PANEL(int ind);
int VAR_is_type_PLOT(int ind);
int VAR_is_type_GRID(int ind);
int VAR_is_type_CONT(int ind);
int VAR_is_type_VECT(int ind);
int VAR_is_plot_PLOT(int ind);
int VAR_is_plot_VECT(int ind);
int VAR_is_plot_FUNC(int ind);
int VAR_is_plot_FUNC_VECT(int ind);
int VAR_is_plot_GRID(int ind);
int VAR_is_subplot_GRID(int ind);
int VAR_is_plot_CONT(int ind);
int VAR_is_calc_GRID(int ind);
int VAR_is_fit_GRID(int ind);
int VAR_is_get_GRID(int ind);

// ---- the variable text parser ----
// The caller's text is never written: the parser works on its own copy.
int VAR_setup(const char* filename, const char* var_str);
int VAR_process(const char* str);
int VAR_process_var(const char* str, int flag);
int VAR_base_push();
// str holds VAR_DEF_LEN bytes.
int VAR_lookup(const char* name, char* str);
// What the grid calculator says of a function word: its plot type code (0
// when the word names no calculator function) and whether it yields two
// components (1, else 0). The calculator registers both when the library
// starts (ZOR_init); without them no word is a calculator function and
// each question prints an error message. Returns 0.
using VAR_calc_word = int (*)(const char* word);
int VAR_set_calc_words(VAR_calc_word math_code, VAR_calc_word two_outputs);

// ---- time, variable and plot type words ----
int VAR_dec_time(const char* str, int* time);
// The part of a time word that VAR_dec_time does not read (a head followed
// by more than its number and unit, a period without its statistic, a
// period after a word that takes none): a pointer into str, to its end
// when the whole word is read; NULL when str is no time word.
const char* VAR_time_rest(const char* str);
int VAR_dec_var(const char* str, VAR_data* data);
int VAR_dec_type(const char* str);
const char* VAR_print_type(int type);
int VAR_dec_units(const char* str, VAR_data* data);
int VAR_dec_format(const char* str, VAR_data* data);

// ---- level words ----
int VAR_dec_level(const char* str, int* ltype, int* level);
int VAR_enc_level(int coord, float l1, float l2, int* ltype, int* level);
int VAR_get_level(int ltype, int level, float* l1, float* l2);

// ---- lookup files and the variable menu ----
int VAR_open_file(const char* file);
int VAR_read_menu();
int VAR_menu(const char* title, const char* prompt, char* string, int flag);
int VAR_menu_display(const char* fstr, const char* ustr);
int VAR_print_file();
// name holds VAR_MENU_NAME_LEN bytes.
int VAR_search_name_file(const char* str, char* name);
int VAR_read_varfile();
int VAR_search_var_num(const char* str);
// str holds VAR_LABEL_LEN bytes.
char* VAR_str(char* str, int variable, const char* units);
// str holds VAR_ABBR_LEN bytes.
char* VAR_abbr(char* str, int variable);
// The name of the vector whose components have the variable codes ucode
// and vcode, from their descriptions (VAR_LABEL_LEN bytes): "wind" for
// the u- and v-components of wind, "Momentum flux" for its two
// components; "vector of A and B" where the two name no common vector,
// "vector" where a code has no description.
char* VAR_vector_name(char* str, int ucode, int vcode);
// str holds VAR_MODEL_LEN bytes.
char* VAR_model(char* str, int rmod);
// str holds VAR_SOURCE_LEN bytes.
char* VAR_source(char* str, int source);

// ---- labels ----
// Label buffers hold VAR_LABEL_LEN bytes; short words VAR_WORD_LEN.
int VAR_param_decode();
int VAR_make_datalevel(int time, int ltype, int level, char* str);
int VAR_make_datatype(int time, int ltype, int level, int variable, const char* units, char* str);
int VAR_make_var_datatype(int ind, char* str);
int VAR_make_var_form_datatype(int ind, char* str);
int VAR_make_vardata_form_datatype(const VAR_data* var, char* str);
int VAR_make_devtype(int time, int ltype, int level, const char* variable, const char* units, char* str);
int VAR_print(M_type lev, const VAR_data* data);
int VAR_print_all(M_type lev);
int VAR_print_info(M_type lev, const VAR_data* data);
char* VAR_time(char* str, int time);
char* VAR_level(char* str, int ltype, int level);

#endif
