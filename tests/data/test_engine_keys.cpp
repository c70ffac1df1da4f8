// The companion readers as the engine's facts give them: what DbiGetTableFacts tells of a
// table's keys is what the readers read from its folder, with or without the cache a run
// shares, and the primary key's fields are marked among the fields; the relations asked for
// alone are those the facts hold.
#include "CompanionCache.h"
#include "Engine.h"
#include "TTable.h"
#include "TableKeysReader.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tabledoc::data {
namespace {

// As folder and name are joined by plain concatenation, both constants end in a slash, and so must
// each folder listed in the tests below.
const std::string Keys = std::string(TABLEDOC_FIXTURES) + "/keys/";
const std::string Pxlib = std::string(TABLEDOC_TEST_TABLES) + "/paradox/keys/";

// Opens the table anew for each call and returns its facts, so two calls for one path are two
// separate readings. Without a cache the result is the reference that the cached readings are held
// against. The cache belongs to the caller and has to outlive the call.
TableFacts factsOf(const std::string& path, CompanionCache* cache = nullptr)
{
    TTable table;
    // Set before the table is opened, so that the cache is in place by the time companion files
    // are looked for.
    table.setCompanionCache(cache);
    table.setTableName(path);
    table.open();
    TableFacts facts;
    Check(DbiGetTableFacts(table.handle(), facts));
    return facts;
}

std::vector<std::string> tagsOf(const TableKeys& keys)
{
    std::vector<std::string> tags;
    for (const IndexDefinition& index : keys.indexes)
        tags.push_back(index.file + ":" + index.tag + (index.primary ? "*" : ""));
    return tags;
}

// A short form for comparing relations: CUST of ORDERS pointing to ID of CUSTOMERS becomes
// "ORDERS->CUSTOMERS (CUST -> ID)". Rules, tags and files are left out; relationsInFull has them.
std::vector<std::string> relationsOf(const TableKeys& keys)
{
    std::vector<std::string> relations;
    for (const DeclaredRelation& r : keys.relations) {
        std::string text = r.childTable + "->" + r.parentTable + " (";
        // Child fields carry their space behind them and parent fields in front, so the arrow
        // stands between single spaces however many fields there are, as in "(A B -> C D)".
        for (const std::string& field : r.childFields)
            text += field + " ";
        text += "->";
        for (const std::string& field : r.parentFields)
            text += " " + field;
        relations.push_back(text + ")");
    }
    return relations;
}

// Reads the keys of each table twice, once through the engine and once by calling readTableKeys
// directly, and expects the same from both.
TEST(EngineKeys, FactsHoldWhatTheCompanionReadersRead)
{
    // Counts the tables with a primary key, so that the check of the field marks cannot pass
    // merely because there were no keys.
    std::size_t keyed = 0;
    for (const char* name : {"calls.dbf", "contacts.dbf", "setup.dbf", "types.dbf"}) {
        const std::string path = Keys + "infused__dbf/foxprodb/" + name;
        SCOPED_TRACE(path);
        const TableFacts facts = factsOf(path);
        // Uses the code page the engine found, so that both readings decode names alike and a
        // difference can only come from the keys.
        const TableKeys read = readTableKeys(path, facts.codePage);
        EXPECT_EQ(tagsOf(facts.keys), tagsOf(read));
        EXPECT_EQ(facts.keys.primaryKey, read.primaryKey);
        EXPECT_EQ(relationsOf(facts.keys), relationsOf(read));
        EXPECT_EQ(facts.keys.tableLongName, read.tableLongName);
        // Two empty readings would also be equal, so each of these tables must have at least one
        // index.
        EXPECT_FALSE(facts.keys.indexes.empty());
        // The readers' notes are the table's, once.
        EXPECT_TRUE(facts.keys.notes.empty());
        // A count of 0 would mean that a note was lost on its way to the table, and 2 that it was
        // added twice.
        for (const std::string& note : read.notes)
            EXPECT_EQ(std::count(facts.notes.begin(), facts.notes.end(), note), 1) << note;
        keyed += facts.keys.primaryKey.empty() ? 0 : 1;
        for (const FieldFacts& field : facts.fields) {
            // Checked in both directions: a key field without the mark fails, and so does a marked
            // field outside the key. Names are compared exactly, case included.
            const bool inKey = std::find(facts.keys.primaryKey.begin(), facts.keys.primaryKey.end(),
                                         field.name) != facts.keys.primaryKey.end();
            EXPECT_EQ(field.key, inKey) << field.name;
        }
    }
    EXPECT_GT(keyed, 0U);
}

// A table must give the same facts whatever the tables before it have left in the shared cache.
TEST(EngineKeys, CacheOfARunGivesEveryTableWhatItsOwnReadingGives)
{
    for (const std::string& folder :
         {Keys + "infused__dbf/foxprodb/", Keys + "leonhad__paradoxdriver/joins/", Pxlib,
          Keys + "generated__xbase/"}) {
        // One cache serves all tables of a folder and both passes; the next folder starts with an
        // empty one.
        CompanionCache cache;
        std::vector<std::string> names;
        // The names of all four folders in one list. Each folder has only some of them, and the
        // probe below skips the others.
        for (const char* name :
             {"calls.dbf", "contacts.dbf", "setup.dbf", "types.dbf", "fk1.db", "fk2.db", "fk3.db",
              "fk4.db", "primary.db", "ITEMS.DB", "CODES.DB", "LONE.DB", "STAFF.DBF"})
            names.push_back(name);
        // In the first pass the cache is still filling; in the second the tables meet what the
        // whole folder has left in it.
        for (int pass = 0; pass < 2; ++pass) {
            for (const std::string& name : names) {
                const std::string path = folder + name;
                // A separate opening decides whether the name counts here, so that an error from
                // factsOf below is not mistaken for an absent file and fails the test.
                TTable probe;
                probe.setTableName(path);
                try {
                    probe.open();
                } catch (const EngineError&) {
                    continue; // not in this folder
                }
                SCOPED_TRACE(path);
                const TableFacts alone = factsOf(path);
                const TableFacts shared = factsOf(path, &cache);
                EXPECT_EQ(tagsOf(shared.keys), tagsOf(alone.keys));
                EXPECT_EQ(shared.keys.primaryKey, alone.keys.primaryKey);
                EXPECT_EQ(relationsOf(shared.keys), relationsOf(alone.keys));
                // Rules and fields are compared by number only, while tags, primary key, relations
                // and notes are compared by content.
                EXPECT_EQ(shared.keys.rules.size(), alone.keys.rules.size());
                EXPECT_EQ(shared.keys.fields.size(), alone.keys.fields.size());
                EXPECT_EQ(shared.notes, alone.notes);
            }
        }
    }
}

// Every member of a relation, so that two readings compare in full.
std::vector<std::string> relationsInFull(const std::vector<DeclaredRelation>& relations)
{
    std::vector<std::string> texts;
    // The comma after each name keeps different lists apart: AB alone gives "AB,", while A and B
    // give "A,B,".
    const auto list = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names)
            text += name + ",";
        return text;
    };
    // An empty member still leaves its place between two bars, so values cannot slip from one
    // member to the next unnoticed. A member added to DeclaredRelation must be added here by hand,
    // or differences in it will not show.
    for (const DeclaredRelation& r : relations)
        texts.push_back(
            std::to_string(static_cast<int>(r.kind)) + "|" + r.name + "|" + r.parentTable + "|" +
            r.childTable + "|" + r.parentFile + "|" + r.childFile + "|" + list(r.parentFields) +
            "|" + list(r.childFields) + "|" + r.parentTag + "|" + r.childTag + "|" +
            referentialActionText(r.updateRule) + "|" + referentialActionText(r.deleteRule) + "|" +
            referentialActionText(r.insertRule) + "|" + (r.deleteRuleInferred ? "inferred" : "") +
            "|" + (r.thisTableIsParent ? "parent" : "child") + "|" + r.source);
    return texts;
}

