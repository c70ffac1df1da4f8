#include "DictionaryTables.h"

#include "Ascii.h"
#include "CompanionCache.h"
#include "DictionarySource.h"
#include "Export.h"
#include "IndexPage.h"
#include "KeysText.h"
#include "OutputText.h"
#include "Paths.h"
#include "Relations.h"
#include "TTable.h"
#include "TableLookup.h"
#include "Utf8.h"

#include <climits>
#include <cstddef>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace tabledoc::core {

namespace {

// The pages' tables, found and read one after another until the run is cancelled; after that,
// every table is told cancelled without being read. One run reads the tables of every file.
class TableRun
{
public:
    /// facts: the tables are read with their companion files, each folder listed and each
    /// database container read once for the whole run.
    TableRun(const TableReading& tables, Facts facts = Facts::Skip)
        : m_tables(tables), m_facts(facts)
    {
        m_tables.table.setCompanionCache(&m_cache);
    }
    ~TableRun() { m_tables.table.setCompanionCache(nullptr); }
    TableRun(const TableRun&) = delete;
    TableRun& operator=(const TableRun&) = delete;

    /// Keeps each table's page with its facts, for the index of a split folder.
    void keepPages()
    {
        m_keepPages = true;
        m_facts = Facts::Include;
    }
    /// Each page's table read once however often it is asked for, by the path the page
    /// shows, until forget(): the import and the update after it read the same tables.
    void keepReads(bool keep)
    {
        m_keepReads = keep;
        m_reads.clear();
    }

    doc::TableReader readerFor(TableLocator& locator)
    {
        return [this, &locator](const std::string& path) {
            if (!m_keepReads)
                return read(path, locator);
            auto found = m_reads.find(path);
            if (found == m_reads.end())
                found = m_reads.emplace(path, read(path, locator)).first;
            return found->second;
        };
    }

    /// The relations the table at location declares, where it was read with its facts or its
    /// relations.
    const std::vector<data::DeclaredRelation>* relationsAt(const std::string& location) const
    {
        const auto found = m_relations.find(location);
        return found == m_relations.end() ? nullptr : &found->second;
    }

    /// The table found at location, as a table without a page is read.
    doc::TableRead readAt(const std::string& location)
    {
        doc::TableRead read;
        read.location = location;
        if (!start(location)) {
            read.error = "cancelled";
            return read;
        }
        Documented documented = documentTableFile(m_tables.table, location, facts());
        read.error = std::move(documented.error);
        read.missing = documented.status == data::Status::FileNotFound;
        if (documented.page)
            documented.page->path = system::displayText(location);
        keep(location, documented);
        read.page = std::move(documented.page);
        return read;
    }

    bool cancelled() const { return m_cancelled; }
    /// The page of the table at location, with its facts, where keepPages was asked for.
    const doc::Page* pageAt(const std::string& location) const
    {
        const auto found = m_pages.find(location);
        return found == m_pages.end() ? nullptr : &found->second;
    }

private:
    Facts facts() const { return m_facts; }

    bool start(const std::string& path)
    {
        if (!m_cancelled && m_tables.starting && !m_tables.starting(m_done, path))
            m_cancelled = true;
        if (m_cancelled)
            return false;
        ++m_done;
        return true;
    }

    void keep(const std::string& location, Documented& documented)
    {
        const std::optional<doc::Page>& page = documented.page;
        if (!page)
            return;
        if (!documented.relations.empty())
            m_relations[location] = std::move(documented.relations);
        else if (page->facts && !page->facts->keys.relations.empty())
            m_relations[location] = page->facts->keys.relations;
        if (m_keepPages)
            m_pages[location] = *page;
    }

