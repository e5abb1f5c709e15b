// Shared fixture of the tests that drive the built module through the
// stand-in host.
//
// Each test gets a fresh simhost::Host (`host`). The module is loaded once
// per test program and stays loaded, so its statics (the icon record) carry
// over from one test to the next within a program. After every test the
// fixture checks what must hold for any session: no call of a table slot
// outside the fifteen services, no host error, and the actor name
// "Cuewright" in every assertion report.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actor/SubtitleActorData.h"
#include "simhost/SimHost.h"

namespace actortest {

// The module under test: $CUEWRIGHT_MODULE if set, else the path the build
// baked in.
std::string ModulePath();

// (expression, line) of every assertion report so far.
std::vector<std::pair<std::string, int>> Reports(const simhost::Host& host);

// The instance's record as the module keeps it in host memory, or null.
inline SubtitleActorData* Record(const simhost::Instance& instance) {
    return static_cast<SubtitleActorData*>(instance.record());
}

// A small SubRip file with two captions: "Hello" from 1 to 2 s, "World" from
// 3 to 4 s.
extern const char kTwoCaptions[];

class ActorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const simhost::Module& module() const { return *sModule; }

    // Writes `content` to a file in a directory of this test's own and
    // returns its absolute path. The directory is removed after the test.
    std::string writeFile(const std::string& name, const std::string& content);
    // An absolute path in that directory where no file exists.
    std::string missingFile();

    simhost::Host host;

private:
    std::string testDirectory();

    static std::unique_ptr<simhost::Module> sModule;
    static std::string sLoadError;
    std::string mDirectory;
};

}  // namespace actortest
