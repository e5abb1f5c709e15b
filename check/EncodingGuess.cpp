#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "check/Encoding.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#if defined(__has_include)
#if __has_include(<iconv.h>) && !defined(_WIN32)
#include <iconv.h>
#define CUEWRIGHT_HAVE_ICONV 1
#endif
#endif

#if defined(CUEWRIGHT_HAVE_UCHARDET)
#include <uchardet/uchardet.h>
#endif

namespace check {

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
    std::vector<char> buffer(std::size_t{64} * 1024);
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
    if (ok) {
        // A stateful encoding returns to its initial state at the end.
        char* to = buffer.data();
        std::size_t toLeft = buffer.size();
        iconv(cd, nullptr, nullptr, &to, &toLeft);
        out.append(buffer.data(), buffer.size() - toLeft);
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
    static const std::map<std::string, unsigned> kNamed = {
        {"LATIN1", 28591},
        {"KOI8-R", 20866},
        {"KOI8-U", 21866},
        {"IBM866", 866},
        {"MACINTOSH", 10000},
        {"MAC-CYRILLIC", 10007},
        {"MAC-CENTRALEUROPE", 10029},
        {"SHIFT_JIS", 932},
        {"CP932", 932},
        {"GBK", 936},
        {"GB18030", 54936},
        {"BIG5", 950},
        {"EUC-KR", 51949},
        {"CP949", 949},
        {"EUC-JP", 20932},
        {"ISO-2022-JP", 50220},
        {"TIS-620", 874},
    };
    unsigned page = 0;
    if (name.rfind("WINDOWS-", 0) == 0)
        page = number(8);
    else if (name.rfind("CP", 0) == 0)
        page = number(2);
    else if (name.rfind("ISO-8859-", 0) == 0 && number(9) >= 1 && number(9) <= 16)
        page = 28590 + number(9);
    else if (kNamed.count(name) != 0)
        page = kNamed.at(name);
    if (page == 0 || !IsValidCodePage(page)) {
        problem = "unknown encoding " + encoding;
        return false;
    }
    out.clear();
    if (bytes.empty()) return true;
    const int length = static_cast<int>(bytes.size());
    const DWORD flags = page == 50220 ? 0 : MB_ERR_INVALID_CHARS;
    const int wide = MultiByteToWideChar(page, flags, bytes.data(), length, nullptr, 0);
    if (wide <= 0) {
        problem = "a byte has no character in " + encoding;
        return false;
    }
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(page, flags, bytes.data(), length, &text[0], wide);
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, &out[0], size, nullptr, nullptr);
    return true;
#else
    (void)bytes;
    (void)out;
    problem =
        "this build of cuewright cannot convert from " + encoding + "; convert the file to UTF-8 with another tool";
    return false;
#endif
}

