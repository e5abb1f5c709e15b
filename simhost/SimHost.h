// A stand-in for the Tolvane host: it loads the real module, serves the
// fifteen services of HostCallbacks and records everything the module asks
// of it, so tests and the command-line tool can drive the actor exactly as the
// host would and then look at what happened.
//
//   simhost::Host host;                       // becomes the current host
//   simhost::Module module("build/native/Cuewright.so");
//   simhost::Instance actor(host, module);    // GetActorInfo + CreateActor
//   actor.activate();
//   actor.setFile("/shows/episode.srt");
//   actor.setTime(12.5);
//   actor.message();                          // the receiver publishes
//   actor.text();                             // what the 'text' output holds
//
// Services are plain function pointers without a context argument, so they
// reach the host through one process-wide current-host pointer: one Host is
// current at a time, from its construction to its destruction, and
// constructing a second one while the first lives throws std::logic_error.
// Everything runs on the caller's thread; nothing here is thread-safe, which
// matches a host that calls its plug-ins one call at a time.
//
// The host checks what it can see of the module's side of the contract and
// records each breach as a host error (errors()) instead of failing at once:
// a write to an output of a disposed instance, a receiver still registered
// when its instance is disposed, DisposeMemory of a block it never handed
// out, ReleaseValue of a value it never made, and so on. Calls of table slots
// that hold none of the fifteen services are recorded in unexpectedCalls().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actor/Properties.h"
#include "host/TolvaneHost.h"
#include "simhost/ModuleLoader.h"

namespace simhost {

// Property kinds as this host numbers them. Output is 2 for every host; the
// codes for the actor itself and for an input are this host's choice.
enum PropertyKind : uint8_t {
    kActorKind = 0,
    kInputKind = 1,
    kOutputKind = cuewright::kOutputKind,
};

// The type tag this host gives timecode values. The payload of a timecode is
// the bit pattern of a double number of seconds (see Host::timecodeFor).
constexpr int16_t kTimecodeType = 8;

// The message kind deliverMessage sends unless told otherwise.
constexpr uint32_t kDefaultMessage = 0x1000;

// ActorInfo slots 664 and 712 are prefilled with this bit pattern, so a test
// can see that GetActorInfo left them alone.
constexpr uintptr_t kUnwrittenSlotPattern = 0x5107'5107'5107'5107u;

// The size of the actor picture as LoadActorPicture reports it.
constexpr int16_t kPictureDimension1 = 64;
constexpr int16_t kPictureDimension2 = 40;

// The display buffer handed to PropertyValueToString: the longest error name
// and its NUL, and not a byte more, so an overrun is caught.
constexpr size_t kDisplayBufferSize = 28;

// The fifteen services, by their byte offset in HostCallbacks.
enum class Service : uint16_t {
    CreateMessageReceiver = 0x008,
    DisposeMessageReceiver = 0x010,
    SetOutputPropertyValue = 0x038,
    GetPropertyValue = 0x040,
    GetPropertyHelpIndex = 0x0B8,
    AllocateMemory = 0x118,
    DisposeMemory = 0x120,
    FindStringInList = 0x128,
    AssertFailed = 0x160,
    LoadActorPicture = 0x168,
    DrawActorPicture = 0x170,
    MakeStringValue = 0x310,
    ReleaseValue = 0x318,
    GetDocumentFolderPath = 0x4B8,
    TimecodeToSeconds = 0x800,
};
const char* ServiceName(Service service);

// --- What the host records ------------------------------------------------

struct MemoryStats {
    size_t liveBlocks = 0;         // handed out by AllocateMemory, not yet disposed
    uint64_t liveBytes = 0;        // their sizes added up
    size_t totalAllocations = 0;   // blocks ever handed out
    size_t failedAllocations = 0;  // requests answered with null
};

struct AllocationRequest {
    uint64_t size;
    int32_t zeroFill;  // the second argument
    bool granted;
};

// One call of SetOutputPropertyValue. For a string value `text` holds its
// characters; for any other value `integer` holds the payload.
struct OutputWrite {
    ActorRef actor;
    uint32_t index;
    int16_t type;
    int64_t integer;
    std::string text;
};

struct AssertReport {
    std::string expression;
    std::string actorName;
    int32_t line;
};

// One registration by CreateMessageReceiver, with all of its arguments.
struct ReceiverRecord {
    MessageReceiverHandle handle;
    MessageReceiverProc function;
    int32_t zero;
    uint32_t mask;
    ActorInfo* actorInfo;
    int32_t zero2;
    void* refCon;
    bool disposed;
};

struct HelpIndexQuery {
    ActorRef actor;
    uint8_t kind;
    uint16_t index;
    int32_t answer;
};

struct FolderQuery {
    ActorRef actor;
    int32_t bufferSize;
    bool answered;  // true when a folder was written
};

struct TimecodeQuery {
    ActorInfo* actorInfo;
    int32_t zero;
    uint64_t payload;
    bool ignoredOutGiven;  // the 32-bit out-value pointer was not null
    int32_t zero2;
    int32_t zero3;
    float seconds;  // the answer
};

struct FindStringQuery {
    int32_t count;
    std::vector<std::string> list;  // the first `count` entries
    std::string text;
    int32_t answer;
};

struct PictureLoad {
    ActorInfo* actorInfo;
    int32_t zero;
    PictureInfo* picture;
};

struct PictureDraw {
    ActorInfo* actorInfo;
    uint8_t flag;
    Rect area;  // a copy of the rectangle passed
    PictureInfo* picture;
};

// --- The host ----------------------------------------------------------------

class Host {
public:
    // Becomes the current host; throws std::logic_error if another is current.
    Host();
    // Frees every block, string value and actor record still held.
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The current host, or null.
    static Host* current();

