// Weather symbols and sky-cover circles: symbol files and their faults, key
// matching, file selection, the shipped symbol file against every text the
// MOS decoders give, the circle of every cover code, and drawing on the
// window.
#include "contour/wx_symb.h"
#include "contour/wx_symb_internal.h"

#include "../common/picture.h"
#include "../graphics/gks_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bulletins/mos_read.h"
#include "bulletins/mos_tool.h"
#include "graphics/gks_line.h"
#include "graphics/gks_tool.h"
#include "graphics/gks_tran.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

const std::string kData = ZOR_TEST_DATA "/contour";

// What the symbol file `file` (under the fixtures) gives for `text`, with
// the warnings printed meanwhile, from a clean start.
struct Found {
    int drawn = 0;
    std::string key;
    std::vector<WX_stroke> strokes;
    std::string err;
};

Found lookup(const char* file, const char* text) {
    reset_all();
    RES_put("file_path", kData.c_str());
    Found f;
    CaptureStderr();
    if (WX_symb_file(file) == 0) f.drawn = wx_symb_lookup(text, &f.key, &f.strokes);
    f.err = GetCapturedStderr();
    return f;
}

bool finite(const std::vector<WX_stroke>& strokes) {
    for (const WX_stroke& s : strokes)
        for (const Gpt& p : s.pts)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

class WxSymb : public testing::Test {
protected:
    void SetUp() override { reset_all(); }
    void TearDown() override { reset_all(); }
};

TEST_F(WxSymb, FaultySymbolFilesRefuseTheSymbolConcernedWithAWarning) {
    struct Case {
        const char* file;
        const char* text;
        int drawn;
        int strokes;          // when drawn
        const char* warning;  // printed for this symbol; nullptr: none for it
    };
    const Case cases[] = {
        {"long_tokens.smb", "ABCDEFGHIJKLMNOPQ", 0, 0, "symbol ABCDEFGHIJKLMN: the key is longer than 14 characters"},
        {"long_tokens.smb", "LC", 0, 0, "symbol LC: a closing token is longer than 14 characters"},
        {"long_tokens.smb", "OK", 1, 1, nullptr},
        {"bad_points.smb", "ABC", 0, 0, "symbol ABC: the point \"0.5,abc\" is not two finite numbers"},
        {"bad_points.smb", "NAN", 0, 0, "symbol NAN: the point \"nan,1\" is not two finite numbers"},
        {"bad_points.smb", "INF", 0, 0, "symbol INF: the point \"inf,0\" is not two finite numbers"},
        {"bad_points.smb", "HUGE", 0, 0, "symbol HUGE: the point \"1e999,0\" is not two finite numbers"},
        {"bad_points.smb", "OK", 1, 1, nullptr},
        {"no_final_dollar.smb", "LAST", 0, 0, "symbol LAST: no \"$\" ends it"},
        {"no_final_dollar.smb", "OK", 1, 1, nullptr},
        // A '$' glued to a token ends the symbol all the same.
        {"glued_dollar.smb", "GL", 1, 1, nullptr},
        {"glued_dollar.smb", "OK", 1, 1, nullptr},
        {"glued_dollar.smb", "PT", 0, 0, "symbol PT: a stroke has no closing token"},
        {"glued_dollar.smb", "KEY", 0, 0, "symbol KEY: it has no strokes"},
        {"glued_dollar.smb", "NEXT", 1, 1, nullptr},
        {"many_symbols.smb", "K099", 1, 1, nullptr},
        {"many_symbols.smb", "K100", 0, 0, "more than 100 symbols; K100 and the ones after it are not indexed"},
        // The 21st point closes a stroke as a polyline; a token where a
        // stroke's first point should stand ends the drawing.
        {"long_stroke.smb", "L21", 1, 1, "symbol L21: a stroke of more than 20 points"},
        {"long_stroke.smb", "L21", 1, 1, "symbol L21: \"F\" stands where a point should"},
        {"long_stroke.smb", "L22", 1, 2, "symbol L22: a stroke of more than 20 points"},
        {"long_stroke.smb", "OK", 1, 1, nullptr},
        {"empty.smb", "OK", 0, 0, "empty.smb: the file holds no symbols"},
        {"binary.smb", "B", 0, 0, "symbol B?D: the key holds control characters"},
        {"binary.smb", "NP", 0, 0, "symbol NP: the point \"0,0?\" is not two finite numbers"},
        {"binary.smb", "CL", 1, 1, nullptr},
        {"binary.smb", "OK", 1, 1, nullptr},
        {"crlf.smb", "OK", 1, 1, nullptr},
        {"crlf.smb", "F2", 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.text);
        Found f = lookup(c.file, c.text);
        EXPECT_EQ(f.drawn, c.drawn);
        if (c.drawn) {
            EXPECT_EQ(f.strokes.size(), (size_t)c.strokes);
        }
        EXPECT_TRUE(finite(f.strokes));
        if (c.warning != nullptr) {
            EXPECT_NE(f.err.find(c.warning), std::string::npos) << f.err;
            EXPECT_NE(f.err.find(kData + "/" + c.file), std::string::npos) << f.err;
        } else {
            EXPECT_EQ(f.err.find(std::string("symbol ") + c.text + ":"), std::string::npos) << f.err;
        }
    }
}

TEST_F(WxSymb, StrokesAsTheFileGivesThem) {
    // Line ends CR LF or CR alone: blanks like any other; 'F' fills,
    // anything else draws a line.
    Found f;
    for (const char* file : {"crlf.smb", "cr.smb"}) {
        SCOPED_TRACE(file);
        f = lookup(file, "OK");
        EXPECT_EQ(f.err, "");
        ASSERT_EQ(f.strokes.size(), 1u);
        EXPECT_FALSE(f.strokes[0].fill);
        ASSERT_EQ(f.strokes[0].pts.size(), 2u);
        EXPECT_FLOAT_EQ(f.strokes[0].pts[1].x, 1);
        EXPECT_FLOAT_EQ(f.strokes[0].pts[1].y, 1);
        f = lookup(file, "f2");
        ASSERT_EQ(f.strokes.size(), 1u);
        EXPECT_TRUE(f.strokes[0].fill);
        EXPECT_EQ(f.strokes[0].pts.size(), 3u);
    }

    // 22 points: the first 20, closed by the 21st, then the 22nd alone.
    f = lookup("long_stroke.smb", "L22");
    ASSERT_EQ(f.strokes.size(), 2u);
    EXPECT_EQ(f.strokes[0].pts.size(), 20u);
    EXPECT_FALSE(f.strokes[0].fill);
    EXPECT_EQ(f.strokes[1].pts.size(), 1u);
    EXPECT_FLOAT_EQ(f.strokes[1].pts[0].x, 21.0f / 25);

    // Nothing longer than 14 characters, nor any control byte, is kept as
    // a key.
    for (const char* file : {"long_tokens.smb", "binary.smb"}) {
        lookup(file, "OK");
        for (const std::string& key : wx_symb_keys()) {
            EXPECT_LE(key.size(), 14u) << key;
            for (char c : key) EXPECT_GE((unsigned char)c, 0x20) << file;
        }
    }
}

TEST_F(WxSymb, KeysMatchTheTextsTheyBeginInFileOrder) {
    struct Case {
        const char* file;
        const char* text;
        const char* key;  // "": nothing drawn
    };
    const Case cases[] = {
        {"order_ra_first.smb", "RASN", "RA"},  // the shorter key stands first
        {"order_ra_first.smb", "rain", "RA"},
        {"order_rasn_first.smb", "RASN", "RASN"},
        {"order_rasn_first.smb", "rasnow", "RASN"},
        {"order_rasn_first.smb", "Ra", "RA"},
        {"order_rasn_first.smb", "R", ""},  // a key longer than the text
        {"order_rasn_first.smb", "XRA", ""},
        {"order_rasn_first.smb", "", ""},
        {"order_rasn_first.smb", " RA", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " \"" + c.text + "\"");
        Found f = lookup(c.file, c.text);
        EXPECT_EQ(f.drawn, c.key[0] != '\0');
        EXPECT_EQ(f.key, c.key);
    }
}

TEST_F(WxSymb, SelectingTheSymbolFile) {
    namespace fs = std::filesystem;
    const std::string dir = zor_test::make_temp_dir("wx_symb");
    ASSERT_FALSE(dir.empty());
    fs::copy_file(kData + "/order_rasn_first.smb", dir + "/a.smb");
    fs::copy_file(kData + "/order_ra_first.smb", dir + "/b.smb");
    RES_put("file_path", dir.c_str());
    std::string key;
    std::vector<WX_stroke> strokes;

    ASSERT_EQ(WX_symb_file("a.smb"), 0);
    EXPECT_EQ(wx_symb_lookup("RASN", &key, nullptr), 1);
    // The open file under the same name in any case is kept with its index:
    // it stays readable though removed meanwhile.
    fs::remove(dir + "/a.smb");
    EXPECT_EQ(WX_symb_file("A.Smb"), -1);
    EXPECT_EQ(wx_symb_lookup("RA", &key, &strokes), 1);
    EXPECT_EQ(key, "RA");
    EXPECT_EQ(strokes.size(), 1u);
    // Another name reopens and indexes again.
    EXPECT_EQ(WX_symb_file("b.smb"), 0);
    EXPECT_EQ(wx_symb_lookup("RASN", &key, nullptr), 1);
    EXPECT_EQ(key, "RA");

    // A file that does not open: the message names the full path, and
    // nothing is drawn while no file opens (the default is tried at each
    // use, and told of once).
    CaptureStderr();
    EXPECT_EQ(WX_symb_file("none.smb"), -1);
    EXPECT_EQ(GetCapturedStderr(), "WX_symb_file: Unable to open file: " + dir + "/none.smb\n");
    CaptureStderr();
    EXPECT_EQ(WX_symb(0.5f, 0.5f, "RA", 1), 0);
    EXPECT_EQ(wx_symb_lookup("RA", nullptr, nullptr), 0);
    EXPECT_EQ(GetCapturedStderr(), "WX_symb_file: Unable to open file: " + dir + "/wx.smb\n");
    fs::copy_file(kData + "/order_rasn_first.smb", dir + "/wx.smb");
    EXPECT_EQ(wx_symb_lookup("RASN", &key, nullptr), 1);
    EXPECT_EQ(key, "RASN");
    // No name never equals the open one; the default's own name does.
    EXPECT_EQ(WX_symb_file(nullptr), 0);
    EXPECT_EQ(WX_symb_file("WX.SMB"), -1);

    // Only plain files: a directory (named as one), a standard stream or a
    // command is never opened.
    fs::create_directory(dir + "/sub");
    const std::string made = dir + "/made";
    CaptureStderr();
    EXPECT_EQ(WX_symb_file("sub"), -1);
    EXPECT_EQ(GetCapturedStderr(), "WX_symb_file: " + dir + "/sub is a directory\n");
    CaptureStderr();
    EXPECT_EQ(WX_symb_file("-"), -1);
    RES_put("file_path", "");
    EXPECT_EQ(WX_symb_file(("|touch " + made).c_str()), -1);
    GetCapturedStderr();
    EXPECT_FALSE(zor_test::exists(made));
    fs::remove_all(dir);
}

// Every text of the MOS weather decoders, precipitation-type and
// obstruction codes, found by running the decoders over their inputs.
std::set<std::string> mos_texts() {
    std::set<std::string> texts;
    char wx[8];
    const int models[] = {1, MOS_NGM, MOS_GFS};
    for (int model : models)
        for (int pop : {10, 60})
            for (int post : {0, 30})
                for (int pot : {0, 40})
                    for (int qpf = 0; qpf <= 6; qpf++)
                        for (int ptype : {(int)'Z', (int)'S', (int)'R', (int)' ', 1, 2, 3, ZOR_MISS})
                            for (int t : {20, 50})
                                for (int vis : {2, 4})
                                    for (int obvis : {(int)'F', (int)'H', (int)'N'}) {
                                        MOS_report r;
                                        MOS_initialize(&r);
                                        r.model = model;
                                        r.pop6[0] = r.pop12[0] = pop;
                                        r.post6[0] = r.post12[0] = post;
                                        r.pot6[0] = r.pot12[0] = pot;
                                        r.qpf6[0] = r.qpf12[0] = qpf;
                                        r.ptype[0] = ptype;
                                        r.t[0] = t;
                                        r.vis[0] = vis;
                                        r.obvis[0] = obvis;
                                        MOS_weather6(&r, 0, wx);
                                        texts.insert(wx);
                                        MOS_weather12(&r, 0, wx);
                                        texts.insert(wx);
                                    }
    for (int pop : {10, 60})
        for (int pos : {0, 50, 100}) {
            MOSM_report m;
            MOSM_initialize(&m);
            m.pop24[0] = pop;
            m.pos12[0][0] = m.pos12[0][1] = pos;
            MOSM_weather(&m, 0, wx);
            texts.insert(wx);
        }
    texts.erase("");
    // Precipitation types and obstructions to vision as one character.
    for (const char* code : {"Z", "S", "R", "F", "H", "B"}) texts.insert(code);
    return texts;
}

TEST_F(WxSymb, ShippedFileHasItsOwnSymbolForEveryMosText) {
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    std::set<std::string> texts = mos_texts();
    for (const char* t : {"TRW+", "TRW-", "ZR-", "ZR", "ZR+", "S-", "S", "S+", "R-", "R", "R+", "F", "H"})
        EXPECT_EQ(texts.count(t), 1u) << t;
    CaptureStderr();
    for (const std::string& t : texts) {
        std::string key;
        EXPECT_EQ(wx_symb_lookup(t.c_str(), &key, nullptr), 1) << t;
        EXPECT_EQ(key, t);
    }
    // "No obstruction" draws nothing.
    EXPECT_EQ(wx_symb_lookup("N", nullptr, nullptr), 0);

    // Every shipped symbol draws, inside its box, and none is hidden by an
    // earlier key that begins it.
    std::vector<std::string> keys = wx_symb_keys();
    for (size_t i = 0; i < keys.size(); i++) {
        std::vector<WX_stroke> strokes;
        std::string key;
        ASSERT_EQ(wx_symb_lookup(keys[i].c_str(), &key, &strokes), 1) << keys[i];
        EXPECT_EQ(key, keys[i]);
        for (const WX_stroke& s : strokes)
            for (const Gpt& p : s.pts) {
                EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1) << keys[i];
            }
    }
    EXPECT_EQ(GetCapturedStderr(), "");
}

