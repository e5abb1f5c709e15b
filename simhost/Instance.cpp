// The module and its instances, driven through the callbacks in ActorInfo.
#include <algorithm>
#include <climits>
#include <cstring>

#include "simhost/Declaration.h"
#include "simhost/SimHost.h"
#include "simhost/StoredValue.h"

namespace simhost {

// The entry point is looked up through mLibrary, so mLibrary must be declared before mEntry in the
// class: members are initialized in declaration order, not in the order written here.
Module::Module(const std::string& path)
    : mLibrary(path), mEntry(reinterpret_cast<GetActorInfoProc>(mLibrary.symbol("GetActorInfo"))) {}

// The module's entry point takes these two the other way round, the host's argument first.
void Module::getActorInfo(ActorInfo* actorInfo, void* firstArgument) const { mEntry(firstArgument, actorInfo); }

// Complete only from here on, so the destructor, which destroys the pointers to it in mInputs, has
// to be defined below this line.
struct Instance::StoredInput : StoredValue {};

Instance::Instance(Host& host, const Module& module) : mHost(host), mInfo(host.newActorInfo()) {
    module.getActorInfo(mInfo, host.parameters());
    // A host numbers the help entries from the actor's definition string.
    if (mInfo->mGetParameterString != nullptr) {
        if (const char* definitions = mInfo->mGetParameterString(host.parameters(), mInfo)) {
            uint16_t inputs = 0;
            for (const PropertyDefinition& property : ParsePropertyDefinitions(definitions)) {
                if (property.kind == kInputKind) ++inputs;
            }
            // Handed to the host before CreateActor runs, so the total is already known if the
            // plug-in calls back while it is being created.
            host.setInputTotal(mInfo->mActorRef, inputs);
        }
    }
    if (mInfo->mCreateActor == nullptr) {
        mHost.recordError("GetActorInfo left CreateActor null");
        return;
    }
    mInfo->mCreateActor(mHost.parameters(), mInfo);
}

// After an explicit dispose() this does nothing, so the plug-in is not disposed of twice.
// Otherwise an active instance is deactivated first.
Instance::~Instance() {
    if (mDisposed) return;
    if (mActive) deactivate();
    dispose();
}

void Instance::activate() {
    if (mInfo->mActivateActor == nullptr) {
        mHost.recordError("ActivateActor is null");
        return;
    }
    mInfo->mActivateActor(mHost.parameters(), mInfo, 1);
    mActive = true;
}

void Instance::deactivate() {
    if (mInfo->mActivateActor == nullptr) {
        mHost.recordError("ActivateActor is null");
        return;
    }
    mInfo->mActivateActor(mHost.parameters(), mInfo, 0);
    mActive = false;
}

void Instance::dispose() {
    if (mInfo->mDisposeActor == nullptr) {
        mHost.recordError("DisposeActor is null");
    } else {
        mInfo->mDisposeActor(mHost.parameters(), mInfo);
    }
    // Set even when the callback is null, so the destructor does not try again and record the same
    // error twice.
    mActive = false;
    mDisposed = true;
    mHost.noteDisposed(mInfo);
}

// The plug-in gets the previous value and the new one. The old pointer is null the first time an
// input is set: setting an input to 5 and then 7 passes null with 5, then the stored value with 7.
// With a null callback nothing is stored.
void Instance::changeInput(uint16_t index, Value& newValue) {
    if (mInfo->mHandlePropertyChangeValue == nullptr) {
        mHost.recordError("HandlePropertyChangeValue is null");
        return;
    }
    std::unique_ptr<StoredInput>& stored = mInputs[index];
    Value* oldValue = stored ? &stored->value() : nullptr;
    mInfo->mHandlePropertyChangeValue(mHost.parameters(), mInfo, index, oldValue, &newValue, 0);
    if (!stored) stored = std::make_unique<StoredInput>();
    // Only after the callback: oldValue points into this same object, and storing earlier would
    // overwrite what the plug-in is given to compare.
    stored->setRaw(newValue);
}

void Instance::setFile(const std::string& path) {
    // The host's own string value, alive for the call only: the plug-in must
    // copy what it keeps.
    StoredValue value;
    value.setText(path);
    changeInput(cuewright::kInputSrtFile, value.value());
}

void Instance::setTime(double seconds) {
    Value value{};
    value.type = kTimecodeType;
    value.u.timecode = Host::timecodeFor(seconds);
    changeInput(cuewright::kInputTime, value);
}

void Instance::setInteger(uint16_t index, int64_t number) {
    Value value{};
    value.type = kIntegerType;
    value.u.ivalue = number;
    changeInput(index, value);
}

void Instance::setInputValue(uint16_t index, const Value& value) {
    // The callback takes a pointer it may write through, so it gets a copy and not the caller's
    // const value.
    Value copy = value;
    changeInput(index, copy);
}

std::optional<int32_t> Instance::message() { return mHost.deliverMessage(mInfo); }

std::optional<std::string> Instance::displayValue(uint8_t kind, uint16_t index, const Value& value) {
    if (mInfo->mPropertyValueToString == nullptr) {
        mHost.recordError("PropertyValueToString is null");
        return std::nullopt;
    }
    // The callback is not told the buffer's size. The 'Z' filling shows whether it wrote anything,
    // which it must not do when it returns false.
    std::vector<char> buffer(kDisplayBufferSize, 'Z');
    Value copy = value;
    bool wrote = mInfo->mPropertyValueToString(mHost.parameters(), mInfo, kind, index, &copy, buffer.data());
    if (!wrote) {
        if (std::any_of(buffer.begin(), buffer.end(), [](char c) { return c != 'Z'; })) {
            mHost.recordError("PropertyValueToString returned false but wrote into the buffer");
        }
        return std::nullopt;
    }
    auto end = std::find(buffer.begin(), buffer.end(), '\0');
    // Without a NUL the error is recorded and the whole buffer is returned as the text.
    if (end == buffer.end()) mHost.recordError("PropertyValueToString wrote a text without a NUL in the buffer");
    return std::string(buffer.begin(), end);
}

std::optional<Value> Instance::parseValue(uint8_t kind, uint16_t index, const std::string& text) {
    if (mInfo->mPropertyStringToValue == nullptr) {
        mHost.recordError("PropertyStringToValue is null");
        return std::nullopt;
    }
    Value value;
    // A nonzero pattern, so that even clearing the value to zero counts as a change when the
    // callback returns false. After a true result, whatever the plug-in left unset still holds
    // these bytes.
    std::memset(&value, 0x5A, sizeof value);
    Value untouched = value;
    bool filled = mInfo->mPropertyStringToValue(mHost.parameters(), mInfo, kind, index, text.c_str(), &value);
    if (!filled) {
        if (std::memcmp(&value, &untouched, sizeof value) != 0) {
            mHost.recordError("PropertyStringToValue returned false but changed the value");
        }
        return std::nullopt;
    }
    return value;
}

Instance::DefinedArea Instance::definedArea() {
    // INT16_MIN marks each number the callback did not write, so a caller can tell that from a
    // written 0.
    DefinedArea area{false, INT16_MIN, INT16_MIN, INT16_MIN, INT16_MIN};
    if (mInfo->mGetActorDefinedArea == nullptr) {
        mHost.recordError("GetActorDefinedArea is null");
        return area;
    }
    area.result =
        mInfo->mGetActorDefinedArea(mHost.parameters(), mInfo, &area.first, &area.second, &area.third, &area.fourth);
    return area;
}

void Instance::drawArea(int16_t selector, uint8_t flag, Rect area) {
    if (mInfo->mDrawActorDefinedArea == nullptr) {
        mHost.recordError("DrawActorDefinedArea is null");
        return;
    }
    Rect secondArea{1, 2, 3, 4};
    char context[16] = {};
    mInfo->mDrawActorDefinedArea(mHost.parameters(), mInfo, context, selector, 0, &area, &secondArea, flag);
}

std::string Instance::help(uint8_t kind, uint16_t index, uint32_t size) {
    if (mInfo->mGetHelpString == nullptr) {
        mHost.recordError("GetHelpString is null");
        return std::string();
    }
    constexpr size_t kGuard = 32;
    // The plug-in is told `size`, but the buffer has 32 bytes more. For a size of 10, bytes 10 to
    // 41 must still be 'Z' afterwards, and a short overrun lands in memory owned here.
    std::vector<char> buffer(size_t(size) + kGuard, 'Z');
    mInfo->mGetHelpString(mHost.parameters(), mInfo, kind, index, buffer.data(), size);
    if (std::any_of(buffer.begin() + size, buffer.end(), [](char c) { return c != 'Z'; })) {
        mHost.recordError("GetHelpString wrote past its buffer of " + std::to_string(size) + " bytes");
    }
    // All `size` bytes, not cut at the NUL: the caller also sees the terminator and any 'Z' left
    // behind it.
    return std::string(buffer.data(), size);
}

std::string Instance::parameterString() {
    if (mInfo->mGetParameterString == nullptr) {
        mHost.recordError("GetParameterString is null");
        return std::string();
    }
    const char* text = mInfo->mGetParameterString(mHost.parameters(), mInfo);
    if (text == nullptr) {
        mHost.recordError("GetParameterString returned null");
        return std::string();
    }
    // Copied into a string, so the result does not depend on how long the plug-in keeps its text.
    return text;
}

}  // namespace simhost
