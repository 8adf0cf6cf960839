// Helpers shared by the unit tests: reading files, temporary directories,
// dates, and running the tools and programs as child processes.
#ifndef ZOR_TESTS_COMMON_TEST_UTIL_H
#define ZOR_TESTS_COMMON_TEST_UTIL_H

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation.h"
#include "foundation/date.h"

namespace zor_test {

// The whole content of a file ("" when it cannot be read).
inline std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A text written with LF line ends, each LF replaced by `end` ("\r" for a
// file saved with CR-only line ends, "\r\n" for CR LF).
inline std::string with_line_ends(const std::string& text, const std::string& end) {
    std::string out;
    out.reserve(text.size() * end.size());
    for (char c : text) {
        if (c == '\n')
            out += end;
        else
            out += c;
    }
    return out;
}

inline bool exists(const std::string& path) {
    struct stat sb;
    return stat(path.c_str(), &sb) == 0;
}

// A new directory "/tmp/<prefix>XXXXXX"; "" when it cannot be made.
inline std::string make_temp_dir(const std::string& prefix) {
    std::string tmpl = "/tmp/" + prefix + "XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) != nullptr ? std::string(buf.data()) : std::string();
}

// A date of the given fields, seconds 0, the others unset.
inline Date date_of(int year, int month, int day, int hour, int min = 0) {
    Date d;
    DATE_init(&d);
    d.year = year;
    d.month = month;
    d.day = day;
    d.hour = hour;
    d.min = min;
    d.sec = 0;
    return d;
}

// The build directory: ZOR_BINARY_DIR of the environment, else of the build.
inline std::string binary_dir() {
    const char* dir = getenv("ZOR_BINARY_DIR");
    return dir != nullptr ? dir : ZOR_BINARY_DIR;
}

// How long a test waits for a state it expects (a window, a title, a line
// or file the program writes, a child's end) before it gives up, in
// seconds: generous, so that a loaded machine makes a test slower, never
// failed. The waits poll for the state and end as soon as it is there.
constexpr double kWaitSeconds = 60;

// How long a command of run_command may run, in seconds (below the
// suite's limit per test, so that a command that hangs fails its test
// with what it said).
constexpr int kCommandSeconds = 240;

// Asks `done` every `step_ms` milliseconds until it holds or `secs`
// seconds have passed; whether it held.
template <class F>
bool wait_until(F done, double secs = kWaitSeconds, int step_ms = 50) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(secs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        usleep(static_cast<useconds_t>(step_ms) * 1000);
    }
}

// Waits up to `secs` seconds for the child `pid` to end; true, with its
// wait status in *status (when not null), once it has ended and been
// reaped. False when it still runs, or when it is no child of this
// process (any more).
inline bool wait_child(pid_t pid, int* status, double secs = kWaitSeconds) {
    if (pid <= 0) return false;
    int st = 0;
    bool gone = false;
    const bool ended = wait_until(
        [&] {
            const pid_t r = waitpid(pid, &st, WNOHANG);
            if (r < 0 && errno != EINTR) gone = true;
            return r == pid || gone;
        },
        secs, 20);
    if (!ended || gone) return false;
    if (status != nullptr) *status = st;
    return true;
}

// Ends the child `pid` and reaps it: SIGTERM, sent again every second (a
// signal that comes just before the child starts to wait may go unseen),
// and SIGKILL when it has not ended within `grace` seconds. Its wait
// status; -1 when it was no child of this process or did not end.
inline int end_child(pid_t pid, double grace = 10) {
    if (pid <= 0) return -1;
    int st = 0;
    const pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) return st;
    if (r < 0) return -1;  // reaped already: its pid may be another's now
    for (double waited = 0; waited < grace; waited += 1) {
        kill(pid, SIGTERM);
        if (wait_child(pid, &st, grace - waited < 1 ? grace - waited : 1)) return st;
    }
    kill(pid, SIGKILL);
    return wait_child(pid, &st) ? st : -1;
}

// Waits up to `secs` seconds for the child `pid` to end and reaps it; a
// child still running then is ended (end_child). Its wait status; -1 when
// it had to be ended or was no child of this process.
inline int finish_child(pid_t pid, double secs = kWaitSeconds) {
    int st = 0;
    if (wait_child(pid, &st, secs)) return st;
    end_child(pid);
    return -1;
}

// A text as one word of the shell, in single quotes.
inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command and collects what it writes on standard output;
// returns its exit status, -1 when it could not run or did not exit. A
// command still running after `limit` seconds is stopped, with everything
// it started (status 124, or death by SIGKILL when it does not end on
// SIGTERM).
inline int run_command(const std::string& cmd, std::string* output, int limit = kCommandSeconds) {
    output->clear();
    const std::string bounded =
        "exec timeout -k 10 " + std::to_string(limit) + " /bin/sh -c " + shell_quote(cmd);
    FILE* p = popen(bounded.c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
    int status = pclose(p);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The next line read from `fd` (without its newline): what came before the
// end of the output, or before `secs` seconds passed as a whole.
inline std::string read_line_within(int fd, double secs) {
    std::string s;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(secs);
    struct pollfd pfd = {fd, POLLIN, 0};
    for (char c;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        const int ready = poll(&pfd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || read(fd, &c, 1) != 1 || c == '\n') break;
        s += c;
    }
    return s;
}

// Starts the program args[0] with the arguments args, its standard output
// into a pipe, and reads the first line it writes (waiting up to
// kWaitSeconds for it) into *line. Returns the child's pid, -1 when it
// could not be started.
inline pid_t start_reading_line(const std::vector<std::string>& args, std::string* line) {
    line->clear();
    // Everything the child needs is made before the fork: between fork
    // and exec it only calls what is safe there.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid > 0) *line += read_line_within(fds[0], kWaitSeconds);
    close(fds[0]);
    return pid;
}

// Ends a child started by start_reading_line and reaps it; *pid becomes
// -1.
inline void stop_child(pid_t* pid) {
    end_child(*pid);
    *pid = -1;
}

}  // namespace zor_test

#endif
