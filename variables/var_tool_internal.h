// Internal interface of the variable module: the context stack shared by the
// parser and the word decoders, and the reset used by the unit tests.
#ifndef ZOR_VAR_TOOL_INTERNAL_H
#define ZOR_VAR_TOOL_INTERNAL_H

// One record of the context stack.
struct VAR_base {
    int type;
    int time;
    int tstat;
    int ltype;
    int level;
    int lstat;
};

// Records of the context stack: the global context plus nine open ones.
#define VAR_BASE_MAX 10

// The top record, or nullptr when no context is open.
VAR_base* VAR_base_top();
// Index of the top record (-1 when none is open).
int VAR_base_index();
void VAR_base_set_index(int ind);
// Record i (0 .. VAR_BASE_MAX - 1).
VAR_base* VAR_base_rec(int i);

// The registered calculator answers (VAR_set_calc_words); 0 when none is
// registered.
int VAR_calc_math_code(const char* word);
int VAR_calc_two_outputs(const char* word);
// How many of those questions found no calculator registered so far.
int VAR_calc_unanswered();

// Copies src into the fixed field dst of size bytes; when src does not fit,
// it is cut and, if what is given names the field, a warning is printed.
void VAR_copy_field(char* dst, const char* src, int size, const char* what);

// Words of the time statistics (VS_*), shared by the time-word reader and
// the labels.
struct VAR_stat_word {
    const char* word;
    int code;
};
// The word of a statistic, NULL for none.
const char* VAR_stat_word_of(int stat);

// The loaded "variable.lup" list (loaded on first use) for the decoders.
int VAR_list_size();
const struct VAR_desc* VAR_list_get(int i);

// State resets of the module's other source files (var_file.cpp,
// var_parse.cpp), called by VAR_reset_module.
void VAR_file_reset();
void VAR_parse_reset();

// Test support: the whole module back to its start state (table, stack,
// default type, context texts, variable list, open files, menu, caches).
void VAR_reset_module();

#endif
