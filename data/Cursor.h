// What stands behind a cursor handle: an opened table and the facts its header gave, from
// which the engine calls make their records.
#pragma once

#include "CompanionCache.h"
#include "Engine.h"
#include "Formats.h"
#include "Passwords.h"
#include "TableFacts.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tabledoc::data {

/// The engine calls that work on a cursor.
enum class EngineCall
{
    CursorProps,
    FieldDescs,
    TableFacts,
};

/// The bytes read from the start of a table file: its header, and perhaps a little more.
struct HeaderBytes
{
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;

    std::span<const std::uint8_t> view() const { return {bytes.get(), size}; }
};

class Cursor
{
public:
    Cursor(std::string path, const TableFacts& facts) : m_path(std::move(path)), m_facts(facts) {}
    /// The facts a reader has just made are moved in, not copied.
    Cursor(std::string path, TableFacts&& facts)
        : m_path(std::move(path)), m_facts(std::move(facts))
    {
    }
    /// With the header bytes the facts were read from, which the companion readers look at
    /// again rather than read the file twice.
    Cursor(std::string path, TableFacts&& facts, HeaderBytes&& header)
        : m_path(std::move(path)), m_facts(std::move(facts)), m_header(std::move(header))
    {
    }
    virtual ~Cursor() = default;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    /// The path the table was opened under.
    const std::string& path() const { return m_path; }
    /// What the table's header says, before its companion files are looked at.
    const TableFacts& facts() const { return m_facts; }
    /// The header's bytes as read; empty where the cursor keeps none.
    std::span<const std::uint8_t> header() const { return m_header.view(); }

    /// What the companion readers share with the other tables of a run; nullptr for none.
    CompanionCache* companionCache() const { return m_cache; }
    void setCompanionCache(CompanionCache* cache) { m_cache = cache; }

    /// What call returns before it reads the facts: success for a table read from its file;
    /// a table held in memory for the tests may fail any call.
    virtual DBIResult callStatus(EngineCall call) const
    {
        (void)call;
        return 0;
    }

private:
    std::string m_path;
    TableFacts m_facts;
    HeaderBytes m_header;
    CompanionCache* m_cache = nullptr;
};

/// Reads the header of the table file at path, as the format its name gives or the one
/// whose every mark its bytes show; identity, when given, gets the file's identity. Throws
/// EngineError.
TableRead readTableFile(const std::string& path, system::FileIdentity* identity = nullptr);

/// Opens the table file at path: reads its header and, for a protected table, has passwords
/// ask until the right password or a cancel; without a keeper a protected table stays shut.
/// Throws EngineError.
std::unique_ptr<Cursor> openTableFile(const std::string& path, PasswordKeeper* passwords);

/// Adds to facts what the companion files of the table at tablePath tell; header is the
/// table's header as read (or empty), cache what earlier tables of the run learnt (or null).
void addCompanionFacts(const std::string& tablePath, TableFacts& facts,
                       std::span<const std::uint8_t> header = {}, CompanionCache* cache = nullptr);

} // namespace tabledoc::data
