// The kernel's device state and workstations: kernel open and close, the
// own window (placement, titles, hold loop, resize, open/close cycles), a
// window of another process (window ids, id files, handshake, panels),
// the cursors and the X error handlers.
// GoogleTest comes before the kernel headers: Xlib defines names (None)
// that GoogleTest declares itself.
#include <gtest/gtest.h>

#include "graphics/gks_x11.h"
#include "graphics/gks_x11_internal.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../common/test_util.h"
#include "gks_fixture.h"
#include "foundation/flag.h"
#include "foundation/flag_internal.h"
#include "foundation/mess_internal.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "foundation/resrc_internal.h"
#include "graphics/gks_colr.h"
#include "graphics/gks_colr_internal.h"
#include "graphics/gks_evnt.h"
#include "graphics/gks_fill.h"
#include "graphics/gks_line.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_tran.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// ---- kernel ----

TEST_F(GksWindow, ReinitialisationKinds) {
    ASSERT_EQ(open_own(), 0);
    Display* dpy = gget_display();
    XSync(dpy, False);
    // XNextRequest gives the serial number of the next request on this connection. An unchanged
    // number therefore proves that no request was made in between.
    unsigned long before = XNextRequest(dpy);
    EXPECT_EQ(ginit_plot(-1), -1);
    for (int kind : {2, 3, 4}) EXPECT_EQ(ginit_plot(kind), 0) << kind;
    EXPECT_EQ(XNextRequest(dpy), before) << "kinds 2 to 4 made an X call";
    EXPECT_EQ(ginit_plot(1), 0);
    EXPECT_GT(XNextRequest(dpy), before);
}

TEST_F(GksWindow, NoWorkstationToClose) {
    CaptureStderr();
    // With nothing open the close fails silently, and ghold returns 0 at once instead of waiting
    // for a key that could not arrive.
    EXPECT_EQ(gclose_ws(1), -1);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(gchk_graphics(), 0);
    EXPECT_EQ(gupdate_window(), -1);
    EXPECT_EQ(ghold(1), 0);
}

// ---- own window ----

TEST_F(GksWindow, OwnWindowPlacementNameAndTitleExtra) {
    ASSERT_EQ(open_own(), 0);
    EXPECT_EQ(gchk_graphics(), 1);
    EXPECT_TRUE(gtype_is_WIN());
    int w = 0, h = 0, ix = 0, iy = 0;
    gget_win_size(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 512);
    inside(&ix, &iy);
    // The window is placed at 100 and its border is 5 wide, so the drawing area starts at 105.
    EXPECT_EQ(ix, 105);
    EXPECT_EQ(iy, 105);
    std::string out;
    x.run("xwininfo -id " + window_id(), &out);
    EXPECT_NE(out.find("Border width: 5"), std::string::npos) << out;
    EXPECT_NE(out.find("-geometry 640x512+100+100"), std::string::npos) << out;

    x.run("xdotool getwindowname " + window_id(), &out);
    EXPECT_EQ(out, "Z11 Edare\n");
    // The extra is added to the title after a space. Setting an empty extra below removes the
    // space as well.
    EXPECT_EQ(gset_win_title_extra("[3]"), 0);
    x.run("xdotool getwindowname " + window_id(), &out);
    EXPECT_EQ(out, "Z11 Edare [3]\n");
    char extra[80];
    EXPECT_EQ(gget_win_title_extra(extra), 0);
    EXPECT_STREQ(extra, "[3]");
    EXPECT_EQ(gset_win_title_extra(""), 0);
    x.run("xdotool getwindowname " + window_id(), &out);
    EXPECT_EQ(out, "Z11 Edare\n");
    EXPECT_EQ(gget_win_title_extra(extra), 0);
    EXPECT_STREQ(extra, "");

    EXPECT_EQ(gclose_ws(1), 0);
    // Without a window the call returns -1 but still stores the title, so a window opened later
    // can use it.
    EXPECT_EQ(gset_win_title("Later"), -1);
    EXPECT_STREQ(gget_win_title(), "Later");
    EXPECT_EQ(gset_win_title_extra("x"), -1);
}

