/*
 * Turns what a module declares into readable text. The module first fills an ActorInfo, whose
 * callbacks then supply the definition string and the help texts. The string is parsed into
 * records, and these drive both halves of the output: the kind and index counted while parsing
 * label each property and are also what the help callback is asked with. A callback or string that
 * is null leaves its part empty or noted, and the rest is still written.
 */
#include "simhost/Declaration.h"

#include <cstdio>
#include <sstream>

namespace simhost {

namespace {

// Splits at runs of `separator`; an empty text gives no field.
std::vector<std::string> SplitAtRuns(const std::string& text, char separator) {
    // With tabs, "a\t\tb\t" gives "a" and "b": the double tab is one separator and the trailing
    // one adds nothing. A leading separator does count, and gives an empty first field.
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        fields.push_back(text.substr(start, end - start));
        if (end == text.size()) break;
        start = text.find_first_not_of(separator, end);
        if (start == std::string::npos) {
            fields.emplace_back();  // the record ended in a run of separators
            break;
        }
    }
    while (!fields.empty() && fields.back().empty()) fields.pop_back();
    return fields;
}

// Records may stop early, so a field past the end reads as empty text.
std::string Field(const std::vector<std::string>& fields, size_t at) {
    return at < fields.size() ? fields[at] : std::string();
}

std::string OrNone(const std::string& text) { return text.empty() ? "(none)" : text; }

std::string KindName(uint8_t kind) {
    switch (kind) {
        case kInputKind: return "input";
        case kOutputKind: return "output";
        default: return "property";
    }
}

std::string HelpText(Host& host, ActorInfo* info, uint8_t kind, uint16_t index, int32_t* entry) {
    std::vector<char> buffer(8192, '\0');
    // The length of the query log before the call tells whether the plug-in asked for a help index
    // during it. If the log grew, the last answer is the entry reported; otherwise the entry is
    // -1, so an older answer is never taken for this one.
    size_t queries = host.helpIndexQueries().size();
    info->mGetHelpString(host.parameters(), info, kind, index, buffer.data(), static_cast<uint32_t>(buffer.size()));
    *entry = host.helpIndexQueries().size() > queries ? host.helpIndexQueries().back().answer : -1;
    // Ends the text even when the plug-in filled the whole buffer, since the return below reads up
    // to a NUL.
    buffer.back() = '\0';
    return buffer.data();
}

// An empty text writes no line at all, and a final newline adds no blank one.
void Indented(std::ostringstream& out, const std::string& text, const char* indent) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) out << indent << line << '\n';
}

}  // namespace

std::vector<PropertyDefinition> ParsePropertyDefinitions(const std::string& definitions) {
    std::vector<PropertyDefinition> properties;
    uint16_t inputs = 0;
    uint16_t outputs = 0;
    uint16_t others = 0;
    size_t start = 0;
    while (start < definitions.size()) {
        size_t end = definitions.find('\r', start);
        if (end == std::string::npos) end = definitions.size();
        std::vector<std::string> fields = SplitAtRuns(definitions.substr(start, end - start), '\t');
        // Steps past the carriage return. When the string ends in one, start equals the size and
        // the loop stops without an extra record.
        start = end + 1;
        // A blank record is skipped before any counter moves, so it does not shift the numbering.
        if (fields.empty()) continue;
        PropertyDefinition property;
        property.kindWord = fields[0];
        // The trailing space is part of the word: "INPROP" without it falls to the last branch.
        // Each branch has its own counter, so input, output, input are numbered 1, 1, 2.
        if (property.kindWord == "INPROP ") {
            property.kind = kInputKind;
            property.index = ++inputs;
        } else if (property.kindWord == "OUTPROP") {
            property.kind = kOutputKind;
            property.index = ++outputs;
        } else {
            property.kind = 0xFF;
            property.index = ++others;
        }
        property.name = Field(fields, 1);
        property.id = Field(fields, 2);
        property.type = Field(fields, 3);
        property.display = Field(fields, 4);
        property.min = Field(fields, 5);
        property.max = Field(fields, 6);
        property.defaultValue = Field(fields, 7);
        // The size test must come first: begin() + 8 is out of range for a shorter record.
        if (fields.size() > 8) property.further.assign(fields.begin() + 8, fields.end());
        properties.push_back(property);
    }
    return properties;
}

std::string FourCharText(uint32_t code) {
    std::string chars;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // A byte of 0x80 or more becomes '.' whether char is signed (it is negative, below 0x20)
        // or unsigned (it is not below 0x7F).
        char c = static_cast<char>((code >> shift) & 0xFF);
        chars += (c >= 0x20 && c < 0x7F) ? c : '.';
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
    return "'" + chars + "' (" + hex + ")";
}

std::string DeclarationText(Host& host, const Module& module) {
    ActorInfo* info = host.newActorInfo();
    // Has to come first: every callback used below is read from the structure this call fills.
    module.getActorInfo(info, host.parameters());

    std::ostringstream out;
    out << "actor " << (info->mName != nullptr ? info->mName : "(no name)") << " from " << module.path() << '\n';
    out << "  class code   " << FourCharText(info->mClass) << '\n';
    out << "  identifier   " << FourCharText(info->mID) << '\n';
    out << "  at offset 12 " << info->mVersion << '\n';
    out << "  at offset 16 " << info->mFlags << '\n';

    std::vector<PropertyDefinition> properties;
    if (info->mGetParameterString != nullptr) {
        const char* definitions = info->mGetParameterString(host.parameters(), info);
        if (definitions != nullptr) properties = ParsePropertyDefinitions(definitions);
    }
    out << "properties\n";
    for (const PropertyDefinition& p : properties) {
        out << "  " << KindName(p.kind) << ' ' << p.index << ": " << p.name << "  id '" << p.id << "'  type " << p.type
            << "  display " << p.display << "  min " << OrNone(p.min) << "  max " << OrNone(p.max) << "  default "
            << OrNone(p.defaultValue);
        if (!p.further.empty()) {
            out << "  further";
            for (const std::string& field : p.further) out << ' ' << field;
        }
        out << '\n';
    }

    out << "help\n";
    if (info->mGetHelpString == nullptr) {
        out << "  (no GetHelpString)\n";
        return out.str();
    }
    int32_t entry = -1;
    std::string text = HelpText(host, info, kActorKind, 0, &entry);
    out << "  the actor (entry " << entry << "):\n";
    Indented(out, text, "    ");
    for (const PropertyDefinition& p : properties) {
        text = HelpText(host, info, p.kind, p.index, &entry);
        out << "  " << KindName(p.kind) << ' ' << p.index << " '" << p.name << "' (entry " << entry << "):\n";
        Indented(out, text, "    ");
    }
    return out.str();
}

std::string DeclarationText(const Module& module) {
    // The text is returned by value, so it outlives the temporary host made when none is current.
    if (Host* host = Host::current()) return DeclarationText(*host, module);
    Host host;
    return DeclarationText(host, module);
}

}  // namespace simhost
