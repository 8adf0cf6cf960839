// Events of the own window: exposures, resizes, client messages, the
// event texts of keys and buttons, the kernel's window keys, rubber bands,
// and the drawing tool driven from outside.
#include "gks_fixture.h"

#include "foundation/mess.h"
#include "graphics/gks_evnt.h"
#include "graphics/gks_line.h"
#include "graphics/gks_loop.h"
#include "graphics/gks_obj.h"
#include "graphics/gks_tran.h"
#include "graphics/gks_ws.h"
#include "graphics/gks_zoom.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

std::vector<std::string> events;
std::vector<Gpt> where;
// Presses of keys without characters of their own (Shift, Alt ...): they
// reach the callback with an empty text and are only counted here.
int bare_keys = 0;
// Runs inside the callback, after the event was recorded.
std::function<void(const std::string&)> on_event;
void record(int type, char* text, float x, float y) {
    if (type == 2 && text[0] == '\0') {
        bare_keys++;
        return;
    }
    events.push_back(std::to_string(type) + ":" + text + ":" + std::to_string((int)x) + "x" + std::to_string((int)y));
    where.push_back(Gpt{x, y});
    if (on_event) on_event(text);
}

// The event's type and text, without the position.
std::string kind(const std::string& ev) { return ev.substr(0, ev.rfind(':')); }

class GksEvnt : public GksWindow {
protected:
    void SetUp() override {
        GksWindow::SetUp();
        ASSERT_EQ(open_own(), 0);
        events.clear();
        where.clear();
        bare_keys = 0;
        on_event = nullptr;
        gset_mouse_callback(record);
    }
    void TearDown() override {
        on_event = nullptr;
        GksWindow::TearDown();
    }
    // Handles events until `done` holds or `secs` seconds have passed;
    // whether it held. (A wait for nothing, `done` never holding, handles
    // what comes within `secs`.)
    template <class F>
    bool handle_until(F done, double secs = zor_test::kWaitSeconds) {
        return zor_test::wait_until(
            [&] {
                gcheck_event();
                return done();
            },
            secs);
    }
    // Handles events until `n` callbacks have come.
    bool callbacks(size_t n) {
        return handle_until([n] { return events.size() >= n; });
    }
    // Sends request `req` to the window as another process would.
    void send_request(int req) {
        Display* dpy = XOpenDisplay(x.name().c_str());
        ASSERT_NE(dpy, nullptr);
        XEvent ev = {};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = gget_root_window();
        ev.xclient.message_type = XA_NOTICE;
        ev.xclient.format = 8;
        ev.xclient.data.b[0] = (char)req;
        XSendEvent(dpy, gget_root_window(), True, 0, &ev);
        XSync(dpy, False);
        XCloseDisplay(dpy);
    }
    void key(const std::string& keys) {
        x.run("xdotool mousemove --window " + std::to_string(gget_root_window()) + " 30 40 key " + keys);
    }
    // xdotool commands with the pointer first moved to window pixel (px, py).
    void mouse(int px, int py, const std::string& then) {
        x.run("xdotool mousemove --window " + window_id() + " " + std::to_string(px) + " " + std::to_string(py) +
              " " + then);
    }
    std::string move_to(int px, int py) {
        return "mousemove --window " + window_id() + " " + std::to_string(px) + " " + std::to_string(py);
    }
    unsigned long at(int px, int py) { return pixel_of(x.name(), gget_root_window(), px, py); }
    // World transformation 1: 100 x 80 units over the whole window.
    void world() {
        Glim ws = {0, 1, 0, 0.8f}, win = {0, 100, 0, 80}, vp = {0, 1, 0, 0.8f};
        gset_ws_win(1, &ws);
        gset_win(1, &win);
        gset_vp(1, &vp);
        gsel_norm_tran(1);
    }
};

}  // namespace

