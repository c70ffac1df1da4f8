#include "CodePage.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace tabledoc::data {

namespace {

// Names the C library knows these code pages by.
const char* iconvName(unsigned codePage)
{
    switch (codePage) {
    case 437:
        return "CP437";
    case 737:
        return "CP737";
    case 850:
        return "CP850";
    case 852:
        return "CP852";
    case 857:
        return "CP857";
    case 860:
        return "CP860";
    case 861:
        return "CP861";
    case 862:
        return "CP862";
    case 863:
        return "CP863";
    case 865:
        return "CP865";
    case 866:
        return "CP866";
    case 874:
        return "CP874";
    case 932:
        return "CP932";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    case 1250:
        return "CP1250";
    case 1251:
        return "CP1251";
    case 1252:
        return "CP1252";
    case 1253:
        return "CP1253";
    case 1254:
        return "CP1254";
    case 1255:
        return "CP1255";
    case 1256:
        return "CP1256";
    case 1257:
        return "CP1257";
    case 1258:
        return "CP1258";
    case 10000:
        return "MACINTOSH";
    case 10007:
        return "MAC-CYRILLIC";
    case 10029:
        return "MAC-CENTRALEUROPE";
    case 65001:
        return "UTF-8";
    default:
        return nullptr;
    }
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
    const char* name = iconvName(codePage);
    return name != nullptr && Converter("UTF-8", name).valid();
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