TEST_F(GksWindow, GeometryPlacesTheOwnWindow) {
    struct Case {
        // Offsets with a minus sign count from the right and bottom of the 1024 by 768 screen:
        // 1024 - 640 + 5 = 389 and 768 - 512 + 5 = 261. A size without a position keeps the
        // default place, 100 plus the border.
        const char* geometry;
        int x, y, width, height;  // inside of the window on the screen
    } cases[] = {
        {"-0-0", 1024 - 640 + 5, 768 - 512 + 5, 640, 512},
        {"300x200+10+20", 15, 25, 300, 200},
        {"200x100", 105, 105, 200, 100},
    };
    for (const Case& c : cases) {
        gset_geometry(c.geometry);
        ASSERT_EQ(open_own(), 0) << c.geometry;
        int ix = 0, iy = 0, w = 0, h = 0;
        inside(&ix, &iy);
        gget_win_size(&w, &h);
        EXPECT_EQ(ix, c.x) << c.geometry;
        EXPECT_EQ(iy, c.y) << c.geometry;
        EXPECT_EQ(w, c.width) << c.geometry;
        EXPECT_EQ(h, c.height) << c.geometry;
        XSizeHints hints;
        long supplied;
        ASSERT_TRUE(XGetWMNormalHints(gget_display(), gget_root_window(), &hints, &supplied));
        // The hint tells a window manager that the user chose the position, so it must be absent
        // for "200x100", which gives a size alone.
        EXPECT_EQ((hints.flags & USPosition) != 0, std::string(c.geometry).find('+') != std::string::npos ||
                                                        c.geometry[0] == '-')
            << c.geometry;
        // The geometry is applied when a window is opened, so this one has to go before the next
        // row.
        gclose_ws(1);
    }
}

TEST_F(GksWindow, OverlongNamesAreCut) {
    std::string long_text(200, 'a');
    gset_prog_name(long_text.c_str());
    // The limits include the terminating zero: 19 characters are kept of the program name and 59
    // of the title.
    EXPECT_EQ(std::string(gget_prog_name()), std::string(19, 'a'));
    gset_win_title(long_text.c_str());
    EXPECT_EQ(std::string(gget_win_title()), std::string(59, 'a'));
    gset_geometry(long_text.c_str());  // 39 characters kept: no valid geometry
    ASSERT_EQ(open_own(), 0);
    EXPECT_EQ(gset_win_title_extra(long_text.c_str()), 0);
    char extra[80];
    EXPECT_EQ(gget_win_title_extra(extra), 0);
    // Title, space and extra share 79 characters: 59 + 1 leaves 19 for the extra.
    EXPECT_EQ(std::string(extra), std::string(79 - 60, 'a'));
}

namespace {
int refresh_calls = 0;
// From the third refresh on, each one asks for Return: the hold has been
// waiting a while by then, and a key that goes astray is sent again.
std::string send_return;
// Runs inside the hold loop, so the command in send_return ends with "&". If it ran in the
// foreground, the loop could not read the key until the command had finished.
void count_refresh() {
    if (++refresh_calls >= 3 && !send_return.empty()) {
        if (std::system(send_return.c_str()) != 0) ADD_FAILURE() << send_return;
    }
}
// Holds the events as "type:text", for example "2:Ret" for the Return key.
std::vector<std::string> events;
void record_event(int type, char* text, float, float) { events.push_back(std::to_string(type) + ":" + text); }
}  // namespace

TEST_F(GksWindow, HoldWaitsForReturnAndRefreshes) {
    ASSERT_EQ(open_own(), 0);
    // The counter and the event list live outside the fixture and would otherwise carry over from
    // an earlier run.
    refresh_calls = 0;
    events.clear();
    gset_refresh_callback(1, count_refresh);
    gset_mouse_callback(record_event);
    // Without a window manager the key goes to the window under the pointer.
    send_return = "(DISPLAY=" + x.name() + " timeout 60 xdotool mousemove --window " + window_id() +
                  " 20 20 key Return) >/dev/null 2>&1 &";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ghold(1), 0);
    // Emptied so that a later refresh sends no further key.
    send_return.clear();
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The first call comes in the second second, then one a second: the
    // third after three seconds at the earliest.
    EXPECT_GE(waited, 3.0);
    EXPECT_GE(refresh_calls, 3);
    // At most one refresh a second is allowed. A wait of 3.4 seconds, for example, permits no more
    // than 4 calls.
    EXPECT_LE(refresh_calls, (int)waited + 1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "2:Ret");
    EXPECT_EQ(gget_cursor_type(), 0);
}