TEST_F(GksEvnt, ExposuresRefreshTheWindowOnce) {
    define(2, 0, 1, 0);
    gset_fill_colr_ind(2);
    fill_rect(0, 0, 1, 1);
    gsync();
    unsigned long green = (unsigned long)gget_color_ind(2);
    gcheck_event();
    EXPECT_NE(pixel_of(x.name(), gget_root_window(), 50, 50), green) << "drawn into the picture only";

    Display* dpy = gget_display();
    auto requests_for = [&](int exposures) {
        for (int i = 0; i < exposures; i++) XClearArea(dpy, gget_root_window(), 0, 0, 0, 0, True);
        XSync(dpy, False);
        unsigned long before = XNextRequest(dpy);
        gcheck_event();
        return XNextRequest(dpy) - before;
    };
    unsigned long one = requests_for(1);
    EXPECT_GT(one, 0u);
    EXPECT_EQ(requests_for(3), one) << "a run of exposures refreshes once";
    EXPECT_EQ(pixel_of(x.name(), gget_root_window(), 50, 50), green);

    // With the event switch off nothing is handled.
    gset_cache(0);
    XClearArea(dpy, gget_root_window(), 0, 0, 0, 0, True);
    XSync(dpy, False);
    unsigned long before = XNextRequest(dpy);
    EXPECT_EQ(gcheck_event(), 0);
    EXPECT_EQ(XNextRequest(dpy), before);
}

TEST_F(GksEvnt, ResizeReachesTheCallback) {
    x.run("xdotool windowsize " + std::to_string(gget_root_window()) + " 700 400");
    ASSERT_TRUE(handle_until([] { return !events.empty(); }));
    EXPECT_EQ(events.back(), "2:size:700x400");
    int w = 0, h = 0;
    gget_win_size(&w, &h);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 400);
    EXPECT_TRUE(gis_mapped());
}

TEST_F(GksEvnt, KeysWhileWaiting) {
    // Outside the wait keys are not passed on.
    key("a");
    handle_until([] { return false; }, 1);
    EXPECT_TRUE(events.empty());

    gset_input_mode(1);
    EXPECT_EQ(gget_input_mode(), 1);
    key("a");
    ASSERT_TRUE(handle_until([] { return !events.empty(); }));
    EXPECT_EQ(events.back().substr(0, 4), "2:a:");
    EXPECT_EQ(gget_input_mode(), 1) << "an ordinary key goes on waiting";
    key("alt+q");
    ASSERT_TRUE(handle_until([] { return gget_input_mode() == 0; }));
    EXPECT_EQ(events.back().substr(0, 8), "2:q-Alt:");

    gset_input_mode(1);
    key("shift+Return");
    ASSERT_TRUE(handle_until([] { return gget_input_mode() == 0; }));
    EXPECT_EQ(events.back().substr(0, 11), "2:Ret-Shft:");
}

TEST_F(GksEvnt, ClientMessagesOfAnotherProcess) {
    gset_input_mode(1);
    send_request(2);
    handle_until([] { return false; }, 1);
    char extra[80];
    EXPECT_EQ(gget_win_title_extra(extra), 0);
    EXPECT_STREQ(extra, "") << "served: the plain title again";
    EXPECT_EQ(gget_input_mode(), 1);
    send_request(9);
    EXPECT_TRUE(handle_until([] { return gget_input_mode() == 0; })) << "quit ends the wait";
    EXPECT_TRUE(events.empty());
}