// Expected strokes of a cover code as angles in degrees on the circle;
// kC stands for the centre.
constexpr float kC = 1000;
struct Shape {
    bool fill;
    std::vector<float> angles;
};

TEST(WxCloud, StrokesOfEveryCoverCode) {
    const float xc = 10, yc = -5, r = 4;
    std::vector<float> circle;
    for (int a = 0; a <= 360; a += 30) circle.push_back((float)a);
    const std::vector<float> ne = {0, 30, 60, 90, kC, 0};
    const std::vector<float> east = {-90, -60, -30, 0, 30, 60, 90, -90};
    const std::vector<float> but_nw = {-180, -150, -120, -90, -60, -30, 0, 30, 60, 90, kC, 180};
    struct Case {
        const char* codes;
        std::vector<Shape> shapes;
        bool m;  // the outline and an M
    };
    const Case cases[] = {
        {"8O", {{true, circle}}, false},
        {"0Cbosx", {{false, circle}}, false},
        {"1F", {{false, circle}, {false, {90, 270}}}, false},
        {"2S", {{true, ne}, {false, circle}}, false},
        {"3", {{true, ne}, {false, circle}, {false, {kC, 270}}}, false},
        {"4", {{true, east}, {false, circle}}, false},
        {"5", {{true, east}, {false, circle}, {false, {kC, 180}}}, false},
        {"6B", {{true, but_nw}, {false, circle}}, false},
        {"7",
         {{true, {-75, -60, -30, 0, 30, 60, 75, -75}},
          {true, {105, 120, 150, 180, 210, 240, 255, 105}},
          {false, circle}},
         false},
        {"9X", {{false, circle}, {false, {45, 225}}, {false, {135, 315}}}, false},
        {"cfM?Az ", {{false, circle}}, true},
    };
    auto at = [&](float a) {
        if (a == kC) return Gpt{xc, yc};
        double rad = a * M_PI / 180;
        return Gpt{(float)(xc + r * std::cos(rad)), (float)(yc + r * std::sin(rad))};
    };
    auto same = [](const WX_stroke& s, bool fill, const std::vector<Gpt>& pts) {
        if (s.fill != fill || s.pts.size() != pts.size()) return false;
        for (size_t i = 0; i < pts.size(); i++)
            if (std::fabs(s.pts[i].x - pts[i].x) > 1e-4f || std::fabs(s.pts[i].y - pts[i].y) > 1e-4f) return false;
        return true;
    };
    for (const Case& c : cases)
        for (const char* code = c.codes; *code != '\0'; code++) {
            SCOPED_TRACE(std::string("cover '") + *code + "'");
            std::vector<WX_stroke> got = wx_cloud_strokes(xc, yc, r, *code);
            std::vector<std::pair<bool, std::vector<Gpt>>> want;
            for (const Shape& s : c.shapes) {
                std::vector<Gpt> pts;
                for (float a : s.angles) pts.push_back(at(a));
                want.push_back({s.fill, pts});
            }
            if (c.m) {
                const float a = 0.7f * r;
                want.push_back({false, {{xc - a, yc - a}, {xc - a, yc + a}, {xc, yc}, {xc + a, yc + a}, {xc + a, yc - a}}});
            }
            // The same strokes in any order.
            ASSERT_EQ(got.size(), want.size());
            std::vector<bool> used(got.size(), false);
            for (const auto& w : want) {
                bool found = false;
                for (size_t i = 0; i < got.size() && !found; i++)
                    if (!used[i] && same(got[i], w.first, w.second)) used[i] = found = true;
                EXPECT_TRUE(found) << "a stroke of " << w.second.size() << " points is missing";
            }
        }
    // '7' leaves a band 2 r sin 15 degrees wide open through the centre.
    std::vector<WX_stroke> seven = wx_cloud_strokes(xc, yc, r, '7');
    float left = -1e9f, right = 1e9f;
    for (const WX_stroke& s : seven)
        for (const Gpt& p : s.pts) {
            if (!s.fill) continue;
            if (p.x < xc) left = std::max(left, p.x);
            if (p.x > xc) right = std::min(right, p.x);
        }
    EXPECT_NEAR(right - left, 2 * r * std::sin(15 * M_PI / 180), 1e-4);
}

