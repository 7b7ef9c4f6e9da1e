#include <gtest/gtest.h>

#include <string>

#include "update/version_compare.h"

namespace {

struct OrderCase {
    const char* older;
    const char* newer;
};

// Each pair must compare older < newer both ways round.
const OrderCase kOrdered[] = {
    {"1.9", "1.10"},                          // numbers, not text
    {"1.2.3", "1.2.10"},
    {"1.99.99", "2"},
    {"1.2", "1.2.0.1"},                       // a missing part is 0, so 1.2.0.1 is later
    {"1.2.0-beta", "1.2.0"},                  // pre-release before its release
    {"1.2-beta", "1.2.0.0"},
    {"1.2.0-beta.2", "1.2.0-beta.10"},        // suffix digits as numbers
    {"1.2.0-alpha", "1.2.0-beta"},
    {"1.2.0-beta", "1.2.0-RC"},               // letters without case
    {"1.2.0-rc1", "1.2.0-rc2"},
    {"1.2.0-beta", "1.2.0-beta.1"},           // more pieces after the same start
    {"1.2.0-1", "1.2.0-alpha"},               // a number piece before a letter piece
    {"1.0.0 beta 2", "1.0.0 beta 10"},
    {"1.3b", "1.3"},
    {"1.1.9", "1.2.0-rc1"},                   // the numbers decide before the suffix
    {"1.99999999999999999999", "1.100000000000000000000"},  // longer than any machine integer
};

class VersionOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrder, OlderComesFirst) {
    const auto& c = GetParam();
    EXPECT_EQ(CompareVersionTexts(c.older, c.newer), -1) << c.older << " < " << c.newer;
    EXPECT_EQ(CompareVersionTexts(c.newer, c.older), 1) << c.newer << " > " << c.older;
    EXPECT_TRUE(IsNewerVersion(c.newer, c.older));
    EXPECT_FALSE(IsNewerVersion(c.older, c.newer));
}

INSTANTIATE_TEST_SUITE_P(Table, VersionOrder, ::testing::ValuesIn(kOrdered));

struct SameCase {
    const char* a;
    const char* b;
};

const SameCase kSame[] = {
    {"1.2", "1.2.0.0"},
    {" 1.2 ", "1.2"},
    {"\t1.2.0\r\n", "1.2"},
    {"01.002", "1.2"},
    {"v1.2", "1.2"},
    {"V1.2.0", "1.2"},
    {"1.2.0+build.5", "1.2.0"},            // build details do not count
    {"1.2.0-beta+7", "1.2.0-beta"},
    {"1.2.0-Beta.01", "1.2.0-beta.1"},
    {"0", "0.0.0"},
};

class VersionSame : public ::testing::TestWithParam<SameCase> {};

TEST_P(VersionSame, CompareEqual) {
    const auto& c = GetParam();
    EXPECT_EQ(CompareVersionTexts(c.a, c.b), 0) << c.a << " == " << c.b;
    EXPECT_FALSE(IsNewerVersion(c.a, c.b));
    EXPECT_FALSE(IsNewerVersion(c.b, c.a));
}

INSTANTIATE_TEST_SUITE_P(Table, VersionSame, ::testing::ValuesIn(kSame));

class NotAVersion : public ::testing::TestWithParam<const char*> {};

TEST_P(NotAVersion, IsRefused) {
    EXPECT_FALSE(ParseVersion(GetParam()).has_value()) << GetParam();
    EXPECT_FALSE(CompareVersionTexts(GetParam(), "1.0").has_value());
    // An unreadable offer is never an update.
    EXPECT_FALSE(IsNewerVersion(GetParam(), "0"));
}

INSTANTIATE_TEST_SUITE_P(Table, NotAVersion,
                         ::testing::Values("", "   ", "abc", "v", "1..2", "1.2.", ".1", "1.2-", "1.2,3", "1.2.x",
                                           "1.2+", "1.2+a b", "1.2-beta!", "- 1.2", "vv1.2"));

TEST(ParseVersion, KeepsNumbersAndSuffixApart) {
    const auto v = ParseVersion("  v1.02.0-rc.3+linux ");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->numbers, (std::vector<std::string>{"1", "2", "0"}));
    EXPECT_EQ(v->preRelease, "rc.3");
}

TEST(ParseVersion, SuffixAfterBlankKeepsItsInnerBlanks) {
    const auto v = ParseVersion("2.0 beta 2");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->numbers, (std::vector<std::string>{"2", "0"}));
    EXPECT_EQ(v->preRelease, "beta 2");
}

}  // namespace
