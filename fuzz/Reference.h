// The regular-expression reference loader (testing/RegexOracle.h)
// behind plain functions. Its translation unit is built without coverage
// instrumentation: the engine should learn about the loader, not about the
// insides of the regular-expression library.
#pragma once

#include <string>
#include <vector>

#include "testing/RegexOracle.h"

namespace fuzzsupport::reference {

// The file's text as the reference line reader reads it.
std::string FileData(const std::string& path);

// The items of a text whose line ends are already single LFs.
std::vector<testsupport::oracle::Item> Load(const std::string& text);

}  // namespace fuzzsupport::reference