// Size, hot spot and pixels of the cursor where the pointer is; the
// pixels are left out for an animated one, whose frame depends on the time.
std::string cursor_shown(Display* dpy, bool animated) {
    // XFixes returns the cursor image the server is showing at the moment, whichever client
    // defined it. That lets one function read both the kernel's cursor and the reference.
    XFixesCursorImage* c = XFixesGetCursorImage(dpy);
    if (c == nullptr) return "none";
    std::string s = std::to_string(c->width) + "x" + std::to_string(c->height) + "+" + std::to_string(c->xhot) +
                    "+" + std::to_string(c->yhot);
    std::string pixels;
    // For an animated cursor the text stays empty, so its hash is the same each time and just size
    // and hot spot are compared.
    for (int i = 0; !animated && i < c->width * c->height; ++i) pixels += std::to_string(c->pixels[i]) + " ";
    XFree(c);
    return s + " pixels " + std::to_string(std::hash<std::string>{}(pixels));
}

TEST_F(GksWindow, EveryCursorShowsItsShape) {
    ASSERT_EQ(open_own(), 0);
    // A second connection defines the reference cursors, so the kernel's own connection and
    // cursors are left alone.
    Display* probe = XOpenDisplay(x.name().c_str());
    ASSERT_NE(probe, nullptr);
    // The server shows the cursor of the window under the pointer, so the pointer must be inside
    // the kernel's window first.
    XWarpPointer(probe, None, gget_root_window(), 0, 0, 0, 0, 20, 20);
    XSync(probe, False);
    // The position in this array is the kernel's cursor type, so the order must follow those
    // numbers.
    const unsigned int shapes[9] = {XC_X_cursor, XC_left_ptr, XC_fleur, XC_exchange, XC_dot,
                                    XC_pencil,   XC_tcross,   XC_xterm,  XC_watch};
    // Each type, shown for the first time or again, is the font's shape.
    for (int type : {1, 8, 2, 3, 4, 5, 6, 7, 0, 1, 8}) {
        const Cursor same = XCreateFontCursor(probe, shapes[type]);
        std::string ours, theirs;
        // The animated one may be caught between two of its frames: both
        // are shown and read again until they agree.
        zor_test::wait_until([&] {
            // Set again in each attempt, because the reference cursor of the previous attempt has
            // replaced it on the window.
            gset_cursor(type);
            ours = cursor_shown(probe, type == 8);
            XDefineCursor(probe, gget_root_window(), same);
            XSync(probe, False);
            theirs = cursor_shown(probe, type == 8);
            return ours == theirs;
        });
        EXPECT_EQ(ours, theirs) << type;
        XFreeCursor(probe, same);
        // The kernel reports the type it was last given, even though the probe has meanwhile put
        // its own cursor on the window.
        EXPECT_EQ(gget_cursor_type(), type);
    }
    XCloseDisplay(probe);
}

TEST_F(GksWindow, ResizeKeepsTheOldPictureTopLeft) {
    ASSERT_EQ(open_own(), 0);
    define(2, 1, 0, 0);
    gset_fill_colr_ind(2);
    // World y grows upwards, so 0.9 to 1 covers about the first 51 pixel rows, and pixel (5, 5)
    // lies well inside.
    fill_rect(0, 0.9f, 0.1f, 1);  // top-left corner
    gsync();
    Drawable old_base = gget_base_window();
    // With -1 for both sizes the window's present size is looked up. The result is 0 if nothing
    // changed and 1 if the drawing area was rebuilt.
    EXPECT_EQ(gresize_window(-1, -1), 0) << "unchanged size";
    EXPECT_EQ(gget_base_window(), old_base);

    x.run("xdotool windowsize " + window_id() + " 800 600");
    XWindowAttributes wa;
    // The size is changed by another program, so the new size may take a moment to show. Calling
    // gresize_window too early would find the old one.
    zor_test::wait_until([&] { return XGetWindowAttributes(gget_display(), gget_root_window(), &wa) && wa.width == 800; });
    ASSERT_EQ(wa.width, 800);
    EXPECT_EQ(gresize_window(-1, -1), 1);
    gsync();
    int w = 0, h = 0;
    gget_win_size(&w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    Drawable base = gget_base_window();
    // A resize replaces the base pixmap, so an id fetched earlier must not be used afterwards.
    EXPECT_NE(base, old_base);
    unsigned long red = (unsigned long)gget_color_ind(2);
    unsigned long back = (unsigned long)gget_back_color();
    EXPECT_EQ(pixel_of(x.name(), base, 5, 5), red);
    // The grown part shows the background, not what the new pixmap held.
    EXPECT_EQ(pixel_of(x.name(), base, 700, 550), back);
    EXPECT_EQ(pixel_of(x.name(), base, 639, 511), back);
    // The new size has been taken over, so a second call finds nothing to do.
    EXPECT_EQ(gresize_window(-1, -1), 0);

    // An imposed size.
    EXPECT_EQ(gresize_window(300, 200), 1);
    gsync();
    gget_win_size(&w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    // Shrinking keeps the top left corner as well, not just growing.
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 5, 5), red);
}

