#include "TTable.h"

#include "Cursor.h"

namespace tabledoc::data {

TTable::TTable() : m_factory(openTableFile) {}

TTable::TTable(CursorFactory factory) : m_factory(std::move(factory)) {}

TTable::~TTable() = default;

void TTable::setTableName(const std::string& path)
{
    if (path == m_tableName)
        return;
    if (active())
        throw EngineError(Status::TableIsOpen, statusText(Status::TableIsOpen));
    m_tableName = path;
}

void TTable::open()
{
    if (active())
        return;
    if (m_tableName.empty())
        throw EngineError(Status::FileNotFound, "No table name is set");
    m_cursor = m_factory(m_tableName, m_passwords);
    m_cursor->setCompanionCache(m_cache);
}

void TTable::setCompanionCache(CompanionCache* cache)
{
    m_cache = cache;
    if (m_cursor)
        m_cursor->setCompanionCache(cache);
}

void TTable::close()
{
    m_cursor.reset();
}

hDBICur TTable::handle() const
{
    if (!active())
        throw EngineError(Status::TableNotOpen, statusText(Status::TableNotOpen));
    // Ownership stays here: the handle dangles after close().
    return m_cursor.get();
}

} // namespace tabledoc::data
