// The host's state and the services of its table.
#include "simhost/SimHost.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "simhost/StoredValue.h"

namespace simhost {

namespace {

// The services are plain function pointers that get no host argument, so they find their state
// through this pointer. The constructor sets it and refuses to replace one already set; the
// destructor clears it. At most one Host can therefore exist at a time.
Host* gCurrentHost = nullptr;

// The host-side record of one actor instance.
struct ActorRecord {
    // The plug-in is handed this address, and find() recognises an instance by it, so the
    // ActorInfo must stay where it is for the life of the record.
    std::unique_ptr<ActorInfo> info;
    // Records are marked and kept, so a late call for a disposed instance can be told from a call
    // for an unknown one.
    bool disposed = false;
    // Current values by output index. An index without an entry has not been set, and reads of it
    // give null.
    std::map<uint32_t, StoredValue> outputs;
    // How many inputs the actor declares, once its definition string is
    // known; help entries number the outputs after the inputs.
    std::optional<uint16_t> inputTotal;
};

// Host string records handed out by MakeStringValue begin with this marker.
constexpr char kStringMarker[8] = {'s', 'i', 'm', 'h', 'o', 's', 't', '\0'};

// Formats the reference as a pointer for error texts. It is never dereferenced, so any value will
// do, also one the host did not hand out.
std::string ActorText(ActorRef actor) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(actor));
    return text;
}

}  // namespace

// Everything the host remembers, shared by the Host methods and the services. It mixes live state
// (actors, blocks, strings, receivers), answers set in advance for the plug-in, and logs;
// clearLog() and clearErrors() empty the logs and leave the rest.
struct Host::State {
    TolvaneParameters parameters{};
    // parameters.mCallbacks points at this member, so a State must not move once the host is set
    // up.
    HostCallbacks table{};

    // Held by pointer, so a record found by find() stays put when newActorInfo() grows the list.
    // Entries are not removed, which also keeps the numbered references unique.
    std::vector<std::unique_ptr<ActorRecord>> actors;

    // Blocks handed out and not yet disposed, with the size that was asked for. The host frees
    // what is left here when it goes.
    std::map<void*, uint64_t> blocks;
    // The two running totals are counted here as allocations happen; the live figures are worked
    // out from blocks in Host::memory().
    MemoryStats memory;
    // How many of the coming AllocateMemory calls still have to fail.
    size_t failNext = 0;
    std::vector<AllocationRequest> allocations;

    std::map<HostString*, size_t> strings;  // live records and their sizes
    // The entry of the record released last, kept for the next one made:
    // a plug-in that publishes a text a message makes and releases one each
    // time, and the host's own bookkeeping should not cost it an allocation.
    std::map<HostString*, size_t>::node_type spareString;
    // Counts up with each record made and does not go down on release, unlike the size of strings.
    size_t stringsMade = 0;

    std::vector<OutputWrite> writes;

    // Answers set in advance, keyed by property kind and index. They hold for all actors and win
    // over the computed default.
    std::map<std::pair<uint8_t, uint16_t>, int32_t> helpAnswers;
    std::vector<HelpIndexQuery> helpQueries;

    // Without a value the folder query returns false and leaves the caller's buffer alone.
    std::optional<std::string> folder;
    // The result returned once a path has been written; false gives the plug-in a filled buffer
    // together with a refusal.
    bool folderAnswer = true;
    std::vector<FolderQuery> folderQueries;

    std::vector<TimecodeQuery> timecodeQueries;
    std::vector<FindStringQuery> findQueries;

    bool pictureFails = false;
    std::vector<PictureLoad> pictureLoads;
    std::vector<PictureDraw> pictureDraws;

    std::vector<ReceiverRecord> receivers;

    // One pending action per service: setting another before the service is called replaces the
    // first.
    std::map<Service, std::function<void()>> duringNextCall;

    std::vector<AssertReport> assertions;
    std::vector<Service> calls;
    std::vector<size_t> unexpected;
    std::vector<std::string> errors;

    ActorRecord* find(ActorRef actor) {
        for (auto& record : actors) {
            if (record->info->mActorRef == actor) return record.get();
        }
        return nullptr;
    }
    // Compares addresses without reading through the argument, so a stray pointer is reported as
    // unknown and does no harm here.
    ActorRecord* find(const ActorInfo* info) {
        for (auto& record : actors) {
            if (record->info.get() == info) return record.get();
        }
        return nullptr;
    }
    // The result points into a vector that CreateMessageReceiver may grow, so it must not be used
    // after anything that could register a receiver.
    ReceiverRecord* findReceiver(MessageReceiverHandle handle) {
        for (auto& receiver : receivers) {
            if (receiver.handle == handle) return &receiver;
        }
        return nullptr;
    }
    // A record counts as the host's when MakeStringValue made it and it is not yet released, or
    // when it belongs to a stored output. The second case lets a plug-in pass on a value it got
    // from GetPropertyValue. The const_cast is there only to match the map's key type; nothing is
    // written.
    bool isHostString(const HostString* record) const {
        if (strings.count(const_cast<HostString*>(record)) != 0) return true;
        for (const auto& actor : actors) {
            for (const auto& output : actor->outputs) {
                if (output.second.owns(record)) return true;
            }
        }
        return false;
    }
    void error(std::string text) { errors.push_back(std::move(text)); }
};

