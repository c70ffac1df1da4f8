/*
 * Turns documented tables into a static HTML site: a page for each table, an index page, a
 * stylesheet and two scripts, one of them the search index. The calls go begin(), then table()
 * once for each table, then end(). Relations are known only when the last table is in, so table()
 * puts a page's HTML, up to its relations, in a temporary spool file. end() works out the
 * relations, has the renderer draw the diagrams, reads the spool back from the start to finish the
 * pages in the order they came, and writes the index last. PagePaths and FieldAnchors hand out the
 * unique file names and ids that the links rest on.
 */
#include "Site.h"

#include "Ascii.h"
#include "Diagrams.h"
#include "JsonOutput.h"
#include "KeysText.h"
#include "OutputText.h"
#include "SafeMarkup.h"
#include "SiteAssets.h"
#include "Utf8.h"

#include <climits>
#include <map>
#include <stdexcept>

namespace tabledoc::doc {

namespace {

// Relative to the site's root. Pages in folders put their upFrom() prefix before the stylesheet's
// path; the two scripts are linked by the index page alone, which needs no prefix.
constexpr std::string_view StylesheetFile = "assets/site.css";
constexpr std::string_view ScriptFile = "assets/site.js";
constexpr std::string_view SearchFile = "assets/search.js";
// head() writes this line and isSiteFile() looks for it, so a change of its text means that pages
// made before are no longer recognised.
constexpr std::string_view Generator = "<meta name=\"generator\" content=\"tabledoc\">";
// begin() writes this as the first bytes of the search index, where isSiteFile() expects it.
constexpr std::string_view SearchMark = "/* tabledoc site: the search index */";

// Nothing from elsewhere, and no script or style but the site's own files.
constexpr std::string_view Policy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'self'; script-src 'self'; img-src 'self'; base-uri 'none'; "
    "form-action 'none'\">";

// The most of a description the index and the search index carry for each table and field.
constexpr std::size_t IndexTextBytes = 200;

// text as UTF-8. The choice is made for the text as a whole: a single invalid byte has all of it
// read as Windows-1252, so that a valid "é" beside a lone 0xE9 comes out as "Ã©".
std::string utf8Of(std::string_view text)
{
    return system::isValidUtf8(text) ? std::string(text) : system::windows1252ToUtf8(text);
}

// At most limit bytes of text, never cutting a character, "…" where it was cut.
std::string cut(std::string text, std::size_t limit)
{
    // Text that fits comes back without the mark. Cut text may be three bytes longer than limit,
    // as the "…" is not counted: 203 bytes for a limit of 200.
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // Bytes of the form 10xxxxxx continue a character. Stepping back over them puts end on the
    // character's first byte, so it is dropped whole: a three-byte character starting at byte 199
    // with a limit of 200 leaves 199 bytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    text += "\xE2\x80\xA6";
    return text;
}

// A folder or file name safe to make: no separator, no control character, not hidden, not
// longer than a name may be.
std::string cleanComponent(std::string_view component)
{
    // pathFor() has split at the separators before it calls this, and fitted() sees to the length.
    // Different names may come out alike ("a:b" and "a_b" both give "a_b"); pathFor() numbers
    // those.
    std::string name;
    for (const char c : component) {
        const auto byte = static_cast<unsigned char>(c);
        name += byte < 0x20 || byte == 0x7F || c == ':' ? '_' : c;
    }
    if (!name.empty() && name[0] == '.')
        name[0] = '_';
    return name;
}

// The start of name in at most room bytes, cut between characters as in cut() but with no mark,
// since the result becomes part of a file name. Callers subtract their suffix from room first.
std::string fitted(const std::string& name, std::size_t room)
{
    if (name.size() <= room)
        return name;
    std::size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

// Converts before it escapes, so a name in either encoding can be passed. The result is HTML:
// passing it through again would show the entities themselves.
std::string html(std::string_view text)
{
    return escapeHtmlText(utf8Of(text));
}

// value with a comma between groups of three digits.
std::string grouped(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    // Works from the right, so an insertion never moves a place still to come: 1234567 becomes
    // "1234,567" at 7, then "1,234,567" at 4, and stops at 1. The strict comparison keeps "123"
    // free of a leading comma.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string percentText(std::size_t part, std::size_t whole)
{
    return std::to_string(percentOf(part, whole)) + "%";
}

// text as a JavaScript string in the search index: JSON, with "<" escaped too so that no
// text can close a script element should the index ever be inlined.
std::string jsString(std::string_view text)
{
    std::string quoted = jsonString(text);
    std::string safe;
    safe.reserve(quoted.size());
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        // JavaScript reads the escape back as "<", so the text that is searched and shown stays
        // the same.
        if (quoted[i] == '<') {
            safe += "\\u003c";
        } else if (quoted.compare(i, 3, "\xE2\x80\xA8") == 0) {
            // U+2028 and U+2029 may stand in a JSON string but ended the line in JavaScript before
            // ES2019, which would break the whole script. compare() shortens its count at the end
            // of the text, so the test needs no bound; the step of 2 passes the rest of the
            // character.
            safe += "\\u2028";
            i += 2;
        } else if (quoted.compare(i, 3, "\xE2\x80\xA9") == 0) {
            safe += "\\u2029";
            i += 2;
        } else {
            safe += quoted[i];
        }
    }
    return safe;
}

// Everything up to the start of the body. title is put in as it is, so callers pass it escaped; up
// leads from the page to the site's root. The caller must give its main element the id "main",
// where the skip link goes, and end the page with footer().
std::string head(std::string_view title, std::string_view up)
{
    std::string text = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    // Stands before the title, so that a title of any length leaves it within the first 512 bytes
    // that isSiteFile() searches.
    text += Generator;
    text += '\n';
    text += Policy;
    text += "\n<title>";
    text += title;
    text += "</title>\n<link rel=\"stylesheet\" href=\"";
    text += up;
    text += StylesheetFile;
    text += "\">\n</head>\n<body>\n<a class=\"skip\" href=\"#main\">Skip to the content</a>\n";
    return text;
}

// Closes the body and the document, but not the main element, which the caller has to close first.
std::string footer(const ExportInfo& info, std::string_view up)
{
    return "<footer><p>Made by tabledoc on <time datetime=\"" + html(info.madeAt) + "\">" +
           html(info.madeOn) + "</time>. <a href=\"" + std::string(up) +
           "index.html\">All tables</a></p></footer>\n</body>\n</html>\n";
}

// Adds one row to the list of facts. An empty value adds nothing, which lets factsList() pass
// optional facts without testing them. name and value go in as HTML, so the caller escapes them.
void fact(std::string& text, std::string_view name, const std::string& value)
{
    if (value.empty())
        return;
    text += "<dt>";
    text += name;
    text += "</dt><dd>";
    text += value;
    text += "</dd>\n";
}

// Empty when the table needs no such file, and fact() then leaves the row out. Otherwise the
// expected name, with a note when the file is missing or was found under another spelling, such as
// "customer.fpt" for "CUSTOMER.FPT".
std::string companionText(const data::CompanionFile& file)
{
    if (!file.expected)
        return {};
    std::string text = "<span class=\"mono\">" + html(file.name) + "</span>";
    if (!file.present)
        text += " (missing)";
    else if (file.foundName != file.name && !file.foundName.empty())
        text += " (found as <span class=\"mono\">" + html(file.foundName) + "</span>)";
    return text;
}

std::string factsList(const ExportTable& table)
{
    const Page& page = table.page;
    std::string text = "<dl class=\"facts\">\n";
    // Without facts, or with facts that name no format, just the number of fields and the record
    // size can be told, both from the page itself.
    if (page.facts && !page.facts->format.empty()) {
        const data::TableFacts& facts = *page.facts;
        // The version, where there is one, stands in for the format; the index page's Format
        // column makes the same choice.
        fact(text, "Format", html(facts.version.empty() ? facts.format : facts.version));
        fact(text, "Records", grouped(facts.recordCount));
        fact(text, "Fields", grouped(page.fields.size()));
        fact(text, "Record size", grouped(recordSize(page)) + " bytes");
        fact(text, "Code page", html(codePageText(facts)));
        if (facts.lastUpdate)
            fact(text, "Last update", dateText(*facts.lastUpdate));
        fact(text, "Memo file", companionText(facts.memo));
        fact(text, "Index", companionText(facts.index));
        if (facts.keyed)
            fact(text, "Key",
                 facts.keyFields == 1 ? std::string("the first field")
                                      : "the first " + std::to_string(facts.keyFields) + " fields");
        if (facts.sortOrder)
            fact(text, "Sort order", html(facts.sortOrderName));
        if (facts.blockSizeKiB)
            fact(text, "Block size", std::to_string(*facts.blockSizeKiB) + " KiB");
        fact(text, "Stored table name", html(facts.storedTableName));
        if (facts.isProtected)
            fact(text, "Protected", "yes, by a master password");
        if (facts.encrypted)
            fact(text, "Encrypted", "yes");
        fact(text, "Database container", html(facts.databaseContainer));
        fact(text, "File size", grouped(facts.fileSize) + " bytes");
    } else {
        fact(text, "Fields", grouped(page.fields.size()));
        fact(text, "Record size", grouped(recordSize(page)) + " bytes");
    }
    fact(text, "Dictionary", "<span class=\"mono\">" + html(table.dictionary) + "</span>");
    const TableCoverage& coverage = table.coverage;
    // Cells filled in against cells there are: 12 of 40 reads "12 of 40 cells (30%)".
    fact(text, "Described",
         std::to_string(coverage.cellsDescribed()) + " of " + std::to_string(coverage.cells()) +
             " cells (" + percentText(coverage.cellsDescribed(), coverage.cells()) + ")");
    text += "</dl>\n";
    if (page.facts && !page.facts->notes.empty()) {
        text += "<ul class=\"notes\">\n";
        for (const std::string& note : page.facts->notes)
            text += "<li>" + html(note) + "</li>\n";
        text += "</ul>\n";
    }
    return text;
}

// A flag without text is shown as "not recorded", so that a reader does not take a blank for "no".
std::string flagCell(const data::RecordedFlag& flag)
{
    const std::string_view text = flagText(flag);
    return text.empty() ? std::string("<span class=\"muted\">not recorded</span>")
                        : std::string(text);
}

std::string codeList(const std::vector<std::string>& fields)
{
    std::string text;
    // The inner parentheses make a std::string of the right side first; without them the + would
    // stand between two character pointers and not compile.
    for (const std::string& field : fields)
        text += (text.empty() ? "" : ", ") + ("<code>" + html(field) + "</code>");
    return text;
}

// The table's primary key, indexes and rules: what its companion files define.
std::string keysSection(const Page& page, bool fieldFacts)
{
    // fieldFacts is false when the table could not be read or its page lists other fields. Keys
    // and rules name fields of the table itself, and beside the page's fields they could mislead.
    if (!page.facts || !fieldFacts)
        return {};
    const data::TableKeys& keys = page.facts->keys;
    std::vector<std::string> primary = keys.primaryKey;
    // Where no primary key is defined as such, the fields marked as key in their own facts make it
    // up, in the order of the page.
    if (primary.empty())
        for (const PageField& field : page.fields)
            if (const data::FieldFacts* facts = fieldFactsOf(page, field); facts && facts->key)
                primary.push_back(field.name);
    // Tested after the fallback above, so that a table whose key is known from its fields alone
    // still gets the section.
    if (primary.empty() && keys.indexes.empty() && keys.rules.empty())
        return {};
    std::string text = "<section>\n<h2>Keys, indexes and rules</h2>\n";
    if (!primary.empty()) {
        text += "<p>Primary key: " + codeList(primary);
        if (!keys.primaryKeySource.empty())
            text += " <span class=\"muted\">(" + html(keys.primaryKeySource) + ")</span>";
        text += "</p>\n";
    }
    if (!keys.indexes.empty()) {
        text += "<div class=\"scroll\">\n<table class=\"keys\">\n<caption>Indexes</caption>\n"
                "<thead><tr><th scope=\"col\">File</th><th scope=\"col\">Tag</th>"
                "<th scope=\"col\">Expression</th><th scope=\"col\">Filter</th>"
                "<th scope=\"col\">Unique</th><th scope=\"col\">Descending</th>"
                "<th scope=\"col\">Candidate</th><th scope=\"col\">Fields</th></tr></thead>\n"
                "<tbody>\n";
        // A primary index shows "primary key" in the Unique column in place of its flag; an index
        // without a filter leaves that cell empty.
        for (const data::IndexDefinition& index : keys.indexes)
            text +=
                "<tr><td class=\"mono\">" + html(index.file) + "</td><td>" + html(index.tag) +
                "</td><td><code>" + html(index.expression) + "</code></td><td>" +
                (index.filter.empty() ? std::string() : "<code>" + html(index.filter) + "</code>") +
                "</td><td>" +
                (index.primary ? std::string("primary key") : flagCell(index.unique)) +
                "</td><td>" + flagCell(index.descending) + "</td><td>" + flagCell(index.candidate) +
                "</td><td>" + codeList(index.fields) + "</td></tr>\n";
        text += "</tbody>\n</table>\n</div>\n";
    }
    if (!keys.rules.empty()) {
        text += "<div class=\"scroll\">\n<table class=\"keys\">\n<caption>Rules</caption>\n"
                "<thead><tr><th scope=\"col\">Field</th><th scope=\"col\">Rule</th></tr></thead>"
                "\n<tbody>\n";
        // One row for a rule, its parts joined as "label: value; label: value". A rule that names
        // no field applies to the row as a whole and is listed under "each row".
        for (const data::FieldRule& rule : keys.rules) {
            std::string parts;
            for (const auto& [label, value] : ruleParts(rule))
                parts += (parts.empty() ? "" : "; ") + html(label) + ": <code>" + html(value) +
                         "</code>";
            text += "<tr><td>" +
                    (rule.field.empty() ? std::string("<span class=\"muted\">each row</span>")
                                        : "<code>" + html(rule.field) + "</code>") +
                    "</td><td>" + parts + "</td></tr>\n";
        }
        text += "</tbody>\n</table>\n</div>\n";
    }
    return text + "</section>\n";
}

// The most tables a diagram holds and stays readable.
constexpr std::size_t MaxDiagramTables = 40;

// How many different tables the relations touch, which is what MaxDiagramTables limits. A table
// referred to by three others counts once, so those three relations give 4.
std::size_t tablesIn(const std::vector<const Relation*>& relations)
{
    std::set<std::string> sides;
    for (const Relation* relation : relations) {
        // A documented table is known by its index, another by its name. The "?" keeps the two
        // apart: a table named "12" is not taken for the one with index 12.
        sides.insert(relation->parent ? std::to_string(*relation->parent)
                                      : "?" + relation->parentTable);
        sides.insert(relation->child ? std::to_string(*relation->child)
                                     : "?" + relation->childTable);
    }
    return sides.size();
}

} // namespace

// The reserved names count as taken in the top folder, whose key is the empty string. With
// "assets" reserved, a folder "Assets" of tables becomes "Assets-2"; deeper down the name stays
// free.
PagePaths::PagePaths(std::string extension, std::vector<std::string> reserved)
    : m_extension(std::move(extension))
{
    for (const std::string& name : reserved)
        m_taken[""].insert(system::lowerAsciiText(name));
}

// A path for the table's page, relative to the site's root and with "/" between folders. With the
// extension "html", "C:\Data\CUSTOMER.DBF" gives "C/Data/CUSTOMER.DBF.html". Each call hands out a
// new path: the same table path a second time gives "C/Data/CUSTOMER.DBF-2.html", so the caller
// has to keep the result.
std::string PagePaths::pathFor(std::string_view tablePath)
{
    const std::string utf8 = utf8Of(tablePath);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Both kinds of slash separate, whatever system the table came from. An empty path takes one
    // turn and adds no part.
    while (start <= utf8.size()) {
        std::size_t end = utf8.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = utf8.size();
        std::string_view part = std::string_view(utf8).substr(start, end - start);
        if (parts.empty() && part.size() == 2 && part[1] == ':')
            part.remove_suffix(1); // a drive letter
        // Dropping empty parts, "." and ".." makes the path relative and keeps it inside the site:
        // "../../X.DBF" is filed as "X.DBF".
        if (!part.empty() && part != "." && part != "..")
            parts.push_back(cleanComponent(part));
        start = end + 1;
    }
    // A path such as "" or ".." leaves no part, but the page still needs a name.
    if (parts.empty())
        parts.push_back("table");
    std::string folder;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // The name each source folder was given inside this output folder. Tables that share a
        // folder must find it here again, or each would get a numbered folder of its own.
        std::map<std::string, std::string>& given = m_folders[folder];
        auto found = given.find(parts[i]);
        if (found == given.end()) {
            // Pages and folders draw on the same set, so a folder never gets the name of a page
            // beside it. Names are compared in lower case for file systems that ignore case:
            // "Data" and "data" are two source folders and become "Data" and "data-2".
            std::set<std::string>& taken = m_taken[folder];
            std::string name = fitted(parts[i], NAME_MAX);
            // The number's length comes off the room before the name is cut, so the whole stays
            // within NAME_MAX bytes: with 255, "-2" leaves 253 for the name.
            for (unsigned number = 2; !taken.insert(system::lowerAsciiText(name)).second;
                 ++number) {
                const std::string suffix = "-" + std::to_string(number);
                name = fitted(parts[i], NAME_MAX - suffix.size()) + suffix;
            }
            found = given.emplace(parts[i], name).first;
        }
        folder += found->second + "/";
    }
    std::set<std::string>& taken = m_taken[folder];
    // As for folders, but number and extension together form the suffix, so a long table name is
    // shortened and the extension is kept whole.
    for (unsigned number = 1;; ++number) {
        std::string suffix = number == 1 ? "" : "-" + std::to_string(number);
        suffix += '.';
        suffix += m_extension;
        const std::string name = fitted(parts.back(), NAME_MAX - suffix.size()) + suffix;
        if (taken.insert(system::lowerAsciiText(name)).second)
            return folder + name;
    }
}

// Percent-encodes each byte but letters, digits, "-", ".", "_", "~" and the "/" between folders. A
// "#" or "?" in a file name would otherwise start a fragment or a query. UTF-8 goes byte by byte:
// "é" becomes "%C3%A9". The input must not be encoded yet, as "%" is encoded too.
std::string hrefOfPath(std::string_view relativePath)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string href;
    href.reserve(relativePath.size());
    for (const char c : relativePath) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
            c == '/') {
            href += c;
        } else {
            href += '%';
            href += Hex[byte >> 4];
            href += Hex[byte & 0x0F];
        }
    }
    return href;
}

