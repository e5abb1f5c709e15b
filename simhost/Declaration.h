// A readable account of what a module declares: the actor's codes, its
// properties as the definition string lists them, and the help texts the
// host would show for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simhost/SimHost.h"

namespace simhost {

// One record of a property-definition string. Records end with a carriage
// return; within one, fields are separated by runs of tabs:
//   kind, name, id, type, display, min, max, default, further fields...
// An empty field at the end of a record (a trailing run of tabs) counts as
// absent.
struct PropertyDefinition {
    std::string kindWord;  // "INPROP " or "OUTPROP", as written
    uint8_t kind;          // kInputKind, kOutputKind, or 0xFF for any other word
    uint16_t index;        // numbered from 1 within its kind
    std::string name, id, type, display, min, max, defaultValue;
    std::vector<std::string> further;
};

std::vector<PropertyDefinition> ParsePropertyDefinitions(const std::string& definitions);

// "'cntl' (0x636E746C)": a four-character code, first character in the most
// significant byte; bytes outside printable ASCII show as '.'.
std::string FourCharText(uint32_t code);

// The declaration of the module's actor, read through GetActorInfo,
// GetParameterString and GetHelpString (with the host's help index). Creates
// no instance. The one-argument form uses the current host, or a host of its
// own when none is current.
std::string DeclarationText(Host& host, const Module& module);
std::string DeclarationText(const Module& module);

}  // namespace simhost
