// The WebVTT (.vtt) parser: reads and parses the whole file when constructed,
// in one pass over its text and without regular expressions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "subtitles/CaptionNumbers.h"
#include "subtitles/SubtitleFile.h"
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
    // The same, keeping the cues' identifiers only when asked: Cuewright
    // shows none, and its load stays as lean as the SubRip load. With
    // `numbers`, the walk notes there where the first cue stands and, when
    // it keeps index lines, each cue's identifier as its index line (a file
    // not opened, FileKind::Unopenable, is read by its name).
    WebVttParser(std::string fileName, platform::OpenedFile& opened, bool keepIdentifiers,
                 subtitles::CaptionNumbers* numbers = nullptr);
    ~WebVttParser() override;

    void parse(std::string fileName) override;

    // Turns a text whose line ends are already single LFs into items (the
    // cues, in file order, each with its cue text, lines joined by LF) and
    // their identifiers, replacing what the parser held. Texts and
    // identifiers are the file's bytes: decoding them (NULs and malformed
    // UTF-8 made U+FFFD) changes no line and no cue, so it is left to the
    // display text, which is made for one cue at a time.
    void parseText(std::string_view text);

    // Whether the file had the signature; a file without it has no items.
    bool hasSignature() const { return signature == subtitles::webvtt::Signature::Valid; }
    // Whether the identifiers were kept.
    bool hasIdentifiers() const { return keepIdentifiers; }
    // Item i's identifier (empty when it has none, or when they were not
    // kept), as the file has it.
    std::string_view getIdentifier(std::size_t i) const {
        if (!keepIdentifiers) return std::string_view();
        return std::string_view(identifiers).substr(identifierEnds[i], identifierEnds[i + 1] - identifierEnds[i]);
    }

private:
    WebVttParser(std::string fileName, platform::OpenedFile* opened, bool keepIdentifiers,
                 subtitles::CaptionNumbers* numbers);
    void release();
    void load(subtitles::TextBuffer text, subtitles::CaptionNumbers* numbers);
    void readCues(std::string_view text, subtitles::CaptionNumbers* numbers);

    bool keepIdentifiers = true;
    subtitles::webvtt::Signature signature = subtitles::webvtt::Signature::Missing;
    // The identifiers one after another; item i's is
    // [identifierEnds[i], identifierEnds[i + 1]).
    std::string identifiers;
    std::vector<std::uint32_t> identifierEnds{0};  // a file holds at most 1 GiB
};
