/*
 * Quotes paths and words system errors for use inside a sentence, lowering a first capital unless
 * a second capital follows it.
 */
#include "cli/FileWording.h"

#include <cstring>

namespace cli {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string Reason(int error) {
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] < 'A' || text[1] > 'Z')) {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

}  // namespace cli