TEST_F(GksWindow, ClearAndClearRegion) {
    ASSERT_EQ(open_own(), 0);
    define(2, 0, 1, 0);
    gset_fill_colr_ind(2);
    fill_rect(0, 0, 1, 1);
    gsync();
    unsigned long green = (unsigned long)gget_color_ind(2), back = (unsigned long)gget_back_color();
    ASSERT_EQ(pixel_of(x.name(), gget_base_window(), 100, 100), green);
    Glim part = {0, 0.5f, 0, 0.5f};
    EXPECT_EQ(gclear_region(&part), 0);
    gsync();
    // Pixel rows count downwards, so row 400 belongs to the lower half although the region was
    // given with small y values.
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 100, 400), back);   // lower left quarter
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 400, 100), green);  // upper right
    EXPECT_EQ(gclear_ws(1, GALWAYS), 0);
    gsync();
    EXPECT_EQ(pixel_of(x.name(), gget_base_window(), 400, 100), back);
    // The window shows the picture after an update.
    fill_rect(0, 0, 1, 1);
    // The earlier checks read the base pixmap, this one the visible window. There is no gsync in
    // between, so gupdate_window has to bring the drawing across on its own.
    EXPECT_EQ(gupdate_window(), 0);
    EXPECT_EQ(pixel_of(x.name(), gget_root_window(), 10, 10), green);
}

TEST_F(GksWindow, ThreeHundredOpenCloseCycles) {
    // X servers commonly accept 256 clients by default, so a connection left open in each cycle
    // would make an open fail before the loop ends.
    for (int i = 0; i < 300; i++) {
        ASSERT_EQ(open_own(), 0) << "cycle " << i;
        Gpt p[2] = {{0, 0}, {1, 1}};
        // Something is drawn in each cycle so that the line drawing state is used and released as
        // well.
        ASSERT_EQ(gpolyline(2, p), 0);
        ASSERT_EQ(gclose_ws(1), 0) << "cycle " << i;
    }
    // Errors are counted silently between the cycles, so the total is checked at the end.
    EXPECT_EQ(gks_num_error(), 0);
}

TEST_F(GksWindow, UnreachableDisplay) {
    CaptureStderr();
    EXPECT_EQ(gopen_ws(1, ":4095", DEV_DISPLAY), -1);
    EXPECT_EQ(GetCapturedStderr(), "gopen_ws: unable to connect to display\n");
    EXPECT_EQ(gchk_graphics(), 0);
    struct Case {
        int type;
        const char* message;
    } cases[] = {
        {2, "gopen_ws: unknown device type: 2\n"},
        {0, "gopen_ws: unknown device type: 0\n"},
    };
    for (const Case& c : cases) {
        CaptureStderr();
        // The type is checked before a connection is tried: no display name is given, yet the
        // message is about the type.
        EXPECT_EQ(gopen_ws(1, nullptr, c.type), -1);
        EXPECT_EQ(GetCapturedStderr(), c.message);
    }
}

// ---- X errors ----