// One "../" for each folder the page lies in: "C/Data/X.html" gives "../../", a page at the root
// gives nothing. Links built on it stay relative, so the site works wherever its folder is put.
std::string upFrom(std::string_view relativePath)
{
    std::string up;
    for (const char c : relativePath)
        if (c == '/')
            up += "../";
    return up;
}

// Tells from the content, not the name, whether a file belongs to such a site: the assets by the
// mark they start with, a page by its doctype and generator line together. The doctype alone would
// match nearly all HTML files.
bool isSiteFile(std::string_view bytes)
{
    if (bytes.starts_with(siteassets::Mark) || bytes.starts_with(SearchMark))
        return true;
    // A page: the generator line stands among its first lines.
    const std::string_view start = bytes.substr(0, 512);
    return start.starts_with("<!DOCTYPE html>") && start.find(Generator) != std::string_view::npos;
}

// An id for the field's row, unique within its page: "TOTAL DUE" gives "TOTAL_DUE", a second such
// name "TOTAL_DUE-2". An HTML id may not hold white space, hence the "_". Case is kept, as ids
// differ by case, unlike the file names of pathFor().
std::string FieldAnchors::anchorFor(std::string_view fieldName)
{
    std::string base;
    for (const char c : utf8Of(fieldName)) {
        const auto byte = static_cast<unsigned char>(c);
        base += byte <= 0x20 || byte == 0x7F ? '_' : c;
    }
    if (base.empty())
        base = "field";
    std::string anchor = base;
    for (unsigned number = 2; !m_taken.insert(anchor).second; ++number)
        anchor = base + "-" + std::to_string(number);
    return anchor;
}

