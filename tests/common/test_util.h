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

// Runs a shell command and collects what it writes on standard output;
// returns its exit status, -1 when it could not run or did not exit.
inline int run_command(const std::string& cmd, std::string* output) {
    output->clear();
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
    int status = pclose(p);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the program args[0] with the arguments args, its standard output
// into a pipe, and reads the first line it writes (waiting up to ten
// seconds for each character) into *line. Returns the child's pid, -1 when
// it could not be started.
inline pid_t start_reading_line(const std::vector<std::string>& args, std::string* line) {
    line->clear();
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    struct pollfd pfd = {fds[0], POLLIN, 0};
    char c;
    while (pid > 0 && poll(&pfd, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') *line += c;
    close(fds[0]);
    return pid;
}

// Ends a child started by start_reading_line and waits for it; *pid
// becomes -1.
inline void stop_child(pid_t* pid) {
    if (*pid > 0) {
        kill(*pid, SIGTERM);
        waitpid(*pid, nullptr, 0);
    }
    *pid = -1;
}

}  // namespace zor_test

#endif