TEST_F(GksWindow, TwentyFifthProtocolErrorEndsTheProgram) {
    EXPECT_EXIT(
        {
            if (open_own() != 0) std::exit(1);
            Display* dpy = gget_display();
            for (int i = 0; i < 24; i++) {
                // The id names no pixmap, so the server answers with BadPixmap. Errors arrive
                // asynchronously, and the XSync after it makes sure this one is handled before the
                // next request.
                XFreePixmap(dpy, 0x7ffff0);
                XSync(dpy, False);
            }
            std::fprintf(stderr, "still running after %d\n", gks_num_error());
            XFreePixmap(dpy, 0x7ffff0);
            XSync(dpy, False);
            std::exit(0);
        },
        testing::ExitedWithCode(4),
        "X11 error: BadPixmap.* in X_FreePixmap(.|\n)*still running after 24(.|\n)*X11 error: too many errors");
}

TEST_F(GksWindow, ProtocolErrorsAreReportedOnceTheWindowIsOpen) {
    ASSERT_EQ(open_own(), 0);
    // The open switches reporting off around the window's creation only.
    EXPECT_EQ(gks_num_error(), 0);
    CaptureStderr();
    XFreePixmap(gget_display(), 0x7ffff0);
    // XFreePixmap itself merely queues a request, so without this sync the error could arrive
    // after the capture has ended.
    XSync(gget_display(), False);
    EXPECT_NE(GetCapturedStderr().find("X11 error: "), std::string::npos);
    EXPECT_EQ(gks_num_error(), 1);
}

TEST_F(GksWindow, LostDisplayEndsTheProgram) {
    // The process id is taken before the child starts. The child kills the server that the parent
    // also relies on, so nothing may use the display afterwards.
    pid_t server = x.pid();
    EXPECT_EXIT(
        {
            if (open_own() != 0) std::exit(1);
            // The server can answer nothing after SIGKILL: the sync meets
            // the closed connection.
            kill(server, SIGKILL);
            XSync(gget_display(), False);
            std::exit(0);
        },
        testing::ExitedWithCode(4), "Fatal X11 Error\n");
    x.stop();
}

// ---- foreign window ----