// renderer may be null: the pages are still written, with a notice where a diagram would stand.
SiteExport::SiteExport(OutputFiles& files, DiagramRenderer* renderer)
    : m_files(files), m_renderer(renderer)
{
    // Holds the pages' HTML one after another, so that memory need not hold the whole site until
    // end(). The system removes the file when it is closed, which the destructor does.
    m_spool = std::tmpfile();
    if (!m_spool)
        throw std::runtime_error("no temporary file can be made for the site's pages");
}

SiteExport::~SiteExport()
{
    std::fclose(m_spool);
}

// One relation as a list item for the page with index from, read from the child to the parent:
// "orders refers to customers". The links are relative to that page, so an item cannot be reused
// on another.
std::string SiteExport::relationItem(const Relation& relation, std::size_t from) const
{
    const std::string up = upFrom(m_pages[from].path);
    const auto side = [&](const std::optional<std::size_t>& index, const std::string& name,
                          const std::vector<std::string>& fields) {
        // The page's own table is set in bold, another documented one is linked, and one without a
        // page is just named. In a relation of a table with itself both sides are bold.
        std::string text;
        if (index && *index == from)
            text = "<strong>" + html(fileNameOf(name)) + "</strong>";
        else if (index)
            text = "<a href=\"" + html(up + hrefOfPath(m_pages[*index].path)) + "\">" +
                   html(fileNameOf(name)) + "</a>";
        else
            text = "<span class=\"mono\">" + html(name) +
                   "</span> <span class=\"muted\">(not "
                   "documented)</span>";
        if (!fields.empty())
            text += " (" + codeList(fields) + ")";
        return text;
    };
    std::string text = "<li>" + side(relation.child, relation.childTable, relation.childFields) +
                       " refers to " +
                       side(relation.parent, relation.parentTable, relation.parentFields);
    // A rule without text is left out, and with neither rule the item has no "; " part.
    std::string rules;
    if (const std::string update = ruleText(relation.updateRule); !update.empty())
        rules += "update " + html(update);
    if (const std::string del = ruleText(relation.deleteRule, relation.deleteRuleInferred);
        !del.empty())
        rules += (rules.empty() ? "" : ", ") + ("delete " + html(del));
    if (!rules.empty())
        text += "; " + rules;
    // An implied relation was worked out from the fields and has no declaration to name; a
    // declared one tells its kind, its name if it has one, and the file it comes from.
    if (relation.implied)
        text += " <span class=\"implied\">implied</span> <span class=\"muted\">by the field's "
                "name, type and size, not declared</span>";
    else
        text += " <span class=\"muted\">(" + html(relationKindText(relation.declaredKind)) +
                (relation.name.empty() ? "" : " " + html(relation.name)) +
                ", declared in <span class=\"mono\">" + html(fileNameOf(relation.source)) +
                "</span>)</span>";
    return text + "</li>\n";
}

