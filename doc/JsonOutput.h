// The JSON output, for scripts: one document of every table and failure.
#pragma once

#include "Outputs.h"

#include <ostream>
#include <string>
#include <string_view>

namespace tabledoc::doc {

/// The JSON document described in docs/json.md: every table an object, every failure an
/// error object, in the order they come.
class JsonOutput : public OutputSink
{
public:
    /// The version of the JSON layout; raised whenever a key changes meaning or goes away.
    static constexpr int FormatVersion = 1;

    explicit JsonOutput(std::ostream& out) : m_out(out) {}
    void begin() override;
    void table(const Page& page) override;
    void failure(const Failure& failure) override;
    void end() override;

private:
    void separate();

    std::ostream& m_out;
    unsigned long m_documented = 0;
    unsigned long m_failed = 0;
};

/// text as a JSON string, quotes included. Bytes that are not UTF-8 are read as
/// Windows-1252, so that the result is always valid UTF-8.
std::string jsonString(std::string_view text);

} // namespace tabledoc::doc
