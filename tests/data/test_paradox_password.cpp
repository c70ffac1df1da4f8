// The master-password checksum of Paradox tables, and the password asked for when such a
// table is opened by its path.
#include "Cursor.h"
#include "DescribedTable.h"
#include "Engine.h"
#include "ParadoxPassword.h"
#include "TableFile.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tabledoc::data;
namespace fs = std::filesystem;

// These are paths and not strings, so the / operator puts in the separator and no trailing slash
// is needed.
const fs::path Fixtures = TABLEDOC_FIXTURES;
const fs::path TestTables = TABLEDOC_TEST_TABLES;

// SHA-256, only to check the tables against the sums their description publishes.
std::string sha256(const std::array<std::uint8_t, 256>& data)
{
    static const std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // Padding to whole blocks of 64 bytes: 256 bytes and the 0x80 make 257, zeros follow up to
    // 312, which leaves 56 when divided by 64, and the 8 bytes of the length end at 320, five
    // blocks.
    std::vector<std::uint8_t> message(data.begin(), data.end());
    message.push_back(0x80);
    while (message.size() % 64 != 56)
        message.push_back(0);
    // The length counts bits, here 2048, and is appended with the highest byte first.
    const std::uint64_t bits = std::uint64_t{data.size()} * 8;
    for (int i = 7; i >= 0; --i)
        message.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    // The distance must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined.
    // The calls below use 2 to 25.
    const auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    for (std::size_t block = 0; block < message.size(); block += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            const std::size_t at = block + 4 * static_cast<std::size_t>(i);
            w[i] = std::uint32_t{message[at]} << 24 | std::uint32_t{message[at + 1]} << 16 |
                   std::uint32_t{message[at + 2]} << 8 | message[at + 3];
        }
        // Each word builds on words up to 16 places back, so they must be filled in rising order.
        // Sums here and below wrap at 32 bits, as the algorithm requires, which is why all values
        // are unsigned.
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t v[8];
        // The rounds work on a copy because the old state is still needed afterwards, when the
        // result is added to it.
        std::copy(h, h + 8, v);
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
            const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const std::uint32_t t1 = v[7] + s1 + ch + k[i] + w[i];
            const std::uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
            const std::uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            // Moves the state up by one place. The ranges overlap towards the end, so the copy has
            // to run backwards. The last word is overwritten, but t1 has already taken it in, and
            // s0 and maj were also computed from the state before the move.
            std::copy_backward(v, v + 7, v + 8);
            v[4] += t1;
            v[0] = t1 + s0 + maj;
        }
        for (int i = 0; i < 8; ++i)
            h[i] += v[i];
    }
    std::string hex;
    for (std::uint32_t word : h) {
        // Eight digits and the terminator. The zero padding in the format matters: without it a
        // word with leading zeros would shorten the text.
        char part[9];
        std::snprintf(part, sizeof part, "%08x", word);
        hex += part;
    }
    return hex;
}

// One wrong byte in a checksum table would change its digest, so a slip in copying shows here and
// not first as a password that is refused.
TEST(ParadoxPassword, TablesAreTranscribedExactly)
{
    std::array<std::uint8_t, 256> counting{};
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<std::uint8_t>(i);
    // Tries the hash on the bytes 0 to 255 first, and stops if it is wrong, because the digests of
    // the tables would then prove nothing.
    ASSERT_EQ(sha256(counting), "40aff2e9d2d8922e47afd4648e6967497158785fbd1da870e7110266bf944880")
        << "the check itself";

    EXPECT_EQ(sha256(paradox::ChecksumTableA),
              "c5a5fe3d4de74cc7e5777a94adbbcc36177d1a95114af9de1a5dd65a8fec2b60");
    EXPECT_EQ(sha256(paradox::ChecksumTableB),
              "5171c9ac4c8ce77135f9140185a31e2886550b42f3d24b88db10605a683fa228");
    EXPECT_EQ(sha256(paradox::ChecksumTableC),
              "40e13a8a8a4a84d2dadbee614e512dafa849c7249d70f3478141f3668a547619");
}

TEST(ParadoxPassword, ChecksumMatchesKnownValues)
{
    struct Case
    {
        std::string password;
        std::uint32_t checksum;
    };
    const Case cases[] = {
        {"123", 0x0A25E09A}, // stored in three real tables of versions 3.5, 4 and 5
        {"secret", 0x6E25449A},
        {"SECRET", 0xD7FB4EE3},
        {"a", 0x35FFEEAB},
        {"A", 0x2B0496B0},
        {"x", 0x3C81B221},
        {"test", 0x20E26198},
        {"Paradox", 0x06D1CC58},
        {"p@ss w0rd", 0xB5D7C117},
        {"12345678", 0xEAB67FB5},
        {"ABCDEFGHIJKLMNO", 0x919E115F},
        {"abcdefghijklmnopqrstuvwxyz", 0xB3F2FFFC},
        {"jIGGAe", 0x3C9CFD4D},
        {"nx66ppx", 0x8A66E08E},
        {"66xb", 0x0001EC48}, // its high half comes out 0 and is kept as 1, as pxlib writes it
        {"", 0},
    };
    // The password is printed with a failure, since the checksums alone would not tell which case
    // it was.
    for (const Case& c : cases)
        EXPECT_EQ(paradoxPasswordChecksum(c.password), c.checksum) << '"' << c.password << '"';
}

