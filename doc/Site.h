// The site of a dictionary: a folder that works from file:// and from any static web server,
// with an index of the tables (totals, how much is described, a sortable table, a search box
// over tables and fields), one page a table mirroring the tables' folders, one stylesheet, one
// small script and the search index. Nothing is loaded from elsewhere.
#pragma once

#include "Diagrams.h"
#include "Export.h"
#include "Relations.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::doc {

/// A file of an output folder, written in pieces and put in place whole.
class OutputFile
{
public:
    virtual ~OutputFile() = default;
    virtual void write(std::string_view bytes) = 0;
    /// Puts the file in place; nothing of it shows before.
    virtual void commit() = 0;
};

/// Where the files of an output folder go, by their paths relative to the folder (folders
/// separated by "/", every one made where it is missing).
class OutputFiles
{
public:
    virtual ~OutputFiles() = default;
    virtual std::unique_ptr<OutputFile> create(const std::string& relativePath) = 0;
    /// Says that a file will be written at the end: refuses now, as create would then, so
    /// that nothing is written before a refusal.
    virtual void claim(const std::string& relativePath) { (void)relativePath; }
};

/// The relative paths of the tables' pages in an output folder: the table's path with its
/// folders, less a root, "." and ".." (a drive letter "C:" as "C"), and the extension added:
/// "data/CUSTOMER.DBF.html". Names are made unique, ignoring letter case, against each other
/// and the reserved names, with a number added: "CUSTOMER.DBF-2.html".
class PagePaths
{
public:
    PagePaths(std::string extension, std::vector<std::string> reserved);
    std::string pathFor(std::string_view tablePath);

private:
    std::string m_extension;
    // Per folder as written, the names taken in it (folded), and the names its subfolders
    // were given.
    std::map<std::string, std::set<std::string>> m_taken;
    std::map<std::string, std::map<std::string, std::string>> m_folders;
};

/// A relative path as a URL: every byte but letters, digits, "/" and "-._~" percent-encoded.
std::string hrefOfPath(std::string_view relativePath);

/// "../" once for each folder of a relative path: the way back to the top of the output.
std::string upFrom(std::string_view relativePath);

/// The names of the site's own files, reserved in its top folder.
inline constexpr std::string_view SiteIndexFile = "index.html";
inline constexpr std::string_view SiteAssetsFolder = "assets";

/// Whether bytes are the start of a file the site writes: what it may replace in its folder.
bool isSiteFile(std::string_view bytes);

/// The id of a field's row on its table's page, unique on the page: the field's name with
/// white space as "_"; a number added where two would be the same.
class FieldAnchors
{
public:
    std::string anchorFor(std::string_view fieldName);

private:
    std::set<std::string> m_taken;
};

/// The tables' pages are held in a temporary file until the relations of all are known: each
/// page shows its table's relations and draws its neighbours, the index draws them all.
class SiteExport : public ExportSink
{
public:
    /// files and renderer must outlive the export; without a renderer no diagram is drawn,
    /// and the pages say so.
    explicit SiteExport(OutputFiles& files, DiagramRenderer* renderer = nullptr);
    ~SiteExport() override;
    void begin(const ExportInfo& info) override;
    void table(const ExportTable& table) override;
    void end() override;

    /// The bytes the index page and the search index took, for the benchmarks.
    std::size_t indexBytes() const { return m_indexBytes; }

private:
    OutputFiles& m_files;
    ExportInfo m_info;
    PagePaths m_paths{"html", {std::string(SiteIndexFile), std::string(SiteAssetsFolder)}};
    std::unique_ptr<OutputFile> m_search;
    std::size_t m_searchBytes = 0;
    std::vector<std::string> m_rows;       ///< the index's row of each table, as written
    std::vector<std::string> m_unreadable; ///< the list items of the tables not read
    ExportTotals m_totals;
    std::size_t m_indexBytes = 0;

    struct SpooledPage
    {
        std::string path;      ///< where the page goes in the folder
        std::size_t bytes = 0; ///< what it holds in the spool, up to its relations
    };
    void writePage(std::size_t index, const std::vector<Relation>& relations,
                   const std::string& diagram);
    std::string relationItem(const Relation& relation, std::size_t from) const;

    DiagramRenderer* m_renderer;
    std::FILE* m_spool = nullptr;
    std::vector<SpooledPage> m_pages;
    std::size_t m_written = 0; ///< the pages written so far, in their order
    RelationFinder m_relations;
};

} // namespace tabledoc::doc
