#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "subtitles/SubRipParser.h"
#include "subtitles/SubtitleFile.h"
#include "testing/RegexOracle.h"
#include "testing/TempDir.h"

using namespace std::string_literals;

namespace {

// A parser that only reads: getFileData on any file name.
class FileReader : public SubtitleParser {
public:
    explicit FileReader(std::string name) { fileName = std::move(name); }
    void parse(std::string) override {}
};

// --- format codes ---------------------------------------------------------

struct FormatCase {
    std::string name;
    int32_t expected;
};

TEST(CheckSubtitleFormatTest, UsesTheLastFourBytesCaseSensitively) {
    const FormatCase cases[] = {
        {"a.srt", FormatSrt},
        {"/Users/me/Movies/film.srt", FormatSrt},
        {"/dir.sub/a.b.srt", FormatSrt},
        {"movie.sub", FormatSub},
        {"movie.vtt", FormatVtt},
        {"movie.SRT", FormatUndefined},
        {"movie.srt.txt", FormatUndefined},
        {"subs.srt/movie", FormatUndefined},
        {".srt", FormatUndefined},  // fewer than five bytes
        {"", FormatUndefined},
        {"movie.srt ", FormatUndefined},
        {"movie_srt", FormatUndefined},
    };
    SubtitleParserFactory factory("");
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(factory.checkSubtitleFormat(c.name), c.expected);
    }
}

// --- getParser ------------------------------------------------------------

TEST(GetParserTest, OtherFormatsPrintAndThrowTheBaseException) {
    testsupport::TempDir dir;
    // A real file: the factory must not read it.
    const std::string sub = dir.write("movie.sub", "1\n00:00:01,000 --> 00:00:02,000\nHi\n");
    for (const std::string& name : {sub, "movie.SRT"s, ".srt"s, "movie"s}) {
        SCOPED_TRACE(name);
        SubtitleParserFactory factory(name);
        testing::internal::CaptureStdout();
        bool threw = false;
        try {
            std::unique_ptr<SubtitleParser> parser(factory.getParser());
        } catch (const std::exception& e) {
            threw = true;
            EXPECT_TRUE(typeid(e) == typeid(std::exception)) << typeid(e).name();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Undefined subtitle format!");
        EXPECT_TRUE(threw);
    }
}

TEST(GetParserTest, SubRipNameGivesAParsedSubRipParser) {
    testsupport::TempDir dir;
    const std::string name = dir.write("a.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    SubtitleParserFactory factory(name);
    testing::internal::CaptureStdout();
    std::unique_ptr<SubtitleParser> parser(factory.getParser());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(dynamic_cast<SubRipParser*>(parser.get()), nullptr);
    const std::vector<SubtitleItem*> items = parser->getSubtitles();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->getStartTime(), 1000);
    EXPECT_EQ(items[0]->getEndTime(), 2000);
    EXPECT_EQ(items[0]->getText(), "\nHello\n\n");
}

TEST(GetSubtitlesTest, EachCallGivesAnIndependentListOfTheSamePointers) {
    testsupport::TempDir dir;
    const std::string name =
        dir.write("two.srt", "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n");
    SubRipParser parser(name);
    std::vector<SubtitleItem*> first = parser.getSubtitles();
    ASSERT_EQ(first.size(), 2u);
    const std::vector<SubtitleItem*> kept = first;
    first.clear();
    first.push_back(nullptr);
    const std::vector<SubtitleItem*> second = parser.getSubtitles();
    EXPECT_EQ(second, kept);
}

// --- file text ------------------------------------------------------------

struct FileCase {
    const char* name;
    std::string bytes;
    std::string expected;
};

TEST(GetFileDataTest, MakesLineEndsUniformAndAddsOneLineFeed) {
    const FileCase cases[] = {
        {"LfLines", "A\nB\n", "A\nB\n\n"},
        {"CrLfWithoutFinalLineEnd", "A\r\nB", "A\nB\n\n"},
        {"LoneCrCrLfAndBlankLine", "A\rB\r\n\r\n", "A\nB\n\n\n"},
        {"Empty", "", "\n"},
        {"OnlyLf", "\n", "\n\n"},
        {"OnlyCr", "\r", "\n\n"},
        {"FinalLoneCr", "A\r", "A\n\n"},
        {"LfCrIsTwoLineEnds", "A\n\rB", "A\n\nB\n\n"},
        {"NulAndHighBytes", "A\0\xff\x80 B\n"s, "A\0\xff\x80 B\n\n"s},
        {"ByteOrderMarkKept",
         "\xef\xbb\xbf"
         "1\n",
         "\xef\xbb\xbf"
         "1\n\n"},
        // Fifteen bytes after the first dropped byte: one short of a
        // sixteen-byte step, which would take a byte from past the end.
        {"FifteenBytesAfterCrLf", "A\r\n123456789012345", "A\n123456789012345\n\n"},
#if defined(_WIN32)
        // The C runtime's text mode joins CR LF first and ends at Ctrl-Z.
        {"CrCrLf", "A\r\r\nB", "A\nB\n\n"},
        {"CtrlZEndsText",
         "A\x1a"
         "B",
         "A\n\n"},
        // What reaches the reader is "A\r\n" and fifteen bytes.
        {"FifteenBytesAfterCrCrLf", "A\r\r\n123456789012345", "A\n123456789012345\n\n"},
#else
        {"CrCrLf", "A\r\r\nB", "A\n\nB\n\n"},
        {"CtrlZIsAByte",
         "A\x1a"
         "B",
         "A\x1a"
         "B\n\n"},
        {"FifteenBytesAfterCrCrLf", "A\r\r\n123456789012345", "A\n\n123456789012345\n\n"},
#endif
    };
    testsupport::TempDir dir;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        FileReader reader(dir.write(std::string(c.name) + ".srt", c.bytes));
        EXPECT_EQ(reader.getFileData(), c.expected);
    }
}

