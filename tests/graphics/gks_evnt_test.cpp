// Events of the own window: exposures, resizes, client messages and the
// keys that end the wait.
#include "gks_fixture.h"

#include "graphics/gks_evnt.h"
#include "graphics/gks_obj.h"

#include <X11/Xatom.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> events;
void record(int type, char* text, float x, float y) {
    events.push_back(std::to_string(type) + ":" + text + ":" + std::to_string((int)x) + "x" + std::to_string((int)y));
}

class GksEvnt : public GksWindow {
protected:
    void SetUp() override {
        GksWindow::SetUp();
        ASSERT_EQ(open_own(), 0);
        events.clear();
        gset_mouse_callback(record);
    }
    // Handles events until `done` holds or two seconds have passed.
    template <class F>
    bool handle_until(F done) {
        for (int i = 0; i < 40; i++) {
            gcheck_event();
            if (done()) return true;
            usleep(50000);
        }
        return false;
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
    handle_until([] { return false; });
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
    handle_until([] { return false; });
    char extra[80];
    EXPECT_EQ(gget_win_title_extra(extra), 0);
    EXPECT_STREQ(extra, "") << "served: the plain title again";
    EXPECT_EQ(gget_input_mode(), 1);
    send_request(9);
    EXPECT_TRUE(handle_until([] { return gget_input_mode() == 0; })) << "quit ends the wait";
    EXPECT_TRUE(events.empty());
}