namespace {

enum class Script { Latin, Cyrillic, Greek, Hebrew, Arabic, Thai, Cjk, Other };

struct Page {
    const char* name;
    Script script;
};

// The pages tried, by script: the common Windows, ISO and Mac pages.
constexpr Page kPages[] = {
    {"WINDOWS-1252", Script::Latin},
    {"WINDOWS-1250", Script::Latin},
    {"WINDOWS-1254", Script::Latin},
    {"WINDOWS-1257", Script::Latin},
    {"WINDOWS-1258", Script::Latin},
    {"ISO-8859-1", Script::Latin},
    {"ISO-8859-2", Script::Latin},
    {"ISO-8859-9", Script::Latin},
    {"ISO-8859-13", Script::Latin},
    {"ISO-8859-15", Script::Latin},
    {"ISO-8859-16", Script::Latin},
    {"MACINTOSH", Script::Latin},
    {"MAC-CENTRALEUROPE", Script::Latin},
    {"WINDOWS-1251", Script::Cyrillic},
    {"KOI8-R", Script::Cyrillic},
    {"KOI8-U", Script::Cyrillic},
    {"ISO-8859-5", Script::Cyrillic},
    {"IBM866", Script::Cyrillic},
    {"MAC-CYRILLIC", Script::Cyrillic},
    {"WINDOWS-1253", Script::Greek},
    {"ISO-8859-7", Script::Greek},
    {"WINDOWS-1255", Script::Hebrew},
    {"ISO-8859-8", Script::Hebrew},
    {"WINDOWS-1256", Script::Arabic},
    {"ISO-8859-6", Script::Arabic},
    {"WINDOWS-874", Script::Thai},
    {"CP932", Script::Cjk},
    {"EUC-JP", Script::Cjk},
    {"GB18030", Script::Cjk},
    {"BIG5", Script::Cjk},
    {"EUC-KR", Script::Cjk},
};

#if defined(CUEWRIGHT_HAVE_UCHARDET)
std::string Upper(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The name the pages go by, for a name the detector gives.
std::string PageName(std::string name) {
    name = Upper(name);
    if (name == "SHIFT_JIS" || name == "SHIFT-JIS") return "CP932";
    if (name == "GBK" || name == "GB2312") return "GB18030";
    if (name == "UHC" || name == "CP949") return "EUC-KR";
    if (name == "TIS-620" || name == "ISO-8859-11") return "WINDOWS-874";
    if (name == "MAC-CENTRALEUROPE" || name == "MACCENTRALEUROPE") return "MAC-CENTRALEUROPE";
    if (name == "IBM855") return "IBM866";
    return name;
}
#endif

std::vector<char32_t> CodePoints(std::string_view utf8) {
    std::vector<char32_t> out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t bad = 1;
        const std::size_t n = Utf8Length(utf8, i, bad);
        if (n == 0) {
            out.push_back(0xFFFD);
            i += bad;
            continue;
        }
        const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[i + k])); };
        char32_t c = n == 1 ? b(0) : n == 2 ? b(0) & 0x1F : n == 3 ? b(0) & 0x0F : b(0) & 0x07;
        for (std::size_t k = 1; k < n; ++k) c = c << 6 | (b(k) & 0x3F);
        out.push_back(c);
        i += n;
    }
    return out;
}

std::vector<char32_t> Points(const char* utf8) { return CodePoints(utf8); }

Script ScriptOfLetter(char32_t c) {
    if (c < 0x0250 || (c >= 0x1E00 && c < 0x1F00)) return Script::Latin;
    if (c >= 0x0370 && c < 0x0400) return Script::Greek;
    if (c >= 0x0400 && c < 0x0530) return Script::Cyrillic;
    if (c >= 0x0590 && c < 0x0600) return Script::Hebrew;
    if (c >= 0x0600 && c < 0x0700) return Script::Arabic;
    if (c >= 0x0E00 && c < 0x0E80) return Script::Thai;
    if ((c >= 0x3040 && c < 0x3100) || (c >= 0x4E00 && c < 0xA000) || (c >= 0xAC00 && c < 0xD7B0)) return Script::Cjk;
    return Script::Other;
}

bool IsLetter(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    if (c < 0xC0) return c == 0xAA || c == 0xBA || c == 0xB5;
    if (c == 0xD7 || c == 0xF7) return false;
    if (c < 0x0250) return true;
    if (c >= 0x0386 && c < 0x0530 && c != 0x0387) return true;
    if (c >= 0x05D0 && c <= 0x05EA) return true;
    if (c >= 0x0620 && c < 0x064B) return true;
    if (c >= 0x066E && c < 0x06D4) return true;
    if (c >= 0x0E01 && c < 0x0E3B) return true;
    if (c >= 0x1E00 && c < 0x1F00) return true;
    return ScriptOfLetter(c) == Script::Cjk;
}

// Upper and lower case of the scripts that have them; 0 for neither.
int CaseOf(char32_t c) {
    if (c >= 'A' && c <= 'Z') return 1;
    if (c >= 'a' && c <= 'z') return -1;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return 1;
    if (c >= 0xDF && c <= 0xFF && c != 0xF7) return -1;
    if (c >= 0x0100 && c < 0x0180) {
        // Pairs: even upper, odd lower, but for the run from U+0139 to U+0148
        // and from U+0179 to U+017E, where the pairs start odd.
        const bool oddPairs = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
        if (c == 0x0131 || c == 0x0138 || c == 0x0149 || c == 0x017F) return -1;
        return ((c & 1) == 0) != oddPairs ? 1 : -1;
    }
    if (c >= 0x0391 && c <= 0x03AB) return 1;
    if (c >= 0x03AC && c <= 0x03CE) return -1;
    if (c >= 0x0400 && c <= 0x042F) return 1;
    if (c >= 0x0430 && c <= 0x045F) return -1;
    if (c >= 0x0460 && c < 0x0530) return (c & 1) == 0 ? 1 : -1;
    return 0;
}

