// Defaults files: resource settings matched by "program.resource" patterns,
// sections switched by tags, and the environment lookup of a resource.
#ifndef ZOR_DEF_READ_H
#define ZOR_DEF_READ_H

int DEF_prog();
int DEF_name(const char* name);
int DEF_title(const char* title);
int DEF_clr_tag();
int DEF_tag(const char* str);
int DEF_open(const char* filename);
// The name of the file the last DEF_open tried (a folder's "zor.cfg",
// ".zordef" or "Zor.res"), for messages.
const char* DEF_file_name();
// resrc holds 50 bytes (49 characters), value 200 (199 characters).
int DEF_get(char* resrc, char* value);
int DEF_close();
int DEF_cmp(const char* resrc, const char* string);
int DEF_valid(const char* string);
// ostr holds 50 bytes (49 characters).
int DEF_parse_name(const char* str, char* ostr);
// value holds 200 bytes (199 characters).
int DEF_env(const char* resrc, const char* env, char* value);

#endif
