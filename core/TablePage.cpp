#include "TablePage.h"

#include "TTable.h"
#include "Utf8.h"

#include <exception>
#include <vector>

namespace tabledoc::core {

Documented documentTableFile(data::TTable& table, const std::string& path, Facts facts)
{
    Documented result;
    result.path = path;
    try {
        table.setTableName(path);
        table.open();
        const data::hDBICur cursor = table.handle();
        data::CURProps props;
        data::Check(data::DbiGetCursorProps(cursor, props));
        std::vector<data::FLDDesc> descs(props.iFields);
        data::Check(data::DbiGetFieldDescs(cursor, descs));
        doc::Page page = doc::pageOf(data::displayText(path), descs);
        if (facts == Facts::Include) {
            data::TableFacts tableFacts;
            data::Check(data::DbiGetTableFacts(cursor, tableFacts));
            page.facts = std::move(tableFacts);
        }
        table.close();
        result.page = std::move(page);
    } catch (const data::EngineError& failure) {
        // Closed, so that the next table can be named.
        table.close();
        result.status = failure.status();
        result.error = failure.what();
    } catch (const std::exception& failure) {
        table.close();
        result.status = data::Status::ReadFailed;
        result.error = path + ": " + failure.what();
    } catch (...) {
        table.close();
        result.status = data::Status::ReadFailed;
        result.error = path + ": the table could not be read for an unknown reason";
    }
    return result;
}

Documented documentTableFile(const std::string& path, data::PasswordKeeper& passwords, Facts facts)
{
    data::TTable table;
    table.setPasswords(&passwords);
    return documentTableFile(table, path, facts);
}

} // namespace tabledoc::core