// Finishes a page: the spooled HTML, then the relations, the diagram and the footer. The spool is
// read forward from where the last call stopped, so index must equal m_written, and the calls must
// go through the pages in order without a gap. diagram is ready HTML, and is dropped when the
// table has no relations.
void SiteExport::writePage(std::size_t index, const std::vector<Relation>& relations,
                           const std::string& diagram)
{
    const SpooledPage& spooled = m_pages[index];
    // The recorded length is all that marks where one page ends and the next begins in the spool.
    std::string text(spooled.bytes, '\0');
    if (!text.empty() && std::fread(text.data(), 1, text.size(), m_spool) != text.size())
        throw std::runtime_error("the temporary file of the site's pages cannot be read");
    const std::vector<const Relation*> own = relationsOf(relations, index);
    if (!own.empty()) {
        text += "<section>\n<h2>Relations</h2>\n<ul class=\"relations\">\n";
        for (const Relation* relation : own)
            text += relationItem(*relation, index);
        text += "</ul>\n" + diagram + "</section>\n";
    }
    text += "</main>\n" + footer(m_info, upFrom(spooled.path));
    std::unique_ptr<OutputFile> file = m_files.create(spooled.path);
    file->write(text);
    file->commit();
    // Counts the finished pages and so is also the index of the page that the spool stands at.
    ++m_written;
}

