#include <algorithm>
#include <cctype>

#include "check/Encoding.h"

#if defined(CUEWRIGHT_HAVE_UCHARDET)
#include <uchardet/uchardet.h>
#endif

namespace subrip {
namespace {

enum class Script { Unknown, Latin, Cyrillic, Other };

// What byte statistics say: in Latin text most letters are ASCII and a few
// are high bytes; in Cyrillic, Greek or Arabic text most letters are.
Script Statistics(std::string_view bytes, int& confidence) {
    std::size_t ascii = 0, high = 0, c1 = 0;
    for (unsigned char c : bytes) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ++ascii;
        if (c >= 0xC0) ++high;
        if (c >= 0x80 && c < 0xC0) ++c1;
    }
    const std::size_t letters = ascii + high;
    if (letters == 0 || high + c1 == 0) {
        confidence = 0;
        return Script::Unknown;
    }
    if (high * 2 > letters) {
        confidence = high * 4 > letters * 3 ? 60 : 45;
        return Script::Cyrillic;
    }
    confidence = 60;
    return Script::Latin;
}

[[maybe_unused]] Script ScriptOf(std::string name) {  // used only with the detector
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const kLatin[] = {"WINDOWS-1252", "WINDOWS-1250", "WINDOWS-1254", "WINDOWS-1257",
                                         "ISO-8859-1", "ISO-8859-2", "ISO-8859-15", "ISO-8859-9", "MAC-CENTRALEUROPE"};
    static const char* const kCyrillic[] = {"WINDOWS-1251", "KOI8-R", "KOI8-U", "ISO-8859-5", "IBM866", "MAC-CYRILLIC"};
    if (std::find(std::begin(kLatin), std::end(kLatin), name) != std::end(kLatin)) return Script::Latin;
    if (std::find(std::begin(kCyrillic), std::end(kCyrillic), name) != std::end(kCyrillic)) return Script::Cyrillic;
    return name.empty() || name == "ASCII" || name == "UTF-8" ? Script::Unknown : Script::Other;
}

}  // namespace

EncodingGuess GuessEightBit(std::string_view bytes, bool detector) {
    EncodingGuess guess;
    int statisticsConfidence = 0;
    const Script script = Statistics(bytes, statisticsConfidence);
#if defined(CUEWRIGHT_HAVE_UCHARDET)
    if (detector) {
        uchardet_t ud = uchardet_new();
        const std::size_t sample = std::min<std::size_t>(bytes.size(), std::size_t(1) << 20);
        if (uchardet_handle_data(ud, bytes.data(), sample) == 0) {
            uchardet_data_end(ud);
            const char* charset = uchardet_get_charset(ud);
            guess.name = charset != nullptr ? charset : "";
        }
        uchardet_delete(ud);
        const Script named = ScriptOf(guess.name);
        if (named != Script::Unknown) {
            guess.byDetector = true;
            // Scripts the statistics cannot tell apart (Greek, Arabic,
            // Chinese) are taken from the detector with less confidence.
            guess.confidence = named == script ? 90 : named == Script::Other ? 70 : 40;
            return guess;
        }
        guess.name.clear();
    }
#else
    (void)detector;
#endif
    guess.confidence = statisticsConfidence;
    if (script == Script::Latin) guess.name = "WINDOWS-1252";
    if (script == Script::Cyrillic) guess.name = "WINDOWS-1251";
    return guess;
}

}  // namespace subrip
