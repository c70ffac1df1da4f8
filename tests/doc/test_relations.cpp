// Relations between the tables of a run, declared and implied, and how the JSON and the
// Markdown show a table's keys, indexes, rules and the relations: on pages whose facts hold
// keys as the companion readers give them.
#include "Diagrams.h"
#include "JsonOutput.h"
#include "JsonValue.h"
#include "KeysText.h"
#include "MarkdownKeys.h"
#include "MarkdownOutput.h"
#include "Relations.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace tabledoc;
using test::JsonValue;

// The key flag is not set here: keyedPage works it out from the table's primary key, so a test
// names its keys in one place only.
data::FieldFacts fieldFacts(std::uint16_t number, const char* name, std::uint16_t type,
                            std::uint16_t size)
{
    data::FieldFacts f;
    f.number = number;
    f.name = name;
    f.logicalType = type;
    f.size = size;
    return f;
}

// A page with facts: its fields as (name, type, size), its keys as given.
doc::Page keyedPage(std::string path, std::vector<data::FieldFacts> fields, data::TableKeys keys)
{
    // The same fields go into the page twice: as the page's own rows and as records of its facts.
    // Only the copy in the facts carries the key flag, because a row has no source for it here.
    doc::Page page;
    page.path = std::move(path);
    data::TableFacts facts;
    facts.format = "Paradox";
    for (const data::FieldFacts& field : fields) {
        page.fields.push_back({field.number, field.name, field.logicalType, field.size, 0, {}});
        data::FieldFacts copy = field;
        // Names are compared exactly, letter case included, and each field of a composite key is
        // flagged like a sole one: with {"ORDER_ID", "LINE"} both of these fields of LINES get key
        // = true, while MAKER, PART and REGION stay as they were.
        for (const std::string& key : keys.primaryKey)
            copy.key = copy.key || key == field.name;
        facts.fields.push_back(copy);
    }
    // Moved only after the loop, which still reads keys.primaryKey for every field.
    facts.keys = std::move(keys);
    page.facts = std::move(facts);
    return page;
}

// An empty field list stands for an index on an expression: it gets a fixed formula, and
// fieldsOnly is false. Otherwise the expression is the first field, however many there are.
// Callers change kind, primary or filter on the index afterwards.
data::IndexDefinition index(const char* file, const char* tag, std::vector<std::string> fields,
                            bool unique)
{
    data::IndexDefinition i;
    i.file = file;
    i.kind = "CDX";
    i.tag = tag;
    i.expression = fields.empty() ? "UPPER(NAME)+STR(ID)" : fields.front();
    i.unique = unique;
    i.descending = false;
    // Must come after the expression has taken fields.front(). From here on the parameter is
    // spent, which is why fieldsOnly asks i.fields and not fields.
    i.fields = std::move(fields);
    i.fieldsOnly = !i.fields.empty();
    return i;
}

