/*
 * Checks the text conversion, the binary reader and writer, and the file helpers by round trips
 * and by inputs they must refuse. Failed conversions come back empty, while a reader that runs
 * short returns zeros and reports it through ok().
 */
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/text.h"

#include <gtest/gtest.h>

namespace solvane {

TEST(Text, RoundTripsJapanese) {
    const std::string utf8 = "日影図 ２３区";
    auto sjis = utf8ToCp932(utf8);
    ASSERT_TRUE(sjis);
    EXPECT_EQ(sjis->size(), 13u); // 6 two-byte characters and a blank
    EXPECT_EQ(cp932ToUtf8(*sjis).value(), utf8);
}

TEST(Text, RefusesWhatCp932CannotHold) {
    EXPECT_FALSE(utf8ToCp932("emoji \xF0\x9F\x98\x80"));
    EXPECT_FALSE(cp932ToUtf8(std::string("\x82", 1))); // a lone lead byte
    EXPECT_EQ(cp932ToUtf8Lossy(std::string("a\x82", 2)), "a?");
}

TEST(BinaryIo, LittleEndianAndShortReads) {
    ByteWriter w;
    w.u16(0x1234);
    w.i32(-2);
    w.f64(1.5);
    w.fixedString("ab", 4);
    // 2 + 4 + 8 + 4 bytes: the fixed string takes its full width although "ab" has two characters.
    ASSERT_EQ(w.size(), 18u);
    EXPECT_EQ(static_cast<unsigned char>(w.data()[0]), 0x34);
    ByteReader r(w.data());
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.f64(), 1.5);
    EXPECT_EQ(r.fixedString(4), "ab");
    EXPECT_TRUE(r.ok());
    // All 18 bytes are consumed, so this read finds nothing: it yields 0, and only ok() tells that
    // from a stored zero.
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_FALSE(r.ok());
}

TEST(BinaryIo, ASeekOrSkipPastTheEndYieldsZerosAfterwards) {
    const std::string data("\x01\x02\x03\x04", 4);
    ByteReader bySeek(data);
    bySeek.seek(5);
    EXPECT_FALSE(bySeek.ok());
    EXPECT_EQ(bySeek.u8(), 0u); // not the byte at the old position
    ByteReader bySkip(data);
    bySkip.u8();
    bySkip.skip(static_cast<size_t>(-1)); // a huge count read from a corrupt file must not wrap around
    EXPECT_FALSE(bySkip.ok());
    EXPECT_EQ(bySkip.u8(), 0u);
}

TEST(Files, JoinAndAtomicWrite) {
    EXPECT_EQ(joinPath("a", "b"), "a/b");
    EXPECT_EQ(joinPath("a/", "b"), "a/b");
    EXPECT_EQ(joinPath("dir", "usrDB1", "csv"), "dir/usrDB1.csv");
    std::string path = testing::TempDir() + "solvane_atomic.bin";
    // The explicit length keeps the zero byte inside the string; a plain literal would end at "x".
    ASSERT_EQ(writeFileAtomically(path, std::string("x\0y", 3)), 0);
    EXPECT_EQ(readWholeFile(path).value(), std::string("x\0y", 3));
    EXPECT_FALSE(fileExists(path + ".tmp"));
    EXPECT_EQ(writeFileAtomically("/nonexistent-dir/x", "a"), -1);
}

} // namespace solvane