char32_t Lower(char32_t c) {
    if (CaseOf(c) != 1) return c;
    if (c < 0x80 || (c >= 0xC0 && c <= 0xDE)) return c + 0x20;
    if (c >= 0x0100 && c < 0x0180) return c + 1;
    if (c >= 0x0391 && c <= 0x03AB) return c + 0x20;
    if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
    if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
    return c + 1;
}

// The letters beyond ASCII of the languages written with Latin letters,
// in small letters.
const std::vector<std::set<char32_t>>& LatinAlphabets() {
    static const std::vector<std::set<char32_t>> kAlphabets = [] {
        static const char* const kLetters[] = {
            "àâæçéèêëîïôœùûüÿ",        // French
            "äöüß",                    // German
            "áéíñóúü",                 // Spanish
            "áâãàçéêíóôõú",            // Portuguese
            "àèéìíòóùú",               // Italian
            "åäöæø",                   // Nordic
            "áðéíóúýþæö",              // Icelandic
            "ąćęłńóśźż",               // Polish
            "áčďéěíňóřšťúůýž",         // Czech
            "áäčďéíĺľňóôŕšťúýž",       // Slovak
            "áéíóöőúüű",               // Hungarian
            "ăâîșțşţ",                 // Romanian
            "çğıöşü",                  // Turkish
            "čćđšž",                   // Croatian, Slovene, Bosnian
            "āčēģīķļņšūž",             // Latvian
            "ąčęėįšųūž",               // Lithuanian
            "äõöüšž",                  // Estonian
            "çë",                      // Albanian
            "àáâãèéêìíòóôõùúýăđĩũơư",  // Vietnamese (precomposed)
        };
        std::vector<std::set<char32_t>> out;
        for (const char* letters : kLetters) {
            const std::vector<char32_t> points = Points(letters);
            out.emplace_back(points.begin(), points.end());
        }
        return out;
    }();
    return kAlphabets;
}

// The commonest Han characters of Chinese, simplified and traditional: a
// page that reads the right one gives many of them, a wrong one few.
bool IsCommonHan(char32_t c) {
    static const std::set<char32_t> kCommon = [] {
        const std::vector<char32_t> points = Points(
            "的一是不了人我在有他这中大来上个国到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心"
            "多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分将"
            "外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被"
            "走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比住员"
            "九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制解"
            "各任至清物台象记边共风战干接它许八特觉望直服毛林题建南度统色字请交爱让认算论百吃义科怎元社术结六功指思非流"
            "每青管夫连远资队跟带花快条院变联言权往展该领传近留红治决周保达办运武半候七必城父强步完革深区即求品士转量空"
            "甚众技轻程告江语英基派满式李息写呢识极令黄德收脸钱党倒未持取设始版双历越史商千片容研像找友孩站广改议形委早"
            "房音火际则首单据导影失拿网香似斯专石若兵弟谁校志飞观争究包组造落视济喜离虽坐集编宝谈府拉黑且随格尽剑讲布杀"
            "微怕母调局根曾准团段终乐切级克精哪官示冷域這個們來說為國時會對學過發後麼還經頭見現實動長樣點兩問題當開關與"
            "將話應該沒裡員電車東認讓親愛錢請謝嗎吧啊");
        return std::set<char32_t>(points.begin(), points.end());
    }();
    return kCommon.count(c) != 0;
}

// Symbols an ordinary text holds: a degree, a pound, a half.
bool IsUsualSymbol(char32_t c) {
    return c == 0xA9 || c == 0xB0 || c == 0xBD || c == 0xBC || c == 0xBE || c == 0xA3 || c == 0xB7;
}

bool IsTypographic(char32_t c) {
    switch (c) {
        case 0x2018:
        case 0x2019:
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x201A:
        case 0x2026:
        case 0x2013:
        case 0x2014:
        case 0x00AB:
        case 0x00BB:
        case 0x2039:
        case 0x203A:
        case 0x00BF:
        case 0x00A1:
        case 0x2022:
        case 0x00A0:
        case 0x20AC:
        case 0x3001:
        case 0x3002:
        case 0x300C:
        case 0x300D:
        case 0xFF01:
        case 0xFF1F:
        case 0xFF0C: return true;
        default: return false;
    }
}

