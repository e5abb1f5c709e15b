#include "fuzz/Reference.h"

namespace reference {

std::string fileData(const std::string& path) { return oracle::fileData(path); }

std::vector<oracle::Item> load(const std::string& text) { return oracle::load(text); }

}  // namespace reference