class GksForeign : public GksWindow {
protected:
    std::string dir;
    Child owner;
    // Window and pixmap ids of the other process, read from its "ready" line and 0 until
    // start_owner has run.
    unsigned long win = 0, pix = 0;
    void SetUp() override {
        GksWindow::SetUp();
        dir = zor_test::make_temp_dir("gks_foreign");
        ASSERT_FALSE(dir.empty());
        // The owner is given the same directory, and a short name such as "w3" is looked up as an
        // id file there.
        RES_put("file_path", dir.c_str());
        // The workstation loads its font from the test data, not from dir.
        RES_put("font_list", ZOR_TEST_DATA "/graphics/old.fnt");
    }
    void TearDown() override {
        // The owner is stopped first, while the display it is connected to still exists.
        owner.stop();
        GksWindow::TearDown();
    }
    void start_owner(std::vector<std::string> extra = {}) {
        // The "3" is the number by which the tests address this window as "w3". Options such as
        // "-silent" follow after it.
        std::vector<std::string> args = {tool("win_owner"), x.name(), dir, "3"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(owner.start(args));
        // Waits until the owner has its window, so a test can open it straight afterwards. A
        // failing ASSERT here leaves this helper but not the calling test.
        std::string ready = owner.line();
        ASSERT_EQ(std::sscanf(ready.c_str(), "ready %lu %lu", &win, &pix), 2) << ready;
    }
    void write_file(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }
};

TEST_F(GksForeign, DrawsIntoTheOwnersPixmapAndTellsItToQuit) {
    start_owner();
    setenv("DISPLAY", x.name().c_str(), 1);
    // The display part between the commas is empty, so the display comes from the DISPLAY variable
    // set above.
    RES_put("device", "w,,w3");
    const char* conn = nullptr;
    // Fetching the device with CV_device also sets the workstation type flag and leaves just the
    // connection text in conn. It must therefore come before the flag is read.
    ASSERT_EQ(RES_getval("device", (char*)&conn, CV_device), 1);
    ASSERT_EQ(FLAG_get(FL_ws_type), DEV_WINDOW);
    ASSERT_EQ(gopen_ws(1, conn, FLAG_get(FL_ws_type)), 0);
    EXPECT_TRUE(gtype_is_PIX());
    EXPECT_EQ(gget_root_window(), win);
    // Drawing goes to the owner's pixmap while the window stays the root window, so the two ids
    // differ.
    EXPECT_EQ(gget_draw_window(), pix);
    EXPECT_STREQ(gget_win_title(), "Owner Window");
    EXPECT_EQ(gget_rw_colors(), 0);

    define(4, 0, 0, 1);
    gset_fill_colr_ind(4);
    fill_rect(0.5f, 0.5f, 0.6f, 0.6f);
    gsync();
    unsigned long blue = (unsigned long)gget_color_ind(4);
    // The pixel is computed with the kernel's own conversion, so the check does not depend on the
    // size of the owner's window.
    int px = (int)xW_p(0.55f), py = (int)yW_p(0.55f);
    EXPECT_EQ(pixel_of(x.name(), pix, px, py), blue);
    EXPECT_EQ(pixel_of(x.name(), pix, 10, 10), BlackPixel(gget_display(), gget_screen()));

    // The mode is set before the close, which then tells the owner to quit. Reading the owner's
    // line proves that the message arrived.
    gset_pix_mode(9);
    EXPECT_EQ(gclose_ws(1), 0);
    EXPECT_EQ(owner.line(), "quit");
    EXPECT_EQ(gget_root_window(), 0u);
}

TEST_F(GksForeign, WindowSpecsAndIdFiles) {
    // "w" is looked up in veradid.win and "w7" in veradid.7. Text after the first blank in such a
    // file is ignored.
    write_file("veradid.win", "+5:6:100x80:0 rest\n");
    write_file("veradid.7", "0x3f:640x480:0\n");
    write_file("my.id", "77:320x200:5\n");
    write_file("empty.id", "\n");
    write_file("zero.id", "+0:0:10x10:0\n");
    struct Case {
        // A leading "+" gives window and drawable separately; otherwise one number serves as both.
        // Numbers may be decimal or hexadecimal, so 0x3f is 63. The size and the colormap follow,
        // and a text of none of these forms is taken as the name of an id file.
        const char* id_text;
        int result;
        unsigned long window, drawable;
        int width, height;
        unsigned long cmap;
        const char* message;
    } cases[] = {
        {"+12:34:800x600:0", 0, 12, 34, 800, 600, 0, ""},
        {"0x3f:640x480:0", 0, 63, 63, 640, 480, 0, ""},
        {"0X3F:640x480:9", 0, 63, 63, 640, 480, 9, ""},
        {"77:320x200:5", 0, 77, 77, 320, 200, 5, ""},
        {"w", 0, 5, 6, 100, 80, 0, ""},
        {"W7", 0, 63, 63, 640, 480, 0, ""},
        {"my.id", 0, 77, 77, 320, 200, 5, ""},
        {"w8", -1, 0, 0, 0, 0, 0, "gopen_ws: unable to open window id file\n"},
        {"nofile", -1, 0, 0, 0, 0, 0, "gopen_ws: unable to open window id file\n"},
        {"empty.id", -1, 0, 0, 0, 0, 0, "gopen_ws: window id not specified\n"},
        {"zero.id", -1, 0, 0, 0, 0, 0, "gopen_ws: window id not specified\n"},
        {"", -1, 0, 0, 0, 0, 0, "gopen_ws: window id not specified\n"},
        {"0x0:640x480:0", -1, 0, 0, 0, 0, 0, "gopen_ws: window id not specified\n"},
    };
    for (const Case& c : cases) {
        GKS_foreign_id fs = {};
        CaptureStderr();
        EXPECT_EQ(gks_foreign_id(c.id_text, &fs), c.result) << c.id_text;
        EXPECT_EQ(GetCapturedStderr(), c.message) << c.id_text;
        // After a refusal the result and the message are what counts, and the fields are not
        // examined.
        if (c.result != 0) continue;
        EXPECT_EQ(fs.window, c.window) << c.id_text;
        EXPECT_EQ(fs.drawable, c.drawable) << c.id_text;
        EXPECT_EQ(fs.width, c.width) << c.id_text;
        EXPECT_EQ(fs.height, c.height) << c.id_text;
        // True even where the colormap is 0: it records that the text contained a colormap, not
        // that the value is usable.
        EXPECT_TRUE(fs.has_colormap) << c.id_text;
        EXPECT_EQ(fs.colormap, c.cmap) << c.id_text;
    }
    // An id longer than 79 characters is refused, not cut.
    std::string overlong = "+12:34:800x600:0" + std::string(70, '0');
    // The text has 16 + 70 = 86 characters. Cut to 79 it would still read as a valid id, because
    // the colormap would just have fewer zeros, so a result of 0 would reveal a cut.
    GKS_foreign_id fs;
    CaptureStderr();
    EXPECT_EQ(gks_foreign_id(overlong.c_str(), &fs), -1);
    EXPECT_EQ(GetCapturedStderr(), "gopen_ws: window id not specified\n");
}

TEST_F(GksForeign, WindowSpecFromTheEnvironment) {
    // Holds the display alone, with no window part, which leaves the window to be found in the
    // environment.
    std::string conn = x.name();
    CaptureStderr();
    EXPECT_EQ(gopen_ws(1, conn.c_str(), DEV_WINDOW), -1);
    EXPECT_EQ(GetCapturedStderr(), "gopen_ws: window parameters not specified\n");
    EXPECT_EQ(gchk_graphics(), 0);

    start_owner();
    // Both variables are set, and this one names a file that does not exist. The open succeeds
    // because zorwindow takes precedence.
    setenv("WINDOW", "nofile", 1);
    setenv("zorwindow", "w3", 1);
    EXPECT_EQ(gopen_ws(1, conn.c_str(), DEV_WINDOW), 0);
    EXPECT_EQ(gget_draw_window(), pix);
}

TEST_F(GksForeign, PanelsOfTheWindow) {
    start_owner();
    std::string conn = x.name() + ",w3";
    struct Case {
        // "P" or "p" divides the owner's 640 by 512 window. Whole numbers are columns and rows
        // with a position counted from 0: three columns are 640 / 3 = 213 wide, so column 2 starts
        // at 426. Fractions below 1 are shares of the window, so 0.25 of 512 gives y = 128.
        // Without "P" the values are pixels, and the size is held to the window's.
        const char* geometry;
        int x, y, width, height;
    } cases[] = {
        {"P2x2+1+0", 320, 0, 320, 256},
        {"p3x2+2+1", 426, 256, 213, 256},
        {"P9x1+20+0", 560, 0, 80, 512},  // clamped to 8 columns, the last one
        {"P0.5x0.5+0.5+0.25", 320, 128, 320, 256},
        {"800x600+10+10", 10, 10, 640, 512},
        {"100x50", 0, 0, 100, 50},
    };
    for (const Case& c : cases) {
        gset_geometry(c.geometry);
        ASSERT_EQ(gopen_ws(1, conn.c_str(), DEV_WINDOW), 0) << c.geometry;
        int wx = -1, wy = -1, w = 0, h = 0;
        // Starts from -1 because 0 is a valid offset and would hide a call that stored nothing.
        gget_win_offset(&wx, &wy);
        gget_win_size(&w, &h);
        EXPECT_EQ(wx, c.x) << c.geometry;
        EXPECT_EQ(wy, c.y) << c.geometry;
        EXPECT_EQ(w, c.width) << c.geometry;
        EXPECT_EQ(h, c.height) << c.geometry;
        gclose_ws(1);
    }
}

TEST_F(GksForeign, NewFrameHandshake) {
    start_owner();
    std::string conn = x.name() + ",w3";
    // Has to precede the open, since the request for a new frame is made while the workstation
    // opens.
    gset_pix_mode(2);
    CaptureStderr();
    ASSERT_EQ(gopen_ws(1, conn.c_str(), DEV_WINDOW), 0);
    // An answered request leaves no message, in contrast to the silent owner in the next test.
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(owner.line(), "frame");
    gclose_ws(1);
}

TEST_F(GksForeign, UnansweredHandshakeGivesUp) {
    start_owner({"-silent"});
    std::string conn = x.name() + ",w3";
    gset_pix_mode(2);
    // A low limit keeps the wait short, as this owner does not answer at all.
    gks_set_handshake_limit(1);
    CaptureStderr();
    // The missing answer is reported but is not fatal: the open returns 0 and the workstation is
    // usable.
    EXPECT_EQ(gopen_ws(1, conn.c_str(), DEV_WINDOW), 0);
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("gopen_ws: no answer to the new frame request"), std::string::npos) << err;
    EXPECT_EQ(gchk_graphics(), 1);
}

