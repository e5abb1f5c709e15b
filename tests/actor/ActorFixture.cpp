#include "ActorFixture.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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

std::string ModulePath() {
    if (const char* path = std::getenv("CUEWRIGHT_MODULE"); path != nullptr && path[0] != '\0') return path;
    std::string path = CUEWRIGHT_MODULE_PATH;
#if defined(_WIN32)
    // A cross build bakes in the Unix path of the DLL; wine shows the Unix
    // root as drive Z:.
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
#endif
    return path;
}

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

void ActorTest::TearDown() {
    for (size_t offset : host.unexpectedCalls()) {
        char text[64];
        std::snprintf(text, sizeof text, "0x%03zX", offset);
        ADD_FAILURE() << "the module called service slot " << text << ", which holds none of the host's services";
    }
    for (const std::string& error : host.errors()) ADD_FAILURE() << "host error: " << error;
    for (const simhost::AssertReport& report : host.assertions()) {
        EXPECT_EQ(report.actorName, "Cuewright") << "in the report \"" << report.expression << "\" (line "
                                                 << report.line << ")";
    }
    if (!mDirectory.empty()) {
        std::error_code ignored;
        fs::remove_all(mDirectory, ignored);
    }
}

std::string ActorTest::testDirectory() {
    if (mDirectory.empty()) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("cuewright_") + info->test_suite_name() + "_" + info->name();
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        fs::path directory = fs::path(::testing::TempDir()) / name;
        fs::create_directories(directory);
        mDirectory = directory.string();
    }
    return mDirectory;
}

std::string ActorTest::writeFile(const std::string& name, const std::string& content) {
    fs::path path = fs::path(testDirectory()) / name;
    std::ofstream out(path, std::ios::binary);
    out << content;
    EXPECT_TRUE(out.good()) << "cannot write " << path.string();
    return path.string();
}

std::string ActorTest::missingFile() { return (fs::path(testDirectory()) / "missing.srt").string(); }

}  // namespace actortest
