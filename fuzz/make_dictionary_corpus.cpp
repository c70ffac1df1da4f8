// Writes the dictionaries that seed the dictionary's fuzzer and that its replay runs over in
// the tests: pages tabledoc writes of real tables, filled in with what users type, as older
// writers left them, and as users break them. Run from the source folder:
//     build/fuzz/tabledoc_make_dictionary_corpus tests/pages
#include "Page.h"
#include "Passwords.h"
#include "SampleDictionary.h"
#include "TablePage.h"
#include "TestFiles.h"

#include <cctype>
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

        // Bytes that are not UTF-8 among UTF-8: a stray Windows-1252 byte in one description,
        // a cut sequence, a surrogate, an overlong form, bytes no sequence starts with; the
        // UTF-8 beside them is not to be read again.
        doc::Page mixed = test::describedPage(people, 6);
        mixed.description = "Caf\xc3\xa9 and a stray caf\xe9";
        mixed.fields[1].description = "cut \xe2\x82, surrogate \xed\xa0\x80, overlong \xc0\x80, "
                                      "\xf5\xff and \xe2\x82\xac";
        write("stray-bytes.html", "Notas \x93"
                                  "de 1999\x94\r\n" +
                                      doc::renderPage(mixed) +
                                      doc::renderPage(test::describedPage(people, 9)));

        // What editors do to pages: line ends, letter case, indentation, lines joined, blanks in
        // tags, all of which still read; an attribute, a NUL, an XML-style tag and a lost </td>
        // in the first row, which do not; a path with blanks around it or a NUL in it; the same
        // table twice; cells that show nothing.
        const std::string page = doc::renderPage(filled);
        std::string capitals = page;
        for (const char* tag : {"<html>", "<head>", "</head>", "<title>", "</title>", "<tr>",
                                "</tr>", "</td>", "<td width", "</table>", "<hr>", "</html>"}) {
            std::string upper = tag;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            replaceAll(capitals, tag, upper);
        }
        std::string indented = page;
        replaceAll(indented, "\r\n  ", "\r\n\t");
        std::string joined = page;
        replaceAll(joined, "\r\n", "");
        std::string blanks = page;
        replaceAll(blanks, "<td width", "<td  width");
        std::string lang = page;
        replaceFirst(lang, "<html>", "<html lang=\"en\">");
        std::string nul = page;
        replaceFirst(nul, "<head>\r\n", std::string("<head>\r\n\0", 9));
        std::string xml = page;
        replaceFirst(xml, "<hr>", "<hr/>");
        std::string lostTd = page;
        replaceFirst(lostTd, filled.fields[0].description + "</td>", filled.fields[0].description);
        std::string padded = page;
        replaceFirst(padded, ">" + filled.path + "</td>", ">\r\n      " + filled.path + "  </td>");
        std::string nulPath = page;
        replaceFirst(nulPath, ">" + filled.path + "</td>",
                     ">" + filled.path + std::string("\0.OLD/GONE.DBF", 14) + "</td>");
        doc::Page invisible = people;
        invisible.alias = "&nbsp;";
        invisible.description = "<!-- TODO -->";
        invisible.fields[0].description = "<br>&#32;\xc2\xa0";
        write("edited.html", lf + capitals + indented + joined + "\r\n" + blanks + lang + page +
                                 nul + xml + page + lostTd + padded + nulPath + page +
                                 doc::renderPage(invisible));

        write("wide.html", doc::renderPage(test::describedPage(
                               pageOf(root, "tests/fixtures/infused__dbf/dbase_30.dbf"), 1)));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