// The services. Each reaches the current host; a service called while no host
// is current has nowhere to report and ends the process.
struct HostServices {
    // Logs the call before the service looks at its arguments, so callCount() includes calls that
    // end in an error.
    static Host::State& state(Service service) {
        if (gCurrentHost == nullptr) {
            std::fprintf(stderr, "simhost: %s called while no host is current\n", ServiceName(service));
            std::abort();
        }
        Host::State& state = *gCurrentHost->mState;
        state.calls.push_back(service);
        return state;
    }

    // Runs what Host::duringNextCall left for the service when it goes, at
    // the end of the service, whichever way it returns.
    class RunsActionAfter {
    public:
        // The action is taken out of the map before it runs. It therefore runs once, and if it
        // calls the same service again, that inner call finds nothing pending and does not
        // recurse.
        RunsActionAfter(Host::State& state, Service service) {
            auto found = state.duringNextCall.find(service);
            if (found == state.duringNextCall.end()) return;
            mAction = std::move(found->second);
            state.duringNextCall.erase(found);
        }
        // Destructors are noexcept by default, so an action that throws ends the process.
        ~RunsActionAfter() {
            if (mAction) mAction();
        }
        RunsActionAfter(const RunsActionAfter&) = delete;
        RunsActionAfter& operator=(const RunsActionAfter&) = delete;

    private:
        std::function<void()> mAction;
    };

    // Logs the byte offset apart from the ordinary calls; it shows up in unexpectedCalls() and is
    // emptied by clearErrors(), not clearLog().
    static void unexpected(size_t offset) {
        if (gCurrentHost == nullptr) {
            std::fprintf(stderr, "simhost: service slot 0x%03zX called while no host is current\n", offset);
            std::abort();
        }
        gCurrentHost->mState->unexpected.push_back(offset);
    }

