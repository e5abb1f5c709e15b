#include <gtest/gtest.h>

#include <string>

#include "cli/PathText.h"

namespace {

struct Case {
    const char* name;
    const char* word;  // as a printed command holds it
};

// A name stands as it is only where the shell takes it back unchanged: a
// space, a quote or a character the shell reads otherwise is quoted, and a
// name that looks like an option is made a path.
TEST(ShellWord, QuotesWhatTheShellWouldReadOtherwise) {
    const Case cases[] = {
        {"show.vtt", "show.vtt"},
        {"-x.vtt", "./-x.vtt"},
#if defined(_WIN32)
        {"", "\"\""},
        {"C:\\shows\\act 1.vtt", "\"C:\\shows\\act 1.vtt\""},
        {"it's.vtt", "\"it's.vtt\""},
        {"a,b=c.vtt", "\"a,b=c.vtt\""},
        {"a&b.vtt", "\"a&b.vtt\""},
#else
        {"", "''"},
        {"/shows/act-1_v2.vtt", "/shows/act-1_v2.vtt"},
        {"it's a.vtt", "'it'\\''s a.vtt'"},
        {"$HOME `x` \"q\" \\ ;|&*?!.vtt", "'$HOME `x` \"q\" \\ ;|&*?!.vtt'"},
        {"caf\xC3\xA9.vtt", "'caf\xC3\xA9.vtt'"},
        {"-o", "./-o"},
#endif
    };
    for (const Case& c : cases) EXPECT_EQ(cli::ShellWord(c.name), c.word) << c.name;
}

}  // namespace
