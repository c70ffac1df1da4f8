// What stands behind a cursor handle: an opened table that can describe itself.
#pragma once

#include "Engine.h"
#include "Passwords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tabledoc::data {

class Cursor
{
public:
    virtual ~Cursor() = default;
    virtual DBIResult cursorProps(CURProps& props) const = 0;
    virtual DBIResult fieldDescs(std::span<FLDDesc> descs) const = 0;
    virtual DBIResult tableFacts(TableFacts& facts) const = 0;
};

/// Everything the engine learns from a table's header.
struct TableDescription
{
    CURProps props;
    std::vector<FLDDesc> fields;
    std::uint32_t passwordChecksum = 0; ///< Paradox: non-zero when the table has a password
    FileIdentity file;                  ///< the file it was read from
    TableFacts facts;                   ///< what the header says beside the fields
};

/// A cursor over a description that has already been read.
class DescribedCursor : public Cursor
{
public:
    explicit DescribedCursor(TableDescription description) : m_description(std::move(description))
    {
    }
    DBIResult cursorProps(CURProps& props) const override;
    DBIResult fieldDescs(std::span<FLDDesc> descs) const override;
    DBIResult tableFacts(TableFacts& facts) const override;
    const TableDescription& description() const { return m_description; }

private:
    TableDescription m_description;
};

/// Opens the table at path and returns its cursor, or throws EngineError. passwords, when
/// given, is asked for the password of a protected table.
using CursorFactory =
    std::function<std::unique_ptr<Cursor>(const std::string& path, PasswordKeeper* passwords)>;

} // namespace tabledoc::data
