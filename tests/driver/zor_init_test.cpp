// The library's start-up: a program built from the library archive alone
// reads GRIB files, labels dates with model names and decodes domain texts
// once it calls ZOR_init; without the call, and whenever a registered
// function is missing, what needs it fails with a message naming the call.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bulletins/cty_tool.h"
#include "driver/zor_init.h"
#include "foundation/date.h"
#include "foundation/domain.h"
#include "foundation/reset_internal.h"
#include "foundation/resrc.h"
#include "graphics/img_tool.h"
#include "plot/map.h"
#include "plot/plt_tool.h"
#include "tests/common/test_util.h"
#include "variables/var_tool.h"
#include "variables/var_tool_internal.h"
#include "../common/realdata.h"

namespace {

const std::string kGrib = zor_test::realdata() + "/grib/pygrib_ngm.grb";
const char* const kUnstarted = ": the library is not initialised (call ZOR_init first)";

std::string tool(const std::string& name) { return zor_test::binary_dir() + "/tests/" + name; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The line of `text` that begins with `start` ("" when there is none).
std::string line_of(const std::string& text, const std::string& start) {
    const size_t at = text.find(start);
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

class ArchiveUser : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!zor_test::exists(kGrib)) GTEST_SKIP() << "no real GRIB file at " << kGrib;
        dir = zor_test::make_temp_dir("zor_init_");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
    }
    // Runs the program built from the archive alone; its status.
    int run(const std::string& option, std::string* out) {
        return zor_test::run_command(tool("archive_user") + option + " " ZOR_SOURCE_DIR "/etc " + kGrib + " " + dir +
                                         "/user.f32 ll,40,-100,41,21,0.5,0.5 2>&1",
                                     out);
    }
    std::string dir;
};

TEST_F(ArchiveUser, ReadsLabelsAndDecodesAsTheToolsDo) {
    std::string dump, out;
    ASSERT_EQ(zor_test::run_command(tool("grib_dump") + " -p " ZOR_SOURCE_DIR "/etc -o " + dir + "/dump.f32 " + kGrib,
                                    &dump),
              0)
        << dump;
    ASSERT_EQ(run("", &out), 0) << out;
    const std::string products = line_of(dump, "Products: ");
    EXPECT_EQ(products, "Products: 5 read, 0 failed");
    EXPECT_EQ(line_of(out, "Products: "), products) << out;
    const std::string values = zor_test::slurp(dir + "/dump.f32");
    EXPECT_EQ(values.size(), 5u * 53 * 45 * sizeof(float));
    EXPECT_TRUE(zor_test::slurp(dir + "/user.f32") == values) << "the values differ from grib_dump's";
    EXPECT_EQ(line_of(out, "label: "), "label: 48 hour NGM valid 12Z FRI 10 DEC 04");
    EXPECT_EQ(line_of(out, "domain: "), "domain: proj 2 clat 40 clon -100 nx 41 ny 21 dx 0.5 dy 0.5");
}

TEST_F(ArchiveUser, WithoutStartingEachNeedFailsNamingTheCall) {
    std::string out;
    EXPECT_EQ(run(" -n", &out), 1) << out;
    for (const char* fn : {"GRD_read", "DATE_make_label_for_time", "DOM_decode_text"})
        EXPECT_PRED2(contains, out, fn + std::string(kUnstarted));
    EXPECT_FALSE(contains(out, "cut off")) << out;
    EXPECT_PRED2(contains, out, "Products: 0 read");
}

// Each function a lower floor borrows from a higher one: with it taken
// away its user fails with the message, and ZOR_init gives it back.
TEST(ZorInit, EveryMissingRegistrationFailsLoudly) {
    ZOR_reset_all();
    RES_put("file_path", "/nonexistent");
    const std::string img = zor_test::make_temp_dir("zor_init_img_") + "/x.img";
    Date date = zor_test::date_of(2004, 12, 8, 12);
    Domain d;
    char label[DATE_LABEL_LEN] = "";
    struct Case {
        const char* fn;
        std::function<void()> take_away;
        std::function<int()> use;
        int failed;  // the user's result without the function
    } cases[] = {
        {"DOM_decode_text", [] { DOM_set_text(nullptr, nullptr); }, [&] { return DOM_decode_text("us", &d); }, -1},
        {"DOM_print_text", [] { DOM_set_text(nullptr, nullptr); }, [&] { return DOM_print_text(M_PRINT, &d); }, -1},
        {"DATE_make_label_for_time", [] { DATE_set_model_namer(nullptr); },
         [&] { return DATE_make_label_for_time(24, 2, &date, label); }, -1},
        {"DATE_make_label_for", [] { DATE_set_model_namer(nullptr); },
         [&] { return DATE_make_label_for(24, 2, DATE_num_sec(&date), label); }, -1},
        {"VAR_calc_math_code", [] { VAR_set_calc_words(nullptr, nullptr); },
         [] { return VAR_calc_math_code("wind"); }, 0},
        {"VAR_calc_two_outputs", [] { VAR_set_calc_words(nullptr, nullptr); },
         [] { return VAR_calc_two_outputs("uv"); }, 0},
        // A variable text that needs the calculator gives no table at all
        // (rather than one typed as if the function were no calculator's).
        {"VAR_calc_math_code", [] { VAR_set_calc_words(nullptr, nullptr); },
         [] { return VAR_setup(nullptr, "rhum(temp::cf,dewp::cf)") * 10 + VAR_get_num(); }, 0},
        {"IMG_write", [] { IMG_set_proj_token(nullptr, nullptr); },
         [&] {
             IMG_report r;
             IMG_init(&r);
             return IMG_write(img.c_str(), &r, 0) + (zor_test::exists(img) ? 10 : 0);
         },
         0},
        {"CTY_store", [] { CTY_set_projection(nullptr, nullptr); }, [&] { return CTY_store("x.cty", 1, &d, 5); }, 0},
        {"MAP_process", [] { MAP_set_raw_file_drawer(nullptr); }, [] { return MAP_process("rf:x.raw"); }, -1},
        {"PLT_contour_bar", [] { PLT_set_contour_hooks({}); }, [] { return PLT_contour_bar(); }, -1},
        {"PLT_contour_ref_vector", [] { PLT_set_contour_hooks({}); }, [] { return PLT_contour_ref_vector(); }, -1},
    };
    for (const Case& c : cases) {
        c.take_away();
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.use(), c.failed) << c.fn;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_PRED2(contains, said, c.fn + std::string(kUnstarted));
        ZOR_init();
    }
    // Given back, the same calls work.
    EXPECT_GE(DOM_decode_text("ll,40,-100,41,21,0.5,0.5", &d), 0);
    EXPECT_EQ(d.nx, 41);
    RES_put("file_path", ZOR_SOURCE_DIR "/etc");
    EXPECT_EQ(DATE_make_label_for_time(24, 2, &date, label), 0);
    EXPECT_STREQ(label, "24 hour NGM valid 12Z THU  9 DEC 04");
    EXPECT_EQ(VAR_calc_math_code("wind"), 20);
    EXPECT_EQ(PLT_contour_bar(), 0);
    ZOR_reset_all();
    std::system(("rm -rf " + img.substr(0, img.rfind('/'))).c_str());
}

}  // namespace