TEST(GetFileDataTest, UnopenableFileGivesEmptyText) {
    testsupport::TempDir dir;
    testing::internal::CaptureStdout();
    EXPECT_EQ(FileReader(dir.missing("none.srt")).getFileData(), "");
    EXPECT_EQ(FileReader("").getFileData(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A folder opens for reading on POSIX systems, and its first read fails: the
// text ends there, as for an empty file. On Windows it does not open.
TEST(GetFileDataTest, ReadErrorEndsTheText) {
    testsupport::TempDir dir;
    const std::string folder = dir.missing("folder.srt");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
#if defined(_WIN32)
    EXPECT_EQ(FileReader(folder).getFileData(), "");
#else
    EXPECT_EQ(FileReader(folder).getFileData(), "\n");
#endif
}

TEST(GetFileDataTest, LargeFileWithMixedLineEnds) {
    std::string bytes;
    std::string expected;
    const char* const ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; i < 200000; ++i) {
        const std::string line = "line " + std::to_string(i);
        bytes += line + ends[i % 3];
        expected += line + "\n";
    }
    expected += "\n";
    testsupport::TempDir dir;
    EXPECT_EQ(FileReader(dir.write("big.srt", bytes)).getFileData(), expected);
}

// Reads in small pieces so that line ends fall across the pieces, and
// compares with the line-by-line reader on the same file.
TEST(ReadUniformTextTest, AgreesWithTheLineReaderForEveryChunkSize) {
    const std::string pieces[] = {"A", "xy", "\n", "\r", "\r\n", "\n\r", "\0"s, "\xff", "\x1a", ""};
    uint64_t state = 0x2545F4914F6CDD1DULL;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    testsupport::TempDir dir;
    for (int round = 0; round < 150; ++round) {
        std::string bytes;
        const int count = static_cast<int>(next() % 24);
        for (int i = 0; i < count; ++i) bytes += pieces[next() % (sizeof(pieces) / sizeof(pieces[0]))];
        const std::string name = dir.write("r" + std::to_string(round) + ".srt", bytes);
        const std::string expected = testsupport::oracle::FileData(name);
        for (std::size_t chunk : {1, 2, 3, 5, 64}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", chunk " << chunk);
            std::FILE* file = std::fopen(name.c_str(), "r");
            ASSERT_NE(file, nullptr);
            const std::string text = subtitles::ReadUniformText(file, chunk);
            std::fclose(file);
            EXPECT_EQ(text, expected);
        }
        EXPECT_EQ(FileReader(name).getFileData(), expected);
    }
}

// Bytes are counted as they come, whatever the piece size: a file of
// exactly `limit` bytes is read whole, one byte more is refused.
TEST(ReadUniformTextTest, RefusesTheFirstByteBeyondTheLimit) {
    testsupport::TempDir dir;
    const std::string name = dir.write("limit.srt", "12\r\n45\n7");
    for (std::size_t chunk : {1, 2, 3, 8, 64}) {
        for (std::uint64_t limit : {7, 8}) {
            SCOPED_TRACE(testing::Message() << "chunk " << chunk << ", limit " << limit);
            std::FILE* file = std::fopen(name.c_str(), "rb");
            ASSERT_NE(file, nullptr);
            if (limit == 8) {
                EXPECT_EQ(subtitles::ReadUniformText(file, chunk, limit), "12\n45\n7\n\n");
            } else {
                EXPECT_THROW(subtitles::ReadUniformText(file, chunk, limit), subtitles::FileRefused);
            }
            std::fclose(file);
        }
    }
}

// A file whose size is known comes in one read, into a buffer of about its
// size: room up to the limit is only for a file that goes on past its size.
TEST(ReadUniformTextTest, AFileOfKnownSizeIsHeldInRoomOfItsSize) {
    testsupport::TempDir dir;
    const std::size_t size = std::size_t(20) << 20;
    const std::string name = dir.write("large.srt", std::string(size, 'x'));
    std::FILE* file = std::fopen(name.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const std::string text = subtitles::ReadUniformText(file, size + 2);
    std::fclose(file);
    EXPECT_EQ(text.size(), size + 2);
    EXPECT_LT(text.capacity(), 2 * size);
}

}  // namespace