TEST_F(GksEvnt, ButtonTextsAndPositions) {
    world();
    // A Shift drag with button 1; positions in world units.
    mouse(200, 100, "keydown shift mousedown 1 " + move_to(300, 150) + " mouseup 1 keyup shift");
    ASSERT_TRUE(callbacks(2));
    EXPECT_EQ(kind(events[0]), "3:B1-P-Shft");
    EXPECT_EQ(kind(events[1]), "3:B1-R-Shft");
    EXPECT_FLOAT_EQ(where[0].x, xp_W(200));
    EXPECT_FLOAT_EQ(where[0].y, yp_W(100));
    EXPECT_FLOAT_EQ(where[1].x, xp_W(300));
    EXPECT_FLOAT_EQ(where[1].y, yp_W(150));

    events.clear();
    mouse(50, 60, "keydown shift keydown ctrl click 3 keyup ctrl keyup shift");
    ASSERT_TRUE(callbacks(2));
    EXPECT_EQ(kind(events[0]), "3:B3-P-Shft-Cntrl");
    EXPECT_EQ(kind(events[1]), "3:B3-R-Shft-Cntrl");

    // The wheel has no text and reaches no callback.
    events.clear();
    mouse(50, 60, "click 4 click 5 click 1");
    ASSERT_TRUE(callbacks(2));
    EXPECT_EQ(kind(events[0]), "3:B1-P");
    EXPECT_EQ(kind(events[1]), "3:B1-R");
    handle_until([] { return false; }, 1);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(GksEvnt, WindowKeysZoomAndUnzoom) {
    world();
    gset_input_mode(1);
    key("alt+v");
    ASSERT_TRUE(callbacks(1));
    EXPECT_EQ(kind(events[0]), "2:v-Alt");
    EXPECT_EQ(bare_keys, 1) << "the Alt key itself";
    EXPECT_FLOAT_EQ(where[0].x, xp_W(30));

    // Alt-z zooms around the pointer, then the callback gets the position
    // in the unzoomed picture.
    key("alt+z");
    ASSERT_TRUE(callbacks(2));
    EXPECT_EQ(kind(events[1]), "2:z-Alt");
    EXPECT_EQ(gget_zoom(), 2);
    EXPECT_FLOAT_EQ(where[1].x, xp_W(15));
    EXPECT_FLOAT_EQ(where[1].y, yp_W(20));

    // Alt-u with a pixel zoom unzooms without a callback; the next one
    // reaches it.
    ASSERT_EQ(gzoom(-2, 30, 40, -2, 0), 1);
    EXPECT_EQ(gget_zoom(), 4);
    key("alt+u");
    ASSERT_TRUE(handle_until([] { return gget_zoom() == 1; }));
    key("alt+u");
    ASSERT_TRUE(callbacks(3));
    EXPECT_EQ(kind(events[2]), "2:u-Alt");
    EXPECT_EQ(events.size(), 3u);

    // Alt-d without frames does nothing; the key still reaches the callback.
    key("alt+d");
    ASSERT_TRUE(callbacks(4));
    EXPECT_EQ(kind(events[3]), "2:d-Alt");
    EXPECT_EQ(gget_num_images(), 0);
}

TEST_F(GksEvnt, AClickWhileZoomedGivesThePicturePoint) {
    world();
    ASSERT_EQ(gzoom(-2, 630, 500, -2, 0), 1);
    mouse(0, 0, "click 1");
    ASSERT_TRUE(callbacks(1));
    EXPECT_FLOAT_EQ(where[0].x, xp_W(320));
    EXPECT_FLOAT_EQ(where[0].y, yp_W(256));
    mouse(40, 20, "click 1");
    ASSERT_TRUE(callbacks(3));
    EXPECT_FLOAT_EQ(where[2].x, xp_W(340));
    EXPECT_FLOAT_EQ(where[2].y, yp_W(266));
}

TEST_F(GksEvnt, LongKeyTextsKeepTheirSuffixes) {
    // A key bound to a text longer than the buffer, with every modifier.
    // (The keyboard map is fetched first: binding a text before that waits
    // on itself in some libX11 versions.)
    Display* dpy = gget_display();
    XEvent ev = {};
    ev.xkey.type = KeyPress;
    ev.xkey.display = dpy;
    ev.xkey.window = gget_root_window();
    ev.xkey.keycode = XKeysymToKeycode(dpy, XK_a);
    ev.xkey.state = Mod1Mask | ShiftMask | ControlMask;
    ASSERT_EQ(XkbKeycodeToKeysym(dpy, (KeyCode)ev.xkey.keycode, 0, 1), (KeySym)XK_A);
    char probe[8];
    XLookupString(&ev.xkey, probe, (int)sizeof probe, nullptr, nullptr);
    // Shift is taken by the upper-case symbol; the binding names the rest.
    KeySym mods[2] = {XK_Alt_L, XK_Control_L};
    std::string lots(200, 'k');
    XRebindKeysym(dpy, XK_A, mods, 2, reinterpret_cast<const unsigned char*>(lots.data()), (int)lots.size());
    gset_input_mode(1);
    gprocess_x11_event(&ev);
    ASSERT_EQ(events.size(), 1u);
    std::string text = kind(events[0]).substr(2);
    EXPECT_LE(text.size(), 79u);
    EXPECT_EQ(text, std::string(64, 'k') + "-Alt-Shft-Cntrl");
}

TEST_F(GksEvnt, AResizeToTheSameSizeIsNoResize) {
    x.run("xdotool windowsize " + window_id() + " 800 600");
    ASSERT_TRUE(callbacks(1));
    EXPECT_EQ(events[0], "2:size:800x600");
    x.run("xdotool windowsize " + window_id() + " 800 600 windowmove " + window_id() + " 20 30");
    gset_input_mode(1);
    key("m");
    ASSERT_TRUE(callbacks(2));
    EXPECT_EQ(kind(events[1]), "2:m") << "only the key came";
}

TEST_F(GksEvnt, RubberBandRectangle) {
    define(1, 1, 1, 1);
    gset_line_colr_ind(1);
    const unsigned long back = (unsigned long)gget_back_color();
    const unsigned long fore = (unsigned long)gget_color_ind(1);
    ASSERT_NE(fore, back);
    gset_rubber_band(G_RUBBER_RECT);
    // While the button is held the rectangle follows the pointer.
    mouse(100, 100, "mousedown 1 " + move_to(200, 150));
    ASSERT_TRUE(handle_until([&] { return at(200, 125) == fore; }));
    EXPECT_EQ(at(150, 100), fore);
    EXPECT_EQ(gget_line_gc_func(), GXxor);
    x.run("xdotool " + move_to(160, 130));
    ASSERT_TRUE(handle_until([&] { return at(200, 125) == back; })) << "the old rectangle is erased";
    EXPECT_EQ(at(160, 115), fore);
    EXPECT_EQ(at(130, 100), fore);
    EXPECT_EQ(at(190, 100), back);
    // After the release the final rectangle stays, drawn in copy mode.
    x.run("xdotool " + move_to(180, 140) + " mouseup 1");
    ASSERT_TRUE(callbacks(2));
    EXPECT_EQ(kind(events[1]), "3:B1-R");
    EXPECT_EQ(gget_line_gc_func(), GXcopy);
    EXPECT_EQ(at(180, 120), fore);
    EXPECT_EQ(at(140, 140), fore);
    EXPECT_EQ(at(160, 130), back);
    EXPECT_EQ(at(120, 120), back) << "inside stays empty";
    std::string png = zor_test::make_temp_dir("rubber") + "/band.png";
    int ix, iy;
    inside(&ix, &iy);
    ASSERT_TRUE(x.capture(png, ix, iy, 640, 512));
    std::string out;
    zor_test::run_command("/usr/bin/convert " + png + " -format '%[hex:p{180,120}] %[hex:p{200,125}]\\n' info:",
                          &out);
    EXPECT_EQ(out, "FFFFFF 000000\n");

    // The band was disarmed: the next drag draws nothing.
    mouse(300, 300, "mousedown 1 " + move_to(400, 400) + " mouseup 1");
    ASSERT_TRUE(callbacks(4));
    EXPECT_EQ(at(400, 350), back);
    EXPECT_EQ(at(350, 300), back);
}

TEST_F(GksEvnt, RubberBandLimitsAndConstraints) {
    world();
    define(1, 1, 1, 1);
    gset_line_colr_ind(1);
    const unsigned long fore = (unsigned long)gget_color_ind(1);
    // The moving corner stays inside the limits.
    Gpt lim[2] = {{xp_W(50), yp_W(60)}, {xp_W(180), yp_W(140)}};
    gset_rubber_band(G_RUBBER_RECT);
    gset_rubber_band_limits(lim);
    mouse(100, 100, "mousedown 1 " + move_to(300, 200) + " mouseup 1");
    ASSERT_TRUE(callbacks(2));
    EXPECT_EQ(at(180, 120), fore);
    EXPECT_EQ(at(140, 140), fore);
    EXPECT_NE(at(300, 150), fore);
    EXPECT_FLOAT_EQ(where[1].x, xp_W(300)) << "a rectangle reports the release point";

    // Kind 3 armed at the press: the moving point keeps its x (1), its y
    // (2), or follows the pointer (0); the release reports it.
    struct Case {
        int constraint;
        int want_x, want_y;
    };
    const Case cases[] = {{1, 60, 200}, {2, 250, 70}, {0, 250, 200}};
    for (const Case& c : cases) {
        events.clear();
        where.clear();
        on_event = [&](const std::string& text) {
            if (text != "B1-P") return;
            gset_rubber_band(G_RUBBER_ANCHORS);
            // More points than the band keeps are cut at five.
            Gpt p[7] = {{xp_W(60), yp_W(70)}, {xp_W(10), yp_W(10)}, {xp_W(10), yp_W(300)}};
            gset_rubber_band_points(p, 7, c.constraint);
        };
        mouse(100, 100, "mousedown 1 " + move_to(250, 200) + " mouseup 1");
        ASSERT_TRUE(callbacks(2));
        EXPECT_EQ(kind(events[1]), "3:B1-R");
        EXPECT_NEAR(where[1].x, xp_W((float)c.want_x), 1e-4) << c.constraint;
        EXPECT_NEAR(where[1].y, yp_W((float)c.want_y), 1e-4) << c.constraint;
    }
}

TEST_F(GksEvnt, NewFrameRequests) {
    // With no frame the picture drawn so far becomes frame 0 and looping
    // starts.
    Pixmap drawn = gget_base_window();
    send_request(2);
    ASSERT_TRUE(handle_until([] { return gget_num_images() == 1; }));
    EXPECT_EQ(gget_frame_id(0), drawn);
    EXPECT_NE(gget_base_window(), drawn);
    EXPECT_EQ(gget_looping(), 1);
    char extra[80];
    gget_win_title_extra(extra);
    EXPECT_STREQ(extra, "");

    // With three frames the newest of four is the pixmap drawn into,
    // cleared; the third keeps a copy of its picture.
    define(2, 1, 0, 0);
    for (int i = 1; i < 3; i++) ASSERT_EQ(gcreate_frame(i), i);
    gselect_frame(2);
    gset_fill_colr_ind(2);
    fill_rect(0, 0, 1, 1);
    gsync();
    Pixmap newest = gget_frame_id(2);
    send_request(2);
    ASSERT_TRUE(handle_until([] { return gget_num_images() == 4; }));
    EXPECT_EQ(gget_frame_id(3), newest);
    EXPECT_EQ(pixel_of(x.name(), newest, 10, 10), (unsigned long)gget_back_color());
    EXPECT_EQ(pixel_of(x.name(), gget_frame_id(2), 10, 10), (unsigned long)gget_color_ind(2));
    EXPECT_EQ(gget_draw_window(), gget_frame_id(2)) << "drawing stays with frame 2";
    gget_win_title_extra(extra);
    EXPECT_STREQ(extra, "");
}

TEST_F(GksEvnt, NewFrameRequestWithTheStoreFull) {
    gclose_ws(1);
    gset_win_size(32, 32);
    ASSERT_EQ(open_own(), 0);
    for (int i = 0; i < G_MAX_FRAMES; i++) ASSERT_EQ(gcreate_frame(-1), i);
    gset_win_title_extra("+");
    CaptureStderr();
    send_request(2);
    char extra[80] = "+";
    ASSERT_TRUE(handle_until([&] {
        gget_win_title_extra(extra);
        return extra[0] == '\0';
    })) << "the sender is released";
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("no room for a new frame"), std::string::npos) << err;
    EXPECT_EQ(gget_num_images(), G_MAX_FRAMES);
}

