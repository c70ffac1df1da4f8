/*
 * Checks the helpers that pad numbers, repeat text and escape HTML by comparing each result with
 * the exact string expected.
 */
#include "TextFormatting.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

using tabledoc::doc::escapeHtml;
using tabledoc::doc::Replicate;
using tabledoc::doc::ZeroPad;

struct ZeroPadCase
{
    std::int32_t value;
    int width;
    const char* expected;
};

TEST(ZeroPad, PadsWithoutEverCutting)
{
    // The sign counts towards the width and the zeros go before it: -5 at width 4 is two
    // characters, so two zeros make "00-5".
    const ZeroPadCase cases[] = {
        {7, 4, "0007"},
        {0, 3, "000"},
        {30, 10, "0000000030"},
        {12345, 4, "12345"},
        {-5, 4, "00-5"},
        {-1, 3, "0-1"},
        {-123, 3, "-123"},
        {42, 0, "42"},
        {42, -3, "42"},
        {0, 0, "0"},
        {INT32_MIN, 12, "0-2147483648"},
        {INT32_MAX, 4, "2147483647"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZeroPad(c.value, c.width), c.expected) << c.value << " at width " << c.width;
}

TEST(Replicate, RepeatsEndToEnd)
{
    EXPECT_EQ(Replicate("ab", 3), "ababab");
    EXPECT_EQ(Replicate("0", 1), "0");
    EXPECT_EQ(Replicate("0", 0), "");
    // A negative count gives nothing, just as zero does.
    EXPECT_EQ(Replicate("0", -2), "");
    EXPECT_EQ(Replicate("", 5), "");
}

TEST(escapeHtml, EscapesTheFourMarkupCharactersOnly)
{
    EXPECT_EQ(escapeHtml(R"(/a&b/<x> "q".DBF)"), "/a&amp;b/&lt;x&gt; &quot;q&quot;.DBF");
    // Backslashes, single quotes and UTF-8 bytes pass through unchanged.
    EXPECT_EQ(escapeHtml("C:\\DATA\\CUSTOMER.DBF 'é'"), "C:\\DATA\\CUSTOMER.DBF 'é'");
}

} // namespace