    doc::TableRead read(const std::string& path, TableLocator& locator)
    {
        if (!start(path))
            return doc::TableRead{std::nullopt, "cancelled"};
        std::string converted;
        if (m_tables.fileName)
            converted = m_tables.fileName(path);
        const std::string& named = m_tables.fileName ? converted : path;
        // Where it mostly is first; the other places only when it is not there.
        TablePlace expected = locator.expectedPlaceOf(named);
        Documented documented = documentTableFile(m_tables.table, expected.path, facts());
        std::optional<TablePlace> elsewhere;
        if (documented.status == data::Status::FileNotFound)
            for (TablePlace& place : locator.placesOf(named)) {
                if (place.path == expected.path)
                    continue;
                documented = documentTableFile(m_tables.table, place.path, facts());
                if (documented.status != data::Status::FileNotFound) {
                    elsewhere = std::move(place);
                    break;
                }
            }
        doc::TableRead read;
        read.missing = documented.status == data::Status::FileNotFound;
        TablePlace& found = elsewhere ? *elsewhere : expected;
        read.location = std::move(found.path);
        if (!read.missing)
            read.foundNote = std::move(found.note);
        if (!documented.ok()) {
            // In the page's words: its path, then the engine's reason.
            std::string reason = doc::reasonOf(documented.error, documented.path);
            if (read.missing)
                if (const std::string hint = locator.missingHint(path); !hint.empty())
                    reason += " (" + hint + ")";
            read.error = path + ": " + reason;
        }
        keep(read.location, documented);
        read.page = std::move(documented.page);
        return read;
    }

    const TableReading& m_tables;
    Facts m_facts;
    data::CompanionCache m_cache;
    std::size_t m_done = 0;
    bool m_cancelled = false;
    bool m_keepPages = false;
    bool m_keepReads = false;
    std::unordered_map<std::string, doc::Page> m_pages;
    std::unordered_map<std::string, doc::TableRead> m_reads;
    std::unordered_map<std::string, std::vector<data::DeclaredRelation>> m_relations;
};

// A file's dictionary with the empty cells filled from its tables' own descriptions, where
// the import is asked for and fills any: the one the update then works on.
struct Imported
{
    std::optional<doc::Dictionary> filled;
    std::vector<doc::ImportedCell> cells;

