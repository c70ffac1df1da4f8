// What stands behind a cursor handle: an opened table and the facts its header gave, from
// which the engine calls make their records.
#pragma once

#include "Engine.h"
#include "Formats.h"
#include "Passwords.h"
#include "TableFacts.h"

#include <memory>
#include <string>
#include <utility>

namespace tabledoc::data {

/// The engine calls that work on a cursor.
enum class EngineCall
{
    CursorProps,
    FieldDescs,
    TableFacts,
};

class Cursor
{
public:
    Cursor(std::string path, TableFacts facts) : m_path(std::move(path)), m_facts(std::move(facts))
    {
    }
    virtual ~Cursor() = default;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    /// The path the table was opened under.
    const std::string& path() const { return m_path; }
    /// What the table's header says, before its companion files are looked at.
    const TableFacts& facts() const { return m_facts; }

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
};

/// Reads the header of the table file at path, as the format its name gives or the one
/// whose every mark its bytes show; identity, when given, gets the file's identity. Throws
/// EngineError.
TableRead readTableFile(const std::string& path, system::FileIdentity* identity = nullptr);

/// Opens the table file at path: reads its header and, for a protected table, has passwords
/// ask until the right password or a cancel; without a keeper a protected table stays shut.
/// Throws EngineError.
std::unique_ptr<Cursor> openTableFile(const std::string& path, PasswordKeeper* passwords);

/// Adds to facts what the companion files of the table at tablePath tell.
void addCompanionFacts(const std::string& tablePath, TableFacts& facts);

} // namespace tabledoc::data
