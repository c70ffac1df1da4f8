// Decoding is table-driven: the single-byte pages are tables generated once from the C
// library's converters (CodePageTables.inc), the double-byte pages get their table from the
// C library the first time a name needs it, and UTF-8 is checked here. So no converter is
// opened for a name, none at all for the first table of a process, and every output is
// valid UTF-8 whatever a converter would make of a broken sequence.
#include "CodePage.h"

#include "Utf8.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <vector>

namespace tabledoc::data {

namespace {

// Turns bytes of a table's code page into UTF-8 and back. A NameDecoder resolves its page once to
// a method and a table index; each decode then runs the matching decoder, which hands whole
// characters to a sink until the bytes end or the sink refuses one. encodeCodePage goes the other
// way by searching the same tables for each code point. The double-byte tables are the one state
// shared between calls. U+FFFD stands both for undecodable input in the output and for an
// undefined pair in those tables.
constexpr char32_t Replacement = 0xFFFD;

struct SingleBytePage
{
    unsigned codePage;
    const char* iconvName;
    std::array<char16_t, 128> high; // 0x80..0xFF
};

constexpr SingleBytePage SingleBytePages[] = {
#include "CodePageTables.inc"
};

struct DoubleBytePage
{
    unsigned codePage;
    const char* iconvName;
};

constexpr DoubleBytePage DoubleBytePages[] = {
    {932, "CP932"},
    {936, "CP936"},
    {949, "CP949"},
    {950, "CP950"},
};

constexpr unsigned Utf8CodePage = 65001;

struct Description
{
    unsigned codePage;
    const char* words;
};

constexpr Description Descriptions[] = {
    {437, "US MS-DOS"},
    {737, "Greek MS-DOS"},
    {850, "Western European MS-DOS"},
    {852, "Central European MS-DOS"},
    {857, "Turkish MS-DOS"},
    {860, "Portuguese MS-DOS"},
    {861, "Icelandic MS-DOS"},
    {862, "Hebrew MS-DOS"},
    {863, "French Canadian MS-DOS"},
    {865, "Nordic MS-DOS"},
    {866, "Russian MS-DOS"},
    {874, "Thai"},
    {932, "Japanese Shift-JIS"},
    {936, "Simplified Chinese GBK"},
    {949, "Korean"},
    {950, "Traditional Chinese Big5"},
    {1250, "Windows Central European"},
    {1251, "Windows Cyrillic"},
    {1252, "Windows Western"},
    {1253, "Windows Greek"},
    {1254, "Windows Turkish"},
    {1255, "Windows Hebrew"},
    {1256, "Windows Arabic"},
    {1257, "Windows Baltic"},
    {1258, "Windows Vietnamese"},
    {10000, "Macintosh Roman"},
    {10007, "Macintosh Cyrillic"},
    {10029, "Macintosh Central European"},
    {65001, "UTF-8"},
};

constexpr auto KnownPages = [] {
    std::array<unsigned, std::size(Descriptions)> pages{};
    for (std::size_t i = 0; i < pages.size(); ++i)
        pages[i] = Descriptions[i].codePage;
    return pages;
}();

// The 1 is UTF-8, which has no table. A page described above but put in no table would otherwise
// be taken for UTF-8, the starting value in PageRefs; a new page needs its entry in both places.
static_assert(std::size(SingleBytePages) + std::size(DoubleBytePages) + 1 == KnownPages.size());
// pageRef and codePageKnown search this list by halves, so a description added out of order would
// make known pages look unknown.
static_assert(std::is_sorted(KnownPages.begin(), KnownPages.end()));

const SingleBytePage* singleBytePage(unsigned codePage)
{
    for (const auto& page : SingleBytePages)
        if (page.codePage == codePage)
            return &page;
    return nullptr;
}

// Each byte of each single-byte page as UTF-8, the ASCII half as itself, worked out at
// compile time: one entry a byte.
struct Utf8Char
{
    // Not NUL-terminated: length says how many of the three count. Three are enough because the
    // tables hold 16-bit values, and UTF-8 needs a fourth byte only from U+10000 on.
    char bytes[3];
    std::uint8_t length;
};
using Utf8Page = std::array<Utf8Char, 256>;

constexpr auto Utf8Pages = [] {
    std::array<Utf8Page, std::size(SingleBytePages)> pages{};
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (std::size_t b = 0; b < 128; ++b)
            pages[p][b] = {{static_cast<char>(b), 0, 0}, 1};
        for (std::size_t i = 0; i < 128; ++i) {
            const unsigned point = SingleBytePages[p].high[i];
            Utf8Char& c = pages[p][128 + i];
            // Two bytes carry 11 bits: U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
            if (point < 0x800) {
                c.length = 2;
                c.bytes[0] = static_cast<char>(0xC0U | (point >> 6U));
                c.bytes[1] = static_cast<char>(0x80U | (point & 0x3FU));
            } else {
                // Three bytes carry 16 bits: U+20AC splits into 2, 2 and 0x2C, which gives E2 82
                // AC.
                c.length = 3;
                c.bytes[0] = static_cast<char>(0xE0U | (point >> 12U));
                c.bytes[1] = static_cast<char>(0x80U | ((point >> 6U) & 0x3FU));
                c.bytes[2] = static_cast<char>(0x80U | (point & 0x3FU));
            }
        }
    }
    return pages;
}();

// How each known page is decoded, found by a binary search over the sorted list.
enum class Method : std::uint8_t
{
    SingleByte,
    DoubleByte,
    Utf8,
};

// The index belongs to the table its method names; for UTF-8 it is 0 and unused.
struct PageRef
{
    Method method;
    std::uint8_t index; // into Utf8Pages or DoubleBytePages
};

std::optional<std::size_t> doubleByteIndex(unsigned codePage)
{
    for (std::size_t i = 0; i < std::size(DoubleBytePages); ++i)
        if (DoubleBytePages[i].codePage == codePage)
            return i;
    return std::nullopt;
}

// Refuses control characters (below 0x20, and 0x7F to 0x9F), surrogate halves and values past the
// end of Unicode. Only the building of double-byte tables asks this; UTF-8 text and the
// single-byte pages do not pass through it.
bool fitsAName(char32_t point)
{
    return point >= 0x20 && !(point >= 0x7F && point <= 0x9F) &&
           !(point >= 0xD800 && point <= 0xDFFF) && point <= 0x10FFFF;
}

// What one double-byte code page makes of every byte and byte pair.
struct DoubleByteTable
{
    enum Kind : std::uint8_t
    {
        Invalid,
        Single,
        Lead,
    };
    // Starts as all Invalid, so a byte the converter refuses needs no entry of its own.
    std::array<Kind, 256> kind{};
    std::array<char32_t, 256> single{};
    // Indexed by lead * 256 + trail, so each lead byte owns a run of 256 entries; Replacement
    // marks a pair with no meaning.
    std::vector<char32_t> pairs = std::vector<char32_t>(256 * 256, Replacement);
};

// One code point, or nothing when the converter does not take all of the bytes for one.
std::optional<char32_t> convertOne(iconv_t cd, const std::uint8_t* bytes, std::size_t count,
                                   bool& incomplete)
{
    // Puts the converter back in its initial state, so that a sequence left unfinished by the last
    // call cannot affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2];
    std::memcpy(in, bytes, count);
    char out[16];
    char* inPtr = in;
    std::size_t inLeft = count;
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // EINVAL means the input ended inside a character, which is how a lead byte shows itself; an
    // invalid byte gives EILSEQ instead. errno counts only when the call has failed.
    incomplete = rc == static_cast<std::size_t>(-1) && errno == EINVAL;
    // Exactly four bytes of UTF-32 must have come out. Two bytes that convert to two separate
    // characters give eight and are refused, so they do not pass for a pair.
    if (rc == static_cast<std::size_t>(-1) || inLeft != 0 || outLeft != sizeof out - 4)
        return std::nullopt;
    // The output is little-endian, so the bytes are gathered from the last to the first, whatever
    // the machine's own order.
    char32_t point = 0;
    for (int i = 3; i >= 0; --i)
        point = (point << 8U) | static_cast<unsigned char>(out[i]);
    return point;
}

std::unique_ptr<DoubleByteTable> buildDoubleByteTable(const char* iconvName)
{
    auto table = std::make_unique<DoubleByteTable>();
    const iconv_t cd = iconv_open("UTF-32LE", iconvName);
    // The table made here is kept like any other, so opening the converter is not tried again for
    // this page. Bytes from 0x80 up stay Invalid and decode to U+FFFD.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without the C library's converter every byte above ASCII is unknown.
        for (unsigned b = 0; b < 0x80; ++b) {
            table->kind[b] = DoubleByteTable::Single;
            table->single[b] = b;
        }
        return table;
    }
    // Each byte is first tried alone. Only one that the converter calls incomplete is tried with
    // all 256 second bytes, so the pairs are worked out for lead bytes alone.
    for (unsigned b = 0; b < 256; ++b) {
        const std::uint8_t one[1] = {static_cast<std::uint8_t>(b)};
        bool incomplete = false;
        if (const auto point = convertOne(cd, one, 1, incomplete)) {
            table->kind[b] = DoubleByteTable::Single;
            // ASCII control characters are kept, while a high byte that gives a control character
            // counts as undefined.
            table->single[b] = b < 0x80 || fitsAName(*point) ? *point : Replacement;
        } else if (incomplete) {
            table->kind[b] = DoubleByteTable::Lead;
            for (unsigned t = 0; t < 256; ++t) {
                const std::uint8_t two[2] = {static_cast<std::uint8_t>(b),
                                             static_cast<std::uint8_t>(t)};
                bool cut = false;
                if (const auto pair = convertOne(cd, two, 2, cut); pair && fitsAName(*pair))
                    table->pairs[b * 256 + t] = *pair;
            }
        }
    }
    iconv_close(cd);
    return table;
}

