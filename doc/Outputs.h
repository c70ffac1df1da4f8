// The outputs a run over many tables writes, and the formats to choose from: the HTML pages
// as the window appends them (HtmlOutput.h), Markdown (MarkdownOutput.h) and JSON
// (JsonOutput.h). Each is a sink that writes every table as it comes, so that a run over ten
// thousand tables holds no more than one of them.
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

/// A sink writing format to out. out must outlive the sink. implied: the relations shown
/// include those a field's name, type and size imply.
std::unique_ptr<OutputSink> makeOutput(Format format, std::ostream& out, bool implied = true);

} // namespace tabledoc::doc