    // The first argument of every callback; its offset 16 points to the table.
    TolvaneParameters* parameters();
    // The service table: the fifteen services, every other slot a recorder of
    // unexpected calls.
    const HostCallbacks& callbacks() const;

    // Actor records. newActorInfo() hands out a zero-filled 768-byte record
    // with a distinct actor reference (offset 40) and slots 664 and 712 set to
    // kUnwrittenSlotPattern; the host owns it until it goes. noteDisposed()
    // tells the host the instance was disposed (Instance::dispose calls it):
    // later writes to its outputs, and its receivers, count as host errors.
    ActorInfo* newActorInfo();
    void noteDisposed(ActorInfo* actorInfo);
    bool isDisposed(const ActorInfo* actorInfo) const;

    // Memory blocks (AllocateMemory / DisposeMemory). Blocks are zero-filled
    // whatever the second argument says; failNextAllocations(n) answers the
    // next n requests with null.
    MemoryStats memory() const;
    const std::vector<AllocationRequest>& allocations() const;
    void failNextAllocations(size_t count);

    // String values (MakeStringValue / ReleaseValue). The host string record
    // has its characters at offset 8.
    size_t liveStringValues() const;
    size_t stringValuesMade() const;

    // Outputs. Every write is recorded in order and becomes the output's
    // current value, which GetPropertyValue returns (null when the output has
    // none). presetOutput sets a current value without a recorded write, for
    // example before activation: a text, or a raw Value (a string-tagged raw
    // value has its characters copied; one without a string record is kept
    // as it is).
    const std::vector<OutputWrite>& outputWrites() const;
    std::vector<OutputWrite> outputWrites(ActorRef actor) const;
    const Value* outputValue(ActorRef actor, uint32_t index) const;
    // The current value when it is a string (nullopt otherwise).
    std::optional<std::string> outputText(ActorRef actor, uint32_t index) const;
    // The same characters without a copy, in the host's own record: good
    // until the output is next written, preset or cleared.
    std::optional<std::string_view> outputTextView(ActorRef actor, uint32_t index) const;
    // The current value's payload when it is not a string (nullopt otherwise).
    std::optional<int64_t> outputInteger(ActorRef actor, uint32_t index) const;
    void presetOutput(ActorRef actor, uint32_t index, const std::string& text);
    void presetOutput(ActorRef actor, uint32_t index, const Value& raw);
    void clearOutput(ActorRef actor, uint32_t index);