// Has to come before the first table(): the title, the setting for implied relations and the open
// search file are used from there on.
void SiteExport::begin(const ExportInfo& info)
{
    m_relations.setImplied(info.impliedRelations);
    m_info = info;
    // The index is written last, by end(), but its path is claimed before any page's.
    m_files.claim(std::string(SiteIndexFile));
    for (const auto& [path, bytes] :
         {std::pair{StylesheetFile, siteassets::Stylesheet}, {ScriptFile, siteassets::Script}}) {
        std::unique_ptr<OutputFile> file = m_files.create(std::string(path));
        file->write(bytes);
        file->commit();
    }
    // Stays open while table() adds its entries and is committed in end(). It is a script that
    // assigns an array, not bare JSON, so that a script element can load it.
    m_search = m_files.create(std::string(SearchFile));
    const std::string start = std::string(SearchMark) + "\nwindow.tabledocSearch = [\n";
    m_search->write(start);
    m_searchBytes += start.size();
}

// Adds one table: its page to the spool, its entry to the search index, its row to the index page
// and its counts to the totals. The order of the calls numbers the tables, and m_pages,
// m_relations, m_rows and the search index all go by that number, so each must grow by one here.
void SiteExport::table(const ExportTable& table)
{
    const Page& page = table.page;
    // place, where given, decides where the page is filed; the page still shows the table's own
    // path.
    const std::string path = m_paths.pathFor(table.place.empty() ? page.path : table.place);
    const std::string up = upFrom(path);
    const std::string href = hrefOfPath(path);
    const std::string name = html(fileNameOf(page.path));
    // What was read of the fields may stand beside the page's fields only if the table could be
    // read and its page still matches it.
    const bool fieldFacts = table.tableRead && !table.pageDiffers;

    std::string text = head(name + " \xC2\xB7 " + html(m_info.title), up);
    text += "<header class=\"top\"><nav aria-label=\"Site\"><a href=\"" + up + "index.html\">" +
            html(m_info.title) + "</a> \xE2\x80\xBA <span class=\"here\">" + html(page.path) +
            "</span></nav></header>\n<main id=\"main\">\n<h1>" + name + "</h1>\n";
    if (fileNameOf(page.path) != page.path)
        text += "<p class=\"path\">" + html(page.path) + "</p>\n";
    if (table.coverage.alias)
        text += "<p class=\"alias\"><span class=\"label\">Alias</span> " + safeHtml(page.alias) +
                "</p>\n";
    if (table.coverage.description)
        text += "<div class=\"description\"><p>" + safeHtml(page.description) + "</p></div>\n";
    else
        text += "<p class=\"muted\">No description yet.</p>\n";
    // At most one notice is shown. A table that could not be read comes first, as nothing can then
    // be said about changes to it.
    if (!table.tableRead)
        text += "<p class=\"notice\">The table could not be read (" + html(table.tableError) +
                "): this page shows what the dictionary says of it.</p>\n";
    else if (table.pageDiffers)
        text += "<p class=\"notice\">The table has changed since its page was written: the "
                "fields are those of the page. <code>tabledoc update</code> brings the "
                "dictionary up to date.</p>\n";
    text += "<section>\n<h2>Facts</h2>\n" + factsList(table) + "</section>\n";

    // The key marks of the fields, where the table has any.
    std::vector<std::string> marks;
    // After this block marks is either empty or holds an entry for each field in page order, blank
    // ones included, since the rows below pick theirs by fieldRow. A field without a mark from the
    // table's keys gets "PK" if its own facts call it a key.
    if (fieldFacts && page.facts) {
        bool any = false;
        for (const PageField& field : page.fields) {
            std::string mark = keyMarks(page.facts->keys, field.name);
            if (const data::FieldFacts* facts = fieldFactsOf(page, field);
                mark.empty() && facts && facts->key)
                mark = "PK";
            any = any || !mark.empty();
            marks.push_back(std::move(mark));
        }
        if (!any)
            marks.clear();
    }
    text += "<section>\n<h2>Fields</h2>\n<div class=\"scroll\">\n<table class=\"fields\">\n"
            "<thead><tr><th scope=\"col\" class=\"num\">#</th><th scope=\"col\">Name</th>";
    // The rows below make the same test; header and rows must agree, or the columns shift.
    if (!marks.empty())
        text += "<th scope=\"col\">Keys</th>";
    text += "<th scope=\"col\">Type</th><th scope=\"col\">Native type</th>"
            "<th scope=\"col\" class=\"num\">Size</th><th scope=\"col\" class=\"num\">Decimals"
            "</th><th scope=\"col\">Description</th></tr></thead>\n<tbody>\n";
    // An entry has no names, just positions: href, path, alias, description, then the list of
    // fields. plainText() runs before cut(), so that a cut never falls inside a tag or an entity.
    std::string search = "[" + jsString(href) + "," + jsString(page.path) + "," +
                         jsString(cut(plainText(page.alias), IndexTextBytes)) + "," +
                         jsString(cut(plainText(page.description), IndexTextBytes)) + ",[";
    // Made anew for each table, as ids need to be unique within one page only.
    FieldAnchors anchors;
    bool firstField = true;
    std::size_t fieldRow = 0;
    for (const PageField& field : page.fields) {
        const std::string anchor = anchors.anchorFor(field.name);
        const data::FieldFacts* facts = fieldFacts ? fieldFactsOf(page, field) : nullptr;
        // The id holds the anchor as it is and the link its percent-encoded form; a browser
        // decodes the fragment when it looks for the id.
        const std::string anchorHref = hrefOfPath(anchor);
        text += "<tr id=\"" + html(anchor) + "\"><td class=\"num\">" +
                std::to_string(field.number) + "</td><th scope=\"row\" class=\"name\"><a href=\"#" +
                html(anchorHref) + "\">" + html(field.name) + "</a></th>";
        if (!marks.empty())
            text += "<td class=\"marks\">" + html(marks[fieldRow]) + "</td>";
        ++fieldRow;
        text += "<td>" + std::string(typeLabel(field.type)) + "</td><td>";
        if (facts && !facts->nativeType.empty())
            text += "<abbr title=\"" + html(facts->nativeTypeName) + "\">" +
                    html(facts->nativeType) + "</abbr>";
        text += "</td><td class=\"num\">" + std::to_string(shownSize(field)) +
                "</td><td class=\"num\">" + std::to_string(field.decimals) +
                "</td><td class=\"desc\">" + safeHtml(field.description) + "</td></tr>\n";
        if (!firstField)
            search += ",";
        firstField = false;
        search += "[" + jsString(field.name) + "," +
                  jsString(cut(plainText(field.description), IndexTextBytes));
        // The anchor is added just where it differs from the name, which keeps the index small:
        // "TOTAL" has two parts, "TOTAL DUE" a third, "TOTAL_DUE". An entry without the third part
        // has its name as the anchor.
        if (anchor != utf8Of(field.name))
            search += "," + jsString(anchor);
        search += "]";
    }
    text += "</tbody>\n</table>\n</div>\n</section>\n";
    text += keysSection(page, fieldFacts);

    // Held until the relations of every table are known, which its page shows after this.
    m_files.claim(path);
    SpooledPage& spooled = m_pages.emplace_back();
    spooled.path = path;
    // writePage() reads exactly this many bytes back, so nothing else may be written to the spool.
    spooled.bytes = text.size();
    if (std::fwrite(text.data(), 1, text.size(), m_spool) != text.size())
        throw std::runtime_error("the temporary file of the site's pages cannot be written");
    m_relations.add(page, table.tableFile);

    search += "]]";
    // The comma goes before an entry, not after, so the last one leaves none behind. The test
    // works because m_totals gets this table at the very end of the method.
    const std::string entry = (m_totals.tables == 0 ? "" : ",\n") + search;
    m_search->write(entry);
    m_searchBytes += entry.size();

    const TableCoverage& coverage = table.coverage;
    std::string format;
    if (page.facts && !page.facts->format.empty())
        format = html(page.facts->version.empty() ? page.facts->format : page.facts->version);
    const std::uint64_t records = page.facts ? page.facts->recordCount : 0;
    // data-i is the row's position in the search index too, and stays true if the rows are put in
    // another order. data-v holds the bare number behind a formatted cell: 1234567 for
    // "1,234,567", and -1 for a table that could not be read, which sets it apart from an empty
    // one with 0.
    std::string row = "<tr data-i=\"" + std::to_string(m_rows.size()) +
                      "\"><td class=\"path\"><a href=\"" + html(href) + "\">" + html(page.path) +
                      "</a></td><td>" + html(cut(plainText(page.alias), IndexTextBytes)) +
                      "</td><td>" + html(cut(plainText(page.description), IndexTextBytes)) +
                      "</td><td>" + format + "</td><td class=\"num\">" +
                      std::to_string(page.fields.size()) + "</td><td class=\"num\" data-v=\"" +
                      (table.tableRead ? std::to_string(records) : std::string("-1")) + "\">" +
                      (table.tableRead ? grouped(records) : std::string("?")) +
                      "</td><td class=\"num\" data-v=\"" +
                      std::to_string(percentOf(coverage.cellsDescribed(), coverage.cells())) +
                      "\">" + percentText(coverage.cellsDescribed(), coverage.cells()) +
                      "</td></tr>\n";
    m_rows.push_back(std::move(row));
    if (!table.tableRead)
        m_unreadable.push_back("<li><a href=\"" + html(href) + "\" class=\"mono\">" +
                               html(page.path) + "</a>: " + html(table.tableError) + "</li>\n");
    m_totals.add(table);
}

