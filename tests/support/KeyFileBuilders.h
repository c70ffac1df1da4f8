// Builds the companion files of a table byte by byte, for what no real file shows: a compound
// index with a descending tag, a multiple index with a FOR clause, validity files with minimum
// and maximum values, dBase 7 field properties. By default each file is consistent; the tests
// then break one thing with poke().
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tabledoc::test {

using Bytes = std::vector<std::uint8_t>;

// Makes room for a write that ends at end, the new bytes zero. A fresh buffer rather than
// resize(): GCC 12 at -O3 warns of bounds in resize's copy of a vector of known size.
inline void reach(Bytes& to, std::size_t end)
{
    // The buffer only ever grows, so writing into the middle of a finished part leaves its length
    // alone.
    if (to.size() >= end)
        return;
    Bytes grown(end, 0);
    std::copy(to.begin(), to.end(), grown.begin());
    to.swap(grown);
}

inline void put16(Bytes& to, std::size_t at, std::uint16_t value)
{
    // Room is made before the indexing, which does no check of its own. The low byte goes first:
    // 0x0400 is stored as 00 04.
    reach(to, at + 2);
    to[at] = static_cast<std::uint8_t>(value & 0xFFU);
    to[at + 1] = static_cast<std::uint8_t>(value >> 8U);
}

inline void put32(Bytes& to, std::size_t at, std::uint32_t value)
{
    reach(to, at + 4);
    for (std::size_t i = 0; i < 4; ++i)
        to[at + i] = static_cast<std::uint8_t>((value >> (8U * i)) & 0xFFU);
}

inline void putText(Bytes& to, std::size_t at, const std::string& text)
{
    // No terminating zero is written. Where one is needed it must come from the zero fill behind
    // the text, so text that fills its whole slot runs into the next item.
    reach(to, at + text.size());
    std::copy(text.begin(), text.end(), to.begin() + static_cast<std::ptrdiff_t>(at));
}

inline void putBytes(Bytes& to, std::size_t at, const Bytes& bytes)
{
    reach(to, at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), to.begin() + static_cast<std::ptrdiff_t>(at));
}

/// One FoxPro compact index header (1024 bytes): a CDX tag, a compact IDX, or the bag.
inline Bytes compactHeader(const std::string& key, const std::string& filter, std::uint8_t options,
                           bool descending, std::uint16_t keyLength = 10, std::uint32_t root = 1024)
{
    Bytes header(1024, 0);
    put32(header, 0, root);
    put32(header, 4, 0xFFFFFFFF);
    put16(header, 12, keyLength);
    header[14] = options;
    header[15] = 1;
    put16(header, 502, descending ? 1 : 0);
    // Both lengths count a terminating zero, so an empty filter still has length 1. The key "NAME"
    // gives 5.
    put16(header, 504, static_cast<std::uint16_t>(key.size() + 1));
    put16(header, 506, static_cast<std::uint16_t>(filter.size() + 1));
    put16(header, 508, 0);
    put16(header, 510, static_cast<std::uint16_t>(key.size() + 1));
    putText(header, 512, key);
    // The filter starts just after the key's zero: at 517 for "NAME". Key, filter and their two
    // zeros have to fit in the 512 bytes from 512 on; longer text would make the header grow past
    // 1024 bytes and upset the offsets the builders work out.
    putText(header, 512 + key.size() + 1, filter);
    return header;
}

/// A compound index (.CDX): the bag header, a tag directory of one leaf, a header per tag.
class CdxBuilder
{
public:
    struct Tag
    {
        std::string name{}; ///< at most 10 characters
        std::string key{};
        std::string filter{};
        std::uint8_t options = 0x60;
        bool descending = false;
    };