TEST_F(GksEvnt, FrameKeysAndButtons) {
    define(2, 1, 0, 0);
    define(3, 0, 1, 0);
    define(4, 0, 0, 1);
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(gcreate_frame(i), i);
        gselect_frame(i);
        gset_fill_colr_ind(2 + i);
        fill_rect(0, 0, 1, 1);
    }
    gdisplay_frame(0);
    gset_input_mode(1);
    // Each step: what is pressed, then the current frame (-1: not checked)
    // and the loop delay.
    struct Step {
        std::string keys;  // keys, or a click of button N with keys held
        int frame;
        float delay;
    };
    const Step steps[] = {
        {"key alt+bracketright", 1, 0.5f}, {"click 3", 2, 0.5f},  {"click 3", 0, 0.5f},
        {"click 1", 2, 0.5f},              {"keydown shift click 1 keyup shift", 2, 0.5f},
        {"key alt+bracketleft", 1, 0.5f},
        {"key alt+l", -1, 0.5f},           {"key alt+bracketright", -1, 0.4f},
        {"key alt+bracketleft", -1, 0.5f}, {"click 2", 1, 0.5f},
    };
    size_t n = 0;
    for (const Step& s : steps) {
        n += s.keys.find("click") == std::string::npos ? 1 : 2;
        mouse(30, 40, s.keys);
        ASSERT_TRUE(callbacks(n)) << s.keys;
        if (s.frame >= 0) {
            EXPECT_EQ(gget_cur_frame(), s.frame) << s.keys;
        }
        EXPECT_NEAR(gget_loop_delay(), s.delay, 1e-5) << s.keys;
    }
    EXPECT_EQ(gget_looping(), 0) << "button 2 switched looping off again";
    EXPECT_EQ(pixel_of(x.name(), gget_root_window(), 10, 10), (unsigned long)gget_color_ind(3));

    // Alt-d deletes the frame on show and shows the one that followed.
    key("alt+d");
    ASSERT_TRUE(callbacks(n + 1));
    EXPECT_EQ(gget_num_images(), 2);
    EXPECT_EQ(gget_cur_frame(), 1);
    EXPECT_EQ(pixel_of(x.name(), gget_root_window(), 10, 10), (unsigned long)gget_color_ind(4));
}

