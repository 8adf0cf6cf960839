// Prompts, exit and timing.
#include "foundation/system.h"
#include "foundation/system_internal.h"
#include "foundation/reset_internal.h"

#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "foundation/start_path.h"
#include "foundation/zstring.h"

// When the program's clock was started.
static struct timeval start_tv = {0, 0};
// The failure status the program ends with instead of 0.
static int kept_status = 0;
// The answer the last number prompt took, as typed.
static std::string number_answer;

void ZOR_reset_module() {
    start_tv = {0, 0};
    kept_status = 0;
    number_answer.clear();
}

// Reads one whole line and removes its line break. A line longer than any
// answer is read to its end, so that its rest never becomes the answer to
// the next question. End of the standard input ends the program with a
// message on standard error and status 1.
static std::string read_line() {
    std::string line;
    char buf[256];
    for (;;) {
        if (fgets(buf, sizeof buf, stdin) == nullptr) {
            if (!line.empty()) break;
            fprintf(stderr, "End of standard input at a prompt\n");
            ZOR_exit(1);
        }
        line += buf;
        if (!line.empty() && line.back() == '\n') break;
    }
    // Every line break and carriage return goes, then the trailing blanks.
    std::string out;
    for (char c : line)
        if (c != '\n' && c != '\r') out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

int ZOR_set_command(const char* string) {
    if (string == nullptr) return 0;
    if (strnicmp(string, "set", 3) == 0 && strlen(string) >= 3) {
        const char* p = string;
        while (*p && *p != ' ' && *p != '\t') p++;  // the first word
        while (*p == ' ' || *p == '\t') p++;
        char name[24];
        int n = 0;
        while (*p && *p != ' ' && *p != '\t' && *p != '=') {
            if (n < 23) name[n++] = *p;
            p++;
        }
        name[n] = '\0';
        if (n > 0) {
            while (*p == ' ' || *p == '\t' || *p == '=') p++;
            RES_put(name, p);
        } else {
            MESS_print(M_MESS_D, "Set resources\n");
            RES_list();
            MESS_print(M_MESS_D, "\n");
        }
        return 1;
    }
    if (strnicmp(string, "exit", 4) == 0 && strlen(string) >= 4) ZOR_exit(0);
    return 0;
}

// The first word of line; empty for a blank line.
static std::string first_word(const std::string& line) {
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = line.find_first_of(" \t", b);
    return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// Copies at most max characters of word into str; a blank answer leaves
// str as it was.
static void put_word(const std::string& word, char* str, int max) {
    if (word.empty()) return;
    size_t n = word.size() < (size_t)max ? word.size() : (size_t)max;
    memcpy(str, word.data(), n);
    str[n] = '\0';
}

// Asks until the first word of the answer has at most max characters; a
// longer one is refused with a message and asked again, never cut. The
// escape words apply to the whole line, or with `word_set` to the word.
static char* prompt_word(const char* prompt, char* str, int max, bool word_set) {
    for (;;) {
        if (prompt) MESS_print(M_PRINT, "%s", prompt);
        std::string line = read_line();
        std::string word = first_word(line);
        if (ZOR_set_command(word_set ? word.c_str() : line.c_str()) == 1) continue;
        if ((int)word.size() > max) {
            MESS_print(M_WARN, "Answer longer than %d characters, not taken: %.*s...\n", max, 40, word.c_str());
            continue;
        }
        put_word(word, str, max);
        return str;
    }
}

char* ZOR_prompts(const char* prompt, char* str, int length) {
    if (length < 2) length = 2;
    if (str == nullptr) {
        str = (char*)calloc((size_t)length + 1, 1);
        if (str == nullptr) return nullptr;
    }
    std::string line;
    do {
        if (prompt) MESS_print(M_PRINT, "%s", prompt);
        line = read_line();
        put_word(first_word(line), str, length - 1);
    } while (ZOR_set_command(line.c_str()) == 1);
    return str;
}

char* ZOR_promptw(const char* prompt, char* str, int size) {
    if (str == nullptr || size < 2) return str;
    return prompt_word(prompt, str, size - 1, false);
}

char* ZOR_promptl(const char* prompt, char* str) {
    if (str == nullptr) {
        str = (char*)calloc(ZOR_MENU_ANSWER_LEN + 1, 1);
        if (str == nullptr) return nullptr;
    }
    return prompt_word(prompt, str, ZOR_MENU_ANSWER_LEN, true);
}

// Reads a number of the type asked for from the start of line. Words such
// as "inf" or "nan", which the library would read as numbers, are none.
static bool starts_number(const char* line) {
    while (*line == ' ' || *line == '\t') line++;
    if (*line == '-' || *line == '+') line++;
    if (*line == '.') line++;
    return *line >= '0' && *line <= '9';
}

// What an answer holds: a number of the type, none, or a number the type
// cannot hold (too large, or too small to be told from 0).
enum class Scan { number, none, too_large, too_small };

static Scan scan_number(const char* line, float* v) {
    if (!starts_number(line)) return Scan::none;
    errno = 0;
    char* end = nullptr;
    const float f = std::strtof(line, &end);
    if (end == line) return Scan::none;
    if (!std::isfinite(f) || (errno == ERANGE && std::fabs(f) >= 1.0f)) return Scan::too_large;
    if (errno == ERANGE) return Scan::too_small;
    *v = f;
    return Scan::number;
}
static Scan scan_number(const char* line, int* v) {
    if (!starts_number(line)) return Scan::none;
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(line, &end, 10);
    if (end == line) return Scan::none;
    if (errno == ERANGE || n < INT_MIN || n > INT_MAX) return Scan::too_large;
    *v = (int)n;
    return Scan::number;
}

// The answer without the blanks around it, as a message quotes it.
static std::string trimmed(const std::string& line) {
    const size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return line.substr(b, line.find_last_not_of(" \t") - b + 1);
}

// Prompts until the answer is a command (run, then asked again), blank (0)
// or starts with a number the type holds; any other answer is told of,
// quoted as typed, and asked again.
template <typename T>
static T prompt_number(const char* prompt) {
    for (;;) {
        if (prompt) MESS_print(M_PRINT, "%s", prompt);
        std::string line = read_line();
        if (ZOR_set_command(line.c_str()) == 1) continue;
        number_answer = trimmed(line);
        if (string_is_blank(line.c_str())) return 0;
        T v;
        switch (scan_number(line.c_str(), &v)) {
            case Scan::number: return v;
            case Scan::too_large:
                MESS_print(M_WARN, "Number too large: %.*s; answer with a smaller number\n", 40, number_answer.c_str());
                break;
            case Scan::too_small:
                MESS_print(M_WARN, "Number too small to be told from 0: %.*s; answer with 0 or a larger number\n", 40,
                           number_answer.c_str());
                break;
            case Scan::none:
                MESS_print(M_WARN, "Not a number: %.*s; answer with a number\n", 40, number_answer.c_str());
                break;
        }
    }
}

float ZOR_promptf(const char* prompt) { return prompt_number<float>(prompt); }

int ZOR_promptd(const char* prompt) { return prompt_number<int>(prompt); }

const char* ZOR_prompt_answer() { return number_answer.c_str(); }

namespace {
ZOR_exit_fn exit_hook = nullptr;
}

void ZOR_set_exit_hook(ZOR_exit_fn fn) { exit_hook = fn; }

void ZOR_exit(int status) {
    if (exit_hook != nullptr) exit_hook(status == 0 ? kept_status : status);
    exit(status == 0 ? kept_status : status);
}

ZOR_START_PATH void ZOR_exit_now(int status) {
    std::fflush(nullptr);
    if (exit_hook != nullptr) exit_hook(status == 0 ? kept_status : status);
    _exit(status == 0 ? kept_status : status);
}

int ZOR_set_status(int status) {
    if (kept_status == 0) kept_status = status;
    return kept_status;
}

int ZOR_get_status() { return kept_status; }

int ZOR_get_pid() { return (int)getpid(); }

ZOR_START_PATH const char* ZOR_version() { return ZOR_VERSION; }

int ZOR_sleep(float secs) {
    if (!(secs > 0)) return -1;
    // Whole seconds and the rest apart, so long sleeps don't overflow the
    // microsecond count.
    double whole = std::floor((double)secs);
    struct timespec ts;
    ts.tv_sec = whole > 1e9 ? (time_t)1000000000 : (time_t)whole;
    ts.tv_nsec = whole > 1e9 ? 0 : (long)(((double)secs - whole) * 1e9);
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return 0;
}

int ZOR_init_time() {
    gettimeofday(&start_tv, nullptr);
    return 0;
}

float ZOR_elapse_time() {
    struct timeval current_tv;
    gettimeofday(&current_tv, nullptr);
    long sec = current_tv.tv_sec - start_tv.tv_sec;
    long usec = current_tv.tv_usec - start_tv.tv_usec;
    if (usec < 0) {
        usec += 1000000;
        sec -= 1;
    }
    return (float)sec + (float)usec / 1e6f;
}

long ZOR_get_virt_mem() {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)getpid());
    FILE* f = fopen(path, "r");
    if (f == nullptr) return 0;
    char buf[4096];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = '\0';
    // The command name (word 2) may hold blanks: words after the last ')'.
    char* p = strrchr(buf, ')');
    if (p == nullptr) return 0;
    p++;
    // Word 3 follows; the 23rd word is the 21st after the ')'.
    long val = 0;
    for (int w = 3; w <= 23; w++) {
        while (*p == ' ' || *p == '\n' || *p == '\t') p++;
        if (*p == '\0') return 0;
        char* e = p;
        while (*e && *e != ' ' && *e != '\n' && *e != '\t') e++;
        if (w == 23) val = strtol(p, nullptr, 10);
        p = e;
    }
    return val;
}

ZOR_RESET_REGISTER(111, ZOR_reset_module)
