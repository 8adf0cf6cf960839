// WMO station numbers and station ids, both ways, checked against a table of
// cases transcribed separately from the range table.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/tools.h"

namespace {

// Checks wmo_to_id and id_to_wmo against literal cases, a text file of number and id pairs, and
// each other over 0 to 99999. The number-to-id tables go through one helper that fills its buffer
// with 'x' first, so no stray zero can stand in for the terminator the call must write. The other
// direction also covers ids that must be refused, where the output is still set.
std::string id_of(int wmo)
{
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(wmo_to_id(buf, wmo), 0);
    EXPECT_LT(std::strlen(buf), 7u) << "ids fit a seven-byte buffer";
    return buf;
}

TEST(Wmo, NumbersToIds)
{
    // Pairs at the edge of a range, such as 1499 to EN499 and 1500 to 01500, pin where a prefix
    // stops applying.
    struct { int wmo; const char* id; } cases[] = {
        {1000, "EN000"},  {1499, "EN499"},  {1500, "01500"},  {1123, "EN123"},  {5000, "05000"},
        {72403, "K2403"}, {74486, "K4486"}, {91700, "N1700"}, {21234, "U1234"}, {31234, "X1234"},
        {51234, "Z1234"}, {94100, "Y4100"}, {99001, "99001"}, {67753, "FL753"}, {67754, "67754"},
        {67755, "FV755"}, {63979, "HK979"}, {63980, "FS980"}, {40350, "OE350"}, {41150, "OB150"},
        {41160, "OE160"}, {0, "00000"},     {99999, "99999"}, {-9999, "-09999"},
        // Numbers outside 0 to 99999 are written as the missing number.
        {100000, "-09999"}, {-1, "-09999"}, {2147483647, "-09999"}, {-2147483647 - 1, "-09999"}};
    for (auto& c : cases) EXPECT_EQ(id_of(c.wmo), c.id) << c.wmo;
}

TEST(Wmo, WholeRangeTableAgainstTranscription)
{
    std::ifstream in(ZOR_TEST_DATA "/foundation/wmo_ids.txt");
    ASSERT_TRUE(in) << "missing tests/data/foundation/wmo_ids.txt";
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        int wmo;
        std::string id;
        ASSERT_TRUE(ls >> wmo >> id) << line;
        EXPECT_EQ(id_of(wmo), id) << wmo;
        ++n;
    }
    // Without this floor, a file holding nothing but comments would pass with no pair checked.
    EXPECT_GT(n, 500);
}

TEST(Wmo, EveryRangedNumberComesBack)
{
    int prefixed = 0;
    for (int wmo = 0; wmo <= 99999; ++wmo) {
        char id[8];
        wmo_to_id(id, wmo);
        // No number in the loop is -1, so an output left unwritten fails below.
        int back = -1;
        int rc = id_to_wmo(id, &back);
        // Five characters with a leading digit mean no prefix was given: 1500 becomes 01500, which
        // returns -1 yet still yields 1500, while 72403 becomes K2403 and returns 0.
        if (std::strlen(id) == 5 && id[0] >= '0' && id[0] <= '9') {
            ASSERT_EQ(rc, -1) << id;  // a number, not an id
            ASSERT_EQ(back, wmo) << id;
        } else {
            ASSERT_EQ(rc, 0) << id;
            ASSERT_EQ(back, wmo) << id;
            ++prefixed;
        }
    }
    EXPECT_GT(prefixed, 50000);
}

TEST(Wmo, IdsToNumbers)
{
    struct { const char* id; int rc; int wmo; } cases[] = {
        {"K2403", 0, 72403}, {"X1234", 0, 31234}, {"Z1234", 0, 51234}, {"DR050", 0, 61050},
        {"OE350", 0, 40350}, {"OE160", 0, 41160}, {"ZM123", 0, 44123}, {"ZK050", 0, 47050},
        {"MH710", 0, 78710}, {"U1234", 0, 21234}, {"Y4100", 0, 94100},
        {"72403", -1, 72403}, {"01500", -1, 1500},
        // Ids that no number maps to.
        {"KORD", -1, 99999}, {"QQ123", -1, 99999}, {"en123", -1, 99999}, {"UA123", -1, 99999},
        {"ZA123", -1, 99999}, {"OE300", -1, 99999}, {"OE150", -1, 99999}, {"EN500", -1, 99999}, {"Y0000", -1, 99999},
        {"U-123", -1, 99999}, {"", -1, 99999}, {"K24031", -1, 99999}, {"1K403", -1, 99999}};
    for (auto& c : cases) {
        int wmo = 0;
        EXPECT_EQ(id_to_wmo(c.id, &wmo), c.rc) << c.id;
        EXPECT_EQ(wmo, c.wmo) << c.id;
    }
    int wmo = 0;
    EXPECT_EQ(id_to_wmo(nullptr, &wmo), -1);
    EXPECT_EQ(wmo, 99999);
}

}  // namespace