// CUSTOMER (CUST_ID key), ORDERS (ORDER_ID key, CUST_ID declared to CUSTOMER, REGION implied
// to REGIONS), REGIONS (REGION unique), LINES (ORDER_ID, LINE key; ORDER_ID declared to
// ORDERS, composite PART to PARTS which is not documented).
std::vector<doc::Page> samplePages()
{
    using data::fldINT32;
    using data::fldZSTRING;
    data::TableKeys customer;
    customer.primaryKey = {"CUST_ID"};
    // The Markdown gives this source behind the key, as in "CUST_ID (CUSTOMER.DB)".
    customer.primaryKeySource = "CUSTOMER.DB";
    // CUST_ID is unique by this index as well as by the primary key. ORDERS.CUST_ID fits it by
    // name, type and size, yet only the declared relation is expected between the two tables, with
    // no implied one beside it.
    customer.indexes.push_back(index("CUSTOMER.PX", "", {"CUST_ID"}, true));
    customer.indexes.back().primary = true;
    customer.indexes.back().kind = "PX";
    customer.tableComment = "Who buys";

    data::TableKeys orders;
    orders.primaryKey = {"ORDER_ID"};
    // The base of the other declared relations: seenFromParent and toOrders are copies of it and
    // toParts is a copy of toOrders. A value changed here, such as a rule, therefore changes their
    // expected lines too unless the copy sets it again.
    data::DeclaredRelation toCustomer;
    toCustomer.kind = data::RelationKind::ReferentialIntegrity;
    toCustomer.name = "cust";
    toCustomer.parentTable = "CUSTOMER";
    toCustomer.parentFile = "CUSTOMER.DB";
    toCustomer.childTable = "ORDERS";
    toCustomer.childFile = "ORDERS.DB";
    toCustomer.parentFields = {"CUST_ID"};
    toCustomer.childFields = {"CUST_ID"};
    toCustomer.updateRule = data::ReferentialAction::Cascade;
    toCustomer.deleteRule = data::ReferentialAction::Restrict;
    // This flag adds "(no rule stored: Paradox never cascades a delete)" after "delete restrict"
    // in the relation's line and makes delete_rule_inferred true in the JSON.
    toCustomer.deleteRuleInferred = true;
    toCustomer.source = "ORDERS.VAL";
    orders.relations.push_back(toCustomer);
    data::FieldRule qty;
    qty.field = "QTY";
    qty.required = true;
    qty.min = "1";
    qty.max = "99";
    qty.source = "ORDERS.VAL";
    orders.rules.push_back(qty);
    // Without fields this becomes the expression index UPPER(NAME)+STR(ID), which the JSON test
    // expects with null fields and the Markdown test with an empty cell after the expression.
    orders.indexes.push_back(index("ORDERS.X02", "byname", {}, false));
    // QTY alone is described, so the JSON test can set it against ORDER_ID, whose comment has to
    // be null.
    data::FieldDescription described;
    described.field = "QTY";
    described.longName = "quantity";
    described.comment = "How many";
    orders.fields.push_back(described);

    // The parent's own record of the same relation counts once.
    data::TableKeys customerWithChild = customer;
    // Only thisTableIsParent differs from the record ORDERS holds. CUSTOMER is the first page, so
    // the finder meets the relation from the parent's side first and again with ORDERS, and has to
    // give it once.
    data::DeclaredRelation seenFromParent = toCustomer;
    seenFromParent.thisTableIsParent = true;
    customerWithChild.relations.push_back(seenFromParent);

    data::TableKeys regions;
    // REGIONS has no primary key. Its unique index on a single field is what makes REGION a key
    // that ORDERS can be found to refer to.
    regions.indexes.push_back(index("REGIONS.CDX", "REGION", {"REGION"}, true));

    data::TableKeys lines;
    lines.primaryKey = {"ORDER_ID", "LINE"};
    // Keeps the rules and the inferred flag of toCustomer; the tables, fields, source and name are
    // set anew.
    data::DeclaredRelation toOrders = toCustomer;
    toOrders.parentTable = "ORDERS";
    toOrders.parentFile = "ORDERS.DB";
    toOrders.childTable = "LINES";
    toOrders.childFile = "LINES.DB";
    toOrders.parentFields = {"ORDER_ID"};
    toOrders.childFields = {"ORDER_ID"};
    toOrders.source = "LINES.VAL";
    toOrders.name = "order";
    // The child table and the source stay those of LINES. None of the pages is PARTS.DB, so this
    // relation is expected with a parent that is not found.
    data::DeclaredRelation toParts = toOrders;
    toParts.name = "part";
    toParts.parentTable = "PARTS";
    toParts.parentFile = "PARTS.DB";
    toParts.parentFields = {"MAKER", "PART"};
    toParts.childFields = {"MAKER", "PART"};
    lines.relations = {toOrders, toParts};

    return {
        keyedPage("data/CUSTOMER.DB",
                  {fieldFacts(1, "CUST_ID", fldINT32, 4), fieldFacts(2, "NAME", fldZSTRING, 30)},
                  customerWithChild),
        keyedPage("data/ORDERS.DB",
                  {fieldFacts(1, "ORDER_ID", fldINT32, 4), fieldFacts(2, "CUST_ID", fldINT32, 4),
                   fieldFacts(3, "REGION", fldZSTRING, 4), fieldFacts(4, "QTY", fldINT32, 4)},
                  orders),
        keyedPage("data/REGIONS.DB", {fieldFacts(1, "REGION", fldZSTRING, 4)}, regions),
        keyedPage("data/LINES.DB",
                  {fieldFacts(1, "ORDER_ID", fldINT32, 4), fieldFacts(2, "LINE", fldINT32, 4),
                   fieldFacts(3, "MAKER", fldZSTRING, 4), fieldFacts(4, "PART", fldZSTRING, 8),
                   // Same name as REGIONS' key, another size: nothing implied.
                   fieldFacts(5, "REGION", fldZSTRING, 6)},
                  lines),
    };
}

