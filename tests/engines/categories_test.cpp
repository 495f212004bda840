/*
 * Checks the category table in both directions: from an index to its name, key text and box name,
 * and from a name back to its index. Lookup is exact, so letter case and blanks count. A name that
 * is not found gives 0, which is also the index of the first category.
 */
#include "engines/categories.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(Categories, EveryNameLeadsBackToItsIndex) {
    QSet<QByteArray> names;
    QSet<QByteArray> boxes;
    for (int i = 0; i < Categories::Count; ++i) {
        EXPECT_EQ(Categories::indexOf(Categories::name(i)), i) << Categories::name(i).constData();
        EXPECT_EQ(Categories::keyText(i), QByteArray::number(i));
        names.insert(Categories::name(i));
        boxes.insert(Categories::boxName(i));
    }
    // A name or box shared by two categories would make its set smaller than Count.
    EXPECT_EQ(names.size(), Categories::Count);
    EXPECT_EQ(boxes.size(), Categories::Count);
}

struct Lookup {
    const char* name;
    int index;
};

// Only the first row earns its 0 by a match. The later rows with 0 are misses: "Miscellaneous"
// gives 99, but with a blank after it gives 0.
const Lookup Lookups[] = {
    {"Arts & Entertainment => General", 0},
    {"Transportation = General", 117},
    {"Transportation => Helecopter", 123},
    {"Travel => Publications", 137},
    {"Travel => Agents", 138},
    {"Sports => Collecting", 142},
    {"Miscellaneous", 99},
    {"Personal", 100},
    {"Transportation => General", 0}, // entry 117 has a single "="
    {"arts & entertainment => general", 0},
    {"Miscellaneous ", 0},
    {" Personal", 0},
    {"", 0},
    {"SELECT A CATEGORY ", 0},
    {"Transportation => Helicopter", 0},
};

class CategoryLookup : public ::testing::TestWithParam<Lookup> {};

TEST_P(CategoryLookup, MatchesExactlyOrGivesZero) {
    EXPECT_EQ(Categories::indexOf(GetParam().name), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Names, CategoryLookup, ::testing::ValuesIn(Lookups));

TEST(Categories, BoxesOfTheRowsOutOfSequence) {
    EXPECT_STREQ(Categories::boxName(0), "Edit9");
    EXPECT_STREQ(Categories::boxName(7), "Edit17");
    EXPECT_STREQ(Categories::boxName(123), "Edit157");
    EXPECT_STREQ(Categories::boxName(134), "Edit158");
    EXPECT_STREQ(Categories::boxName(142), "Edit156");
}

} // namespace
