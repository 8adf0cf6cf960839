// Animation frames: creation and delays, the loop order, showing,
// switching and deleting frames, refused frame numbers and the waits
// between frames.
#include "gks_fixture.h"

#include "foundation/mess.h"
#include "foundation/system.h"
#include "graphics/gks_evnt.h"
#include "graphics/gks_loop.h"
#include "graphics/gks_obj.h"

#include <cstring>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Whether drawable `d` exists on the server, asked through a connection of
// its own (its errors are not the kernel's).
int no_such_drawable = 0;
int note_error(Display*, XErrorEvent*) {
    no_such_drawable = 1;
    return 0;
}
bool drawable_exists(const std::string& display, Drawable d) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return false;
    auto previous = XSetErrorHandler(note_error);
    no_such_drawable = 0;
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    XGetGeometry(dpy, d, &root, &x, &y, &w, &h, &border, &depth);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return !no_such_drawable;
}

class GksLoop : public GksWindow {
protected:
    unsigned long colour[4] = {};
    void SetUp() override {
        GksWindow::SetUp();
        ASSERT_EQ(open_own(), 0);
        define(2, 1, 0, 0);
        define(3, 0, 1, 0);
        define(4, 0, 0, 1);
        define(5, 1, 1, 0);
        for (int i = 0; i < 4; i++) colour[i] = (unsigned long)gget_color_ind(2 + i);
    }
    // Frames 0 .. n-1, frame i filled with colour i.
    void make_frames(int n) {
        gset_fill_colr_ind(2);
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(gcreate_frame(i), i);
            gselect_frame(i);
            gset_fill_colr_ind(2 + i % 4);
            fill_rect(0, 0, 1, 1);
        }
        gselect_frame(-3);
        gsync();
    }
    // The colour shown in the window's picture.
    unsigned long shown() { return pixel_of(x.name(), gget_base_window(), 20, 20); }
};

}  // namespace

TEST_F(GksLoop, FramesGetTheLoopDelayAndTheLastThePause) {
    MESS_set(1, 0xF000000u);
    CaptureStdout();
    make_frames(3);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Created frame: 2-"), std::string::npos) << out;
    EXPECT_EQ(gget_num_images(), 3);
    const float start[3] = {0.5f, 0.5f, 1.0f};
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(gget_frame_delay(i), start[i]) << i;

    CaptureStdout();
    ginc_loop_delay(-0.1f);
    EXPECT_EQ(GetCapturedStdout(), "Loop delay decremented to: 0.40\n");
    const float faster[3] = {0.4f, 0.4f, 1.0f};
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(gget_frame_delay(i), faster[i]) << i;
    CaptureStdout();
    ginc_loop_delay(-1);
    EXPECT_EQ(GetCapturedStdout(), "Loop delay decremented to: 0.00\n") << "never below 0";
    CaptureStdout();
    ginc_loop_delay(0.25f);
    EXPECT_EQ(GetCapturedStdout(), "Loop delay incremented to: 0.25\n");

    gset_loop_delay(-4, 2);
    EXPECT_FLOAT_EQ(gget_frame_delay(1), 2);
    EXPECT_FLOAT_EQ(gget_frame_delay(-1), 1.0f) << "every frame but the last";
    gset_loop_delay(-1, 3);
    EXPECT_FLOAT_EQ(gget_frame_delay(2), 3);
    gset_loop_delay(200, 9);  // refused
    gset_loop_delay(-9, 9);
    for (int i = 0; i < 3; i++) EXPECT_NE(gget_frame_delay(i), 9);
}

