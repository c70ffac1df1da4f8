/*
 * Opens a table by its path, has the page writers describe it into a page model and, when asked,
 * reads its facts or declared relations while it is still open. Failures caught on the way become
 * a status and a message in the result, and the table is closed after success and failure alike.
 */
#include "TablePage.h"

#include "PageWriter.h"
#include "TTable.h"
#include "Utf8.h"

#include <exception>

namespace tabledoc::core {

Documented documentTableFile(data::TTable& table, const std::string& path, Facts facts)
{
    Documented result;
    result.path = path;
    try {
        table.setTableName(path);
        table.open();
        // The page writers write the page into its model, as they write it into the window.
        doc::PageBuilder builder;
        doc::WritePageOpening(builder, system::displayText(path));
        doc::DocumentTable(table, builder);
        doc::Page page = builder.take();
        if (facts == Facts::Include) {
            data::TableFacts tableFacts;
            data::Check(data::DbiGetTableFacts(table.handle(), tableFacts));
            page.facts = std::move(tableFacts);
        } else if (facts == Facts::Relations) {
            data::Check(data::DbiGetTableRelations(table.handle(), result.relations));
        }
        table.close();
        // Set only after the facts and the close have succeeded, so ok() is false when an earlier
        // step failed.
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
    // The keeper must be set before the table is opened, where a password may be needed.
    table.setPasswords(&passwords);
    return documentTableFile(table, path, facts);
}

} // namespace tabledoc::core
