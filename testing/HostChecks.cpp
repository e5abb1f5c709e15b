#include "testing/HostChecks.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace testsupport {

std::vector<std::pair<std::string, int>> Reports(const simhost::Host& host) {
    std::vector<std::pair<std::string, int>> reports;
    // Keeps the host's order and any repeats, so a test can compare the exact sequence.
    for (const simhost::AssertReport& report : host.assertions()) reports.emplace_back(report.expression, report.line);
    return reports;
}

// The failures raised here are non-fatal, so one run shows every finding. Having no assertion
// reports at all passes.
void ExpectHostLeftClean(const simhost::Host& host, const std::string& actorName) {
    for (size_t offset : host.unexpectedCalls()) {
        char text[64];
        // Pads to at least three hex digits: offset 24 prints as 0x018.
        std::snprintf(text, sizeof text, "0x%03zX", offset);
        ADD_FAILURE() << "the module called service slot " << text << ", which holds none of the host's services";
    }
    for (const std::string& error : host.errors()) ADD_FAILURE() << "host error: " << error;
    for (const simhost::AssertReport& report : host.assertions()) {
        EXPECT_EQ(report.actorName, actorName) << "in the report \"" << report.expression << "\" (line "
                                               << report.line << ")";
    }
}

}  // namespace testsupport
