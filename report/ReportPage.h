// The pages of `cuewright report`: one self-contained HTML page for a file,
// made from what `cuewright check --json` says of it, and an index page for
// many. The pages hold their data as JSON (docs/report-data.schema.json) and draw it
// with their own script; they load nothing from anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace report {

// One file as the index lists it.
struct FileRow {
    std::string name;   // as given, or relative to the folder reported
    std::string page;   // the page's link, beside the index; empty when none was written
    int64_t count = 0;  // published by the actor
    int64_t error = 0;
    std::string errorName;
    int64_t errors = 0, warnings = 0, notes = 0;
    int exitStatus = 0;  // check's
};

// What went wrong with a check document.
struct BadDocument {
    std::string what;
};

// The page of one file, from the document `cuewright check --json` printed
// for it; `shellFile` is the file as one word of the shell's, for the
// commands the page gives. Fills `row` (all but `name` and `page`). Throws
// BadDocument when the text is not such a document.
std::string FilePage(const std::string& checkJson, const std::string& shellFile, FileRow& row);

// The index of many files, each linked to its page.
std::string IndexPage(const std::vector<FileRow>& rows);

}  // namespace report