// Built at most once per code page and process, and never changed after.
const DoubleByteTable& doubleByteTable(std::size_t index)
{
    // ready is what callers read without the lock; owned holds the tables for the rest of the
    // process, so a reference handed out stays good while it runs.
    static std::array<std::atomic<const DoubleByteTable*>, std::size(DoubleBytePages)> ready{};
    static std::array<std::unique_ptr<DoubleByteTable>, std::size(DoubleBytePages)> owned;
    static std::mutex building;
    if (const DoubleByteTable* table = ready[index].load(std::memory_order_acquire))
        return *table;
    const std::lock_guard lock(building);
    // Asked again under the lock, since another thread may have built the table between the load
    // above and the lock.
    if (!owned[index])
        owned[index] = buildDoubleByteTable(DoubleBytePages[index].iconvName);
    // Stored only once the table is complete. The release pairs with the acquire above: a thread
    // that sees the pointer also sees the filled table.
    ready[index].store(owned[index].get(), std::memory_order_release);
    return *owned[index];
}

// Where decoded text goes: a bounded slot or a string.
class SlotSink
{
public:
    // One byte is set aside for the NUL. The capacity must be at least 1, or the subtraction wraps
    // round to a huge room; decodeInto sees to that.
    SlotSink(char* into, std::size_t capacity) : m_into(into), m_room(capacity - 1) {}
    /// One character: one to four bytes of UTF-8.
    bool put(const char* bytes, std::size_t count)
    {
        // A character goes in whole or not at all, which keeps the cut between characters. m_used
        // never exceeds m_room, so the subtraction cannot wrap.
        if (count > m_room - m_used)
            return false;
        char* out = m_into + m_used;
        switch (count) {
        case 4:
            out[3] = bytes[3];
            [[fallthrough]];
        case 3:
            out[2] = bytes[2];
            [[fallthrough]];
        case 2:
            out[1] = bytes[1];
            [[fallthrough]];
        case 1:
            out[0] = bytes[0];
            break;
        default:
            break;
        }
        m_used += count;
        return true;
    }
    // To be called once after the last put; the byte set aside by the constructor guarantees a
    // place for the NUL.
    std::size_t finish()
    {
        m_into[m_used] = '\0';
        return m_used;
    }

private:
    char* m_into;
    std::size_t m_room;
    std::size_t m_used = 0;
};

