// What every test that drives a built module checks of the stand-in host
// once a session is over.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "simhost/SimHost.h"

namespace testsupport {

// (expression, line) of every assertion report so far.
std::vector<std::pair<std::string, int>> Reports(const simhost::Host& host);

// What must hold after any session of any of the plug-ins' actors: no call
// of a table slot outside the fifteen services, no host error, and the
// actor's own name in every assertion report. Failures are the running
// test's (GoogleTest).
void ExpectHostLeftClean(const simhost::Host& host, const std::string& actorName);

}  // namespace testsupport
