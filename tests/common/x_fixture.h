// Window tests: an X server of the test's own (Xvfb on a free display),
// commands run against it, and screen captures compared with ImageMagick.
#ifndef ZOR_TESTS_COMMON_X_FIXTURE_H
#define ZOR_TESTS_COMMON_X_FIXTURE_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_util.h"

namespace zor_test {

// One Xvfb started by the test; stopped (only this one) by stop() or at
// destruction.
class Xvfb {
public:
    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb() { stop(); }

    // Starts the server with the screen "WxHxD" and any further options
    // (such as "-listen", "tcp"); false when it did not come up within ten
    // seconds.
    bool start(const std::string& screen = "1024x768x24", const std::vector<std::string>& options = {}) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            std::vector<std::string> args = {"Xvfb",     "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                             "-nolisten", "tcp",        "-noreset"};
            args.insert(args.end(), options.begin(), options.end());
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv("/usr/bin/Xvfb", argv.data());
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        struct pollfd pfd = {fds[0], POLLIN, 0};
        char c;
        while (poll(&pfd, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            stop();
            return false;
        }
        name_ = ":" + number;
        return true;
    }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    pid_t pid() const { return pid_; }
    // The display name, such as ":3".
    const std::string& name() const { return name_; }

    // Runs a shell command with DISPLAY set to this server; its exit status.
    int run(const std::string& cmd, std::string* out = nullptr) const {
        std::string o;
        int st = run_command("DISPLAY=" + name_ + " " + cmd, &o);
        if (out) *out = o;
        return st;
    }

    // Captures the screen region w x h at (x, y) with xwd into a PNG file.
    bool capture(const std::string& png, int x, int y, int w, int h) const {
        std::string xwd = png + ".xwd";
        std::string geom = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
                           std::to_string(y);
        std::string out;
        return run("xwd -root -silent > " + xwd) == 0 &&
               run_command("/usr/bin/convert " + xwd + " -crop " + geom + " +repage " + png, &out) == 0;
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Number of pixels that differ between two images (ImageMagick's
// "compare -metric AE"); -1 when they cannot be compared.
inline long image_diff(const std::string& a, const std::string& b) {
    std::string out;
    run_command("/usr/bin/compare -metric AE " + a + " " + b + " null: 2>&1", &out);
    char* end = nullptr;
    long n = std::strtol(out.c_str(), &end, 10);
    return end != out.c_str() ? n : -1;
}

}  // namespace zor_test

#endif
