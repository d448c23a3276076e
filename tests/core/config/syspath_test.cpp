#include "core/config/syspath.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

class SystemPathsTest : public ::testing::Test {
protected:
    void SetUp() override { resetSystemPaths(); }
    void TearDown() override { resetSystemPaths(); }
    int read(const std::string& content) { return readSystemPaths(dir.writeBytes("syspath.def", content)); }
    testing::TempDir dir;
};

struct PathCase {
    const char* content;
    const char* mapRoot;
    const char* definitionDirectory;
    const char* workDirectory;
    int entries;
};

TEST_F(SystemPathsTest, BlankCommentAndCaseRules) {
    const PathCase cases[] = {
        // Blanks around key and '=', a trailing blank and a comment: only the value stays, inner blank kept.
        {"  MAPPATH  =  /data/my maps   ; the map root\n", "/data/my maps", ".", ".", 0},
        {"mappath=/m\nDefPath=/d\nworkpath=/w/\n", "/m", "/d", "/w/", 0},
        {"/*MAPPATH=/x\n", ".", ".", ".", 0}, // "/*" line ignored even with '='
        {"no equals sign\n\n; only a comment\n", ".", ".", ".", 0},
        {"DEFPATH=a\r\nDEFPATH=b\r\n", ".", "b", ".", 0}, // the later line wins; CRLF endings
        {"KNJPATH=/k\nUSRMAP = /u\nMAPPATH=/m", "/m", ".", ".", 2},
        {"\tMAPPATH=/t\n", ".", ".", ".", 1}, // a tab is not a blank: key is "\tMAPPATH"
    };
    for (const PathCase& c : cases) {
        ASSERT_EQ(read(c.content), 0) << c.content;
        EXPECT_EQ(mapRoot(), c.mapRoot) << c.content;
        EXPECT_EQ(definitionDirectory(), c.definitionDirectory) << c.content;
        EXPECT_EQ(workDirectory(), c.workDirectory) << c.content;
        EXPECT_EQ(systemPaths().entryCount, c.entries) << c.content;
    }
}

TEST_F(SystemPathsTest, NamedEntriesAreFoundIgnoringCase) {
    ASSERT_EQ(read("KNJPATH = /fonts/kanji\nusrmap=/home/u/map\n"), 0);
    EXPECT_EQ(lookupSystemPath("knjpath"), "/fonts/kanji");
    EXPECT_EQ(lookupSystemPath("KNJPATH"), "/fonts/kanji");
    EXPECT_EQ(lookupSystemPath("UsrMap"), "/home/u/map");
    EXPECT_EQ(lookupSystemPath("KOLPATH"), ".");
    ASSERT_EQ(systemPaths().entries.size(), 2u);
    EXPECT_EQ(systemPaths().entries[0].key, "KNJPATH");
}

TEST_F(SystemPathsTest, MissingOrEmptyFileFails) {
    EXPECT_EQ(readSystemPaths(dir.file("absent.def")), -1);
    EXPECT_EQ(read(""), -1);
    EXPECT_EQ(mapRoot(), ".");
    EXPECT_EQ(read("\n"), 0); // one empty line is a line
}

TEST_F(SystemPathsTest, OverlongKeysValuesAndLinesAreCut) {
    // Keys keep 40 bytes, values 100; the text after character 127 of a line is discarded, not read as
    // a further line.
    const std::string content = std::string(60, 'K') + "=x\n" + "V=" + std::string(110, 'v') + "\n" +
                                "X=" + std::string(125, 'y') + "MAPPATH=/evil\n";
    ASSERT_EQ(read(content), 0);
    ASSERT_EQ(systemPaths().entryCount, 3);
    EXPECT_EQ(systemPaths().entries[0].key, std::string(40, 'K'));
    EXPECT_EQ(systemPaths().entries[1].value, std::string(100, 'v'));
    EXPECT_EQ(mapRoot(), ".");
}

TEST_F(SystemPathsTest, ReleaseFreesEntriesButKeepsPaths) {
    ASSERT_EQ(read("MAPPATH=/m\nKNJPATH=/k\n"), 0);
    releaseSystemPathEntries();
    EXPECT_EQ(systemPaths().entryCount, 0);
    EXPECT_EQ(lookupSystemPath("KNJPATH"), ".");
    EXPECT_EQ(mapRoot(), "/m");
}

TEST_F(SystemPathsTest, CaseFoldingLeavesTwoByteCharactersExact) {
    // The second byte of a two-byte character may be an ASCII letter; it must not be case-folded.
    ASSERT_EQ(read(testing::sjis("ア=/a\n")), 0); // "ア" is 0x83 0x41
    EXPECT_EQ(lookupSystemPath(testing::sjis("ア")), "/a");
    EXPECT_EQ(lookupSystemPath(std::string("\x83\x61", 2)), ".");
}

} // namespace
} // namespace solvane