    CdxBuilder& tag(Tag t)
    {
        // Keeps the option byte in step with the filter text: the default 0x60 becomes 0x68. A
        // caller who sets a filter need not set the bit.
        if (!t.filter.empty())
            t.options |= 0x08;
        m_tags.push_back(std::move(t));
        return *this;
    }
    CdxBuilder& poke(std::size_t offset, std::uint8_t value)
    {
        // Only noted here. bytes() applies the pokes last, with offsets counted from the start of
        // the whole file.
        m_pokes.emplace_back(offset, value);
        return *this;
    }

    static constexpr std::size_t DirectoryOffset = 1024;
    // The bag header takes 1024 bytes and the directory node 512, so tag 0 starts at 1536 and tag
    // 1 at 2560.
    static std::size_t tagOffset(std::size_t i) { return 1536 + 1024 * i; }

    Bytes bytes() const
    {
        // The bag's root is the directory node, not a tree of keys.
        Bytes out = compactHeader("", "", 0xE0, false, 10, DirectoryOffset);
        out.resize(DirectoryOffset + 512, 0);
        // The directory leaf: 4-byte entries of a 24-bit offset, 4 bits of duplicate count and
        // 4 bits of trailing count; the names packed from the node's end.
        const std::size_t node = DirectoryOffset;
        put16(out, node + 0, 3);
        put16(out, node + 2, static_cast<std::uint16_t>(m_tags.size()));
        put32(out, node + 4, 0xFFFFFFFF);
        put32(out, node + 8, 0xFFFFFFFF);
        // These masks and widths describe the entries written below and must change together with
        // them: a 24-bit mask, two 4-bit masks, then the widths 24, 4 and 4, which make 32 bits or
        // 4 bytes.
        put32(out, node + 14, 0x00FFFFFF);
        out[node + 18] = 0x0F;
        out[node + 19] = 0x0F;
        out[node + 20] = 24;
        out[node + 21] = 4;
        out[node + 22] = 4;
        out[node + 23] = 4;
        // Entries grow up from node + 24 while names grow down from the node's end, and nothing
        // checks that they stay apart. There are 488 bytes to share: with names of 10 characters
        // each tag takes 14, so 34 tags fit.
        std::size_t end = node + 512;
        for (std::size_t i = 0; i < m_tags.size(); ++i) {
            const std::string& name = m_tags[i].name;
            // The names count as padded to 10, and the trailing count says how many characters
            // were left off. "CITY" as tag 0 gives 6, so its entry is 1536 | 6 << 28 = 0x60000600.
            // A name over 10 characters would make the unsigned subtraction wrap. The duplicate
            // count in between stays 0, so names are stored whole even when they share a
            // beginning.
            const std::uint32_t trail = static_cast<std::uint32_t>(10 - name.size());
            put32(out, node + 24 + 4 * i,
                  static_cast<std::uint32_t>(tagOffset(i)) | (trail << 28U));
            end -= name.size();
            putText(out, end, name);
        }
        for (std::size_t i = 0; i < m_tags.size(); ++i) {
            const Tag& t = m_tags[i];
            putBytes(out, tagOffset(i),
                     compactHeader(t.key, t.filter, t.options, t.descending, 10, 1024));
        }
        // Runs after everything is laid out, so a poke wins over any computed byte, and the later
        // of two pokes at one offset wins. Offsets past the end are ignored.
        for (const auto& [offset, value] : m_pokes)
            if (offset < out.size())
                out[offset] = value;
        return out;
    }

private:
    std::vector<Tag> m_tags;
    std::vector<std::pair<std::size_t, std::uint8_t>> m_pokes;
};

/// A dBase IV multiple index (.MDX): the header, its tag table, a 1024-byte header per tag.
class MdxBuilder
{
public:
    struct Tag
    {
        std::string name{};
        std::string key{};
        std::string filter{};
        std::uint8_t keyFormat = 0x10;
        char keyType = 'C';
        std::uint8_t unique = 0; ///< byte 23
    };

