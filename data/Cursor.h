// What stands behind a cursor handle: an opened table that can describe itself.
#pragma once

#include "Engine.h"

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
};

/// Everything the engine learns from a table's header.
struct TableDescription
{
    CURProps props;
    std::vector<FLDDesc> fields;
    std::uint32_t passwordChecksum = 0; ///< Paradox: non-zero when the table has a password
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
    const TableDescription& description() const { return m_description; }

private:
    TableDescription m_description;
};

/// Asked for a table's password; returns nothing when the user cancels. attempt counts from 1.
using PasswordProvider =
    std::function<std::optional<std::string>(const std::string& tablePath, int attempt)>;

/// Opens the table at path and returns its cursor, or throws EngineError.
using CursorFactory =
    std::function<std::unique_ptr<Cursor>(const std::string& path, const PasswordProvider&)>;

} // namespace tabledoc::data
