/*
 * Collects into one TableKeys record what a table's header and the files beside it say of its
 * keys, rules and relations. Each table gets its own KeysReader, which adds to m_keys step by step
 * and moves it out at the end; for dBase tables the steps must keep their order, since matching
 * keys to fields uses what earlier files supplied. The KeysFolder may be shared between tables and
 * keeps the folder survey, so that work is done once. Trouble with a companion becomes a note.
 * readKeyFiles and readDeclaredRelations put the reader behind the cursor's CompanionInput and
 * TableFacts.
 */
#include "TableKeysReader.h"

#include "CompanionCache.h"
#include "DatabaseContainer.h"
#include "Dbase7Properties.h"
#include "Formats.h"
#include "IndexFiles.h"
#include "KeyExpressions.h"
#include "KeyFiles.h"
#include "ParadoxIndexes.h"

#include <algorithm>
#include <exception>

namespace tabledoc::data {

namespace {

constexpr std::uint8_t ProductionIndexFlag = 0x01;

bool isXbaseIndexExtension(std::string_view ext)
{
    return ext == "NDX" || ext == "NTX" || ext == "IDX" || ext == "CDX" || ext == "MDX";
}

// Judges the kind found from a file's bytes, where isXbaseIndexExtension judges its name. The
// survey needs both: a file called X.IDX may turn out to hold something else.
bool isXbaseIndexKind(KeyFileKind kind)
{
    return kind == KeyFileKind::Ndx || kind == KeyFileKind::Ntx || kind == KeyFileKind::Mdx ||
           kind == KeyFileKind::Idx || kind == KeyFileKind::Cdx;
}

// Which production index byte 28 announces: FoxPro writes a .CDX, dBase IV and later a .MDX;
// a 0x03 table may come from either.
struct Announced
{
    bool cdx = false;
    bool mdx = false;
};

// Both members true means that either file satisfies the header, not that both are expected. With
// the flag set, version 0x30 gives cdx alone, 0x03 gives both and 0x8B falls through to mdx alone.
Announced announcedIndex(const TableOutline& table)
{
    if ((table.tableFlags & ProductionIndexFlag) == 0)
        return {};
    const std::uint8_t v = table.versionByte;
    if (table.isVisualFoxPro() || v == 0xF5 || v == 0xFB)
        return {true, false};
    if (v == 0x03 || v == 0x83)
        return {true, true};
    return {false, true};
}

// Keeps the closing slash, so that folderPart and namePart together give the path back:
// "data/a.dbf" splits into "data/" and "a.dbf". A bare name has an empty folder part.
std::string folderPart(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string namePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Serves one table and one call: read() and relations() both move their result out of m_keys. The
// outline, the name and the folder are held by reference and must outlive the reader.
class KeysReader
{
public:
    KeysReader(const TableOutline& table, const std::string& tableName, KeysFolder& folder)
        : m_table(table), m_tableName(tableName), m_stem(stemOf(tableName)), m_folder(folder)
    {
    }

    TableKeys read();
    /// The relations read() finds, from the files that can declare them alone.
    std::vector<DeclaredRelation> relations();

private:
    void readDbase();
    void readParadox();
    /// Reads the named file as whatever kind bids highest, into keys; false if none did.
    bool readFile(const std::string& name, TableKeys& into, const KeyFileFormat** format = nullptr);
    /// The container an earlier table of the folder read, taken as it was read; false where
    /// none was.
    bool readKnownContainer(const std::string& name);
    void readSameStemIndexes();
    const FolderSurvey& survey();
    void readOtherMdx();
    void readOtherStemIndexes();
    std::string containerName();
    void resolveIndexFields();
    bool fits(const TableKeys& index, const TableOutline& table, std::string_view stem,
              const std::vector<FieldDescription>* longNames) const;
    void note(std::string_view file, std::string_view what) { addNote(m_keys, file, what); }

    const TableOutline& m_table;
    const std::string& m_tableName;
    std::string m_stem;
    KeysFolder& m_folder;
    TableKeys m_keys;
};

// Lets the file's first bytes and its extension together choose the reader. The return value says
// whether a reader was found and run, not whether it came to the end without an error.
bool KeysReader::readFile(const std::string& name, TableKeys& into, const KeyFileFormat** format)
{
    std::string why;
    std::unique_ptr<FileBytes> bytes = m_folder.open(name, why);
    if (!bytes) {
        addNote(into, name, "the file cannot be opened (" + why + ")");
        return false;
    }
    const KeyFileFormat* detected =
        detectKeyFile(bytes->readUpTo(0, BidBytes), upperExtensionOf(name));
    // Written before the null test, so a caller also learns that no kind was found. When the file
    // cannot be opened this line is not reached, so callers set their pointer to null first.
    if (format != nullptr)
        *format = detected;
    if (detected == nullptr) {
        addNote(into, name, "the file is of no kind tabledoc reads; it is passed over");
        return false;
    }
    KeyFileInput input{*bytes, name, m_table, m_tableName, m_folder};
    try {
        detected->read(input, into);
    } catch (const std::exception& e) {
        // Nothing is rolled back: what the reader had put into the record before it threw stays
        // there, and the file still counts as read.
        addNote(into, name, std::string("the file could not be read: ") + e.what());
    }
    into.filesRead.push_back(name);
    return true;
}

bool KeysReader::readKnownContainer(const std::string& name)
{
    FileBytes unopened{std::span<const std::uint8_t>()};
    KeyFileInput input{unopened, name, m_table, m_tableName, m_folder};
    try {
        if (!readKeptContainer(input, m_keys))
            return false;
    } catch (const std::exception& e) {
        // Goes on to return true, so that readDbase does not read the container a second time
        // after this failure has been noted.
        addNote(m_keys, name, std::string("the file could not be read: ") + e.what());
    }
    m_keys.filesRead.push_back(name);
    return true;
}

// Reads the index files that share the table's stem, then compares what was seen with what the
// header announced.
void KeysReader::readSameStemIndexes()
{
    const Announced announced = announcedIndex(m_table);
    bool sawCdx = false;
    bool sawMdx = false;
    const bool container = upperExtensionOf(m_tableName) == "DBC";
    for (const std::string& name : m_folder.withStem(m_stem)) {
        const std::string ext = upperExtensionOf(name);
        // A container's own structural index is its .DCX.
        const bool structural = ext == "CDX" || (container && ext == "DCX");
        // Drops the table itself, which shares its own stem, and files of other kinds. An .INF
        // passes although it is no index, as it lists the indexes of its table.
        if (name == m_tableName || (!isXbaseIndexExtension(ext) && ext != "INF" && !structural))
            continue;
        // Set before the file is read: an index that is present but unreadable gets the note from
        // readFile, and not a second one saying that it is missing.
        sawCdx = sawCdx || structural;
        sawMdx = sawMdx || ext == "MDX";
        readFile(name, m_keys);
    }
    // Where the header may mean either kind, one of them is enough: a flagged 0x03 table with only
    // a .CDX gets no note. readKeyFiles recognises these notes by their opening words, so a change
    // of wording here must be made there too.
    if (announced.cdx && announced.mdx && !sawCdx && !sawMdx)
        note(m_tableName, "the header announces a production index, but neither " + m_stem +
                              ".MDX nor " + m_stem + ".CDX is in the folder");
    else if (announced.cdx && !announced.mdx && !sawCdx)
        note(m_tableName, "the header announces a structural index, but " + m_stem +
                              ".CDX is not in the folder");
    else if (announced.mdx && !announced.cdx && !sawMdx)
        note(m_tableName, "the header announces a production index, but " + m_stem +
                              ".MDX is not in the folder");
}

// What the folder holds beside its tables, found once for all of them: the index files
// named after no table (less those a table's .INF lists), read, with the tables their keys
// fit; the multiple indexes named after no table, with the table their header names.
const FolderSurvey& KeysReader::survey()
{
    // The first table that needs the survey pays for it; later readers on the same KeysFolder get
    // the kept one.
    if (const FolderSurvey* done = m_folder.survey())
        return *done;
    FolderSurvey survey;
    // An .MDX that shares its stem with a table is left to that table's readSameStemIndexes;
    // listing it here as well could have it read twice.
    for (const std::string& name : m_folder.withExtension("MDX")) {
        if (m_folder.hasTable(stemOf(name)))
            continue;
        std::string why;
        if (auto bytes = m_folder.open(name, why))
            if (const auto owner = mdxTableName(bytes->readUpTo(0, BidBytes)))
                survey.mdxOwners.emplace_back(name, *owner);
    }
    std::vector<std::string> claimed;
    for (const std::string& list : m_folder.withExtension("INF")) {
        std::string why;
        // The list may give an index with its folder, while the survey compares plain file names,
        // so namePart cuts the folder off. At most the first 65536 bytes of a list are looked at.
        if (auto bytes = m_folder.open(list, why))
            for (const std::string& listed : indexListNames(bytes->readUpTo(0, 65536)))
                claimed.push_back(namePart(listed));
    }
    std::vector<std::string> dbaseTables = m_folder.withExtension("DBF");
    for (const std::string& name : m_folder.withExtension("DBC"))
        dbaseTables.push_back(name);
    std::vector<std::string> indexes;
    for (const char* ext : {"NDX", "NTX", "IDX", "CDX"})
        for (std::string& name : m_folder.withExtension(ext))
            indexes.push_back(std::move(name));
    // The names were gathered extension by extension; sorting them together makes the order depend
    // on the names alone, so B.CDX comes before C.NDX.
    std::sort(indexes.begin(), indexes.end());
    for (const std::string& name : indexes) {
        // Passes over an index that some table already has a better claim to, by its stem or by an
        // .INF list, so that it is not also given out by its field names.
        if (m_folder.hasTable(stemOf(name)) ||
            std::any_of(claimed.begin(), claimed.end(),
                        [&name](const std::string& c) { return sameText(c, name); }))
            continue;
        UnnamedIndex index;
        index.file = name;
        const KeyFileFormat* format = nullptr;
        // Notes go into the index's own record here, not into m_keys. If the file is dropped they
        // vanish with it; otherwise readOtherStemIndexes copies them to each table the index fits.
        if (!readFile(name, index.definitions, &format) || format == nullptr ||
            !isXbaseIndexKind(format->kind))
            continue;
        for (const std::string& table : dbaseTables) {
            // Other tables are judged by the field names in their headers alone, hence the null
            // long names. A table whose outline cannot be had is left out of the list.
            const TableOutline* outline = m_folder.outline(table, m_table.codePage, nullptr);
            if (outline != nullptr && fits(index.definitions, *outline, stemOf(table), nullptr))
                index.fittingTables.push_back(table);
        }
        // Kept even when fittingTables is empty, because a table may still fit through long names,
        // which readOtherStemIndexes takes into account.
        survey.unnamedIndexes.push_back(std::move(index));
    }
    return m_folder.keepSurvey(std::move(survey));
}

// A multiple index under another name that says in its header it belongs to this table.
void KeysReader::readOtherMdx()
{
    // The owner in the header is compared with the table's stem, without its extension. The file's
    // own stem belongs to no table, so readSameStemIndexes has not read it already.
    for (const auto& [name, owner] : survey().mdxOwners)
        if (sameText(owner, m_stem))
            readFile(name, m_keys);
}

// Every key of the file must fit, not just one: a file with keys on NAME and CITY does not fit a
// table that has only NAME. An alias must name the table, and each field must be in its header or
// among the long names given. One miss refuses the whole file.
bool KeysReader::fits(const TableKeys& index, const TableOutline& table, std::string_view stem,
                      const std::vector<FieldDescription>* longNames) const
{
    if (index.indexes.empty())
        return false;
    for (const IndexDefinition& definition : index.indexes) {
        const ExpressionNames names = namesInExpression(definition.expression);
        // A key that names no field would otherwise pass the loops below unchecked and so fit any
        // table.
        if (names.fields.empty())
            return false;
        for (const std::string& alias : names.aliases)
            if (!aliasNamesTable(alias, stem))
                return false;
        for (const std::string& field : names.fields) {
            bool known = table.field(field) != nullptr;
            if (!known && longNames != nullptr)
                known = std::any_of(longNames->begin(), longNames->end(),
                                    [&field](const FieldDescription& d) {
                                        return !d.longName.empty() && sameText(d.longName, field);
                                    });
            if (!known)
                return false;
        }
    }
    return true;
}

// Index files named after no table of the folder belong to every table whose fields their
// keys name.
void KeysReader::readOtherStemIndexes()
{
    for (const UnnamedIndex& index : survey().unnamedIndexes) {
        // Tests again instead of looking the table up in fittingTables, since here the long names
        // in m_keys.fields count too. They must be in place by now, which is why readDbase reads
        // the container first.
        if (!fits(index.definitions, m_table, m_stem, &m_keys.fields))
            continue;
        // The tables to name in the note. If A.DBF and B.DBF both fit, the note for A.DBF speaks
        // of B.DBF, and the other way round.
        std::vector<std::string> others;
        for (const std::string& table : index.fittingTables)
            if (table != m_tableName)
                others.push_back(table);
        // Copied, not moved: the survey is shared, and the next table that fits needs the same
        // definitions.
        for (const IndexDefinition& definition : index.definitions.indexes)
            m_keys.indexes.push_back(definition);
        for (const std::string& text : index.definitions.notes)
            m_keys.notes.push_back(text);
        m_keys.filesRead.push_back(index.file);
        const std::string words =
            "the index is named after no table; its key names fields of this table";
        if (others.empty()) {
            note(index.file, words + ", so it is taken as this table's");
        } else {
            std::string list;
            for (const std::string& other : others)
                list += (list.empty() ? "" : ", ") + other;
            note(index.file, words + " and of " + list + ", so it is listed under each");
        }
    }
}

// Turns the stored link into a name to open in the folder, or an empty string when there is no
// link, it leads outside or nothing is found. The last two leave a note that shows the link as it
// is stored.
std::string KeysReader::containerName()
{
    const std::string& link = m_table.backlink;
    if (link.empty())
        return {};
    std::string path = link;
    std::replace(path.begin(), path.end(), '\\', '/');
    // Refuses absolute paths, anything with a colon such as a drive, and each form of a parent
    // step: alone, at the start, in the middle or at the end. The link "..\db\x.dbc" is refused
    // and "sub\x.dbc" goes on as "sub/x.dbc". A path like "a/../x.dbc" is refused too, although it
    // would come back to the folder.
    const bool outside = path.front() == '/' || path.find(':') != std::string::npos ||
                         path == ".." || path.rfind("../", 0) == 0 ||
                         path.find("/../") != std::string::npos ||
                         (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0);
    if (outside) {
        note(m_tableName, "the table's database container " + link +
                              " lies outside the table's folder; it is not read");
        return {};
    }
    const auto found = m_folder.find(path);
    if (!found) {
        note(m_tableName, "the table's database container " + link +
                              " is not in the folder; its descriptions are not shown");
        return {};
    }
    return *found;
}

// Works out which fields each index expression names, once all sources have added their indexes.
// The kinds not listed below keep the fields they already have.
void KeysReader::resolveIndexFields()
{
    for (IndexDefinition& index : m_keys.indexes) {
        if (index.kind != "NDX" && index.kind != "NTX" && index.kind != "MDX" &&
            index.kind != "IDX" && index.kind != "CDX")
            continue;
        const ExpressionFields found =
            fieldsOfExpression(index.expression, m_table, m_stem, &m_keys.fields);
        index.fields = found.fields;
        index.fieldsOnly = found.fieldsOnly;
        // The primary key's fields follow from its index. If its expression yields none,
        // primaryKey becomes empty and a note says why; if several indexes were marked primary,
        // the last would stand.
        if (index.primary) {
            m_keys.primaryKey = index.fields;
            if (index.fields.empty())
                note(m_keys.primaryKeySource,
                     "the primary key's expression " + index.expression +
                         " names no plain fields of the table; its fields are not listed");
        }
    }
}

// The order matters: the container comes after the table's own indexes, because its relations join
// on their tags, and before the indexes of other stems, which may be matched by long names. Fields
// are resolved last, when no more indexes can be added.
void KeysReader::readDbase()
{
    readSameStemIndexes();
    readOtherMdx();
    const std::string container = containerName();
    // A container serves many tables, so a copy kept from an earlier table is tried first and the
    // file is read only when there is none.
    if (!container.empty() && !readKnownContainer(container))
        readFile(container, m_keys);
    readOtherStemIndexes();
    if (m_table.isDbase7()) {
        try {
            readDbase7Properties(m_table, m_tableName, m_keys);
        } catch (const std::exception& e) {
            note(m_tableName, std::string("the field properties could not be read: ") + e.what());
        }
    }
    resolveIndexFields();
}

// Takes the primary key from the table's header, then reads the .PX, the secondary indexes and the
// .VAL. No expressions are resolved here, as the key is given by field position.
void KeysReader::readParadox()
{
    if (m_table.fileType == 0) {
        // Stops at whichever count ends first: a header that claims 5 key fields in a table of 3
        // lists those 3, and the note below tells of the difference.
        for (unsigned i = 0; i < m_table.keyFieldCount && i < m_table.fields.size(); ++i)
            m_keys.primaryKey.push_back(m_table.fields[i].name);
        if (m_table.keyFieldCount > m_table.fields.size())
            note(m_tableName, "the header says the key has " +
                                  std::to_string(m_table.keyFieldCount) +
                                  " fields, more than the table has");
        m_keys.primaryKeySource = m_tableName;
        if (const auto px = m_folder.find(m_stem + ".PX"))
            readFile(*px, m_keys);
        else
            note(m_tableName, "the table is keyed, but its primary index " + m_stem +
                                  ".PX is not in the folder");
    }
    for (const std::string& name : m_folder.withStem(m_stem)) {
        const std::string ext = upperExtensionOf(name);
        const auto tree = secondaryTreeExtension(ext);
        if (!tree)
            continue;
        // Read whether or not its tree is there, so the index is still listed and the note
        // explains why it is not in use.
        readFile(name, m_keys);
        if (!m_folder.find(m_stem + "." + *tree))
            note(name, "the secondary index's tree " + m_stem + "." + *tree +
                           " is not in the folder; Paradox will not use the index");
    }
    if (const auto val = m_folder.find(m_stem + ".VAL"))
        readFile(*val, m_keys);
}

TableKeys KeysReader::read()
{
    if (m_table.format == TableFormat::Paradox)
        readParadox();
    else
        readDbase();
    // The explicit move is needed, because returning a member would otherwise copy the whole
    // record.
    return std::move(m_keys);
}

// Runs just the steps of read() that can bring relations. Other finds and all notes stay in m_keys
// and are dropped with the reader, so a caller that wants the notes must use read(). A dBase table
// without a backlink gives an empty list at once.
std::vector<DeclaredRelation> KeysReader::relations()
{
    if (m_table.format == TableFormat::Paradox) {
        if (const auto val = m_folder.find(m_stem + ".VAL"))
            readFile(*val, m_keys);
    } else if (!m_table.backlink.empty()) {
        // The container's relations join on tags of the table's structural index, read
        // before it as read() does.
        readSameStemIndexes();
        const std::string container = containerName();
        if (!container.empty() && !readKnownContainer(container))
            readFile(container, m_keys);
    }
    return std::move(m_keys.relations);
}

} // namespace

// The switch has no default, so a compiler can warn when a new action is left out. NotRecorded,
// and any value outside the enumeration, ends at the last return.
const char* referentialActionText(ReferentialAction action)
{
    switch (action) {
    case ReferentialAction::Cascade:
        return "cascade";
    case ReferentialAction::Restrict:
        return "restrict";
    case ReferentialAction::Ignore:
        return "ignore";
    case ReferentialAction::NotRecorded:
        break;
    }
    return "not recorded";
}

TableKeys readTableKeys(const TableOutline& table, const std::string& tableName, KeysFolder& folder)
{
    return KeysReader(table, tableName, folder).read();
}

TableKeys readTableKeys(const TableOutline& table, const std::string& tablePath)
{
    // A listing for this one call; nothing read here is shared with other tables. It can go out of
    // scope on return, since the result is handed back by value.
    KeysFolder folder(folderPart(tablePath));
    return readTableKeys(table, namePart(tablePath), folder);
}

TableKeys readTableKeys(const std::string& tablePath, unsigned codePage)
{
    std::string why;
    const auto table = readTableOutline(tablePath, codePage, why);
    if (!table) {
        TableKeys keys;
        addNote(keys, namePart(tablePath),
                "the table's header cannot be read (" + why +
                    "), so its companion files are not read");
        return keys;
    }
    return readTableKeys(*table, tablePath);
}

namespace {

// The outline the companion readers take, from the header as the cursor read it; why says
// why there is none.
std::optional<TableOutline> outlineOf(const CompanionInput& input, const TableFacts& facts,
                                      std::string& why)
{
    const std::string& path = input.tablePath;
    if (input.header.empty()) {
        // A table held elsewhere than in its file has no companions to read.
        std::string unread;
        // The reason goes into unread and why stays empty: readKeyFiles adds no note when the
        // cursor had no header bytes.
        return readTableOutline(path, facts.codePage, unread);
    }
    // The format is already known to the cursor, so it is passed on and not guessed from the
    // bytes; whatever is not "Paradox" is read as dBase.
    const TableFormat format =
        facts.format == "Paradox" ? TableFormat::Paradox : TableFormat::Dbase;
    return outlineTableBytes(ByteView(input.header, path), facts.fileSize, facts.codePage, why,
                             format);
}

// The folder's listing that the run keeps, else one of the caller's.
KeysFolder& folderOf(const CompanionInput& input, std::optional<KeysFolder>& own)
{
    const std::string folder = folderPart(input.tablePath);
    if (input.cache != nullptr)
        return input.cache->folder(folder);
    // The listing is built inside the caller's optional, so the returned reference stays valid for
    // as long as the caller keeps it.
    return own.emplace(folder);
}

} // namespace

// Adds the companion files' findings to facts. On an early return facts gains at most a note, and
// facts.keys is left as it was.
void readKeyFiles(const CompanionInput& input, TableFacts& facts)
{
    const std::string name = namePart(input.tablePath);
    std::string why;
    const std::optional<TableOutline> outline = outlineOf(input, facts, why);
    if (!outline) {
        if (!input.header.empty())
            facts.notes.push_back(name +
                                  ": the header cannot be read for the files beside the "
                                  "table (" +
                                  why + "), so its keys and rules are not shown.");
        return;
    }
    TableKeys keys;
    try {
        std::optional<KeysFolder> own;
        keys = readTableKeys(*outline, name, folderOf(input, own));
    } catch (const std::exception& e) {
        facts.notes.push_back(name + ": the files beside the table could not be read (" + e.what() +
                              ").");
        return;
    }
    // The index reader has said already that an announced index is missing.
    const bool indexMissing = facts.index.expected && !facts.index.present;
    for (std::string& text : keys.notes) {
        // Matches by the file name and the opening words of the notes made in readSameStemIndexes
        // and readParadox, so the texts must be kept in step. "A.DBF: the header announces a
        // structural index" is dropped when the cursor has found the index missing; other notes
        // pass.
        if (indexMissing &&
            (text.starts_with(name + ": the header announces a") ||
             text.starts_with(name + ": the table is keyed, but its primary index")))
            continue;
        facts.notes.push_back(std::move(text));
    }
    // The texts were moved or dropped above; without this, emptied strings would go along into
    // facts.keys.
    keys.notes.clear();
    // Only adds key marks and never takes one away. Fields numbered 0 are left alone, and names
    // are compared without regard to ASCII case.
    for (FieldFacts& field : facts.fields)
        if (!field.key && field.number != 0)
            field.key =
                std::any_of(keys.primaryKey.begin(), keys.primaryKey.end(),
                            [&field](const std::string& key) { return sameText(key, field.name); });
    // Must follow the loop, which still reads keys.primaryKey.
    facts.keys = std::move(keys);
}

std::vector<DeclaredRelation> readDeclaredRelations(const CompanionInput& input,
                                                    const TableFacts& facts)
{
    // Only a Paradox table's validity file and a Visual FoxPro table's container declare
    // relations: any other table is done without a look at its folder.
    const bool paradox = facts.format == "Paradox";
    // The same version range as TableOutline::isVisualFoxPro, tested on the facts so that no
    // outline has to be made first.
    if (!paradox && (facts.versionByte < 0x30 || facts.versionByte > 0x32))
        return {};
    const std::string name = namePart(input.tablePath);
    try {
        std::optional<KeysFolder> own;
        KeysFolder& folder = folderOf(input, own);
        // A Paradox table without a .VAL is done here, before its header is parsed.
        if (paradox && !folder.find(std::string(stemOf(name)) + ".VAL"))
            return {};
        std::string why;
        const std::optional<TableOutline> outline = outlineOf(input, facts, why);
        if (!outline)
            return {};
        return KeysReader(*outline, name, folder).relations();
    } catch (const std::exception&) {
        // As readKeyFiles: the table keeps no relations where its folder cannot be read.
        return {};
    }
}

} // namespace tabledoc::data