    explicit MdxBuilder(std::string table, std::uint8_t version = 2)
        : m_table(std::move(table)), m_version(version)
    {
    }
    MdxBuilder& tag(Tag t)
    {
        m_tags.push_back(std::move(t));
        return *this;
    }
    // The first 2048 bytes hold the file header and the tag table; tag 1 has its header at 3072.
    static std::size_t tagHeaderOffset(std::size_t i) { return 2048 + 1024 * i; }

    Bytes bytes() const
    {
        Bytes out(2048, 0);
        out[0] = m_version;
        putText(out, 4, m_table);
        put16(out, 20, 2);
        put16(out, 22, 1024);
        out[24] = 1;
        out[25] = 48;
        out[26] = 32;
        put16(out, 28, static_cast<std::uint16_t>(m_tags.size()));
        for (std::size_t i = 0; i < m_tags.size(); ++i) {
            const Tag& t = m_tags[i];
            // Table entries are 32 bytes apart from 544 on. Up to 47 fit before the first tag
            // header at 2048; one more would be written over it.
            const std::size_t entry = 544 + 32 * i;
            // The position is stored in blocks of 512 bytes: 4 for tag 0, 6 for tag 1.
            put32(out, entry, static_cast<std::uint32_t>(tagHeaderOffset(i) / 512));
            // The name has the 11 bytes up to entry + 15, its zero included; the next line
            // overwrites whatever reaches further.
            putText(out, entry + 4, t.name);
            out[entry + 15] = 0x10;
            out[entry + 20] = static_cast<std::uint8_t>(t.keyType);
            Bytes header(1024, 0);
            header[8] = t.keyFormat;
            // The same key type as in the table entry, so that the two places agree.
            header[9] = static_cast<std::uint8_t>(t.keyType);
            put16(header, 12, 10);
            header[23] = t.unique;
            putText(header, 24, t.key);
            // Tells whether a filter is there. The key before it has 221 bytes from 24 on, its
            // zero included, and the filter has the 262 bytes from 762 to the header's end.
            header[245] = t.filter.empty() ? 0 : 1;
            putText(header, 762, t.filter);
            putBytes(out, tagHeaderOffset(i), header);
        }
        return out;
    }

private:
    std::string m_table;
    std::uint8_t m_version;
    std::vector<Tag> m_tags;
};

/// A Clipper index header (.NTX, 1024 bytes).
inline Bytes ntxHeader(const std::string& key, const std::string& filter, const std::string& tag,
                       bool unique, bool descending)
{
    Bytes out(1024, 0);
    put16(out, 0, 0x0006);
    put16(out, 2, 1);
    put32(out, 4, 1024);
    put16(out, 12, 16);
    put16(out, 14, 10);
    put16(out, 18, 40);
    // Key and filter each have a slot of 256 bytes with the zero included: 22 to 277 and 282 to
    // 537. The flags and the tag name are written at fixed places right behind them.
    putText(out, 22, key);
    out[278] = unique ? 1 : 0;
    out[280] = descending ? 1 : 0;
    putText(out, 282, filter);
    putText(out, 538, tag);
    return out;
}

/// A Paradox validity file (.VAL) of version 5, with field checks and referential rules.
class ValidityBuilder
{
public:
    struct Field
    {
        std::string name{};
        std::uint8_t type;
        std::uint8_t size;
    };
    struct Check
    {
        std::uint8_t field; ///< index into the file's field list, from 0
        bool required = false;
        std::string lookup{}; ///< lookup table file, "" for none
        // These bytes are copied as they are and no length is stored with them, so the caller
        // gives them already encoded and in the field's full width. Empty means the check has no
        // such value.
        Bytes min{}, max{}, defaultValue{};
        std::string picture{};
    };
    struct Reference
    {
        std::string name{};
        std::string parentFile{};
        std::uint32_t updateRule = 1;
        std::vector<std::uint16_t> childFields{};
        // Must have at least as many entries as childFields, since bytes() walks both with one
        // index. The slots hold 16 numbers each.
        std::vector<std::uint16_t> parentFields{};
    };
    struct Dependent
    {
        std::string name{};
        std::string childFile{};
        std::vector<std::uint16_t> childFields{};
    };

