// The sample tables shipped for new users: each documents without an error, and together
// they show every label the engine gives real tables.
#include "Document.h"
#include "MemoryDocument.h"
#include "PageWriter.h"
#include "Passwords.h"
#include "TTable.h"
#include "TableFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace tabledoc;

// Takes each sample through the same steps, opening of the page and then the table, and collects
// the type labels on the way.
TEST(Examples, EveryTableDocumentsAndAllLabelsShow)
{
    std::set<std::string> labels;
    int tables = 0;
    for (const auto& entry : fs::directory_iterator(TABLEDOC_EXAMPLES)) {
        const fs::path path = entry.path();
        // Files that are not tables by their name are passed over and do not count towards the
        // total below.
        if (data::FormatHint hint = data::formatHintFor(path.string());
            hint == data::FormatHint::None)
            continue;
        ++tables;
        int asked = 0;
        data::TTable table;
        data::PasswordKeeper passwords([&asked](const std::string&, int) {
            ++asked;
            return std::string("tabledoc");
        });
        // The keeper and the name must be set before DocumentTable, because the test never opens
        // the table itself and takes the cursor from it afterwards.
        table.setPasswords(&passwords);
        table.setTableName(path.string());
        doc::MemoryDocument page;
        ASSERT_NO_THROW(doc::WritePageOpening(page, path.string()));
        ASSERT_NO_THROW(doc::DocumentTable(table, page)) << path;
        // The protected sample must ask exactly once, and the others not at all.
        EXPECT_EQ(asked, path.filename() == "SALARIES.DB" ? 1 : 0) << path;

        const data::hDBICur cursor = table.handle();
        data::CURProps props;
        data::Check(data::DbiGetCursorProps(cursor, props));
        // Sized from the cursor's own field count before the descriptors are filled in.
        std::vector<data::FLDDesc> fields(props.iFields);
        data::Check(data::DbiGetFieldDescs(cursor, fields));
        for (const auto& field : fields)
            labels.insert(std::string(doc::typeLabel(field.iFldType)));
    }
    // An exact count, so adding or removing a sample table means changing it here.
    EXPECT_EQ(tables, 11);
    // Compared as whole sets: a label that is missing fails, and so does one not listed. The
    // spelling must be the one typeLabel returns.
    const std::set<std::string> expected = {"Character", "Date", "Blob", "Boolean",
                                            "Numeric",   "BCD",  "Time", "Pre-fastned bytes"};
    EXPECT_EQ(labels, expected);
}

} // namespace
