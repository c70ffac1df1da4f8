// Writes the dictionaries that seed the dictionary's fuzzer and that its replay runs over in
// the tests: pages tabledoc writes of real tables, filled in with what users type, as older
// writers left them, and as users break them. Run from the source folder:
//     build/fuzz/tabledoc_make_dictionary_corpus tests/pages
#include "Documenting.h"
#include "Page.h"
#include "Passwords.h"
#include "SampleDictionary.h"
#include "TestFiles.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tabledoc;

// The page of a table under the source folder, showing the path it has there, so that the
// files do not depend on where the sources are.
doc::Page pageOf(const std::filesystem::path& root, const std::string& relative)
{
    data::PasswordKeeper noPasswords;
    core::Documented documented = core::documentTableFile((root / relative).string(), noPasswords);
    if (!documented.page)
        throw std::runtime_error(documented.error);
    documented.page->path = relative;
    return *documented.page;
}

std::string withoutCharsetLines(std::string text)
{
    const std::string line = "    <meta charset=\"utf-8\">\r\n";
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at))
        text.erase(at, line.size());
    return text;
}

// UTF-8 text of U+0000..U+00FF only, in the single byte each has in Windows-1252.
std::string latin1(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[++i]);
            out += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void replaceFirst(std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("cannot find " + from);
    text.replace(at, from.size(), to);
}

void replaceLast(std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.rfind(from);
    if (at == std::string::npos)
        throw std::runtime_error("cannot find " + from);
    text.replace(at, from.size(), to);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path root = test::fixturesDir().parent_path().parent_path();
        const std::filesystem::path out = argv[1];
        std::filesystem::create_directories(out);
        const auto write = [&](const char* name, const std::string& text) {
            test::writeBytes(out / name, text);
        };

        const doc::Page people = pageOf(root, "tests/fixtures/olemb__dbfread/people.dbf");
        write("people.html", doc::renderPage(people));

        const std::string notes = "<h1>Tables of the shop</h1>\r\n<p>Kept as written.</p>\r\n";
        std::string described = notes;
        std::size_t first = 0;
        for (const char* table : {"tests/fixtures/olemb__dbfread/people.dbf",
                                  "tests/fixtures/albfernandez__javadbf/gbk.dbf",
                                  "tests/fixtures/leonhad__paradoxdriver/db/CUSTOMER.DB",
                                  "tests/tables/dbase/vfp.dbf"}) {
            described += doc::renderPage(test::describedPage(pageOf(root, table), first));
            first += 5;
        }
        write("described.html", described);
        write("older.html", withoutCharsetLines(described));

        // As the old single-byte tool saved it: the path unescaped, every byte Windows-1252.
        doc::Page old = people;
        old.path = "C:\\DADOS\\A\xc3\x87\xc3\x83O&CIA\\PEOPLE.DBF";
        old.alias = "Pessoas";
        old.description = "Cadastro de pessoas f\xc3\xadsicas";
        old.fields[0].description = "Nome completo, sem abrevia\xc3\xa7\xc3\xb5"
                                    "es";
        std::string oldText = withoutCharsetLines(doc::renderPage(old));
        replaceAll(oldText, "O&amp;CIA", "O&CIA");
        write("old-tool-1252.html", latin1(oldText));

        // What users do to pages: a description's </td> deleted, a comment left open, line
        // ends converted, the last page cut short.
        const doc::Page filled = test::describedPage(people, 2);
        std::string brokenTd = doc::renderPage(filled);
        replaceLast(brokenTd, "</td>\r\n  </tr>\r\n  <tr>\r\n    <td width=\"05%\"",
                    "\r\n  </tr>\r\n  <tr>\r\n    <td width=\"05%\"");
        std::string openComment = doc::renderPage(filled);
        replaceFirst(openComment, "<td width=\"45%\">", "<td width=\"45%\"><!-- ");
        std::string lf = doc::renderPage(filled);
        replaceAll(lf, "\r\n", "\n");
        const std::string whole = doc::renderPage(filled);
        write("broken.html", notes + brokenTd + whole + openComment + lf + whole +
                                 whole.substr(0, whole.size() / 2));

        write("wide.html", doc::renderPage(test::describedPage(
                               pageOf(root, "tests/fixtures/infused__dbf/dbase_30.dbf"), 1)));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