// On the window: world units are pixels, y upwards from row 511; lines
// red, fills green.
class WxWindow : public GksWindow {
protected:
    unsigned long red = 0, green = 0, black = 0;
    XImage* img = nullptr;

    void SetUp() override {
        GksWindow::SetUp();
        ASSERT_EQ(open_own(), 0);
        define(2, 1, 0, 0);
        define(3, 0, 1, 0);
        Glim win = {0, 511, 0, 511};
        gset_win(1, &win);
        gsel_norm_tran(1);
        gset_line_colr_ind(2);
        gset_fill_colr_ind(3);
        red = (unsigned long)gget_color_ind(2);
        green = (unsigned long)gget_color_ind(3);
        black = pixel(0, 0);
    }
    void TearDown() override {
        if (img != nullptr) XDestroyImage(img);
        GksWindow::TearDown();
    }
    // Reads the picture back; pixel() then answers from it.
    void grab() {
        gsync();
        if (img != nullptr) XDestroyImage(img);
        img = XGetImage(gget_display(), gget_base_window(), 0, 0, 512, 512, AllPlanes, ZPixmap);
        ASSERT_NE(img, nullptr);
    }
    // The pixel at world point (x, y).
    unsigned long pixel(float x, float y) {
        if (img == nullptr) grab();
        return XGetPixel(img, (int)std::lround(x), 511 - (int)std::lround(y));
    }
    // Pixels of the square of side 2h centred on (x, y) equal to `p`.
    int count(float x, float y, float h, unsigned long p) {
        int n = 0;
        for (float yy = y - h; yy <= y + h; yy++)
            for (float xx = x - h; xx <= x + h; xx++) n += pixel(xx, yy) == p;
        return n;
    }
};

