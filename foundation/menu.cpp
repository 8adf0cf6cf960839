// Numbered text menus: printing a variant of a menu in one or two columns
// and reading the user's choice.
#include "foundation/zmenu.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/mess.h"
#include "foundation/system.h"
#include "foundation/zstring.h"

namespace {

// Size of the answer buffer the word prompt fills (19 characters).
constexpr int kAnswerSize = 20;
// Padded to fill a cell, so that the right-hand column stays in line beside a separator.
const char* const kSeparator = " --------------------               ";

bool valid_variant(int menu_num) { return menu_num >= 0 && menu_num < 10; }

// A separator prints no number but still uses one up: after a separator in third place the next
// row is 4.
bool is_separator(const MENU_item& row) { return row.name != nullptr && row.name[0] == '-'; }

// The rows of variant menu_num that are shown, in array order (row 0 excluded).
std::vector<const MENU_item*> shown_rows(const MENU_item* menu, int menu_num) {
    std::vector<const MENU_item*> rows;
    // Row 0 is the heading row. If its name is already the end mark, the loop from 1 would start
    // beyond the end of the array.
    if (menu == nullptr || menu[0].name == nullptr || !valid_variant(menu_num)) return rows;
    for (int i = 1; menu[i].name != nullptr; i++) {
        // Only the value 1 shows a row, while MENU_check accepts any value but 0.
        if (menu[i].disp[menu_num] != 1) continue;
        // Rows over the limit cannot be chosen either, since MENU_process works from this same
        // list.
        if ((int)rows.size() >= MENU_MAX_ROWS) break;
        rows.push_back(&menu[i]);
    }
    return rows;
}

// One numbered cell; the line break ends the right-hand (or only) column.
void print_cell(int number, const MENU_item* row, bool line_end) {
    if (is_separator(*row))
        MESS_print(M_PRINT, "%s%s", kSeparator, line_end ? "\n" : "");
    else if (line_end)
        MESS_print(M_PRINT, " %2d: %-30s\n", number, row->name);
    else
        MESS_print(M_PRINT, " %2d: %-30s ", number, row->name);
}

// An empty word never matches, so rows without an abbreviation are not picked by accident.
bool matches(const char* word, const char* answer) {
    return word != nullptr && word[0] != '\0' && stricmp(word, answer) == 0;
}

// The caller's buffer must have room for kAnswerSize bytes.
void set_answer(char* string, const char* abbr) {
    if (string != nullptr) zor_strlcpy(string, abbr != nullptr ? abbr : "", kAnswerSize);
}

}  // namespace

int MENU_print(const char* title, MENU_item* menu, int menu_num, int flag) {
    MESS_print(M_PRINT, "%s\n", title != nullptr ? title : "");
    std::vector<const MENU_item*> rows = shown_rows(menu, menu_num);
    int n = (int)rows.size();
    bool two_columns = n >= 13;
    if (!two_columns) {
        for (int k = 1; k <= n; k++) print_cell(k, rows[k - 1], true);
    } else {
        // Rounded up so that the left column takes the odd row: 13 rows give 7, with 1 to 7 on the
        // left, 8 to 13 on the right and row 7 alone on its line.
        int half = (n + 1) / 2;
        for (int r = 1; r <= half; r++) {
            if (r == half && n % 2 == 1) {
                print_cell(r, rows[r - 1], true);
                break;
            }
            print_cell(r, rows[r - 1], false);
            print_cell(r + half, rows[r + half - 1], true);
        }
    }
    if (flag & MENU_HELP) MESS_print(M_PRINT, " 99: Help                          \n");
    const char* main_name = (menu != nullptr && menu[0].name != nullptr) ? menu[0].name : "";
    // Only with both flags does exit move to -1, because 0 then leads to the main menu. In two
    // columns the two entries share a line.
    if ((flag & MENU_EXIT) && (flag & MENU_MAIN)) {
        if (two_columns)
            MESS_print(M_PRINT, "  0: %-30s ", main_name);
        else
            MESS_print(M_PRINT, "  0: %-30s\n", main_name);
        MESS_print(M_PRINT, " -1: Exit program                  \n");
    } else if (flag & MENU_EXIT) {
        MESS_print(M_PRINT, "  0: Exit program                  \n");
    } else if (flag & MENU_MAIN) {
        MESS_print(M_PRINT, "  0: %-30s\n", main_name);
    }
    MESS_print(M_PRINT, "\n");
    return 1;
}

