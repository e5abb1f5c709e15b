#include "fuzz/Reference.h"

namespace reference {

std::string FileData(const std::string& path) { return oracle::FileData(path); }

std::vector<oracle::Item> Load(const std::string& text) { return oracle::Load(text); }

}  // namespace reference