    explicit ValidityBuilder(std::uint8_t changeCount, std::uint8_t version = 0x0B)
        : m_changeCount(changeCount), m_version(version)
    {
    }
    ValidityBuilder& field(Field f)
    {
        m_fields.push_back(std::move(f));
        return *this;
    }
    ValidityBuilder& check(Check c)
    {
        m_checks.push_back(std::move(c));
        return *this;
    }
    ValidityBuilder& reference(Reference r)
    {
        m_references.push_back(std::move(r));
        return *this;
    }
    /// The table's side as a parent: its key fields and the tables that refer to it.
    ValidityBuilder& parentSide(std::vector<std::uint16_t> keyFields, std::vector<Dependent> d)
    {
        m_keyFields = std::move(keyFields);
        m_dependents = std::move(d);
        // A flag of its own, so that the parent block is written even when both lists are empty.
        m_parent = true;
        return *this;
    }

    Bytes bytes() const
    {
        // The fixed part. The offsets at 9 and 13 are filled in later, once the checks before
        // their targets have been laid out and the positions are known.
        Bytes out(0x35, 0);
        out[0] = m_changeCount;
        out[1] = m_version;
        out[2] = static_cast<std::uint8_t>(m_checks.size());
        for (const Check& c : m_checks) {
            Bytes record(28, 0);
            record[0] = c.field;
            // The length counts the terminating zero, and 0 means no picture: "###" gives 4. It
            // has to fit in one byte.
            record[1] = static_cast<std::uint8_t>(c.picture.empty() ? 0 : c.picture.size() + 1);
            record[2] = c.required ? 1 : 0;
            // What follows the record, in fixed order: lookup, minimum, maximum, default, picture.
            // Absent parts take no room; a part is there when its word in the record is not zero,
            // so the order here must match the order of those words.
            Bytes parts;
            if (!c.lookup.empty()) {
                put32(record, 4, 0x6BDFF2EC);
                // The lookup name always takes 80 bytes, however short it is.
                Bytes lookup(80, 0);
                putText(lookup, 0, c.lookup);
                parts.insert(parts.end(), lookup.begin(), lookup.end());
            }
            const std::pair<std::size_t, const Bytes*> values[] = {
                {12, &c.min}, {16, &c.max}, {20, &c.defaultValue}};
            for (const auto& [flag, value] : values) {
                if (value->empty())
                    continue;
                put32(record, flag, 0x6BE4BECC);
                parts.insert(parts.end(), value->begin(), value->end());
            }
            if (!c.picture.empty()) {
                put32(record, 24, 0x6BE0FC8C);
                parts.insert(parts.end(), c.picture.begin(), c.picture.end());
                parts.push_back(0);
            }
            out.insert(out.end(), record.begin(), record.end());
            out.insert(out.end(), parts.begin(), parts.end());
        }
        // With neither references nor a parent side the offset at 13 stays 0.
        if (!m_references.empty() || m_parent) {
            const std::size_t r = out.size();
            put32(out, 13, static_cast<std::uint32_t>(r));
            put16(out, r, static_cast<std::uint16_t>(m_references.size()));
            for (std::size_t i = 0; i < m_references.size(); ++i) {
                const Reference& ref = m_references[i];
                // A 2-byte count comes first, then 480 bytes per reference: the second starts at r
                // + 482.
                const std::size_t at = r + 2 + 0x1E0 * i;
                out.resize(at + 0x1E0, 0);
                putText(out, at, ref.name);
                putText(out, at + 0x40, ref.name);
                putText(out, at + 0xD4, ref.parentFile);
                put32(out, at + 0x19A, ref.updateRule);
                put16(out, at + 0x19E, static_cast<std::uint16_t>(ref.childFields.size()));
                for (std::size_t f = 0; f < ref.childFields.size(); ++f) {
                    // 0x1A0 to 0x1C0 and 0x1C0 to 0x1E0 are 32 bytes each, so a reference holds at
                    // most 16 field pairs. More would run into the parent fields and then past the
                    // record.
                    put16(out, at + 0x1A0 + 2 * f, ref.childFields[f]);
                    put16(out, at + 0x1C0 + 2 * f, ref.parentFields[f]);
                }
            }
            if (m_parent) {
                // This base leaves out the 2-byte count, so it lies 2 bytes before the end of the
                // references. With one reference they end at r + 482 and p is r + 480. Nothing is
                // written below p + 2, so the last reference, or the bare count when there are
                // none, stays intact.
                const std::size_t p = r + 0x1E0 * m_references.size();
                out.resize(std::max(out.size(), p + 0xBC + 0x12A * m_dependents.size()), 0);
                out[p + 2] = 1;
                // The key field numbers have 32 bytes, from 0x9A to the dependents' count at 0xBA,
                // so at most 16 fit.
                put16(out, p + 0x98, static_cast<std::uint16_t>(m_keyFields.size()));
                for (std::size_t k = 0; k < m_keyFields.size(); ++k)
                    put16(out, p + 0x9A + 2 * k, m_keyFields[k]);
                put16(out, p + 0xBA, static_cast<std::uint16_t>(m_dependents.size()));
                for (std::size_t j = 0; j < m_dependents.size(); ++j) {
                    const Dependent& d = m_dependents[j];
                    // Each dependent takes 0x12A bytes; its field numbers begin at 0x10A, which
                    // again leaves room for 16.
                    const std::size_t at = p + 0xBC + 0x12A * j;
                    putText(out, at, d.name);
                    putText(out, at + 0x40, d.childFile);
                    for (std::size_t k = 0; k < d.childFields.size(); ++k)
                        put16(out, at + 0x10A + 2 * k, d.childFields[k]);
                }
            }
        }
        // The footer's parts follow one another without offsets of their own, so at has to move by
        // exactly what is written. With 2 fields: numbers at footer + 6, type and size pairs at +
        // 10, the path at + 14, the names at + 93.
        const std::size_t footer = out.size();
        put32(out, 9, static_cast<std::uint32_t>(footer));
        put16(out, footer, static_cast<std::uint16_t>(m_fields.size()));
        put16(out, footer + 4, 0x5B);
        std::size_t at = footer + 6;
        // These numbers count the fields from 1, while Check::field counts the same list from 0.
        for (std::size_t i = 0; i < m_fields.size(); ++i, at += 2)
            put16(out, at, static_cast<std::uint16_t>(i + 1));
        for (const Field& f : m_fields) {
            // Plain indexing needs the room made first; the put helpers make their own.
            out.resize(at + 2, 0);
            out[at++] = f.type;
            out[at++] = f.size;
        }
        // Written as a whole block, so the rest of the 79 bytes is zero and the names start at a
        // fixed distance.
        Bytes path(79, 0);
        putText(path, 0, "C:\\DATA\\BUILT.DB");
        putBytes(out, at, path);
        at += 79;
        for (const Field& f : m_fields) {
            putText(out, at, f.name);
            at += f.name.size();
            out.resize(at + 1, 0);
            out[at++] = 0;
        }
        return out;
    }

private:
    std::uint8_t m_changeCount;
    std::uint8_t m_version;
    std::vector<Field> m_fields;
    std::vector<Check> m_checks;
    std::vector<Reference> m_references;
    bool m_parent = false;
    std::vector<std::uint16_t> m_keyFields;
    std::vector<Dependent> m_dependents;
};

