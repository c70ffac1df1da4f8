// Decoding names from every code page the engine knows: never anything but valid UTF-8, the
// same characters as the C library's converters, and the way back for passwords.
#include "CodePage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <iconv.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tabledoc::data {
namespace {

// Written apart from the engine's own decoder, so that one cannot excuse the other.
bool validUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned point = 0;
        if (b < 0x80) {
            ++i;
            continue;
        }
        if ((b & 0xE0U) == 0xC0U) {
            length = 2;
            point = b & 0x1FU;
        } else if ((b & 0xF0U) == 0xE0U) {
            length = 3;
            point = b & 0x0FU;
        } else if ((b & 0xF8U) == 0xF0U) {
            length = 4;
            point = b & 0x07U;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0U) != 0x80U)
                return false;
            point = (point << 6U) | (c & 0x3FU);
        }
        const unsigned shortest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (point < shortest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string decoded(std::string_view bytes, unsigned codePage)
{
    return decodeCodePage(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), codePage);
}

std::string slot(std::string_view bytes, unsigned codePage, std::size_t capacity = 96)
{
    std::vector<char> into(capacity, '\x7F');
    decodeNameInto(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                   codePage, into.data(), capacity);
    return into.data();
}

#if defined(__SANITIZE_ADDRESS__)
#define TABLEDOC_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TABLEDOC_SANITIZED 1
#endif
#endif

// Under the sanitizers every byte costs some thirty times as much: there the third byte takes
// only values that begin, continue, end or break a sequence somewhere.
#ifdef TABLEDOC_SANITIZED
constexpr std::uint8_t ThirdBytes[] = {0x00, 0x20, 0x41, 0x7F, 0x80, 0xA1, 0xBF, 0xE8, 0xFE, 0xFF};
#else
constexpr auto ThirdBytes = [] {
    std::array<std::uint8_t, 256> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint8_t>(i);
    return all;
}();
#endif