// Gets the relations of each table in three ways: alone with the shared cache, alone without it,
// and out of the complete facts. The third is the reference for the other two.
TEST(EngineKeys, RelationsAloneAreThoseOfTheFacts)
{
    std::size_t declaring = 0;
    for (const std::string& folder :
         {Keys + "infused__dbf/foxprodb/", Keys + "leonhad__paradoxdriver/joins/", Pxlib,
          Keys + "generated__xbase/", std::string(TABLEDOC_EXAMPLES) + "/"}) {
        CompanionCache cache;
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            paths.push_back(entry.path().string());
        // The order of a directory listing is unspecified. Sorting makes the tables fill the cache
        // in the same order on every run.
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths) {
            TTable table;
            table.setCompanionCache(&cache);
            table.setTableName(path);
            try {
                table.open();
            } catch (const EngineError&) {
                continue; // a companion file, or a table the engine refuses
            }
            SCOPED_TRACE(path);
            std::vector<DeclaredRelation> shared;
            Check(DbiGetTableRelations(table.handle(), shared));
            // Not inside a try: the same path has just been opened, so a refusal now is a real
            // failure.
            TTable alone;
            alone.setTableName(path);
            alone.open();
            std::vector<DeclaredRelation> own;
            Check(DbiGetTableRelations(alone.handle(), own));
            const std::vector<std::string> expected = relationsInFull(factsOf(path).keys.relations);
            EXPECT_EQ(relationsInFull(shared), expected);
            EXPECT_EQ(relationsInFull(own), expected);
            // Counts tables and not relations, so a table that declares three of them adds 1.
            declaring += expected.empty() ? 0 : 1;
        }
    }
    // Paradox referential integrity and lookups, and the container's relations, among them.
    EXPECT_GE(declaring, 6U);
}

TEST(EngineKeys, ParadoxKeyFromTheHeaderAndItsIndex)
{
    const TableFacts facts = factsOf(Pxlib + "ITEMS.DB");
    // Compares the order as well: the same three names in another order would be a different key.
    EXPECT_EQ(facts.keys.primaryKey, (std::vector<std::string>{"Region", "Day", "Seq"}));
    // The fields of the key are credited to the table's own file, while the .PX file appears as
    // the first index and is marked primary.
    EXPECT_EQ(facts.keys.primaryKeySource, "ITEMS.DB");
    ASSERT_FALSE(facts.keys.indexes.empty());
    EXPECT_EQ(facts.keys.indexes[0].file, "ITEMS.PX");
    EXPECT_TRUE(facts.keys.indexes[0].primary);
}

} // namespace
} // namespace tabledoc::data
