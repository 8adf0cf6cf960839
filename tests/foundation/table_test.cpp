// Multi-key record table: hashing, filing under several keys, duplicate
// keys, insertion-order walks, limits and clearing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/table.h"
#include "foundation/zstring.h"

namespace {

// The table handles records as plain bytes of a given size, so a record type must be one that can
// be copied bytewise.
struct Rec {
    char id[8];
    int wmo;
};

Rec make(const char* id, int wmo)
{
    // Zeroing first guarantees a terminator: strncpy copies at most seven characters and the
    // eighth byte stays 0.
    Rec r{};
    std::strncpy(r.id, id, sizeof r.id - 1);
    r.wmo = wmo;
    return r;
}

// TAB_init makes the table empty before each test, and TAB_clear releases it afterwards, even
// where a test never created it or the creation was refused.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override { TAB_init(&tab); }
    void TearDown() override { TAB_clear(&tab); }

    // Collects the wmo numbers in walking order. The walk position is kept in the table itself, so
    // calling this in the middle of another walk would move that one too.
    std::vector<int> walk()
    {
        std::vector<int> out;
        TAB_first(&tab);
        while (char* p = TAB_next(&tab)) out.push_back(reinterpret_cast<Rec*>(p)->wmo);
        return out;
    }

    TAB_table tab;
};

TEST(TableHash, KnownKeys)
{
    TAB_table tab;
    // The arguments are the number of buckets, the record size in bytes and the number of keys.
    ASSERT_EQ(TAB_create(&tab, 800, 4, 1), 0);
    // The hash is reduced to the bucket count: 18620 % 800 is bucket 220.
    EXPECT_EQ(TAB_key(&tab, "ABC"), 18620 % 800);
    EXPECT_EQ(TAB_key(&tab, ""), 0);
    TAB_clear(&tab);

    // With as many buckets as the modulus the bucket is the hash itself;
    // bytes above 127 count by their negative values.
    ASSERT_EQ(TAB_create(&tab, 35177, 4, 1), 0);
    EXPECT_EQ(TAB_key(&tab, "ABC"), 18620);
    // As a signed char 0xE9 is 233 - 256 = -23, and that value enters the hash.
    const char high[] = {static_cast<char>(0xE9), 'A', 0};
    EXPECT_EQ(TAB_key(&tab, high), 21289);
    TAB_clear(&tab);
}

TEST_F(TableTest, FindsRecordsUnderEveryKeyAndSharesThem)
{
    // Ten records in seven buckets must collide somewhere, so the searches also have to follow
    // chains.
    ASSERT_EQ(TAB_create(&tab, 7, sizeof(Rec), 2), 0);
    const char* ids[] = {"KORD", "KDEN", "KBOS", "KSEA", "KMIA", "KLAX", "KDFW", "KATL", "KPHX", "KSLC"};
    char wmo[10][8];
    for (int i = 0; i < 10; ++i) {
        Rec r = make(ids[i], 72000 + i);
        std::snprintf(wmo[i], sizeof wmo[i], "%d", r.wmo);
        ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char*>(&r), ids[i], wmo[i]), 0);
    }
    EXPECT_EQ(tab.num_entry, 10);
    for (int i = 0; i < 10; ++i) {
        // Keys are numbered from 1 in the order their texts are passed to TAB_enter: the station
        // id is key 1, the number text key 2.
        Rec* a = reinterpret_cast<Rec*>(TAB_search(&tab, 1, ids[i]));
        Rec* b = reinterpret_cast<Rec*>(TAB_search(&tab, 2, wmo[i]));
        ASSERT_NE(a, nullptr) << ids[i];
        EXPECT_EQ(a, b) << "one record shared by both keys";
        EXPECT_EQ(a->wmo, 72000 + i);
    }
    EXPECT_EQ(TAB_search(&tab, 1, "kord"), nullptr) << "keys compare case-sensitively";
    EXPECT_EQ(TAB_search(&tab, 2, "KORD"), nullptr) << "each key has its own buckets";

    // A change through one key is seen through the other.
    reinterpret_cast<Rec*>(TAB_search(&tab, 1, "KBOS"))->wmo = 1;
    // KBOS has index 2 in ids, so its second key is "72002". That text still finds it, because
    // changing the record does not file it anew.
    EXPECT_EQ(reinterpret_cast<Rec*>(TAB_search(&tab, 2, "72002"))->wmo, 1);

    // The third number is the 1 written just above. The order is that of entry, not of buckets.
    std::vector<int> expect = {72000, 72001, 1, 72003, 72004, 72005, 72006, 72007, 72008, 72009};
    EXPECT_EQ(walk(), expect);
}