TEST_F(WxWindow, CloudsFillInTheFillColourAndOutlineInTheLineColour) {
    const float r = 50;
    gset_fill_int_style(GHOLLOW);
    WX_cloud(64, 448, r, '8');
    EXPECT_EQ(gget_fill_int_style(), GSOLID);  // set for the fill and left so
    WX_cloud(192, 448, r, '0');
    WX_cloud(320, 448, r, '2');
    WX_cloud(448, 448, r, '7');
    WX_cloud(64, 320, r, 'c');
    WX_cloud(192, 320, r, '9');
    grab();
    // '8': filled to its rim, with no line.
    EXPECT_EQ(pixel(64, 448), green);
    EXPECT_EQ(pixel(64 + r - 3, 448), green);
    EXPECT_EQ(count(64, 448, r + 2, red), 0);
    // '0': the outline only.
    EXPECT_EQ(pixel(192, 448), black);
    EXPECT_EQ(pixel(192 + r, 448), red);
    EXPECT_EQ(count(192, 448, r + 2, green), 0);
    // '2': the north-east quarter.
    EXPECT_EQ(pixel(320 + 0.4f * r, 448 + 0.4f * r), green);
    EXPECT_EQ(pixel(320 - 0.4f * r, 448 + 0.4f * r), black);
    EXPECT_EQ(pixel(320 + 0.4f * r, 448 - 0.4f * r), black);
    EXPECT_EQ(pixel(320 - 0.4f * r, 448 - 0.4f * r), black);
    EXPECT_EQ(pixel(320 + r, 448), red);
    // '7': a band open through the centre between two filled segments.
    EXPECT_EQ(pixel(448, 448), black);
    EXPECT_EQ(pixel(448 + 0.2f * r, 448), black);
    EXPECT_EQ(pixel(448 - 0.6f * r, 448), green);
    EXPECT_EQ(pixel(448 + 0.6f * r, 448), green);
    // 'c': the M meets the centre; its legs stand at 0.7 r.
    EXPECT_EQ(pixel(64, 320), red);
    EXPECT_EQ(pixel(64 - 0.7f * r, 320), red);
    EXPECT_EQ(pixel(64 + 0.7f * r, 320), red);
    EXPECT_EQ(count(64, 320, r + 2, green), 0);
    // '9': a cross along the diagonals.
    EXPECT_EQ(pixel(192 + 0.5f * r, 320 + 0.5f * r), red);
    EXPECT_EQ(pixel(192 - 0.5f * r, 320 + 0.5f * r), red);
    EXPECT_EQ(pixel(192, 320 + 0.5f * r), black);
}