// Characters a subtitle hardly ever holds: a wrong page's reading of the
// letters of the right one.
bool IsRare(char32_t c) {
    if (c >= 0xA1 && c <= 0xBF) {
        static const std::u32string kUsual = U"\u00A9\u00B0\u00BD\u00BC\u00BE\u00A3\u00B7";
        return kUsual.find(c) == std::u32string::npos && c != 0xAB && c != 0xBB && c != 0xBF && c != 0xA1;
    }
    if (c == 0xD7 || c == 0xF7) return true;
    if (c >= 0x02C0 && c < 0x0370) return true;   // spacing modifiers and combining marks
    if (c >= 0x2020 && c <= 0x2021) return true;  // daggers
    if (c == 0x2030 || c == 0x0192 || c == 0x2122 || c == 0x2260 || c == 0x221E) return true;
    if (c >= 0x2200 && c < 0x2600) return true;  // mathematics, box drawing, shapes
    if (c >= 0xE000 && c < 0xF900) return true;  // private use
    if (c >= 0xF900 && c < 0xFB00) return true;  // compatibility ideographs
    if (c >= 0xFF61 && c < 0xFFA0) return true;  // half-width katakana
    if (c == 0xFFFD) return true;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
    return false;
}

// What the detector's pick gains: enough to break a tie, never enough to
// make a candidate sure by itself.
constexpr long kDetectorBonus = 2;

struct Score {
    long score = 0;
    std::size_t controls = 0;
};

Score ScoreText(const std::vector<char32_t>& text) {
    long good = 0, bad = 0;
    std::size_t controls = 0;
    std::map<Script, std::size_t> scripts;  // letters beyond ASCII, by script
    std::map<char32_t, std::size_t> latin;  // small Latin letters beyond ASCII, by count
    Script wordScript = Script::Other;
    bool wordHasLetter = false;
    int previousCase = 0;
    bool previousHigh = false;
    for (char32_t c : text) {
        if (c >= 0x80 && c < 0xA0) {
            ++controls;
            continue;
        }
        if (IsLetter(c)) {
            const Script script = ScriptOfLetter(c);
            const bool high = c >= 0x80;
            if (high) {
                ++scripts[script];
                if (script == Script::Latin) ++latin[Lower(c)];
                // Kana and Hangul are letters of one language each; of Han,
                // the common ones count.
                if ((c >= 0x3040 && c < 0x3100) || (c >= 0xAC00 && c < 0xD7B0) || IsCommonHan(c)) ++good;
            }
            // Within a word: one script, and no capital after a small letter.
            if (wordHasLetter && script != wordScript && (high || wordScript != Script::Latin)) ++bad;
            const int letterCase = CaseOf(c);
            if (wordHasLetter && previousCase == -1 && letterCase == 1 && (high || previousHigh)) ++bad;
            wordScript = wordHasLetter && wordScript != Script::Latin ? wordScript : script;
            wordHasLetter = true;
            previousCase = letterCase;
            previousHigh = high;
            continue;
        }
        wordHasLetter = false;
        previousCase = 0;
        previousHigh = false;
        if (IsTypographic(c))
            good += 2;
        else if (IsUsualSymbol(c))
            ++good;
        else if (IsRare(c))
            ++bad;
    }
    // The script most letters beyond ASCII are in counts for; the others against.
    Script main = Script::Latin;
    std::size_t most = 0;
    for (const auto& [script, count] : scripts) {
        if (count > most) main = script, most = count;
    }
    for (const auto& [script, count] : scripts) {
        if (script == main && script != Script::Latin) good += static_cast<long>(count);
        if (script != main) bad += static_cast<long>(count);
    }
    if (main == Script::Latin && !latin.empty()) {
        // The language whose alphabet holds most of the letters counts for;
        // the letters it does not hold, against.
        std::size_t total = 0;
        for (const auto& entry : latin) total += entry.second;
        std::size_t best = 0;
        for (const std::set<char32_t>& alphabet : LatinAlphabets()) {
            std::size_t held = 0;
            for (const auto& [letter, count] : latin) held += alphabet.count(letter) != 0 ? count : 0;
            best = std::max(best, held);
        }
        good += static_cast<long>(best);
        bad += static_cast<long>(total - best);
    }
    return Score{good - 3 * bad - 10 * static_cast<long>(controls), controls};
}

