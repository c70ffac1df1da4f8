// The companion readers on real files: indexes, validity files and database containers
// published by other software (tests/fixtures/keys, see SOURCES.md) and keyed Paradox tables
// written by pxlib (tests/tables/paradox/keys, see NOTES.md). The expected definitions were
// read from the files with xxd and a few lines of Python, not from these readers.
#include "TableKeysReader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tabledoc::data {
namespace {

// TABLEDOC_FIXTURES has to expand to something std::string can be built from, and the closing
// slash is part of the constant, so a case appends its folder and file name directly. The name
// found there keeps its letter case, which matters on file systems that tell cases apart.
const std::string Keys = std::string(TABLEDOC_FIXTURES) + "/keys/";
const std::string Pxlib = std::string(TABLEDOC_TEST_TABLES) + "/paradox/keys/";

// Turns a three-state flag into one word. "-" means the file does not record the property, which
// is a different finding from a recorded "no": a CodeBase tag gives c:no, while an NDX index gives
// c:-.
std::string flag(const RecordedFlag& value)
{
    // Presence is tested first, because the value may be dereferenced only when there is one.
    return !value ? "-" : *value ? "yes" : "no";
}

// Joins names with a comma and no blank, so L_NAME and F_NAME become "L_NAME,F_NAME" and an empty
// list becomes an empty text. The order of the input is kept, since the order of the fields in a
// composite key is part of its definition.
std::string list(const std::vector<std::string>& names)
{
    std::string text;
    // The separator depends on whether any text has been gathered so far, not on the position. An
    // empty name at the front would therefore leave no comma behind it.
    for (const std::string& name : names)
        text += (text.empty() ? "" : ",") + name;
    return text;
}

// One line per index: file tag "expression" for "filter" unique descending candidate
// [fields] and the rest where set.
std::string line(const IndexDefinition& i)
{
    // A missing tag is written as "-" so that the words after it keep their places. The expression
    // goes between quotes unescaped; a filter is treated the same way, which is why expected lines
    // can hold quotes within quotes, as in the AUDIO tag of rooms.cdx.
    std::string text =
        i.file + " " + i.kind + " " + (i.tag.empty() ? "-" : i.tag) + " \"" + i.expression + "\"";
    if (!i.filter.empty())
        text += " for \"" + i.filter + "\"";
    // These three flags are printed even when unset, so each expected line also pins what the file
    // leaves open. A Paradox secondary index must read u:-, and a reader that reported u:no
    // instead would fail the case.
    text += " u:" + flag(i.unique) + " d:" + flag(i.descending) + " c:" + flag(i.candidate) + " [" +
            list(i.fields) + "]";
    // The word separates a key made of bare fields from one that computes something. The
    // container's own index has STR(parentid) in its key, so its fields are listed but the word is
    // absent.
    if (i.fieldsOnly)
        text += " plain";
    // The condition asks whether the flag is recorded, not whether it is true. A recorded no would
    // still print case:no, and only an unset flag leaves the word out.
    if (i.caseSensitive)
        text += " case:" + flag(i.caseSensitive);
    // Presence decides here too: the unmaintained index of case.db appears as maintained:no, while
    // formats that record nothing about maintenance show no word at all.
    if (i.maintained)
        text += " maintained:" + flag(i.maintained);
    if (i.primary)
        text += " primary";
    return text;
}

// Writes one validity rule as the field name, whether a value is required, and then the
// constraints that hold text. A rule without a field name applies to the whole record and is shown
// as "(row)".
std::string line(const FieldRule& r)
{
    std::string text = (r.field.empty() ? "(row)" : r.field) + " req:" + flag(r.required);
    // The order of this table is the order of the words in the expected lines, so moving an entry
    // breaks every case that has both of the swapped parts. The pointers refer to members of r,
    // which outlives the loop, and spare copying the strings.
    const std::pair<const char*, const std::string*> parts[] = {
        {"min", &r.min},
        {"max", &r.max},
        {"default", &r.defaultValue},
        {"picture", &r.picture},
        {"lookup", &r.lookupTable},
        {"rule", &r.ruleExpression},
        {"message", &r.message},
    };
    // Empty parts are skipped, so a line cannot tell an absent value from an empty one. A field
    // with only a default reads "CALL_ID req:- default:newid()".
    for (const auto& [name, value] : parts)
        if (!value->empty())
            text += std::string(" ") + name + ":" + *value;
    return text;
}

// Writes one relation with the parent left of the arrow and the child right of it, whichever table
// was read. Both ends of a relation therefore give the same text up to the last word: fk4.db and
// two.db list the same reference, one "as child", the other "as parent".
std::string line(const DeclaredRelation& r)
{
    // The numeric value of the kind is the index into this array. The words must stand in the
    // order of the enumerators, and a new kind needs its word at the matching position.
    static const char* const Kinds[] = {"ri", "lookup", "persistent"};
    std::string text = std::string(Kinds[static_cast<int>(r.kind)]) + " " +
                       (r.name.empty() ? "-" : r.name) + " " + r.parentTable + "(" + r.parentFile +
                       ")[" + list(r.parentFields) + "] <- " + r.childTable + "(" + r.childFile +
                       ")[" + list(r.childFields) + "]";
    // The asterisk marks a delete rule that was inferred instead of read from the file. Paradox
    // references show it as "delete:restrict*", and their cases also expect a note saying that the
    // validity file stores no such rule. Starting from a std::string makes each + a string
    // concatenation, not arithmetic on character pointers.
    text += std::string(" update:") + referentialActionText(r.updateRule) +
            " delete:" + referentialActionText(r.deleteRule) + (r.deleteRuleInferred ? "*" : "") +
            " insert:" + referentialActionText(r.insertRule);
    // One tag is enough to print the pair, and the slash keeps the sides apart: a relation with
    // only a child tag would show nothing before the slash.
    if (!r.parentTag.empty() || !r.childTag.empty())
        text += " tags:" + r.parentTag + "/" + r.childTag;
    text += r.thisTableIsParent ? " as parent" : " as child";
    return text;
}

// Writes what is known about one field beyond its type: the name, then each descriptive text that
// is set, in the order of the table below. Two set parts give, for example, "CONTACT_TY
// long:contact_type_id default:newid()".
std::string line(const FieldDescription& d)
{
    std::string text = d.field;
    const std::pair<const char*, const std::string*> parts[] = {
        {"long", &d.longName},        {"comment", &d.comment}, {"caption", &d.caption},
        {"default", &d.defaultValue}, {"mask", &d.inputMask},  {"format", &d.format},
    };
    for (const auto& [name, value] : parts)
        if (!value->empty())
            text += std::string(" ") + name + ":" + *value;
    return text;
}

// Formats a whole list, with the element type choosing the overload of line. A new overload
// belongs above this template: the overloads live in an unnamed namespace, where
// argument-dependent lookup does not find them for types declared outside it, so only those
// already declared at this point are seen.
template <typename T>
std::vector<std::string> lines(const std::vector<T>& items)
{
    std::vector<std::string> out;
    // The order of the items is kept, so the comparisons below also fix the order in which the
    // reader delivers its results.
    for (const T& item : items)
        out.push_back(line(item));
    return out;
}

// One table and everything its companion files should yield. The cases fill the members by
// position, and six of the seven have the same type, so a list put in the wrong place still
// compiles and shows up only as a failing test. Empty braces are an expectation too: the reader
// must report nothing of that sort.
struct TableCase
{
    // Full path of the table itself, never of an index; the reader has to find the companions in
    // the folder from it.
    std::string table;
    std::vector<std::string> indexes;
    // Plain field names in key order, not formatted lines. It stays empty where an index is merely
    // a candidate, as for CALL_ID in calls.dbf.
    std::vector<std::string> primaryKey;
    std::vector<std::string> rules;
    std::vector<std::string> relations;
    // Holds only the fields for which a description is expected, not the full structure of the
    // table: calls.dbf lists CALL_ID alone, although CONTACT_ID is a field of it as well.
    std::vector<std::string> fields;
    /// Each note must hold one of these, in order; no other note may be there.
    std::vector<std::string> notes;
};

// Gives the table of cases, in which the position is the test parameter and becomes part of the
// test's name. Appending a case leaves the existing numbers alone; inserting one shifts those
// behind it, which matters to anyone who selects tests by number.
const std::vector<TableCase>& cases()
{
    // A local static is built on the first call, so the list is complete for whoever asks first.
    // It uses Keys and Pxlib, which are defined earlier in the same file and so are initialised
    // before anything further down could call this during start-up.
    static const std::vector<TableCase> all = {
        // CodeBase: a descending tag, unique tags, a FOR filter (keys.md §3.5).
        {Keys + "MPSystemsServices__CodeBase-for-DBF/DATA/EXAMPLE.DBF",
         {"EXAMPLE.CDX CDX CLASS_LIST \"grade\" u:no d:yes c:no [GRADE] plain",
          "EXAMPLE.CDX CDX ID \"student_id\" u:yes d:no c:no [STUDENT_ID] plain",
          "EXAMPLE.CDX CDX NAME \"l_name+f_name\" u:yes d:no c:no [L_NAME,F_NAME] plain",
          "EXAMPLE.CDX CDX NOTDELETED \"l_name+f_name\" for \".NOT.DELETED()\" u:no d:no c:no "
          "[L_NAME,F_NAME] plain"},
         {},
         {},
         {},
         {},
         {}},
        // An expression padded with blanks in its pool.
        {Keys + "MPSystemsServices__CodeBase-for-DBF/DATA/CLASSES.DBF",
         {"CLASSES.CDX CDX CODE_TAG \"CODE\" u:no d:no c:no [CODE] plain"},
         {},
         {},
         {},
         {},
         {}},
        // DBD-XBase: FOR filters calling functions; the key is still plain.
        {Keys + "incubus__DBD-XBase/t/rooms.dbf",
         {"rooms.cdx CDX AUDIO \"roomname\" for \"TRIM(UPPER(facility))==\"AUDIO\"\" u:no d:no "
          "c:no [ROOMNAME] plain",
          "rooms.cdx CDX FACILITY \"facility\" u:no d:no c:no [FACILITY] plain",
          "rooms.cdx CDX FILM \"roomname\" for \"TRIM(UPPER(facility))==\"FILM\"\" u:no d:no "
          "c:no [ROOMNAME] plain",
          "rooms.cdx CDX MAIN \"roomname\" for \"TRIM(UPPER(facility))==\"MAIN\"\" u:no d:no "
          "c:no [ROOMNAME] plain",
          "rooms.cdx CDX ROOMNAME \"roomname\" u:no d:no c:no [ROOMNAME] plain"},
         {},
         {},
         {},
         {},
         {}},
        // A trailing blank in the expression; an alias naming the table with "_" for "-".
        {Keys + "incubus__DBD-XBase/t/ndx-char.dbf",
         {"ndx-char.ndx NDX - \"v1\" u:no d:no c:- [V1] plain"},
         {},
         {},
         {},
         {},
         {}},
        {Keys + "incubus__DBD-XBase/t/ndx-num.dbf",
         {"ndx-num.ndx NDX - \"field1\" u:no d:no c:- [FIELD1] plain"},
         {},
         {},
         {},
         {},
         {}},
        {Keys + "incubus__DBD-XBase/t/ntx-char.dbf",
         {"ntx-char.ntx NTX - \"ntx_char->v1\" u:no d:no c:- [V1] plain"},
         {},
         {},
         {},
         {},
         {}},
        // xBase64 and DBD-XBase output of other stems: matched by the fields they name.
        {Keys + "generated__xbase/STAFF.DBF",
         {"STAFFDP.NTX NTX - \"dept\" u:no d:no c:- [DEPT] plain",
          "STAFFID.NDX NDX - \"ID\" u:yes d:no c:- [ID] plain",
          "STAFFLN.IDX IDX - \"LNAME\" u:no d:- c:- [LNAME] plain",
          "STAFFNM.NDX NDX - \"LNAME+FNAME\" u:no d:no c:- [LNAME,FNAME] plain"},
         {},
         {},
         {},
         {},
         {"STAFFDP.NTX: the index is named after no table", "STAFFID.NDX: the index is named",
          "STAFFLN.IDX: the index is named", "STAFFNM.NDX: the index is named"}},
        // dBase IV production index.
        {Keys + "idataconnect__jdbfdriver/index/TEST.DBF",
         {"TEST.MDX MDX TEST1 \"TEST1\" u:no d:no c:- [TEST1] plain",
          "TEST.MDX MDX TEST2 \"test2\" u:no d:no c:- [TEST2] plain"},
         {},
         {},
         {},
         {},
         {}},
        // X#: tag names, a FOR text without its flag bit.
        {Keys + "X-Sharp__XSharpPublic/BYOR/customer.dbf",
         {"CUSTNAME.NTX NTX CUSTNAME \"lastname + firstname\" for \"!Deleted()\" u:no d:no c:- "
          "[LASTNAME,FIRSTNAME] plain",
          "CUSTNUM.NTX NTX CUSTNUM \"custnum\" for \"!Deleted()\" u:no d:no c:- [CUSTNUM] plain"},
         {},
         {},
         {},
         {},
         {"CUSTNAME.NTX: the index is named after no table; its key names fields of this table, "
          "so it is taken as this table's.",
          "CUSTNUM.NTX: the index is named after no table"}},
        // One index fits two tables of the folder: listed under each, with a note.
        {Keys + "X-Sharp__XSharpPublic/Explorer/Orders.dbf",
         {"Custnum.ntx NTX - \"custnum\" u:no d:no c:- [CUSTNUM] plain",
          "Ordcust.ntx NTX ORDCUST \"custnum\" u:no d:no c:- [CUSTNUM] plain",
          "Ordernum.ntx NTX - \"ordernum\" u:no d:no c:- [ORDERNUM] plain"},
         {},
         {},
         {},
         {},
         {"Custnum.ntx: the index is named after no table; its key names fields of this table and "
          "of Customer.dbf, so it is listed under each.",
          "Ordcust.ntx: the index is named after no table; its key names fields of this table and "
          "of Customer.dbf",
          "Ordernum.ntx: the index is named after no table; its key names fields of this table "
          "and of Detail.dbf"}},
        {Keys + "X-Sharp__XSharpPublic/Explorer/Customer.dbf",
         {"Custname.ntx NTX CUSTNAME \"lastname + firstname\" u:no d:no c:- "
          "[LASTNAME,FIRSTNAME] plain",
          "Custnum.ntx NTX - \"custnum\" u:no d:no c:- [CUSTNUM] plain",
          "Ordcust.ntx NTX ORDCUST \"custnum\" u:no d:no c:- [CUSTNUM] plain"},
         {},
         {},
         {},
         {},
         {"Custname.ntx: ", "Custnum.ntx: ", "Ordcust.ntx: "}},
        {Keys + "X-Sharp__XSharpPublic/Rdd.Tests/TESTNTX2.DBF",
         {"TESTNTX2.NTX NTX - \"ID\" u:no d:no c:- [ID] plain"},
         {},
         {},
         {},
         {},
         {}},
        // Visual FoxPro in a database: primary key through the container's tag, long names in
        // the expression, a default value, a relation with its rules not recorded.
        {Keys + "infused__dbf/foxprodb/types.dbf",
         {"types.CDX CDX TYPE_ID \"contact_type_id\" u:no d:no c:yes [CONTACT_TY] plain primary"},
         {"CONTACT_TY"},
         {"CONTACT_TY req:- default:newid()"},
         {"persistent Relation 1 types(types.dbf)[CONTACT_TY] <- contacts(contacts.dbf)"
          "[CONTACT_TY] update:not recorded delete:not recorded insert:not recorded "
          "tags:type_id/type_id as parent"},
         {"CONTACT_TY long:contact_type_id default:newid()", "CONTACT_T2 long:contact_type"},
         {}},
        {Keys + "infused__dbf/foxprodb/calls.dbf",
         {"calls.CDX CDX CALL_ID \"call_id\" u:no d:no c:yes [CALL_ID] plain",
          "calls.CDX CDX CONTACT_ID \"contact_id\" u:no d:no c:no [CONTACT_ID] plain"},
         {},
         {"CALL_ID req:- default:newid()"},
         {"persistent Relation 1 contacts(contacts.dbf)[CONTACT_ID] <- calls(calls.dbf)"
          "[CONTACT_ID] update:not recorded delete:not recorded insert:not recorded "
          "tags:contact_id/contact_id as child"},
         {"CALL_ID default:newid()"},
         {}},
        {Keys + "infused__dbf/foxprodb/setup.dbf",
         {"setup.CDX CDX KEY_NAME \"key_name\" u:no d:no c:yes [KEY_NAME] plain primary"},
         {"KEY_NAME"},
         {},
         {},
         {},
         {}},
        // A backlink to a container that is not there; candidate and nullable tags.
        {Keys + "albfernandez__javadbf/foxpro-xsource/employees.dbf",
         {"employees.cdx CDX EMAILNAME \"emailname\" u:no d:no c:no [EMAILNAME] plain",
          "employees.cdx CDX LASTNAME \"lastname\" u:no d:no c:no [LASTNAME] plain",
          "employees.cdx CDX POSTALCODE \"postalcode\" u:no d:no c:no [POSTALCODE] plain",
          "employees.cdx CDX PRIMARYKEY \"employeeid\" u:no d:no c:yes [EMPLOYEEID] plain"},
         {},
         {},
         {},
         {},
         {"employees.dbf: the table's database container time and billing.dbc is not in the "
          "folder"}},
        // dBase 7 custom properties: the status messages describe the fields.
        {Keys + "infused__dbf/dbase7/dbase_8c.dbf",
         {},
         {},
         {},
         {},
         {"ID comment:Fish ID", "Name comment:Fish Name", "Species comment:Species",
          "Length CM comment:Length in centimeters", "Description comment:Description",
          "OLE Graphic comment:OLE Graphic"},
         {"dbase_8c.dbf: the header announces a production index, but dbase_8c.MDX is not in "
          "the folder."}},
        // Paradox: the key from the header, confirmed by the .PX; maintained secondary indexes;
        // required fields; referential integrity to two parents.
        {Keys + "leonhad__paradoxdriver/joins/C.DB",
         {"C.PX PX - \"C\" u:yes d:no c:- [C] plain primary",
          "C.X02 Xnn A \"A\" u:- d:no c:- [A] plain case:yes maintained:yes",
          "C.X03 Xnn B \"B\" u:- d:no c:- [B] plain case:yes maintained:yes"},
         {"C"},
         {"C req:yes", "A req:yes"},
         {"ri Reference A A(A.db)[A] <- C(C.DB)[A] update:cascade delete:restrict* "
          "insert:not recorded as child",
          "ri Reference B B(B.db)[B] <- C(C.DB)[B] update:cascade delete:restrict* "
          "insert:not recorded as child"},
         {},
         {"C.VAL: a Paradox validity file stores no delete rule"}},
        // The parent side, with the update rule of each child from the child's own file.
        {Keys + "leonhad__paradoxdriver/joins/primary.db",
         {"primary.px PX - \"ID\" u:yes d:no c:- [ID] plain primary"},
         {"ID"},
         {},
         {"ri fk_multiple_primary primary(primary.db)[ID] <- multiple(multiple.db)[FK] "
          "update:cascade delete:restrict* insert:not recorded as parent",
          "ri reference primary(primary.db)[ID] <- fk2(fk2.db)[FK] update:restrict "
          "delete:restrict* insert:not recorded as parent",
          "ri reference primary(primary.db)[ID] <- fk3(fk3.db)[FK2] update:restrict "
          "delete:restrict* insert:not recorded as parent",
          "ri reference primary(primary.db)[ID] <- fk1(fk1.db)[FK] update:cascade "
          "delete:restrict* insert:not recorded as parent",
          "ri fk2 primary(primary.db)[ID] <- multiple(multiple.db)[FK2] update:cascade "
          "delete:restrict* insert:not recorded as parent"},
         {},
         {"primary.val: a Paradox validity file stores no delete rule"}},
        // A composite secondary index, and a composite reference as one relation.
        {Keys + "leonhad__paradoxdriver/joins/fk4.db",
         {"fk4.px PX - \"ID\" u:yes d:no c:- [ID] plain primary",
          "fk4.XG0 XGn reference \"FK1, FK\" u:- d:no c:- [FK1,FK] plain maintained:yes"},
         {"ID"},
         {},
         {"ri reference two(two.db)[ID1,ID2] <- fk4(fk4.db)[FK1,FK] update:cascade "
          "delete:restrict* insert:not recorded as child"},
         {},
         {"fk4.val: "}},
        {Keys + "leonhad__paradoxdriver/joins/two.db",
         {"two.px PX - \"ID1, ID2\" u:yes d:no c:- [ID1,ID2] plain primary"},
         {"ID1", "ID2"},
         {},
         {"ri reference two(two.db)[ID1,ID2] <- fk4(fk4.db)[FK1,FK] update:cascade "
          "delete:restrict* insert:not recorded as parent"},
         {},
         {"two.val: "}},
        // Both sides in one file, and a picture.
        {Keys + "leonhad__paradoxdriver/joins/multiple.db",
         {"multiple.PX PX - \"ID\" u:yes d:no c:- [ID] plain primary",
          "multiple.X02 Xnn FK \"FK\" u:- d:no c:- [FK] plain case:yes maintained:yes",
          "multiple.X04 Xnn FK2 \"FK2\" u:- d:no c:- [FK2] plain case:yes maintained:yes"},
         {"ID"},
         {"FK req:yes", "A req:no picture:[(*3{#}) ]*3{#}-*4{#}"},
         {"ri fk2 primary(primary.db)[ID] <- multiple(multiple.db)[FK2] update:cascade "
          "delete:restrict* insert:not recorded as child",
          "ri fk_multiple_primary primary(primary.db)[ID] <- multiple(multiple.db)[FK] "
          "update:cascade delete:restrict* insert:not recorded as child",
          "ri to_multiple multiple(multiple.db)[ID] <- to_multiple(to_multiple.db)[FK] "
          "update:cascade delete:restrict* insert:not recorded as parent"},
         {},
         {"multiple.val: "}},
        // A version 7 descending composite index on an unkeyed table; a non-maintained one.
        {Keys + "leonhad__paradoxdriver/joins/indexed.db",
         {"indexed.xg0 XGn Descending \"Indexed\" u:- d:yes c:- [Indexed] plain "
          "maintained:no"},
         {},
         {},
         {},
         {},
         {}},
        {Keys + "leonhad__paradoxdriver/joins/case.db",
         {"case.x01 Xnn C \"C\" u:- d:no c:- [C] plain case:yes maintained:no"},
         {},
         {},
         {},
         {},
         {}},
        // Table lookups, in versions 5 and 4.
        {Keys + "leonhad__paradoxdriver/joins/origin.db",
         {},
         {},
         {"FK req:no lookup:destination"},
         {"lookup - destination(destination.db)[ID] <- origin(origin.db)[FK] update:not "
          "recorded delete:not recorded insert:not recorded as child"},
         {},
         {}},
        {Keys + "leonhad__paradoxdriver/joins/joinb.db",
         {},
         {},
         {"Id req:no lookup:joina"},
         {"lookup - joina(joina.db)[ID] <- joinb(joinb.db)[Id] update:not recorded delete:not "
          "recorded insert:not recorded as child"},
         {},
         {}},
        {Keys + "leonhad__paradoxdriver/fields/logical.db",
         {},
         {},
         {"BOOL req:yes default:True"},
         {},
         {},
         {}},
        // pxlib: keys of two and three fields of several types, a .PX of another key, none.
        {Keys + "generated__pxlib/ORDLINES.DB",
         {"ORDLINES.PX PX - \"OrderNo, LineNo\" u:yes d:no c:- [OrderNo,LineNo] plain primary"},
         {"OrderNo", "LineNo"},
         {},
         {},
         {},
         {}},
        {Pxlib + "ITEMS.DB",
         {"ITEMS.PX PX - \"Region, Day, Seq\" u:yes d:no c:- [Region,Day,Seq] plain primary"},
         {"Region", "Day", "Seq"},
         {},
         {},
         {},
         {}},
        {Pxlib + "CODES.DB",
         {"CODES.PX PX - \"Code\" u:yes d:no c:- [Code] plain primary"},
         {"Code"},
         {},
         {},
         {},
         {"CODES.PX: key field 1 (Code) has another type or size in the primary index than in "
          "the table; the index may belong to an older form of the table (at offset 88)."}},
        {Pxlib + "LONE.DB",
         {},
         {"Id"},
         {},
         {},
         {},
         {"LONE.DB: the table is keyed, but its primary index LONE.PX is not in the folder."}},
    };
    return all;
}

// The parameter is an index, not the case itself, which keeps test names and parameter output
// short; GoogleTest would print a structure without a printer as raw bytes.
class RealCompanions : public testing::TestWithParam<std::size_t>
{
};

// Reads one table and compares each part of the result with its case. The parts are checked with
// EXPECT, so a single run reports every part that differs; only the count of notes ends the test
// early.
TEST_P(RealCompanions, ReadAsTheFilesDefineThem)
{
    const TableCase& c = cases()[GetParam()];
    // Adds the path to every failure message below, since the test name carries nothing but a
    // number.
    SCOPED_TRACE(c.table);
    const TableKeys keys = readTableKeys(c.table, 1252);
    // Comparing formatted lines instead of structures makes a failure readable, as both texts are
    // printed. A property that line does not write is not checked here.
    EXPECT_EQ(lines(keys.indexes), c.indexes);
    EXPECT_EQ(keys.primaryKey, c.primaryKey);
    EXPECT_EQ(lines(keys.rules), c.rules);
    EXPECT_EQ(lines(keys.relations), c.relations);
    EXPECT_EQ(lines(keys.fields), c.fields);
    // This has to be an ASSERT: the loop below indexes the actual notes by the expected count and
    // would run past the end if fewer had come back. Equal counts also rule out any extra note,
    // and the message prints those received.
    ASSERT_EQ(keys.notes.size(), c.notes.size()) << testing::PrintToString(keys.notes);
    // Notes are matched by position and by part of their text, so a case can quote just the
    // telling words. "fk4.val: " only requires that the note speaks of that file, while longer
    // entries fix the wording.
    for (std::size_t i = 0; i < c.notes.size(); ++i)
        EXPECT_NE(keys.notes[i].find(c.notes[i]), std::string::npos) << keys.notes[i];
}

// Range excludes its end, so the parameters run from 0 to size minus one and a new case is picked
// up without a change here.
INSTANTIATE_TEST_SUITE_P(Fixtures, RealCompanions, testing::Range<std::size_t>(0, cases().size()));

// Covers what a TableCase has no member for: the table's long name and the list of files read.
// TEST takes the suite name only as a label and does not use the class above. The parameterised
// tests run as Fixtures/RealCompanions, so the filter RealCompanions.* selects just the plain
// ones.
TEST(RealCompanions, ContainerGivesTheTableItsLongNameAndTheFieldsTheirs)
{
    const TableKeys keys = readTableKeys(Keys + "infused__dbf/foxprodb/contacts.dbf", 1252);
    EXPECT_EQ(keys.tableLongName, "contacts");
    EXPECT_TRUE(keys.primaryKey.empty()) << "contacts has candidate keys, no primary key";
    // The expression names the long name; the fields are the header's.
    ASSERT_EQ(keys.indexes.size(), 2U);
    // The size check above must come first, because this takes the second element. The key is
    // written with the 15-character name contact_type_id, while the header has the 10-character
    // CONTACT_TY. Cutting names would not be a reliable match: in types.dbf, contact_type_id and
    // contact_type begin with the same ten characters, and the second is stored as CONTACT_T2.
    EXPECT_EQ(line(keys.indexes[1]),
              "contacts.CDX CDX TYPE_ID \"contact_type_id\" u:no d:no c:no [CONTACT_TY] plain");
    std::vector<std::string> longNames;
    // A description may exist for another reason, such as a default value, so entries without a
    // long name are passed over. CONTACT_ID fits in ten characters and accordingly does not appear
    // in the expected list.
    for (const FieldDescription& d : keys.fields)
        if (!d.longName.empty())
            longNames.push_back(d.field + "=" + d.longName);
    EXPECT_EQ(longNames,
              (std::vector<std::string>{"COMPANY_NA=company_name", "WORK_EXTEN=work_extension",
                                        "MOBILE_PHO=mobile_phone", "LAST_MEETI=last_meeting",
                                        "CONTACT_TY=contact_type_id", "REFERRED_B=referred_by",
                                        "MARITAL_ST=marital_status", "SPOUSE_NAM=spouse_name",
                                        "SPOUSES_IN=spouses_interests", "CHILDREN_N=children_names",
                                        "CONTACTS_I=contacts_interests"}));
    // Its two relations: the parent of calls and the child of types.
    EXPECT_EQ(lines(keys.relations),
              (std::vector<std::string>{
                  "persistent Relation 1 types(types.dbf)[CONTACT_TY] <- contacts(contacts.dbf)"
                  "[CONTACT_TY] update:not recorded delete:not recorded insert:not recorded "
                  "tags:type_id/type_id as child",
                  "persistent Relation 1 contacts(contacts.dbf)[CONTACT_ID] <- calls(calls.dbf)"
                  "[CONTACT_ID] update:not recorded delete:not recorded insert:not recorded "
                  "tags:contact_id/contact_id as parent"}));
    // The comparison is exact in content and order: the index comes before the container, and
    // contacts.dbf itself is not listed.
    EXPECT_EQ(keys.filesRead, (std::vector<std::string>{"contacts.CDX", "FOXPRO-DB-TEST.DBC"}));
}

// Passes the container's own path as the table. Its index has the extension DCX instead of CDX,
// yet the lines expect the same CDX kind. Both keys call STR, so the fields are found inside the
// expressions but neither line ends in "plain".
TEST(RealCompanions, ContainerItselfIsReadWithItsOwnIndex)
{
    const TableKeys keys = readTableKeys(Keys + "infused__dbf/foxprodb/FOXPRO-DB-TEST.DBC", 1252);
    EXPECT_EQ(
        lines(keys.indexes),
        (std::vector<std::string>{
            "FOXPRO-DB-TEST.DCX CDX OBJECTNAME \"STR(parentid)+objecttype+LOWER(objectname)\" "
            "for \".NOT.DELETED()\" u:no d:no c:no [PARENTID,OBJECTTYPE,OBJECTNAME]",
            "FOXPRO-DB-TEST.DCX CDX OBJECTTYPE \"STR(parentid)+objecttype\" for "
            "\".NOT.DELETED()\" u:no d:no c:no [PARENTID,OBJECTTYPE]"}));
    // No note may appear, so finding the DCX file must not count as a doubtful match; if one does,
    // its text is printed.
    EXPECT_TRUE(keys.notes.empty()) << testing::PrintToString(keys.notes);
}

} // namespace
} // namespace tabledoc::data