TEST_F(WxWindow, SymbolsFillTheirBoxPlacedByTheTextAlignment) {
    RES_put("file_path", kData.c_str());
    ASSERT_EQ(WX_symb_file("box.smb"), 0);
    const float sz = 40;
    struct Case {
        int hor, ver;
        float dx, dy;  // the box's lower-left corner from the point, in sizes
    };
    const Case cases[] = {
        {0, 0, 0, 0},  {1, 5, 0, 0},      {1, 4, 0, 0},   {2, 0, -0.5f, 0}, {3, 0, -1, 0},
        {0, 1, 0, -1}, {0, 2, 0, -1},     {0, 3, 0, -0.5f}, {3, 3, -1, -0.5f}, {2, 3, -0.5f, -0.5f},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        float x = 64 + 128 * (float)(i % 4), y = 448 - 128 * (float)(i / 4);
        ASSERT_EQ(GPH_text_align(c.hor, c.ver), 0);
        EXPECT_EQ(WX_symb(x, y, "box", sz), 1);
    }
    grab();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE("alignment " + std::to_string(c.hor) + " " + std::to_string(c.ver));
        float x = 64 + 128 * (float)(i % 4) + c.dx * sz, y = 448 - 128 * (float)(i / 4) + c.dy * sz;
        // Inside each corner, and just outside each side.
        for (float fx : {3.0f, sz - 3})
            for (float fy : {3.0f, sz - 3}) EXPECT_EQ(pixel(x + fx, y + fy), green);
        EXPECT_EQ(pixel(x - 3, y + sz / 2), black);
        EXPECT_EQ(pixel(x + sz + 3, y + sz / 2), black);
        EXPECT_EQ(pixel(x + sz / 2, y - 3), black);
        EXPECT_EQ(pixel(x + sz / 2, y + sz + 3), black);
    }
}