// Where line `line` (counted from 1) of `text` starts, or npos when the
// text has fewer lines.
std::size_t LineStart(const std::string& text, std::size_t line) {
    std::size_t s = 0;
    for (std::size_t n = 1; n < line && s != std::string::npos; ++n) {
        s = text.find('\n', s);
        if (s != std::string::npos) ++s;
    }
    return s;
}

// Line `line` of `text`, without its CR, as the candidate's sample; the
// candidate is left as it is when the text has fewer lines.
void TakeSample(EncodingCandidate& candidate, const std::string& text, std::size_t line) {
    const std::size_t s = LineStart(text, line);
    if (s == std::string::npos) return;
    std::size_t e = text.find('\n', s);
    if (e == std::string::npos) e = text.size();
    std::string sample = text.substr(s, e - s);
    if (!sample.empty() && sample.back() == '\r') sample.pop_back();
    candidate.sampleLine = line;
    candidate.sample = sample;
}

// The first line of the decoded texts where they differ, with its number:
// where the first two differ, if they do.
void PickSamples(std::vector<EncodingCandidate>& candidates, const std::vector<std::string>& texts) {
    if (candidates.empty()) return;
    if (texts.size() > 2) {
        PickSamples(candidates, {texts[0], texts[1]});
        const std::size_t chosen = candidates.front().sampleLine;
        std::vector<std::string> lines;
        for (std::size_t k = 0; k < texts.size(); ++k) TakeSample(candidates[k], texts[k], chosen);
        return;
    }
    std::size_t line = 1;
    std::size_t start = 0;
    const std::string& first = texts.front();
    std::size_t chosenLine = 0;
    while (start <= first.size()) {
        std::size_t end = first.find('\n', start);
        if (end == std::string::npos) end = first.size();
        // The line reads the same in every text? Compare the k-th line.
        bool differs = false;
        for (std::size_t k = 1; k < texts.size() && !differs; ++k) {
            const std::size_t s = LineStart(texts[k], line);
            if (s == std::string::npos) {
                differs = true;
                break;
            }
            std::size_t e = texts[k].find('\n', s);
            if (e == std::string::npos) e = texts[k].size();
            differs = texts[k].compare(s, e - s, first, start, end - start) != 0;
        }
        if (differs || (texts.size() == 1 && first.compare(start, end - start, std::string(end - start, ' ')) != 0 &&
                        std::any_of(first.begin() + static_cast<std::ptrdiff_t>(start),
                                    first.begin() + static_cast<std::ptrdiff_t>(end),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))) {
            chosenLine = line;
            break;
        }
        if (end == first.size()) break;
        start = end + 1;
        ++line;
    }
    if (chosenLine == 0) chosenLine = 1;
    for (std::size_t k = 0; k < candidates.size() && k < texts.size(); ++k)
        TakeSample(candidates[k], texts[k], chosenLine);
}

