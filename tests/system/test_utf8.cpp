/*
 * Checks UTF-8 validation, Windows-1252 conversion and display text that accepts either encoding.
 */
#include "Utf8.h"

#include <gtest/gtest.h>

namespace {

using namespace tabledoc::system;

TEST(Utf8, DecodesWindows1252AndKeepsUtf8)
{
    EXPECT_TRUE(isValidUtf8("plain ASCII"));
    EXPECT_TRUE(isValidUtf8("\xC3\xA1\xE2\x82\xAC\xF0\x9F\x98\x80"));
    // In order: lone lead bytes, overlong slash, surrogate U+D800, U+110000 past the limit,
    // truncated sequence, stray continuation, five-byte form.
    for (const char* invalid : {"\xE9", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                "\xE2\x82", "\x80", "\xF8\x88\x80\x80\x80"}) {
        SCOPED_TRACE(invalid);
        EXPECT_FALSE(isValidUtf8(invalid));
    }
    // Byte 81 has no Windows-1252 character, so it becomes U+0081.
    EXPECT_EQ(windows1252ToUtf8("caf\xE9 \x80 \x9F \x81"),
              "caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8 \xC2\x81");
    EXPECT_EQ(displayText("CAF\xC9.DBF"), "CAF\xC3\x89.DBF");
    // Already valid UTF-8 must not be encoded twice.
    EXPECT_EQ(displayText("CAF\xC3\x89.DBF"), "CAF\xC3\x89.DBF");
}

} // namespace
