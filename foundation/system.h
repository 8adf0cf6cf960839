// Prompts, exit and timing; child processes.
#ifndef ZOR_SYSTEM_H
#define ZOR_SYSTEM_H

#include <cstdio>

#define ZOR_VERSION "5.60.2-LINUX-X11"

// Longest answer a menu prompt takes: its answer buffers hold 81 bytes.
#define ZOR_MENU_ANSWER_LEN 80

// Exit status of a run in which an output (a page, an image, a grid or raw
// file) could not be written.
#define ZOR_EXIT_OUTPUT 5

char* ZOR_prompts(const char* prompt, char* str, int length);
// One word for a buffer of `size` bytes: a longer word is refused with a
// message and asked again, never cut.
char* ZOR_promptw(const char* prompt, char* str, int size);
// One word of at most ZOR_MENU_ANSWER_LEN characters, refused as above
// when longer; "set" is seen in the word only.
char* ZOR_promptl(const char* prompt, char* str);
float ZOR_promptf(const char* prompt);
int ZOR_promptd(const char* prompt);
// The answer the last ZOR_promptf or ZOR_promptd took, as typed (without
// the blanks around it), for a message that refuses the number to quote;
// empty for a blank answer.
const char* ZOR_prompt_answer();
int ZOR_set_command(const char* string);
// Ends the program with `status`; a status of 0 becomes the failure status
// kept by ZOR_set_status, so that a run in which an output could not be
// written never ends as a success.
[[noreturn]] void ZOR_exit(int status);
// As ZOR_exit for a run that made, opened and started nothing (the help):
// the standard streams are flushed, and neither exit handlers nor the
// destructors of module state run.
[[noreturn]] void ZOR_exit_now(int status);
// Keeps a failure that did not stop the run (an output file, page or image
// that could not be written: ZOR_EXIT_OUTPUT) for the program's end; the
// first status kept stays. Returns the status kept.
int ZOR_set_status(int status);
// The failure status kept so far; 0 for none.
int ZOR_get_status();
int ZOR_get_pid();
const char* ZOR_version();
int ZOR_sleep(float secs);
int ZOR_init_time();
float ZOR_elapse_time();
long ZOR_get_virt_mem();

// ---- child processes ----
// Process table of background programs: 10 slots, each with the program
// name (at most 14 characters) and its process id (-1: free slot).
#define ZOR_MAX_PROC 10
#define ZOR_PROC_NAME_LEN 15
// ZOR_run flag bits: change to the directory `filename` first; run in the
// background.
#define ZOR_RUN_CHDIR 1
#define ZOR_RUN_BACK 2

int ZOR_add_proc(int pid, const char* name);
int ZOR_numproc();
int ZOR_proc(int pid);
int ZOR_proc_id(int proc);
const char* ZOR_proc_name(int proc);
int ZOR_set_proc(int proc, int value);
int ZOR_clr_proc(int proc);
int ZOR_chk_proc(int proc);
int ZOR_set_infile(const char* name);
int ZOR_set_outfile(const char* name);
int ZOR_run(const char* filename, char** argv, char** env, int flag);
int ZOR_run_func(int (*func)(int), int arg);
int ZOR_back_proc();
// ---- end child processes ----

#endif
