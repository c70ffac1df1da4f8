// The two header readers. Each gets the bytes read from the start of a file (at most the
// first 64 KiB) and the file's real size, and returns the table's description or throws
// EngineError naming the file and what is wrong with it.
#pragma once

#include "ByteView.h"
#include "CodePage.h"
#include "Cursor.h"
#include "HeaderBytes.h"
#include "Messages.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabledoc::data {

/// Header bytes the engine reads at most: both formats keep the header length in 16 bits.
inline constexpr std::size_t MaxHeaderBytes = 65536;

/// How much a header must show before it is taken for a table. A file named .DBF or .DB is
/// read with the tolerance real writers need; a file of another name only when the header
/// holds every piece of evidence a real table has.
enum class Evidence
{
    Tolerant,
    Strict,
};

/// How many bytes of the file a dBase reader needs, judged from its first bytes.
std::size_t dbaseHeaderLength(ByteView prefix);
/// How many bytes of the file a Paradox reader needs, judged from its first bytes.
std::size_t paradoxHeaderLength(ByteView prefix);

/// Whether TableDescription::fields is filled; a cursor needs only the stored fields.
enum class Descriptors
{
    Filled,
    Stored,
};

/// buffer, when given, holds the header's bytes from its start with NameSlack bytes that may
/// be read after them; the description keeps it rather than a copy of the header.
TableDescription readDbaseHeader(ByteView header, std::uint64_t fileSize, const std::string& path,
                                 Evidence evidence = Evidence::Tolerant,
                                 Descriptors descriptors = Descriptors::Filled,
                                 const std::shared_ptr<const std::uint8_t[]>* buffer = nullptr);
TableDescription readParadoxHeader(ByteView header, std::uint64_t fileSize, const std::string& path,
                                   Evidence evidence = Evidence::Tolerant,
                                   Descriptors descriptors = Descriptors::Filled,
                                   const std::shared_ptr<const std::uint8_t[]>* buffer = nullptr);

/// A field name's bytes, looked at once: where it ends, its lowest byte (below 0x20 a control
/// character, which no writer puts in a name) and whether it is plain ASCII.
struct ScannedName
{
    std::span<const std::uint8_t> bytes;
    std::uint8_t lowest = 0xFF; ///< or 0 when the fast scan found a control character
    bool ascii = true;
    bool hasControl() const { return lowest < 0x20; }
};

/// The name in a slot: its bytes up to the first NUL, without trailing blanks when asked.
inline ScannedName scanName(std::span<const std::uint8_t> slot, bool trimBlanks)
{
    std::size_t n = 0;
    std::uint8_t lowest = 0xFF;
    std::uint8_t any = 0;
    for (; n < slot.size() && slot[n] != 0; ++n) {
        lowest = slot[n] < lowest ? slot[n] : lowest;
        any |= slot[n];
    }
    std::size_t length = n;
    while (trimBlanks && length > 0 && slot[length - 1] == ' ')
        --length;
    return {slot.first(length), lowest, any < 0x80};
}

/// Bytes a name slot is read in: whole blocks of sixteen.
constexpr std::size_t slotReadBytes(std::size_t slot)
{
    return (slot + 15) / 16 * 16;
}

#if defined(__SSE2__)
/// The kinds of sixteen bytes, one bit per byte, from one load.
struct SixteenBytes
{
    explicit SixteenBytes(const std::uint8_t* bytes)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        const auto bits = [](__m128i mask) {
            return static_cast<unsigned>(_mm_movemask_epi8(mask));
        };
        nul = bits(_mm_cmpeq_epi8(v, _mm_setzero_si128()));
        high = bits(v);
        // Compared as signed bytes: those from 0x80 on are below every ASCII one.
        control = bits(_mm_cmpgt_epi8(_mm_set1_epi8(0x20), v)) & ~high;
        unusual = bits(_mm_cmpgt_epi8(_mm_set1_epi8(0x21), v));
    }
    unsigned nul;
    unsigned control; ///< below 0x20: a NUL too
    unsigned high;    ///< 0x80 and above
    unsigned unusual; ///< not printable ASCII without a blank
};

