// Streams, Shift-JIS search, key searches and the path functions of the archive library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kbn/kbn_crc32.h"
#include "kbn/kbn_exception.h"
#include "kbn/kbn_file_stream.h"
#include "kbn/kbn_path.h"
#include "kbn/kbn_stream.h"
#include "kbn/kbn_support.h"
#include "kbn_test_util.h"

namespace kbn_support_test {

namespace {

TEST(KbnSupport, FindLastSkipsShiftJisTrailBytes) {
  EXPECT_EQ(KbnStrFindLast("a\\b\\c", '\\'), 3);
  EXPECT_EQ(KbnStrFindLast("abc", '\\'), -1);
  // Searching for zero finds the terminator, at index 3, as strrchr does.
  EXPECT_EQ(KbnStrFindLast("abc", 0), 3);
  // 0x95 0x5C is one double-byte character whose trail byte is a backslash.
  EXPECT_EQ(KbnStrFindLast("x\\\x95\\", '\\'), 1);
  // Index 1 is the trail byte of the character that starts at 0x95, so the only real backslash is
  // at index 2.
  EXPECT_EQ(KbnStrFindLast(std::string("\x95\\\\a"), '\\'), 2);
  EXPECT_TRUE(KbnSjisIsLeadByte(0x81));
  EXPECT_TRUE(KbnSjisIsLeadByte(0xFC));
  // 0xA0 lies between the two lead byte ranges, 0x81 to 0x9F and 0xE0 to 0xFC. 0x7F is the gap
  // within the trail byte range.
  EXPECT_FALSE(KbnSjisIsLeadByte(0xA0));
  EXPECT_FALSE(KbnSjisIsTrailByte(0x7F));
}

TEST(KbnSupport, KeyBracketAndIndex) {
  const int32_t keys[] = {0, 10, 20, 20, 30};
  int first = -1, second = -1;
  KbnFindKeyBracket(&first, &second, keys, 5, 20.0f);
  EXPECT_EQ(first, 3);  // the later of two equal keys
  EXPECT_EQ(second, 4);
  // Outside the keys both results name the same end key: index 0 below the first, index 4 above
  // the last.
  KbnFindKeyBracket(&first, &second, keys, 5, -1.0f);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  KbnFindKeyBracket(&first, &second, keys, 5, 99.0f);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(second, 4);
  // 15.5 lies between 10 and 20, and the upper result is the first of the two equal keys, index 2.
  KbnFindKeyBracket(&first, &second, keys, 5, 15.5f);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(KbnFindKeyIndex(keys, 2, 4, 5.0f), 1);  // one less than the lo given
}

TEST(KbnMemoryStream, ViewsOwnedStreamsAndStrings) {
  uint8_t ten[10] = {};
  KbnMemoryStream view;
  view.Attach(ten, 10);
  // Ten bytes have positions 0 to 9, so 10 is refused and sets the state to 1. The next successful
  // seek clears it.
  EXPECT_FALSE(view.Seek(10));
  EXPECT_EQ(view.GetState(), 1);
  EXPECT_TRUE(view.Seek(9));
  EXPECT_EQ(view.GetState(), 0);
  // From position 9 one byte is left, so only one of the three is written.
  EXPECT_EQ(view.Write("abc", 3), 1u);  // a view does not grow
  // Cut to 32 bits this offset would become 0, a valid position, so the check has to see the full
  // value.
  EXPECT_FALSE(view.Seek(1ULL << 32));

  KbnMemoryStream owned;
  ASSERT_EQ(owned.OpenOwned(0), 1);
  EXPECT_EQ(owned.GetCapacity(), 1024u);
  const std::string big(70000, 'x');
  // The length prefix has 16 bits, so 70000 becomes 70000 - 65536 = 4464, and only that many
  // characters are stored behind the two prefix bytes. The integers that follow therefore start at
  // 4466.
  owned.WriteString16(big);
  EXPECT_EQ(owned.GetSize(), 2u + 4464u);  // 70000 mod 65536
  owned.WriteU16(0x1234);
  owned.WriteU32(258);
  ASSERT_TRUE(owned.Seek(0));
  EXPECT_EQ(owned.ReadString16().size(), 4464u);
  EXPECT_EQ(owned.ReadU16(), 0x1234);
  EXPECT_EQ(owned.ReadU32(), 258u);
  ASSERT_TRUE(owned.Seek(4466));
  // Integers are stored low byte first: 0x1234 becomes 0x34, 0x12.
  EXPECT_EQ(owned.GetData()[4466], 0x34);
  EXPECT_EQ(owned.GetData()[4467], 0x12);

  // A length of 3 with only 2 bytes behind it.
  uint8_t shortString[] = {3, 0, 'a', 'b'};
  KbnMemoryStream s;
  s.Attach(shortString, sizeof(shortString));
  EXPECT_EQ(s.ReadString16(), "");
  // The length reads as 0x7FFFFFFF with one byte behind it. Added to the position 4 it would pass
  // the largest signed 32-bit value, so the bounds check must not overflow.
  uint8_t hugeString[] = {0xFF, 0xFF, 0xFF, 0x7F, 'a'};
  s.Attach(hugeString, sizeof(hugeString));
  EXPECT_EQ(s.ReadString32(), "");
}

TEST(KbnPath, TextFunctions) {
  EXPECT_EQ(KbnPathJoin("", "a"), "a");
  // A bare drive takes no separator: "C:\a" would name the drive's root instead of its current
  // folder.
  EXPECT_EQ(KbnPathJoin("C:", "a"), "C:a");
  EXPECT_EQ(KbnPathJoin("C:\\x\\", "a"), "C:\\x\\a");
  EXPECT_EQ(KbnPathJoin("C:\\x", "a"), "C:\\x\\a");
  // The parent of an entry in the root keeps its backslash, because "C:" alone is not the root.
  EXPECT_EQ(KbnPathParent("C:\\a"), "C:\\");
  EXPECT_EQ(KbnPathParent("C:\\a\\b"), "C:\\a");
  EXPECT_EQ(KbnPathParent("abc"), "");
  EXPECT_EQ(KbnPathFileName("a\\b\\c.tar.gz"), "c.tar.gz");
  EXPECT_EQ(KbnPathExtension("a\\b\\c.tar.gz"), "gz");
  // The dot belongs to the folder, so the file has no extension, and stripping one below changes
  // nothing.
  EXPECT_EQ(KbnPathExtension("a.b\\c"), "");
  EXPECT_EQ(KbnPathBaseName("a\\b\\c.tar.gz"), "c.tar");
  EXPECT_EQ(KbnPathStripExtension("a.b\\c"), "a.b\\c");
  EXPECT_EQ(KbnPathStripExtension("a\\c.tar.gz"), "a\\c.tar");
  // Case is ignored, but the whole extension has to match, not just its beginning.
  EXPECT_TRUE(KbnPathHasExtension("x\\B.OGG", "ogg"));
  EXPECT_FALSE(KbnPathHasExtension("x\\B.OGG", "og"));
}

TEST(KbnPath, MakeAbsoluteAgainstTheCurrentFolder) {
  // The current folder outlives this test, so it is saved here and put back at the end for the
  // tests that follow.
  const std::string saved = KbnPathGetCurrentFolder();
  KbnPathSetCurrentFolder("C:\\game");
  EXPECT_EQ(KbnPathMakeAbsolute("data\\a.dat"), "C:\\game\\data\\a.dat");
  // A leading backslash takes only the drive from the current folder, dropping "game".
  EXPECT_EQ(KbnPathMakeAbsolute("\\data\\a.dat"), "C:\\data\\a.dat");
  EXPECT_EQ(KbnPathMakeAbsolute("D:\\x"), "D:\\x");
  EXPECT_EQ(KbnPathMakeAbsolute("\\\\server\\x"), "\\\\server\\x");
  // A colon leaves the path unchanged even when it is not in the drive position.
  EXPECT_EQ(KbnPathMakeAbsolute("data\\a:b"), "data\\a:b");
  KbnPathSetCurrentFolder("");
  EXPECT_EQ(KbnPathMakeAbsolute("data\\a.dat"), "data\\a.dat");
  // This platform's own absolute paths stay rooted.
  EXPECT_EQ(KbnPathMakeAbsolute("/tmp/x"), "\\tmp\\x");
  EXPECT_EQ(KbnSystemPath("\\tmp\\x"), "/tmp/x");
  KbnPathSetCurrentFolder(saved);
}

TEST(KbnPath, FoldersAndFiles) {
  kbntest::TempDir dir;
  const std::string deep = dir / "a/b/c";
  EXPECT_FALSE(KbnFileExists(deep));
  EXPECT_TRUE(KbnMakeFolders(deep));
  EXPECT_TRUE(KbnFileExists(deep));
  EXPECT_TRUE(KbnFileExists(dir / "a/b/c/"));  // a folder with a trailing separator
  kbntest::WriteFile(dir / "a/b/c/f.txt", kbntest::Bytes("hello"));
  EXPECT_FALSE(KbnMakeFolders(dir / "a/b/c/f.txt"));  // exists, but not as a folder
  EXPECT_TRUE(KbnSetFileAttributes(dir / "a/b/c/f.txt", KBN_ATTR_READONLY));
  std::vector<KbnFindData> found;
  ASSERT_TRUE(KbnFindFiles(dir / "a/b/c/*.txt", &found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "f.txt");
  EXPECT_EQ(found[0].size, 5u);
  // The comparison is for equality, so no other attribute bit may be reported beside the read-only
  // one.
  EXPECT_EQ(found[0].attributes, static_cast<uint32_t>(KBN_ATTR_READONLY));
  // The tree still holds the read-only file, which must not stop the deletion.
  EXPECT_TRUE(KbnDeleteFolderTree(dir / "a"));
  EXPECT_FALSE(KbnFileExists(dir / "a"));
}

TEST(KbnFileStream, ModesSizesAndWholeLoads) {
  kbntest::TempDir dir;
  KbnFileStream f;
  EXPECT_FALSE(f.Reopen(0));  // never opened
  EXPECT_EQ(f.Tell(), ~0ULL);
  EXPECT_FALSE(f.Open(dir / "missing", KbnFileStream::kRead));
  // Mode 5 is refused, yet the path is already stored by then, as the next check shows.
  EXPECT_FALSE(f.Open(dir / "x", 5));
  EXPECT_EQ(f.GetPath(), dir / "x");
  ASSERT_TRUE(f.Open(dir / "x", KbnFileStream::kCreateReadWrite));
  EXPECT_EQ(f.Write("abcdef", 6), 6u);
  EXPECT_EQ(f.GetSize(), 6u);  // writing modes follow the file
  // The same stream reads back what it wrote: two bytes from offset 2 of "abcdef" are "cd".
  ASSERT_TRUE(f.Seek(2));
  char two[2];
  EXPECT_EQ(f.Read(two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "cd");
  f.Close();
  EXPECT_FALSE(f.Open(dir.path(), KbnFileStream::kRead));  // a folder is no file

  KbnFileStream whole;
  ASSERT_TRUE(whole.LoadWhole(dir / "x"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(whole.GetBuffer()), 6), "abcdef");
  kbntest::WriteFile(dir / "empty", {});
  KbnFileStream empty;
  ASSERT_TRUE(empty.LoadWhole(dir / "empty"));
  EXPECT_EQ(empty.GetSize(), 0u);
  // Loading an empty file succeeds, but the state is 1 straight away, so a state of 1 alone does
  // not mean that the load failed.
  EXPECT_EQ(empty.GetState(), 1);
}

TEST(KbnFileUtilities, MarkerBlockAndDigest) {
  kbntest::TempDir dir;
  std::vector<uint8_t> file = kbntest::Bytes("junk....");
  // Builds marker, length, payload and CRC, with both numbers low byte first. The length counts
  // the whole block, 4 + 4 + payload + 4, so "second" gives 18. The CRC covers everything before
  // it, including the length field, so it has to be computed after the length is appended.
  auto block = [](const std::string& payload, bool goodCrc) {
    std::vector<uint8_t> b = kbntest::Bytes("GCAS");
    const uint32_t length = static_cast<uint32_t>(12 + payload.size());
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(length >> (8 * i)));
    b.insert(b.end(), payload.begin(), payload.end());
    // Flipping the lowest bit makes the CRC wrong while the rest of the block stays well formed.
    uint32_t crc = KbnCrc32Compute(b.data(), b.size()) ^ (goodCrc ? 0u : 1u);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return b;
  };
  const auto bad = block("first", false);
  const auto good = block("second", true);
  file.insert(file.end(), bad.begin(), bad.end());
  const size_t goodAt = file.size();
  file.insert(file.end(), good.begin(), good.end());
  file.insert(file.end(), 100, 'z');
  kbntest::WriteFile(dir / "m.bin", file);
  // The result is the offset just past the valid block, not its start. The junk takes 8 bytes and
  // the bad block 17, so the good one starts at 25 and the answer is 25 + 18 = 43.
  EXPECT_EQ(KbnFindMarkerBlock(dir / "m.bin"), goodAt + good.size());
  // The marker is present, but its length of 0xFFFFFFFF runs far past the end of the file. The
  // result 0 means no block was found.
  kbntest::WriteFile(dir / "none.bin", kbntest::Bytes("GCAS\xff\xff\xff\xff"));
  EXPECT_EQ(KbnFindMarkerBlock(dir / "none.bin"), 0u);

  kbntest::WriteFile(dir / "abc.txt", kbntest::Bytes("abc"));
  std::string digest = "unchanged";
  EXPECT_FALSE(KbnFileDigest(dir / "missing", &digest));
  // A failed digest leaves the caller's string untouched.
  EXPECT_EQ(digest, "unchanged");
  ASSERT_TRUE(KbnFileDigest(dir / "abc.txt", &digest));
  // This is the standard SHA-1 test value for "abc", in lower-case hex.
  EXPECT_EQ(digest, "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace

}  // namespace kbn_support_test
