// The JSON output, for scripts: one document of every table and failure.
#pragma once

#include "Outputs.h"
#include "Relations.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace tabledoc::doc {

/// Where a table object of the JSON document comes from: for document, a table just read.
struct TableSource
{
    std::string_view dictionary;
    bool tableRead = true;
    std::string_view tableError;
    bool pageDiffers = false;
    std::string_view location; ///< where the table's file was read; the page's path if empty
};

/// The JSON document described in docs/json.md, written as its tables come: every table an
/// object, every failure an error object, the totals at the end.
class JsonDocument
{
public:
    /// implied: the relations list those a field's name, type and size imply too.
    explicit JsonDocument(std::ostream& out, bool implied = true) : m_out(out), m_relations(implied)
    {
    }
    void begin(std::string_view title, std::string_view madeAt);
    void setImplied(bool implied) { m_relations.setImplied(implied); }
    void table(const Page& page, const TableSource& source);
    void failure(const Failure& failure);
    void end();

private:
    void separate();

    std::ostream& m_out;
    unsigned long m_documented = 0;
    unsigned long m_failed = 0;
    std::size_t m_tablesDescribed = 0;
    std::size_t m_fields = 0;
    std::size_t m_fieldsDescribed = 0;
    RelationFinder m_relations;
};

/// The JSON document of tables just read: every description empty.
class JsonOutput : public OutputSink
{
public:
    /// The version of the JSON layout; raised whenever a key changes meaning or goes away.
    static constexpr int FormatVersion = 3;

    explicit JsonOutput(std::ostream& out, bool implied = true) : m_document(out, implied) {}
    void begin() override;
    void table(const Page& page) override;
    void failure(const Failure& failure) override;
    void end() override;

private:
    JsonDocument m_document;
};

/// text as a JSON string, quotes included. Bytes that are not UTF-8 are read as
/// Windows-1252, so that the result is always valid UTF-8.
std::string jsonString(std::string_view text);

/// A field's cells as a JSON object of its name, order, type, size and decimals, each a
/// string as the page shows it.
std::string jsonCells(std::string_view name, std::string_view order, std::string_view type,
                      std::string_view size, std::string_view decimals);

} // namespace tabledoc::doc
