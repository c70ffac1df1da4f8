// One run of the exports over arbitrary bytes read as a dictionary, shared by the fuzzer and
// its replay: every page through the site, Markdown, JSON and the three SQL dialects, with
// no table read. Beyond "no crash", it holds the outputs to what keeps a description from
// acting: the HTML of a description opens no element but the kept ones, and an SQL string
// holds no quote that ends it early.
#pragma once

#include "ExportOutputs.h"
#include "SafeMarkup.h"
#include "Site.h"
#include "Sql.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace tabledoc::fuzz {

inline void requireExport(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "export fuzz check failed: %s\n", what);
        std::abort();
    }
}

// Every "<" of a description's HTML starts one of the kept tags.
inline bool onlyKeptTags(const std::string& html)
{
    static constexpr std::string_view Kept[] = {"<b>",    "</b>",    "<i>",      "</i>",
                                                "<em>",   "</em>",   "<strong>", "</strong>",
                                                "<code>", "</code>", "<br>",     "</a>"};
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        const std::string_view rest = std::string_view(html).substr(at);
        bool known = false;
        for (const std::string_view tag : Kept)
            known = known || rest.starts_with(tag);
        if (!known && rest.starts_with("<a href=\"")) {
            std::string scheme(rest.substr(9, 7));
            for (char& c : scheme)
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            known = scheme.starts_with("http:") || scheme.starts_with("https:") ||
                    scheme.starts_with("mailto:");
        }
        if (!known)
            return false;
    }
    return true;
}

// A string literal as the dialects write it: a quote, then pairs of quotes or other bytes,
// then a quote at the very end.
inline bool closedOnlyAtTheEnd(const std::string& literal)
{
    std::size_t at = literal.find('\'');
    if (at == std::string::npos || literal.back() != '\'')
        return false;
    for (++at; at + 1 < literal.size(); ++at)
        if (literal[at] == '\'') {
            if (literal[at + 1] != '\'')
                return false;
            ++at;
        }
    return at == literal.size() - 1;
}

class MemoryFiles : public doc::OutputFiles
{
public:
    std::unique_ptr<doc::OutputFile> create(const std::string&) override
    {
        return std::make_unique<File>();
    }

private:
    class File : public doc::OutputFile
    {
    public:
        void write(std::string_view) override {}
        void commit() override {}
    };
};

inline void runExportOnce(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ostringstream json, markdown, postgresql, sqlite, mysql;
    MemoryFiles files;
    doc::JsonExport jsonExport(json);
    doc::MarkdownExport markdownExport(markdown);
    doc::SqlExport postgresqlExport(postgresql, doc::SqlDialect::PostgreSql);
    doc::SqlExport sqliteExport(sqlite, doc::SqlDialect::Sqlite);
    doc::SqlExport mysqlExport(mysql, doc::SqlDialect::MySql);
    doc::SiteExport site(files);
    doc::ExportSink* sinks[] = {&jsonExport,   &markdownExport, &postgresqlExport,
                                &sqliteExport, &mysqlExport,    &site};
    doc::ExportInfo info;
    info.title = "fuzz";
    for (doc::ExportSink* sink : sinks)
        sink->begin(info);
    doc::forEachPage(bytes, [&](const doc::ReadPage& read) {
        doc::ExportTable table;
        table.page = doc::pageOfRead(read);
        table.coverage = doc::coverageOf(table.page);
        table.tableError = "not read";
        for (const std::string* cell : {&table.page.alias, &table.page.description}) {
            requireExport(onlyKeptTags(doc::safeHtml(*cell)),
                          "a description's HTML keeps to the subset");
            for (const doc::SqlDialect dialect :
                 {doc::SqlDialect::PostgreSql, doc::SqlDialect::Sqlite, doc::SqlDialect::MySql})
                requireExport(closedOnlyAtTheEnd(doc::sqlString(dialect, doc::plainText(*cell))),
                              "an SQL string ends only where it should");
        }
        for (const doc::PageField& field : table.page.fields)
            requireExport(onlyKeptTags(doc::safeHtml(field.description)),
                          "a field description's HTML keeps to the subset");
        for (doc::ExportSink* sink : sinks)
            sink->table(table);
    });
    for (doc::ExportSink* sink : sinks)
        sink->end();
}

} // namespace tabledoc::fuzz
