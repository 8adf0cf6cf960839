// Window tests: an X server of the test's own (Xvfb on a free display),
// commands run against it, and screen captures compared with ImageMagick.
#ifndef ZOR_TESTS_COMMON_X_FIXTURE_H
#define ZOR_TESTS_COMMON_X_FIXTURE_H

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_util.h"

namespace zor_test {

// One Xvfb started by the test; stopped (only this one) by stop() or at
// destruction. It ends with the test's process too, however that ends.
class Xvfb {
public:
    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb() { stop(); }

    // Starts the server with the screen "WxHxD" and any further options
    // (such as "-listen", "tcp"); false, with the server stopped, when it
    // has not said its display within kWaitSeconds.
    bool start(const std::string& screen = "1024x768x24", const std::vector<std::string>& options = {}) {
        stop();
        int fds[2];
        if (pipe(fds) != 0) return false;
        // Everything the child needs is made before the fork: between fork
        // and exec it only calls what is safe there.
        std::vector<std::string> args = {"Xvfb",     "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                         "-nolisten", "tcp",        "-noreset"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // A test killed by its time limit leaves no server behind.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            execv("/usr/bin/Xvfb", argv.data());
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return false;
        }
        // The display number, one line, within the deadline as a whole.
        const std::string number = read_line_within(fds[0], kWaitSeconds);
        close(fds[0]);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
            stop();
            return false;
        }
        name_ = ":" + number;
        return true;
    }

    // Ends the server and reaps it, killing it when it does not end on
    // SIGTERM; a killed server's lock file and socket are removed.
    void stop() {
        if (probe_ != nullptr) {
            XCloseDisplay(probe_);
            probe_ = nullptr;
        }
        if (pid_ > 0) {
            end_child(pid_);
            if (!name_.empty()) {
                const std::string n = name_.substr(1), lock = "/tmp/.X" + n + "-lock";
                if (std::atol(slurp(lock).c_str()) == (long)pid_) {
                    unlink(("/tmp/.X11-unix/X" + n).c_str());
                    unlink(lock.c_str());
                }
            }
        }
        pid_ = -1;
        name_.clear();
    }

    pid_t pid() const { return pid_; }
    // The display name, such as ":3".
    const std::string& name() const { return name_; }

    // Runs a shell command with DISPLAY set to this server; its exit
    // status. A command of the server's (xdotool, xwd) takes a moment: one
    // still running after a minute is stopped.
    int run(const std::string& cmd, std::string* out = nullptr) const {
        std::string o;
        int st = run_command("DISPLAY=" + name_ + " " + cmd, &o, 60);
        if (out) *out = o;
        return st;
    }

    // The title of the window `id` (its number, as xdotool gives it) as
    // the server holds it now; "" for none, or for no such window. Read
    // over a connection of the test's own that stays open: a test that
    // follows a title changing every half second looks often enough.
    std::string title(const std::string& id) {
        const unsigned long window = std::strtoul(id.c_str(), nullptr, 10);
        if (window == 0) return "";
        if (probe_ == nullptr) probe_ = XOpenDisplay(name_.c_str());
        if (probe_ == nullptr) return "";
        // A window that is gone is no error of the test's: the handler of
        // the process (a library's, maybe) is set back afterwards.
        XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        char* name = nullptr;
        std::string t;
        if (XFetchName(probe_, window, &name) != 0 && name != nullptr) t = name;
        if (name != nullptr) XFree(name);
        XSync(probe_, False);
        XSetErrorHandler(before);
        return t;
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
    Display* probe_ = nullptr;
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