TEST_F(WxWindow, SymbolLinesAndNothingForAnEmptyText) {
    RES_put("file_path", kData.c_str());
    ASSERT_EQ(WX_symb_file("order_rasn_first.smb"), 0);
    GPH_text_align(0, 0);
    EXPECT_EQ(WX_symb(100, 100, "", 100), 0);
    EXPECT_EQ(WX_symb(100, 100, " RASN", 100), 0);
    EXPECT_EQ(WX_symb(100, 100, "XY", 100), 0);
    EXPECT_EQ(WX_symb(NAN, 100, "RASN", 100), 0);
    EXPECT_EQ(WX_symb(100, 100, "RASN", INFINITY), 0);
    WX_cloud(150, 150, NAN, '8');
    grab();
    EXPECT_EQ(count(150, 150, 50, black), 101 * 101);
    // RASN: a vertical line at x 0.5 and a diagonal, in the line colour.
    EXPECT_EQ(WX_symb(100, 100, "RASN", 100), 1);
    grab();
    EXPECT_EQ(pixel(150, 130), red);
    EXPECT_EQ(pixel(140, 140), red);
    EXPECT_EQ(pixel(130, 150), black);
    EXPECT_EQ(count(150, 150, 50, green), 0);
}

TEST_F(WxWindow, SheetToolDrawsEveryShippedSymbol) {
    std::string out;
    int st = x.run(zor_test::binary_dir() + "/tests/wx_sheet -device x," + x.name() + " -file_path " +
                       ZOR_SOURCE_DIR "/etc",
                   &out);
    EXPECT_EQ(st, 0);
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    EXPECT_EQ(out, "drawn " + std::to_string(wx_symb_keys().size()) + " symbols\n");
}