TEST_F(GksLoop, NextFrameInEachDirection) {
    make_frames(3);
    EXPECT_EQ(ginc_frame(0), 0) << "no current frame yet";
    struct Case {
        int direct;
        int from;
        std::vector<int> order;
    };
    const Case cases[] = {
        {1, 0, {1, 2, 0, 1}},
        {0, 2, {1, 0, 2, 1}},
        {3, 0, {1, 2, 1, 0, 1, 2}},
        {2, 2, {1, 0, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        gset_loop_direct(c.direct);
        gdisplay_frame(c.from);
        std::vector<int> seen;
        for (size_t i = 0; i < c.order.size(); i++) {
            int next = ginc_frame(0);
            seen.push_back(next);
            gdisplay_frame(next);
        }
        EXPECT_EQ(seen, c.order) << "direction " << c.direct;
    }
    // Stepping by hand ignores the direction.
    gset_loop_direct(0);
    gdisplay_frame(2);
    EXPECT_EQ(ginc_frame(1), 0);
    EXPECT_EQ(ginc_frame(-1), 1);
}

TEST_F(GksLoop, ShowingAFrameCopiesItIntoThePictureAndTheTitle) {
    make_frames(3);
    gdisplay_frame(2);
    EXPECT_EQ(shown(), colour[2]);
    EXPECT_EQ(pixel_of(x.name(), gget_root_window(), 20, 20), colour[2]);
    EXPECT_EQ(gget_cur_frame(), 2);
    char extra[80];
    gget_win_title_extra(extra);
    EXPECT_STREQ(extra, "[2]");
    gset_loop_title(0);
    gdisplay_frame(0);
    EXPECT_EQ(shown(), colour[0]);
    gget_win_title_extra(extra);
    EXPECT_STREQ(extra, "[2]") << "titles off: unchanged";

    // Selecting a frame sends drawing there and stops recording.
    gset_redraw(1);
    gselect_frame(1);
    EXPECT_EQ(gget_draw_window(), gget_frame_id(1));
    EXPECT_EQ(gget_redraw(), 0);
    // Exchanging pixmaps keeps drawing with the same frame number.
    Pixmap p0 = gget_frame_id(0), p1 = gget_frame_id(1);
    gswitch_frame(1, 0);
    EXPECT_EQ(gget_frame_id(0), p1);
    EXPECT_EQ(gget_frame_id(1), p0);
    EXPECT_EQ(gget_draw_window(), p0);
    Pixmap base = gget_base_window(), p2 = gget_frame_id(2);
    gswitch_frame(-3, 2);
    EXPECT_EQ(gget_base_window(), p2);
    EXPECT_EQ(gget_frame_id(2), base);
    gswitch_frame(2, -3);
    EXPECT_EQ(gget_base_window(), base);
    gcopy_frame(-3, 1);
    EXPECT_EQ(shown(), colour[0]) << "frame 1 now holds frame 0's pixmap";
}

TEST_F(GksLoop, DeletingFrames) {
    make_frames(3);
    Pixmap p1 = gget_frame_id(1);
    gdisplay_frame(1);
    EXPECT_EQ(gdelete_frame(-2), 1);
    EXPECT_EQ(gget_num_images(), 2);
    EXPECT_EQ(gget_cur_frame(), 1);
    EXPECT_EQ(shown(), colour[2]) << "the frame that followed is shown";
    EXPECT_FALSE(drawable_exists(x.name(), p1));
    EXPECT_FLOAT_EQ(gget_frame_delay(1), 1.0f);

    // The current last frame of three: frame 1 becomes current with the
    // pause, and the window stays as it was.
    gdelete_all_frames();
    ginit_loop();
    make_frames(3);
    gdisplay_frame(2);
    EXPECT_EQ(gdelete_frame(-2), 1);
    EXPECT_EQ(gget_cur_frame(), 1);
    EXPECT_FLOAT_EQ(gget_frame_delay(1), 1.0f);
    EXPECT_FLOAT_EQ(gget_frame_delay(2), 0.5f);
    EXPECT_EQ(shown(), colour[2]);

    // The only frame: its pixmap is freed and the window cleared.
    gdelete_frame(0);
    ASSERT_EQ(gget_num_images(), 1);
    Pixmap only = gget_frame_id(0);
    gdisplay_frame(0);
    EXPECT_EQ(gdelete_frame(0), 1);
    EXPECT_EQ(gget_num_images(), 0);
    EXPECT_EQ(gget_cur_frame(), -1);
    EXPECT_FALSE(drawable_exists(x.name(), only)) << "no pixmap left behind";
    EXPECT_EQ(shown(), (unsigned long)gget_back_color());
    EXPECT_EQ(pixel_of(x.name(), gget_root_window(), 20, 20), (unsigned long)gget_back_color());
    EXPECT_TRUE(drawable_exists(x.name(), gget_base_window()));

    // Nothing to delete: nothing happens.
    EXPECT_EQ(gdelete_frame(-2), 0);
    EXPECT_EQ(gdelete_frame(-1), 0);
    EXPECT_EQ(gdelete_frame(128), 0);
    EXPECT_EQ(gget_num_images(), 0);
}

TEST_F(GksLoop, DrawingInADeletedFrameGoesToThePicture) {
    make_frames(2);
    gselect_frame(1);
    Pixmap p = gget_frame_id(1);
    gdelete_frame(1);
    EXPECT_NE(gget_draw_window(), p);
    EXPECT_EQ(gget_draw_window(), gget_base_window());
    gset_fill_colr_ind(5);
    fill_rect(0, 0, 1, 1);
    gsync();
    EXPECT_EQ(shown(), colour[3]);
}

TEST_F(GksLoop, RefusedNumbersAndLimits) {
    gdelete_all_frames();
    gclose_ws(1);
    // A small window keeps 128 frames cheap.
    gset_win_size(64, 48);
    ASSERT_EQ(open_own(), 0);
    for (int i = 0; i < G_MAX_FRAMES; i++) ASSERT_EQ(gcreate_frame(-1), i);
    EXPECT_EQ(gget_num_images(), 128);
    EXPECT_EQ(gcreate_frame(-1), 0) << "full";
    EXPECT_EQ(gget_num_images(), 128);
    EXPECT_FLOAT_EQ(gget_frame_delay(127), 1.0f);
    EXPECT_EQ(gcreate_frame(5), 5) << "an existing frame is reused";
    EXPECT_EQ(gget_num_images(), 128);
    EXPECT_EQ(gcreate_frame(128), 0);
    EXPECT_EQ(gcreate_frame(-5), 0);
    EXPECT_EQ(gget_num_images(), 128);

    // Free data holds at most 50 bytes.
    char data[80];
    std::memset(data, 'd', sizeof data);
    EXPECT_EQ(gset_image_data(3, data, 80), 0);
    char back[80] = {};
    gget_image_data(3, back);
    EXPECT_EQ(std::string(back), std::string(50, 'd'));
    gset_image_data(-8, data, 10);  // refused without harm
    gget_image_data(400, back);

    // A current frame past the count has no delay to wait.
    gdisplay_frame(127);
    EXPECT_EQ(gget_cur_frame(), 127);
    gdelete_frame(-1);
    EXPECT_EQ(gget_cur_frame(), 126);
    gdisplay_frame(127);
    EXPECT_EQ(gloop_sleep(), -1);
    gdelete_all_frames();
    EXPECT_EQ(gget_frame_id(0), 0u);
}

TEST_F(GksLoop, WithoutADisplayNothingIsDone) {
    gclose_ws(1);
    EXPECT_EQ(gcreate_frame(-1), 0);
    EXPECT_EQ(gget_num_images(), 0);
    EXPECT_EQ(gdisplay_frame(0), 0);
    EXPECT_EQ(gdelete_frame(0), 0);
    EXPECT_EQ(ginc_frame(0), -1);
    EXPECT_EQ(gloop_sleep(), -1);
}

TEST_F(GksLoop, LoopingSwitchesAndMessages) {
    MESS_set(1, 0xF000000u);
    CaptureStdout();
    gset_looping(1);
    EXPECT_EQ(gget_cursor_type(), 3);
    gtoggle_loop(-1);
    EXPECT_EQ(gget_looping(), 0);
    EXPECT_EQ(gget_cursor_type(), 4);
    gtoggle_loop(-1);
    EXPECT_EQ(gget_looping(), 1);
    gtoggle_loop(1);
    EXPECT_EQ(gget_looping(), 1);
    gtoggle_loop(0);
    EXPECT_EQ(gget_looping(), 0);
    EXPECT_EQ(GetCapturedStdout(),
              "Looping initiated\nLooping stopped\nLooping initiated\nLooping initiated\nLooping stopped\n");
}

namespace {
float key_at = -1;
void note_key(int, char*, float, float) {
    if (key_at < 0) key_at = ZOR_elapse_time();
}
}  // namespace

// A key is answered while a frame's delay runs, and one that ends the wait
// ends the delay. The delay is long beside the time a key takes to come,
// also on a loaded machine: "during" means well before its end.
TEST_F(GksLoop, KeysAreAnsweredDuringAFrameDelay) {
    const float delay = 4.0f;
    make_frames(2);
    gdisplay_frame(0);
    gset_loop_delay(0, delay);
    gset_mouse_callback(note_key);
    gset_input_mode(1);
    key_at = -1;
    // The key is on its way before the wait starts.
    x.run("xdotool mousemove --window " + window_id() + " 30 40 key a");
    ZOR_init_time();
    EXPECT_EQ(gloop_sleep(), 0);
    float waited = ZOR_elapse_time();
    EXPECT_GE(waited, delay);
    ASSERT_GE(key_at, 0) << "the key reached the callback";
    EXPECT_LT(key_at, delay - 1) << "answered long before the delay ended";

    // A key that ends the wait ends the delay too.
    x.run("xdotool mousemove --window " + window_id() + " 30 40 key Return");
    ZOR_init_time();
    EXPECT_EQ(gloop_sleep(), 0);
    EXPECT_LT(ZOR_elapse_time(), delay - 1);
    EXPECT_EQ(gget_input_mode(), 0);
}

TEST_F(GksLoop, PrintsTheFrameIds) {
    make_frames(2);
    CaptureStdout();
    gprint_frame_ids();
    std::string want = "ROOT: " + std::to_string((int)gget_root_window()) + "\n WIN: " +
                       std::to_string((int)gget_base_window()) + "\n   0: " +
                       std::to_string((int)gget_frame_id(0)) + "\n   1: " + std::to_string((int)gget_frame_id(1)) +
                       "\n";
    EXPECT_EQ(GetCapturedStdout(), want);
}
