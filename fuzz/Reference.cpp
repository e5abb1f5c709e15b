#include "fuzz/Reference.h"

namespace reference {

std::string FileData(const std::string& path) { return oracle::FileData(path); }

std::vector<oracle::Item> load(const std::string& text) { return oracle::load(text); }

}  // namespace reference