// ---- the drawing tool ----

TEST_F(GksWindow, DrawingToolHoldsItsPictureUntilReturn) {
    Child draw;
    ASSERT_TRUE(draw.start({tool("gks_draw"), "-device", "x," + x.name(), "-hold"}));
    // The tool prints this line once its picture is complete, so the capture must wait for it.
    ASSERT_EQ(draw.line(), "drawn");
    std::string dir = zor_test::make_temp_dir("gks_draw");
    std::string png = dir + "/draw.png";
    // The default place of 100 plus the border of 5 gives 105, so the capture holds the 640 by 512
    // drawing area without its border.
    ASSERT_TRUE(x.capture(png, 105, 105, 640, 512));
    std::string out;
    // The triangle's inside is orange (1, 0.5, 0), the corner black, the
    // border white.
    zor_test::run_command("/usr/bin/convert " + png +
                              " -format '%[hex:p{180,400}] %[hex:p{1,1}] %[hex:p{12,100}]\\n' info:",
                          &out);
    // The green part 0.5 becomes 7F, since 0.5 * 255 = 127.5 is cut to 127.
    EXPECT_EQ(out, "FF7F00 000000 FFFFFF\n");
    // The pointer is moved to (300, 300), inside the window, because without a window manager the
    // key goes to the window under it.
    EXPECT_EQ(draw.end_with([&] { x.run("xdotool mousemove 300 300 key Return"); }), 0) << "the tool ends";
    Child bad;
    ASSERT_TRUE(bad.start({tool("gks_draw"), "-device", "x,:4095"}));
    // An empty line means the output ended without "drawn", so the tool gave up when the display
    // could not be reached.
    EXPECT_EQ(bad.line(), "");
}