    // GetPropertyHelpIndex, numbered as a host takes it from the actor's
    // definition string: the actor itself (kActorKind) 0, inputs 1 to
    // inputTotal, then the outputs; anything else 0. setInputTotal sets the
    // actor's input count (Instance does so from the definition string it
    // reads at creation); without it, Cuewright's. setHelpIndex overrides
    // the answer for one kind and index.
    static int32_t defaultHelpIndex(uint8_t kind, uint16_t index, uint16_t inputTotal = cuewright::kInputTotal);
    void setInputTotal(ActorRef actor, uint16_t inputTotal);
    void setHelpIndex(uint8_t kind, uint16_t index, int32_t answer);
    const std::vector<HelpIndexQuery>& helpIndexQueries() const;

    // GetDocumentFolderPath answers false while no folder is set; otherwise it
    // writes the folder exactly as given (end it with a separator), cut to fit
    // the buffer with its NUL.
    void setDocumentFolder(std::optional<std::string> folder);
    // With false, GetDocumentFolderPath still writes the folder set (if any)
    // into the buffer but answers false, as a host may: the answer, not the
    // buffer, says whether there is a folder. True by default.
    void setDocumentFolderAnswer(bool answer);
    const std::vector<FolderQuery>& folderQueries() const;

    // TimecodeToSeconds: the payload is the bit pattern of a double, and the
    // answer that double converted to float (out-of-range values become
    // infinities; NaN stays NaN).
    static uint64_t timecodeFor(double seconds);
    const std::vector<TimecodeQuery>& timecodeQueries() const;

    // FindStringInList: the position of an exactly equal entry among the
    // first count, or -1.
    const std::vector<FindStringQuery>& findStringQueries() const;

    // LoadActorPicture sets byte 0 to 1 and the dimension fields to
    // kPictureDimension1/2, unless made to fail, when it leaves the record
    // alone. DrawActorPicture only records.
    void setPictureLoadFails(bool fails);
    const std::vector<PictureLoad>& pictureLoads() const;
    const std::vector<PictureDraw>& pictureDraws() const;

    // Message receivers. receivers() holds every registration in order,
    // disposed ones too. deliverMessage calls every live receiver registered
    // for the instance whose mask includes `message` and returns the last
    // one's result (nullopt when none was called). A disposed instance's
    // receivers are not called: that is recorded as a host error, and so is
    // callReceiver with a disposed or unknown handle.
    const std::vector<ReceiverRecord>& receivers() const;
    size_t liveReceivers() const;
    size_t liveReceivers(const ActorInfo* actorInfo) const;
    std::optional<int32_t> deliverMessage(ActorInfo* actorInfo, uint32_t message = kDefaultMessage);
    std::optional<int32_t> callReceiver(MessageReceiverHandle handle, uint32_t message = kDefaultMessage);

    // A host that does more inside its own services: `action` runs once,
    // inside the next call of `service`, after the service has done its work
    // and before it returns to the module (deactivating the instance that
    // called, for example). Offered for the services that write an output:
    // MakeStringValue, SetOutputPropertyValue and ReleaseValue; any other
    // throws std::invalid_argument.
    void duringNextCall(Service service, std::function<void()> action);

    // What the module reported and called.
    const std::vector<AssertReport>& assertions() const;
    const std::vector<Service>& serviceCalls() const;  // every service call, in order
    size_t callCount(Service service) const;
    const std::vector<size_t>& unexpectedCalls() const;  // slot offsets of calls of other slots
    const std::vector<std::string>& errors() const;      // host errors
    void recordError(std::string text);

    // Forgets the records (writes, reports, queries, service calls); keeps the
    // state (blocks, string values, receivers, current values, settings) and
    // the host errors and unexpected calls, which are meant to be checked at
    // the end of a session. clearErrors() forgets those two.
    void clearLog();
    void clearErrors();

private:
    struct State;
    friend struct HostServices;
    std::unique_ptr<State> mState;
};

// --- The module --------------------------------------------------------------

// A loaded plug-in module. Only GetActorInfo is looked up.
class Module {
public:
    // Throws ModuleError with the loader's text when the module cannot be
    // loaded or does not export GetActorInfo.
    explicit Module(const std::string& path);