bool IsUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        i = PastPlainAscii(bytes, i);
        if (i == bytes.size()) break;
        std::size_t bad = 1;
        const std::size_t n = Utf8Length(bytes, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace

EncodingGuess GuessEncoding(std::string_view bytes, bool detector) {
    EncodingGuess guess;
    if (IsUtf8(bytes)) {
        // ISO-2022-JP is 7-bit: it passes for UTF-8 but for its escape sequences.
        const bool escapes = bytes.find("\x1B$B") != std::string_view::npos ||
                             bytes.find("\x1B$@") != std::string_view::npos ||
                             bytes.find("\x1B(J") != std::string_view::npos;
        if (!escapes) {
            guess.utf8 = true;
            return guess;
        }
        guess.stateful = true;
        std::string text, problem;
        if (EightBitToUtf8(bytes, "ISO-2022-JP", text, problem)) {
            EncodingCandidate c;
            c.name = "ISO-2022-JP";
            c.score = ScoreText(CodePoints(text)).score;
            guess.candidates.push_back(c);
            PickSamples(guess.candidates, {text});
            // The escape sequences name the encoding: nothing else reads them.
            guess.sure = true;
            guess.confidence = 100;
        }
        return guess;
    }
    // Lines of UTF-8 among the others: the others alone are read.
    const MixedLines mixed = FindMixedLines(bytes);
    if (!mixed.utf8.empty()) {
        std::string others;
        std::size_t next = 0;
        ForEachByteLine(bytes, [&](std::size_t line, std::string_view text, std::string_view) {
            if (next < mixed.other.size() && mixed.other[next] == line) {
                others.append(text.data(), text.size());
                others += '\n';
                ++next;
            }
        });
        EncodingGuess theirs = GuessEncoding(others, detector);
        for (EncodingCandidate& c : theirs.candidates) {
            if (c.sampleLine >= 1 && c.sampleLine <= mixed.other.size()) c.sampleLine = mixed.other[c.sampleLine - 1];
        }
        theirs.sure = false;
        theirs.confidence = 0;
        theirs.utf8Lines = mixed.utf8;
        return theirs;
    }
    // Scored on a sample, cut at a line end so that no character is cut.
    std::string_view sample = bytes.substr(0, std::size_t(1) << 18);
    if (sample.size() < bytes.size()) {
        const std::size_t lf = sample.rfind('\n');
        if (lf != std::string_view::npos) sample = sample.substr(0, lf + 1);
    }
    std::string picked;
#if defined(CUEWRIGHT_HAVE_UCHARDET)
    if (detector) {
        uchardet_t ud = uchardet_new();
        if (uchardet_handle_data(ud, sample.data(), sample.size()) == 0) {
            uchardet_data_end(ud);
            const char* charset = uchardet_get_charset(ud);
            picked = charset != nullptr ? PageName(charset) : "";
        }
        uchardet_delete(ud);
    }
#else
    (void)detector;
#endif
    // The detector's script, when it names a page of one; else all of them.
    std::optional<Script> script;
    for (const Page& page : kPages) {
        if (picked == page.name) script = page.script;
    }
    std::vector<std::string> names;
    if (!picked.empty() && picked != "ASCII" && picked != "UTF-8") names.push_back(picked);
    for (const Page& page : kPages) {
        if ((!script || page.script == *script) && std::find(names.begin(), names.end(), page.name) == names.end()) {
            names.push_back(page.name);
        }
    }
    std::vector<EncodingCandidate> candidates;
    std::vector<std::string> texts;
    for (const std::string& name : names) {
        std::string text, problem;
        if (!EightBitToUtf8(sample, name, text, problem)) continue;
        // Pages that read the bytes alike are one candidate, under the
        // first name (the detector's, else the commoner page).
        const auto same = std::find(texts.begin(), texts.end(), text);
        if (same != texts.end()) {
            if (name == picked) candidates[static_cast<std::size_t>(same - texts.begin())].detector = true;
            continue;
        }
        const Score score = ScoreText(CodePoints(text));
        EncodingCandidate c;
        c.name = name;
        c.score = score.score;
        c.controls = score.controls;
        c.detector = name == picked;
        candidates.push_back(c);
        texts.push_back(std::move(text));
    }
    // The detector's pick: a bonus that breaks a tie, no more.
    for (EncodingCandidate& c : candidates) {
        if (c.detector) c.score += kDetectorBonus;
    }
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return candidates[a].score > candidates[b].score; });
    std::vector<EncodingCandidate> ranked;
    std::vector<std::string> rankedTexts;
    for (std::size_t k : order) {
        ranked.push_back(candidates[k]);
        rankedTexts.push_back(std::move(texts[k]));
    }
    if (ranked.size() > 3) {
        ranked.resize(3);
        rankedTexts.resize(3);
    }
    PickSamples(ranked, rankedTexts);
    guess.candidates = std::move(ranked);
    if (!guess.candidates.empty()) {
        const EncodingCandidate& best = guess.candidates.front();
        // With no second, the best is measured against a reading that
        // finds nothing for or against.
        const long second = guess.candidates.size() > 1 ? guess.candidates[1].score : 0;
        if (best.score > 0) {
            // The share of the evidence between the two that is the lead.
            const long spread = best.score - std::min<long>(second, 0);
            guess.confidence = static_cast<int>(std::min<long>(100, 100 * (best.score - second) / spread));
            // Clearly ahead: by more than the detector's word alone.
            guess.sure = best.controls == 0 && best.score - second > kDetectorBonus;
        }
    }
    return guess;
}

}  // namespace check