/// The field properties structure a dBase 7 header holds after its descriptors' terminator.
class Dbase7PropertiesBuilder
{
public:
    struct Standard
    {
        std::uint16_t field;   ///< from 1; 0 for the table
        std::uint8_t property; ///< 1 required, 2 min, 3 max, 4 default, 6 constraint
        Bytes value{};
        std::uint16_t generation = 0;
    };
    struct Custom
    {
        std::uint16_t field;
        std::string name{};
        std::string value{};
    };

    Dbase7PropertiesBuilder& standard(Standard s)
    {
        m_standard.push_back(std::move(s));
        return *this;
    }
    Dbase7PropertiesBuilder& custom(Custom c)
    {
        m_custom.push_back(std::move(c));
        return *this;
    }
    Dbase7PropertiesBuilder& referentialCount(std::uint16_t count)
    {
        // Only the count is kept. The descriptors it announces are written as zero bytes, 22 for
        // each.
        m_referential = count;
        return *this;
    }

    Bytes bytes() const
    {
        Bytes out(16, 0);
        const std::size_t standardAt = 16;
        // Offsets count from the start of this structure: 16 bytes of header, the three descriptor
        // arrays, then the data. Two standard properties and one custom one put customAt at 46,
        // and referentialAt and data at 60.
        const std::size_t customAt = standardAt + 15 * m_standard.size();
        const std::size_t referentialAt = customAt + 14 * m_custom.size();
        std::size_t data = referentialAt + 22 * m_referential;
        put16(out, 0, static_cast<std::uint16_t>(m_standard.size()));
        put16(out, 2, static_cast<std::uint16_t>(standardAt));
        put16(out, 4, static_cast<std::uint16_t>(m_custom.size()));
        put16(out, 6, static_cast<std::uint16_t>(customAt));
        put16(out, 8, m_referential);
        put16(out, 10, static_cast<std::uint16_t>(referentialAt));
        // Lays out all descriptors as zeros, so that the plain indexing below stays in bounds and
        // the values are added behind them.
        out.resize(data, 0);
        for (std::size_t i = 0; i < m_standard.size(); ++i) {
            const Standard& s = m_standard[i];
            const std::size_t d = standardAt + 15 * i;
            put16(out, d, s.generation);
            put16(out, d + 2, s.field);
            out[d + 4] = s.property;
            // data is where the next value goes. An empty value is stored with length 0 and the
            // offset at which the next one starts.
            put16(out, d + 11, static_cast<std::uint16_t>(data));
            put16(out, d + 13, static_cast<std::uint16_t>(s.value.size()));
            putBytes(out, data, s.value);
            data += s.value.size();
        }
        for (std::size_t i = 0; i < m_custom.size(); ++i) {
            const Custom& c = m_custom[i];
            const std::size_t d = customAt + 14 * i;
            put16(out, d + 2, c.field);
            put16(out, d + 4, 1);
            put16(out, d + 6, static_cast<std::uint16_t>(data));
            put16(out, d + 8, static_cast<std::uint16_t>(c.name.size()));
            putText(out, data, c.name);
            data += c.name.size();
            put16(out, d + 10, static_cast<std::uint16_t>(data));
            // The value's length counts its terminating zero, the name's does not: "Unit" with
            // "kg" takes 4 + 3 = 7 bytes.
            put16(out, d + 12, static_cast<std::uint16_t>(c.value.size() + 1));
            putText(out, data, c.value);
            data += c.value.size();
            // Adds the zero that the stored length already counts.
            out.resize(data + 1, 0);
            ++data;
        }
        // Only now is data the end of the whole structure, so both words wait until the loops are
        // done. Like the offsets, it is stored in 16 bits, so the structure must stay below 65536
        // bytes.
        put16(out, 12, static_cast<std::uint16_t>(data));
        put16(out, 14, static_cast<std::uint16_t>(data));
        out.resize(std::max(out.size(), data), 0);
        return out;
    }

private:
    std::vector<Standard> m_standard;
    std::vector<Custom> m_custom;
    std::uint16_t m_referential = 0;
};

} // namespace tabledoc::test
