#include "ActorFixture.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testing/ModulePath.h"

namespace actortest {

namespace fs = std::filesystem;

const char kTwoCaptions[] =
    "1\n"
    "00:00:01,000 --> 00:00:02,000\n"
    "Hello\n"
    "\n"
    "2\n"
    "00:00:03,000 --> 00:00:04,000\n"
    "World\n"
    "\n";

std::unique_ptr<simhost::Module> ActorTest::sModule;
std::string ActorTest::sLoadError;

std::string ModulePath() { return BuiltModulePath("CUEWRIGHT_MODULE", CUEWRIGHT_MODULE_PATH); }

std::vector<std::pair<std::string, int>> Reports(const simhost::Host& host) {
    std::vector<std::pair<std::string, int>> reports;
    for (const simhost::AssertReport& report : host.assertions()) reports.emplace_back(report.expression, report.line);
    return reports;
}

void ActorTest::SetUp() {
    if (!sModule && sLoadError.empty()) {
        try {
            sModule = std::make_unique<simhost::Module>(ModulePath());
        } catch (const simhost::ModuleError& error) {
            sLoadError = error.what();
        }
    }
    ASSERT_TRUE(sModule) << sLoadError;
}

void ExpectHostLeftClean(const simhost::Host& host, const std::string& actorName) {
    for (size_t offset : host.unexpectedCalls()) {
        char text[64];
        std::snprintf(text, sizeof text, "0x%03zX", offset);
        ADD_FAILURE() << "the module called service slot " << text << ", which holds none of the host's services";
    }
    for (const std::string& error : host.errors()) ADD_FAILURE() << "host error: " << error;
    for (const simhost::AssertReport& report : host.assertions()) {
        EXPECT_EQ(report.actorName, actorName) << "in the report \"" << report.expression << "\" (line "
                                               << report.line << ")";
    }
}

void ActorTest::TearDown() {
    ExpectHostLeftClean(host, "Cuewright");
    mFolder.reset();
}

const TempDir& ActorTest::folder() {
    if (!mFolder) mFolder = std::make_unique<TempDir>();
    return *mFolder;
}

std::string ActorTest::writeFile(const std::string& name, const std::string& content) {
    return folder().write(name, content);
}

std::string ActorTest::missingFile() { return folder().missing("missing.srt"); }

}  // namespace actortest
