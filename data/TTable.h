// The table component: names one table by the path of its file, opens and closes it.
#pragma once

#include "Cursor.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace tabledoc::data {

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

    void setPasswordProvider(PasswordProvider provider)
    {
        m_passwordProvider = std::move(provider);
    }

private:
    CursorFactory m_factory;
    PasswordProvider m_passwordProvider;
    std::string m_tableName;
    std::unique_ptr<Cursor> m_cursor;
};

} // namespace tabledoc::data
