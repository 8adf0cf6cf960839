// Resource store and typed access, resource converters, resource table,
// start-up and help, resource sources and the command line.
#ifndef ZOR_RESRC_H
#define ZOR_RESRC_H

#include "foundation.h"

// Limits of the working buffers (names 49, values 199 characters).
#define RES_NAME_MAX 49
#define RES_VALUE_MAX 199
// Definition table: at most 74 definitions plus the end record.
#define RES_DEF_MAX 74

// ---- the store ----
int RES_new(int index, const char* name, const char* data, DEF_convert cvt);
int RES_append(int index, const char* name, const char* data, DEF_convert cvt);
int RES_put(const char* name, const char* value);
char* RES_get(const char* name);
int RES_getval(const char* name, void* data, DEF_convert cvt);
int RES_getvals(const char* name, int* paramc, char*** paramv);
int RES_list();
int RES_setCL(int argc, char** argv);
char* RES_get_prog();
char* RES_get_progname(char* prog);
int RES_fill_obj(RES_defobj* obj, const char* def, const char* env, const char* cmd, DEF_convert cvt,
                 char* out, int* num);

// Store walking (for start-up): the converter pass visits the records in
// creation order. Returns the number of records.
int RES_count();
// Index-th record (0 based, creation order): name, value (may be NULL),
// definition index and converter. Returns 0, or -1 when out of range.
int RES_record(int i, const char** name, const char** data, int* index, DEF_convert* cvt);

// ---- converters ----
int RES_conv_data(const char* data, void* out, DEF_convert cvt);
int RES_set_device(const char* str);

// The words a switch (-ba, -ic) takes as its value, from a defaults file,
// the environment or "-ic=no": 1 for none, "", yes, on, true and 1; 0 for
// no, off, false and 0; -1 for any other text.
int RES_switch_value(const char* data);

// ---- resource table, start-up and help ----
// The option that sets resource `name` on the command line, as written
// after its dash ("pl" for plot_type); NULL when no option sets it.
const char* RES_option_text(const char* name);
int RES_init(int argc, char** argv, res_type* res_key, res_type* res_pos);
int RES_enter(RES_defobj* obj, res_type key);
int RES_help_item(res_type res);
int RES_help_print(const char* name, res_type* res_key, res_type* res_pos);

// ---- sources and the command line ----
int RES_decode(const char* progname, const char* cls, int argc, char** argv, RES_defobj* def_table);
// 1 when value is, as a whole, a positional argument of the command line
// read by RES_decode (a file named there), else 0.
int RES_is_positional(const char* value);
// The i-th option of the command line (from 0) that named no resource of
// the program, as given without its dashes; NULL past the last. Such an
// option is kept as a resource of its own name, which the program may
// read or not.
const char* RES_unknown_option(int i);
// 1 when the command line read by RES_decode set resource `name` through
// one of the program's options, else 0.
int RES_on_command_line(const char* name);
// Forgets resource `name`, as if nothing had set it (a value refused at
// start, so that every reader takes its default). 0, or -1 when unset.
int RES_remove(const char* name);

#endif
