// The guards of the fuzz targets, interposed in front of the C library:
// while an input runs, starting any command or program fails the target
// (no input may run one: the only names that may, the device output and
// the bulletin named on the command line, are never given by a target),
// and so does opening a file for writing anywhere but the private folder;
// the readers' waits for data still being written pass at once. Outside
// an input's run (libFuzzer's own work) every call goes through.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/common.h"

namespace {

bool on = false;
std::vector<std::string> allowed;  // libFuzzer's artifact prefixes
pthread_t input_thread;             // the thread that runs the inputs

// The next definition of `name` behind this program's: the sanitizer's
// interceptor where there is one (so that its checks stay), else the C
// library's.
void* real(const char* name) {
    const std::string wrapped = std::string("__interceptor_") + name;
    if (void* p = dlsym(RTLD_DEFAULT, wrapped.c_str())) return p;
    return dlsym(RTLD_NEXT, name);
}
#define REAL(type, name) (reinterpret_cast<type>(real_##name()))
#define DEFINE_REAL(name)                            \
    void* real_##name() {                            \
        static void* p = real(#name);                \
        return p;                                    \
    }
DEFINE_REAL(fopen)
DEFINE_REAL(fopen64)
DEFINE_REAL(freopen)
DEFINE_REAL(freopen64)
DEFINE_REAL(open)
DEFINE_REAL(open64)
DEFINE_REAL(openat)
DEFINE_REAL(openat64)
DEFINE_REAL(creat)
DEFINE_REAL(creat64)
DEFINE_REAL(mkdir)
DEFINE_REAL(rename)
DEFINE_REAL(link)
DEFINE_REAL(symlink)
DEFINE_REAL(truncate)
DEFINE_REAL(popen)
DEFINE_REAL(system)
DEFINE_REAL(execve)
DEFINE_REAL(execv)
DEFINE_REAL(execvp)
DEFINE_REAL(execvpe)
DEFINE_REAL(fexecve)
DEFINE_REAL(posix_spawn)
DEFINE_REAL(posix_spawnp)
DEFINE_REAL(fork)
DEFINE_REAL(nanosleep)

// `p` made absolute and its "." and ".." taken out, as the name's text
// gives them.
std::string lexical(const char* p, int dirfd = AT_FDCWD) {
    std::string full;
    if (p[0] == '/') {
        full = p;
    } else {
        char base[4096] = "";
        if (dirfd == AT_FDCWD) {
            if (getcwd(base, sizeof base) == nullptr) return "";
        } else {
            char link[64];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            const ssize_t n = readlink(link, base, sizeof base - 1);
            if (n < 0) return "";
            base[n] = '\0';
        }
        full = std::string(base) + "/" + p;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos) j = full.size();
        const std::string part = full.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& s : parts) out += "/" + s;
    return out.empty() ? "/" : out;
}

bool inside(const std::string& p, const std::string& folder) {
    return p == folder || (p.size() > folder.size() && p.compare(0, folder.size(), folder) == 0 &&
                           (folder.back() == '/' || p[folder.size()] == '/'));
}

// Fails the target when `name` is written outside the private folder.
void check_write(const char* name, const char* how, int dirfd = AT_FDCWD) {
    if (!on || name == nullptr) return;
    const std::string p = lexical(name, dirfd);
    if (inside(p, lexical(fz::dir().c_str())) || p == "/dev/null" || p.rfind("/proc/self/fd/", 0) == 0 ||
        p.rfind("/dev/fd/", 0) == 0)
        return;
    for (const std::string& a : allowed)
        if (p.rfind(a, 0) == 0) return;
    fz::fail("%s writes outside the private folder %s: \"%s\"", how, fz::dir().c_str(), name);
}

void check_command(const char* what, const char* name) {
    if (on) fz::fail("%s starts a command or program: \"%s\"", what, name != nullptr ? name : "");
}

bool writes(const char* mode) { return mode != nullptr && std::strpbrk(mode, "wa+") != nullptr; }
bool writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0; }

std::vector<char*> gather(const char* arg, va_list ap) {
    std::vector<char*> v;
    v.push_back(const_cast<char*>(arg));
    while (v.back() != nullptr) v.push_back(va_arg(ap, char*));
    return v;
}

}  // namespace

namespace fz {
void guards_on(bool state) {
    on = state;
    if (on) input_thread = pthread_self();
}
// A prefix of the names libFuzzer writes: a folder ("dir/") or a folder and
// the start of a name ("dir/crash-").
void guards_allow(const std::string& prefix) {
    allowed.push_back(lexical(prefix.c_str()) + (prefix.back() == '/' ? "/" : ""));
}
}  // namespace fz

