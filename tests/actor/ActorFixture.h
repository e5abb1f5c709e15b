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
#include "testing/HostChecks.h"
#include "testing/TempDir.h"

namespace actortest {

// The module under test: $CUEWRIGHT_MODULE if set, else the path the build
// baked in.
std::string ModulePath();

using testsupport::Reports;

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

    // This test's own folder, made on first use and removed after the test.
    const testsupport::TempDir& folder();
    // Writes `content` to a file in that folder (creating the folders of a
    // relative name on the way) and returns its absolute path.
    std::string writeFile(const std::string& name, const std::string& content);
    // An absolute path in that directory where no file exists.
    std::string missingFile();

    simhost::Host host;

private:
    static std::unique_ptr<simhost::Module> sModule;
    static std::string sLoadError;
    std::unique_ptr<testsupport::TempDir> mFolder;
};

}  // namespace actortest
