/*
 * Opens a table, reads the engine's facts of it and looks up each field's marks there; if that
 * throws, the marks gathered so far are returned.
 */
#include "KeyMarks.h"

#include "KeysText.h"
#include "TTable.h"

#include <exception>

namespace tabledoc::core {

std::vector<std::string> keyMarksOf(const std::string& path, const std::vector<std::string>& fields)
{
    // Sized first, so that each return gives one entry for each field.
    std::vector<std::string> marks(fields.size());
    if (path.empty() || path.find('\0') != std::string::npos)
        return marks;
    try {
        data::TTable table;
        table.setTableName(path);
        table.open();
        data::TableFacts facts;
        data::Check(data::DbiGetTableFacts(table.handle(), facts));
        for (std::size_t i = 0; i < fields.size(); ++i)
            marks[i] = doc::keyMarks(facts.keys, fields[i]);
    } catch (const std::exception&) {
        // No marks: the grid shows the page alone.
    }
    return marks;
}

} // namespace tabledoc::core