    // Reports a wrong instance or a null function but registers the receiver all the same and
    // returns a usable handle. deliverMessage() and callReceiver() therefore have to check for
    // disposed instances and null functions again.
    static MessageReceiverHandle CreateMessageReceiver(MessageReceiverProc inReceiver, int32_t inZero,
                                                       uint32_t inMessageMask, ActorInfo* inActorInfo, int32_t inZero2,
                                                       void* inRefCon) {
        Host::State& s = state(Service::CreateMessageReceiver);
        ActorRecord* actor = s.find(inActorInfo);
        if (actor == nullptr) {
            s.error("CreateMessageReceiver for an unknown ActorInfo");
        } else if (actor->disposed) {
            s.error("CreateMessageReceiver for a disposed instance");
        }
        if (inReceiver == nullptr) s.error("CreateMessageReceiver with a null function");
        // The handle is a made-up number, not an address: the first is 0x7EC00010, the second
        // 0x7EC00020. Since receivers are only marked as disposed and never removed, the count
        // keeps growing and no handle comes up twice.
        auto handle =
            reinterpret_cast<MessageReceiverHandle>(uintptr_t(0x7EC0'0000u) + 0x10 * (s.receivers.size() + 1));
        s.receivers.push_back({handle, inReceiver, inZero, inMessageMask, inActorInfo, inZero2, inRefCon, false});
        return handle;
    }

    static void DisposeMessageReceiver(MessageReceiverHandle inReceiver) {
        Host::State& s = state(Service::DisposeMessageReceiver);
        ReceiverRecord* receiver = s.findReceiver(inReceiver);
        if (receiver == nullptr) {
            s.error("DisposeMessageReceiver of an unknown handle");
        } else if (receiver->disposed) {
            s.error("DisposeMessageReceiver of a handle already disposed");
        } else {
            // Marking instead of erasing is what lets a second disposal be told from an unknown
            // handle.
            receiver->disposed = true;
        }
    }

    // Checks the value, logs the write, then updates the stored output. A write is logged even
    // when its string cannot be read or its actor is unknown, but in both cases no output changes.
    // A disposed instance is reported and its output still updated.
    static void SetOutputPropertyValue(ActorRef inActor, uint32_t inOutputIndex, Value* inValue) {
        Host::State& s = state(Service::SetOutputPropertyValue);
        // Declared ahead of the checks so that the action also runs after an early return.
        RunsActionAfter after(s, Service::SetOutputPropertyValue);
        // Spelt out only when there is something to report.
        const auto where = [inOutputIndex] {
            return "SetOutputPropertyValue to output " + std::to_string(inOutputIndex);
        };
        if (inValue == nullptr) {
            s.error(where() + " with a null value");
            return;
        }
        OutputWrite write{inActor, inOutputIndex, inValue->type, inValue->u.ivalue, std::string()};
        bool readable = true;
        if (inValue->type == kStringType) {
            // For a string the log carries the text, so the integer copied just above is reset to
            // zero.
            write.integer = 0;
            if (inValue->u.str == nullptr) {
                s.error(where() + ": a string value without a string record");
                readable = false;
            } else if (!s.isHostString(inValue->u.str)) {
                // This test has to come before the text is read: a released record has been freed,
                // and reading it would touch dead memory.
                s.error(where() + ": a string record the host did not make, or released already");
                readable = false;
            } else {
                write.text = inValue->u.str->strData;
            }
        }
        s.writes.push_back(std::move(write));
        // The reference holds as long as nothing else is appended to writes, which is the case
        // until the function's last statement.
        const OutputWrite& logged = s.writes.back();
        ActorRecord* actor = s.find(inActor);
        if (actor == nullptr) {
            s.error(where() + " of an unknown actor " + ActorText(inActor));
            return;
        }
        if (actor->disposed) s.error(where() + " of a disposed instance");
        if (!readable) return;
        StoredValue& current = actor->outputs[inOutputIndex];
        if (inValue->type == kStringType) {
            // The text comes from the logged copy, not from the caller's record. If a plug-in
            // writes an output's own value back to it, the source is then not the record being
            // replaced.
            current.setText(logged.text);
        } else {
            current.setRaw(*inValue);
        }
    }

    // Returns the host's stored value itself, not a copy that the caller owns. Its string record
    // is not among those made by MakeStringValue, so ReleaseValue reports it as an error. An
    // output never set gives null without an error.
    static Value* GetPropertyValue(ActorRef inActor, uint32_t inOutputIndex) {
        Host::State& s = state(Service::GetPropertyValue);
        ActorRecord* actor = s.find(inActor);
        if (actor == nullptr) {
            s.error("GetPropertyValue of an unknown actor " + ActorText(inActor));
            return nullptr;
        }
        auto found = actor->outputs.find(inOutputIndex);
        return found == actor->outputs.end() ? nullptr : &found->second.value();
    }

    // An answer from setHelpIndex() wins; otherwise the default is computed from the number of
    // inputs. An unknown actor is reported and still gets an answer.
    static int32_t GetPropertyHelpIndex(ActorRef inActor, uint8_t inPropertyType, uint16_t inPropertyIndex) {
        Host::State& s = state(Service::GetPropertyHelpIndex);
        auto found = s.helpAnswers.find({inPropertyType, inPropertyIndex});
        ActorRecord* actor = s.find(inActor);
        // The actor's own input count when setInputTotal() has given one, else the constant as a
        // fallback.
        const uint16_t inputTotal = actor != nullptr && actor->inputTotal ? *actor->inputTotal : cuewright::kInputTotal;
        int32_t answer = found != s.helpAnswers.end()
                             ? found->second
                             : Host::defaultHelpIndex(inPropertyType, inPropertyIndex, inputTotal);
        s.helpQueries.push_back({inActor, inPropertyType, inPropertyIndex, answer});
        if (actor == nullptr) s.error("GetPropertyHelpIndex of an unknown actor " + ActorText(inActor));
        return answer;
    }

    // The block comes from calloc and is thus zeroed whatever inZeroFill says; the flag is just
    // logged. Failures, forced or real, are logged and counted too.
    static void* AllocateMemory(uint64_t inSize, int32_t inZeroFill) {
        Host::State& s = state(Service::AllocateMemory);
        void* block = nullptr;
        if (s.failNext > 0) {
            --s.failNext;
        } else {
            // calloc may return null for zero bytes, which would look like a failure, so one byte
            // is asked for. The block is still recorded with size 0.
            block = std::calloc(1, inSize != 0 ? inSize : 1);
        }
        s.allocations.push_back({inSize, inZeroFill, block != nullptr});
        if (block == nullptr) {
            ++s.memory.failedAllocations;
            return nullptr;
        }
        s.blocks[block] = inSize;
        ++s.memory.totalAllocations;
        return block;
    }

    static void DisposeMemory(void* inBlock) {
        Host::State& s = state(Service::DisposeMemory);
        // A block is freed only if it is found here, so a foreign pointer or a second disposal
        // leads to an error entry and not to a bad free.
        auto found = s.blocks.find(inBlock);
        if (found == s.blocks.end()) {
            s.error(inBlock == nullptr ? "DisposeMemory of a null block" : "DisposeMemory of an unknown block");
            return;
        }
        std::free(found->first);
        s.blocks.erase(found);
    }

    // Gives the index of the first exact, case-sensitive match, or -1. For the list "a", "b", "b"
    // and the text "b" the answer is 1. A null entry is treated as an empty text.
    static int32_t FindStringInList(int32_t inCount, const char* const* inList, const char* inText) {
        Host::State& s = state(Service::FindStringInList);
        FindStringQuery query{inCount, {}, inText != nullptr ? inText : "", -1};
        if (inList == nullptr || inText == nullptr) {
            s.error("FindStringInList with a null list or text");
        } else {
            // The loop goes on after a match so that the log holds the whole list; the test for a
            // negative answer keeps the first hit.
            for (int32_t i = 0; i < inCount; ++i) {
                const char* entry = inList[i] != nullptr ? inList[i] : "";
                query.list.emplace_back(entry);
                if (query.answer < 0 && std::strcmp(entry, inText) == 0) query.answer = i;
            }
        }
        s.findQueries.push_back(query);
        return query.answer;
    }

    static void AssertFailed(const char* inExpression, const char* inActorName, int32_t inLine) {
        Host::State& s = state(Service::AssertFailed);
        s.assertions.push_back({inExpression != nullptr ? inExpression : "(null)",
                                inActorName != nullptr ? inActorName : "(null)", inLine});
    }

    static void LoadActorPicture(ActorInfo* inActorInfo, int32_t inZero, PictureInfo* ioPicture) {
        Host::State& s = state(Service::LoadActorPicture);
        s.pictureLoads.push_back({inActorInfo, inZero, ioPicture});
        if (ioPicture == nullptr) {
            s.error("LoadActorPicture with a null picture record");
            return;
        }
        // On a simulated failure the record stays as the caller passed it, with mLoaded untouched.
        if (s.pictureFails) return;
        ioPicture->mLoaded = 1;
        ioPicture->mDimension1 = kPictureDimension1;
        ioPicture->mDimension2 = kPictureDimension2;
    }

    static void DrawActorPicture(ActorInfo* inActorInfo, uint8_t inFlag, Rect* inArea, PictureInfo* inPicture) {
        Host::State& s = state(Service::DrawActorPicture);
        // The rectangle is copied because the log outlives the call; a null area is logged as all
        // zeroes.
        Rect area{};
        if (inArea != nullptr) {
            area = *inArea;
        } else {
            s.error("DrawActorPicture with a null area");
        }
        s.pictureDraws.push_back({inActorInfo, inFlag, area, inPicture});
    }

    // Makes a record on the heap that the plug-in gives back through ReleaseValue. A wrong type
    // tag or a null text is reported and the work goes on, the null text as an empty one. If
    // memory runs out, the value is left with a null record.
    static void MakeStringValue(const char* inText, Value* ioValue) {
        Host::State& s = state(Service::MakeStringValue);
        RunsActionAfter after(s, Service::MakeStringValue);
        if (ioValue == nullptr) {
            s.error("MakeStringValue with a null value");
            return;
        }
        if (ioValue->type != kStringType) s.error("MakeStringValue with a value not tagged as a string");
        if (inText == nullptr) {
            s.error("MakeStringValue with a null text");
            inText = "";
        }
        size_t length = std::strlen(inText);
        // The text sits in the same block, straight after the record's header: "abc" needs the
        // header plus 4 bytes, the last for the terminator.
        size_t size = offsetof(HostString, strData) + length + 1;
        auto* record = static_cast<HostString*>(std::malloc(size));
        if (record == nullptr) {
            s.error("MakeStringValue: out of memory");
            ioValue->u.str = nullptr;
            return;
        }
        std::memcpy(record->mHostReserved, kStringMarker, sizeof kStringMarker);
        std::memcpy(record->strData, inText, length + 1);
        // A map node outside its map may be given a new key, so the spare one goes back in without
        // an allocation. Moving it leaves spareString empty, and the next record made before a
        // release takes the other branch.
        if (s.spareString) {
            s.spareString.key() = record;
            s.spareString.mapped() = size;
            s.strings.insert(std::move(s.spareString));
        } else {
            s.strings.emplace(record, size);
        }
        ++s.stringsMade;
        ioValue->u.str = record;
    }

    // Frees records made by MakeStringValue and no others. A value of another type is accepted
    // silently; a null or foreign record is reported and left alone.
    static void ReleaseValue(Value* ioValue) {
        Host::State& s = state(Service::ReleaseValue);
        RunsActionAfter after(s, Service::ReleaseValue);
        if (ioValue == nullptr) {
            s.error("ReleaseValue of a null value");
            return;
        }
        if (ioValue->type != kStringType) return;  // nothing is held for other values
        auto found = s.strings.find(ioValue->u.str);
        if (found == s.strings.end()) {
            s.error(ioValue->u.str == nullptr ? "ReleaseValue of a string value without a record"
                                              : "ReleaseValue of a string value the host did not make");
            return;
        }
        std::free(found->first);
        // Taking the node out removes the entry and keeps its memory for the next record. The key
        // in it now points at freed memory, so it must be overwritten before use, as
        // MakeStringValue does.
        s.spareString = s.strings.extract(found);
        // Cleared so that releasing the same value twice is reported as a value without a record.
        ioValue->u.str = nullptr;
    }

    static bool GetDocumentFolderPath(ActorRef inActor, int32_t inBufferSize, char* outPath) {
        Host::State& s = state(Service::GetDocumentFolderPath);
        if (s.find(inActor) == nullptr) s.error("GetDocumentFolderPath of an unknown actor " + ActorText(inActor));
        bool answered = false;
        if (s.folder && inBufferSize > 0 && outPath != nullptr) {
            // Cuts the path to fit, leaving room for the terminator: "/shows/a" in a buffer of 5
            // becomes "/sho". The cut is not reported.
            size_t length = std::min(s.folder->size(), size_t(inBufferSize) - 1);
            std::memcpy(outPath, s.folder->data(), length);
            outPath[length] = '\0';
            answered = true;
        } else if (s.folder) {
            s.error("GetDocumentFolderPath with no room in the buffer");
        }
        s.folderQueries.push_back({inActor, inBufferSize, answered});
        // The log notes whether a path was written, while the result also depends on folderAnswer,
        // so the two can differ.
        return answered && s.folderAnswer;
    }

    // Reads the timecode as the bits of a double and narrows it to float, the reverse of
    // Host::timecodeFor() up to float precision.
    static void TimecodeToSeconds(ActorInfo* inActorInfo, int32_t inZero, uint64_t inTimecode, int32_t* outIgnored,
                                  int32_t inZero2, int32_t inZero3, float* outSeconds) {
        Host::State& s = state(Service::TimecodeToSeconds);
        double seconds;
        std::memcpy(&seconds, &inTimecode, sizeof seconds);
        float result;
        // Converting a double outside float's range is undefined in C++, so values beyond it are
        // turned into infinities by hand: 1e300 gives infinity. NaN needs its own branch because
        // it fails both comparisons.
        if (std::isnan(seconds)) {
            result = std::numeric_limits<float>::quiet_NaN();
        } else if (seconds > FLT_MAX) {
            result = std::numeric_limits<float>::infinity();
        } else if (seconds < -FLT_MAX) {
            result = -std::numeric_limits<float>::infinity();
        } else {
            result = static_cast<float>(seconds);
        }
        if (outIgnored != nullptr) *outIgnored = 0;
        if (outSeconds != nullptr) {
            *outSeconds = result;
        } else {
            s.error("TimecodeToSeconds with a null float out-value");
        }
        s.timecodeQueries.push_back({inActorInfo, inZero, inTimecode, outIgnored != nullptr, inZero2, inZero3, result});
    }
};

namespace {

// Every slot that holds none of the fifteen services records its own offset.
template <size_t Slot>
intptr_t UnexpectedService() {
    // The slot number times the pointer size is the byte offset in the table: with 8-byte
    // pointers, slot 3 reports 0x018.
    HostServices::unexpected(Slot * sizeof(void*));
    return 0;
}

// Treats the table as a plain array of pointers and fills it whole. Each slot needs a function of
// its own, because a recorder is told nothing about the slot it was called through.
template <size_t... Slots>
void FillWithUnexpected(HostCallbacks& table, std::index_sequence<Slots...>) {
    using Recorder = intptr_t (*)();
    const Recorder recorders[] = {&UnexpectedService<Slots>...};
    static_assert(sizeof(recorders) == sizeof(HostCallbacks), "one recorder per slot");
    std::memcpy(&table, recorders, sizeof recorders);
}

}  // namespace

const char* ServiceName(Service service) {
    switch (service) {
        case Service::CreateMessageReceiver: return "CreateMessageReceiver";
        case Service::DisposeMessageReceiver: return "DisposeMessageReceiver";
        case Service::SetOutputPropertyValue: return "SetOutputPropertyValue";
        case Service::GetPropertyValue: return "GetPropertyValue";
        case Service::GetPropertyHelpIndex: return "GetPropertyHelpIndex";
        case Service::AllocateMemory: return "AllocateMemory";
        case Service::DisposeMemory: return "DisposeMemory";
        case Service::FindStringInList: return "FindStringInList";
        case Service::AssertFailed: return "AssertFailed";
        case Service::LoadActorPicture: return "LoadActorPicture";
        case Service::DrawActorPicture: return "DrawActorPicture";
        case Service::MakeStringValue: return "MakeStringValue";
        case Service::ReleaseValue: return "ReleaseValue";
        case Service::GetDocumentFolderPath: return "GetDocumentFolderPath";
        case Service::TimecodeToSeconds: return "TimecodeToSeconds";
    }
    // Reached when the argument is a number outside the enumerators. With no default in the
    // switch, compilers can warn about an enumerator that has no case.
    return "(unknown service)";
}

// Throws if another host is current. The destructor does not run for an object whose constructor
// threw, so the other host stays current.
Host::Host() : mState(std::make_unique<State>()) {
    if (gCurrentHost != nullptr) throw std::logic_error("simhost: another Host is current");
    HostCallbacks& table = mState->table;
    // This has to come before the assignments below, as it overwrites every slot.
    FillWithUnexpected(table, std::make_index_sequence<kHostCallbackSlots>{});
    table.mCreateMessageReceiver = HostServices::CreateMessageReceiver;
    table.mDisposeMessageReceiver = HostServices::DisposeMessageReceiver;
    table.mSetOutputPropertyValue = HostServices::SetOutputPropertyValue;
    table.mGetPropertyValue = HostServices::GetPropertyValue;
    table.mGetPropertyHelpIndex = HostServices::GetPropertyHelpIndex;
    table.mAllocateMemory = HostServices::AllocateMemory;
    table.mDisposeMemory = HostServices::DisposeMemory;
    table.mFindStringInList = HostServices::FindStringInList;
    table.mAssertFailed = HostServices::AssertFailed;
    table.mLoadActorPicture = HostServices::LoadActorPicture;
    table.mDrawActorPicture = HostServices::DrawActorPicture;
    table.mMakeStringValue = HostServices::MakeStringValue;
    table.mReleaseValue = HostServices::ReleaseValue;
    table.mGetDocumentFolderPath = HostServices::GetDocumentFolderPath;
    table.mTimecodeToSeconds = HostServices::TimecodeToSeconds;
    mState->parameters.mCallbacks = &table;
    // Set last, when nothing more can throw and the table is complete.
    gCurrentHost = this;
}

// Frees the blocks and strings the plug-in left behind, without reporting them. Whoever checks for
// leaks must ask memory() and liveStringValues() before the host goes.
Host::~Host() {
    for (auto& block : mState->blocks) std::free(block.first);
    for (auto& record : mState->strings) std::free(record.first);
    if (gCurrentHost == this) gCurrentHost = nullptr;
}

Host* Host::current() { return gCurrentHost; }

TolvaneParameters* Host::parameters() { return &mState->parameters; }
const HostCallbacks& Host::callbacks() const { return mState->table; }

ActorInfo* Host::newActorInfo() {
    auto record = std::make_unique<ActorRecord>();
    record->info = std::make_unique<ActorInfo>();  // value-initialised: all zero
    // Clears the padding as well as the members, so the whole record is zero bytes. The reference
    // and the two slots have to be set after this.
    std::memset(record->info.get(), 0, sizeof(ActorInfo));
    // A made-up number that serves as identity and must not be dereferenced: the first actor gets
    // 0xAC700100, the second 0xAC700200.
    record->info->mActorRef = reinterpret_cast<ActorRef>(uintptr_t(0xAC70'0000u) + 0x100 * (mState->actors.size() + 1));
    record->info->mHostSlot664 = reinterpret_cast<void*>(kUnwrittenSlotPattern);
    record->info->mHostSlot712 = reinterpret_cast<void*>(kUnwrittenSlotPattern);
    ActorInfo* info = record->info.get();
    mState->actors.push_back(std::move(record));
    return info;
}

// Marks the instance and reports receivers it left registered. They are not disposed here, so they
// go on counting as live.
void Host::noteDisposed(ActorInfo* actorInfo) {
    ActorRecord* actor = mState->find(actorInfo);
    if (actor == nullptr) {
        mState->error("noteDisposed of an unknown ActorInfo");
        return;
    }
    actor->disposed = true;
    size_t left = liveReceivers(actorInfo);
    if (left != 0) {
        mState->error("instance disposed with " + std::to_string(left) + " receiver(s) still registered");
    }
}

bool Host::isDisposed(const ActorInfo* actorInfo) const {
    ActorRecord* actor = mState->find(actorInfo);
    return actor != nullptr && actor->disposed;
}

// The live figures are taken from the map at the time of the call: blocks of 16 and 0 bytes give
// two live blocks and 16 live bytes.
MemoryStats Host::memory() const {
    MemoryStats stats = mState->memory;
    stats.liveBlocks = mState->blocks.size();
    stats.liveBytes = 0;
    for (const auto& block : mState->blocks) stats.liveBytes += block.second;
    return stats;
}
const std::vector<AllocationRequest>& Host::allocations() const { return mState->allocations; }
// Replaces the remaining count and does not add to it, so 0 calls off failures still to come.
void Host::failNextAllocations(size_t count) { mState->failNext = count; }

// Counts records made and not released; the texts held by stored outputs are not included.
size_t Host::liveStringValues() const { return mState->strings.size(); }
size_t Host::stringValuesMade() const { return mState->stringsMade; }

const std::vector<OutputWrite>& Host::outputWrites() const { return mState->writes; }

std::vector<OutputWrite> Host::outputWrites(ActorRef actor) const {
    std::vector<OutputWrite> result;
    for (const auto& write : mState->writes) {
        if (write.actor == actor) result.push_back(write);
    }
    return result;
}

// Null stands for both an unknown actor and an output not set.
const Value* Host::outputValue(ActorRef actor, uint32_t index) const {
    ActorRecord* record = mState->find(actor);
    if (record == nullptr) return nullptr;
    auto found = record->outputs.find(index);
    return found == record->outputs.end() ? nullptr : &found->second.value();
}

std::optional<std::string> Host::outputText(ActorRef actor, uint32_t index) const {
    const std::optional<std::string_view> text = outputTextView(actor, index);
    if (!text) return std::nullopt;
    return std::string(*text);
}

// The view reads the stored record directly, so it must not be kept across a change or removal of
// that output. outputText() returns a copy for that purpose.
std::optional<std::string_view> Host::outputTextView(ActorRef actor, uint32_t index) const {
    const Value* value = outputValue(actor, index);
    if (value == nullptr || value->type != kStringType || value->u.str == nullptr) return std::nullopt;
    return std::string_view(value->u.str->strData);
}

std::optional<int64_t> Host::outputInteger(ActorRef actor, uint32_t index) const {
    const Value* value = outputValue(actor, index);
    if (value == nullptr || value->type == kStringType) return std::nullopt;
    return value->u.ivalue;
}

// Stores the value without logging a write, so outputWrites() keeps to what came through the
// service. An unknown actor throws here, where a service would record an error.
void Host::presetOutput(ActorRef actor, uint32_t index, const std::string& text) {
    ActorRecord* record = mState->find(actor);
    if (record == nullptr) throw std::invalid_argument("simhost: presetOutput of an unknown actor");
    record->outputs[index].setText(text);
}

void Host::presetOutput(ActorRef actor, uint32_t index, const Value& raw) {
    ActorRecord* record = mState->find(actor);
    if (record == nullptr) throw std::invalid_argument("simhost: presetOutput of an unknown actor");
    record->outputs[index].setRaw(raw);
}

void Host::clearOutput(ActorRef actor, uint32_t index) {
    ActorRecord* record = mState->find(actor);
    if (record != nullptr) record->outputs.erase(index);
}

// Indices count from 1 and outputs follow the inputs. With 3 inputs, input 3 gives 3, input 4
// gives 0 and output 2 gives 5. Outputs have no upper limit here, and the sum is formed as int, so
// it does not wrap at 65535.
int32_t Host::defaultHelpIndex(uint8_t kind, uint16_t index, uint16_t inputTotal) {
    if (kind == kInputKind && index >= 1 && index <= inputTotal) return index;
    if (kind == kOutputKind && index >= 1) return inputTotal + index;
    return 0;
}
// An unknown actor is ignored without an error.
void Host::setInputTotal(ActorRef actor, uint16_t inputTotal) {
    if (ActorRecord* record = mState->find(actor)) record->inputTotal = inputTotal;
}
void Host::setHelpIndex(uint8_t kind, uint16_t index, int32_t answer) { mState->helpAnswers[{kind, index}] = answer; }
const std::vector<HelpIndexQuery>& Host::helpIndexQueries() const { return mState->helpQueries; }

void Host::setDocumentFolder(std::optional<std::string> folder) { mState->folder = std::move(folder); }
void Host::setDocumentFolderAnswer(bool answer) { mState->folderAnswer = answer; }
const std::vector<FolderQuery>& Host::folderQueries() const { return mState->folderQueries; }

uint64_t Host::timecodeFor(double seconds) {
    uint64_t payload;
    std::memcpy(&payload, &seconds, sizeof payload);
    return payload;
}
const std::vector<TimecodeQuery>& Host::timecodeQueries() const { return mState->timecodeQueries; }

const std::vector<FindStringQuery>& Host::findStringQueries() const { return mState->findQueries; }

void Host::setPictureLoadFails(bool fails) { mState->pictureFails = fails; }
const std::vector<PictureLoad>& Host::pictureLoads() const { return mState->pictureLoads; }
const std::vector<PictureDraw>& Host::pictureDraws() const { return mState->pictureDraws; }

const std::vector<ReceiverRecord>& Host::receivers() const { return mState->receivers; }

size_t Host::liveReceivers() const {
    size_t live = 0;
    for (const auto& receiver : mState->receivers) live += receiver.disposed ? 0 : 1;
    return live;
}

size_t Host::liveReceivers(const ActorInfo* actorInfo) const {
    size_t live = 0;
    for (const auto& receiver : mState->receivers) {
        live += (!receiver.disposed && receiver.actorInfo == actorInfo) ? 1 : 0;
    }
    return live;
}

// Calls the instance's live receivers whose mask shares a bit with the message, in the order they
// were registered. The result is that of the last one called, or nothing if none was. A disposed
// instance gets no call, and an error is recorded if it still has receivers.
std::optional<int32_t> Host::deliverMessage(ActorInfo* actorInfo, uint32_t message) {
    ActorRecord* actor = mState->find(actorInfo);
    if (actor == nullptr) {
        mState->error("deliverMessage to an unknown ActorInfo");
        return std::nullopt;
    }
    if (actor->disposed) {
        if (liveReceivers(actorInfo) != 0) {
            mState->error("a receiver of a disposed instance was due a message; not called");
        }
        return std::nullopt;
    }
    // A receiver may register or dispose receivers while it runs: pick the
    // handles first, and look each up again before its call. An instance
    // mostly has one or two: up to kKept are kept without an allocation.
    constexpr size_t kKept = 8;
    MessageReceiverHandle kept[kKept];
    std::vector<MessageReceiverHandle> more;
    size_t dueCount = 0;
    for (const auto& receiver : mState->receivers) {
        if (!receiver.disposed && receiver.actorInfo == actorInfo && (receiver.mask & message) != 0) {
            if (dueCount < kKept) {
                kept[dueCount] = receiver.handle;
            } else {
                // The ninth handle moves the first eight over, so more holds the full list from
                // then on: with 9 due it has all 9 and kept is no longer read.
                if (more.empty()) more.assign(kept, kept + kKept);
                more.push_back(receiver.handle);
            }
            ++dueCount;
        }
    }
    const MessageReceiverHandle* due = dueCount <= kKept ? kept : more.data();
    std::optional<int32_t> result;
    for (size_t i = 0; i < dueCount; ++i) {
        const MessageReceiverHandle handle = due[i];
        // A receiver disposed by an earlier one in this round is skipped here. One registered
        // during the round is not in the list and waits for the next message.
        ReceiverRecord* receiver = mState->findReceiver(handle);
        if (receiver == nullptr || receiver->disposed || receiver->function == nullptr) continue;
        // Copied before the call, since the function may register a receiver, and the growing
        // vector would leave the record pointer dangling.
        MessageReceiverProc function = receiver->function;
        void* refCon = receiver->refCon;
        result = function(&mState->parameters, message, 0, nullptr, 0, refCon);
    }
    return result;
}

// Calls a single receiver whatever its mask says. An unknown handle, a disposed receiver or a
// disposed instance is recorded as an error; a null function just gives no result.
std::optional<int32_t> Host::callReceiver(MessageReceiverHandle handle, uint32_t message) {
    ReceiverRecord* receiver = mState->findReceiver(handle);
    if (receiver == nullptr) {
        mState->error("call of an unknown receiver handle");
        return std::nullopt;
    }
    if (receiver->disposed) {
        mState->error("call of a disposed receiver");
        return std::nullopt;
    }
    if (isDisposed(receiver->actorInfo)) {
        mState->error("call of a receiver of a disposed instance");
        return std::nullopt;
    }
    if (receiver->function == nullptr) return std::nullopt;
    return receiver->function(&mState->parameters, message, 0, nullptr, 0, receiver->refCon);
}

void Host::duringNextCall(Service service, std::function<void()> action) {
    // These three services are the ones that create a RunsActionAfter; an action left for another
    // would never run, so it is refused at once.
    if (service != Service::MakeStringValue && service != Service::SetOutputPropertyValue &&
        service != Service::ReleaseValue) {
        throw std::invalid_argument(std::string("simhost: duringNextCall is not offered for ") + ServiceName(service));
    }
    mState->duringNextCall[service] = std::move(action);
}

const std::vector<AssertReport>& Host::assertions() const { return mState->assertions; }
const std::vector<Service>& Host::serviceCalls() const { return mState->calls; }

size_t Host::callCount(Service service) const {
    size_t count = 0;
    for (Service call : mState->calls) count += call == service ? 1 : 0;
    return count;
}

const std::vector<size_t>& Host::unexpectedCalls() const { return mState->unexpected; }
const std::vector<std::string>& Host::errors() const { return mState->errors; }
void Host::recordError(std::string text) { mState->error(std::move(text)); }

// Empties the logs of calls and queries. Actors, outputs, receivers, live memory, the running
// totals and the recorded errors stay, so clearing between two steps does not hide an earlier
// error.
void Host::clearLog() {
    State& s = *mState;
    s.allocations.clear();
    s.writes.clear();
    s.helpQueries.clear();
    s.folderQueries.clear();
    s.timecodeQueries.clear();
    s.findQueries.clear();
    s.pictureLoads.clear();
    s.pictureDraws.clear();
    s.assertions.clear();
    s.calls.clear();
}

void Host::clearErrors() {
    mState->unexpected.clear();
    mState->errors.clear();
}

}  // namespace simhost
