// Test support for the file path module.
#ifndef ZOR_FILES_INTERNAL_H
#define ZOR_FILES_INTERNAL_H

// The shared flag back to 1; the outputs of this process left unfinished
// undone; the handlers of the ending signals set again by the next output.
void FILE_reset_module();
// How long an open of a FIFO waits for the program at its other end, in
// milliseconds (0: the default, 10 s), so that tests wait less.
void FILE_set_fifo_wait(int ms);

#endif