/// One bit per byte of a slot of Slot bytes, of which slotReadBytes(Slot) may be read: bit i
/// for byte i, and every bit from Slot on set, so that the slot's end counts as a NUL and as
/// the first byte of every other kind.
template <std::size_t Slot>
struct SlotBits
{
    static_assert(Slot > 0 && Slot < 64);
    static constexpr std::uint64_t Beyond = ~((std::uint64_t{1} << Slot) - 1);
    std::uint64_t nul = Beyond;
    std::uint64_t control = Beyond;
    std::uint64_t high = Beyond;
    std::uint64_t unusual = Beyond;

    explicit SlotBits(const std::uint8_t* bytes)
    {
        for (std::size_t at = 0; at < slotReadBytes(Slot); at += 16) {
            const SixteenBytes kinds(bytes + at);
            nul |= std::uint64_t{kinds.nul} << at;
            control |= std::uint64_t{kinds.control} << at;
            high |= std::uint64_t{kinds.high} << at;
            unusual |= std::uint64_t{kinds.unusual} << at;
        }
    }
};
#endif

/// The same as scanName for a slot of Slot bytes at bytes, of which slotReadBytes(Slot) may
/// be read: sixteen bytes at a time, with no branch but the trimming of blanks.
template <std::size_t Slot>
inline ScannedName scanNameSlot(const std::uint8_t* bytes, bool trimBlanks)
{
#if defined(__SSE2__)
    const SlotBits<Slot> bits(bytes);
    const auto nul = static_cast<std::size_t>(std::countr_zero(bits.nul));
    std::size_t length = nul;
    while (trimBlanks && length > 0 && bytes[length - 1] == ' ')
        --length;
    // A NUL is below 0x20 too: a control character is a low byte before it.
    const auto low = static_cast<std::size_t>(std::countr_zero(bits.control));
    const auto high = static_cast<std::size_t>(std::countr_zero(bits.high));
    return {std::span<const std::uint8_t>(bytes, length),
            low < nul ? std::uint8_t{0} : std::uint8_t{0xFF}, high >= nul};
#else
    return scanName(std::span<const std::uint8_t>(bytes, Slot), trimBlanks);
#endif
}

/// The length of a plain name in a slot of Slot bytes at bytes (slotReadBytes(Slot) of them
/// readable): printable ASCII without a blank, up to a NUL or the end of the slot. 0 for any
/// other name, and for an empty one, which scanNameSlot then looks at. Only the first byte
/// that is not printable ASCII without a blank is looked for: the name is plain when it is
/// its end.
template <std::size_t Slot>
inline std::size_t plainNameLength(const std::uint8_t* bytes)
{
#if defined(__SSE2__)
    if constexpr (Slot <= 16) {
        // Two kinds of byte from one load: a slot this short is all in it.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        constexpr unsigned Beyond = ~((1U << Slot) - 1);
        const unsigned nul =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) |
            Beyond;
        // Compared as signed bytes: those from 0x80 on are below every ASCII one.
        const unsigned unusual =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(0x21)))) |
            Beyond;
        const auto first = static_cast<std::size_t>(std::countr_zero(unusual));
        return ((nul >> first) & 1U) != 0 ? first : 0;
    } else {
        // Most names end in the slot's first sixteen bytes: the rest is read only when not.
        const SixteenBytes first16(bytes);
        if (first16.unusual != 0) {
            const auto first = static_cast<std::size_t>(std::countr_zero(first16.unusual));
            return ((first16.nul >> first) & 1U) != 0 ? first : 0;
        }
        const SlotBits<Slot> bits(bytes);
        const auto first = static_cast<std::size_t>(std::countr_zero(bits.unusual));
        return ((bits.nul >> first) & 1U) != 0 ? first : 0;
    }
#else
    for (std::size_t n = 0; n < Slot; ++n) {
        if (bytes[n] == 0)
            return n;
        if (bytes[n] <= 0x20 || bytes[n] >= 0x80)
            return 0;
    }
    return Slot;
#endif
}

/// Bytes of slack kept after the last name, so that names are copied sixteen bytes at a time.
inline constexpr std::size_t NameSlack = 16;

/// Copies a name of fewer than FieldNameCapacity bytes, and whatever follows it up to the
/// next multiple of sixteen (at least sixteen bytes), which the caller keeps readable; then
/// ends it with a NUL.
inline void copyName(char* into, const char* from, std::size_t length)
{
    std::memcpy(into, from, 16);
    for (std::size_t i = 16; i < length; i += 16)
        std::memcpy(into + i, from + i, 16);
    into[length] = '\0';
}

