// The message receiver of every actor of the plug-ins, around what each
// actor evaluates.
#pragma once

#include <cstdint>

#include "actor/common/InstanceRecord.h"
#include "actor/common/Outputs.h"
#include "host/TolvaneHost.h"

namespace cuewright {

// When the record holds captions and `changed(record)` says its input is
// new, `evaluate(host, info, record)` publishes what the input chooses
// (returning false once the instance is gone); memory exhausted there
// leaves the input unevaluated, to be tried again on the next message.
// Then the count and the error code, each written only when it changed.
// After each host call the record is looked up again: an instance the host
// deactivated or disposed of inside its services publishes no more.
// Returns the error code.
template <class Record, class Changed, class Evaluate>
int32_t ReceiveMessageFor(TolvaneParameters* ioParams, void* inRefCon, uint32_t countOutput, uint32_t errorOutput,
                          Changed changed, Evaluate evaluate) {
    auto* data = static_cast<Record*>(inRefCon);
    if (data == nullptr) return 0;
    HostCallbacks* host = Host(ioParams);
    ActorInfo* info = data->mActorInfo;
    const int32_t error = data->mError;
    const auto record = [info] { return static_cast<Record*>(info->mActorDataPtr); };

    if (data->mSubtitleCount != 0 && changed(*data)) {
        try {
            if (!evaluate(host, info, data)) return error;
        } catch (...) {
            // The host must never see an exception from its receiver: memory
            // exhausted while evaluating leaves the input to be tried again
            // on the next message.
        }
        data = record();
        if (data == nullptr) return error;
    }
    if (PublishInteger(host, info->mActorRef, countOutput, static_cast<int64_t>(data->mSubtitleCount), data, record,
                       &Record::mLastCount)) {
        PublishInteger(host, info->mActorRef, errorOutput, error, record(), record, &Record::mLastError);
    }
    return error;
}

}  // namespace cuewright
