/*
 * Both functions forward to the regular-expression oracle and add no checks of their own.
 */
#include "fuzz/Reference.h"

namespace fuzzsupport::reference {

std::string FileData(const std::string& path) { return testsupport::oracle::FileData(path); }

std::vector<testsupport::oracle::Item> Load(const std::string& text) { return testsupport::oracle::Load(text); }

}  // namespace fuzzsupport::reference