    const std::string& path() const { return mLibrary.path(); }
    GetActorInfoProc entry() const { return mEntry; }
    // Calls GetActorInfo; the host passes its parameters as the first argument.
    void getActorInfo(ActorInfo* actorInfo, void* firstArgument = nullptr) const;

private:
    LoadedLibrary mLibrary;
    GetActorInfoProc mEntry;
};

// --- One actor instance, driven as the host drives it -----------------------

class Instance {
public:
    // Allocates the ActorInfo, calls GetActorInfo and then CreateActor.
    Instance(Host& host, const Module& module);
    // Deactivates the instance if it is active, then disposes of it if that
    // has not happened yet.
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    ActorInfo& info() { return *mInfo; }
    ActorRef ref() const { return mInfo->mActorRef; }
    // The module's record (mActorDataPtr), null when its allocation failed.
    void* record() const { return mInfo->mActorDataPtr; }
    bool active() const { return mActive; }
    bool disposed() const { return mDisposed; }

    // Lifecycle: ActivateActor with flag 1 or 0, DisposeActor. Each is passed
    // on to the module whatever state the host thinks the instance is in.
    void activate();
    void deactivate();
    void dispose();

    // Inputs, through HandlePropertyChangeValue(params, info, index, old, new,
    // 0), with the input's previous value as the old one (null the first
    // time). setFile makes a host string value (type 6) of the path; setTime a
    // timecode value (kTimecodeType); setInputValue passes a raw value as is.
    void setFile(const std::string& path);
    void setTime(double seconds);
    void setInputValue(uint16_t index, const Value& value);
    // An integer value (type tag 2) at input `index`.
    void setInteger(uint16_t index, int64_t number);

    // A message to the instance's receivers (see Host::deliverMessage).
    std::optional<int32_t> message();

    // The display callbacks. displayValue: PropertyValueToString into a
    // kDisplayBufferSize buffer, the text on true. parseValue:
    // PropertyStringToValue, the value on true. On false the host checks that
    // the buffer or value was left alone (a host error otherwise).
    std::optional<std::string> displayValue(uint8_t kind, uint16_t index, const Value& value);
    std::optional<Value> parseValue(uint8_t kind, uint16_t index, const std::string& text);

    struct DefinedArea {
        bool result;
        int16_t first, second, third, fourth;  // prefilled with INT16_MIN
    };
    DefinedArea definedArea();
    void drawArea(int16_t selector, uint8_t flag, Rect area = Rect{0, 0, kPictureDimension2, kPictureDimension1});

    // GetHelpString into a buffer of `size` bytes prefilled with 'Z'; returns
    // those `size` bytes. A write past the buffer is a host error.
    std::string help(uint8_t kind, uint16_t index, uint32_t size);
    // GetParameterString's text (a host error and "" if it returns null).
    std::string parameterString();

    // The current values of Cuewright's outputs, by its numbers (for another
    // actor, outputText and outputInteger below), and the writes made to
    // any output.
    std::optional<std::string> text() const { return mHost.outputText(ref(), cuewright::kOutputText); }
    // text() without a copy, good until the next message (see Host::outputTextView).
    std::optional<std::string_view> textView() const { return mHost.outputTextView(ref(), cuewright::kOutputText); }
    std::optional<int64_t> count() const { return mHost.outputInteger(ref(), cuewright::kOutputCount); }
    std::optional<int64_t> error() const { return mHost.outputInteger(ref(), cuewright::kOutputError); }
    std::vector<OutputWrite> writes() const { return mHost.outputWrites(ref()); }
    // Output `index` of any actor: its text, or its integer payload.
    std::optional<std::string> outputText(uint32_t index) const { return mHost.outputText(ref(), index); }
    std::optional<int64_t> outputInteger(uint32_t index) const { return mHost.outputInteger(ref(), index); }
    void presetText(const std::string& text) { mHost.presetOutput(ref(), cuewright::kOutputText, text); }

private:
    void changeInput(uint16_t index, Value& newValue);

    struct StoredInput;
    Host& mHost;
    ActorInfo* mInfo;
    bool mActive = false;
    bool mDisposed = false;
    std::map<uint16_t, std::unique_ptr<StoredInput>> mInputs;
};

}  // namespace simhost
