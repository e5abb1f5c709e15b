#include "cli/TextEncoding.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#if defined(__has_include)
#if __has_include(<iconv.h>) && !defined(_WIN32)
#include <iconv.h>
#define CUEWRIGHT_HAVE_ICONV 1
#endif
#endif

#include "check/Encoding.h"

namespace cli {

bool WideToUtf8(std::string_view bytes, subrip::Encoding encoding, bool mark, std::string& out,
                std::string& problem) {
    using subrip::Encoding;
    const bool wide32 = encoding == Encoding::Utf32LE || encoding == Encoding::Utf32BE;
    const bool little = encoding == Encoding::Utf16LE || encoding == Encoding::Utf32LE;
    const std::size_t unit = wide32 ? 4 : 2;
    std::size_t i = mark ? unit : 0;
    out.clear();
    out.reserve(bytes.size() / unit + 16);
    auto read = [&](std::size_t at) {
        uint32_t value = 0;
        for (std::size_t k = 0; k < unit; ++k) {
            const uint32_t b = static_cast<unsigned char>(bytes[at + (little ? unit - 1 - k : k)]);
            value = value << 8 | b;
        }
        return value;
    };
    for (; i + unit <= bytes.size(); i += unit) {
        uint32_t c = read(i);
        if (!wide32 && c >= 0xD800 && c <= 0xDBFF && i + 2 * unit <= bytes.size()) {
            const uint32_t low = read(i + unit);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += unit;
            }
        }
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            problem = "the file has a unit at byte " + std::to_string(i) + " that is no character";
            return false;
        }
        subrip::AppendUtf8(c, out);
    }
    if (i != bytes.size()) {
        problem = "the file ends in the middle of a character";
        return false;
    }
    return true;
}

bool EightBitToUtf8(std::string_view bytes, const std::string& encoding, std::string& out, std::string& problem) {
#if defined(CUEWRIGHT_HAVE_ICONV)
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        problem = "unknown encoding " + encoding;
        return false;
    }
    out.clear();
    std::vector<char> input(bytes.begin(), bytes.end());
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    while (inLeft > 0) {
        char* to = buffer.data();
        std::size_t toLeft = buffer.size();
        const std::size_t r = iconv(cd, &in, &inLeft, &to, &toLeft);
        out.append(buffer.data(), buffer.size() - toLeft);
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            problem = "byte " + std::to_string(input.size() - inLeft) + " has no character in " + encoding;
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok;
#elif defined(_WIN32)
    // The system's code pages, by the names the C library would know them by.
    std::string name;
    for (char c : encoding) name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    auto number = [&](std::size_t from) {
        unsigned value = 0;
        if (from >= name.size()) return 0u;
        for (std::size_t i = from; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9' || value > 100000) return 0u;
            value = value * 10 + static_cast<unsigned>(name[i] - '0');
        }
        return value;
    };
    unsigned page = 0;
    if (name.rfind("WINDOWS-", 0) == 0) page = number(8);
    else if (name.rfind("CP", 0) == 0) page = number(2);
    else if (name.rfind("ISO-8859-", 0) == 0 && number(9) >= 1 && number(9) <= 16) page = 28590 + number(9);
    else if (name == "LATIN1") page = 28591;
    if (page == 0 || !IsValidCodePage(page)) {
        problem = "unknown encoding " + encoding;
        return false;
    }
    out.clear();
    if (bytes.empty()) return true;
    const int length = static_cast<int>(bytes.size());
    const int wide = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (wide <= 0) {
        problem = "a byte has no character in " + encoding;
        return false;
    }
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, &text[0], wide);
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, &out[0], size, nullptr, nullptr);
    return true;
#else
    (void)bytes;
    (void)out;
    problem = "this build of cuewright cannot convert from " + encoding + "; convert the file to UTF-8 with another tool";
    return false;
#endif
}

}  // namespace cli
