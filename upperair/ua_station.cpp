// Station access and prompts of a sounding program: the current upper-air
// input file, its stations listed, found by identifier or WMO number and
// read one after another, and the prompts for the station and the vertical
// level, with the level menu from the program's ".lev" file or built in.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zmenu.h"
#include "foundation/zstring.h"
#include "variables/plt_labl.h"
#include "upperair/ua_read.h"
#include "upperair/ua_tool.h"
#include "upperair/ua_tool_internal.h"
#include "variables/var_tool.h"

namespace {

constexpr int kStationLen = 11;  // answer buffer of the station prompt
constexpr int kLevelLen = 81;    // answer buffer of the level prompt (80 and the menu's spare byte)
constexpr int kMenuRows = 40;
constexpr int kFileRows = 38;  // rows from the menu file, so that the end row fits
constexpr int kNameLen = 31;
constexpr int kAbbrLen = 9;
constexpr int kCondLen = 199;
constexpr int kAttempts = 4;

constexpr int kLevMenuType = 0;  // the menu form of the level menu

// The vertical level menu: its rows, whose texts point into the menu's
// own buffers.
struct LevelMenu {
    MENU_item rows[kMenuRows] = {};
    char name[kMenuRows][kNameLen] = {};
    char abbr[kMenuRows][kAbbrLen] = {};
};

// The station source of the program: the open input file, the reading
// position, which prompts are still to be asked, and the level menu.
struct Stations {
    int cvt_fd = 0;    // handle of the current input file
    int stat_num = 0;  // number of the next station for sequential reading
    int prompt = 1;
    int level_prompt = 1;
    LevelMenu menu;
};

Stations st;

struct BuiltIn {
    const char* name;
    const char* abbr;
    int index;
};

constexpr BuiltIn kBuiltIn[] = {
    {"Back to previous menu", "back", 0}, {"Sea level", "sl", 2000}, {"Surface", "sfc", 2000},
    {"1000 mb", "1000mb", 1000},          {"925 mb", "925mb", 925},  {"850 mb", "850mb", 850},
    {"700 mb", "700mb", 700},             {"500 mb", "500mb", 500},  {"400 mb", "400mb", 400},
    {"300 mb", "300mb", 300},             {"250 mb", "250mb", 250},  {"200 mb", "200mb", 200},
    {"150 mb", "150mb", 150},             {"100 mb", "100mb", 100},  {"70 mb", "70mb", 70},
    {"50 mb", "50mb", 50},                {"30 mb", "30mb", 30},     {"20 mb", "20mb", 20},
    {"10 mb", "10mb", 10},                {"Tropopause", "trop", 1900}, {"Max wind", "wind", 1800},
    {"Whole sounding", "snd", 1600},
};

// Row k of the menu with its texts copied into the menu's own buffers.
void set_row(LevelMenu& m, int k, const char* name, const char* abbr, int index) {
    zor_strlcpy(m.name[k], name, kNameLen);
    zor_strlcpy(m.abbr[k], abbr, kAbbrLen);
    m.rows[k] = MENU_item{};
    m.rows[k].name = m.name[k];
    m.rows[k].abbr = m.abbr[k];
    m.rows[k].index = index;
    m.rows[k].disp[0] = 1;
}

// Rows from k on are empty; row k ends the menu.
void end_rows(LevelMenu& m, int k) {
    for (; k < kMenuRows; k++) m.rows[k] = MENU_item{};
}

void built_in_menu(LevelMenu& m) {
    int n = static_cast<int>(sizeof kBuiltIn / sizeof kBuiltIn[0]);
    for (int k = 0; k < n; k++) set_row(m, k, kBuiltIn[k].name, kBuiltIn[k].abbr, kBuiltIn[k].index);
    end_rows(m, n);
}

// Copies text into a buffer of `size` bytes; a longer text is cut with a
// warning naming `what`.
void cut_copy(char* buf, const char* text, int size, const char* what) {
    zor_strlcpy(buf, text, size);
    if (std::strlen(text) >= static_cast<size_t>(size))
        MESS_print(M_WARN_C, "%s cut to %d characters: %s\n", what, size - 1, buf);
}

// One condition of a display alternative.
bool cond_holds(const std::string& c) {
    if (c.compare(0, 3, "mo=") == 0) return VAR_menu_display(c.c_str() + 3, VAR_get_model_str()) == 1;
    if (c.compare(0, 3, "ft=") == 0) return VAR_menu_display(c.c_str() + 3, VAR_get_time_str()) == 1;
    return false;
}

// Whether a row with this display condition shows.
bool row_shows(const std::string& cond) {
    if (cond.empty()) return false;
    if (cond[0] == '1') return true;
    if (cond[0] == '0') return false;
    size_t start = 0;
    for (;;) {
        size_t comma = cond.find(',', start);
        std::string alt = cond.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool all = true;
        size_t s = 0;
        for (;;) {
            size_t amp = alt.find('&', s);
            if (!cond_holds(alt.substr(s, amp == std::string::npos ? std::string::npos : amp - s))) all = false;
            if (amp == std::string::npos || !all) break;
            s = amp + 1;
        }
        if (all) return true;
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}

// The next blank-separated word of the menu file, cut to `max` characters;
// false at the end of the file.
bool menu_word(FILE* f, std::string* w, size_t max) {
    w->clear();
    int c;
    while ((c = std::getc(f)) != EOF && std::isspace(c)) {
    }
    if (c == EOF) return false;
    for (; c != EOF && !std::isspace(c); c = std::getc(f))
        if (w->size() < max) *w += static_cast<char>(c);
    return true;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

void UPA_reset_station_module() {
    st = Stations{};
    built_in_menu(st.menu);
}
ZOR_RESET_REGISTER(1011, UPA_reset_station_module)

MENU_item* UPA_get_level_menu() {
    if (st.menu.rows[0].name == nullptr) built_in_menu(st.menu);
    return st.menu.rows;
}

int UPA_in_file() {
    FILE_set_name("upa_cvt");
    FLAG_set(14, 20);
    int n = 0;
    char** words = nullptr;
    RES_getvals("in_file", &n, &words);
    for (int i = 0; i < n; i++) {
        if (stricmp(words[i], "upa") == 0) {
            FILE_set_name("upa_cvt");
            FLAG_set(14, 20);
        } else {
            FILE_set_name(words[i]);
        }
    }
    free_parsed_array(n, words);
    return 0;
}

int UPA_open_file(const char* filename) {
    int type = 0;
    int fd = UPA_open(filename, 0, &type);
    if (fd < 0) {
        const char* name = filename != nullptr ? filename : "";
        // A file that is there and reads, but in no layout the readers
        // know, is said to be so: opening it was not what failed.
        const bool plain = name[0] != '|' && !FILE_is_stdio(name);
        const bool fifo = plain && FILE_is_fifo(name);
        const bool stream = fifo || (plain && FILE_is_device(name));
        std::FILE* f = plain && !stream && !FILE_is_dir(name) ? FILE_open(name, "r") : nullptr;
        if (stream) {
            MESS_print(M_WARN, "UPA_open_file: %s is a %s, not a file: upper-air files are read from files\n", name,
                       fifo ? "FIFO" : "device");
        } else if (f != nullptr) {
            std::fclose(f);
            MESS_print(M_WARN, "UPA_open_file: %s is no upper-air file of a known layout (coded text, \"ZORUPA\", "
                       "\"ZORUPA+\", \"ZORUPAx\" or netCDF)\n", name);
        } else if (plain && FILE_is_dir(name)) {
            MESS_print(M_WARN, "UPA_open_file: %s is a directory, not an upper-air file\n", name);
        } else {
            MESS_print(M_WARN, "UPA_open_file: Unable to open file:%s\n", name);
        }
        return 0;
    }
    st.cvt_fd = fd;
    st.stat_num = 0;
    UPA_info* info = UPA_get_info();
    UPA_getinfo(st.cvt_fd, info);
    UPA_set_date(&info->date);
    PLT_label_up_right(info->datim);
    MESS_print(M_MESS, "Date: %s\n", info->datim);
    return 1;
}

int UPA_rewind_file() {
    UPA_rewind(st.cvt_fd);
    st.stat_num = 0;
    return 0;
}

int UPA_close_file() {
    UPA_close(st.cvt_fd);
    return 0;
}

namespace {

// Reads record n of the current file into report as the request asks: 0
// done, 1 for a malformed record (told by the reader and passed over), -1
// at the end of what can be read.
int read_request(UPA_report* report, int request, int n) {
    if (UPA_read(st.cvt_fd, report, request, &n) == 0) return 0;
    return UPA_read_fault(nullptr, 0) == n ? 1 : -1;
}

}  // namespace

int UPA_list_stations() {
    UPA_rewind_file();
    MESS_print(M_PRINT, "Possible stations\n");
    auto report = std::make_unique<UPA_report>();
    report->type = 0;
    int listed = 0;
    for (int n = 0, got; (got = read_request(report.get(), UPA_REQ_STATION, n)) >= 0; n++) {
        if (got != 0) continue;
        MESS_print(M_PRINT, "%4s ", report->id);
        if (listed++ % 15 == 14) MESS_print(M_PRINT, "\n");
    }
    MESS_print(M_PRINT, "\n\n");
    return 0;
}

int UPA_read_station(UPA_report* report) {
    // A malformed record is passed over.
    int got = 1;
    while (got == 1) got = read_request(report, UPA_REQ_ALL, st.stat_num++);
    return got;
}

int UPA_get_station(const char* id, UPA_report* report) {
    if (id == nullptr || report == nullptr) return 0;
    int wmo = std::isdigit(static_cast<unsigned char>(id[0])) ? std::atoi(id) : ZOR_MISS;
    MESS_print(M_MESS, "Searching for %s...\n", id);
    int bad_match = -1;  // a malformed record of the station asked for
    int n = 0;
    for (int got; (got = read_request(report, UPA_REQ_STATION, n)) >= 0; n++) {
        bool match = stricmp(report->id, id) == 0 || (wmo != ZOR_MISS && report->wmo != ZOR_MISS && report->wmo == wmo);
        if (got == 1 && match && bad_match < 0) bad_match = n;
        if (got == 0 && match) return UPA_read(st.cvt_fd, report, UPA_REQ_ALL, &n) == 0 ? 1 : 0;
    }
    // A station is not said to be missing from the file where a malformed
    // record has its station word, or where the file is read no further
    // after one.
    const int stop = UPA_read_fault(nullptr, 0);
    if (bad_match >= 0)
        MESS_print(M_WARN, "UPA_get_station: the report of station %s (record %d) could not be read\n", id, bad_match);
    else if (stop >= 0)
        MESS_print(M_WARN, "UPA_get_station: station %s is not among the records before record %d, which could not "
                   "be read; the file is read no further\n", id, stop);
    else
        MESS_print(M_WARN, "UPA_get_station: No such station:%s\n", id);
    return 0;
}

int UPA_set_prompt(int val) {
    st.prompt = val;
    return 0;
}

int UPA_set_prompt_level(int val) {
    st.level_prompt = val;
    return 0;
}

int UPA_prompt_station(UPA_report* report) {
    if (st.prompt == 0) return 0;
    const char* res = RES_get("identifier");
    if (res != nullptr && res[0] == '\0') res = nullptr;
    if (res != nullptr && stricmp(res, "list") == 0) {
        UPA_list_stations();
        ZOR_exit(0);
    }
    if (res == nullptr) UPA_list_stations();
    UPA_rewind_file();

    int found = 0;
    for (int attempt = 0; attempt < kAttempts && found == 0; attempt++) {
        char answer[kStationLen] = "";
        if (res != nullptr) {
            cut_copy(answer, res, kStationLen, "identifier");
        } else {
            ZOR_prompts("Enter station to be used in the analysis: ", answer, kStationLen);
            MESS_print(M_PRINT, "\n");
        }
        if (stricmp(answer, "exit") == 0) ZOR_exit(0);
        if (std::strlen(answer) == 3 || !std::islower(static_cast<unsigned char>(answer[0]))) up_string(answer);
        found = UPA_get_station(answer, report);
        if (res != nullptr) break;
    }
    st.prompt = 0;
    if (found == 0) {
        MESS_print(M_ERROR, "Unable to find a station\n");
        ZOR_exit(31);
    }
    return 1;
}

int UPA_read_level_menu() {
    UPA_get_level_menu();
    char path[FILE_NAME_LEN] = "";
    char name[32] = "";
    RES_get_progname(name);
    std::string file = std::string(name) + ".lev";
    if (FILE_add_path(RES_get("file_path"), file.c_str(), path) == nullptr) return 0;
    // A data file: opened as a file, never a standard stream (nor a
    // command: the opener runs none).
    if (FILE_is_stdio(path)) return 0;
    std::unique_ptr<FILE, FileCloser> f(FILE_open(path, "r"));
    if (!f) return 0;

    int k = 1;
    std::string abbr, label, cond;
    while (menu_word(f.get(), &abbr, kAbbrLen - 1) && menu_word(f.get(), &label, kNameLen - 1) &&
           menu_word(f.get(), &cond, kCondLen)) {
        if (k > kFileRows || !row_shows(cond)) continue;
        for (char& c : label)
            if (c == '_') c = ' ';
        label.erase(label.find_last_not_of(' ') + 1);
        set_row(st.menu, k++, label.c_str(), abbr.c_str(), 1);
    }
    end_rows(st.menu, k);
    return 1;
}

int UPA_prompt_level() {
    UPA_read_level_menu();
    if (st.level_prompt == 0) return 0;
    char answer[kLevelLen] = "";
    const char* res = RES_get("level");
    if (res != nullptr && res[0] != '\0') {
        cut_copy(answer, res, kLevelLen - 1, "level");
        st.level_prompt = 0;
    } else if (FLAG_batch()) {
        zor_strlcpy(answer, "500", kLevelLen);
        st.level_prompt = 0;
    } else {
        int r = MENU_process("\n        Vertical Level Menu\n", st.menu.rows, kLevMenuType, "Enter the level: ", answer,
                             MENU_EXIT | MENU_MAIN);
        if (r == 0) return 0;
        if (r < 0 && r != ZOR_MISS) ZOR_exit(0);
    }
    int ltype = 0, level = 0;
    VAR_dec_level(answer, &ltype, &level);
    FLAG_set(8, level);
    FLAG_set(7, ltype);
    VAR_set_level_str(answer);
    return 1;
}