// Returns the index field of the chosen row, not its printed number, and puts the row's
// abbreviation in string. ZOR_MISS stands for no valid choice; the caller decides whether to ask
// again.
int MENU_process(const char* title, MENU_item* menu, int menu_num, const char* prompt, char* string,
                 int flag) {
    MENU_print(title, menu, menu_num, flag);
    // Built by the same function as the printed list, so a typed number means the row shown beside
    // it.
    std::vector<const MENU_item*> rows = shown_rows(menu, menu_num);
    // With MENU_EXIT both -1 and 0 are accepted and returned as typed; with neither flag the
    // numbers start at 1.
    int lowest = (flag & MENU_EXIT) ? -1 : (flag & MENU_MAIN) ? 0 : 1;

    char local[81];
    char* answer = string != nullptr ? string : local;
    for (;;) {
        // Start empty so that an end of input never repeats an old answer.
        answer[0] = '\0';
        ZOR_promptl(prompt != nullptr ? prompt : "", answer);
        // A "?" prints the abbreviations, row 0 first and joined by commas, and asks again; any
        // other answer leaves the loop.
        if (std::string(answer) != "?") break;
        std::string list = (menu != nullptr && menu[0].abbr != nullptr) ? menu[0].abbr : "";
        for (const MENU_item* row : rows) {
            list += ",";
            if (row->abbr != nullptr) list += row->abbr;
        }
        MESS_print(M_PRINT, "%s\n\n", list.c_str());
    }

    if (answer[0] == '\0' || menu == nullptr) return ZOR_MISS;
    if ((flag & MENU_MAIN) && stricmp(answer, "main") == 0) return 0;

    // A lone "-" is treated as a word, since strtol would turn it into 0, which can be a valid
    // choice.
    if (string_is_num(answer) && std::string(answer) != "-") {
        errno = 0;
        long k = std::strtol(answer, nullptr, 10);
        // errno catches a number too large for long; the bounds keep rows[k - 1] inside the list.
        if (errno != 0 || k < lowest || k > (long)rows.size()) return ZOR_MISS;
        if (k <= 0) return (int)k;
        const MENU_item* row = rows[k - 1];
        set_answer(string, row->abbr);
        return row->index;
    }

    // Row 0 comes first, so it wins over a shown row with the same name or abbreviation. Hidden
    // rows are not matched.
    std::vector<const MENU_item*> candidates;
    if (menu[0].name != nullptr) candidates.push_back(&menu[0]);
    candidates.insert(candidates.end(), rows.begin(), rows.end());
    for (const MENU_item* row : candidates) {
        if (matches(row->abbr, answer) || matches(row->name, answer)) {
            set_answer(string, row->abbr);
            return row->index;
        }
    }
    return ZOR_MISS;
}

// Unlike MENU_process this searches the whole array, hidden rows included, and the first match
// wins.
int MENU_search(const char* item, MENU_item* menu) {
    if (item == nullptr || item[0] == '\0' || menu == nullptr) return ZOR_MISS;
    for (int i = 0; menu[i].name != nullptr; i++) {
        if (matches(menu[i].abbr, item) || matches(menu[i].name, item)) return menu[i].index;
    }
    return ZOR_MISS;
}

const char* MENU_get_abbr(int index, MENU_item* menu) {
    if (menu == nullptr) return nullptr;
    for (int i = 0; menu[i].name != nullptr; i++)
        if (menu[i].index == index) return menu[i].abbr;
    return nullptr;
}

// The first row with this index decides, even if a later one repeats the index with another disp
// value.
int MENU_check(int index, MENU_item* menu, int menu_num) {
    if (menu == nullptr || !valid_variant(menu_num)) return 0;
    for (int i = 0; menu[i].name != nullptr; i++)
        if (menu[i].index == index) return menu[i].disp[menu_num] != 0 ? 1 : 0;
    return 0;
}