TEST_F(TableTest, EqualKeysKeepEntryOrder)
{
    ASSERT_EQ(TAB_create(&tab, 1, sizeof(Rec), 1), 0);  // one bucket: every record chained
    // Y is entered between the two X records, so a search for X has to step over it in the shared
    // chain.
    Rec a = make("X", 1), b = make("Y", 2), c = make("X", 3);
    ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char*>(&a), "X"), 0);
    ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char*>(&b), "Y"), 0);
    ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char*>(&c), "X"), 0);

    // A single search gives the record entered first under that key.
    EXPECT_EQ(reinterpret_cast<Rec*>(TAB_search(&tab, 1, "X"))->wmo, 1);
    char* hits[4];
    // The result is the number of hits, stored from the oldest to the newest.
    ASSERT_EQ(TAB_searches(&tab, 1, "X", hits, 4), 2);
    EXPECT_EQ(reinterpret_cast<Rec*>(hits[0])->wmo, 1);
    EXPECT_EQ(reinterpret_cast<Rec*>(hits[1])->wmo, 3);
    EXPECT_EQ(TAB_searches(&tab, 1, "X", hits, 1), 1) << "at most max hits";
    EXPECT_EQ(TAB_searches(&tab, 1, "Z", hits, 4), 0);

    // A walk ends with NULL and stays ended until TAB_first.
    TAB_first(&tab);
    EXPECT_EQ(reinterpret_cast<Rec*>(TAB_next(&tab))->wmo, 1);
    EXPECT_EQ(reinterpret_cast<Rec*>(TAB_next(&tab))->wmo, 2);
    EXPECT_EQ(reinterpret_cast<Rec*>(TAB_next(&tab))->wmo, 3);
    EXPECT_EQ(TAB_next(&tab), nullptr);
    EXPECT_EQ(TAB_next(&tab), nullptr);
    EXPECT_EQ(walk(), (std::vector<int>{1, 2, 3}));
}

// Many records sharing keys (a station list whose stations have no WMO
// number, a station listed again and again): every chain keeps them all in
// the order entered, chains of different keys in one bucket apart.
TEST_F(TableTest, ManyRecordsUnderSharedKeysKeepEntryOrder)
{
    constexpr int kNum = 3000;
    // With two buckets, at least two of the three texts of key 1 share one. Under key 2 all the
    // records have the same empty text, which is a valid key.
    ASSERT_EQ(TAB_create(&tab, 2, sizeof(Rec), 2), 0);
    for (int i = 0; i < kNum; i++) {
        // r is rebuilt on each pass, so the searches below work only if the table needs neither
        // the record nor its key text after TAB_enter returns.
        Rec r = make(std::to_string(i % 3).c_str(), i);
        ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char*>(&r), r.id, ""), 0);
    }
    // One slot more than needed, so that a surplus hit would raise the count instead of being cut
    // off by the limit.
    std::vector<char*> hits(kNum + 1);
    ASSERT_EQ(TAB_searches(&tab, 2, "", hits.data(), kNum + 1), kNum);
    for (int i = 0; i < kNum; i++) ASSERT_EQ(reinterpret_cast<Rec*>(hits[i])->wmo, i);
    for (int k = 0; k < 3; k++) {
        ASSERT_EQ(TAB_searches(&tab, 1, std::to_string(k).c_str(), hits.data(), kNum), kNum / 3);
        // Text k was given to records k, k + 3, k + 6 and so on; for k = 2 the hit at i = 1 is
        // record 5.
        for (int i = 0; i < kNum / 3; i++) ASSERT_EQ(reinterpret_cast<Rec*>(hits[i])->wmo, 3 * i + k) << k;
    }
    EXPECT_EQ(walk().size(), static_cast<size_t>(kNum));
}

TEST_F(TableTest, RecordsEnteredDuringAWalkAreReached)
{
    ASSERT_EQ(TAB_create(&tab, 5, sizeof(Rec), 1), 0);
    Rec a = make("A", 1), b = make("B", 2), c = make("C", 3);
    TAB_enter(&tab, reinterpret_cast<char*>(&a), "A");
    TAB_enter(&tab, reinterpret_cast<char*>(&b), "B");
    TAB_first(&tab);
    EXPECT_EQ(reinterpret_cast<Rec*>(TAB_next(&tab))->wmo, 1);
    // Entered after the walk has begun, C joins the end of the entry order and is reached after B.
    TAB_enter(&tab, reinterpret_cast<char*>(&c), "C");
    EXPECT_EQ(reinterpret_cast<Rec*>(TAB_next(&tab))->wmo, 2);
    EXPECT_EQ(reinterpret_cast<Rec*>(TAB_next(&tab))->wmo, 3);
    EXPECT_EQ(TAB_next(&tab), nullptr);
}

