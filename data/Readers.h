// The two header readers. Each gets the bytes read from the start of a file (at most the
// first 64 KiB) and the file's real size, and returns the table's description or throws
// EngineError naming the file and what is wrong with it.
#pragma once

#include "ByteView.h"
#include "CodePage.h"
#include "Cursor.h"
#include "Messages.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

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

TableDescription readDbaseHeader(ByteView header, std::uint64_t fileSize, const std::string& path,
                                 Evidence evidence = Evidence::Tolerant,
                                 Descriptors descriptors = Descriptors::Filled);
TableDescription readParadoxHeader(ByteView header, std::uint64_t fileSize, const std::string& path,
                                   Evidence evidence = Evidence::Tolerant,
                                   Descriptors descriptors = Descriptors::Filled);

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

/// The same for a slot of nameSize bytes at the start of bytes, a whole descriptor that
/// holds at least the slot rounded up to 8 bytes: eight bytes at a time, without a branch
/// per byte, as names of ever other lengths defeat the branch predictor.
inline ScannedName scanNameSlot(std::span<const std::uint8_t> bytes, std::size_t nameSize,
                                bool trimBlanks)
{
    if constexpr (std::endian::native != std::endian::little)
        return scanName(bytes.first(nameSize), trimBlanks);
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Highs = 0x8080808080808080ULL;
    constexpr std::uint64_t Blanks = 0x2020202020202020ULL;
    std::size_t length = nameSize;
    std::uint64_t high = 0;
    std::uint64_t control = 0;
    for (std::size_t at = 0; at < nameSize; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        const std::size_t valid = nameSize - at < 8 ? nameSize - at : 8;
        std::uint64_t keep = valid == 8 ? ~0ULL : (~0ULL >> (64 - 8 * valid));
        // Bytes past the slot count as its end.
        word &= keep;
        const std::uint64_t zero = (word - Ones) & ~word & Highs;
        if (zero != 0) {
            const std::size_t nul = static_cast<std::size_t>(std::countr_zero(zero)) / 8;
            keep = nul == 0 ? 0 : (~0ULL >> (64 - 8 * nul));
            length = at + nul;
        }
        word = (word & keep) | (Blanks & ~keep);
        high |= word & Highs;
        control |= (word - Blanks) & ~word & Highs;
        if (zero != 0)
            break;
    }
    while (trimBlanks && length > 0 && bytes[length - 1] == ' ')
        --length;
    ScannedName name{bytes.first(length), 0xFF, high == 0};
    if (control != 0)
        name.lowest = 0;
    return name;
}

/// Bytes of slack kept after the last name, so that names are copied eight bytes at a time.
inline constexpr std::size_t NameSlack = 8;

/// Copies a name of fewer than FieldNameCapacity bytes, and whatever follows it up to the
/// next multiple of eight, which the caller keeps readable; then ends it with a NUL.
inline void copyName(char* into, const char* from, std::size_t length)
{
    for (std::size_t i = 0; i < length; i += 8)
        std::memcpy(into + i, from + i, 8);
    into[length] = '\0';
}

/// Writes the decoded names one after the other into TableDescription::names, with the
/// slack copyName needs after the last; a name is copied eight bytes at a time, as a call
/// to memcpy per name costs more than the name.
class NameWriter
{
public:
    /// expected: the bytes the names take in the header, which plain ASCII ones keep.
    NameWriter(std::string& names, std::size_t expected) : m_names(names)
    {
        m_names.resize(expected + Room);
    }
    ~NameWriter() { m_names.resize(m_used + NameSlack); }
    NameWriter(const NameWriter&) = delete;
    NameWriter& operator=(const NameWriter&) = delete;

    /// Writes the name, whose bytes are followed by at least readable - its length bytes
    /// that may be read; sets the stored field's name.
    void write(const NameDecoder& decoder, const ScannedName& name, std::size_t readable,
               StoredField& stored)
    {
        if (m_names.size() - m_used < Room)
            m_names.resize(m_names.size() * 2 + Room);
        char* into = m_names.data() + m_used;
        std::size_t length = name.bytes.size();
        const auto* from = reinterpret_cast<const char*>(name.bytes.data());
        if (!name.ascii || length >= FieldNameCapacity) {
            char slot[FieldNameCapacity + NameSlack];
            length = decoder.decodeInto(name.bytes, slot, FieldNameCapacity);
            copyName(into, slot, length);
        } else if (readable >= length + NameSlack) {
            copyName(into, from, length);
        } else {
            std::memcpy(into, from, length);
        }
        stored.nameAt = static_cast<std::uint32_t>(m_used);
        stored.nameLength = static_cast<std::uint16_t>(length);
        m_used += length;
    }

private:
    static constexpr std::size_t Room = FieldNameCapacity + NameSlack;
    std::string& m_names;
    std::size_t m_used = 0;
};

/// Fills TableDescription::fields from the stored fields.
void fillFieldDescs(TableDescription& description);

/// The first control character (below 0x20) in a name, which no writer puts there.
std::optional<std::uint8_t> controlCharacterIn(std::span<const std::uint8_t> name);

/// The date of the last update as dBase keeps it (year - 1900, month, day); nothing when
/// the bytes name no real day.
std::optional<CalendarDate> calendarDate(unsigned yearsSince1900, unsigned month, unsigned day);

} // namespace tabledoc::data
