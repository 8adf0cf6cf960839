// Raw station files as whole data sets: the station buffers through which
// raw-file gridding hands positions and values to the objective analysis,
// and the raw-file calculator, which combines, compares, extracts and
// strings together raw files station by station into new raw files.
//
// Calculator commands (words compared case-insensitively):
//   sum|max|min|copy|merge FILE FILE ... = OUT [DESCRIPTION [DATE]]
//   ext FILE - OUT
//   series FILE[:LABEL] ... = OUT
//   A add|sub|mul|div|mod|ge|le B - OUT [DESCRIPTION [DATE]]
// where an operand "#N" is the constant N. "-" as description or date keeps
// the input's. Resource parameter words: "miss=V" (missing values count as
// V and every station of every file is kept), "outmiss", "noattr";
// resource identifier: a comma list of the only station ids used.
#ifndef ZOR_STATION_RAW_MATH_H
#define ZOR_STATION_RAW_MATH_H

#include "foundation.h"
#include "grid.h"

// Station buffers, used in this order by one gridding at a time.
int RAW_init_oa_data();
int RAW_add_oa_field(int ind);
int RAW_add_oa_loc(int ind, float xx, float yy);
int RAW_chk_oa_data(int ind);
int RAW_add_oa_data(int ind, int num, float val);
int RAW_run_oa(GRD_report* grids);
int RAW_free_oa_data();

// The calculator: 1 done, 0 failure.
int RAW_math_command(int num, char** cmd);
int RAW_parameter();
int RAW_set_miss_val(float val);
int RAW_make_table(TAB_table* tbl, char* file);
int RAW_math_table(TAB_table* tbl, char* oper, char* file);
int RAW_save_table(TAB_table* tbl, char* file, int flag);
int RAW_math(char* oper, char* ifile, char* valstr, char* ofile);
int RAW_extract(char* ifile, char* ofile);
int RAW_series(char** cmd, int num);
int RAW_set_info(char** cmd, int num, int ind);

#endif
