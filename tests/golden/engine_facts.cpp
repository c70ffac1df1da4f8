// Prints what the engine reports of each table named on the command line: the cursor's
// properties and every field descriptor, and what becomes of the same bytes under another
// name (none, .DB, .DBF), so that the detection of a format by content is kept too.
#include "Engine.h"
#include "Passwords.h"
#include "TTable.h"
#include "TestFiles.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tabledoc;

// The passwords of the protected sample tables.
constexpr const char* KnownPasswords[] = {"tabledoc", "secret"};

// What was read from one table, kept as text, so that a copy can be compared with its original
// string by string.
struct Described
{
    std::string props;
    std::vector<std::string> fields;
};

std::string hex(unsigned value)
{
    // snprintf writes at most these eight bytes, the final zero included. Values below 16 get a
    // leading zero: 12 becomes 0x0C.
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// The table's properties and fields in one line each, or the engine's status and message.
std::string describe(const std::string& path, const std::string& shownAs,
                     const std::optional<Described>& original, Described* out = nullptr)
{
    // Attempts count from 1, so attempt 1 gives the first password and attempt 2 the second.
    // Attempt 3 gives none, which ends the guessing.
    data::PasswordKeeper passwords(
        [](const std::string&, int attempt) -> std::optional<std::string> {
            if (attempt > static_cast<int>(std::size(KnownPasswords)))
                return std::nullopt;
            return KnownPasswords[attempt - 1];
        });
    // Declared after the password keeper and so destroyed before it, because the table is handed a
    // pointer to the keeper.
    data::TTable table;
    table.setPasswords(&passwords);
    std::ostringstream text;
    try {
        table.setTableName(path);
        table.open();
        data::CURProps props;
        data::Check(data::DbiGetCursorProps(table.handle(), props));
        // The number of fields sizes the vector, so the cursor's properties have to be read before
        // the descriptors.
        std::vector<data::FLDDesc> descs(props.iFields);
        data::Check(data::DbiGetFieldDescs(table.handle(), descs));
        Described d;
        std::ostringstream line;
        line << props.szTableType << " level " << props.iTblLevel << ", " << props.iFields
             << " fields, record " << props.iRecBufSize << " bytes, code page " << props.iCodePage
             << (props.bProtected ? ", protected" : "");
        d.props = line.str();
        for (const data::FLDDesc& desc : descs) {
            std::ostringstream field;
            field << "  " << desc.iFldNum << " '" << desc.szName << "' type " << desc.iFldType
                  << " units " << desc.iUnits1 << "." << desc.iUnits2 << " offset " << desc.iOffset
                  << " native " << hex(desc.iNativeType);
            d.fields.push_back(field.str());
        }
        table.close();
        // Both the properties and all the field lines have to match. This return leaves *out
        // untouched.
        if (original && original->props == d.props && original->fields == d.fields)
            return "the same\n";
        text << d.props << '\n';
        for (const std::string& field : d.fields)
            text << field << '\n';
        // Filled only after a complete description, and moved only once its text is written. After
        // an error the caller's object stays empty, which main() takes as the sign that the table
        // did not open.
        if (out != nullptr)
            *out = std::move(d);
    } catch (const data::EngineError& error) {
        std::string message = error.what();
        // Replaces the path only where the message begins with it. Otherwise the path of the
        // temporary folder would show in the output for the copies, which has to be comparable
        // between runs.
        if (message.rfind(path, 0) == 0)
            message = shownAs + message.substr(path.size());
        text << "status " << static_cast<unsigned>(error.status()) << ": " << message << '\n';
    }
    return text.str();
}

} // namespace

int main(int argc, char** argv)
{
    const test::TempDir folder;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        std::cout << "== " << path << '\n';
        Described original;
        const std::string text = describe(path, path, std::nullopt, &original);
        std::cout << text;
        // An opened table has non-empty properties even if its type name were empty, as the line
        // contains fixed words such as " level ".
        const bool opened = !original.props.empty();
        const std::string bytes = test::readBytes(path);
        // The bytes are the same under all three names, so a difference in the output comes from
        // the name. Where the original did not open there is nothing to compare with, and the
        // copy's own result is printed in full.
        for (const char* name : {"copy", "copy.DB", "copy.DBF"}) {
            const std::string copy = folder.file(name);
            test::writeBytes(copy, bytes);
            std::cout << "as " << name << ": "
                      << describe(copy, name, opened ? std::optional(original) : std::nullopt);
            // Removed before the next name is tried, so that each copy is alone in the folder when
            // it is opened.
            std::filesystem::remove(copy);
        }
    }
    return 0;
}
