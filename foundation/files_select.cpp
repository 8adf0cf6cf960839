// Input file selection: the data file a program reads comes from the command
// line, the resource "current", the latest file in batch mode, or the user,
// who is shown the existing files of the naming convention first.
#include <cctype>
#include <cstring>
#include <string>

#include "foundation.h"
#include "foundation/files.h"
#include "foundation/files_name_internal.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/system.h"
#include "foundation/zstring.h"

using zor_files::NameState;
using zor_files::state;

namespace {

// Answers the user may give before the program gives up.
constexpr int kRetry = 4;
// One answer word: a file spec of at most FILE_NAME_LEN - 1 characters. A
// longer answer is refused and asked again, never cut.
constexpr int kAnswerLen = FILE_NAME_LEN;

bool starts_with_nocase(const char* text, const char* word) {
    for (; *word; text++, word++)
        if (std::tolower((unsigned char)*text) != std::tolower((unsigned char)*word)) return false;
    return true;
}

// The first value of the resource "filename"; false when it has none.
bool command_line_file(std::string& value) {
    int argc = 0;
    char** argv = nullptr;
    RES_getvals("filename", &argc, &argv);
    bool found = argc > 0 && argv != nullptr && argv[0] != nullptr;
    if (found) value = argv[0];
    free_parsed_array(argc, argv);
    return found;
}

void copy_out(char* outfile) {
    if (outfile != nullptr) FILE_get_filename(outfile);
}

// The current name names a file that can be read; an empty name (which
// would mean the standard input) never counts.
bool current_exists() {
    const char* name = state().filename;
    return name[0] != '\0' && FILE_exist(name);
}

void list_files() {
    MESS_print(M_PRINT, "List of available files:\n");
    FILE_list_file();
    MESS_print(M_PRINT, "\n");
}

// After a current-time text that asked for the latest file: when no file
// was found, says so (the name left is only the last one tried, of a file
// that never was) and returns true.
bool latest_missed(const char* text) {
    const NameState& s = state();
    if (!s.latest_missed) return false;
    if (s.latest_first == s.latest_last)
        MESS_print(M_WARN, "No file found for \"%s\": there is no file %s; name a file, or \"list\" to list the files "
                   "there are\n", text, s.latest_first.c_str());
    else
        MESS_print(M_WARN, "No file found for \"%s\": the latest-file search found none from %s to %s; name a "
                   "file, or \"list\" to list the files there are\n", text, s.latest_first.c_str(),
                   s.latest_last.c_str());
    return true;
}

// told: missing, and the message said why.
enum class Answer { found, missing, told, again };

// Turns one answer into the current file name.
Answer handle_answer(char* answer, char* outfile) {
    NameState& s = state();
    if (stricmp(answer, "exit") == 0) ZOR_exit(0);
    if (stricmp(answer, "list") == 0) {
        FILE_list_file();
        answer[0] = '\0';  // an end of input after "list" must not list forever
        return Answer::again;
    }
    if (answer[0] == '\0') {
        MESS_print(M_WARN, "No file name given\n");
        return Answer::missing;
    }
    // A file that exists under a name beginning "la", "cu" or '#', with or
    // without a date after '#', is that file.
    const bool current_text =
        (answer[0] == '#' || starts_with_nocase(answer, "la") || starts_with_nocase(answer, "cu")) &&
        !FILE_names_file(answer);
    if (current_text) {
        // A refused text leaves no name; the refusal said why.
        FILE_set_current(answer[0] == '#' || starts_with_nocase(answer, "la") ? answer : answer + 2, s.filename);
        if (latest_missed(answer)) {
            copy_out(outfile);
            return Answer::told;
        }
        if (s.filename[0] != '\0') MESS_print(M_MESS, "Current filename: %s\n", s.filename);
    } else {
        FILE_set_file(answer, s.filename);
    }
    copy_out(outfile);
    return current_exists() ? Answer::found : Answer::missing;
}

// The current or latest file from a current-time text; false when it does
// not exist.
bool current_file(const char* cur, char* outfile) {
    std::string text = cur;
    FILE_set_current(text.c_str(), state().filename);
    copy_out(outfile);
    return current_exists();
}

// Takes the file named on the command line as the current file ("list"
// lists the files of the convention and ends the program); 1 when it
// exists. `literal` marks the name as given literally.
int take_command_line_file(const std::string& value, bool literal, char* outfile) {
    NameState& s = state();
    if (stricmp(value.c_str(), "list") == 0) {
        FILE_list_file();
        ZOR_exit(0);
    }
    if (literal) s.filename_type = 1;
    FILE_set_file(value.c_str(), s.filename);
    copy_out(outfile);
    return current_exists() ? 1 : 0;
}

// Asks once for a file name and handles the answer.
Answer ask(const char* prompt, char* answer, char* outfile) {
    state().filename_type = 1;
    ZOR_promptw(prompt != nullptr ? prompt : "", answer, kAnswerLen);
    return handle_answer(answer, outfile);
}

}  // namespace

int FILE_get_file(const char* prompt, char* outfile) {
    NameState& s = state();
    std::string value;
    if (command_line_file(value)) return take_command_line_file(value, true, outfile);

    const char* cur = RES_get("current");
    if (cur != nullptr || FLAG_batch()) {
        if (current_file(cur != nullptr ? cur : "la", outfile)) {
            MESS_print(M_MESS, "Current filename: %s\n", s.filename);
            return 1;
        }
        if (!latest_missed(cur != nullptr ? cur : "la") && s.filename[0] != '\0')
            MESS_print(M_WARN, "File not found: %s\n", s.filename);
        ZOR_exit(10);
    }

    list_files();
    char answer[kAnswerLen + 1] = "";
    int attempts = 0;
    while (attempts < kRetry) {
        Answer result = ask(prompt, answer, outfile);
        if (result == Answer::again) continue;
        if (result == Answer::found) return 1;
        if (result == Answer::missing && answer[0] != '\0' && s.filename[0] != '\0')
            MESS_print(M_WARN, "File not found: %s\n", s.filename);
        attempts++;
    }
    ZOR_exit(10);
}

int FILE_get_file_only(const char* prompt, char* outfile) {
    std::string value;
    if (command_line_file(value)) return take_command_line_file(value, false, outfile);

    const char* cur = RES_get("current");
    if (cur != nullptr || FLAG_batch()) return current_file(cur != nullptr ? cur : "la", outfile) ? 1 : 0;

    list_files();
    char answer[kAnswerLen + 1] = "";
    for (;;) {
        Answer result = ask(prompt, answer, outfile);
        if (result != Answer::again) return result == Answer::found ? 1 : 0;
    }
}
