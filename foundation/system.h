// Prompts, exit and timing (Part 1.125); child processes (Part 1.126).
#ifndef ZOR_SYSTEM_H
#define ZOR_SYSTEM_H

#include <cstdio>

#define ZOR_VERSION "5.60.2-LINUX-X11"

char* ZOR_prompts(const char* prompt, char* str, int length);
char* ZOR_promptl(const char* prompt, char* str);
float ZOR_promptf(const char* prompt);
int ZOR_promptd(const char* prompt);
int ZOR_set_command(const char* string);
[[noreturn]] void ZOR_exit(int status);
int ZOR_get_pid();
const char* ZOR_version();
int ZOR_sleep(float secs);
int ZOR_init_time();
float ZOR_elapse_time();
long ZOR_get_virt_mem();

// Test support: timing state cleared.
void ZOR_reset_module();

// ---- child processes ----
// ---- end child processes ----

#endif