// A second window on the same connection, opened after the first one was
// closed (the next plot of a session), is taken for mapped: the unmap of
// the first one, still queued, does not count for it.
TEST_F(GksEvnt, ASecondWindowIsMapped) {
    ASSERT_TRUE(handle_until([] { return gis_mapped() != 0; }));
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_EQ(gclose_ws(1), 0);
        ASSERT_EQ(gclose_gks(), 0);
        ASSERT_EQ(gopen_gks(nullptr, 0), 0);
        ASSERT_EQ(open_own(), 0);
        EXPECT_TRUE(handle_until([] { return gis_mapped() != 0; }));
        XSync(gget_display(), False);
        gcheck_event();
        EXPECT_TRUE(gis_mapped());
    }
}

// ---- the drawing tool, driven from outside ----

namespace {

// "type text x y" split up.
struct Printed {
    int type = 0;
    std::string text;
    float x = -1, y = -1;
};
Printed parse(const std::string& line) {
    Printed p;
    size_t first = line.find(' '), last = line.rfind(' ');
    if (first == std::string::npos || last == first) return p;
    size_t middle = line.rfind(' ', last - 1);
    if (middle < first) return p;
    p.type = std::atoi(line.c_str());
    p.text = line.substr(first + 1, middle - first - 1);
    p.x = std::strtof(line.c_str() + middle + 1, nullptr);
    p.y = std::strtof(line.c_str() + last + 1, nullptr);
    return p;
}

class GksTool : public GksWindow {
protected:
    std::string dir;
    Child owner;
    std::string win;
    void SetUp() override {
        GksWindow::SetUp();
        dir = zor_test::make_temp_dir("gks_evnt");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        owner.stop();
        GksWindow::TearDown();
    }
    // The tool on its own window, holding, printing its events.
    void start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {tool("gks_draw"), "-device", "x," + x.name(), "-hold", "--events"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(owner.start(args));
        ASSERT_EQ(owner.line(), "drawn");
        std::string w = owner.line();
        ASSERT_EQ(w.rfind("window ", 0), 0u) << w;
        win = w.substr(7);
        // Keys count once the tool waits for them: a bare Shift (an event
        // without a text, which event() passes over) until one comes back.
        ASSERT_TRUE(zor_test::wait_until(
            [&] {
                xdo(600, 500, "key Shift_L");
                return !owner.line(2).empty();
            },
            zor_test::kWaitSeconds, 0))
            << "the tool takes no keys";
    }
    void xdo(int px, int py, const std::string& then) {
        x.run("xdotool mousemove --window " + win + " " + std::to_string(px) + " " + std::to_string(py) + " " +
              then);
    }
    std::string capture(const std::string& name) {
        std::string png = dir + "/" + name + ".png";
        EXPECT_TRUE(x.capture(png, 105, 105, 640, 512));
        return png;
    }
    // The unzoomed capture cut at (left, top) and doubled.
    std::string doubled(const std::string& png, int left, int top) {
        std::string out = png + "-" + std::to_string(left) + ".png", o;
        zor_test::run_command("/usr/bin/convert " + png + " -crop 320x256+" + std::to_string(left) + "+" +
                                  std::to_string(top) + " +repage -scale 200% " + out,
                              &o);
        return out;
    }
    // The next event with a text (keys such as Alt alone have none).
    Printed event() {
        for (int i = 0; i < 20; i++) {
            std::string line = owner.line();
            if (line.empty()) break;
            Printed p = parse(line);
            if (!p.text.empty()) return p;
        }
        return Printed();
    }
    std::string title() { return x.title(win); }
};

}  // namespace

