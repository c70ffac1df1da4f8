// The outputs a run over many tables writes: the HTML pages as the window appends them,
// Markdown and JSON. Each is a sink that writes every table as it comes, so that a run over
// ten thousand tables holds no more than one of them.
#pragma once

#include "Engine.h"
#include "Page.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tabledoc::doc {

/// A table that could not be documented.
struct Failure
{
    std::string path;   ///< the table's path as the output shows it, UTF-8
    std::string reason; ///< what the engine said, without the path in front, UTF-8
    data::Status status = data::Status::ReadFailed;
};

/// The engine's message without the path it starts with: "is not a table" from
/// "PATH: is not a table". A message that does not start with the path is kept whole.
std::string reasonOf(std::string_view message, std::string_view path);

/// A short stable name for a status, for the outputs that scripts read: "file_not_found".
std::string_view statusName(data::Status status);

/// The code page as the outputs show it: its name, else its number.
std::string codePageText(const data::TableFacts& facts);
/// A date as YYYY-MM-DD.
std::string dateText(const data::CalendarDate& date);
/// The facts of a field of the page: the one of the same number; nothing when the page has
/// no facts or the engine told none for it.
const data::FieldFacts* fieldFactsOf(const Page& page, const PageField& field);

class OutputSink
{
public:
    virtual ~OutputSink() = default;
    OutputSink() = default;
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    virtual void begin() {}
    /// One documented table, its facts included where the output shows them.
    virtual void table(const Page& page) = 0;
    virtual void failure(const Failure& failure) = 0;
    virtual void end() {}
};

enum class Format
{
    Html,
    Markdown,
    Json,
};

/// The format a name on the command line stands for: "html", "markdown" (or "md"), "json".
std::optional<Format> formatNamed(std::string_view name);
/// The file name extension of a page in the format, without the dot: "html", "md", "json".
std::string_view formatExtension(Format format);
/// Whether the format shows more than the page: the facts need reading then.
bool formatShowsFacts(Format format);

/// A sink writing format to out. out must outlive the sink.
std::unique_ptr<OutputSink> makeOutput(Format format, std::ostream& out);

/// Each page exactly as renderPage makes it, one after another, as the window's document
/// holds them; a failure writes nothing.
class HtmlOutput : public OutputSink
{
public:
    explicit HtmlOutput(std::ostream& out) : m_out(out) {}
    void table(const Page& page) override;
    void failure(const Failure&) override {}

private:
    std::ostream& m_out;
};

/// One section per table: its path as the heading, its facts in a line, its fields as a
/// GitHub table; a failure is a section saying why.
class MarkdownOutput : public OutputSink
{
public:
    explicit MarkdownOutput(std::ostream& out) : m_out(out) {}
    void table(const Page& page) override;
    void failure(const Failure& failure) override;

private:
    std::ostream& m_out;
    bool m_first = true;
};

/// The facts of a page in one Markdown line: "format: dBase III; records: 3; fields: 8; ...".
std::string markdownFactsLine(const Page& page);

/// Where a table object of the JSON document comes from: for document, a table just read.
struct TableSource
{
    std::string_view dictionary;
    bool tableRead = true;
    std::string_view tableError;
    bool pageDiffers = false;
};

/// The JSON document described in docs/json.md, written as its tables come: every table an
/// object, every failure an error object, the totals at the end.
class JsonDocument
{
public:
    explicit JsonDocument(std::ostream& out) : m_out(out) {}
    void begin(std::string_view title, std::string_view madeAt);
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
};

/// The JSON document of tables just read: every description empty.
class JsonOutput : public OutputSink
{
public:
    /// The version of the JSON layout; raised whenever a key changes meaning or goes away.
    static constexpr int FormatVersion = 2;

    explicit JsonOutput(std::ostream& out) : m_document(out) {}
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

} // namespace tabledoc::doc