TEST(ParadoxPassword, LongPasswordsHaveNoChecksum)
{
    // 255 bytes is the longest password with a checksum, and 0 is the answer for a longer one. It
    // is not cut to its first 255 bytes. The last length guards against counting in a single byte,
    // where 256 would wrap to 0 but 100000 to 160.
    EXPECT_NE(paradoxPasswordChecksum(std::string(255, 'p')), 0U);
    EXPECT_EQ(paradoxPasswordChecksum(std::string(256, 'p')), 0U);
    EXPECT_EQ(paradoxPasswordChecksum(std::string(100000, 'p')), 0U);
    // Bytes above 0x7F and NULs are password bytes like any other.
    EXPECT_NE(paradoxPasswordChecksum("\xE9t\xE9"), paradoxPasswordChecksum("ete"));
    // The length is given explicitly because a string made from the literal alone would end at the
    // NUL and be just "a".
    EXPECT_NE(paradoxPasswordChecksum(std::string("a\0b", 3)), paradoxPasswordChecksum("a"));
}

// A provider that answers from a list and counts the questions.
struct Answers
{
    // The answers in the order of the questions. An empty optional stands for a cancel, and so
    // does running out of answers.
    std::vector<std::optional<std::string>> given;
    int asked = 0;

    // The returned function holds a pointer to this object, so the object must live as long as the
    // keeper may still ask through it.
    PasswordKeeper::Ask provider()
    {
        return [this](const std::string&, int attempt) -> std::optional<std::string> {
            ++asked;
            // The keeper must number its questions from 1 within one opening. This holds only
            // while each Answers serves a single call of openStatus, because asked is not reset.
            EXPECT_EQ(attempt, asked);
            if (static_cast<std::size_t>(asked) > given.size())
                return std::nullopt;
            return given[static_cast<std::size_t>(asked) - 1];
        };
    }
};

// Opens through a keeper that now answers from answers.
Status openStatus(const fs::path& path, Answers& answers, PasswordKeeper& unlocked)
{
    // Replaces only the source of answers. Passwords the keeper has already accepted stay with it,
    // and the tests depend on that.
    unlocked.setAsk(answers.provider());
    try {
        // The opened table is dropped at once; only whether it opened, or with which status it was
        // refused, is of interest.
        openTableFile(path.string(), &unlocked);
    } catch (const EngineError& e) {
        return e.status();
    }
    return Status::Ok;
}

const char* const ProtectedFixtures[] = {
    "leonhad__paradoxdriver/encrypt/encrypted35.db",
    "leonhad__paradoxdriver/encrypt/encrypted.db",
    "leonhad__paradoxdriver/encrypt/encryptedmemo.db",
};

// Three openings of each table share a keeper, and their order matters: once the right password
// has been given, a cancel could no longer be tested because nothing would be asked.
TEST(ParadoxPassword, ProtectedTableOpensOnlyWithItsPassword)
{
    for (const char* file : ProtectedFixtures) {
        SCOPED_TRACE(file);
        const fs::path path = Fixtures / file;
        // A new keeper for each file, since the same password opens all three and a shared one
        // would let the second file open without a question.
        PasswordKeeper unlocked;

        Answers cancel{{std::nullopt}};
        EXPECT_EQ(openStatus(path, cancel, unlocked), Status::PasswordCancelled);
        EXPECT_EQ(cancel.asked, 1);

        // The first answer is refused and the second accepted, which makes two questions in one
        // opening.
        Answers wrongThenRight{{"1234", "123"}};
        EXPECT_EQ(openStatus(path, wrongThenRight, unlocked), Status::Ok);
        EXPECT_EQ(wrongThenRight.asked, 2);

        Answers again{{"123"}};
        EXPECT_EQ(openStatus(path, again, unlocked), Status::Ok);
        EXPECT_EQ(again.asked, 0) << "the password was given in this run already";
    }
}

TEST(ParadoxPassword, PasswordIsCaseSensitiveAndWrongOnesEndInACancel)
{
    const fs::path path = TestTables / "paradox/pxlib_secret.db";
    PasswordKeeper unlocked;
    // Differs from the right password in case or by a space at the end. Three refusals and the
    // cancel when the list runs out make four questions.
    Answers wrong{{"SECRET", "Secret", "secret "}};
    EXPECT_EQ(openStatus(path, wrong, unlocked), Status::PasswordCancelled);
    EXPECT_EQ(wrong.asked, 4) << "asked again after each wrong password, until the cancel";

    // The keeper must ask again after the cancel: neither the cancel nor the wrong passwords may
    // be remembered as an answer.
    Answers right{{"secret"}};
    EXPECT_EQ(openStatus(path, right, unlocked), Status::Ok);
    EXPECT_EQ(right.asked, 1);
}

// If one of these tables did ask, the empty list would answer with a cancel, so the status would
// fail along with the count.
TEST(ParadoxPassword, UnprotectedTablesNeverAsk)
{
    const fs::path tables[] = {
        Fixtures / "leonhad__paradoxdriver/areas/AREACODE.DB",
        Fixtures / "leonhad__paradoxdriver/fields/date35.db",
        Fixtures / "leonhad__paradoxdriver/fields/bcd.db",
        Fixtures / "steinm__pxlib/testdata/TypSammlung.DB",
        TestTables / "paradox/pxlib_types.db",
    };
    for (const fs::path& path : tables) {
        // Made anew for each table, so that no password known from an earlier one could hide a
        // question.
        PasswordKeeper unlocked;
        Answers none;
        EXPECT_EQ(openStatus(path, none, unlocked), Status::Ok) << path;
        EXPECT_EQ(none.asked, 0) << path;
    }
}

} // namespace
