// Sequences of host calls on the real module in the stand-in host, checked
// against a model of the actor after every call.
//
// The input is read as a program: each byte chooses a call (create,
// activate, deactivate, a file from a few fixtures or one written from the
// input, a time, including NaN, infinities and huge values, a message, the
// display, help and icon callbacks, a raw value at an input, dispose) and the
// bytes after it give the call's arguments. Up to two instances live at a
// time. After every call:
//
//   - the host saw no error and no call of a slot outside its services, and
//     only the services that call may use;
//   - every string value the module made was released again;
//   - the outputs written, and the assertions reported, are exactly the
//     model's, and the receiver's result is the model's error code;
//   - after a message, the 'count' and 'error' outputs show what the last
//     load gave, and 'text' what the model published.
//
// At the end every instance is deactivated and disposed, and the host must
// hold no memory block, string value or receiver of the module; C++ leaks are
// LeakSanitizer's.
//
// The model loads files with the regular-expression reference, so a file
// written from the input stays small and has no long runs of digits.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/CleanupModel.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/Reference.h"
#include "platform/Platform.h"
#include "simhost/SimHost.h"

#ifndef CUEWRIGHT_FUZZ_MODULE_PATH
#error "CUEWRIGHT_FUZZ_MODULE_PATH must name the module to load"
#endif

namespace {

using fuzzsupport::Reader;
using simhost::Service;

// Indexed by the error code. display() expects these names for codes 0, 1, 3 and 4, and parse()
// takes back only the first three.
const char* const kErrorNames[5] = {"ok", "file not found", "not utf-8", "empty (incorrect encoding?)",
                                    "error reading srt"};

// --- Fixture files, written once into the scratch folder --------------------

const std::filesystem::path& Folder() { return fuzzsupport::ScratchFolder(); }

void WriteFixture(const std::string& name, const std::string& bytes) {
    testsupport::WriteFile((Folder() / name).string(), bytes.data(), bytes.size());
}

// The first call writes the files and later calls return the same list. Two names are not written
// here: missing.srt, for the failed open, and input.srt, which holds whatever inputFile() wrote
// there last, if anything.
const std::vector<std::string>& FixtureNames() {
    static const std::vector<std::string> names = [] {
        WriteFixture("three.srt",
                     "1\n00:00:01,000 --> 00:00:02,000\n<i>A</i>\n\n"
                     "2\n00:00:02,000 --> 00:00:03,000\nB line one\n{b}B line two{/b}\n\n"
                     "3\n00:00:04,000 --> 00:00:05,000\n<font color=\"red\">C</font> caf\xC3\xA9\n");
        // Brings together a byte-order mark, CR LF ends, coordinates after a stamp and a tag open
        // across two lines. The last caption ends before it starts, so no time satisfies start <=
        // t < end and its text is not shown.
        WriteFixture("crlf.srt",
                     "\xEF\xBB\xBF"
                     "1\r\n00:00:00,500 --> 00:00:01,500 X1:100 X2:200\r\nFirst\r\n\r\n"
                     "2\r\n00:00:01,500 --> 00:00:06,250\r\n<b>Second\r\nline</b>\r\n\r\n"
                     "7\r\n00:00:03,000 --> 00:00:02,000\r\nBackwards\r\n");
        WriteFixture("empty.srt", "");
        WriteFixture("noblocks.srt", "just some text\nwithout any block\n");
        WriteFixture("three.sub", "1\n00:00:01,000 --> 00:00:02,000\nA\n");
        // The first caption spans the second, the third has no text, and the last timing line
        // follows a text line that ends in digits with no blank line between.
        WriteFixture("overlap.srt",
                     "1\n00:00:01,000 --> 00:00:04,000\nLong\n\n"
                     "2\n00:00:02,000 --> 00:00:03,000\nShort\n\n"
                     "3\n00:00:02,500 --> 00:00:02,600\n\n"
                     "4\n00:00:06,000 --> 00:00:07,000\nCall 911\n00:00:07,000 --> 00:00:08,000\nLast\n");
        std::filesystem::create_directory(Folder() / "Sub");
        WriteFixture("Sub/nested.srt", "1\n00:00:00,000 --> 00:00:09,999\n<u>Nested</u>\n");
        // A folder with the right extension gets past the name check in ModelLoad() and reaches
        // the case of a failed read.
        std::filesystem::create_directory(Folder() / "folder.srt");
        return std::vector<std::string>{"three.srt",   "crlf.srt",    "empty.srt",      "noblocks.srt", "three.sub",
                                        "missing.srt", "overlap.srt", "Sub/nested.srt", "folder.srt",   "input.srt"};
    }();
    return names;
}

// --- The model of one instance ------------------------------------------------

struct Caption {
    // A caption is shown from `start` up to but not including `end`, so of two that touch, the
    // later one has the shared millisecond.
    platform::MSec start;
    platform::MSec end;
    std::string clean;  // the text the 'text' output shows for it
};

// What the module should hold for one instance. The handlers in Session update it before they make
// the real call, and verify() then compares the two.
struct Model {
    // The instance got no record because its allocation failed. The model then expects no output
    // writes and keeps its state unchanged.
    bool recordNull = false;
    bool receiver = false;  // a receiver is registered
    int32_t error = 0;      // the record starts zero-filled
    // The code last written to the 'error' output. activate() sets it to -1, which no load gives,
    // so that the next message writes the code even when it is 0.
    int32_t lastError = 0;
    uint64_t count = 0;
    // The count last written, with -1 after activate() for the same reason.
    int64_t lastCount = 0;
    std::vector<Caption> captions;
    // The caption the last lookup stopped at. The next lookup walks on from here, so with
    // overlapping captions the text depends on the times that came before.
    uint64_t index = 0;
    bool haveCurrent = false;
    // False until activate() and again after deactivate(). While it is false, Invalidate() expects
    // no write.
    bool haveLastText = false;
    std::string lastText;
    float time = 0;
    float lastTime = 0;
};

// A disposed instance stays in its slot until create() replaces it or finish() resets it, because
// verify() still asks it for its ref after the dispose call.
struct Slot {
    std::unique_ptr<simhost::Instance> instance;
    Model model;
    bool live() const { return instance != nullptr && !instance->disposed(); }
};

// The picture record is the module's, shared by all instances for as long
// as the module is loaded: across inputs too.
bool gPictureLoaded = false;

// What one call must do.
struct Expected {
    // One output write: index 1 is 'text', 2 is 'count' and 3 is 'error'. `isText` says which of
    // the two value fields is compared.
    struct Write {
        uint32_t index;
        bool isText;
        std::string text;
        int64_t integer;
    };
    // In the order the module must make them; verify() compares them position by position.
    std::vector<Write> writes;
    std::vector<std::pair<std::string, int32_t>> assertions;
    // Services the call may use, not ones it must use: verify() rejects a service outside the set
    // but does not ask for those in it.
    std::set<Service> services;