extern "C" {

FILE* fopen(const char* name, const char* mode) {
    if (writes(mode)) check_write(name, "fopen");
    return REAL(FILE* (*)(const char*, const char*), fopen)(name, mode);
}
FILE* fopen64(const char* name, const char* mode) {
    if (writes(mode)) check_write(name, "fopen64");
    return REAL(FILE* (*)(const char*, const char*), fopen64)(name, mode);
}
FILE* freopen(const char* name, const char* mode, FILE* f) {
    if (writes(mode)) check_write(name, "freopen");
    return REAL(FILE* (*)(const char*, const char*, FILE*), freopen)(name, mode, f);
}
FILE* freopen64(const char* name, const char* mode, FILE* f) {
    if (writes(mode)) check_write(name, "freopen64");
    return REAL(FILE* (*)(const char*, const char*, FILE*), freopen64)(name, mode, f);
}
int open(const char* name, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | __O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    if (writes(flags)) check_write(name, "open");
    return REAL(int (*)(const char*, int, mode_t), open)(name, flags, mode);
}
int open64(const char* name, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | __O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    if (writes(flags)) check_write(name, "open64");
    return REAL(int (*)(const char*, int, mode_t), open64)(name, flags, mode);
}
int openat(int dirfd, const char* name, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | __O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    if (writes(flags)) check_write(name, "openat", dirfd);
    return REAL(int (*)(int, const char*, int, mode_t), openat)(dirfd, name, flags, mode);
}
int openat64(int dirfd, const char* name, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | __O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    if (writes(flags)) check_write(name, "openat64", dirfd);
    return REAL(int (*)(int, const char*, int, mode_t), openat64)(dirfd, name, flags, mode);
}
int creat(const char* name, mode_t mode) {
    check_write(name, "creat");
    return REAL(int (*)(const char*, mode_t), creat)(name, mode);
}
int creat64(const char* name, mode_t mode) {
    check_write(name, "creat64");
    return REAL(int (*)(const char*, mode_t), creat64)(name, mode);
}
int mkdir(const char* name, mode_t mode) {
    // A folder that is there already is not made (the makers of a path's
    // folders try each from the root).
    struct stat st;
    if (!(on && stat(name, &st) == 0 && S_ISDIR(st.st_mode))) check_write(name, "mkdir");
    return REAL(int (*)(const char*, mode_t), mkdir)(name, mode);
}
int rename(const char* from, const char* to) {
    check_write(from, "rename");
    check_write(to, "rename");
    return REAL(int (*)(const char*, const char*), rename)(from, to);
}
int link(const char* from, const char* to) {
    check_write(to, "link");
    return REAL(int (*)(const char*, const char*), link)(from, to);
}
int symlink(const char* from, const char* to) {
    check_write(to, "symlink");
    return REAL(int (*)(const char*, const char*), symlink)(from, to);
}
int truncate(const char* name, off_t len) {
    check_write(name, "truncate");
    return REAL(int (*)(const char*, off_t), truncate)(name, len);
}

FILE* popen(const char* command, const char* mode) {
    check_command("popen", command);
    return REAL(FILE* (*)(const char*, const char*), popen)(command, mode);
}
int system(const char* command) {
    check_command("system", command);
    return REAL(int (*)(const char*), system)(command);
}
int execve(const char* name, char* const argv[], char* const envp[]) {
    check_command("execve", name);
    return REAL(int (*)(const char*, char* const*, char* const*), execve)(name, argv, envp);
}
int execv(const char* name, char* const argv[]) {
    check_command("execv", name);
    return REAL(int (*)(const char*, char* const*), execv)(name, argv);
}
int execvp(const char* name, char* const argv[]) {
    check_command("execvp", name);
    return REAL(int (*)(const char*, char* const*), execvp)(name, argv);
}
int execvpe(const char* name, char* const argv[], char* const envp[]) {
    check_command("execvpe", name);
    return REAL(int (*)(const char*, char* const*, char* const*), execvpe)(name, argv, envp);
}
int fexecve(int fd, char* const argv[], char* const envp[]) {
    check_command("fexecve", argv[0]);
    return REAL(int (*)(int, char* const*, char* const*), fexecve)(fd, argv, envp);
}
int execl(const char* name, const char* arg, ...) {
    check_command("execl", name);
    va_list ap;
    va_start(ap, arg);
    std::vector<char*> v = gather(arg, ap);
    va_end(ap);
    return execv(name, v.data());
}
int execlp(const char* name, const char* arg, ...) {
    check_command("execlp", name);
    va_list ap;
    va_start(ap, arg);
    std::vector<char*> v = gather(arg, ap);
    va_end(ap);
    return execvp(name, v.data());
}
int execle(const char* name, const char* arg, ...) {
    check_command("execle", name);
    va_list ap;
    va_start(ap, arg);
    std::vector<char*> v = gather(arg, ap);
    char* const* envp = va_arg(ap, char* const*);
    va_end(ap);
    return execve(name, v.data(), envp);
}
int posix_spawn(pid_t* pid, const char* name, const posix_spawn_file_actions_t* fa, const posix_spawnattr_t* at,
                char* const argv[], char* const envp[]) {
    check_command("posix_spawn", name);
    return REAL(int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                        char* const*, char* const*),
                posix_spawn)(pid, name, fa, at, argv, envp);
}
int posix_spawnp(pid_t* pid, const char* name, const posix_spawn_file_actions_t* fa, const posix_spawnattr_t* at,
                 char* const argv[], char* const envp[]) {
    check_command("posix_spawnp", name);
    return REAL(int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                        char* const*, char* const*),
                posix_spawnp)(pid, name, fa, at, argv, envp);
}
// Waits of the readers for data still being written (a file cut short, a
// bulletin in mode "cont") pass at once while an input runs: every input
// would otherwise wait seconds. libFuzzer's own threads sleep as asked.
int nanosleep(const struct timespec* req, struct timespec* rem) {
    if (on && pthread_equal(pthread_self(), input_thread)) return 0;
    return REAL(int (*)(const struct timespec*, struct timespec*), nanosleep)(req, rem);
}

pid_t fork(void) {
    check_command("fork", "a child process");
    return REAL(pid_t (*)(), fork)();
}
pid_t vfork(void) {
    check_command("vfork", "a child process");
    return REAL(pid_t (*)(), fork)();
}

}  // extern "C"
