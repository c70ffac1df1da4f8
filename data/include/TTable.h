// The table component: names one table by the path of its file, opens and closes it.
#pragma once

#include "Engine.h"

#include <functional>
#include <memory>
#include <string>

namespace tabledoc::data {

class CompanionCache;
class PasswordKeeper;

/// Opens the table at path and returns its cursor, or throws EngineError. passwords, when
/// given, is asked for the password of a protected table.
using CursorFactory =
    std::function<std::unique_ptr<Cursor>(const std::string& path, PasswordKeeper* passwords)>;

class TTable
{
public:
    /// A table read from the file its name gives.
    TTable();
    /// A table opened by factory, which tests use to feed exact descriptors.
    explicit TTable(CursorFactory factory);
    ~TTable();
    TTable(const TTable&) = delete;
    TTable& operator=(const TTable&) = delete;

    /// Names the table. Throws EngineError when the table is open and the name differs.
    void setTableName(const std::string& path);
    const std::string& tableName() const { return m_tableName; }

    bool active() const { return m_cursor != nullptr; }
    /// Opens the named table; an open table stays open. Throws EngineError.
    void open();
    void close();

    /// The cursor handle of the open table. Throws EngineError when the table is closed.
    hDBICur handle() const;

    /// Who is asked for the password of a protected table; the caller owns it and keeps it
    /// alive while the table is used. Without one a protected table does not open.
    void setPasswords(PasswordKeeper* passwords) { m_passwords = passwords; }

    /// What the companion readers keep for the next tables, which the caller owns and keeps
    /// alive while the table is used: a run over many tables of a folder lists it and reads
    /// its database container once. Without one every table's companions are read afresh.
    void setCompanionCache(CompanionCache* cache);

private:
    CursorFactory m_factory;
    PasswordKeeper* m_passwords = nullptr;
    CompanionCache* m_cache = nullptr;
    std::string m_tableName;
    std::unique_ptr<Cursor> m_cursor;
};

} // namespace tabledoc::data
