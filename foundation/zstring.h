// String helpers: in-place edits, predicates, splitting,
// case-insensitive comparisons, bounded copies and number formatting.
#ifndef ZOR_ZSTRING_H
#define ZOR_ZSTRING_H

#include <cstdarg>
#include <string>
#include <vector>

// In-place edits.
int fill_string(char* string, char tar, char fill);
int strip_string(char* string, char tar);
int wsstrip_string(char* string);
int wstrim_string(char* string);
int trim_string(char* string);
int trim_cr_string(char* string);
int strip_spaces(char* string);
int strip_escape(char* string);
int shift_string(char* string, int num);
int up_string(char* string);
int low_string(char* string);
int clean_line(unsigned char* line);

// Predicates.
int string_is_float(const char* string);
int string_is_alpha(const char* string);
int string_is_num(const char* string);
int string_is_num_len(const char* string, int len);
int string_is_blank(const char* string);

// Allocation, splitting and release.
char* create_string(const char* string);
char* create_strcat(const char* oldstr, const char* delim, const char* string);
int parse_string(const char* string, char delim, int* argc, char*** argv);
int parse_command(const char* string, int* argc, char*** argv);
int parse_command_line(const char* command, const char* string, int* argc, char*** argv);
int free_parsed_array(int argc, char** argv);

// Search, comparison, bounded copies, formatting.
int searchstr(char** s1, int n, const char* s2);
char* strlstr(char* s1, const char* s2);
int stricmp(const char* s1, const char* s2);
int strnicmp(const char* s1, const char* s2, int n);
int strntcpy(char* str1, const char* str2, int n);
int strmcat(char* s1, const char* s2, int m);
// set_num writes at most size bytes, the terminator included: a number
// whose fixed-point text does not fit is written in exponent form, and one
// that does not fit even so leaves an empty text. Without a size the
// buffer must hold SET_NUM_LEN bytes.
constexpr int SET_NUM_LEN = 32;
char* set_num(char* str, const char* format, float x, int size);
char* set_num(char* str, const char* format, float x);
int chk_arg(const char* arg, char** items, int num_items);

// Bounded copy helper: copies at most size-1 bytes and always terminates
// (size > 0). Returns dst.
char* zor_strlcpy(char* dst, const char* src, int size);

// printf-formatted text appended to out, whole however long it is.
void zor_appendf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void zor_vappendf(std::string& out, const char* fmt, va_list ap) __attribute__((format(printf, 2, 0)));
// printf-formatted text as a string.
std::string zor_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The words of text, split at white space (blanks, tabs, line breaks); none
// for a null or blank text.
std::vector<std::string> zor_words(const char* text);

#endif
