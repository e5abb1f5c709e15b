// A Value the host keeps, with the host string record its string payload
// points to. Internal to the stand-in host.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "host/TolvaneHost.h"

namespace simhost {

class StoredValue {
public:
    StoredValue() = default;
    // The Value points into this object: it must not move.
    StoredValue(const StoredValue&) = delete;
    StoredValue& operator=(const StoredValue&) = delete;

    void setText(const std::string& text) {
        mRecord.assign(offsetof(HostString, strData) + text.size() + 1, '\0');
        std::memcpy(mRecord.data() + offsetof(HostString, strData), text.data(), text.size());
        mValue = Value{};
        mValue.type = kStringType;
        mValue.u.str = reinterpret_cast<HostString*>(mRecord.data());
    }

    // A string value with a record has its characters copied; any other value
    // is kept as it is.
    void setRaw(const Value& raw) {
        if (raw.type == kStringType && raw.u.str != nullptr) {
            setText(raw.u.str->strData);
            return;
        }
        mRecord.clear();
        mValue = raw;
    }

    Value& value() { return mValue; }
    const Value& value() const { return mValue; }
    // True when `record` is this value's own string record.
    bool owns(const HostString* record) const {
        return !mRecord.empty() && record == reinterpret_cast<const HostString*>(mRecord.data());
    }

private:
    Value mValue{};
    std::vector<char> mRecord;
};

}  // namespace simhost