// Turns the relations into text in the order given, so one comparison checks their order, both
// ends, rules and origin.
std::vector<std::string> linesOf(const std::vector<doc::Relation>& relations)
{
    std::vector<std::string> lines;
    for (const doc::Relation& relation : relations)
        lines.push_back(doc::relationLine(relation));
    return lines;
}

// The finder is asked after the last page has been added, because a parent can come later than its
// child: ORDERS refers to REGIONS, which follows it. Expected are the three declared relations and
// then the implied one.
TEST(Relations, DeclaredOnceImpliedWhereNothingIsDeclared)
{
    doc::RelationFinder finder;
    // The pages live only as long as this loop, so the finder has to keep for itself whatever
    // relations() needs later.
    for (const doc::Page& page : samplePages())
        finder.add(page);
    const std::vector<doc::Relation> relations = finder.relations();
    // File names are shown in the folder of the page that declares them: the source ORDERS.VAL
    // becomes data/ORDERS.VAL.
    EXPECT_EQ(linesOf(relations),
              (std::vector<std::string>{
                  "data/ORDERS.DB (CUST_ID) refers to data/CUSTOMER.DB (CUST_ID); update cascade, "
                  "delete restrict (no rule stored: Paradox never cascades a delete); referential "
                  "integrity cust declared in data/ORDERS.VAL",
                  "data/LINES.DB (ORDER_ID) refers to data/ORDERS.DB (ORDER_ID); update cascade, "
                  "delete restrict (no rule stored: Paradox never cascades a delete); referential "
                  "integrity order declared in data/LINES.VAL",
                  "data/LINES.DB (MAKER, PART) refers to data/PARTS.DB (MAKER, PART) [not found]; "
                  "update cascade, delete restrict (no rule stored: Paradox never cascades a "
                  "delete); referential integrity part declared in data/LINES.VAL",
                  "data/ORDERS.DB (REGION) refers to data/REGIONS.DB (REGION); implied by the "
                  "field's name, type and size, not declared"}));
    ASSERT_EQ(relations.size(), 4U);
    // Parent and child are positions in the order the pages were added, here CUSTOMER and ORDERS.
    EXPECT_EQ(relations[0].parent, 0U);
    EXPECT_EQ(relations[0].child, 1U);
    EXPECT_FALSE(relations[2].parentFound());
    EXPECT_TRUE(relations[3].implied);

    // A key that is the whole key of its own table refers to no other.
    doc::RelationFinder none(false);
    for (const doc::Page& page : samplePages())
        none.add(page);
    EXPECT_EQ(none.relations().size(), 3U) << "--no-implied leaves the declared ones";
    // ORDERS, table 1, takes part in three of the four: as the child of CUSTOMER and of REGIONS
    // and as the parent of LINES. LINES to PARTS does not touch it.
    EXPECT_EQ(doc::relationsOf(relations, 1).size(), 3U);
}

