// File paths, tests and opening. Every file of the system is named and opened
// here: directory joining, "~" expansion, standard-stream names, pipes,
// creation of missing parent directories, file tests, file kinds by magic
// and the decision about an output file that already exists.
#include "foundation/files.h"
#include "foundation/files_internal.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/reset_internal.h"
#include "foundation/start_path.h"
#include "foundation/system.h"

namespace {

int shared = 1;

// How long the open of a FIFO waits for the program at its other end (a
// reader waits for the first bytes written, or for the writer's end; a
// writer for a reader), and after how long the wait is told.
constexpr int kFifoWaitSeconds = 10;
constexpr int kFifoTellMs = 1000;
int fifo_wait_ms = kFifoWaitSeconds * 1000;
// Why the last open of a FIFO failed, in words that follow its name; ""
// when it did not.
std::string fifo_fault;
// Why the last output open failed where the system's text would not say
// it (an output refused before its file was touched), for FILE_why with
// the errno it failed with.
int open_fault_err = 0;
std::string open_fault;

void set_fault(int err, const std::string& why) {
    open_fault_err = err;
    open_fault = why;
}

// A stream that FILE_open opened for writing, for FILE_close_out: what it
// leads to, and how to undo a write that failed.
struct OutStream {
    FILE* f = nullptr;
    std::string name;        // as given to FILE_open
    std::string path;        // the file opened ("~" expanded)
    bool pipe = false;       // a command's standard input
    bool made = false;       // a regular file this stream created or emptied
    bool appended = false;   // a regular file appended to ...
    off_t start = 0;         // ... from this size on
    int stage = -1;          // its slot in the table of unfinished outputs
    int fd = -1;             // its descriptor and file, to tell whether a
    dev_t dev = 0;           // stream that its owner closed without
    ino_t ino = 0;           // FILE_close_out is still open
};
// Why no output file of the run is to be kept (FILE_input_failed); "" as
// long as none failed.
std::string input_fault;
constinit std::vector<OutStream> outs;
// Folders that could not be made: each is told of once, whatever number
// of files would have gone into it.
constinit std::vector<std::string> unmade;
// The output files this run has written, as it left them: by device and
// inode (a name may be spelt several ways), size and time of the last
// change (a file removed and made anew, or written by another program
// since, is not the run's).
struct Written {
    dev_t dev;
    ino_t ino;
    off_t size;
    long long mtime_ns;
    bool operator==(const Written&) const = default;
};
constinit std::vector<Written> written;

// The file a name stands for ("~" expanded), false when there is none.
bool file_id(const char* name, Written* id) {
    char full[FILE_NAME_LEN];
    struct stat st;
    if (name == nullptr || FILE_is_stdio(name) || name[0] == '|' || FILE_add_user_path(name, full) != 0 ||
        stat(full, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *id = Written{st.st_dev, st.st_ino, st.st_size, (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    return true;
}

// The entry of stream f, or NULL.
OutStream* out_of(FILE* f) {
    for (OutStream& o : outs)
        if (o.f == f) return &o;
    return nullptr;
}

// A stream closed without FILE_close_out leaves its entry; a new stream at
// the same address is not that output.
ZOR_START_PATH void forget_out(FILE* f) {
    for (size_t i = 0; f != nullptr && i < outs.size(); i++)
        if (outs[i].f == f) {
            outs.erase(outs.begin() + static_cast<long>(i));
            return;
        }
}

void note_out(FILE* f, const char* name, const char* path, bool pipe, bool append) {
    OutStream o;
    o.f = f;
    o.name = name;
    o.path = path;
    o.pipe = pipe;
    struct stat st;
    if (!pipe && fstat(fileno(f), &st) == 0) {
        o.fd = fileno(f);
        o.dev = st.st_dev;
        o.ino = st.st_ino;
    }
    if (!pipe && o.fd >= 0 && S_ISREG(st.st_mode)) {
        o.made = !append;
        o.appended = append;
        o.start = st.st_size;
    }
    if (OutStream* old = out_of(f))
        *old = o;  // a stream closed elsewhere left its entry
    else
        outs.push_back(o);
}

// Longest name a 160-byte buffer holds.
constexpr size_t NAME_MAX_LEN = FILE_NAME_LEN - 1;

bool copy_name(char* out, const std::string& s) {
    if (s.size() > NAME_MAX_LEN) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

// The names too long told of. A name made of a long value may be tried in
// every folder of a search and for every frame: each is told once, cut
// after 200 characters, and after ten names the rest are not told.
std::vector<std::string> too_long_told;
constexpr size_t kTooLongTold = 10;

void tell_too_long(const std::string& name) {
    if (too_long_told.size() > kTooLongTold ||
        std::find(too_long_told.begin(), too_long_told.end(), name) != too_long_told.end())
        return;
    too_long_told.push_back(name);
    if (too_long_told.size() > kTooLongTold) {
        MESS_print(M_WARN, "More file names too long are not told\n");
        return;
    }
    MESS_print(M_WARN, "File name too long (more than %d characters): %s%s\n", static_cast<int>(NAME_MAX_LEN),
               name.substr(0, 200).c_str(), name.size() > 200 ? "..." : "");
}

// Home directory of the named user (empty name: the real user); false when
// there is no password entry.
bool home_dir(const std::string& user, std::string& home) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size < 1024) size = 16384;
    std::vector<char> buf(static_cast<size_t>(size));
    struct passwd pw;
    struct passwd* result = nullptr;
    int rc;
    if (user.empty())
        rc = getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result);
    else
        rc = getpwnam_r(user.c_str(), &pw, buf.data(), buf.size(), &result);
    if (rc != 0 || result == nullptr || pw.pw_dir == nullptr) return false;
    home = pw.pw_dir;
    return true;
}

// "~" expansion into a std::string (no length limit).
ZOR_START_PATH std::string expand_user(const char* file) {
    std::string name = file != nullptr ? file : "";
    if (name.empty() || name[0] != '~') return name;
    size_t slash = name.find('/');
    std::string user = name.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string home;
    if (!home_dir(user, home)) return name;
    if (slash == std::string::npos) return home;
    return home + name.substr(slash);
}

// Expanded name for the tests; false when it would not fit a file name.
bool expanded(const char* file, std::string& out) {
    out = expand_user(file);
    return out.size() <= NAME_MAX_LEN;
}

bool stat_file(const char* file, struct stat* st) {
    std::string name;
    if (file == nullptr || !expanded(file, name)) return false;
    return stat(name.c_str(), st) == 0;
}

// ---- outputs written whole or not at all ----
// The outputs the run has begun and not finished, in a fixed table that a
// signal handler may walk: a regular file is written under a temporary
// name beside it (or, for a netCDF file bound for a device or FIFO, in the
// temporary folder) and renamed onto its name once whole; an append is
// cut back to its size before. An ended run, or one that a signal ends,
// undoes each of its own entries.
enum StageKind : int { kStageTemp = 1, kStageCopy, kStageAppend };
constexpr int kStageSlots = 64;
constexpr size_t kStageName = 512;
struct Staged {
    volatile sig_atomic_t kind;  // 0: free
    pid_t owner;                 // the process that began it
    off_t start;                 // kStageAppend: the size to cut back to
    char temp[kStageName];       // the file written (temporary or the output itself)
    char target[kStageName];     // the output's own file
    char shown[kStageName];      // the output as the user named it
};
Staged staged[kStageSlots];

// Every signal whose default action ends the process and that a user, a
// shell or the system sends to a run: a pipe read no more, a file-size
// limit, a quit, the user signals, an alarm, an interrupt, a termination,
// a hang-up. Blocked while the table changes.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM};

class BlockInterrupts {
   public:
    BlockInterrupts() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kEndingSignals) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~BlockInterrupts() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    BlockInterrupts(const BlockInterrupts&) = delete;
    BlockInterrupts& operator=(const BlockInterrupts&) = delete;

   private:
    sigset_t old_;
};

void say(const char* text) {
    ssize_t n = write(STDERR_FILENO, text, std::strlen(text));
    (void)n;
}

// Undoes every output of this process still in the table; `why` leads
// each line told. Async-signal-safe.
void undo_staged(const char* why) {
    const pid_t me = getpid();
    for (Staged& e : staged) {
        const int kind = e.kind;
        if (kind == 0 || e.owner != me) continue;
        if (kind == kStageAppend) {
            const int fd = open(e.target, O_WRONLY);
            if (fd >= 0) {
                int r = ftruncate(fd, e.start);
                (void)r;
                close(fd);
            }
        } else {
            unlink(e.temp);
        }
        e.kind = 0;
        say(why);
        say(": the unfinished output ");
        say(e.shown);
        say(kind == kStageAppend ? " is cut back to its size before\n" : " is not written\n");
    }
}

// Undoes the unfinished outputs, says so, and ends the process by the
// signal itself (its default action), so that the caller sees which one
// ended it. A pipe read no more is said nothing of where nothing is
// undone: standard error is often that very pipe.
extern "C" void on_ending_signal(int sig) {
    char why[48] = "Interrupted by signal ";
    char digits[12];
    int n = 0;
    for (int v = sig; n == 0 || v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    size_t at = std::strlen(why);
    while (n > 0) why[at++] = digits[--n];
    why[at] = '\0';
    bool any = false;
    const pid_t me = getpid();
    for (const Staged& e : staged) any = any || (e.kind != 0 && e.owner == me);
    if (any) {
        undo_staged(why);
    } else if (sig != SIGPIPE) {
        say(why);
        say("\n");
    }
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void undo_at_exit() { undo_staged("At the end of the run"); }

// Whether the handlers are set (the module's reset forgets it, so that a
// process that put a signal back to its default sets them again).
bool guarded = false;

// The handlers and the end-of-run undo, set when the first output begins.
// A signal the run was started to ignore stays ignored, and one that has a
// handler of its own keeps it.
void guard_outputs() {
    static const bool at_exit = std::atexit(undo_at_exit) == 0;
    (void)at_exit;
    if (guarded) return;
    guarded = true;
    for (int s : kEndingSignals) {
        struct sigaction old;
        if (sigaction(s, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction sa{};
        sa.sa_handler = on_ending_signal;
        sigemptyset(&sa.sa_mask);
        for (int b : kEndingSignals) sigaddset(&sa.sa_mask, b);
        sigaction(s, &sa, nullptr);
    }
}

bool fits(const std::string& s) { return s.size() < kStageName; }

// Enters an output in the table; its slot, or -1 (errno ENFILE) when the
// table is full, ENAMETOOLONG when a name does not fit.
int stage_entry(StageKind kind, const std::string& temp, const std::string& target, const char* shown, off_t start) {
    if (!fits(temp) || !fits(target)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    guard_outputs();
    BlockInterrupts block;
    for (int i = 0; i < kStageSlots; i++) {
        Staged& e = staged[i];
        if (e.kind != 0) continue;
        e.owner = getpid();
        e.start = start;
        std::memcpy(e.temp, temp.c_str(), temp.size() + 1);
        std::memcpy(e.target, target.c_str(), target.size() + 1);
        std::snprintf(e.shown, sizeof e.shown, "%s", shown != nullptr ? shown : target.c_str());
        e.kind = kind;
        return i;
    }
    errno = ENFILE;
    return -1;
}

void stage_free(int slot) {
    if (slot < 0 || slot >= kStageSlots) return;
    BlockInterrupts block;
    staged[slot].kind = 0;
}

// The file a name stands for: a symbolic link's target, whether it exists
// or not, each link read as readlink gives it (a relative one from the
// link's own folder), so that an output written through a link writes
// what the link leads to and the link stays. False (errno ELOOP) for links
// that lead round in a circle or too far.
bool resolve_link(const std::string& name, std::string* target) {
    std::string path = name;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = path;
            return true;
        }
        std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0 || static_cast<size_t>(n) >= buf.size()) {
            *target = path;
            return true;
        }
        const std::string to(buf.data(), static_cast<size_t>(n));
        const size_t slash = path.rfind('/');
        path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    errno = ELOOP;
    return false;
}

// A new empty temporary file for the output `target` in `dir`, with the
// mode (and, where allowed, the owner) that the output has or would get.
// Its name in *temp; -1 with errno set when none can be made.
int make_temp(const std::string& dir, const std::string& target, std::string* temp) {
    size_t slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // A temporary name that fits however long the output's own name is.
    if (base.size() > 64) base.resize(64);
    std::string pattern = (dir.empty() ? std::string() : dir + "/") + "." + base + ".XXXXXX";
    if (!fits(pattern)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd < 0) return -1;
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Another owner's file, replaced by a user who cannot give it
            // back: the file becomes the user's, as a file made anew.
        }
        fchmod(fd, st.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    *temp = buf.data();
    return fd;
}

// What an output is, to tell two names of one file apart: the file that
// is there (device and inode), and the path its name leads to through
// links, made absolute. False for a device, FIFO or socket: any number of
// outputs may go to one.
struct OutKey {
    bool there = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;
};

bool out_key(const std::string& name, OutKey* k) {
    std::string target;
    if (!resolve_link(name, &target)) return false;
    struct stat st;
    k->there = stat(target.c_str(), &st) == 0;
    if (k->there && !S_ISREG(st.st_mode)) return false;
    k->dev = k->there ? st.st_dev : 0;
    k->ino = k->there ? st.st_ino : 0;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(target, ec), ec);
    k->path = ec ? target : p.lexically_normal().string();
    return true;
}

bool same_out(const OutKey& a, const OutKey& b) {
    return (a.there && b.there && a.dev == b.dev && a.ino == b.ino) || a.path == b.path;
}

// True, with errno EBUSY and the reason for FILE_why, when the output file
// `path` is a file that another output of this run, still open, writes:
// two outputs of one run never share one file (one would be lost).
bool refuse_shared(const std::string& path) {
    OutKey k;
    if (!out_key(path, &k)) return false;
    std::string other;
    const pid_t me = getpid();
    for (const Staged& e : staged) {
        OutKey o;
        if (e.kind != 0 && e.owner == me && out_key(e.target, &o) && same_out(k, o)) other = e.shown;
    }
    for (const OutStream& o : outs) {
        if (!other.empty()) break;
        struct stat st;
        // A stream its owner closed by itself is no output any more.
        if (o.pipe || o.stage >= 0 || o.fd < 0 || fstat(o.fd, &st) != 0 || st.st_dev != o.dev || st.st_ino != o.ino)
            continue;
        OutKey ok;
        if (out_key(o.path, &ok) && same_out(k, ok)) other = o.name;
    }
    if (other.empty()) return false;
    set_fault(EBUSY, "the run writes it already as another output (" + other +
                         "); two outputs cannot be one file: name them apart");
    errno = EBUSY;
    return true;
}

// The folder of a path, "" for a bare name.
std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Copies the file `from` to the output `to` (a device or FIFO) as
// FILE_open writes it; "" when every byte reached it, else why not.
std::string copy_to(const char* from, const char* to);

// Ends the table's entry `slot`: kept (renamed onto its output, copied
// into it) when `ok`, else undone. "" when it ended as asked, else why
// not (the output then stays as it was before the run).
std::string stage_end(int slot, bool ok) {
    if (slot < 0 || slot >= kStageSlots || staged[slot].kind == 0) return "";
    const Staged e = staged[slot];
    std::string why;
    if (e.kind == kStageTemp) {
        if (ok && rename(e.temp, e.target) != 0) why = std::string("cannot be put in place: ") + std::strerror(errno);
        if (!ok || !why.empty()) unlink(e.temp);
    } else if (e.kind == kStageCopy) {
        if (ok) why = copy_to(e.temp, e.target);
        unlink(e.temp);
    }
    stage_free(slot);
    return why;
}

}  // namespace

void FILE_reset_module() {
    shared = 1;
    fifo_wait_ms = kFifoWaitSeconds * 1000;
    fifo_fault.clear();
    input_fault.clear();
    set_fault(0, "");
    guarded = false;
    for (int i = 0; i < kStageSlots; i++)
        if (staged[i].kind != 0 && staged[i].owner == getpid()) stage_end(i, false);
    outs.clear();
    unmade.clear();
    written.clear();
    too_long_told.clear();
}

void FILE_note_written(const char* filename) {
    Written id;
    if (!file_id(filename, &id)) return;
    // The file's earlier state, if noted, is replaced by this one.
    for (Written& w : written)
        if (w.dev == id.dev && w.ino == id.ino) {
            w = id;
            return;
        }
    written.push_back(id);
}

int FILE_written(const char* filename) {
    Written id;
    if (!file_id(filename, &id)) return 0;
    for (const Written& w : written)
        if (w == id) return 1;
    return 0;
}

int FILE_names_file(const char* text) {
    if (text == nullptr || text[0] == '\0' || FILE_is_stdio(text)) return 0;
    if (FILE_exist(text)) return 1;
    const char* hash = std::strchr(text + 1, '#');
    if (hash == nullptr) return 0;
    const std::string name(text, static_cast<size_t>(hash - text));
    return FILE_is_stdio(name.c_str()) ? 0 : FILE_exist(name.c_str());
}

void FILE_tell_too_long(const char* name) { tell_too_long(name != nullptr ? name : ""); }

int FILE_fullpath(const char* filename) {
    if (filename == nullptr) return 0;
    return (filename[0] == '/' || filename[0] == '.' || filename[0] == '~') ? 1 : 0;
}

ZOR_START_PATH int FILE_is_stdio(const char* file) {
    if (file == nullptr) return 0;
    if (file[0] == '\0') return 1;
    if (std::strcmp(file, "-") == 0) return 1;
    std::string low;
    for (const char* p = file; *p; ++p) low += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return (low == "std" || low == "stdn") ? 1 : 0;
}

int FILE_add_path_delim(char* path) {
    if (path == nullptr) return 0;
    size_t n = std::strlen(path);
    if (n > 0 && path[n - 1] != '/') {
        path[n] = '/';
        path[n + 1] = '\0';
    }
    return 0;
}

char* FILE_add_path(const char* path, const char* file, char* filename) {
    if (filename == nullptr) return nullptr;
    std::string f = file != nullptr ? file : "";
    std::string result;
    if (FILE_is_stdio(f.c_str()) || FILE_fullpath(f.c_str())) {
        result = f;
    } else {
        result = path != nullptr ? path : "";
        if (!result.empty() && result.back() != '/') result += '/';
        result += f;
    }
    if (!copy_name(filename, result)) {
        tell_too_long(result);
        return nullptr;
    }
    return filename;
}

char* FILE_add_path_once(const char* path, const char* file, char* filename) {
    if (path != nullptr && file != nullptr) {
        std::string dir = path;
        while (!dir.empty() && dir.back() == '/') dir.pop_back();
        if (!dir.empty() && std::strncmp(file, dir.c_str(), dir.size()) == 0 && file[dir.size()] == '/')
            return FILE_add_path(nullptr, file, filename);
    }
    return FILE_add_path(path, file, filename);
}

ZOR_START_PATH int FILE_add_user_path(const char* file, char* filename) {
    if (filename == nullptr) return -1;
    std::string result = expand_user(file);
    if (!copy_name(filename, result)) {
        tell_too_long(result);
        return -1;
    }
    return 0;
}

ZOR_START_PATH int FILE_exist(const char* file) {
    if (file == nullptr) return 0;
    std::string name;
    if (!expanded(file, name)) return 0;
    if (FILE_is_stdio(name.c_str())) return 1;
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? 1 : 0;
}

ZOR_START_PATH int FILE_is_dir(const char* file) {
    struct stat st;
    return (stat_file(file, &st) && S_ISDIR(st.st_mode)) ? 1 : 0;
}

int FILE_is_file(const char* file) {
    struct stat st;
    return (stat_file(file, &st) && S_ISREG(st.st_mode)) ? 1 : 0;
}

int FILE_is_fifo(const char* file) {
    struct stat st;
    return (stat_file(file, &st) && S_ISFIFO(st.st_mode)) ? 1 : 0;
}

int FILE_is_device(const char* file) {
    struct stat st;
    return (stat_file(file, &st) && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) ? 1 : 0;
}

long FILE_size(const char* file) {
    struct stat st;
    return stat_file(file, &st) ? static_cast<long>(st.st_size) : -1L;
}

long FILE_modtime(const char* file) {
    struct stat st;
    return stat_file(file, &st) ? static_cast<long>(st.st_mtime) : -1L;
}

int FILE_delete(const char* file) {
    std::string name;
    if (file == nullptr || !expanded(file, name)) return -1;
    return unlink(name.c_str());
}

int FILE_make_dir(const char* dir, int flag) {
    if (dir == nullptr) return 0;
    // Work on a copy: the caller's text may be a literal.
    std::string d = dir;
    for (char& c : d)
        if (c == '\\') c = '/';

    size_t last = d.rfind('/');
    if (last != std::string::npos && last > 0) {
        std::string parent = d.substr(0, last);
        if (FILE_exist(parent.c_str())) return 1;
    }

    // Split at '/': inner empty fields kept, trailing separators dropped.
    std::vector<std::string> fields;
    {
        std::string t = d;
        while (!t.empty() && t.back() == '/') t.pop_back();
        if (!t.empty()) {
            size_t start = 0;
            for (;;) {
                size_t pos = t.find('/', start);
                if (pos == std::string::npos) {
                    fields.push_back(t.substr(start));
                    break;
                }
                fields.push_back(t.substr(start, pos - start));
                start = pos + 1;
            }
        }
    }

    long n = static_cast<long>(fields.size()) - flag;
    std::string path;
    for (long i = 0; i < n; ++i) {
        const std::string& f = fields[static_cast<size_t>(i)];
        if (f.empty()) {
            if (path.empty() || path.back() != '/') path += '/';
            continue;
        }
        path += f;
        path += '/';
        // An existing directory is fine. A folder that cannot be made is
        // told of by its own name and reason: the file opened in it then
        // fails only with "No such file or directory".
        if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            const int err = errno;
            bool told = false;
            for (const std::string& u : unmade) told = told || u == path;
            if (!told) {
                unmade.push_back(path);
                MESS_print(M_WARN_C, "Unable to make the folder %s: %s\n", path.c_str(), std::strerror(err));
            }
            errno = err;
            break;
        }
    }
    return 0;
}

namespace {

using Clock = std::chrono::steady_clock;

int ms_since(Clock::time_point start) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A time in milliseconds as seconds: "10 s", "1.5 s".
std::string seconds(int ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
    return text;
}

// The stream of descriptor fd, opened without waiting, made to wait on
// its reads and writes as a file's stream does.
FILE* blocking_stream(int fd, const char* access) {
    const int flags = fcntl(fd, F_GETFL);
    FILE* f = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, access) : nullptr;
    if (f == nullptr) {
        const int e = errno;
        close(fd);
        errno = e;
    }
    return f;
}

// Opens the FIFO `path` (named `file` by the caller) as FILE_open opens a
// file, waiting at most fifo_wait_ms for a program at its other end, where
// an open would otherwise wait for ever: the wait is told once it lasts,
// and a FIFO that no program writes (for reading) or reads (for writing)
// within it is refused with errno ETIMEDOUT, FILE_why telling why; for
// reading, also with a message.
FILE* open_fifo(const char* file, const char* path, const char* access) {
    const bool reading = access[0] == 'r';
    const Clock::time_point start = Clock::now();
    bool told = false;
    auto tell_wait = [&] {
        if (told || ms_since(start) < kFifoTellMs) return;
        told = true;
        MESS_print(M_WARN, "%s is a FIFO: waiting up to %g s for a program to %s it\n", file, fifo_wait_ms / 1000.0,
                   reading ? "write to" : "read");
    };
    int fd = -1;
    if (reading) {
        // Opened at once; the first bytes, or the end of a writer, say that
        // a program writes it.
        fd = open(path, O_RDONLY | O_NONBLOCK);
        if (fd < 0) return nullptr;
        struct pollfd p = {fd, POLLIN, 0};
        for (;;) {
            const int left = fifo_wait_ms - ms_since(start);
            if (left <= 0) break;
            const int ready = poll(&p, 1, std::min(left, told ? left : kFifoTellMs));
            if (ready > 0) return blocking_stream(fd, access);
            if (ready < 0 && errno != EINTR) break;
            tell_wait();
        }
        close(fd);
        fifo_fault = "no program wrote to this FIFO within " + seconds(fifo_wait_ms);
        MESS_print(M_ERROR, "%s: %s\n", file, fifo_fault.c_str());
    } else {
        // An open without a reader fails at once: tried again until one
        // opens it.
        const int mode = O_WRONLY | O_NONBLOCK | (access[0] == 'a' ? O_APPEND : 0);
        for (;;) {
            fd = open(path, mode);
            if (fd >= 0) return blocking_stream(fd, access);
            if (errno != ENXIO && errno != EINTR) return nullptr;
            if (ms_since(start) >= fifo_wait_ms) break;
            tell_wait();
            usleep(20 * 1000);
        }
        fifo_fault = "no program opened this FIFO to read it within " + seconds(fifo_wait_ms);
    }
    errno = ETIMEDOUT;
    return nullptr;
}

}  // namespace

void FILE_set_fifo_wait(int ms) { fifo_wait_ms = ms > 0 ? ms : kFifoWaitSeconds * 1000; }

const char* FILE_why(int err) {
    if (err == ETIMEDOUT && !fifo_fault.empty()) return fifo_fault.c_str();
    if (err != 0 && err == open_fault_err && !open_fault.empty()) return open_fault.c_str();
    return std::strerror(err);
}

int ZOR_share(int mode) {
    shared = mode;
    return 0;
}

ZOR_START_PATH FILE* FILE_open(const char* file, const char* access) {
    if (file == nullptr || access == nullptr) return nullptr;
    if (FILE_is_stdio(file)) return access[0] == 'r' ? stdin : stdout;
    if (file[0] == '|') {
        // Only FILE_open_command runs a command, for the two names that may
        // be one; every other name is a file.
        MESS_print(M_ERROR, "A file name is never run as a command: %s\n", file);
        errno = EPERM;
        return nullptr;
    }

    char name[FILE_NAME_LEN];
    if (FILE_add_user_path(file, name) != 0) return nullptr;
    const bool writing = access[0] == 'w' || access[0] == 'a';
    set_fault(0, "");
    if (writing) {
        for (char* p = name; *p; ++p)
            if (*p == '\\') *p = '/';
        FILE_make_dir(name, 1);
        if (refuse_shared(name)) return nullptr;
    }
    fifo_fault.clear();
    // A FIFO opened for reading or writing alone waits for a program at its
    // other end: within a bound.
    struct stat st;
    const bool fifo = std::strchr(access, '+') == nullptr && stat(name, &st) == 0 && S_ISFIFO(st.st_mode);
    FILE* f = fifo ? open_fifo(file, name, access) : std::fopen(name, access);
    if (f != nullptr && writing)
        note_out(f, file, name, false, access[0] == 'a');
    else
        forget_out(f);
    return f;
}

namespace {

std::string copy_to(const char* from, const char* to) {
    FILE* in = std::fopen(from, "rb");
    if (in == nullptr) return std::string("its temporary copy cannot be read: ") + std::strerror(errno);
    errno = 0;
    FILE* out = FILE_open(to, "wb");
    if (out == nullptr) {
        const int err = errno;
        std::fclose(in);
        return err != 0 ? FILE_why(err) : "the name cannot be opened";
    }
    forget_out(out);
    std::string why;
    char buf[65536];
    size_t n;
    errno = 0;
    while (why.empty() && (n = std::fread(buf, 1, sizeof buf, in)) > 0)
        if (std::fwrite(buf, 1, n, out) != n) why = std::strerror(errno != 0 ? errno : EIO);
    if (why.empty() && std::ferror(in)) why = "its temporary copy cannot be read";
    errno = 0;
    if (std::fflush(out) != 0 && why.empty()) why = std::strerror(errno != 0 ? errno : EIO);
    if (std::fclose(out) != 0 && why.empty()) why = std::strerror(errno != 0 ? errno : EIO);
    std::fclose(in);
    return why;
}

// The output `file` expanded as FILE_open expands a name it writes, its
// folder made; false (errno set) when the name does not fit.
bool output_name(const char* file, std::string* path) {
    char name[FILE_NAME_LEN];
    if (FILE_add_user_path(file, name) != 0) {
        errno = ENAMETOOLONG;
        return false;
    }
    for (char* p = name; *p; ++p)
        if (*p == '\\') *p = '/';
    FILE_make_dir(name, 1);
    return resolve_link(name, path);
}

}  // namespace

FILE* FILE_open_out(const char* file, const char* access) {
    if (file == nullptr || access == nullptr) return nullptr;
    const bool append = access[0] == 'a';
    const bool anew = access[0] == 'w' && std::strchr(access, '+') == nullptr;
    if (FILE_is_stdio(file) || file[0] == '|' || (!append && !anew)) return FILE_open(file, access);
    set_fault(0, "");
    std::string path;
    if (!output_name(file, &path)) return nullptr;
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    if (exists && !S_ISREG(st.st_mode)) return FILE_open(file, access);  // a device, FIFO or socket
    // A file appended to is written where it is and cut back on failure;
    // one that is not there yet is made whole as a new file is.
    if (append && exists) {
        FILE* f = FILE_open(file, access);
        if (f == nullptr) return nullptr;
        if (OutStream* o = out_of(f); o != nullptr && o->appended) {
            o->stage = stage_entry(kStageAppend, path, path, file, o->start);
            if (o->stage < 0) {
                const int err = errno;
                FILE_close_out(f, nullptr, 1);
                errno = err;
                return nullptr;
            }
        }
        return f;
    }
    if (refuse_shared(path)) return nullptr;
    // The temporary file is made and entered in the table with the ending
    // signals held: no signal finds a file made and not yet entered.
    guard_outputs();
    std::string temp;
    int fd = -1, slot = -1;
    {
        BlockInterrupts block;
        fd = make_temp(folder_of(path), path, &temp);
        if (fd < 0) {
            // No file can be made beside it (a folder closed to the user):
            // the output is refused, and a file that is there is not
            // touched. It is never written in place, where a failure or an
            // ending signal would leave it cut.
            const int err = errno;
            if (exists) set_fault(err, std::string("no file can be made beside it to write it whole (") +
                                           std::strerror(err) + "); it is kept as it was");
            errno = err;
            return nullptr;
        }
        slot = stage_entry(kStageTemp, temp, path, file, 0);
    }
    FILE* f = slot >= 0 ? fdopen(fd, access) : nullptr;
    if (f == nullptr) {
        const int err = errno;
        if (slot >= 0) stage_end(slot, false);
        close(fd);
        unlink(temp.c_str());
        errno = err;
        return nullptr;
    }
    note_out(f, file, path.c_str(), false, false);
    if (OutStream* o = out_of(f)) {
        o->made = false;
        o->stage = slot;
    }
    return f;
}

int FILE_stage(const char* file, char* write_name, int size) {
    if (file == nullptr || write_name == nullptr || size <= 0) return -1;
    write_name[0] = '\0';
    set_fault(0, "");
    std::string path;
    if (!output_name(file, &path)) return -1;
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    const bool direct = exists && !S_ISREG(st.st_mode);
    std::string dir = folder_of(path);
    if (direct) {
        const char* tmp = std::getenv("TMPDIR");
        dir = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
    }
    if (!direct && refuse_shared(path)) return -1;
    guard_outputs();
    BlockInterrupts block;
    std::string temp;
    const int fd = make_temp(dir, path, &temp);
    if (fd < 0) {
        const int err = errno;
        if (exists) set_fault(err, std::string("no file can be made beside it to write it whole (") +
                                       std::strerror(err) + "); it is kept as it was");
        errno = err;
        return -1;
    }
    close(fd);
    if (static_cast<int>(temp.size()) >= size) {
        unlink(temp.c_str());
        errno = ENAMETOOLONG;
        return -1;
    }
    const int slot = stage_entry(direct ? kStageCopy : kStageTemp, temp, path, file, 0);
    if (slot < 0) {
        const int err = errno;
        unlink(temp.c_str());
        errno = err;
        return -1;
    }
    std::memcpy(write_name, temp.c_str(), temp.size() + 1);
    return slot;
}

int FILE_stage_end(int slot, int ok, const char* who, const char* reason) {
    if (slot < 0 || slot >= kStageSlots || staged[slot].kind == 0) return -1;
    const std::string shown = staged[slot].shown;
    if (!input_fault.empty() && ok) {
        ok = 0;
        reason = input_fault.c_str();
    }
    std::string why = stage_end(slot, ok != 0);
    if (why.empty() && ok) return 0;
    if (who == nullptr) return -1;
    if (why.empty()) why = reason != nullptr ? reason : "not written whole";
    MESS_print(M_ERROR, "%s: Unable to write %s: %s\n", who != nullptr ? who : "FILE_stage_end", shown.c_str(),
               why.c_str());
    ZOR_set_status(ZOR_EXIT_OUTPUT);
    return -1;
}

const char* FILE_lookup_fault(FILE* f) {
    if (f == nullptr) return "does not open";
    struct stat sb;
    if (fstat(fileno(f), &sb) == 0) {
        if (S_ISDIR(sb.st_mode)) return "is a directory";
        // A device never ends (/dev/zero) or gives nothing (/dev/null).
        if (S_ISCHR(sb.st_mode) || S_ISBLK(sb.st_mode)) return "is a device, not a file";
    }
    errno = 0;
    const int c = std::getc(f);
    if (c == EOF) {
        if (std::ferror(f) != 0) {
            const int err = errno != 0 ? errno : EIO;
            std::clearerr(f);
            static std::string why;
            why = std::string("cannot be read: ") + std::strerror(err);
            return why.c_str();
        }
        std::clearerr(f);
        return "is empty";
    }
    std::ungetc(c, f);
    return nullptr;
}

FILE* FILE_open_command(const char* file, const char* access) {
    if (file == nullptr || access == nullptr || file[0] != '|') return nullptr;
    // A pipe is read or written as text: the stream call knows only "r"
    // and "w", so a binary or append letter becomes plain writing.
    const char* mode = access[0] == 'r' ? "r" : "w";
    FILE* p = popen(file + 1, mode);
    if (p != nullptr && mode[0] == 'w')
        note_out(p, file, file, true, false);
    else
        forget_out(p);
    return p;
}

int FILE_close_command(FILE* f) {
    if (f == nullptr) return -1;
    forget_out(f);
    const int st = pclose(f);
    if (st == -1) return -1;
    if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

FILE* FILE_create(const char* file, const char* access, const char* who) {
    const bool command = file != nullptr && file[0] == '|';
    errno = 0;
    FILE* f = command ? nullptr : FILE_open_out(file, access);
    if (f == nullptr) {
        const char* why = command    ? "a file name is never run as a command"
                          : errno != 0 ? FILE_why(errno)
                                       : "the name cannot be opened";
        MESS_print(M_ERROR, "%s: Unable to create %s: %s\n", who != nullptr ? who : "FILE_create",
                   file != nullptr ? file : "", why);
        ZOR_set_status(ZOR_EXIT_OUTPUT);
    }
    return f;
}

int FILE_is_out(FILE* f) { return f != nullptr && out_of(f) != nullptr ? 1 : 0; }

int FILE_close_out(FILE* f, const char* who, int ok) {
    if (f == nullptr) return -1;
    OutStream o;
    if (OutStream* found = out_of(f)) {
        o = *found;
        outs.erase(outs.begin() + (found - outs.data()));
    }
    // The reason told: a command's failure first, it explains the rest.
    std::string why, command;
    auto fail = [&why](const std::string& reason) {
        if (why.empty()) why = reason;
    };
    if (!input_fault.empty() && (o.stage >= 0 || o.made || o.appended)) {
        why = input_fault;
        ok = 0;
    }
    errno = 0;
    if (std::fflush(f) != 0) fail(std::strerror(errno != 0 ? errno : EIO));
    if (std::ferror(f) != 0 && why.empty()) {
        // An earlier flush (of every stream at once) met the error and
        // dropped the reason with the data: one more byte of an output
        // that has failed anyway finds it again.
        std::clearerr(f);
        errno = 0;
        if (std::fputc('\n', f) == EOF || std::fflush(f) != 0) fail(std::strerror(errno != 0 ? errno : EIO));
        fail("a write failed");
    }
    if (f == stdout || f == stderr) {
        // The program's own streams stay open.
    } else if (o.pipe) {
        int st = pclose(f);
        if (st == -1)
            fail(std::strerror(errno));
        else if (WIFSIGNALED(st))
            command = "the command was ended by signal " + std::to_string(WTERMSIG(st));
        else if (WIFEXITED(st) && WEXITSTATUS(st) != 0)
            command = "the command ended with status " + std::to_string(WEXITSTATUS(st));
    } else {
        errno = 0;
        if (std::fclose(f) != 0) fail(std::strerror(errno != 0 ? errno : EIO));
    }
    if (!command.empty()) why = command;
    // A file written under a temporary name is put in its place now, or
    // removed: what the name held before stays as it was.
    if (o.stage >= 0) {
        const std::string left = stage_end(o.stage, why.empty() && ok);
        if (why.empty()) why = left;
    }
    if (why.empty() && ok) return 0;
    if (why.empty()) why = "not written whole";
    // Nothing is left that looks whole: a file the stream made goes, one
    // it appended to gets back its size from before.
    if (o.made)
        unlink(o.path.c_str());
    else if (o.appended && truncate(o.path.c_str(), o.start) != 0)
        why += " (and it could not be cut back)";
    const char* name = !o.name.empty() ? o.name.c_str() : f == stdout ? "the standard output" : "the output";
    MESS_print(M_ERROR, "%s: Unable to write %s: %s\n", who != nullptr ? who : "FILE_close_out", name, why.c_str());
    ZOR_set_status(ZOR_EXIT_OUTPUT);
    return -1;
}

void FILE_input_failed(const char* why) { input_fault = why != nullptr && why[0] != '\0' ? why : "an input failed"; }

int FILE_stdout_failed(const char* who, int err) {
    MESS_print(M_ERROR, "%s: Unable to write the standard output: %s\n", who != nullptr ? who : "zormos",
               std::strerror(err != 0 ? err : EIO));
    ZOR_set_status(ZOR_EXIT_OUTPUT);
    return -1;
}

int FILE_check_stdout(const char* who, int close) {
    errno = 0;
    int err = 0;
    if (std::fflush(stdout) != 0) err = errno != 0 ? errno : EIO;
    if (err == 0 && std::ferror(stdout) != 0) {
        // An earlier flush met the error and dropped its reason with the
        // data: one more byte of an output that has failed anyway finds it.
        std::clearerr(stdout);
        errno = 0;
        if (std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0) err = errno;
        if (err == 0) err = EIO;
    }
    // A standard output closed before the start that was never written
    // to is no failure: only its close finds it gone.
    errno = 0;
    if (close && std::fclose(stdout) != 0 && err == 0 && errno != EBADF) err = errno != 0 ? errno : EIO;
    return err != 0 ? FILE_stdout_failed(who, err) : 0;
}

namespace {

void check_stdout_at_exit() {
    if (FILE_check_stdout(program_invocation_short_name, 1) != 0) {
        std::fflush(stderr);
        _exit(ZOR_get_status() != 0 ? ZOR_get_status() : ZOR_EXIT_OUTPUT);
    }
}

}  // namespace

void FILE_guard_stdout() {
    static const bool set = std::atexit(check_stdout_at_exit) == 0;
    (void)set;
}

int FILE_type(const char* filename) {
    // Standard streams are not examined: reading them would consume input.
    if (filename == nullptr || FILE_is_stdio(filename)) return -1;
    // Nor is a command started to look at what it gives.
    if (filename[0] == '|') return -1;

    std::string name = filename;
    FILE* f = FILE_open(name.c_str(), "r");
    if (f == nullptr) {
        // A raw station file spec may name a field after a '-' in its base
        // name ("grid.dat-500"); try the file without it.
        size_t base = name.rfind('/');
        size_t dash = name.rfind('-');
        if (dash == std::string::npos || (base != std::string::npos && dash < base)) return -1;
        name.resize(dash);
        f = FILE_open(name.c_str(), "r");
        if (f == nullptr) return -1;
    }
    char head[10];
    size_t n = std::fread(head, 1, sizeof(head), f);
    std::fclose(f);

    struct Magic {
        const char* text;
        size_t len;
        int kind;
    };
    static const Magic magics[] = {{"ZORSFC", 6, FILE_KIND_SFC},  {"ZORUPA", 6, FILE_KIND_UPA},
                                   {"ZORRAW", 6, FILE_KIND_RAW},  {"ZORGRID", 7, FILE_KIND_GRID},
                                   {"ZORMETA", 7, FILE_KIND_META}, {"ZORIMG", 6, FILE_KIND_IMG}};
    for (const Magic& m : magics) {
        // Only bytes actually read are compared: a file shorter than the
        // magic cannot carry it.
        if (n >= m.len && std::memcmp(head, m.text, m.len) == 0) return m.kind;
    }
    return -1;
}

int FILE_overwrite(const char* filename, int flag) {
    if (filename == nullptr) return 0;
    if (FILE_is_stdio(filename) || !FILE_exist(filename)) return 1;
    // The run's own file (an earlier plot of the session, a zoom, a save
    // from the window) is its to replace.
    if (FILE_written(filename)) return 1;
    int policy = FLAG_get(FL_file_param);
    if (policy > 0) return policy;
    if (FLAG_batch()) return 3;

    char prompt[FILE_NAME_LEN + 64];
    char answer[16] = "";
    if (flag == 2) {
        std::snprintf(prompt, sizeof(prompt), "%s: exists overwrite (Y,N,Use,Over,App): ", filename);
        ZOR_prompts(prompt, answer, 9);
        switch (answer[0]) {
            case 'Y': case 'y': case 'O': case 'o': return 1;
            case 'A': case 'a': return 2;
            default: return 3;
        }
    }
    if (flag == 1) {
        std::snprintf(prompt, sizeof(prompt), "%s: exists overwrite (Y,N,Use,Over): ", filename);
        ZOR_prompts(prompt, answer, 9);
        switch (answer[0]) {
            case 'Y': case 'y': case 'O': case 'o': return 1;
            default: return 3;
        }
    }
    return 0;
}

ZOR_RESET_REGISTER(105, FILE_reset_module)