class StringSink
{
public:
    explicit StringSink(std::string& out) : m_out(out) {}
    // Never refuses, so a decoder writing to a string runs to the end of its input.
    bool put(const char* bytes, std::size_t count)
    {
        m_out.append(bytes, count);
        return true;
    }

private:
    std::string& m_out;
};

template <typename Sink>
bool putPoint(Sink& sink, char32_t point)
{
    char utf8[4];
    const std::size_t n = system::encodeUtf8(point, utf8);
    return sink.put(utf8, n);
}

// Serves the string output; decodeInto sends single-byte pages to decodeSingleByteInto instead.
template <typename Sink>
void decodeSingleByte(std::span<const std::uint8_t> bytes, const Utf8Page& page, Sink& sink)
{
    for (const std::uint8_t b : bytes)
        if (const Utf8Char& c = page[b]; !sink.put(c.bytes, c.length))
            return;
}

// A single-byte page into a slot of capacity bytes.
std::size_t decodeSingleByteInto(std::span<const std::uint8_t> bytes, const Utf8Page& page,
                                 char* into, std::size_t capacity)
{
    constexpr std::size_t Longest = sizeof(Utf8Char::bytes);
    const std::size_t room = capacity - 1;
    std::size_t used = 0;
    // With a capacity of 64 the room is 63, so up to 21 bytes take this path: 21 * 3 = 63.
    if (bytes.size() <= room / Longest) {
        // Every character fits, at its longest: each entry is written whole, and its length
        // says how much of it counts.
        for (const std::uint8_t b : bytes) {
            const Utf8Char& c = page[b];
            // Always three bytes, a fixed size that needs no inner loop. What lies past the
            // character's length is overwritten by the next entry or cut off by the NUL.
            std::memcpy(into + used, c.bytes, sizeof c.bytes);
            used += c.length;
        }
    } else {
        for (const std::uint8_t b : bytes) {
            const Utf8Char& c = page[b];
            // Stops at the first character that does not fit; going on to a shorter one would
            // leave a hole in the name.
            if (c.length > room - used)
                break;
            // Near the end of the slot only the bytes that count may be written, as a whole entry
            // could run past it.
            for (std::size_t i = 0; i < c.length; ++i)
                into[used + i] = c.bytes[i];
            used += c.length;
        }
    }
    into[used] = '\0';
    return used;
}