TEST_F(TableTest, RecordIsACopy)
{
    ASSERT_EQ(TAB_create(&tab, 3, sizeof(Rec), 1), 0);
    Rec a = make("A", 1);
    TAB_enter(&tab, reinterpret_cast<char*>(&a), "A");
    // Changes only the caller's record; the table's copy keeps 1.
    a.wmo = 99;
    EXPECT_EQ(reinterpret_cast<Rec*>(TAB_search(&tab, 1, "A"))->wmo, 1);
}

TEST_F(TableTest, LimitsAreRefused)
{
    // Neither zero keys nor five are accepted, nor a table without buckets.
    EXPECT_EQ(TAB_create(&tab, 10, 4, 0), -1);
    EXPECT_EQ(TAB_create(&tab, 10, 4, 5), -1);
    EXPECT_EQ(TAB_create(&tab, 0, 4, 1), -1);
    // A refused table is empty and safe to use.
    EXPECT_EQ(TAB_search(&tab, 1, "A"), nullptr);
    int v = 1;
    EXPECT_EQ(TAB_enter(&tab, reinterpret_cast<char*>(&v), "A"), -1);

    // A refused creation does not spoil the table: the same one can be created properly
    // afterwards.
    ASSERT_EQ(TAB_create(&tab, 10, 4, 2), 0);
    ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char*>(&v), "A", "B"), 0);
    // The table has two keys, so the numbers 3, 0 and -1 name none of them and find nothing.
    EXPECT_EQ(TAB_search(&tab, 3, "A"), nullptr);
    EXPECT_EQ(TAB_search(&tab, 0, "A"), nullptr);
    EXPECT_EQ(TAB_search(&tab, -1, "A"), nullptr);
    char* hits[2];
    EXPECT_EQ(TAB_searches(&tab, 0, "A", hits, 2), 0);
    EXPECT_EQ(TAB_searches(&tab, 3, "A", hits, 2), 0);
    // A missing key text is refused and leaves the table unchanged.
    EXPECT_EQ(TAB_enter(&tab, reinterpret_cast<char*>(&v), "C", static_cast<const char*>(nullptr)), -1);
    // Although "C" was a good first key, the record is not filed under it either: an entry is made
    // under all its keys or not at all.
    EXPECT_EQ(tab.num_entry, 1);
    EXPECT_EQ(TAB_search(&tab, 1, "C"), nullptr);
}

TEST_F(TableTest, UncreatedTableFindsNothing)
{
    // SetUp has only initialized the table, and that is enough for searching and walking.
    EXPECT_EQ(TAB_search(&tab, 1, "A"), nullptr);
    TAB_first(&tab);
    EXPECT_EQ(TAB_next(&tab), nullptr);
}

TEST_F(TableTest, ClearResetsTheTable)
{
    ASSERT_EQ(TAB_create(&tab, 4, sizeof(Rec), 2), 0);
    for (int i = 0; i < 20; ++i) {
        // Each record has the id "S" while its keys differ, since key texts need not occur in the
        // record.
        Rec r = make("S", i);
        std::string k1 = zor_format("S%d", i), k2 = std::to_string(i % 3);
        ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char*>(&r), k1.c_str(), k2.c_str()), 0);
    }
    ASSERT_EQ(TAB_clear(&tab), 0);
    // Count and pointers return to the empty state, so later searches and walks cannot reach
    // released records.
    EXPECT_EQ(tab.num_entry, 0);
    EXPECT_EQ(tab.head_ptr, nullptr);
    EXPECT_EQ(tab.last_ptr, nullptr);
    EXPECT_EQ(tab.data_ptr, nullptr);
    EXPECT_EQ(TAB_search(&tab, 1, "S1"), nullptr);
    TAB_first(&tab);
    EXPECT_EQ(TAB_next(&tab), nullptr);
    EXPECT_EQ(TAB_clear(&tab), 0) << "clearing twice is harmless";

    // The table can be created and filled again.
    ASSERT_EQ(TAB_create(&tab, 4, sizeof(Rec), 1), 0);
    Rec r = make("T", 7);
    ASSERT_EQ(TAB_enter(&tab, reinterpret_cast<char*>(&r), "T"), 0);
    // Only the new record appears, none of the twenty before it. The new table also has one key
    // where the old had two.
    EXPECT_EQ(walk(), (std::vector<int>{7}));
}

}  // namespace
