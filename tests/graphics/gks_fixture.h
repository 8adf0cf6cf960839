// Fixture of the window tests: a clean kernel with its error stream open
// on an X server of the test's own, and helpers that draw and read back.
#ifndef ZOR_TESTS_GRAPHICS_GKS_FIXTURE_H
#define ZOR_TESTS_GRAPHICS_GKS_FIXTURE_H

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "../common/x_fixture.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_x11.h"

namespace {

inline void reset_all() {
    ZOR_reset_all();
    MESS_reset_module();
    RES_reset_module();
    FLAG_reset_module();
    unsetenv("zorinverse");
    unsetenv("zorwindow");
    unsetenv("WINDOW");
}

class GksWindow : public ::testing::Test {
protected:
    zor_test::Xvfb x;
    void SetUp() override {
        reset_all();
        ASSERT_TRUE(x.start()) << "Xvfb did not start";
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        // A hang fails the test instead of stopping the suite.
        alarm(180);
    }
    void TearDown() override {
        alarm(0);
        reset_all();
        x.stop();
    }
    int open_own() { return gopen_ws(1, x.name().c_str(), DEV_DISPLAY); }

    // Position of the window's inside on the screen.
    void inside(int* ix, int* iy) {
        Window child;
        XTranslateCoordinates(gget_display(), gget_root_window(), DefaultRootWindow(gget_display()), 0, 0, ix, iy,
                              &child);
    }
    std::string window_id() { return std::to_string(gget_root_window()); }
};

// Pixel (x, y) of a drawable, through a connection of its own.
inline unsigned long pixel_of(const std::string& display, Drawable d, int x, int y) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return ~0ul;
    XImage* img = XGetImage(dpy, d, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = img != nullptr ? XGetPixel(img, 0, 0) : ~0ul;
    if (img) XDestroyImage(img);
    XCloseDisplay(dpy);
    return p;
}

inline void fill_rect(float x0, float y0, float x1, float y1) {
    Gpt p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    gfill_area(4, p);
}

inline void define(int ind, float r, float g, float b) {
    Gcolr_rep rep = {r, g, b};
    ASSERT_EQ(gset_colr_rep(1, ind, &rep), 0);
}

// A program started with its standard output in a pipe, read line by line.
class Child {
public:
    ~Child() { stop(); }
    bool start(const std::vector<std::string>& args) {
        stop();
        // Everything the child needs is made before the fork: between fork
        // and exec it only calls what is safe there.
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        fd_ = fds[0];
        return pid_ > 0;
    }
    // The next line; "" at the end of the output, or when none has come
    // within `secs` seconds.
    std::string line(double secs = zor_test::kWaitSeconds) { return zor_test::read_line_within(fd_, secs); }
    // The exit status, -1 when the tool has not ended within `secs`
    // seconds (or ended by a signal).
    int wait_exit(double secs = zor_test::kWaitSeconds) {
        int status = 0;
        if (!zor_test::wait_child(pid_, &status, secs)) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Runs `poke` (something that ends the program's wait, such as Return)
    // until the program ends, looking for its end for two seconds after
    // each: a key that comes before a program waits for keys is not taken.
    // Its exit status; -1 when it did not end within kWaitSeconds.
    template <class F>
    int end_with(F poke) {
        int status = -1;
        zor_test::wait_until(
            [&] {
                poke();
                status = wait_exit(2);
                return pid_ < 0;
            },
            zor_test::kWaitSeconds, 0);
        return status;
    }
    void stop() {
        zor_test::end_child(pid_);
        if (fd_ >= 0) close(fd_);
        pid_ = fd_ = -1;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

// A test tool of the build by name.
inline std::string tool(const char* name) { return zor_test::binary_dir() + "/tests/" + name; }

}  // namespace

#endif