TEST_F(GksTool, ZoomKeysAndTheEndOfTheHold) {
    start();
    std::string plain = capture("plain");
    xdo(100, 50, "key alt+z");
    Printed z = event();
    EXPECT_EQ(z.type, 2);
    EXPECT_EQ(z.text, "z-Alt");
    EXPECT_EQ(zor_test::image_diff(capture("z1"), doubled(plain, 0, 0)), 0) << "the top left quarter, doubled";

    // Alt-u answers without a callback while a pixel zoom is active; Alt-z
    // at the bottom right shows the quarter that starts at 320, 256.
    xdo(100, 50, "key alt+u");
    xdo(630, 500, "key alt+z");
    EXPECT_EQ(event().text, "z-Alt");
    EXPECT_EQ(zor_test::image_diff(capture("z2"), doubled(plain, 320, 256)), 0);

    // Two zooms, then Alt-u restores the unzoomed pixels exactly.
    xdo(200, 200, "key alt+z");
    EXPECT_EQ(event().text, "z-Alt");
    xdo(200, 200, "key alt+u key alt+v");
    EXPECT_EQ(event().text, "v-Alt");
    EXPECT_EQ(zor_test::image_diff(capture("back"), plain), 0);

    // A resize reaches the callback with the new size.
    x.run("xdotool windowsize " + win + " 800 600");
    Printed size = event();
    EXPECT_EQ(size.text, "size");
    EXPECT_EQ(size.type, 2);
    EXPECT_EQ(size.x, 800);
    EXPECT_EQ(size.y, 600);

    xdo(320, 256, "key Return");
    EXPECT_EQ(event().text, "Ret");
    EXPECT_EQ(owner.wait_exit(), 0);
}

