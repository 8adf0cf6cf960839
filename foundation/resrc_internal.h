// Test support for the resource module.
#ifndef ZOR_RESRC_INTERNAL_H
#define ZOR_RESRC_INTERNAL_H

#include <string>

// Test support: the store emptied, the command line forgotten.
void RES_reset_module();

// How many values the store has refused since it was emptied (a directory
// resource given as a "|command", a defaults-path element likewise).
int RES_refused();
// Counts one refusal made outside the store.
void RES_refuse();
// Values stored from now on come from the defaults file `file`, which
// nobody chose (it was found only because it lies in the folder where the
// program starts): a device value of it that would run a command is refused
// with a warning. NULL: values come from a chosen source again.
void RES_reading_unchosen(const char* file);
// Keeps a positional argument of the command line (see RES_is_positional).
void RES_note_positional(const char* arg);
// Keeps an option of the command line that named no resource (see
// RES_unknown_option).
void RES_note_unknown_option(const char* name);
// Keeps the name of a resource that an option of the command line set
// (see RES_on_command_line).
void RES_note_command_line(const char* name);

// True the first time it is called with `key` since the store was emptied:
// a value the converters refuse is told once, however often it converts.
bool RES_tell_once(const std::string& key);

#endif
