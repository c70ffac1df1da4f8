// The table engine's calls: the records and functions through which the page writers learn a
// table's fields, and the facts it knows of the table's file.
#pragma once

#include "EngineError.h"
#include "TableFacts.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tabledoc::data {

/// Logical field types, as the engine reports them in FLDDesc::iFldType.
enum LogicalType : std::uint16_t
{
    fldUNKNOWN = 0,
    fldZSTRING = 1,
    fldDATE = 2,
    fldBLOB = 3,
    fldBOOL = 4,
    fldINT16 = 5,
    fldINT32 = 6,
    fldFLOAT = 7,
    fldBCD = 8,
    fldBYTES = 9,
    fldTIME = 10,
    fldTIMESTAMP = 11,
    fldUINT16 = 12,
    fldUINT32 = 13,
    fldFLOATIEEE = 14,
    fldVARBYTES = 15,
};

/// Room for a field name of up to 31 characters once decoded to UTF-8 (at most three bytes
/// each for the code pages tables use), plus the NUL.
inline constexpr std::size_t FieldNameCapacity = 96;
inline constexpr std::size_t TableTypeCapacity = 32;

/// Properties of an open table.
struct CURProps
{
    std::uint16_t iFields = 0;     ///< number of reported fields
    std::uint16_t iRecBufSize = 0; ///< bytes of one record as stored, as the header says
    /// format version: 3, 4, 5, 7 for dBase; 3, 35, 4, 5, 7 for Paradox
    std::uint16_t iTblLevel = 0;
    std::uint16_t iCodePage = 0;              ///< code page the field names were decoded from
    bool bProtected = false;                  ///< the table asks for a password
    char szTableType[TableTypeCapacity] = {}; ///< "DBASE" or "PARADOX"
};

/// Description of one field.
struct FLDDesc
{
    std::uint16_t iFldNum = 0;           ///< position among the reported fields, from 1
    char szName[FieldNameCapacity] = {}; ///< UTF-8, NUL-terminated
    std::uint16_t iFldType = 0;          ///< a LogicalType
    std::int16_t iUnits1 = 0;            ///< bytes the field takes in a record
    std::int16_t iUnits2 = 0;            ///< decimal places
    std::uint16_t iOffset = 0;           ///< where the field starts in the record
    std::uint16_t iNativeType = 0;       ///< the type as stored: a dBase letter or a Paradox code
};

/// Plain words for a status, used where no more precise message is at hand.
std::string statusText(Status status);

/// Turns a nonzero status into an EngineError.
void Check(DBIResult status);

class Cursor;
/// The handle the engine functions take: a table opened by TTable.
using hDBICur = const Cursor*;

/// Fills props for the open table behind cursor.
DBIResult DbiGetCursorProps(hDBICur cursor, CURProps& props);

/// Fills descs with one descriptor per reported field, in field order. descs must have room
/// for CURProps::iFields descriptors.
DBIResult DbiGetFieldDescs(hDBICur cursor, std::span<FLDDesc> descs);

/// Fills facts with everything the engine knows of the open table's file, what its companion
/// files (memo, index) tell included.
DBIResult DbiGetTableFacts(hDBICur cursor, TableFacts& facts);

/// Fills relations with the relations the open table declares, as DbiGetTableFacts gives them
/// in TableFacts::keys, reading only what can declare one: a Paradox table's validity file, a
/// Visual FoxPro table's database container (with the structural index its relations join
/// on). Any other table, and one whose folder holds no such file, costs no file read.
DBIResult DbiGetTableRelations(hDBICur cursor, std::vector<DeclaredRelation>& relations);

} // namespace tabledoc::data
