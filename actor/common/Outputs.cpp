#include "actor/common/Outputs.h"

namespace cuewright {

void WriteInteger(HostCallbacks* host, ActorRef actor, uint32_t output, int64_t number) {
    Value value{};
    value.type = kIntegerType;
    value.u.ivalue = number;
    host->mSetOutputPropertyValue(actor, output, &value);
}

void WriteText(HostCallbacks* host, ActorRef actor, uint32_t output, const std::string& text) {
    Value value{};
    value.type = kStringType;
    host->mMakeStringValue(text.c_str(), &value);
    host->mSetOutputPropertyValue(actor, output, &value);
    host->mReleaseValue(&value);
}

std::string* CopyOutputText(HostCallbacks* host, ActorRef actor, uint32_t output) {
    const Value* current = host->mGetPropertyValue(actor, output);
    try {
        if (current != nullptr && current->type == kStringType && current->u.str != nullptr) {
            return new std::string(current->u.str->strData);
        }
        return new std::string();
    } catch (...) {
        // Called from the host's activation callback, which must never see
        // an exception: whatever the copy throws (memory exhausted) leaves
        // the instance without a remembered text.
        return nullptr;
    }
}

}  // namespace cuewright