TEST_F(GksTool, FramesLoopInTheTitle) {
    start({"--frames", "3"});
    EXPECT_EQ(title(), "Z11 Edare [2]");
    // Alt-l starts the loop: the title shows the frames in turn. Alt-[
    // makes it slower (each frame a second), so that no title is missed.
    xdo(300, 300, "key alt+l alt+bracketleft alt+bracketleft alt+bracketleft alt+bracketleft alt+bracketleft");
    std::vector<std::string> seen;
    zor_test::wait_until(
        [&] {
            std::string t = title();
            if (seen.empty() || t != seen.back()) seen.push_back(t);
            return seen.size() >= 4;
        },
        zor_test::kWaitSeconds, 10);
    ASSERT_EQ(seen.size(), 4u);
    // Each title shows the frame after the one before.
    for (size_t i = 1; i < seen.size(); i++) {
        int before = -1, now = -1;
        std::sscanf(seen[i - 1].c_str(), "Z11 Edare [%d]", &before);
        std::sscanf(seen[i].c_str(), "Z11 Edare [%d]", &now);
        EXPECT_EQ(now, (before + 1) % 3) << seen[i - 1] << " then " << seen[i];
    }
    EXPECT_EQ(event().text, "l-Alt");
    for (int i = 0; i < 5; i++) EXPECT_EQ(event().text, "[-Alt");
    // Return gives its text at the pointer's world position and ends the
    // hold; the tool's picture is 100 x 80 units.
    xdo(320, 256, "key Return");
    Printed ret = event();
    EXPECT_EQ(ret.type, 2);
    EXPECT_EQ(ret.text, "Ret");
    EXPECT_NEAR(ret.x, 50, 0.2);
    EXPECT_NEAR(ret.y, 40, 0.2);
    EXPECT_EQ(owner.wait_exit(), 0);
}

