// The module's calls to its own functions stay inside the module, as in the
// macOS bundle, even when the program that loads it exports functions of the
// same names. This program exports clean-up functions of the module's names
// and signatures that would give the caption away.
#include <gtest/gtest.h>

#include <string>

#include "simhost/SimHost.h"
#include "testing/ModulePath.h"
#include "testing/TempDir.h"

std::string RemoveTags(std::string) { return "not the module's clean-up"; }
std::string SubRipShownText(std::string) { return "not the module's presentation rule"; }

namespace {

TEST(ModuleBindingTest, TheModuleCleansUpWithItsOwnFunction) {
    testsupport::TempDir folder;
    const std::string path = folder.write("tags.srt", "1\n00:00:01,000 --> 00:00:02,000\n<i>Places.</i>\n");

    simhost::Host host;
    simhost::Module module(testsupport::BuiltModulePath("CUEWRIGHT_MODULE", CUEWRIGHT_MODULE_PATH));
    simhost::Instance actor(host, module);
    actor.activate();
    actor.setFile(path);
    actor.setTime(1.5);
    actor.message();
    EXPECT_EQ(actor.text(), "Places.");
}

}  // namespace
