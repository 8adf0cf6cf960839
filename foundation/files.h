// File paths, tests and opening: joining directories and names, "~"
// expansion, standard-stream names, pipes, directory creation, file kinds by
// magic and the output-file decision.
#ifndef ZOR_FILES_H
#define ZOR_FILES_H

#include <cstdio>

// File names hold at most 159 characters (buffers of 160).
#define FILE_NAME_LEN 160

// Kinds returned by FILE_type.
#define FILE_KIND_SFC 11
#define FILE_KIND_UPA 12
#define FILE_KIND_RAW 5
#define FILE_KIND_GRID 6
#define FILE_KIND_META 8
#define FILE_KIND_IMG 9

int FILE_fullpath(const char* filename);
// Writes the joined name into filename (160 bytes); returns filename, or
// NULL (filename emptied) when the result would not fit.
char* FILE_add_path(const char* path, const char* file, char* filename);
int FILE_add_path_delim(char* path);
// "~" expansion into filename (160 bytes); returns 0, or -1 (filename
// emptied) when the result would not fit.
int FILE_add_user_path(const char* file, char* filename);
int FILE_is_stdio(const char* file);
int FILE_exist(const char* file);
int FILE_is_dir(const char* file);
int FILE_is_file(const char* file);
int FILE_is_fifo(const char* file);
int FILE_is_device(const char* file);
long FILE_size(const char* file);
long FILE_modtime(const char* file);
int FILE_delete(const char* file);
int FILE_make_dir(const char* dir, int flag);
int ZOR_share(int mode);
FILE* FILE_open(const char* file, const char* access);
int FILE_type(const char* filename);
int FILE_overwrite(const char* filename, int flag);

// ---- naming conventions, matching and selection ----
// ---- end naming conventions, matching and selection ----

#endif