    const doc::Dictionary& of(const doc::Dictionary& dictionary) const
    {
        return filled ? *filled : dictionary;
    }
};

Imported importInto(const doc::Dictionary& dictionary, const doc::TableReader& read)
{
    // The page asked for last, held until the next is asked for.
    doc::TableRead table;
    doc::DescriptionImport import =
        doc::importDescriptions(dictionary, [&](std::size_t piece) -> const doc::Page* {
            const std::string& path = dictionary.pieces[piece].page.path;
            // A path with a control character names no table the page means.
            for (const char c : path)
                if (static_cast<unsigned char>(c) < 0x20)
                    return nullptr;
            table = read(path);
            return table.page ? &*table.page : nullptr;
        });
    Imported imported;
    if (import.cells.empty())
        return imported;
    imported.filled = doc::readDictionary(std::move(import.text));
    imported.cells = std::move(import.cells);
    return imported;
}

// The pages the update added filled from their tables' own descriptions too, so that one
// update is enough. Only their cells can still be filled; the text is the plan's whole, as an
// import's always is.
void importIntoAdded(doc::UpdatePlan& plan, TableRun& run, TableLocator& locator)
{
    if (plan.count(doc::PageUpdate::State::Added) == 0)
        return;
    const doc::Dictionary updated = doc::readDictionary(plan.text);
    doc::DescriptionImport import;
    {
        doc::TableRead table;
        import = doc::importDescriptions(updated, [&](std::size_t piece) -> const doc::Page* {
            const std::string& path = updated.pieces[piece].page.path;
        for (const doc::PageUpdate& page : plan.pages)
            if (page.state == doc::PageUpdate::State::Added && page.path == path) {
                table = run.readerFor(locator)(path);
                return table.page ? &*table.page : nullptr;
            }
        return nullptr;
    });
}
if (import.cells.empty())
    return;
plan.text = std::move(import.text);
plan.imported.insert(plan.imported.end(), import.cells.begin(), import.cells.end());
} // namespace

// The relations the pages' tables declare whose parent has no page, told under the page.
void tellParentsWithoutPage(doc::CheckReport& report, const TableRun& run)
{
    doc::RelationFinder finder(false);
    for (const doc::PageCheck& page : report.pages) {
        doc::RelationTable table;
        table.name = page.path;
        table.location = page.location;
        if (const std::vector<data::DeclaredRelation>* declared = run.relationsAt(page.location))
            table.declared = *declared;
        finder.add(std::move(table));
    }
    for (const doc::Relation& relation : finder.relations()) {
        if (relation.parentFound() || !relation.childFound())
            continue;
        report.pages[*relation.child].parentsWithoutPage.push_back(
            {doc::relationLine(relation), relation.parentTable});
    }
}

// The folder a file's relative paths are taken from, and whether its new pages show paths
// from there.
struct FileFolder
{
    std::string folder;
    bool relative = true;
};

FileFolder folderOfFile(const std::string& file, const std::string& here)
{
    if (file.empty())
        return {here, false};
    return {folderOfPath(joinPaths(here, file)), true};
}

// What the coverage found, read: the tables without a page, by location.
struct Found
{
    std::vector<std::string> locations;
    std::vector<doc::TableRead> reads;
    std::vector<std::pair<std::string, std::string>> failures;
};

Found coverageOf(std::vector<std::string> documented, const std::string& dictionaryFolder,
                 const CoverageScope& scope, const std::string& here, TableRun& run)
{
    Found found;
    if (!scope.enabled)
        return found;
    CoverageRequest request;
    request.documented = std::move(documented);
    for (const std::string& folder : scope.folders)
        request.named.push_back(joinPaths(here, folder));
    request.recursive = scope.recursive;
    request.dictionaryFolder = dictionaryFolder;
    CoverageFinding finding = findUncovered(request);
    found.failures = std::move(finding.failures);
    for (std::string& location : finding.uncovered) {
        found.reads.push_back(run.readAt(location));
        found.locations.push_back(std::move(location));
    }
    return found;
}

// A table without a page, as a page of the file in folder would show it.
doc::UncoveredTable uncoveredFor(const Found& found, std::size_t i, const FileFolder& folder)
{
    doc::UncoveredTable table;
    const std::string& location = found.locations[i];
    table.path =
        system::displayText(folder.relative ? relativePath(folder.folder, location) : location);
    table.read = found.reads[i];
    table.read.location = location;
    return table;
}

// The places of the tables the dictionary has pages of, those that do not read as pages
// included: none of them is a table without a page.
template <class Pages>
std::vector<std::string> locationsOf(const Pages& pages, const std::vector<doc::TextNote>& notes,
                                     TableLocator& locator)
{
    std::vector<std::string> locations;
    for (const auto& page : pages)
        if (!page.location.empty())
            locations.push_back(page.location);
        else if (!page.path.empty())
            // A path refused for a control character is looked up by no one, yet its table
            // has this page: where it would be is not a table without a page.
            for (const TablePlace& place : locator.placesOf(page.path))
                locations.push_back(place.path);
    for (const doc::TextNote& note : notes)
        if (note.brokenPage() && !note.tablePath.empty())
            for (const TablePlace& place : locator.placesOf(note.tablePath))
                locations.push_back(place.path);
    return locations;
}

doc::UpdateOptions optionsOf(const UpdateRequest& request)
{
    doc::UpdateOptions options;
    options.renames = request.renames;
    options.dropMissing = request.dropMissing;
    return options;
}

std::string fileNameKey(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return system::lowerAsciiText(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// One file of the dictionaries, planned.
struct PlannedFile
{
    std::size_t set = 0;
    std::size_t file = 0;
    FileFolder folder;
    std::unique_ptr<TableLocator> locator;
    std::vector<std::size_t> assigned; ///< the tables without a page that go here
};

// Where a split folder's new pages go: the folder its pages mirror, worked out from a page
// whose file name is its table's, else the deepest folder common to its tables.
std::string mirroredTop(const DictionarySet& set, const std::vector<doc::UpdatePlan>& plans)
{
    std::vector<std::string> folders;
    for (std::size_t f = 0; f < plans.size(); ++f) {
        const std::string relative =
            relativePath(normalPath(joinPaths(system::currentFolder(), set.path)),
                         normalPath(joinPaths(system::currentFolder(), set.files[f].path)));
        for (const doc::PageUpdate& page : plans[f].pages) {
            if (page.location.empty())
                continue;
            folders.push_back(folderOfPath(page.location));
            const std::string mirrored = relative.substr(0, relative.rfind('.'));
            if (page.location.size() > mirrored.size() && page.location.ends_with(mirrored) &&
                page.location[page.location.size() - mirrored.size() - 1] == '/')
                return normalPath(page.location.substr(0, page.location.size() - mirrored.size()));
        }
    }
    return commonFolder(folders);
}

} // namespace tabledoc::core

std::optional<doc::UpdatePlan> planDictionaryUpdate(const doc::Dictionary& dictionary,
                                                    const TableReading& tables,
                                                    const UpdateRequest& request)
{
    const std::string here = system::currentFolder();
    const FileFolder folder = folderOfFile(tables.dictionaryFile, here);
    TableLocator locator(folder.folder, here, tables.map);
    const bool import = request.importDescriptions == ImportDescriptions::Yes;
    TableRun run(tables, import ? Facts::Include : Facts::Skip);
    // The tables read once for the import and the update after it.
    run.keepReads(import);
    const Imported imported = import ? importInto(dictionary, run.readerFor(locator)) : Imported{};
    if (run.cancelled())
        return std::nullopt;
    const doc::Dictionary& pages = imported.of(dictionary);
    doc::UpdateOptions options = optionsOf(request);
    doc::UpdatePlan plan = doc::planUpdate(pages, run.readerFor(locator), options);
    if (run.cancelled())
        return std::nullopt;
    const Found found = coverageOf(locationsOf(plan.pages, plan.notes, locator), folder.folder,
                                   request.coverage, here, run);
    if (run.cancelled())
        return std::nullopt;
    plan.imported = imported.cells;
    if (!found.locations.empty()) {
        for (std::size_t i = 0; i < found.locations.size(); ++i)
            options.uncovered.push_back(uncoveredFor(found, i, folder));
        plan = doc::planUpdate(pages, run.readerFor(locator), options);
        if (run.cancelled())
            return std::nullopt;
        plan.imported = imported.cells;
        if (import)
            importIntoAdded(plan, run, locator);
    }
    return plan;
}

std::optional<doc::UpdatePlan> planDictionaryUpdate(const doc::Dictionary& dictionary,
                                                    const TableReading& tables,
                                                    ImportDescriptions import)
{
    UpdateRequest request;
    request.importDescriptions = import;
    return planDictionaryUpdate(dictionary, tables, request);
}

std::optional<doc::CheckReport> checkDictionaryTables(const doc::Dictionary& dictionary,
                                                      const TableReading& tables,
                                                      const CoverageScope& coverage)
{
    const std::string here = system::currentFolder();
    const FileFolder folder = folderOfFile(tables.dictionaryFile, here);
    TableLocator locator(folder.folder, here, tables.map);
    // The tables are read with the relations they declare, and no other facts.
    TableRun run(tables, Facts::Relations);
    doc::CheckReport report = doc::checkDictionary(dictionary, run.readerFor(locator));
    if (run.cancelled())
        return std::nullopt;
    const Found found = coverageOf(locationsOf(report.pages, report.notes, locator), folder.folder,
                                   coverage, here, run);
    if (run.cancelled())
        return std::nullopt;
    if (!found.locations.empty()) {
        std::vector<doc::UncoveredTable> uncovered;
        for (std::size_t i = 0; i < found.locations.size(); ++i)
            uncovered.push_back(uncoveredFor(found, i, folder));
        report = doc::checkDictionary(dictionary, run.readerFor(locator), uncovered);
        if (run.cancelled())
            return std::nullopt;
    }
    tellParentsWithoutPage(report, run);
    return report;
}

DictionarySet readDictionarySet(const std::string& path)
{
    const DictionarySource source = dictionarySourceOf(path);
    DictionarySet set;
    set.path = path;
    set.folder = source.folder;
    for (const std::string& file : source.files) {
        try {
            set.files.push_back(readDictionaryFile(file));
        } catch (const DictionaryFileError& error) {
            throw DictionaryFileError(file == path ? error.what() : file + ": " + error.what());
        }
    }
    return set;
}

std::vector<const doc::UpdatePlan*> DictionariesUpdate::allPlans() const
{
    std::vector<const doc::UpdatePlan*> all;
    for (const std::vector<doc::UpdatePlan>& set : plans)
        for (const doc::UpdatePlan& plan : set)
            all.push_back(&plan);
    for (const NewPageFile& file : newFiles)
        all.push_back(&file.plan);
    return all;
}

bool DictionariesUpdate::changes() const
{
    for (const doc::UpdatePlan* plan : allPlans())
        if (plan->changes())
            return true;
    return false;
}

std::optional<DictionariesUpdate> planDictionariesUpdate(const std::vector<DictionarySet>& sets,
                                                         const TableReading& tables,
                                                         const UpdateRequest& request)
{
    const std::string here = system::currentFolder();
    const bool import = request.importDescriptions == ImportDescriptions::Yes;
    TableRun run(tables, import ? Facts::Include : Facts::Skip);
    bool anySplit = false;
    for (const DictionarySet& set : sets)
        anySplit = anySplit || set.folder;
    if (anySplit)
        run.keepPages();
    // The tables read once for the import and the update after it.
    run.keepReads(import);
    const bool several = sets.size() > 1 || (!sets.empty() && sets.front().folder);

    DictionariesUpdate update;
    std::vector<PlannedFile> files;
    // Each file's dictionary with its empty cells filled, where the import fills any.
    std::vector<std::vector<Imported>> imported(sets.size());
    std::vector<std::string> documented;
    std::vector<std::string> folders;
    const doc::UpdateOptions options = optionsOf(request);
    for (std::size_t s = 0; s < sets.size(); ++s) {
        update.plans.emplace_back();
        for (std::size_t f = 0; f < sets[s].files.size(); ++f) {
            PlannedFile planned;
            planned.set = s;
            planned.file = f;
            planned.folder = folderOfFile(sets[s].files[f].path, here);
            planned.locator =
                std::make_unique<TableLocator>(planned.folder.folder, here, tables.map);
            imported[s].push_back(
                import ? importInto(sets[s].files[f].dictionary, run.readerFor(*planned.locator))
                       : Imported{});
            const doc::Dictionary& pages = imported[s].back().of(sets[s].files[f].dictionary);
            doc::UpdatePlan plan = doc::planUpdate(pages, run.readerFor(*planned.locator), options);
            plan.imported = imported[s].back().cells;
            if (run.cancelled())
                return std::nullopt;
            if (several)
                plan.file = sets[s].files[f].path;
            const std::vector<std::string> locations =
                locationsOf(plan.pages, plan.notes, *planned.locator);
            documented.insert(documented.end(), locations.begin(), locations.end());
            folders.push_back(planned.folder.folder);
            update.plans[s].push_back(std::move(plan));
            files.push_back(std::move(planned));
        }
    }
    const Found found = coverageOf(documented, commonFolder(folders), request.coverage, here, run);
    if (run.cancelled())
        return std::nullopt;
    update.coverageFailures = found.failures;

    // A missing table's page follows a table without a page of its file name and fields,
    // where both are found once among all the dictionaries.
    std::vector<bool> taken(found.locations.size(), false);
    {
        std::unordered_map<std::string, std::vector<std::size_t>> byName;
        for (std::size_t i = 0; i < found.locations.size(); ++i)
            if (found.reads[i].page)
                byName[fileNameKey(found.locations[i])].push_back(i);
        struct Missing
        {
            std::size_t file, page;
        };
        std::unordered_map<std::string, std::vector<Missing>> missing;
        for (std::size_t p = 0; p < files.size(); ++p) {
            const doc::UpdatePlan& plan = update.plans[files[p].set][files[p].file];
            for (std::size_t i = 0; i < plan.pages.size(); ++i)
                if (plan.pages[i].missing)
                    missing[fileNameKey(plan.pages[i].path)].push_back({p, i});
        }
        for (const auto& [name, pages] : missing) {
            const auto candidates = byName.find(name);
            if (pages.size() != 1 || candidates == byName.end() || candidates->second.size() != 1)
                continue;
            const PlannedFile& file = files[pages.front().file];
            const doc::Dictionary& dictionary =
                imported[file.set][file.file].of(sets[file.set].files[file.file].dictionary);
            std::size_t pageNumber = 0;
            for (const doc::DictionaryPiece& piece : dictionary.pieces) {
                if (piece.kind != doc::DictionaryPiece::Kind::Page)
                    continue;
                if (pageNumber++ != pages.front().page)
                    continue;
                const std::size_t table = candidates->second.front();
                if (doc::sameFields(piece.page, *found.reads[table].page)) {
                    files[pages.front().file].assigned.push_back(table);
                    taken[table] = true;
                }
                break;
            }
        }
    }
    // The others go where the last page of their folder is, else to the first dictionary: into
    // a file, or as a page file of their own into a split folder.
    std::vector<std::pair<std::size_t, std::size_t>> newPages; // the set, the table
    for (std::size_t i = 0; i < found.locations.size(); ++i) {
        if (taken[i])
            continue;
        const std::string folder = folderOfPath(found.locations[i]);
        std::optional<std::size_t> last;
        for (std::size_t p = 0; p < files.size(); ++p)
            for (const doc::PageUpdate& page : update.plans[files[p].set][files[p].file].pages)
                if (!page.location.empty() && folderOfPath(page.location) == folder)
                    last = p;
        if (!last && !files.empty())
            last = 0;
        if (!last)
            continue;
        if (sets[files[*last].set].folder)
            newPages.emplace_back(files[*last].set, i);
        else
            files[*last].assigned.push_back(i);
    }

    // The files that take tables are planned again with them.
    for (PlannedFile& file : files) {
        if (file.assigned.empty())
            continue;
        doc::UpdateOptions again = options;
        for (const std::size_t i : file.assigned)
            again.uncovered.push_back(uncoveredFor(found, i, file.folder));
        const Imported& filled = imported[file.set][file.file];
        doc::UpdatePlan plan =
            doc::planUpdate(filled.of(sets[file.set].files[file.file].dictionary),
                            run.readerFor(*file.locator), again);
        if (run.cancelled())
            return std::nullopt;
        plan.file = update.plans[file.set][file.file].file;
        plan.imported = filled.cells;
        if (import)
            importIntoAdded(plan, run, *file.locator);
        update.plans[file.set][file.file] = std::move(plan);
    }

    // A split folder's new pages: named as its pages are, linking to its index.
    std::vector<std::unique_ptr<MirroredNames>> names(sets.size());
    for (const auto& [s, i] : newPages) {
        const DictionarySet& set = sets[s];
        if (!names[s]) {
            std::vector<std::string> reserved = {SplitIndexName};
            const std::string top = normalPath(joinPaths(here, set.path));
            for (const DictionaryFile& page : set.files)
                reserved.push_back(relativePath(top, normalPath(joinPaths(here, page.path))));
            names[s] = std::make_unique<MirroredNames>(mirroredTop(set, update.plans[s]), "html",
                                                       reserved);
        }
        NewPageFile& file = update.newFiles.emplace_back();
        file.set = s;
        file.name = names[s]->nameFor(found.locations[i]);
        file.plan.file = set.path + (set.path.ends_with('/') ? "" : "/") + file.name;
        const FileFolder folder{folderOfPath(joinPaths(joinPaths(here, set.path), file.name)),
                                true};
        doc::UncoveredTable table = uncoveredFor(found, i, folder);
        if (!table.read.page) {
            file.plan.unreadableUncovered.push_back(std::move(table));
            continue;
        }
        doc::Page page = *table.read.page;
        page.path = table.path;
        page.facts.reset();
        page.indexLink = upToTop(file.name) + SplitIndexName;
        file.plan.text = doc::renderPage(page);
        doc::PageUpdate& added = file.plan.pages.emplace_back();
        added.state = doc::PageUpdate::State::Added;
        added.path = table.path;
        added.newLength = file.plan.text.size();
        added.location = table.read.location;
        added.fields = page.fields.size();
        if (import) {
            TableLocator locator(folder.folder, here, tables.map);
            importIntoAdded(file.plan, run, locator);
        }
    }

    // The indexes of the split folders, as their pages will be.
    update.indexes.resize(sets.size());
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const DictionarySet& set = sets[s];
        if (!set.folder)
            continue;
        const std::string top = normalPath(joinPaths(here, set.path));
        std::map<std::string, doc::Page> entries; // by page file, in the order of their names
        std::map<std::string, std::string> shown;
        const auto enter = [&](const std::string& file, const doc::UpdatePlan& plan) {
            const doc::Dictionary pages = doc::readDictionary(plan.text);
            for (const doc::DictionaryPiece& piece : pages.pieces) {
                if (piece.kind != doc::DictionaryPiece::Kind::Page)
                    continue;
                const std::string relative = relativePath(top, normalPath(joinPaths(here, file)));
                std::string location;
                for (const doc::PageUpdate& page : plan.pages)
                    if (page.path == piece.page.path)
                        location = page.location;
                const doc::Page* read = location.empty() ? nullptr : run.pageAt(location);
                doc::Page page = read ? *read : doc::pageOfRead(piece.page);
                page.path = piece.page.path;
                entries[relative] = std::move(page);
                shown[relative] = location.empty()
                                      ? piece.page.path
                                      : system::displayText(relativePath(top, location));
                break;
            }
        };
        for (std::size_t f = 0; f < set.files.size(); ++f)
            enter(set.files[f].path, update.plans[s][f]);
        for (const NewPageFile& file : update.newFiles)
            if (file.set == s)
                enter(file.plan.file, file.plan);
        std::ostringstream index;
        doc::IndexPage writer(index);
        writer.begin();
        for (const auto& [file, page] : entries)
            writer.table(page, file, shown[file]);
        writer.end();
        update.indexes[s] = index.str();
    }
    return update;
}

std::optional<DictionariesCheck> checkDictionaries(const std::vector<DictionarySet>& sets,
                                                   const TableReading& tables,
                                                   const CoverageScope& coverage)
{
    const std::string here = system::currentFolder();
    // The tables are read with the relations they declare, and no other facts.
    TableRun run(tables, Facts::Relations);
    const bool several = sets.size() > 1 || (!sets.empty() && sets.front().folder);
    std::vector<doc::CheckReport> reports;
    std::vector<std::string> names;
    std::vector<FileFolder> fileFolders;
    std::vector<std::unique_ptr<TableLocator>> locators;
    std::vector<const doc::Dictionary*> dictionaries;
    std::vector<std::string> documented;
    std::vector<std::string> folders;
    for (const DictionarySet& set : sets)
        for (const DictionaryFile& file : set.files) {
            fileFolders.push_back(folderOfFile(file.path, here));
            locators.push_back(
                std::make_unique<TableLocator>(fileFolders.back().folder, here, tables.map));
            reports.push_back(
                doc::checkDictionary(file.dictionary, run.readerFor(*locators.back())));
            if (run.cancelled())
                return std::nullopt;
            names.push_back(several ? file.path : std::string());
            dictionaries.push_back(&file.dictionary);
            const std::vector<std::string> locations =
                locationsOf(reports.back().pages, reports.back().notes, *locators.back());
            documented.insert(documented.end(), locations.begin(), locations.end());
            folders.push_back(fileFolders.back().folder);
        }
    const Found found =
        coverageOf(std::move(documented), commonFolder(folders), coverage, here, run);
    if (run.cancelled())
        return std::nullopt;
    DictionariesCheck check;
    check.coverageFailures = found.failures;
    std::vector<doc::UncoveredTable> uncovered;
    for (std::size_t i = 0; i < found.locations.size(); ++i)
        uncovered.push_back(uncoveredFor(
            found, i, fileFolders.empty() ? FileFolder{here, false} : fileFolders.front()));
    // Where the update would point a missing table's page, told of that page.
    if (!uncovered.empty())
        for (std::size_t r = 0; r < reports.size(); ++r) {
            const bool missing =
                std::any_of(reports[r].pages.begin(), reports[r].pages.end(),
                            [](const doc::PageCheck& page) { return page.missing; });
            if (!missing)
                continue;
            std::vector<doc::UncoveredTable> fromFile;
            for (std::size_t i = 0; i < found.locations.size(); ++i)
                fromFile.push_back(uncoveredFor(found, i, fileFolders[r]));
            reports[r] =
                doc::checkDictionary(*dictionaries[r], run.readerFor(*locators[r]), fromFile);
            if (run.cancelled())
                return std::nullopt;
        }
    check.report = doc::mergedReport(std::move(reports), names, std::move(uncovered));
    tellParentsWithoutPage(check.report, run);
    return check;
}

doc::TableReader engineTableReader(data::PasswordKeeper& passwords)
{
    // One table component for every page, as a run of the document command has.
    auto table = std::make_shared<data::TTable>();
    table->setPasswords(&passwords);
    return [table](const std::string& path) {
        Documented documented = documentTableFile(*table, path);
        return doc::TableRead{std::move(documented.page), std::move(documented.error)};
    };
}

} // namespace tabledoc::core
