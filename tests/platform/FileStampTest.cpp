// What a file's stamp tells apart, and that a file open for reading can be
// renamed and deleted under the reader, as editors do when they save. On
// Windows (and under wine) this is what the sharing flags are for.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/FileStamp.h"
#include "platform/Platform.h"
#include "testing/TempDir.h"

namespace {

TEST(FileStamp, TellsSizeTimeAndIdentityApart) {
    testsupport::TempDir folder;
    const std::string path = folder.write("a.srt", "one\n");
    const platform::FileStamp first = platform::StampOf(path.c_str());
    ASSERT_TRUE(first.exists);
    EXPECT_EQ(first.size, 4u);
    EXPECT_EQ(platform::StampOf(path.c_str()), first) << "nothing changed, nothing differs";

    // The same size written again in place, with a later time.
    testsupport::WriteFile(path, "two\n");
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    const platform::FileStamp rewritten = platform::StampOf(path.c_str());
    EXPECT_EQ(rewritten.size, first.size);
    EXPECT_EQ(rewritten.file, first.file) << "written in place: the same file";
    EXPECT_NE(rewritten.modified, first.modified);

    // Written in place again, with the earlier time put back: only the
    // status change time, which no program sets, tells.
    const auto written = std::filesystem::last_write_time(path);
    testsupport::WriteFile(path, "ten\n");
    std::filesystem::last_write_time(path, written);
    const platform::FileStamp timeKept = platform::StampOf(path.c_str());
    ASSERT_EQ(timeKept.modified, rewritten.modified);
    EXPECT_NE(timeKept, rewritten);

    // Another file of the same size and time renamed over it.
    const std::string fresh = folder.write("a.srt.new", "six\n");
    std::filesystem::last_write_time(fresh, std::filesystem::last_write_time(path));
    std::filesystem::rename(fresh, path);
    const platform::FileStamp renamed = platform::StampOf(path.c_str());
    EXPECT_EQ(renamed.size, rewritten.size);
    EXPECT_EQ(renamed.modified, rewritten.modified);
    EXPECT_NE(renamed.file, rewritten.file) << "a new file has a new identity";
    EXPECT_NE(renamed, rewritten);

    std::filesystem::remove(path);
    const platform::FileStamp gone = platform::StampOf(path.c_str());
    EXPECT_FALSE(gone.exists);
    EXPECT_EQ(gone, platform::FileStamp{});
}

// Editors save while a reader may have the file open: one renames the file
// away as a backup and writes a new one in its place, another deletes it
// and writes it again. Windows allows either only to a reader that shares
// deleting. (Renaming a new file over one that is still open takes the
// newer rename of Windows, whatever the reader shares; the actor holds the
// file open only while it loads.)
TEST(FileStamp, FileOpenForReadingCanBeRenamedAwayAndDeleted) {
    testsupport::TempDir folder;
    const std::string path = folder.write("a.srt", "old text\n");
    platform::OpenedFile opened = platform::OpenForReading(path.c_str(), platform::OpenMode::Binary);
    ASSERT_EQ(opened.kind, platform::FileKind::Regular);
    // A look at the stamp while it is open does not stand in the way either.
    ASSERT_TRUE(platform::StampOf(path.c_str()).exists);

    std::error_code error;
    std::filesystem::rename(path, path + ".bak", error);
    EXPECT_FALSE(error) << "renaming a file open for reading: " << error.message();
    folder.write("a.srt", "new text!\n");
    EXPECT_EQ(platform::StampOf(path.c_str()).size, 10u);
    // The reader goes on reading the file it opened.
    char read[16] = {};
    EXPECT_EQ(std::fread(read, 1, sizeof(read), opened.file), 9u);
    EXPECT_STREQ(read, "old text\n");

    platform::OpenedFile again = platform::OpenForReading(path.c_str(), platform::OpenMode::Binary);
    ASSERT_EQ(again.kind, platform::FileKind::Regular);
    std::filesystem::remove(path, error);
    EXPECT_FALSE(error) << "deleting a file open for reading: " << error.message();
    std::fclose(again.file);
    std::fclose(opened.file);
}

}  // namespace
