// Writing an actor's outputs and reading back what one holds, through the
// host's services.
#pragma once

#include <cstdint>
#include <string>

#include "host/TolvaneHost.h"

namespace cuewright {

// An integer value (type tag 2) at `output`.
void WriteInteger(HostCallbacks* host, ActorRef actor, uint32_t output, int64_t number);

// A host string value made from `text`, written to `output` and released at
// once.
void WriteText(HostCallbacks* host, ActorRef actor, uint32_t output, const std::string& text);

// Empties a text output that shows something: writes the empty text and
// empties the remembered text, which `rememberedText()` returns (null when
// the record or the text is gone). Writes nothing when it is null (the
// instance is not active) or already empty. The host may deactivate or
// dispose of the instance from inside its own services, which frees the
// remembered text, so it is looked up again after the write.
template <class RememberedText>
void ClearText(HostCallbacks* host, ActorRef actor, uint32_t output, RememberedText rememberedText) {
    const std::string* before = rememberedText();
    if (before == nullptr || before->empty()) return;
    WriteText(host, actor, output, std::string());
    if (std::string* after = rememberedText()) after->clear();
}

// What a message receiver publishes: `text` at `output` unless the
// remembered text (the member `last` of the instance's `current` record;
// null when not known) holds it already, and then remembers it. The host
// may deactivate or dispose of the instance from inside its own services:
// the record is looked up again after the write (`record()`, null once
// disposed), and nothing is remembered for an instance that is no longer
// active. Returns whether it still is.
template <class Record, class LookUp>
bool PublishText(HostCallbacks* host, ActorRef actor, uint32_t output, std::string text, const Record* current,
                 LookUp record, std::string* Record::*last) {
    if (current->*last != nullptr && *(current->*last) == text) return true;
    WriteText(host, actor, output, text);
    Record* after = record();
    if (after == nullptr || after->mMessageReceiver == nullptr) return false;
    std::string*& remembered = after->*last;
    if (remembered != nullptr) {
        remembered->swap(text);
    } else {
        remembered = new std::string(std::move(text));
    }
    return true;
}

// The same for an integer output whose last value the record keeps in
// `last`.
template <class Record, class Last, class LookUp>
bool PublishInteger(HostCallbacks* host, ActorRef actor, uint32_t output, int64_t number, const Record* current,
                    LookUp record, Last Record::*last) {
    if (static_cast<int64_t>(current->*last) == number) return true;
    WriteInteger(host, actor, output, number);
    Record* after = record();
    if (after == nullptr || after->mMessageReceiver == nullptr) return false;
    after->*last = static_cast<Last>(number);
    return true;
}

// A new heap copy of the text `output` holds now, as the host reports it
// (empty when it holds no string). Null only when memory is exhausted.
std::string* CopyOutputText(HostCallbacks* host, ActorRef actor, uint32_t output);

}  // namespace cuewright