TEST(Relations, ImpliedOnlyByTheSameNameTypeAndSizeAsAnotherTablesSingleKey)
{
    using data::fldINT32;
    data::TableKeys keyed;
    keyed.primaryKey = {"CODE"};
    // In a key of two fields CODE alone identifies no row, so Q offers no key to others, while its
    // own CODE is free to refer to P.
    data::TableKeys composite;
    composite.primaryKey = {"CODE", "PART"};
    data::TableKeys filtered;
    filtered.indexes.push_back(index("F.CDX", "CODE", {"CODE"}, true));
    // The filter takes this index out of the possible keys, unlike the unfiltered one on REGION in
    // samplePages: it says nothing about the rows it leaves out. So P stays the only table keyed
    // on CODE.
    filtered.indexes.back().filter = "NOT DELETED()";
    const std::vector<doc::Page> pages = {
        keyedPage("a/P.DB", {fieldFacts(1, "CODE", fldINT32, 4)}, keyed),
        keyedPage("a/Q.DB",
                  {fieldFacts(1, "CODE", fldINT32, 4), fieldFacts(2, "PART", fldINT32, 4)},
                  composite),
        keyedPage("a/F.DBF", {fieldFacts(1, "code", fldINT32, 4)}, filtered),
        keyedPage("a/W.DBF", {fieldFacts(1, "CODE", data::fldFLOAT, 8)}, {}),
    };
    doc::RelationFinder finder;
    for (const doc::Page& page : pages)
        finder.add(page);
    // Q's CODE is part of its composite key and refers to P; F's filtered index makes no key;
    // F's code (its letter case aside) refers to P; W's CODE is of another type.
    EXPECT_EQ(linesOf(finder.relations()),
              (std::vector<std::string>{
                  "a/Q.DB (CODE) refers to a/P.DB (CODE); implied by the field's name, type and "
                  "size, not declared",
                  "a/F.DBF (code) refers to a/P.DB (CODE); implied by the field's name, type and "
                  "size, not declared"}));

    // A second table keyed on CODE: which one Q and F refer to is anyone's guess.
    doc::RelationFinder ambiguous;
    for (const doc::Page& page : pages)
        ambiguous.add(page);
    // P and R now have the same single key, and both relations found above are gone. P and R do
    // not refer to each other either, since CODE is the whole key of each.
    ambiguous.add(keyedPage("a/R.DB", {fieldFacts(1, "CODE", fldINT32, 4)}, keyed));
    EXPECT_TRUE(ambiguous.relations().empty());
}