TEST_F(GksWindow, DrawingToolThroughTheGphLayerWithMarkersAndText) {
    if (!zor_test::exists(ZOR_SOURCE_DIR "/etc/zor.fnl")) GTEST_SKIP() << "no shipped fonts: run scripts/setup.sh";
    Child draw;
    ASSERT_TRUE(draw.start(
        {tool("gks_draw"), "--gph", "-device", "x," + x.name(), "-file_path", ZOR_SOURCE_DIR "/etc", "-hold"}));
    ASSERT_EQ(draw.line(), "drawn");
    std::string dir = zor_test::make_temp_dir("gks_draw_gph");
    std::string png = dir + "/draw.png";
    ASSERT_TRUE(x.capture(png, 105, 105, 640, 512));
    // The colours found in the row of markers (white) and around "AB"
    // (yellow).
    struct Area {
        const char* crop;
        const char* colour;
    } areas[] = {{"220x26+70+230", "FFFFFF"}, {"70x40+440+222", "FFFF00"}};
    for (const Area& a : areas) {
        std::string out;
        // The command lists the distinct colours of the cropped area, so the test needs to find
        // the colour there and not the exact shape of a marker or letter.
        zor_test::run_command("/usr/bin/convert " + png + " -crop " + a.crop + " -unique-colors txt:", &out);
        EXPECT_NE(out.find(a.colour), std::string::npos) << a.crop << "\n" << out;
    }
    EXPECT_EQ(draw.end_with([&] { x.run("xdotool mousemove 300 300 key Return"); }), 0) << "the tool ends";
    std::system(("rm -rf " + dir).c_str());
}

TEST_F(GksForeign, DrawingToolDrawsIntoTheOwnersPixmap) {
    start_owner();
    Child draw;
    ASSERT_TRUE(draw.start({tool("gks_draw"), "-device", "w," + x.name() + ",w3", "-file_path", dir}));
    ASSERT_EQ(draw.line(), "drawn");
    // Without "-hold" the tool ends by itself, and the empty line marks the end of its output. The
    // pixmap belongs to the owner and remains readable afterwards.
    EXPECT_EQ(draw.line(), "");
    // This process has opened no workstation of its own, so it needs a connection to translate the
    // pixel value into a colour.
    Display* dpy = XOpenDisplay(x.name().c_str());
    ASSERT_NE(dpy, nullptr);
    XColor c;
    c.pixel = pixel_of(x.name(), pix, 180, 400);
    XQueryColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &c);
    XCloseDisplay(dpy);
    // XQueryColor returns 16 bits for each part, and the shift keeps the upper 8. The expected
    // 255, 127, 0 is the same orange as in the captured picture.
    EXPECT_EQ(c.red >> 8, 255);
    EXPECT_EQ(c.green >> 8, 127);
    EXPECT_EQ(c.blue >> 8, 0);
}