// The sheet on paper: rendered by Ghostscript, every symbol's frame holds
// a dark drawing (the foreground is black on paper, not white) and the
// cover circles show their fills.
TEST(WxSheet, PostScriptSheetShowsEverySymbolOnPaper) {
    reset_all();
    std::string dir = zor_test::make_temp_dir("wxsheet");
    ASSERT_FALSE(dir.empty());
    std::string ps = dir + "/sheet.ps", out;
    int st = zor_test::run_command("export zorps_param=color,land; " + zor_test::binary_dir() +
                                       "/tests/wx_sheet -device p," + ps + " -file_path " ZOR_SOURCE_DIR "/etc",
                                   &out);
    ASSERT_EQ(st, 0) << out;
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    const size_t keys = wx_symb_keys().size();
    EXPECT_NE(out.find("drawn " + std::to_string(keys) + " symbols"), std::string::npos) << out;
    zor_test::Picture pic;
    ASSERT_TRUE(zor_test::read_ppm("/usr/bin/gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r60 -sOutputFile=- " +
                                       ps + " | /usr/bin/convert ppm:- -rotate 90 ppm:-",
                                   &pic));
    auto near = [&](int x, int y, int r, int g, int b) {
        const unsigned char* p = pic.at(x, y);
        return std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3;
    };
    auto dark = [&](int x, int y) {
        const unsigned char* p = pic.at(x, y);
        return p[0] < 80 && p[1] < 80 && p[2] < 80;
    };
    // Frames: connected pieces of the frame colour, each with its box.
    std::vector<char> seen(static_cast<size_t>(pic.w) * pic.h, 0);
    int frames = 0, empty = 0, unlabelled = 0;
    for (int y0 = 0; y0 < pic.h; y0++)
        for (int x0 = 0; x0 < pic.w; x0++) {
            if (seen[static_cast<size_t>(y0) * pic.w + x0] || !near(x0, y0, 128, 204, 255)) continue;
            int xl = x0, xr = x0, yt = y0, yb = y0;
            std::vector<std::pair<int, int>> todo = {{x0, y0}};
            seen[static_cast<size_t>(y0) * pic.w + x0] = 1;
            while (!todo.empty()) {
                auto [x, y] = todo.back();
                todo.pop_back();
                xl = std::min(xl, x), xr = std::max(xr, x), yt = std::min(yt, y), yb = std::max(yb, y);
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    int u = x + dx, v = y + dy;
                    if (u < 0 || v < 0 || u >= pic.w || v >= pic.h) continue;
                    char& sn = seen[static_cast<size_t>(v) * pic.w + u];
                    if (sn || !near(u, v, 128, 204, 255)) continue;
                    sn = 1;
                    todo.push_back({u, v});
                }
            }
            if (xr - xl < 10 || yb - yt < 10) continue;
            frames++;
            int n = 0;
            for (int y = yt; y <= yb; y++)
                for (int x = xl; x <= xr; x++) n += dark(x, y);
            empty += n == 0;
            // The key stands below its frame (1.5 to 3.7 units under a
            // frame 7 units high), within the symbol's column.
            const double unit = (yb - yt) / 7.0, xc = (xl + xr) / 2.0;
            n = 0;
            for (int y = yb + (int)(1.2 * unit); y <= yb + (int)(4 * unit) && y < pic.h; y++)
                for (int x = std::max(0, (int)(xc - 6 * unit)); x <= (int)(xc + 6 * unit) && x < pic.w; x++)
                    n += dark(x, y);
            unlabelled += n == 0;
        }
    EXPECT_EQ(static_cast<size_t>(frames), keys);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(unlabelled, 0);
    int fill = 0;
    for (int y = 0; y < pic.h; y++)
        for (int x = 0; x < pic.w; x++) fill += near(x, y, 255, 217, 51);
    EXPECT_GT(fill, 500);
}

}  // namespace