// Found by fuzzing: a name ending in A2 E8 in code page 949 read past its end.
TEST(CodePage, EveryInputOfOneToThreeBytesDecodesToValidUtf8)
{
    const auto pages = knownCodePages();
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    std::vector<std::string> firstFailure(pages.size());
    const auto sweep = [&] {
        for (std::size_t p = next++; p < pages.size(); p = next++) {
            const unsigned codePage = pages[p];
            const NameDecoder decoder(codePage);
            std::uint8_t bytes[3];
            char into[96];
            const auto check = [&](std::size_t n) {
                const std::size_t length =
                    decoder.decodeInto(std::span(bytes, n), into, sizeof into);
                if (into[length] != '\0' || !validUtf8(std::string_view(into, length))) {
                    if (failures++ == 0 || firstFailure[p].empty())
                        firstFailure[p] = "cp" + std::to_string(codePage) + ", " +
                                          std::to_string(n) + " bytes from " +
                                          std::to_string(bytes[0]);
                }
            };
            for (unsigned a = 0; a < 256; ++a) {
                bytes[0] = static_cast<std::uint8_t>(a);
                check(1);
                for (unsigned b = 0; b < 256; ++b) {
                    bytes[1] = static_cast<std::uint8_t>(b);
                    check(2);
                    for (const std::uint8_t c : ThirdBytes) {
                        bytes[2] = c;
                        check(3);
                    }
                }
            }
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back(sweep);
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(failures.load(), 0);
    for (const std::string& failure : firstFailure)
        EXPECT_TRUE(failure.empty()) << failure;
}

TEST(CodePage, RecoversFromABrokenPairWhereTheBytesStop)
{
    // The pair no character of 949 has, at the end and in the middle of a name.
    EXPECT_EQ(slot("AB\xA2\xE8", 949), "AB\uFFFD\uFFFD");
    EXPECT_EQ(slot("\xA2\xE8XY", 949), "\uFFFD\uFFFDXY");
    // A lead byte with nothing after it, and one before a byte that cannot follow it.
    EXPECT_EQ(slot("A\x81", 936), "A\uFFFD");
    EXPECT_EQ(slot("\x81 A", 932), "\uFFFD A");
    // Real pairs stay whole.
    EXPECT_EQ(slot("\xB0\xA1", 949), "\uAC00");
    EXPECT_EQ(slot("\xB1\xE0\xBA\xC5", 936), "\u7F16\u53F7");
    EXPECT_EQ(slot("\x83\x41", 932), "\u30A2");
    EXPECT_EQ(slot("\xA4\x40", 950), "\u4E00");
}

TEST(CodePage, Utf8NamesComeOutValidWhateverTheBytes)
{
    struct Case
    {
        const char* bytes;
        const char* utf8;
    };
    const Case cases[] = {
        {"Gr\xC3\xB6\xC3\x9F"
         "e",
         "Gr\u00F6\u00DF"
         "e"},
        {"\xF0\x9F\x98\x80", "\U0001F600"},
        {"\xF4\x8F\xBF\xBF", "\U0010FFFF"},
        // Above U+10FFFF, in four bytes and in the old five- and six-byte forms.
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF7\xBF\xBF\xBF", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF8\x88\x80\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xFC\x84\x80\x80\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        // Overlong forms and surrogates.
        {"\xC0\x80", "\uFFFD\uFFFD"},
        {"\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        // A sequence cut short, then a letter.
        {"\xE2\x82"
         "A",
         "\uFFFD"
         "A"},
        {"A\xF0\x9F\x98", "A\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decoded(c.bytes, 65001), c.utf8) << c.bytes;
        EXPECT_EQ(slot(c.bytes, 65001), c.utf8) << c.bytes;
    }
}

TEST(CodePage, SingleBytePagesReadAsTheCLibraryReadsThem)
{
    int compared = 0;
    for (const unsigned codePage : knownCodePages()) {
        if (codePage == 65001 || codePage == 932 || codePage == 936 || codePage == 949 ||
            codePage == 950)
            continue;
        const std::string name = codePage == 10000   ? "MACINTOSH"
                                 : codePage == 10007 ? "MAC-CYRILLIC"
                                 : codePage == 10029 ? "MAC-CENTRALEUROPE"
                                                     : "CP" + std::to_string(codePage);
        const iconv_t cd = iconv_open("UTF-8", name.c_str());
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
        for (unsigned b = 0x80; b < 0x100; ++b) {
            char in[1] = {static_cast<char>(b)};
            char out[8];
            char* inPtr = in;
            char* outPtr = out;
            std::size_t inLeft = 1;
            std::size_t outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            std::string expected = "\uFFFD";
            // 1258 holds a letter back until it knows no accent follows: flush it.
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
                iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) {
                expected.assign(out, static_cast<std::size_t>(outPtr - out));
                // Control characters never reach a name.
                const auto lead = static_cast<unsigned char>(expected[0]);
                if (expected.size() == 2 && lead == 0xC2 &&
                    static_cast<unsigned char>(expected[1]) < 0xA0)
                    expected = "\uFFFD";
            }
            EXPECT_EQ(decoded(std::string(1, static_cast<char>(b)), codePage), expected)
                << name << " byte " << b;
            ++compared;
        }
        iconv_close(cd);
    }
    EXPECT_EQ(compared, 24 * 128);
}

TEST(CodePage, EncodesWhatItDecodes)
{
    for (const unsigned codePage : knownCodePages()) {
        SCOPED_TRACE(codePage);
        for (const char* text : {"secret", "p@ss w0rd"})
            EXPECT_EQ(encodeCodePage(text, codePage), std::string(text));
    }
    EXPECT_EQ(encodeCodePage("\u00E9t\u00E9", 1252), std::string("\xE9t\xE9"));
    EXPECT_EQ(encodeCodePage("\u00E9t\u00E9", 850), std::string("\x82t\x82"));
    EXPECT_EQ(encodeCodePage("\u041F", 866), std::string("\x8F"));
    EXPECT_EQ(encodeCodePage("\u7F16\u53F7", 936), std::string("\xB1\xE0\xBA\xC5"));
    EXPECT_EQ(encodeCodePage("\u20AC", 437), std::nullopt) << "no euro sign in 437";
    EXPECT_EQ(encodeCodePage("\xFF", 1252), std::nullopt) << "not UTF-8";
}

TEST(CodePage, CutsANameAtAWholeCharacter)
{
    // Three bytes of UTF-8 each; a slot of 8 holds two of them and the NUL.
    EXPECT_EQ(slot("\xB1\xE0\xBA\xC5\xB1\xE0", 936, 8), "\u7F16\u53F7");
    EXPECT_EQ(slot("\xC9\xC9\xC9", 1252, 4), "\u00C9");
    EXPECT_EQ(slot("ABCDEF", 1252, 4), "ABC");
}

TEST(CodePage, NamesEachCodePage)
{
    EXPECT_EQ(codePageName(1252), "cp1252, Windows Western");
    EXPECT_EQ(codePageName(437), "cp437, US MS-DOS");
    EXPECT_EQ(codePageName(866), "cp866, Russian MS-DOS");
    EXPECT_EQ(codePageName(620), "cp620");
    EXPECT_TRUE(codePageKnown(949));
    EXPECT_FALSE(codePageKnown(620));
    EXPECT_FALSE(codePageKnown(0));
    EXPECT_EQ(knownCodePages().size(), 29U);
}

} // namespace
} // namespace tabledoc::data
