// The file layer under injected faults: a writer stopped at any of its file changes leaves the
// old content or the new one, never a mixture. Every single-file writer of the program (flags,
// layer states, the compiled legend, exports) goes through writeFileAtomically; files that
// belong together go through writeFilesTogether.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace solvane {
namespace {

namespace fs = std::filesystem;

// Gives each test a new temporary directory and removes it afterwards, along with any fault hook
// still set.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "files_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's writable buffer,
        // and tmpl holds the real path afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        setFileFaultHook(nullptr);
        fs::remove_all(dir);
    }
    // Keeps names as well as contents, so a stray file makes a comparison fail. Subdirectories are
    // not descended into, and an entry that cannot be read appears as empty.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir))
            files[e.path().filename().string()] = readWholeFile(e.path().string()).value_or("");
        return files;
    }
    // Stops every change from the k-th on (the k-th write torn halfway); returns how many
    // changes were asked for.
    int crashAt(int k, const std::function<void()>& op) {
        int seen = 0;
        setFileFaultHook([&](FileChange change, const std::string&) {
            ++seen;
            // k counts from 1. With k = 3 the first two changes go through, the third fails, torn
            // if it is a write, and later ones fail without being torn.
            if (seen < k) return FileFault{};
            return FileFault{false, seen == k && change == FileChange::Write};
        });
        op();
        // The hook holds references to seen and k, so it must be gone before this function
        // returns.
        setFileFaultHook(nullptr);
        return seen;
    }
    std::string dir;
};

TEST_F(FilesTest, AtomicWriteLeavesTheOldOrTheNewContent) {
    const std::string path = dir + "/laystat.bin";
    // Moves the fault one change further each round. If the writer asks for 4 changes, rounds 1 to
    // 4 are hit and round 5 runs through and ends the loop.
    for (int k = 1;; ++k) {
        SCOPED_TRACE(k);
        // Starting from an empty directory keeps the leftovers of one round out of the next.
        fs::remove_all(dir);
        fs::create_directory(dir);
        ASSERT_EQ(writeFileAtomically(path, "old content"), 0);
        const int changes = crashAt(k, [&] { writeFileAtomically(path, "the new content"); });
        // What the next start finds, once the reader ignores a leftover temporary file.
        auto now = snapshot();
        now.erase("laystat.bin.tmp");
        EXPECT_TRUE(now == (std::map<std::string, std::string>{{"laystat.bin", "old content"}}) ||
                    now == (std::map<std::string, std::string>{{"laystat.bin", "the new content"}}));
        if (k > changes) break;
    }
}

TEST_F(FilesTest, FilesWrittenTogetherAreAllOldOrAllNew) {
    const std::map<std::string, std::string> before{{"a.bin", "A1"}, {"b.bin", "B1"}};
    // The new contents differ in length as well as in text, and a new a.bin beside an old b.bin
    // matches neither map.
    const std::map<std::string, std::string> after{{"a.bin", "A2 longer"}, {"b.bin", "B2 longer"}};
    for (int k = 1;; ++k) {
        SCOPED_TRACE(k);
        fs::remove_all(dir);
        fs::create_directory(dir);
        for (const auto& [name, content] : before)
            ASSERT_EQ(writeFileAtomically(dir + "/" + name, content), 0);
        const int changes = crashAt(k, [&] {
            writeFilesTogether(dir, "ab.cmt", {{"a.bin", "A2 longer"}, {"b.bin", "B2 longer"}});
        });
        // Plays the next start after the crash, with the hook already cleared. The snapshot below
        // ignores nothing, so recovery must also remove temporary files and the commit record.
        ASSERT_GE(finishInterruptedWrite(dir, "ab.cmt", {"a.bin", "b.bin"}), 0);
        const auto now = snapshot();
        EXPECT_TRUE(now == before || now == after) << "fault at change " << k << " of " << changes;
        if (k > changes) {
            // Without a fault the old state is no longer acceptable; otherwise a writer that
            // changes nothing would pass.
            EXPECT_EQ(now, after);
            break;
        }
    }
}

TEST_F(FilesTest, CommitRecordsNameOnlyFilesOfTheirOwnDirectory) {
    fs::create_directory(dir + "/sub");
    ASSERT_EQ(writeFileAtomically(dir + "/sub/x.tmp", "x"), 0);
    // In turn: a path climbing out of the directory, a path into a subdirectory, a record without
    // its end line, and text that is no record.
    for (const char* record : {"files\n../sub/x\nend\n", "files\nsub/x\nend\n", "files\nx\n", "garbage"}) {
        SCOPED_TRACE(record);
        ASSERT_EQ(writeFileAtomically(dir + "/w.cmt", record), 0);
        EXPECT_EQ(finishInterruptedWrite(dir, "w.cmt", {}), 0);
        // A refused record is removed too, so it is not met again at the next start, while the
        // file it pointed at stays untouched.
        EXPECT_FALSE(fileExists(dir + "/w.cmt"));
        EXPECT_TRUE(fileExists(dir + "/sub/x.tmp"));
    }
    EXPECT_EQ(writeFilesTogether(dir, "w.cmt", {{"../escape", "x"}}), -1);
    EXPECT_FALSE(fileExists(dir + "/../escape.tmp"));
}

TEST_F(FilesTest, BoundedReadRefusesWhatIsNoRegularFileOrTooLarge) {
    std::string error;
    // Reading this device would not come to an end, so it has to be turned down by its kind, not
    // its length.
    EXPECT_FALSE(readBoundedFile("/dev/zero", 1 << 20, &error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_FALSE(readBoundedFile(dir, 1 << 20, &error));
    EXPECT_EQ(error, "not a regular file");
    ASSERT_EQ(writeFileAtomically(dir + "/f", std::string(100, 'x')), 0);
    // The limit is inclusive: 100 bytes fail against 99 and pass against 100.
    EXPECT_FALSE(readBoundedFile(dir + "/f", 99, &error));
    EXPECT_EQ(error, "larger than 99 bytes");
    EXPECT_EQ(readBoundedFile(dir + "/f", 100, &error).value_or(""), std::string(100, 'x'));
    EXPECT_FALSE(readBoundedFile(dir + "/none", 100, &error));
    EXPECT_EQ(error, "no such file");
}

} // namespace
} // namespace solvane
