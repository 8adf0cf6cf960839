// Parses a variable text into the variable table and prints the
// table, one line per entry, with each entry's label.
//
//   var_parse [-p file_path] [-f var_file] [-t hour] [-m model] [-s time_text] [-b] [variable]
//
// Without a variable text the variable is chosen from the "Variable Menu"
// read from the var file (answers on standard input), the way the MOS
// plotting program asks for it. -m and -s set the model and forecast-time
// texts the menu's display conditions match; -b answers as in batch mode.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/zor_init.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "variables/var_tool.h"
#include "tool_usage.h"

int main(int argc, char** argv) {
    ZOR_init();
    const char* var_file = nullptr;
    const char* spec = nullptr;
    int hour = -9999;
    bool batch = false;
    FLAG_reset(-9999);
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc) {
            RES_put("file_path", argv[++i]);
        } else if (std::strcmp(argv[i], "-f") == 0 && i + 1 < argc) {
            var_file = argv[++i];
        } else if (std::strcmp(argv[i], "-t") == 0 && i + 1 < argc) {
            hour = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "-m") == 0 && i + 1 < argc) {
            VAR_set_model_str(argv[++i]);
        } else if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
            VAR_set_time_str(argv[++i]);
        } else if (std::strcmp(argv[i], "-b") == 0) {
            batch = true;
        } else if (tool::asks_help(argv[i])) {
            std::printf("usage: var_parse [-p file_path] [-f var_file] [-t hour] [-m model] [-s time_text] [-b] [spec]\n");
            return 0;
        } else if (spec == nullptr && !tool::option_word(argv[i])) {
            spec = argv[i];
        } else {
            std::fprintf(stderr, "usage: var_parse [-p file_path] [-f var_file] [-t hour] [-m model] [-s time_text] [-b] [spec]\n");
            return 2;
        }
    }
    if (hour != -9999) FLAG_setl(FL_fhour, hour);
    if (batch) FLAG_set_batch(1);
    FLAG_set(FL_level_type, 1);
    VAR_set_def_type(VT_VALUE);

    char variable[200] = "";
    if (var_file != nullptr) VAR_open_file(var_file);
    if (spec != nullptr) {
        std::snprintf(variable, sizeof variable, "%s", spec);
    } else {
        VAR_read_menu();
        int res = VAR_menu("\n        Variable Menu\n", "Enter the variable: ", variable, 3);
        if (res == 0) return 0;
        if (res < 0 && res != -9999) return 0;
    }
    int ok = VAR_setup(nullptr, variable);
    std::printf("variable: %s\n", variable);
    std::printf("entries: %d\n", VAR_get_num());
    for (int i = 0; i < VAR_get_num(); i++) {
        char label[VAR_LABEL_LEN];
        std::printf("%2d ", i);
        std::fflush(stdout);
        VAR_print(M_PRINT, VAR_get_var(i));
        VAR_make_var_form_datatype(i, label);
        std::printf("   label: %s\n", label);
    }
    return ok ? 0 : 1;
}
