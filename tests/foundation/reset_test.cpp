// The registry of module resets: order of the calls, repeated
// registrations, and one call that puts the modules back to their start.
#include "foundation/reset_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "bulletins/par_tool.h"
#include "foundation/date.h"
#include "foundation/flag.h"
#include "foundation/mess.h"
#include "foundation/resrc.h"
#include "variables/plt_labl.h"
#include "variables/var_tool.h"

namespace {

std::string calls;
void reset_b() { calls += "b"; }
void reset_a() { calls += "a"; }
void reset_c() { calls += "c"; }

}  // namespace

TEST(Reset, CallsInAscendingOrderThenRegistrationOrder) {
    const int before = ZOR_reset_count();
    // Orders beyond every subsystem's, so these run after the modules.
    EXPECT_EQ(ZOR_register_reset(99002, "reset_b", reset_b), 0);
    EXPECT_EQ(ZOR_register_reset(99001, "reset_a", reset_a), 0);
    EXPECT_EQ(ZOR_register_reset(99002, "reset_c", reset_c), 0);
    // A function registered again is called once; no function is refused.
    EXPECT_EQ(ZOR_register_reset(99000, "reset_b", reset_b), 0);
    EXPECT_EQ(ZOR_register_reset(1, "none", nullptr), -1);
    EXPECT_EQ(ZOR_reset_count(), before + 3);
    calls.clear();
    ZOR_reset_all();
    EXPECT_EQ(calls, "abc");
}

// Each case changes one module's state away from its start; one call of
// ZOR_reset_all must bring every one of them back.
TEST(Reset, OneCallPutsEveryModuleBack) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> at_start;
    };
    const Case cases[] = {
        {"message mask", [] { MESS_set(0, 0xFFFFFFFFu); }, [] { return MESS_get() != 0xFFFFFFFFu; }},
        {"resource store", [] { RES_put("region", "us"); }, [] { return RES_get("region") == nullptr; }},
        {"flag slots", [] { FLAG_set(FL_in_kind, 12); }, [] { return FLAG_get(FL_in_kind) == 0; }},
        {"label time zone", [] { DATE_set_TZ("EST:-5"); },
         [] { return std::strcmp(DATE_get_tz_str(), "Z") == 0; }},
        {"variable model", [] { VAR_set_model_str("gfs"); },
         [] { return VAR_get_model_str()[0] == '\0'; }},
        {"plot label type", [] { PLT_set_label_type(3); }, [] { return PLT_get_label_type() == 0; }},
        {"product end rule", [] { PAR_set_end(0x777); }, [] { return PAR_get_end() != 0x777; }},
    };
    ZOR_reset_all();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.at_start());
        c.change();
        ASSERT_FALSE(c.at_start());
    }
    ZOR_reset_all();
    for (const Case& c : cases) EXPECT_TRUE(c.at_start()) << c.what;
}
