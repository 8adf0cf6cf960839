// Messages and message levels.
#include "foundation/mess.h"
#include "foundation/mess_internal.h"
#include "foundation/mess_list.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <unistd.h>

#include "foundation/date.h"
#include "foundation/files.h"
#include "foundation/flag.h"
#include "foundation/reset_internal.h"
#include "foundation/start_path.h"
#include "foundation/system.h"
#include "foundation/zstring.h"

#define MESS_DEFAULT (M_PRINT | M_ERROR | M_WARN | M_MESS | M_OUT1 | M_OUT2)

namespace {

// A file the messages also go to, and the name it was opened by.
struct Sink {
    FILE* f = nullptr;
    std::string name;
};

// The message settings of the program and its message files.
struct Messages {
    M_type level = MESS_DEFAULT;
    int set = 0;  // how often the user set the mask
    int out = 1;  // 0 log file only, 1 terminal and log, 2 per-message log, -1 stamped log
    int page = 1;
    int max_lines = 22;
    int lines = 0;  // lines written since the last hold
    Sink copy;      // the copy file of MESS_file
    Sink log;       // the log file of MESS_set_str
    char filename[FILE_NAME_LEN] = "";  // the per-message log
    bool gather = false;      // standard output kept in `gathered`
    std::string gathered;     // until MESS_gather(0) writes it in one go
    bool opening = false;     // a message file is being opened
};

ZOR_CONSTINIT Messages ms;

// A byte a terminal shows as itself: printable ASCII, and the newline and
// tab that lay messages out. Any other byte (a control byte such as ESC or
// BEL, a byte above 0x7F, a NUL) is written as "\xHH", so that data quoted
// in a message (a damaged bulletin word, a file name) cannot clear the
// screen, ring or move the cursor.
bool shown_as_is(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t'; }

// Escapes text[from..] in place as above.
void escape_from(std::string& text, size_t from) {
    size_t i = from;
    while (i < text.size() && shown_as_is(static_cast<unsigned char>(text[i]))) i++;
    if (i == text.size()) return;
    std::string out(text, 0, i);
    static const char kHex[] = "0123456789abcdef";
    for (; i < text.size(); i++) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (shown_as_is(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    text.swap(out);
}

}  // namespace

static bool append_strings(std::string& out, const char* mess, va_list ap);

// Formats `mess` into `out` (appended) as the C formatter would, with the
// bytes that are not shown as they are escaped.
static ZOR_START_PATH void format_message(std::string& out, const char* mess, va_list ap) {
    const size_t start = out.size();
    if (!append_strings(out, mess, ap)) {
        va_list aq;
        va_copy(aq, ap);
        char buf[512];
        const int n = vsnprintf(buf, sizeof buf, mess, aq);
        va_end(aq);
        if (n >= static_cast<int>(sizeof buf)) {
            std::string big(static_cast<size_t>(n) + 1, '\0');
            va_copy(aq, ap);
            vsnprintf(big.data(), big.size(), mess, aq);
            va_end(aq);
            out.append(big.data(), static_cast<size_t>(n));
        } else if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
        }
    }
    escape_from(out, start);
}

// Writes text to a stream in one go.
static void put_text(FILE* f, const std::string& text) {
    if (!text.empty()) fwrite(text.data(), 1, text.size(), f);
}

// What the message layer says about its own files goes to standard error
// directly: a message printed through the layer would go to the very file
// it is about. The names it quotes are escaped as every message is.
static void tell(const char* mess, ...) __attribute__((format(printf, 1, 2)));
static void tell(const char* mess, ...) {
    std::string text;
    va_list ap;
    va_start(ap, mess);
    format_message(text, mess, ap);
    va_end(ap);
    put_text(stderr, text);
    fflush(stderr);
}

// The longest name of a message file, and why a longer one is refused: a
// name is never cut, which would write the messages somewhere else.
constexpr size_t kLogNameMax = FILE_NAME_LEN - 1;
constexpr const char* kLongName = "the name is longer than 159 characters";
static_assert(FILE_NAME_LEN == 160, "the reason names the limit");

// A message file that cannot be opened is told once on standard error and
// kept as an output failure for the program's end, as one that cannot be
// written is; the messages go on to the terminal.
static void refuse_file(const char* what, const char* name, const char* why) {
    tell("MESS: cannot open %s %s: %s\n", what, name, why);
    ZOR_set_status(ZOR_EXIT_OUTPUT);
}

// Files are opened through FILE_open (standard-stream names, "~" paths).
// What the opener would say on the way (a refused name, a folder it cannot
// make) is not printed: a message printed now would go to the very file
// being opened and open it again. A file that does not open is told once on
// standard error, with the reason, naming it as `what`.
static FILE* mess_open(const char* name, const char* access, Sink& sink, const char* what) {
    sink.f = nullptr;
    const char* why = nullptr;
    errno = 0;
    if (name[0] == '|') {
        why = "a file name is never run as a command";
    } else if (strlen(name) > kLogNameMax) {
        why = kLongName;
    } else {
        ms.opening = true;
        sink.f = FILE_open(name, access);
        ms.opening = false;
        if (sink.f == nullptr) why = errno != 0 ? FILE_why(errno) : "the name cannot be opened";
    }
    if (sink.f == nullptr) refuse_file(what, name, why);
    sink.name = sink.f != nullptr ? name : "";
    return sink.f;
}

static void mess_close(Sink& sink) {
    FILE*& f = sink.f;
    if (f == nullptr) return;
    if (f == stdout || f == stderr || f == stdin)
        fflush(f);
    else
        fclose(f);
    f = nullptr;
}

// Flushes what a message wrote into a file. A file that cannot take it (a
// full disk, a write error) is told once on standard error and closed, and
// the run keeps the output failure for its end; false then, and the
// caller sends the messages on to the terminal.
static bool mess_written(Sink& sink, const char* what) {
    errno = 0;
    if (fflush(sink.f) == 0 && ferror(sink.f) == 0) return true;
    const int err = errno;
    tell("MESS: cannot write %s %s: %s; the messages go on to the terminal\n", what, sink.name.c_str(),
         err != 0 ? strerror(err) : "write error");
    mess_close(sink);
    ZOR_set_status(ZOR_EXIT_OUTPUT);
    return false;
}

// Appends `mess` formatted as the C formatter would when it holds nothing
// but text and plain string conversions ("%s", "%-10s", "%10s", "%%"), as
// the help and most messages do, without the formatter's set-up for each
// line; false, with `out` as it was, for anything else.
static ZOR_START_PATH bool append_strings(std::string& out, const char* mess, va_list ap) {
    if (mess == nullptr) return true;
    const size_t start = out.size();
    va_list aq;
    va_copy(aq, ap);
    bool ok = true;
    const char* p = mess;
    while (*p != '\0') {
        const char* q = std::strchr(p, '%');
        if (q == nullptr) {
            out.append(p);
            break;
        }
        out.append(p, static_cast<size_t>(q - p));
        p = q + 1;
        if (*p == '%') {
            out.push_back('%');
            ++p;
            continue;
        }
        const bool left = *p == '-';
        if (left) ++p;
        size_t width = 0;
        if (*p == '0') ok = false;  // a flag, not a width
        for (int digits = 0; ok && *p >= '0' && *p <= '9'; ++p, ++digits) {
            if (digits == 4) ok = false;
            width = width * 10 + static_cast<size_t>(*p - '0');
        }
        if (!ok || *p != 's') {
            ok = false;
            break;
        }
        ++p;
        const char* arg = va_arg(aq, const char*);
        if (arg == nullptr) {
            ok = false;
            break;
        }
        const size_t n = std::strlen(arg);
        const size_t pad = width > n ? width - n : 0;
        if (!left) out.append(pad, ' ');
        out.append(arg, n);
        if (left) out.append(pad, ' ');
    }
    va_end(aq);
    if (!ok) out.resize(start);
    return ok;
}

// Writes what was gathered for standard output in one write where the
// system takes it whole, after anything stdio still holds. Output that
// cannot be written (a full disk, a closed pipe) is told on standard error
// and kept as the output failure for the program's end.
static ZOR_START_PATH void write_gathered() {
    if (ms.gathered.empty()) return;
    int err = 0;
    if (fflush(stdout) != 0) err = errno != 0 ? errno : EIO;
    const char* p = ms.gathered.data();
    size_t left = ms.gathered.size();
    while (left > 0 && err == 0) {
        ssize_t n = write(fileno(stdout), p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    ms.gathered.clear();
    if (err != 0) FILE_stdout_failed("MESS", err);
}

ZOR_START_PATH int MESS_gather(int on) {
    // A program that ends while gathering still leaves its text.
    static bool at_exit = false;
    if (on && !at_exit) at_exit = std::atexit([] { write_gathered(); }) == 0;
    if (!on) write_gathered();
    ms.gather = on != 0;
    return 0;
}

void MESS_reset_module() {
    write_gathered();
    mess_close(ms.copy);
    mess_close(ms.log);
    ms = Messages{};
}

// Every bit below the highest set bit is set too.
static M_type fill_down(M_type level) {
    if (level == 0) return 0;
    M_type m = level;
    m |= m >> 1;
    m |= m >> 2;
    m |= m >> 4;
    m |= m >> 8;
    m |= m >> 16;
    return m;
}

ZOR_START_PATH int MESS_vprint(M_type type, const char* mess, va_list ap) {
    if ((type & ms.level) == 0 || mess == nullptr || ms.opening) return 0;
    // Formatted once, with the bytes a terminal would act on escaped, for
    // every place it goes to.
    std::string said;
    format_message(said, mess, ap);
    if (ms.copy.f) {
        put_text(ms.copy.f, said);
        mess_written(ms.copy, "copy file");
    }
    bool opened = false;
    if (ms.out == 2 && ms.filename[0] != '\0') {
        opened = mess_open(ms.filename, "a", ms.log, "log file") != nullptr;
        if (!opened) {
            // Refused once: the messages go on to the terminal alone.
            ms.filename[0] = '\0';
            ms.out = 1;
        }
    }
    if (ms.log.f) {
        if (ms.out == -1) {
            char date[64];
            DATE_get_current_str(date);
            fprintf(ms.log.f, "%s -- ", date);
        }
        put_text(ms.log.f, said);
        if (!mess_written(ms.log, "log file")) {
            // The messages, this one too, go on to the terminal alone.
            ms.filename[0] = '\0';
            ms.out = 1;
            opened = false;
        }
    }
    if (ms.out == 2 && opened) mess_close(ms.log);
    if (ms.out == 0) return 0;
    FILE* out = (type & (M_ERROR | M_WARN)) ? stderr : stdout;
    if (out == stdout && ms.gather) {
        ms.gathered += said;
    } else {
        put_text(out, said);
        fflush(out);
    }
    if (ms.page == 2) {
        for (const char* p = mess; *p; p++)
            if (*p == '\n') ms.lines++;
        if (ms.lines > ms.max_lines) MESS_hold(type, "Press return to continue\n");
    }
    return 1;
}

ZOR_START_PATH int MESS_print(M_type type, const char* mess, ...) {
    va_list ap;
    va_start(ap, mess);
    int r = MESS_vprint(type, mess, ap);
    va_end(ap);
    return r;
}

int MESS_hold(M_type type, const char* mess) {
    if ((type & ms.level) == 0 || ms.out == 0 || FLAG_batch() || ms.page == 0) return 0;
    // The lines gathered so far come before the pause.
    write_gathered();
    if (mess != nullptr) {
        std::string text = mess;
        escape_from(text, 0);
        FILE* out = (type & M_ERROR) && (type & M_WARN) ? stderr : stdout;
        put_text(out, text);
        fflush(out);
    }
    int c = getchar();
    if (c == EOF) {
        fprintf(stderr, "End of standard input\n");
        ZOR_exit(1);
    }
    ms.lines = 0;
    return 0;
}

int MESS_check(M_type level) { return (level & ms.level) ? 1 : 0; }

M_type MESS_get() { return ms.level; }

int MESS_check_set() { return ms.set; }

int MESS_set(int oper, M_type level) {
    if (oper <= 4) ms.set++;
    if (oper > 15 && ms.set > 0) return 0;
    switch (oper) {
        case 0:
        case 10:
        case 20:
            ms.level = fill_down(level);
            break;
        case 1:
        case 11:
        case 21:
            ms.level |= level;
            break;
        case -1:
        case 9:
        case 19:
            ms.level &= ~level;
            break;
        default:
            break;
    }
    return 0;
}

// Opens a log file; a file that cannot be opened gives one warning on
// standard error and the terminal output goes on.
static void open_log(const char* name, const char* access) {
    mess_close(ms.log);
    mess_open(name, access, ms.log, "log file");
}

// Message bits of a level word ("print", "error", "warn", "mess", "out1"
// to "out4", "debug"; "none" none); a last letter a, b, c or d keeps only
// that one of the four bits of each group. False for a word that is none
// of them.
static bool level_bits(const char* w, M_type* out) {
    static const struct {
        const char* word;
        M_type bits;
    } kLevels[] = {{"none", 0},        {"print", M_PRINT}, {"error", M_ERROR}, {"warn", M_WARN},
                   {"mess", M_MESS},   {"out1", M_OUT1},   {"out2", M_OUT2},   {"out3", M_OUT3},
                   {"out4", M_OUT4},   {"debug", M_DEBUG}};
    M_type bits = 0;
    bool known = false;
    for (const auto& level : kLevels) {
        if (strnicmp(w, level.word, strlen(level.word)) == 0) {
            bits = level.bits;
            known = true;
            break;
        }
    }
    if (!known) return false;
    size_t wl = strlen(w);
    if (wl > 0) {
        static const char kSubLevels[] = "abcd";
        const char* sub = strchr(kSubLevels, tolower((unsigned char)w[wl - 1]));
        if (sub != nullptr) bits &= M_SUB_A << (sub - kSubLevels);
    }
    *out = bits;
    return true;
}

// The file name after the keyword and exactly one separator.
static const char* file_arg(const char* item, size_t klen) {
    if (strlen(item) <= klen) return "";
    return item + klen + 1;
}

bool MessList::tell(std::string_view entry) {
    if (told_.find(entry) != told_.end()) return false;
    told_.emplace(entry);
    if (++count_ <= kMessListTold) return true;
    if (count_ == kMessListTold + 1) MESS_print(M_WARN, "%s\n", more_);
    return false;
}

int MESS_set_str(const char* str) {
    ms.set++;
    // Told straight to the terminal as the log may be what is being set.
    std::set<std::string> unknown;
    int argc = 0;
    char** argv = nullptr;
    if (parse_string(str, ',', &argc, &argv) != 0) return 0;
    for (int i = 0; i < argc; i++) {
        const char* item = argv[i];
        size_t n = strlen(item);
        if (strnicmp(item, "@fi", 3) == 0 && n > 3) {
            open_log(file_arg(item, 3), "a");
            ms.out = -1;  // terminal and stamped log; the terminal stays without the file
        } else if (strnicmp(item, "+fi", 3) == 0 && n > 3) {
            open_log(file_arg(item, 3), "a");
            ms.out = 1;
        } else if (strnicmp(item, "-fi", 3) == 0 && n > 3) {
            open_log(file_arg(item, 3), "w");
            ms.out = 1;
        } else if (strnicmp(item, "dfi", 3) == 0 && n > 3) {
            // The per-message log replaces a log file that is open; it is
            // opened at each message, and a name it cannot hold whole is
            // refused now, as an open that fails is.
            mess_close(ms.log);
            const char* name = file_arg(item, 3);
            if (strlen(name) > kLogNameMax) {
                refuse_file("log file", name, kLongName);
                ms.filename[0] = '\0';
                ms.out = 1;
            } else {
                zor_strlcpy(ms.filename, name, sizeof ms.filename);
                ms.out = 2;
            }
        } else if (strnicmp(item, "fi", 2) == 0 && n > 2) {
            open_log(file_arg(item, 2), "a");
            // Never lose every message: without the file the terminal stays.
            ms.out = ms.log.f ? 0 : 1;
        } else if (stricmp(item, "nopage") == 0) {
            ms.page = 0;
        } else if (stricmp(item, "page") == 0) {
            ms.page = 2;
        } else if (strnicmp(item, "line", 4) == 0 && n > 4) {
            int v = atoi(item + 5);
            ms.max_lines = v > 0 ? v : 22;
        } else {
            int oper = 0;
            const char* w = item;
            if (*w == '+') {
                oper = 1;
                w++;
            } else if (*w == '-') {
                oper = -1;
                w++;
            }
            M_type bits = 0;
            if (!level_bits(w, &bits)) {
                // A mistyped word must not switch every message off, the
                // errors included: say so and keep the mask.
                if (!unknown.insert(item).second) continue;
                if (unknown.size() <= (size_t)kMessListTold)
                    tell("MESS: unknown message level %s (-me); the message mask is kept\n", item);
                else if (unknown.size() == (size_t)kMessListTold + 1)
                    tell("MESS: more unknown message levels of -me are ignored without a warning\n");
                continue;
            }
            if (oper == 1)
                ms.level |= bits;
            else if (oper == -1)
                ms.level &= ~bits;
            else
                ms.level = fill_down(bits);
        }
    }
    free_parsed_array(argc, argv);
    return 0;
}

int MESS_file(const char* name, const char* access) {
    mess_close(ms.copy);
    if (name == nullptr) return 0;
    mess_open(name, access ? access : "w", ms.copy, "copy file");
    return 0;
}

int MESS_file_close() {
    mess_close(ms.copy);
    return 0;
}

int MESS_set_out(int val) {
    ms.out = val;
    return 0;
}

int MESS_set_page(int val) {
    ms.page = val;
    return 0;
}

int MESS_get_max_lines() { return ms.max_lines; }

int MESS_print_prog(const char* string) {
    MESS_print(M_MESS, "      %s (Ver %s)\n\n", string ? string : "", ZOR_version());
    return 0;
}

char* MESS_escape(const char* text, char* out, int size) {
    if (out == nullptr || size <= 0) return out;
    std::string t = text != nullptr ? text : "";
    escape_from(t, 0);
    zor_strlcpy(out, t.c_str(), size);
    return out;
}

int MESS_not_initialised(const char* fn) {
    MESS_print(M_ERROR, "%s: the library is not initialised (call ZOR_init first)\n", fn != nullptr ? fn : "");
    return -1;
}

ZOR_RESET_REGISTER(101, MESS_reset_module)