TEST_F(GksTool, AnotherInstanceDrawsNewFramesAndEndsTheHold) {
    start({"--publish", dir + "/veradid.5"});
    std::string id = zor_test::slurp(dir + "/veradid.5");
    unsigned long shown = 0, drawable = 0;
    ASSERT_EQ(std::sscanf(id.c_str(), "+%lu:%lu:640x512:0", &shown, &drawable), 2) << id;
    EXPECT_EQ(std::to_string(shown), win);

    auto drawer = [&](const std::string& mode) {
        Child d;
        EXPECT_TRUE(d.start({tool("gks_draw"), "-device", "w," + x.name() + ",w5", "-file_path", dir, "--pix-mode",
                             mode}));
        EXPECT_EQ(d.line(), "drawn");
        return d.wait_exit();
    };
    // The first picture drawn becomes frame 0.
    EXPECT_EQ(drawer("2"), 0);
    EXPECT_EQ(title(), "Z11 Edare") << "served: no \"+\"";
    Display* dpy = XOpenDisplay(x.name().c_str());
    ASSERT_NE(dpy, nullptr);
    XColor c;
    c.pixel = pixel_of(x.name(), drawable, 180, 400);
    XQueryColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &c);
    XCloseDisplay(dpy);
    EXPECT_EQ(c.red >> 8, 255) << "the drawer's orange triangle";
    EXPECT_EQ(c.green >> 8, 127);

    // The second makes two frames, which loop.
    EXPECT_EQ(drawer("2"), 0);
    bool saw[2] = {false, false};
    zor_test::wait_until(
        [&] {
            std::string t = title();
            if (t == "Z11 Edare [0]") saw[0] = true;
            if (t == "Z11 Edare [1]") saw[1] = true;
            return saw[0] && saw[1];
        },
        zor_test::kWaitSeconds, 10);
    EXPECT_TRUE(saw[0] && saw[1]);

    // A drawer that closes with pixel mode 9 ends the owner's hold.
    EXPECT_EQ(drawer("9"), 0);
    EXPECT_EQ(owner.wait_exit(), 0);
}