// The writer is driven in a fixed order: begin, one table call for each page, end. The text is
// parsed only after end, when the relations of all tables are in it.
TEST(Relations, JsonHasTheKeysOfEachTableAndTheRelationsOfAll)
{
    std::ostringstream out;
    doc::JsonOutput json(out);
    json.begin();
    for (const doc::Page& page : samplePages())
        json.table(page);
    json.end();
    // The checks read the parsed document and not the text, so spacing and the order of members do
    // not matter to them.
    const JsonValue document = JsonValue::parse(out.str());
    EXPECT_EQ(document["format_version"].number(), 3);
    const JsonValue& customer = document["tables"].array()[0];
    EXPECT_EQ(customer["comment"].string(), "Who buys");
    EXPECT_TRUE(customer["long_name"].isNull());
    EXPECT_EQ(customer["primary_key"].array().size(), 1U);
    EXPECT_EQ(customer["primary_key"].array()[0].string(), "CUST_ID");
    EXPECT_EQ(customer["fields"].array()[0]["key"].boolean(), true);
    const JsonValue& px = customer["indexes"].array()[0];
    EXPECT_EQ(px["file"].string(), "CUSTOMER.PX");
    EXPECT_TRUE(px["tag"].isNull());
    EXPECT_TRUE(px["primary"].boolean());
    // index() does not set candidate, and null keeps "not known" apart from false.
    EXPECT_TRUE(px["candidate"].isNull()) << "not recorded";
    EXPECT_TRUE(px["filter"].isNull());

    const JsonValue& orders = document["tables"].array()[1];
    EXPECT_TRUE(orders["primary_key"].array().size() == 1);
    const JsonValue& expression = orders["indexes"].array()[0];
    EXPECT_TRUE(expression["fields"].isNull()) << "an expression of no plain fields";
    EXPECT_FALSE(expression["fields_only"].boolean());
    const JsonValue& rule = orders["rules"].array()[0];
    EXPECT_EQ(rule["field"].string(), "QTY");
    EXPECT_TRUE(rule["required"].boolean());
    EXPECT_EQ(rule["min"].string(), "1");
    EXPECT_EQ(rule["max"].string(), "99");
    // The rule for QTY sets neither a default nor a lookup table, and what a rule does not state
    // is expected as null.
    EXPECT_TRUE(rule["default"].isNull());
    EXPECT_TRUE(rule["lookup_table"].isNull());
    // QTY is the fourth field of ORDERS. Its long name and comment come from the description in
    // the keys, which is tied to the field by name.
    const JsonValue& qty = orders["fields"].array()[3];
    EXPECT_EQ(qty["long_name"].string(), "quantity");
    EXPECT_EQ(qty["comment"].string(), "How many");
    EXPECT_TRUE(qty["caption"].isNull());
    EXPECT_TRUE(orders["fields"].array()[0]["comment"].isNull());

    // The same four relations in the same order as the finder gives them in the first test: number
    // 2 is LINES to PARTS, number 3 the implied one.
    const std::vector<JsonValue>& relations = document["relations"].array();
    ASSERT_EQ(relations.size(), 4U);
    EXPECT_EQ(relations[0]["kind"].string(), "declared");
    EXPECT_EQ(relations[0]["declared_as"].string(), "referential integrity");
    EXPECT_EQ(relations[0]["parent_table"].string(), "data/CUSTOMER.DB");
    EXPECT_EQ(relations[0]["child_table"].string(), "data/ORDERS.DB");
    EXPECT_EQ(relations[0]["update_rule"].string(), "cascade");
    EXPECT_EQ(relations[0]["delete_rule"].string(), "restrict");
    EXPECT_TRUE(relations[0]["delete_rule_inferred"].boolean());
    EXPECT_EQ(relations[0]["source"].string(), "data/ORDERS.VAL");
    EXPECT_FALSE(relations[2]["parent_found"].boolean());
    // PARTS has no page to take a path from, so it is named by its parentFile in the folder of the
    // child table.
    EXPECT_EQ(relations[2]["parent_table"].string(), "data/PARTS.DB");
    EXPECT_EQ(relations[2]["parent_fields"].array().size(), 2U);
    EXPECT_EQ(relations[3]["kind"].string(), "implied");
    EXPECT_TRUE(relations[3]["declared_as"].isNull());
    EXPECT_TRUE(relations[3]["source"].isNull());
    // With no declaration behind it, an implied relation has no kind of declaration, source or
    // rule to show.
    EXPECT_TRUE(relations[3]["update_rule"].isNull());

    // The second argument does here what RelationFinder's argument does: with false the implied
    // relation is left out and three of the four remain.
    std::ostringstream declaredOnly;
    doc::JsonOutput noImplied(declaredOnly, false);
    noImplied.begin();
    for (const doc::Page& page : samplePages())
        noImplied.table(page);
    noImplied.end();
    EXPECT_EQ(JsonValue::parse(declaredOnly.str())["relations"].array().size(), 3U);
}