template <typename Sink>
void decodeDoubleByte(std::span<const std::uint8_t> bytes, const DoubleByteTable& table, Sink& sink)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t b = bytes[i];
        // Stays as it is for an invalid byte, an unknown pair, and a lead byte that ends the
        // input; each of these uses up one byte.
        char32_t point = Replacement;
        std::size_t used = 1;
        // ASCII stands for itself without asking the table, which lets isAscii speak for these
        // pages too.
        if (b < 0x80) {
            point = b;
        } else if (table.kind[b] == DoubleByteTable::Single) {
            point = table.single[b];
        } else if (table.kind[b] == DoubleByteTable::Lead && i + 1 < bytes.size()) {
            // A lead byte whose pair is unknown stands for itself; the next byte is read anew.
            const char32_t pair = table.pairs[b * 256U + bytes[i + 1]];
            if (pair != Replacement) {
                point = pair;
                used = 2;
            }
        }
        if (!putPoint(sink, point))
            return;
        i += used;
    }
}

// The length of the valid UTF-8 sequence at the start of bytes, or 0; a broken sequence
// is replaced as far as it is a prefix of a valid one (maximal subpart).
std::size_t validUtf8At(std::span<const std::uint8_t> bytes, std::size_t& brokenLength)
{
    // The input must not be empty, and ASCII must be dealt with by the caller: here it falls to
    // the last branch and counts as broken. brokenLength is set only when 0 is returned.
    const std::uint8_t b = bytes[0];
    std::size_t length = 0;
    // The range of the second byte, narrowed below for four lead bytes: E0 and F0 would otherwise
    // allow overlong forms, ED surrogates, and F4 values above U+10FFFF. C0 and C1 begin only
    // overlong forms and are no lead bytes at all.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else {
        brokenLength = 1;
        return 0;
    }
    std::size_t i = 1;
    for (; i < length && i < bytes.size(); ++i) {
        const std::uint8_t c = bytes[i];
        const bool fits = i == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
        if (!fits)
            break;
    }
    if (i == length)
        return length;
    // Counts the lead byte and what rightly followed it. In E2 82 41 the third byte does not fit,
    // so this is 2: one U+FFFD replaces E2 82, and 41 is read next as "A".
    brokenLength = i;
    return 0;
}