    void text(const std::string& t) { writes.push_back({1, true, t, 0}); }
    void integer(uint32_t index, int64_t value) { writes.push_back({index, false, std::string(), value}); }
    void assertion(const char* expression, int32_t line) { assertions.emplace_back(expression, line); }
    void allow(std::initializer_list<Service> list) { services.insert(list); }
};

// The host's conversion of a timecode to float seconds.
float HostSeconds(double seconds) {
    // The special cases come before the cast, because converting a double beyond the range of
    // float is undefined in C++. So 6.9e38 becomes infinity here and does not reach the cast.
    if (std::isnan(seconds)) return std::numeric_limits<float>::quiet_NaN();
    if (seconds > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (seconds < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(seconds);
}

// Milliseconds, cut toward zero. The float nearest 0.7 lies just below it, so its product is about
// 699.99999 and gives 699, not 700. NaN, the infinities and values out of range give the lowest
// MSec.
platform::MSec ToMSec(float seconds) {
    using Limits = std::numeric_limits<platform::MSec>;
    const double product = static_cast<double>(seconds) * 1000.0;
    // The upper bound is the negated minimum because that is a power of two and exact as a double,
    // while the maximum of a 64-bit type would round up. NaN fails both comparisons and falls
    // through.
    if (product > static_cast<double>(Limits::min()) - 1.0 && product < -static_cast<double>(Limits::min())) {
        return static_cast<platform::MSec>(product);
    }
    return Limits::min();
}

// A path of one character counts as relative, even "/".
bool IsAbsolute(const std::string& path) {
    if (path.size() < 2) return false;
#if defined(_WIN32)
    return path[1] == ':';
#else
    return path[0] == '/';
#endif
}

// A failed load blanks the shown text at once, while its error code and count wait for the next
// message. A text that is already empty is not written again.
void Invalidate(Model& m, Expected& e) {
    if (!m.haveLastText || m.lastText.empty()) return;
    e.text("");
    m.lastText.clear();
}

// The reference is slow (it compiles the stamp pattern for every stamp), and
// the fixtures are loaded again and again: their items are kept.
const std::vector<testsupport::oracle::Item>& ReferenceItems(const std::string& text) {
    static std::map<std::string, std::vector<testsupport::oracle::Item>> cache;
    // Dropping everything bounds the memory over a long run. It happens before the lookup, so the
    // reference returned holds until a later call clears the cache.
    if (cache.size() > 512) cache.clear();
    auto found = cache.find(text);
    if (found == cache.end()) found = cache.emplace(text, fuzzsupport::reference::Load(text)).first;
    return found->second;
}

// Brings the model to the state after a load and records the writes and assertions the load must
// make. The failures are tested in a fixed order: a file that does not open gives 1, a wrong
// extension 4, and a text without captions 3. A missing three.sub therefore gives 1, not 4.
void ModelLoad(Model& m, Expected& e, const std::string& given, const std::optional<std::string>& documentFolder) {
    e.allow({Service::GetDocumentFolderPath, Service::AssertFailed, Service::MakeStringValue,
             Service::SetOutputPropertyValue, Service::ReleaseValue});
    if (m.recordNull) return;
    // The path and its terminator must fit 512 bytes. A longer path is reported and then cut to
    // 511 characters, and the load goes on with what is left.
    if (given.size() + 1 > 512) e.assertion("strlen(inNewValue->u.str->strData)+1 <= sizeof(info->mFilePath)", 552);
    const std::string filePath = given.substr(0, 511);
    std::string resolved = filePath;
    // Plain concatenation, so the document folder must end in a separator. The joined path is cut
    // at 1023 characters. Without a document folder a relative path is opened as given.
    if (documentFolder && !IsAbsolute(filePath)) resolved = (*documentFolder + filePath).substr(0, 1023);

    // Cleared before the file is tried, so each failure below leaves no captions and a count of 0.
    m.captions.clear();
    m.count = 0;
    std::FILE* file = std::fopen(resolved.c_str(), "rb");
    if (file == nullptr) {
        m.error = 1;
        Invalidate(m, e);
        return;
    }
    std::fclose(file);
    // The name needs at least one character before ".srt", and case counts: input.SRT opens and
    // still gives 4.
    if (resolved.size() < 5 || resolved.compare(resolved.size() - 4, 4, ".srt") != 0) {
        m.error = 4;
        Invalidate(m, e);
        return;
    }
    // A folder opens but fails its first read: the text is as for an empty
    // file. (The reference line reader does not survive read errors.)
    std::error_code notFolder;
    const std::string text = std::filesystem::is_directory(resolved, notFolder)
                                 ? std::string("\n")
                                 : fuzzsupport::reference::FileData(resolved);
    const std::vector<testsupport::oracle::Item>& items = ReferenceItems(text);
    if (items.empty()) {
        m.error = 3;
        Invalidate(m, e);
        return;
    }
    for (const testsupport::oracle::Item& item : items) {
        // The shown text is worked out once here, so ModelMessage() only has to pick a caption.
        m.captions.push_back({static_cast<platform::MSec>(item.start), static_cast<platform::MSec>(item.end),
                              fuzzsupport::cleanupmodel::ShownTextModel(item.text)});
    }
    m.count = m.captions.size();
    m.index = 0;
    m.haveCurrent = true;
    // Makes the next message look up the text even when the time has not moved since the last one.
    // The exception is a time of exactly -1, which activate() sets: until another time arrives, a
    // load leads to no text.
    m.lastTime = -1.0f;
    m.error = 0;
}

// Expects the writes in the order text, count, error, each only when its value differs from the
// one last written, and returns the error code as the receiver's result.
int32_t ModelMessage(Model& m, Expected& e) {
    e.allow({Service::MakeStringValue, Service::SetOutputPropertyValue, Service::ReleaseValue});
    // NaN is unequal even to itself, so such a time is looked up on every message. It maps to the
    // lowest MSec, which walks back to the first caption and gives an empty text.
    if (m.count != 0 && !(m.time == m.lastTime)) {
        if (!m.haveCurrent) {
            m.lastTime = m.time;
        } else {
            const platform::MSec t = ToMSec(m.time);
            // The walk goes back while the time is before the caption's start, or else forward
            // while it is at or past its end. In overlap.srt, 2200 ms reached from 1500 stays on
            // "Long", which ends at 4000; reached from 6500, it stops at "Short", which starts at
            // 2000. The module must make the same choice.
            if (t < m.captions[m.index].start) {
                while (m.index > 0 && t < m.captions[m.index].start) --m.index;
            } else {
                while (m.index < m.count - 1 && t >= m.captions[m.index].end) ++m.index;
            }
            const Caption& current = m.captions[m.index];
            // In a gap the walk stops at a caption that does not hold the time. In three.srt, 3500
            // ms moves on from the second caption to the third, which starts at 4000, so the text
            // is empty.
            const std::string text = (current.start <= t && t < current.end) ? current.clean : std::string();
            if (!m.haveLastText || text != m.lastText) {
                e.text(text);
                m.lastText = text;
                m.haveLastText = true;
            }
            m.lastTime = m.time;
        }
    }
    // The -1 from activate() becomes the largest uint64_t in this comparison, which differs from
    // the count of a loaded file, so the first message writes the count even when it is 0.
    if (static_cast<uint64_t>(m.lastCount) != m.count) {
        e.integer(2, static_cast<int64_t>(m.count));
        m.lastCount = static_cast<int64_t>(m.count);
    }
    if (m.lastError != m.error) {
        e.integer(3, m.error);
        m.lastError = m.error;
    }
    return m.error;
}

// --- The session ---------------------------------------------------------------

class Session {
public:
    Session(const simhost::Module& module, Reader& in) : mModule(module), mIn(in) {
        // Appending an empty name leaves a trailing separator, which ModelLoad() needs when it
        // joins the folder and a relative path.
        mFolderText = (Folder() / "").string();
        mDocumentFolder = mFolderText;
        mHost.setDocumentFolder(mDocumentFolder);
    }

    void run() {
        // The cap bounds the time one input can take. finish() runs either way, so the checks for
        // leaks are made after each session that gets that far.
        int calls = 0;
        while (!mIn.empty() && calls++ < 400) step();
        finish();
    }

private:
    // The top bit picks the slot while step() takes the call from the whole byte: 0x80 is 128, and
    // 128 % 18 is 2, so it activates the second slot.
    Slot& slot(uint8_t op) { return mSlots[(op >> 7) & 1]; }

    void step() {
        const uint8_t op = mIn.byte();
        Slot& s = slot(op);
        // Creation and messages have two codes each. For creation the second code makes the
        // allocation fail; for messages it only makes them more frequent.
        switch (op % 18) {
            case 0:
            case 1: create(s, op % 18 == 1); break;
            case 2: activate(s); break;
            case 3: deactivate(s); break;
            case 4: fixtureFile(s); break;
            case 5: inputFile(s); break;
            case 6: specialTime(s); break;
            case 7: playTime(s); break;
            case 8:
            case 9: message(s); break;
            case 10: display(s); break;
            case 11: parse(s); break;
            case 12: icon(s); break;
            case 13: help(s); break;
            case 14: rawInput(s); break;
            case 15: dispose(s); break;
            case 16: presetText(s); break;
            case 17: documentFolderOrLongPath(s); break;
        }
    }

    // Runs one call of the host on a live instance and checks everything
    // against `e`, which the caller filled with the model's expectations.
    template <typename Call>
    void checked(Slot& s, Expected& e, const char* what, Call&& call) {
        // Leaves only this call's effects in the log. The handler must have updated the model by
        // now, because verify() also reads the record and receiver state from it.
        mHost.clearLog();
        call();
        verify(s, e, what);
    }

    void verify(Slot& s, const Expected& e, const char* what) {
        const std::string where = std::string(what) + ": ";
        FUZZ_CHECK(mHost.errors().empty(), where + "host error: " + mHost.errors().front());
        FUZZ_CHECK(mHost.unexpectedCalls().empty(), where + "call of a slot that is no service");
        for (Service service : mHost.serviceCalls()) {
            // Without a record the module may report assertions on any call. They are let through
            // here and not compared below, since the model does not predict them.
            const bool allowed =
                e.services.count(service) != 0 || (s.model.recordNull && service == Service::AssertFailed);
            FUZZ_CHECK(allowed, where + "unexpected service " + simhost::ServiceName(service));
        }
        FUZZ_CHECK(mHost.liveStringValues() == 0, where + "a string value was not released");

        const std::vector<simhost::OutputWrite> writes = mHost.outputWrites(s.instance->ref());
        // Equal sizes are checked first, which makes each index of the loop valid in both lists.
        FUZZ_CHECK(writes.size() == e.writes.size(), where + std::to_string(writes.size()) +
                                                         " output writes, expected " + std::to_string(e.writes.size()));
        for (size_t k = 0; k < writes.size(); ++k) {
            const simhost::OutputWrite& got = writes[k];
            const Expected::Write& want = e.writes[k];
            FUZZ_CHECK(got.index == want.index, where + "write to the wrong output");
            if (want.isText) {
                FUZZ_CHECK(got.type == kStringType && got.text == want.text,
                           where + "text written: [" + got.text + "], expected [" + want.text + "]");
            } else {
                FUZZ_CHECK(got.type == kIntegerType && got.integer == want.integer,
                           where + "output " + std::to_string(want.index) + " got " + std::to_string(got.integer) +
                               ", expected " + std::to_string(want.integer));
            }
        }
        if (!s.model.recordNull) {
            const std::vector<simhost::AssertReport>& reports = mHost.assertions();
            FUZZ_CHECK(reports.size() == e.assertions.size(), where + std::to_string(reports.size()) +
                                                                  " assertions, expected " +
                                                                  std::to_string(e.assertions.size()));
            for (size_t k = 0; k < reports.size(); ++k) {
                FUZZ_CHECK(
                    reports[k].expression == e.assertions[k].first && reports[k].line == e.assertions[k].second &&
                        reports[k].actorName == "Cuewright",
                    where + "assertion \"" + reports[k].expression + "\" line " + std::to_string(reports[k].line));
            }
        }
        // A disposed instance is not asked for its info here; finish() checks that no receiver is
        // left at all.
        if (s.live()) {
            FUZZ_CHECK(mHost.liveReceivers(&s.instance->info()) == (s.model.receiver ? 1u : 0u),
                       where + "receivers registered: " + std::to_string(mHost.liveReceivers(&s.instance->info())));
        }
    }

    void create(Slot& s, bool failAllocation) {
        if (s.live()) return;
        Expected e;
        e.allow({Service::AllocateMemory});
        if (failAllocation) {
            e.allow({Service::AssertFailed});
            e.assertion("info != nil", 408);
        }
        mHost.clearLog();
        // Set before the constructor runs, because the record is asked for while the instance is
        // being made.
        if (failAllocation) mHost.failNextAllocations(1);
        s.instance = std::make_unique<simhost::Instance>(mHost, mModule);
        s.model = Model();
        s.model.recordNull = false;  // checked below with the record known
        // recordNull is still false at this point, so the assertions are compared too, including
        // the one expected from a failed allocation.
        verify(s, e, "create");
        s.model.recordNull = s.instance->record() == nullptr;
        FUZZ_CHECK(s.model.recordNull == failAllocation, "record allocated against the host's answer");
    }

    void activate(Slot& s) {
        if (!s.live()) return;
        Model& m = s.model;
        Expected e;
        e.allow({Service::CreateMessageReceiver, Service::GetPropertyValue, Service::AssertFailed});
        if (!m.recordNull) {
            // Activation without a deactivation in between is expected to report an assertion. The
            // old receiver may be disposed of, and verify() accepts exactly one registered
            // afterwards.
            if (m.receiver) {
                e.assertion("info->mMessageReceiver == nil", 443);
                e.allow({Service::DisposeMessageReceiver});
            }
            m.receiver = true;
            m.error = 0;
            m.lastError = -1;
            m.haveCurrent = false;
            m.captions.clear();
            m.count = 0;
            m.lastCount = -1;
            m.index = 0;
            // Read from the host before the real call, as the output may hold text from
            // presetText() or from an earlier activation. The next message or failed load then
            // blanks it if no caption matches.
            m.lastText = s.instance->text().value_or("");
            m.haveLastText = true;
            // The time equals lastTime, so no text is looked up until the host sends another time.
            m.time = -1.0f;
            m.lastTime = -1.0f;
        }
        checked(s, e, "activate", [&] { s.instance->activate(); });
    }

    void deactivate(Slot& s) {
        if (!s.live()) return;
        Model& m = s.model;
        Expected e;
        e.allow({Service::DisposeMessageReceiver, Service::AssertFailed});
        if (!m.recordNull) {
            // Deactivation without a receiver reports an assertion but clears the captions all the
            // same.
            if (!m.receiver) e.assertion("info->mMessageReceiver != nil", 475);
            m.receiver = false;
            m.captions.clear();
            m.count = 0;
            // The text in the host's output stays as it is: no write is expected, and the module
            // only forgets what it wrote.
            m.haveLastText = false;
            m.lastText.clear();
            m.haveCurrent = false;
            m.index = 0;
        }
        checked(s, e, "deactivate", [&] { s.instance->deactivate(); });
    }

    void setFile(Slot& s, const std::string& path) {
        Expected e;
        // The model loads first and the module second, from the same file. Nothing may write to
        // the scratch folder in between, or the two would see different bytes.
        ModelLoad(s.model, e, path, mDocumentFolder);
        checked(s, e, "srt file", [&] { s.instance->setFile(path); });
    }

    // A relative name is found only through the document folder, so the same fixture can load or
    // fail with 1 depending on whether a folder is set.
    std::string placed(const std::string& name, bool absolute) const {
        return absolute ? (Folder() / name).string() : name;
    }

    void fixtureFile(Slot& s) {
        // Taken before the test for a live instance, so that the bytes after it keep their meaning
        // when the slot is empty.
        const uint8_t choice = mIn.byte();
        if (!s.live()) return;
        const std::vector<std::string>& names = FixtureNames();
        // For example 0x86 is 134: 134 % 10 is 4, which picks three.sub, and the top bit makes the
        // path absolute.
        setFile(s, placed(names[choice % names.size()], (choice & 0x80) != 0));
    }

    void inputFile(Slot& s) {
        const uint8_t choice = mIn.byte();
        // One byte gives a length of up to 1020 bytes.
        const size_t length = static_cast<size_t>(mIn.byte()) * 4;
        std::string bytes = mIn.bytes(length);
        if (!s.live()) return;
        // The model's reference loader recurses once per digit of a run.
        size_t run = 0;
        for (char& c : bytes) {
            run = (c >= '0' && c <= '9') ? run + 1 : 0;
            // The count goes on through replaced digits, so in a long run each digit from the
            // 101st on becomes an 'x'.
            if (run > 100) c = 'x';
        }
        // input.srt stands twice to be chosen more often. The other names fail the extension check
        // after the file has opened.
        static const char* const kNames[] = {"input.srt", "input.srt", "input.sub", "input.SRT", "in"};
        const std::string name = kNames[choice % 5];
        testsupport::WriteFile((Folder() / name).string(), bytes.data(), bytes.size());
        setFile(s, placed(name, (choice & 0x80) != 0));
    }

    void setTime(Slot& s, double seconds) {
        Expected e;
        e.allow({Service::TimecodeToSeconds});
        // Only stored: a new time writes no output until the next message looks it up.
        if (!s.model.recordNull) s.model.time = HostSeconds(seconds);
        checked(s, e, "time", [&] { s.instance->setTime(seconds); });
    }

    void specialTime(Slot& s) {
        // Values at the edges of HostSeconds() and ToMSec(). For example -0.0005 s is -0.5 ms,
        // which is cut to 0 and so shows a caption that starts at 0, and 2.001 as a float lies
        // just below 2001 ms and gives 2000.
        static const double kTimes[] = {
            std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(),
            1e300,
            -1e300,
            6.9e38,  // beyond float: infinity
            3.4e38,  // the largest floats
            9.3e15,  // beyond 64-bit milliseconds
            -9.3e15,
            2147483.648,  // beyond 32-bit milliseconds
            -2147483.649,
            -1.0,
            0.0,
            -0.0005,
            0.7,
            2.001,
        };
        const uint8_t choice = mIn.byte();
        if (!s.live()) return;
        // One choice in sixteen takes the bits of any double from the input, including NaN
        // payloads and subnormals.
        if (choice >= 0xF0) {
            uint64_t bits = mIn.u64();
            double raw;
            std::memcpy(&raw, &bits, sizeof raw);
            setTime(s, raw);
            return;
        }
        setTime(s, kTimes[choice % (sizeof kTimes / sizeof kTimes[0])]);
    }

    void playTime(Slot& s) {
        const uint16_t ms = mIn.u16();
        if (!s.live()) return;
        // From 0 to 9.999 s, the span in which the fixtures' captions lie.
        setTime(s, (ms % 10000) / 1000.0);
    }

    void message(Slot& s) {
        if (!s.live()) return;
        Model& m = s.model;
        Expected e;
        // Stays empty without a record or a receiver. The module must then give no result either,
        // and verify() expects no writes.
        std::optional<int32_t> expected;
        if (!m.recordNull && m.receiver) expected = ModelMessage(m, e);
        std::optional<int32_t> got;
        checked(s, e, "message", [&] { got = s.instance->message(); });
        FUZZ_CHECK(got == expected, "the receiver's result");
        if (expected) {
            // These read the outputs as they stand in the host, not only this call's writes, so a
            // value missed by an earlier call shows up here.
            FUZZ_CHECK(s.instance->count() == std::optional<int64_t>(static_cast<int64_t>(m.count)),
                       "'count' does not show the loaded captions");
            FUZZ_CHECK(s.instance->error() == std::optional<int64_t>(m.error), "'error' does not show the last load");
            FUZZ_CHECK(s.instance->text().value_or("") == m.lastText, "'text' does not show the caption");
        }
    }

    void display(Slot& s) {
        const uint8_t kind = mIn.byte() % 4;
        const uint8_t index = mIn.byte() % 5;
        Value value{};
        value.type = static_cast<int16_t>(mIn.byte() % 9);
        const uint8_t payload = mIn.byte();
        // Half of the payloads give a small value from 0 to 7, around the valid codes; the others
        // take all 64 bits from the input.
        value.u.ivalue = payload < 0x80 ? payload % 8 : static_cast<int64_t>(mIn.u64());
        if (!s.live()) return;
        Expected e;
        e.allow({Service::AssertFailed});
        std::optional<std::string> expected;
        // Kind 2 with index 3 is the 'error' output, the only property for which a text is
        // expected.
        if (!s.model.recordNull && kind == 2 && index == 3) {
            const uint64_t code = static_cast<uint64_t>(value.u.ivalue);
            // As an unsigned value a negative code is large and fails the first test. Code 2 is
            // expected to report the assertion although the table has a name for it.
            if (code <= 4 && code != 2) {
                expected = kErrorNames[code];
            } else {
                e.assertion("false", 597);
            }
        }
        std::optional<std::string> got;
        checked(s, e, "display", [&] { got = s.instance->displayValue(kind, index, value); });
        if (!s.model.recordNull) FUZZ_CHECK(got == expected, "display text of the 'error' output");
    }

    void parse(Slot& s) {
        const uint8_t kind = mIn.byte() % 4;
        const uint8_t index = mIn.byte() % 5;
        const uint8_t choice = mIn.byte();
        static const char* const kTexts[] = {"0",
                                             "1",
                                             "2",
                                             "3",
                                             "4",
                                             "",
                                             "12",
                                             "ok",
                                             "file not found",
                                             "not utf-8",
                                             "empty (incorrect encoding?)",
                                             "error reading srt",
                                             "OK",
                                             "ok "};
        // Below 0xE0 one of the fixed texts, otherwise up to 31 bytes from the input.
        const std::string text =
            choice < 0xE0 ? kTexts[choice % (sizeof kTexts / sizeof kTexts[0])] : mIn.bytes(mIn.byte() % 32);
        if (!s.live()) return;
        // Text after a NUL does not count, so the expectation rests on the part before it.
        const std::string given = fuzzsupport::cleanupmodel::UntilNul(text);
        Expected e;
        e.allow({Service::FindStringInList});
        std::optional<int64_t> expected;
        if (!s.model.recordNull && kind == 2 && index == 3) {
            // A single digit from 0 to 2 or one of the first three names, matched exactly. So "3",
            // "12", "OK", "ok " with its blank and "error reading srt" must give no value.
            if (given.size() == 1 && given[0] >= '0' && given[0] <= '2') {
                expected = given[0] - '0';
            } else {
                for (int k = 0; k < 3 && !expected; ++k) {
                    if (given == kErrorNames[k]) expected = k;
                }
            }
        }
        std::optional<Value> got;
        checked(s, e, "parse", [&] { got = s.instance->parseValue(kind, index, text); });
        if (s.model.recordNull) return;
        FUZZ_CHECK(got.has_value() == expected.has_value(), "conversion of [" + given + "]");
        if (got) {
            FUZZ_CHECK(got->type == kIntegerType && got->u.ivalue == *expected, "code of [" + given + "]");
        }
    }

    void icon(Slot& s) {
        const uint8_t choice = mIn.byte();
        const uint8_t flag = mIn.byte();
        if (!s.live()) return;
        if (choice % 3 == 0) {
            // The top bit of the choice makes the picture fail to load, for this call and until
            // the next one sets it again.
            mHost.setPictureLoadFails((choice & 0x80) != 0);
            Expected e;
            e.allow({Service::LoadActorPicture});
            // The picture is asked for only until it has loaded once. A failed load leaves the
            // flag false, so the next call for the area tries again.
            const bool loadsNow = !s.model.recordNull && !gPictureLoaded;
            simhost::Instance::DefinedArea area{};
            checked(s, e, "defined area", [&] { area = s.instance->definedArea(); });
            if (s.model.recordNull) return;
            FUZZ_CHECK(mHost.pictureLoads().size() == (loadsNow ? 1u : 0u), "picture loads");
            if (loadsNow && (choice & 0x80) == 0) gPictureLoaded = true;
            FUZZ_CHECK(area.result && area.third == 0 && area.fourth == 0, "defined area");
            // Without a picture the area is expected to be 0 by 0, and the call still succeeds.
            const int16_t first = gPictureLoaded ? simhost::kPictureDimension1 : 0;
            const int16_t second = gPictureLoaded ? simhost::kPictureDimension2 : 0;
            FUZZ_CHECK(area.first == first && area.second == second, "defined area size");
        } else {
            const int16_t selector = static_cast<int16_t>(choice % 4);
            Expected e;
            e.allow({Service::DrawActorPicture});
            checked(s, e, "draw", [&] { s.instance->drawArea(selector, flag); });
            if (s.model.recordNull) return;
            // Only selector 1 draws, and only once the picture has loaded. Other selectors must
            // leave the host uncalled.
            const bool draws = selector == 1 && gPictureLoaded;
            FUZZ_CHECK(mHost.pictureDraws().size() == (draws ? 1u : 0u), "pictures drawn");
            if (draws) FUZZ_CHECK(mHost.pictureDraws()[0].flag == flag, "flag passed to DrawActorPicture");
        }
    }

    void help(Slot& s) {
        const uint8_t kind = mIn.byte() % 4;
        const uint8_t index = mIn.byte() % 8;
        const uint32_t size = mIn.u16() % 1600;
        if (!s.live()) return;
        Expected e;
        e.allow({Service::GetPropertyHelpIndex});
        std::string full;
        // Fetched once into a large buffer, as the reference for the cut text below.
        checked(s, e, "help", [&] { full = s.instance->help(kind, index, 8192); });
        if (s.model.recordNull) return;
        const size_t length = full.find('\0');
        // A length of 8191 would fill the buffer, and the text could have been cut. A missing NUL
        // gives npos and fails as well.
        FUZZ_CHECK(length < 8191, "help text fits a large buffer");
        std::string got;
        checked(s, e, "help", [&] { got = s.instance->help(kind, index, size); });
        std::string expected(size, '\0');
        // The text is cut to leave room for its NUL, and the rest of the buffer must be zero:
        // "abcdefg" in 5 bytes gives "abcd" and a NUL. A size of 0 is left out because size - 1
        // would wrap around.
        if (size > 0)
            expected.replace(0, std::min<size_t>(length, size - 1), full, 0, std::min<size_t>(length, size - 1));
        FUZZ_CHECK(got == expected, "help text in a buffer of " + std::to_string(size) + " bytes");

        // Allows no service at all, so any call to the host while the string is made fails
        // verify().
        Expected none;
        std::string parameters;
        checked(s, none, "parameter string", [&] { parameters = s.instance->parameterString(); });
        // The first string seen in the session is kept, and both slots must return the same one
        // from then on.
        if (mParameterString.empty()) mParameterString = parameters;
        FUZZ_CHECK(!parameters.empty() && parameters.back() == '\r' && parameters == mParameterString,
                   "parameter string");
    }

    void rawInput(Slot& s) {
        const uint8_t choice = mIn.byte();
        const uint64_t payload = mIn.u64();
        if (!s.live()) return;
        Value value{};
        const uint16_t index = choice % 4;
        // Types are paired freely with inputs, so a value may arrive with a type that does not
        // suit its input. A choice of 6 gives index 2, the time, with the string type.
        static const int16_t kTypes[] = {kIntegerType, kStringType, simhost::kTimecodeType, 0};
        value.type = kTypes[(choice >> 2) % 4];
        // A string value at an input always carries a host record or none.
        value.u.ivalue = value.type == kStringType ? 0 : static_cast<int64_t>(payload);
        Expected e;
        // The time is taken from the value's bits whatever its type says. For the other inputs the
        // model stays as it is and expects no write.
        if (index == 2) {
            e.allow({Service::TimecodeToSeconds});
            double seconds;
            std::memcpy(&seconds, &value.u.timecode, sizeof seconds);
            if (!s.model.recordNull) s.model.time = HostSeconds(seconds);
        }
        checked(s, e, "raw input value", [&] { s.instance->setInputValue(index, value); });
    }

    void dispose(Slot& s) {
        if (!s.live()) return;
        // deactivate() comes first and runs with its own checks. Only the release of memory is
        // then allowed in the dispose call.
        if (s.model.receiver) deactivate(s);
        Expected e;
        e.allow({Service::DisposeMemory});
        checked(s, e, "dispose", [&] { s.instance->dispose(); });
    }

    void presetText(Slot& s) {
        const std::string text = mIn.bytes(mIn.byte() % 24);
        // The host changes its output while the instance does not watch.
        if (!s.live() || s.model.receiver) return;
        // Output 1 is 'text'. The next activate() takes this as the last text, in the model and in
        // the module.
        mHost.presetOutput(s.instance->ref(), 1, fuzzsupport::cleanupmodel::UntilNul(text));
    }

    void documentFolderOrLongPath(Slot& s) {
        const uint8_t choice = mIn.byte();
        if (choice % 3 == 0) {
            // Switches the document folder on and off for both sides: setFile() hands the same
            // value to ModelLoad().
            mDocumentFolder = mDocumentFolder ? std::nullopt : std::optional<std::string>(mFolderText);
            mHost.setDocumentFolder(mDocumentFolder);
        } else if (s.live()) {
            // Paths of 504 to 543 characters, on both sides of the limit. A choice of 7 gives 511
            // characters, which just fit; 8 gives 512, which reports the assertion and loses the
            // last letter of ".srt".
            setFile(s, std::string(500 + choice % 40, 'a') + ".srt");
        }
    }

    void finish() {
        // Both slots are disposed of and their instances destroyed before anything is counted, so
        // whatever the host still holds was left behind by the module.
        for (Slot& s : mSlots) dispose(s);
        for (Slot& s : mSlots) s.instance.reset();
        const simhost::MemoryStats memory = mHost.memory();
        FUZZ_CHECK(memory.liveBlocks == 0, "host memory left: " + std::to_string(memory.liveBlocks) + " blocks");
        FUZZ_CHECK(mHost.liveStringValues() == 0, "string values left");
        FUZZ_CHECK(mHost.liveReceivers() == 0, "receivers left");
        FUZZ_CHECK(mHost.errors().empty(), "host error at the end: " + mHost.errors().front());
    }

    // Declared before mSlots, so it is destroyed after the instances that were made with it.
    simhost::Host mHost;
    const simhost::Module& mModule;
    Reader& mIn;
    Slot mSlots[2];
    std::string mFolderText;
    // Empty while the host has no document folder to give.
    std::optional<std::string> mDocumentFolder;
    std::string mParameterString;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::SilenceStandardOutput();
    // Writes the fixtures before the first session, so that a file call finds them.
    FixtureNames();
    // Loaded once for the whole process, while each input gets a new host and new instances. That
    // is why gPictureLoaded lives outside Session.
    static const simhost::Module module(CUEWRIGHT_FUZZ_MODULE_PATH);
    Reader in(data, size);
    Session session(module, in);
    session.run();
    return 0;
}
