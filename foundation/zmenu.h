// Numbered text menus on the terminal: one menu array serves several
// variants (the disp entries of each row), answers by number, short word
// or full name.
#ifndef ZOR_MENU_H
#define ZOR_MENU_H

#include "foundation.h"

// Bits of the flag argument of MENU_print and MENU_process.
#define MENU_EXIT 1
#define MENU_MAIN 2
#define MENU_HELP 4

// Most rows a menu shows.
#define MENU_MAX_ROWS 79

int MENU_print(const char* title, MENU_item* menu, int menu_num, int flag);
int MENU_process(const char* title, MENU_item* menu, int menu_num, const char* prompt, char* string,
                 int flag);
int MENU_search(const char* item, MENU_item* menu);
const char* MENU_get_abbr(int index, MENU_item* menu);
int MENU_check(int index, MENU_item* menu, int menu_num);

#endif