// Call once, after the last table(). The steps depend on each other: the relations need all
// tables, the pages need the diagrams, and the index needs the totals, the relations and its own
// drawings.
void SiteExport::end()
{
    // Closes the array that begin() opened; with no table added it is simply empty.
    const std::string end = "\n];\n";
    m_search->write(end);
    m_searchBytes += end.size();
    m_search->commit();

    // The diagrams: of all tables on the index where that stays readable, else one a folder;
    // of each table's neighbours on its page.
    const std::vector<Relation> relations = m_relations.relations();
    // Pointers into relations, which stays unchanged until the method ends; the diagrams below
    // share them.
    std::vector<const Relation*> all;
    for (const Relation& relation : relations)
        all.push_back(&relation);
    struct Diagram
    {
        std::string title;
        std::vector<const Relation*> relations;
        std::optional<std::size_t> page; ///< the page it is drawn on; the index for none
    };
    std::vector<Diagram> diagrams;
    std::vector<std::string> tooLarge;
    if (!all.empty()) {
        // Up to 40 tables make one diagram. Beyond that a relation goes to the folder of its
        // child, the table that refers, so one that crosses folders is drawn once on the index and
        // not twice.
        if (tablesIn(all) <= MaxDiagramTables) {
            diagrams.push_back({"All tables", all, std::nullopt});
        } else {
            std::map<std::string, std::vector<const Relation*>> byFolder;
            for (const Relation* relation : all)
                byFolder[folderOfName(relation->child ? m_pages[*relation->child].path
                                                      : relation->childTable)]
                    .push_back(relation);
            // The map gives the folders in order of name. A folder that is itself over the limit
            // gets a sentence on the index in place of a diagram.
            for (auto& [folder, inFolder] : byFolder) {
                const std::string title = folder.empty() ? "The top folder" : folder;
                if (tablesIn(inFolder) <= MaxDiagramTables)
                    diagrams.push_back({title, std::move(inFolder), std::nullopt});
                else
                    tooLarge.push_back(title);
            }
        }
    }
    // The diagrams before this number belong to the index, those from it on to pages in rising
    // order. The callback given to render() tells them apart by it.
    const std::size_t indexDiagrams = diagrams.size();
    std::vector<std::optional<std::size_t>> pageDiagram(m_pages.size());
    // A table without relations, or with too many neighbours, keeps an empty pageDiagram and so
    // gets neither a drawing nor the notice that one is missing.
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        std::vector<const Relation*> own = relationsOf(relations, i);
        if (own.empty() || tablesIn(own) > MaxDiagramTables)
            continue;
        pageDiagram[i] = diagrams.size();
        diagrams.push_back({"", std::move(own), i});
    }

    std::string why;
    // The index's drawings wait here, as the index is written after the pages.
    std::vector<std::string> indexSvgs(indexDiagrams);
    // The spool turns from writing to reading here; C requires a positioning call between the two,
    // and the pages are read from the first one on.
    std::rewind(m_spool);
    // caption is put in as HTML without escaping; both callers pass fixed text.
    const auto figure = [](const std::string& svg, const std::string& caption) {
        return "<figure class=\"diagram\">\n<div class=\"scroll\">" + inlineSvg(svg) +
               "</div>\n<figcaption>" + caption + "</figcaption>\n</figure>\n";
    };
    const std::string pageCaption = "The table and those it shares a relation with; an arrow "
                                    "points to the table referred to, a dashed one is implied.";
    bool drawn = false;
    if (!diagrams.empty() && m_renderer == nullptr)
        why = "no program to lay the diagrams out was given";
    if (!diagrams.empty() && m_renderer != nullptr) {
        std::FILE* graphs = std::tmpfile();
        if (!graphs)
            throw std::runtime_error("no temporary file can be made for the site's diagrams");
        // All graphs go into one file, one after another, and are known by their place k, which is
        // also their name ("g0", "g1"). The links in a graph start from the page it will be drawn
        // on, so a table's href differs from one diagram to the next.
        for (std::size_t k = 0; k < diagrams.size(); ++k) {
            GraphLinks links;
            links.name = "g" + std::to_string(k);
            links.focus = diagrams[k].page;
            const std::string up = diagrams[k].page ? upFrom(m_pages[*diagrams[k].page].path) : "";
            links.hrefOf = [this, up](std::size_t table) {
                return up + hrefOfPath(m_pages[table].path);
            };
            const std::string graph = dotGraph(m_relations.tables(), diagrams[k].relations, links);
            // No object owns the file, so it has to be closed by hand before the exception leaves.
            if (std::fwrite(graph.data(), 1, graph.size(), graphs) != graph.size()) {
                std::fclose(graphs);
                throw std::runtime_error("the temporary file of the site's diagrams cannot be "
                                         "written");
            }
        }
        // The graphs must have left the buffer, and the position must be back at the start, before
        // the renderer reads them.
        std::fflush(graphs);
        std::rewind(graphs);
        drawn = m_renderer->render(
            graphs, diagrams.size(),
            [&](std::size_t k, std::string_view svg) {
                // Drawings for pages have to arrive in rising order, since the spool cannot go
                // back.
                if (k < indexDiagrams) {
                    indexSvgs[k] = std::string(svg);
                    return;
                }
                const std::size_t page = *diagrams[k].page;
                // Pages without a diagram that come before this one are written first, to bring
                // the spool to it. With diagrams for pages 0 and 3, the second drawing finds
                // m_written at 1, so pages 1 and 2 are written, then 3.
                while (m_written < page)
                    writePage(m_written, relations, {});
                writePage(page, relations, figure(std::string(svg), pageCaption));
            },
            why);
        std::fclose(graphs);
    }
    // What was not drawn says why.
    const std::string notDrawn =
        "<p class=\"notice\">The diagram is not drawn: " + html(why) + ".</p>\n";
    // The pages still left: all of them when nothing was drawn, else those after the last drawing.
    // One that was to have a diagram gets the notice, the others nothing. writePage() raises
    // m_written, which ends the loop.
    while (m_written < m_pages.size()) {
        const std::size_t page = m_written;
        writePage(page, relations, pageDiagram[page] ? notDrawn : std::string());
    }

    const ExportTotals& t = m_totals;
    std::string text = head(html(m_info.title), "");
    text += "<main id=\"main\">\n<h1>" + html(m_info.title) + "</h1>\n";
    text += "<p class=\"made\">Made <time datetime=\"" + html(m_info.madeAt) + "\">" +
            html(m_info.madeOn) + "</time> from ";
    for (std::size_t i = 0; i < m_info.dictionaries.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += "<span class=\"mono\">" + html(m_info.dictionaries[i]) + "</span>";
    }
    text += ".</p>\n<dl class=\"totals\">\n";
    text += "<div><dt>Tables</dt><dd>" + grouped(t.tables) + "</dd></div>\n";
    text += "<div><dt>Fields</dt><dd>" + grouped(t.fields) + "</dd></div>\n";
    text += "<div><dt>Records</dt><dd>" + grouped(t.records) + "</dd></div>\n";
    text += "<div><dt>Tables described</dt><dd>" + grouped(t.tablesDescribed) + " <small>of " +
            grouped(t.tables) + ", " + percentText(t.tablesDescribed, t.tables) +
            "</small></dd></div>\n";
    text += "<div><dt>Fields described</dt><dd>" + grouped(t.fieldsDescribed) + " <small>of " +
            grouped(t.fields) + ", " + percentText(t.fieldsDescribed, t.fields) +
            "</small></dd></div>\n</dl>\n";
    text += "<p class=\"muted\">A table counts as described when both its alias and its "
            "description are filled in.</p>\n";
    // The search box is marked hidden, so a reader without scripts is not offered a search that
    // cannot work.
    text += "<div class=\"search\" id=\"search\" role=\"search\" hidden>\n"
            "<label for=\"q\">Search tables and fields</label>\n"
            "<input id=\"q\" type=\"search\" placeholder=\"Name, alias or description\" "
            "autocomplete=\"off\" spellcheck=\"false\">\n"
            "<p class=\"status\" id=\"search-status\" aria-live=\"polite\"></p>\n"
            "<ul class=\"hits\" id=\"hits\"></ul>\n</div>\n";
    text += "<section>\n<h2>Tables</h2>\n<div class=\"scroll\">\n<table class=\"tables\" "
            "id=\"tables\">\n<thead><tr>"
            "<th scope=\"col\"><button type=\"button\">Path</button></th>"
            "<th scope=\"col\"><button type=\"button\">Alias</button></th>"
            "<th scope=\"col\"><button type=\"button\">Description</button></th>"
            "<th scope=\"col\"><button type=\"button\">Format</button></th>"
            "<th scope=\"col\" class=\"num\" data-type=\"number\"><button "
            "type=\"button\">Fields</button></th>"
            "<th scope=\"col\" class=\"num\" data-type=\"number\"><button "
            "type=\"button\">Records</button></th>"
            "<th scope=\"col\" class=\"num\" data-type=\"number\"><button "
            "type=\"button\">Described</button></th>"
            "</tr></thead>\n<tbody>\n";
    // Adds up the size of the index page as its parts are written, for m_indexBytes.
    std::size_t bytes = text.size();
    std::unique_ptr<OutputFile> file = m_files.create(std::string(SiteIndexFile));
    file->write(text);
    // Rows are written one by one and not joined into text first. The swap with an empty string
    // gives a row's memory back at once, which clear() need not do.
    for (std::string& row : m_rows) {
        file->write(row);
        bytes += row.size();
        std::string().swap(row);
    }
    text = "</tbody>\n</table>\n</div>\n</section>\n";
    if (!relations.empty()) {
        std::size_t implied = 0;
        // What is not implied is declared: 5 relations with 2 implied read "3 declared relations,
        // 2 implied by fields' names, types and sizes".
        for (const Relation& relation : relations)
            implied += relation.implied ? 1 : 0;
        text += "<section>\n<h2>Relations</h2>\n<p>" + grouped(relations.size() - implied) +
                (relations.size() - implied == 1 ? " declared relation" : " declared relations") +
                (implied == 0 ? std::string()
                              : ", " + grouped(implied) +
                                    (implied == 1 ? " implied by a field's name, type and size"
                                                  : " implied by fields' names, types and sizes")) +
                ". Each table's page lists its own.</p>\n";
        for (std::size_t k = 0; k < indexDiagrams; ++k) {
            if (indexDiagrams > 1)
                text += "<h3>" + html(diagrams[k].title) + "</h3>\n";
            // An empty drawing counts as not drawn, even if the renderer reported success.
            if (drawn && !indexSvgs[k].empty())
                text += figure(indexSvgs[k], "An arrow points to the table referred to; a dashed "
                                             "one is implied. Each table links to its page.");
            else
                text += notDrawn;
        }
        for (const std::string& folder : tooLarge)
            text += "<p class=\"muted\">" + html(folder) +
                    ": too many tables to draw in one diagram; each table's page draws its "
                    "neighbours.</p>\n";
        text += "</section>\n";
    }
    if (!m_unreadable.empty()) {
        text += "<section>\n<h2>Tables that could not be read</h2>\n<p class=\"muted\">Their "
                "pages show what the dictionary says of them.</p>\n<ul>\n";
        for (const std::string& item : m_unreadable)
            text += item;
        text += "</ul>\n</section>\n";
    }
    text += "</main>\n";
    // Deferred scripts run in the order they stand in, so the search index is loaded before the
    // script that follows it.
    text += "<script src=\"" + std::string(SearchFile) + "\" defer></script>\n<script src=\"" +
            std::string(ScriptFile) + "\" defer></script>\n";
    text += footer(m_info, "");
    file->write(text);
    bytes += text.size();
    file->commit();
    // The index page and the search index together; the stylesheet, the other script and the
    // tables' pages are not counted.
    m_indexBytes = bytes + m_searchBytes;
}

} // namespace tabledoc::doc
