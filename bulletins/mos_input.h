// The bulletin file a MOS reader takes, made fit to be read as often as
// the readers need: the date search, the file check and every frame of a
// plot each read it from its start.
#ifndef ZOR_MOS_INPUT_H
#define ZOR_MOS_INPUT_H

// Checks the bulletin file `name` (as the user gave it on the command
// line) and gives in `use` (FILE_NAME_LEN bytes) the name the readers open.
// A regular file is used as it is named. A stream that can be read once
// only (the standard input "-", a FIFO, a character device, the output of
// a command "|...", which is run here and nowhere else) is read whole at
// the first call and kept in an anonymous file in $TMPDIR (else /tmp) for
// the life of the process; `use` names that copy (a later call for the
// same stream gives the same copy), which the readers open, rewind and
// read as a regular file. A stream that does not end within 256 MB is not
// kept. Returns 1, or 0 after a message that says what the name is: no
// file, a directory, a file that cannot be read (with the reason), a
// stream that did not end.
int MOS_input_file(const char* name, char* use);

// The text that names a bulletin file in messages: "the standard input"
// for "-", the name the user gave for the name of a kept copy, else the
// name itself.
const char* MOS_input_shown(const char* name);

#endif
