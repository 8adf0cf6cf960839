// Messages and message levels.
#ifndef ZOR_MESS_H
#define ZOR_MESS_H

#include <cstdarg>
#include "foundation.h"

int MESS_print(M_type type, const char* mess, ...) __attribute__((format(printf, 2, 3)));
int MESS_vprint(M_type type, const char* mess, va_list ap) __attribute__((format(printf, 2, 0)));
int MESS_hold(M_type type, const char* mess);
int MESS_check(M_type level);
M_type MESS_get();
int MESS_check_set();
int MESS_set(int oper, M_type level);
int MESS_set_str(const char* str);
int MESS_file(const char* filename, const char* access);
int MESS_file_close();
int MESS_set_out(int val);
int MESS_set_page(int val);
int MESS_get_max_lines();
int MESS_print_prog(const char* string);
// With 1, what goes to standard output is kept and written in one go when
// MESS_gather(0) is called (or before a pause for the reader): a long
// text such as the option help leaves in one write rather than one a
// line. Standard error is not held.
int MESS_gather(int on);
// Says that `fn` needs a function that a higher floor registers at start-up
// and finds none: the program did not start the library (ZOR_init). An
// error message naming the missing call; returns -1.
int MESS_not_initialised(const char* fn);
// Every message is written with the bytes of what it quotes that a
// terminal would act on shown as "\xHH": any byte that is not printable
// ASCII, a newline or a tab. This copies text so into out (size bytes,
// ended within it) for text that is written around the message layer;
// returns out.
char* MESS_escape(const char* text, char* out, int size);

#endif
