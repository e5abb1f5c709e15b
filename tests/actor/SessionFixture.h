// A fixture for tests that play files through one active instance.
//
// On top of ActorTest it gives each test a directory of its own in the
// system's temporary folder (removed afterwards), in which files can be put
// at any relative path, and one active instance created on first use. After
// the test it disposes of that instance and checks what every session must
// leave behind: no string value still held, no host memory block, no
// receiver, and exactly the assertion reports the test announced.
#pragma once

#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ActorFixture.h"
#include "testing/LineSeparator.h"

namespace actortest {

using Reported = std::vector<std::pair<std::string, int>>;

// The separator the 'text' output puts between caption lines.
using testsupport::kLineSeparator;

// The writes to one output, in order.
inline std::vector<simhost::OutputWrite> WritesTo(const std::vector<simhost::OutputWrite>& writes, uint32_t index) {
    std::vector<simhost::OutputWrite> result;
    for (const simhost::OutputWrite& write : writes) {
        if (write.index == index) result.push_back(write);
    }
    return result;
}

inline simhost::OutputWrite IntegerWrite(uint32_t index, int64_t value) {
    return {nullptr, index, kIntegerType, value, ""};
}
inline simhost::OutputWrite TextWrite(const std::string& text) { return {nullptr, 1, kStringType, 0, text}; }

inline std::string WritesText(const std::vector<simhost::OutputWrite>& writes) {
    std::string text;
    for (const simhost::OutputWrite& write : writes) {
        text += "  output " + std::to_string(write.index) + ", type " + std::to_string(write.type) + ": " +
                (write.type == kStringType ? "\"" + write.text + "\"" : std::to_string(write.integer)) + "\n";
    }
    return text;
}

// Writes compared by output, type and content (the actor reference is the
// instance's own in every write that Instance::writes returns).
inline void ExpectWrites(const std::vector<simhost::OutputWrite>& actual,
                         const std::vector<simhost::OutputWrite>& expected) {
    ASSERT_EQ(actual.size(), expected.size()) << "written:\n" << WritesText(actual);
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("write " + std::to_string(i));
        EXPECT_EQ(actual[i].index, expected[i].index);
        EXPECT_EQ(actual[i].type, expected[i].type);
        if (expected[i].type == kStringType) {
            EXPECT_EQ(actual[i].text, expected[i].text);
        } else {
            EXPECT_EQ(actual[i].integer, expected[i].integer);
        }
    }
}

// A host string record for a raw Value (8 reserved bytes, then the text).
class RawString {
public:
    explicit RawString(const std::string& text) : mBytes(offsetof(HostString, strData) + text.size() + 1, '\0') {
        std::memcpy(mBytes.data() + offsetof(HostString, strData), text.data(), text.size());
    }
    Value value() {
        Value value{};
        value.type = kStringType;
        value.u.str = reinterpret_cast<HostString*>(mBytes.data());
        return value;
    }

private:
    std::vector<char> mBytes;
};

inline Value IntegerValue(int64_t payload, int16_t type = kIntegerType) {
    Value value{};
    value.type = type;
    value.u.ivalue = payload;
    return value;
}

class SessionTest : public ActorTest {
protected:
    void TearDown() override {
        mActor.reset();
        EXPECT_EQ(host.liveStringValues(), 0u) << "string values made and never released";
        EXPECT_EQ(host.memory().liveBlocks, 0u) << "host memory blocks never disposed";
        EXPECT_EQ(host.liveReceivers(), 0u);
        EXPECT_EQ(Reports(host), expectedReports);
        ActorTest::TearDown();
    }

    // The instance of this test, created and activated on first use.
    simhost::Instance& actor() {
        if (!mActor) {
            mActor = std::make_unique<simhost::Instance>(host, module());
            mActor->activate();
        }
        return *mActor;
    }

    // Assertion reports the test expects; checked after the test.
    Reported expectedReports;

private:
    std::unique_ptr<simhost::Instance> mActor;
};

}  // namespace actortest