/// Sets a stored field's name: a plain ASCII name stays where the header keeps it, at
/// offset; any other is decoded into TableDescription::names, one after the other, with the
/// slack copyName needs after the last.
class NameWriter
{
public:
    /// expected: the bytes the names take in the header, room enough for most tables whose
    /// names need decoding, made at the first of them; readable: the header bytes that may be
    /// read, its slack included.
    NameWriter(std::string& names, std::size_t expected, std::size_t readable)
        : m_names(names), m_expected(expected), m_readable(readable)
    {
    }
    ~NameWriter()
    {
        if (m_used > 0)
            m_names.resize(m_used + NameSlack);
    }
    NameWriter(const NameWriter&) = delete;
    NameWriter& operator=(const NameWriter&) = delete;

    void write(const NameDecoder& decoder, const ScannedName& name, std::size_t offset,
               StoredField& stored)
    {
        std::size_t length = name.bytes.size();
        if (name.ascii && length < FieldNameCapacity) {
            keep(offset, length, stored);
            return;
        }
        if (m_names.size() - m_used < Room)
            m_names.resize(std::max(m_names.size() * 2, m_expected) + Room);
        // Straight into the names, which have room for a whole slot and its slack.
        const std::size_t end = offset + length;
        length = decoder.decodeIntoPadded(name.bytes, end < m_readable ? m_readable - end : 0,
                                          m_names.data() + m_used, FieldNameCapacity);
        stored.nameAt = static_cast<std::uint32_t>(m_used);
        stored.nameLength = static_cast<std::uint16_t>(length);
        stored.nameDecoded = true;
        m_used += length;
    }

    /// Sets a plain name of length bytes that the header keeps at offset.
    static void keep(std::size_t offset, std::size_t length, StoredField& stored)
    {
        stored.nameAt = static_cast<std::uint32_t>(offset);
        stored.nameLength = static_cast<std::uint16_t>(length);
        stored.nameDecoded = false;
    }

private:
    static constexpr std::size_t Room = FieldNameCapacity + NameSlack;
    std::string& m_names;
    std::size_t m_expected;
    std::size_t m_readable;
    std::size_t m_used = 0;
};

/// The bytes of the header that may be read: its slack too where it was read into a buffer.
inline std::size_t readableBytes(const HeaderBytes& header)
{
    return header.size() + (header.buffer() != nullptr ? NameSlack : 0);
}

/// A buffer for count header bytes and the NameSlack bytes after them.
inline std::shared_ptr<std::uint8_t[]> headerBuffer(std::size_t count)
{
    return std::make_shared_for_overwrite<std::uint8_t[]>(count + NameSlack);
}

/// The header's first end bytes, followed by NameSlack bytes that may be read, for
/// TableDescription::header: the buffer they were read into where there is one, else a copy.
inline std::shared_ptr<const std::uint8_t[]> keepHeader(const HeaderBytes& header, std::size_t end)
{
    const std::span<const std::uint8_t> bytes = header.bytes(0, end);
    if (const auto* buffer = header.buffer(); buffer != nullptr && buffer->get() == bytes.data())
        return *buffer;
    auto kept = headerBuffer(bytes.size());
    std::memcpy(kept.get(), bytes.data(), bytes.size());
    std::memset(kept.get() + bytes.size(), 0, NameSlack);
    return kept;
}

/// Fills TableDescription::fields from the stored fields.
void fillFieldDescs(TableDescription& description);

/// The first control character (below 0x20) in a name, which no writer puts there.
std::optional<std::uint8_t> controlCharacterIn(std::span<const std::uint8_t> name);

/// The year of a dBase header's last update: writers keep it as years since 1900 or as its
/// last two digits, so a byte below 80 is 2000 and later, 80 to 99 is 1980 to 1999, and 100
/// and above is 1900 plus the byte.
unsigned lastUpdateYear(unsigned yearByte);

/// The date of the last update as dBase keeps it (the year byte, month, day); nothing when
/// the bytes name no real day.
std::optional<CalendarDate> calendarDate(unsigned yearByte, unsigned month, unsigned day);

} // namespace tabledoc::data
