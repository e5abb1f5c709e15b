/*
 * Loads the module on the first test's SetUp, checks the host after each test, and makes a folder
 * only for tests that ask for one.
 */
#include "ActorFixture.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testing/HostChecks.h"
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

std::string ModulePath() { return testsupport::BuiltModulePath("CUEWRIGHT_MODULE", CUEWRIGHT_MODULE_PATH); }

void ActorTest::SetUp() {
    // A failed load leaves its message in sLoadError, so later tests report it without trying
    // again.
    if (!sModule && sLoadError.empty()) {
        try {
            sModule = std::make_unique<simhost::Module>(ModulePath());
        } catch (const simhost::ModuleError& error) {
            sLoadError = error.what();
        }
    }
    ASSERT_TRUE(sModule) << sLoadError;
}

void ActorTest::TearDown() {
    testsupport::ExpectHostLeftClean(host, "Cuewright");
    // Deletes the folder and its files through TempDir's destructor.
    mFolder.reset();
}

const testsupport::TempDir& ActorTest::folder() {
    if (!mFolder) mFolder = std::make_unique<testsupport::TempDir>();
    return *mFolder;
}

std::string ActorTest::writeFile(const std::string& name, const std::string& content) {
    return folder().write(name, content);
}

// Creates the folder but no file, so the path stays free unless the test itself writes
// missing.srt.
std::string ActorTest::missingFile() { return folder().missing("missing.srt"); }

}  // namespace actortest