template <typename Sink>
void decodeUtf8(std::span<const std::uint8_t> bytes, Sink& sink)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] < 0x80) {
            if (!sink.put(reinterpret_cast<const char*>(&bytes[i]), 1))
                return;
            ++i;
            continue;
        }
        std::size_t broken = 0;
        const std::size_t length = validUtf8At(bytes.subspan(i), broken);
        // A valid sequence is already the wanted output and is copied unchanged. A broken one is
        // at least one byte long, so the loop moves on in either case.
        const bool room = length != 0 ? sink.put(reinterpret_cast<const char*>(&bytes[i]), length)
                                      : putPoint(sink, Replacement);
        if (!room)
            return;
        i += length != 0 ? length : broken;
    }
}

constexpr auto PageRefs = [] {
    std::array<PageRef, KnownPages.size()> refs{};
    for (std::size_t k = 0; k < KnownPages.size(); ++k) {
        // UTF-8 is what remains when neither table list below claims the page.
        refs[k] = {Method::Utf8, 0};
        for (std::size_t i = 0; i < std::size(SingleBytePages); ++i)
            if (SingleBytePages[i].codePage == KnownPages[k])
                refs[k] = {Method::SingleByte, static_cast<std::uint8_t>(i)};
        for (std::size_t i = 0; i < std::size(DoubleBytePages); ++i)
            if (DoubleBytePages[i].codePage == KnownPages[k])
                refs[k] = {Method::DoubleByte, static_cast<std::uint8_t>(i)};
    }
    return refs;
}();

PageRef pageRef(unsigned codePage)
{
    // Finds the first known page not below the one asked for. For 620 that is 737, no match, so
    // the entry of page 437 is given instead.
    const auto at = std::lower_bound(KnownPages.begin(), KnownPages.end(), codePage);
    if (at == KnownPages.end() || *at != codePage)
        return PageRefs[static_cast<std::size_t>(
            std::lower_bound(KnownPages.begin(), KnownPages.end(), DefaultCodePage) -
            KnownPages.begin())];
    return PageRefs[static_cast<std::size_t>(at - KnownPages.begin())];
}

bool isAscii(std::span<const std::uint8_t> bytes)
{
    // The bytes are joined by OR, so one with its top bit set leaves the result at 0x80 or more.
    // Empty input counts as ASCII.
    std::uint8_t any = 0;
    for (const std::uint8_t b : bytes)
        any |= b;
    return any < 0x80;
}

// The code points of valid UTF-8 text; nothing for invalid text.
std::optional<std::vector<char32_t>> codePoints(std::string_view utf8)
{
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(utf8.data()),
                                              utf8.size());
    std::vector<char32_t> points;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t broken = 0;
        std::size_t length = bytes[i] < 0x80 ? 1 : validUtf8At(bytes.subspan(i), broken);
        if (length == 0)
            return std::nullopt;
        // The mask drops the length marker of the lead byte: 0x1F, 0x0F or 0x07 for two, three or
        // four bytes. E2 82 AC gives 2, then 0x82, then 0x20AC.
        char32_t point = length == 1 ? bytes[i] : bytes[i] & (0xFFU >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            point = (point << 6U) | (bytes[i + k] & 0x3FU);
        points.push_back(point);
        i += length;
    }
    return points;
}

} // namespace

bool codePageKnown(unsigned codePage)
{
    return std::binary_search(KnownPages.begin(), KnownPages.end(), codePage);
}

std::span<const unsigned> knownCodePages()
{
    return KnownPages;
}

std::string codePageName(unsigned codePage)
{
    std::string name = "cp" + std::to_string(codePage);
    for (const auto& d : Descriptions)
        if (d.codePage == codePage) {
            name.append(", ").append(d.words);
            break;
        }
    return name;
}

NameDecoder::NameDecoder(unsigned codePage)
{
    // An unknown page has already become the default one here. No double-byte table is built yet;
    // that waits for the first decode that needs it.
    const PageRef ref = pageRef(codePage);
    m_method = static_cast<std::uint8_t>(ref.method);
    m_index = ref.index;
}

