// The WebVTT (.vtt) parser: reads and parses the whole file when constructed,
// in one pass over its text and without regular expressions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "subtitles/SubtitleParser.h"
#include "subtitles/WebVttScanner.h"

class WebVttParser : public SubtitleParser {
public:
    WebVttParser();
    explicit WebVttParser(std::string fileName);
    // Takes `opened`, the file `fileName` named when it was opened (leaving
    // it empty), reads and parses it, and closes it. A file opened in text
    // mode is read as bytes: in WebVTT every CR ends a line and 0x1A is a
    // character.
    WebVttParser(std::string fileName, platform::OpenedFile& opened);
    ~WebVttParser() override;

    void parse(std::string fileName) override;

    // Turns a text whose line ends are already single LFs into items (the
    // cues, in file order, their texts valid UTF-8 with lines joined by LF)
    // and their identifiers, replacing what the parser held.
    void parseText(std::string_view text);

    // Whether the file had the signature; a file without it has no items.
    bool hasSignature() const { return signature == webvtt::Signature::Valid; }
    // Item i's identifier (empty when it has none), valid UTF-8.
    std::string_view getIdentifier(std::size_t i) const {
        return std::string_view(identifiers).substr(identifierEnds[i], identifierEnds[i + 1] - identifierEnds[i]);
    }

private:
    WebVttParser(std::string fileName, platform::OpenedFile* opened);
    void release();

    webvtt::Signature signature = webvtt::Signature::Missing;
    // The identifiers one after another; item i's is
    // [identifierEnds[i], identifierEnds[i + 1]).
    std::string identifiers;
    std::vector<std::size_t> identifierEnds{0};
};
