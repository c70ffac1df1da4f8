#include "CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace tabledoc::data {

namespace {

// Names the C library knows these code pages by.
struct CodePageName
{
    unsigned codePage;
    const char* name;
};

constexpr CodePageName CodePageNames[] = {
    {437, "CP437"},   {737, "CP737"},       {850, "CP850"},          {852, "CP852"},
    {857, "CP857"},   {860, "CP860"},       {861, "CP861"},          {862, "CP862"},
    {863, "CP863"},   {865, "CP865"},       {866, "CP866"},          {874, "CP874"},
    {932, "CP932"},   {936, "CP936"},       {949, "CP949"},          {950, "CP950"},
    {1250, "CP1250"}, {1251, "CP1251"},     {1252, "CP1252"},        {1253, "CP1253"},
    {1254, "CP1254"}, {1255, "CP1255"},     {1256, "CP1256"},        {1257, "CP1257"},
    {1258, "CP1258"}, {10000, "MACINTOSH"}, {10007, "MAC-CYRILLIC"}, {10029, "MAC-CENTRALEUROPE"},
    {65001, "UTF-8"},
};

const char* iconvName(unsigned codePage)
{
    for (const auto& entry : CodePageNames)
        if (entry.codePage == codePage)
            return entry.name;
    return nullptr;
}

class Converter
{
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns false at the first sequence that does not convert,
    // leaving in and inLeft at it.
    bool convert(char*& in, std::size_t& inLeft, std::string& out)
    {
        char buffer[256];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG)
                return false;
        }
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        return true;
    }

private:
    iconv_t m_cd;
};

bool isAscii(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; });
}

} // namespace

bool codePageKnown(unsigned codePage)
{
    // Asked for every table opened; the C library's answer does not change during a run.
    static const std::vector<unsigned> known = [] {
        std::vector<unsigned> pages;
        for (const auto& entry : CodePageNames)
            if (Converter("UTF-8", entry.name).valid())
                pages.push_back(entry.codePage);
        return pages;
    }();
    return std::find(known.begin(), known.end(), codePage) != known.end();
}

std::string decodeCodePage(std::span<const std::uint8_t> bytes, unsigned codePage)
{
    if (isAscii(bytes))
        return std::string(bytes.begin(), bytes.end());
    const char* name = iconvName(codePage);
    Converter converter("UTF-8", name != nullptr ? name : "CP437");
    if (!converter.valid())
        return std::string(bytes.begin(), bytes.end());
    std::string input(bytes.begin(), bytes.end());
    std::string out;
    char* in = input.data();
    std::size_t inLeft = input.size();
    while (!converter.convert(in, inLeft, out)) {
        out += "\xEF\xBF\xBD";
        ++in;
        --inLeft;
    }
    return out;
}

void decodeNameInto(std::span<const std::uint8_t> bytes, unsigned codePage, char* into,
                    std::size_t capacity)
{
    if (capacity == 0)
        return;
    if (isAscii(bytes)) {
        const std::size_t n = std::min(bytes.size(), capacity - 1);
        std::memcpy(into, bytes.data(), n);
        into[n] = '\0';
        return;
    }
    const std::string utf8 = decodeCodePage(bytes, codePage);
    std::size_t n = std::min(utf8.size(), capacity - 1);
    // Never leave half a UTF-8 sequence behind.
    while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0U) == 0x80U)
        --n;
    std::memcpy(into, utf8.data(), n);
    into[n] = '\0';
}

std::optional<std::string> encodeCodePage(std::string_view utf8, unsigned codePage)
{
    const char* name = iconvName(codePage);
    Converter converter(name != nullptr ? name : "CP437", "UTF-8");
    if (!converter.valid())
        return std::nullopt;
    std::string input(utf8);
    std::string out;
    char* in = input.data();
    std::size_t inLeft = input.size();
    if (!converter.convert(in, inLeft, out))
        return std::nullopt;
    return out;
}

} // namespace tabledoc::data
