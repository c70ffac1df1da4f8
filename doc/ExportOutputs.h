// The exports written as one stream or as a folder of files: JSON, and Markdown in one file
// or one file a table. The site is in Site.h, the SQL in Sql.h.
#pragma once

#include "Export.h"
#include "JsonOutput.h"
#include "Relations.h"
#include "Site.h"

#include <cstdio>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tabledoc::doc {

/// The JSON document of docs/json.md with every description and how much is described.
class JsonExport : public ExportSink
{
public:
    explicit JsonExport(std::ostream& out, bool implied = true) : m_document(out, implied) {}
    void begin(const ExportInfo& info) override;
    void table(const ExportTable& table) override;
    void end() override;

private:
    JsonDocument m_document;
};

/// Markdown that renders on GitHub and GitLab: a title, the totals and a contents list with
/// links, then a section per table (alias, description, facts, fields with their
/// descriptions). To one stream, the sections held in a temporary file until the contents
/// are known; or to a folder, README.md with the contents and one file a table.
class MarkdownExport : public ExportSink
{
public:
    explicit MarkdownExport(std::ostream& out);
    explicit MarkdownExport(OutputFiles& files);
    ~MarkdownExport() override;

    void begin(const ExportInfo& info) override;
    void table(const ExportTable& table) override;
    void end() override;

private:
    std::string anchorFor(const std::string& heading);

    std::ostream* m_out = nullptr;
    OutputFiles* m_files = nullptr;
    std::FILE* m_sections = nullptr;
    ExportInfo m_info;
    PagePaths m_paths{"md", {"README.md"}};
    std::map<std::string, unsigned> m_anchors;
    std::vector<std::string> m_contents;
    std::vector<std::string> m_unreadable;
    ExportTotals m_totals;
    RelationFinder m_relations;
};

} // namespace tabledoc::doc