// Looks for single rows and lines in the text, so the rest of the output can change without
// breaking this test.
TEST(Relations, MarkdownShowsKeysUnderTheFieldsAndDrawsTheRelations)
{
    std::ostringstream out;
    doc::MarkdownOutput markdown(out);
    markdown.begin();
    for (const doc::Page& page : samplePages())
        markdown.table(page);
    markdown.end();
    const std::string text = out.str();
    EXPECT_NE(text.find("| Order | Field name | Keys | Data type"), std::string::npos);
    // The field number tells the two CUST_ID rows apart: field 1 of CUSTOMER is its primary key,
    // field 2 of ORDERS refers to it.
    EXPECT_NE(text.find("| 1 | CUST_ID | PK | Numeric |"), std::string::npos) << text;
    EXPECT_NE(text.find("| 2 | CUST_ID | FK | Numeric |"), std::string::npos) << text;
    EXPECT_NE(text.find("**Primary key:** CUST_ID (CUSTOMER.DB)"), std::string::npos);
    EXPECT_NE(text.find("| QTY | required: yes; minimum: 1; maximum: 99 |"), std::string::npos);
    EXPECT_NE(text.find("| ORDERS.X02 | byname | UPPER(NAME)+STR(ID) |  | no | no | not "
                        "recorded |  |"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n## Relations\n"), std::string::npos);
    EXPECT_NE(text.find("```mermaid\nerDiagram\n"), std::string::npos);
    // In the diagram the dot of a file name becomes an underscore, CUSTOMER.DB giving CUSTOMER_DB.
    // A declared relation is drawn with "--", an implied one with ".." and the word "implied" in
    // its label.
    EXPECT_NE(text.find("    CUSTOMER_DB ||--o{ ORDERS_DB : \"CUST_ID\"\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("    REGIONS_DB ||..o{ ORDERS_DB : \"implied: REGION\"\n"),
              std::string::npos);
    // PARTS is drawn as a parent although it has no page, and a composite relation lists both
    // fields in one label.
    EXPECT_NE(text.find("    PARTS_DB ||--o{ LINES_DB : \"MAKER, PART\"\n"), std::string::npos);
    EXPECT_NE(text.find("        Numeric CUST_ID PK\n"), std::string::npos);
}

TEST(Relations, DotGraphLinksTheTablesAndEscapesTheirNames)
{
    std::vector<doc::Page> pages = samplePages();
    // The name holds the four characters <, &, > and ", so that the label and the tooltip each
    // show how they treat them.
    pages[0].path = "data/C<&>\"N.DB";
    doc::RelationFinder finder;
    for (const doc::Page& page : pages)
        finder.add(page);
    const std::vector<doc::Relation> relations = finder.relations();
    // These point into relations, which therefore has to stay unchanged until the graph is made.
    std::vector<const doc::Relation*> all;
    for (const doc::Relation& relation : relations)
        all.push_back(&relation);
    // The last argument pairs a function that gives a table's link by its number with the number
    // of the page's own table. Table 1 is the page's own here, so it gets no link while table 0
    // does.
    const std::string graph = doc::dotGraph(
        finder.tables(), all, {[](std::size_t i) { return "t" + std::to_string(i) + ".html"; }, 1});
    EXPECT_NE(graph.find("<B>C&lt;&amp;&gt;&quot;N.DB</B>"), std::string::npos) << graph;
    // The tooltip follows other rules than the label: <, & and > stay as they are, and the double
    // quote, which would end the string, becomes a single one.
    EXPECT_NE(graph.find("tooltip=\"data/C<&>'N.DB\""), std::string::npos) << graph;
    EXPECT_NE(graph.find("URL=\"t0.html\""), std::string::npos);
    EXPECT_EQ(graph.find("URL=\"t1.html\""), std::string::npos) << "the page's own table";
    EXPECT_NE(graph.find("(not documented)"), std::string::npos);
    EXPECT_NE(graph.find("style=dashed"), std::string::npos);
    // Only the svg element may be left to stand inside an HTML page. The ids go too, because an id
    // may occur only once in a page that can hold several graphs; the class stays.
    EXPECT_EQ(doc::inlineSvg("<?xml version=\"1.0\"?>\n<!DOCTYPE svg>\n<!-- x -->\n<svg a=\"1\">"
                             "<!-- t0 --><g id=\"page0,1_graph0\" class=\"graph\"/></svg>\n"),
              "<svg a=\"1\"><g class=\"graph\"/></svg>");
}

} // namespace