template <typename Sink>
void NameDecoder::decode(std::span<const std::uint8_t> bytes, Sink& sink) const
{
    switch (static_cast<Method>(m_method)) {
    case Method::Utf8:
        return decodeUtf8(bytes, sink);
    case Method::DoubleByte:
        // Remembered so that later names skip the lookup. The header knows the table only as const
        // void*, hence the cast below.
        if (m_table == nullptr)
            m_table = &doubleByteTable(m_index);
        return decodeDoubleByte(bytes, *static_cast<const DoubleByteTable*>(m_table), sink);
    case Method::SingleByte:
        break;
    }
    decodeSingleByte(bytes, Utf8Pages[m_index], sink);
}

std::size_t NameDecoder::decodeInto(std::span<const std::uint8_t> bytes, char* into,
                                    std::size_t capacity) const
{
    // With no room even for the NUL nothing is written, and the decoders below can rely on a
    // capacity of at least 1.
    if (capacity == 0)
        return 0;
    if (static_cast<Method>(m_method) == Method::SingleByte)
        return decodeSingleByteInto(bytes, Utf8Pages[m_index], into, capacity);
    SlotSink sink(into, capacity);
    decode(bytes, sink);
    return sink.finish();
}

std::string NameDecoder::decode(std::span<const std::uint8_t> bytes) const
{
    // Below 0x80 every method gives the byte itself, so the bytes are the answer, and a
    // double-byte page does not have its table built for plain names.
    if (isAscii(bytes))
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string out;
    // Only a first guess: a character can take three bytes from one, and the string then grows.
    out.reserve(bytes.size() * 2);
    StringSink sink(out);
    decode(bytes, sink);
    return out;
}

std::string decodeCodePage(std::span<const std::uint8_t> bytes, unsigned codePage)
{
    return NameDecoder(codePage).decode(bytes);
}

std::size_t decodeNameInto(std::span<const std::uint8_t> bytes, unsigned codePage, char* into,
                           std::size_t capacity)
{
    return NameDecoder(codePage).decodeInto(bytes, into, capacity);
}

std::optional<std::string> encodeCodePage(std::string_view utf8, unsigned codePage)
{
    const auto points = codePoints(utf8);
    if (!points)
        return std::nullopt;
    // Comes after the check above, so invalid text is refused for this page as well.
    if (codePage == Utf8CodePage)
        return std::string(utf8);
    const auto index = doubleByteIndex(codePage);
    const SingleBytePage* page = singleBytePage(codePage);
    // The same fallback as in decoding. From here on, a page that is set means a search in its
    // upper half; without one, the double-byte table is searched.
    if (!index && page == nullptr)
        page = singleBytePage(DefaultCodePage);
    std::string out;
    for (const char32_t point : *points) {
        if (point < 0x80) {
            out += static_cast<char>(point);
            continue;
        }
        bool found = false;
        if (page != nullptr) {
            const auto at = std::find(page->high.begin(), page->high.end(), point);
            // U+FFFD marks what could not be decoded, so it gets no byte here even where the table
            // holds that value.
            if (point != Replacement && at != page->high.end()) {
                // The place in the upper half plus 0x80 is the byte: U+00E9 stands at 0x69 in page
                // 1252, which gives 0xE9.
                out += static_cast<char>(0x80 + (at - page->high.begin()));
                found = true;
            }
        } else {
            const DoubleByteTable& table = doubleByteTable(*index);
            // Goes through the table from the lowest byte up and takes the first match. Where a
            // page has two forms for one character, text decoded from the higher one does not come
            // back to the same bytes.
            for (unsigned b = 0x80; b < 256 && !found; ++b) {
                if (table.kind[b] == DoubleByteTable::Single && table.single[b] == point) {
                    out += static_cast<char>(b);
                    found = true;
                } else if (table.kind[b] == DoubleByteTable::Lead) {
                    const auto begin = table.pairs.begin() + b * 256;
                    const auto at = std::find(begin, begin + 256, point);
                    // Unknown pairs are filled with Replacement, so a search for it would find a
                    // pair that means nothing.
                    if (point != Replacement && at != begin + 256) {
                        out += static_cast<char>(b);
                        // The distance from the start of the lead byte's run is the trail byte.
                        out += static_cast<char>(at - begin);
                        found = true;
                    }
                }
            }
        }
        // One character without a byte form refuses the whole text; no partial result or
        // substitute is given.
        if (!found)
            return std::nullopt;
    }
    return out;
}

} // namespace tabledoc::data
