/*
 * Checks link-file expansion twice over: first by calling LinkFileExpand on bytes built in memory,
 * then by reading files from the temporary data folder through DvdReadName and DvdPoll. A
 * LinkBuilder lays out directories and padded data, the expansion copies the pieces into a block,
 * auxiliary memory or the sound system, and the tests compare the result record and the copied
 * bytes. Both fixtures share one fake sound system whose state is static, so each SetUp resets it,
 * and a test sets the slot answers after the reset and before it expands.
 */
#include "prog/runtime/reader/link_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "prog/runtime/reader/aram.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "runtime/reader_fixture.h"

namespace runtime_reader_link_file_test {

namespace {

using reader_test::Bytes;
using reader_test::ReaderTest;

// Builds link files: directories of 1,024 bytes and pieces appended behind them.
class LinkBuilder {
 public:
  // A fresh builder is already a complete, empty file. The first entry a test writes at index 0
  // overwrites this end mark, so the test has to call End again behind its last entry.
  LinkBuilder() : bytes_(LINK_DIRECTORY_SIZE, 0) { End(0, 0); }

  // Sets entry `i` of the directory at `directory`.
  void Set(uint32_t directory, uint32_t i, const LinkEntry& e) {
    // The address is worked out inside the call, after the arguments are evaluated. That is why a
    // caller may write Data(...) inside the LinkEntry it passes: the vector may reallocate there,
    // and data() is read only afterwards.
    LinkEntryStore(bytes_.data() + directory + LINK_HEADER_SIZE + i * LINK_ENTRY_SIZE, e);
  }
  // An end entry takes up an index like the others, so it goes at the index just behind the last
  // used one.
  void End(uint32_t directory, uint32_t i) { Set(directory, i, LinkEntry{LINK_END, 0, 0, 0, 0, 0, 0, 0}); }
  // A piece of data; answers its offset from the start of the file.
  uint32_t Data(const std::string& data) {
    // The offset counts from the start of the file, while entries hold offsets from their own
    // directory. The two agree only for the directory at 0; a nested one needs its own offset
    // subtracted, as Piece does.
    const uint32_t at = static_cast<uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    // Rounds the file up to a multiple of 32, so the next piece starts on such a step: 1,024 + 10
    // = 1,034 bytes become 1,056.
    bytes_.resize((bytes_.size() + 31) & ~size_t{31});
    return at;
  }
  // An empty directory (ended at once) for a nested level; answers its offset.
  uint32_t Directory() {
    // The file length is a multiple of 32 here, because Data pads behind each piece and
    // LINK_DIRECTORY_SIZE is 1,024.
    const uint32_t at = static_cast<uint32_t>(bytes_.size());
    bytes_.resize(bytes_.size() + LINK_DIRECTORY_SIZE, 0);
    End(at, 0);
    return at;
  }
  // A type-0 or type-3 piece with its data at entry i.
  void Piece(uint32_t directory, uint32_t i, int32_t type, const std::string& data, uint32_t destination = 0) {
    const uint32_t at = Data(data);
    // The size is the unpadded length, and the offset is made relative to the directory: data at
    // 3,136 for a directory at 1,024 is stored as 2,112. A destination of 0 asks for the next free
    // place.
    Set(directory, i, LinkEntry{type, static_cast<uint32_t>(data.size()), destination, at - directory, 0, 0, 0, 0});
  }
  std::vector<uint8_t>& Bytes() { return bytes_; }
  std::string String() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  std::vector<uint8_t> bytes_;
};

// A sound system that records what the expansion asks of it.
struct FakeSound {
  // Answer of the next key lookups. A negative slot makes the expansion leave out the resource and
  // its partners; any other value here is the slot the resource goes to.
  static inline int slot3 = 0;
  static inline int slot8 = 0;
  // One line of text per request, in order, so that a test can compare both the arguments and the
  // sequence. PartAlloc is not logged; its traces are in the parts list.
  static inline std::vector<std::string> calls;
  static inline uint8_t resourceSlots[16][256];
  static inline std::vector<std::vector<uint8_t>> parts;
  static inline SndLinkTables tables;

  static void Reset() {
    slot3 = 0;
    slot8 = 0;
    calls.clear();
    parts.clear();
    parts.reserve(32);
    tables = {};
    // Sets one bit for each of the 16 rows of resourceSlots; placing a resource is expected to
    // clear the bit of its kind.
    tables.missingResources = 0xFFFF;
    std::memset(resourceSlots, 0, sizeof resourceSlots);
  }
  static int Find3(uint32_t key) {
    calls.push_back("find3 " + std::to_string(key));
    return slot3;
  }
  static int Find8(uint32_t key) {
    calls.push_back("find8 " + std::to_string(key));
    return slot8;
  }
  // Accepts only the code 0xfff1 and answers null for others. The capacity of 256 bytes is
  // reported in both cases, and the size is merely logged, so refusing a resource that is too
  // large is left to the expansion.
  static void* Place(int kind, uint32_t code, uint32_t size, uint32_t* capacity) {
    calls.push_back("place " + std::to_string(kind) + " " + std::to_string(code) + " " + std::to_string(size));
    *capacity = sizeof resourceSlots[0];
    return code == 0xfff1 ? resourceSlots[kind] : nullptr;
  }
  static void* PartAlloc(uint32_t size) {
    // Each part gets a zeroed buffer of its own that lives until the next Reset, so tests can
    // still read it after the expansion.
    parts.emplace_back(size);
    return parts.back().data();
  }
  static void Register(int subtype, uint32_t key, int index) {
    calls.push_back("register " + std::to_string(subtype) + " " + std::to_string(key) + " " + std::to_string(index));
  }
  static void Bind(int slot, uint32_t size, void*) {
    calls.push_back("bind " + std::to_string(slot) + " " + std::to_string(size));
  }
  // The functions are given by position and must follow the member order of LinkSound. The tables
  // are passed by address, so what the expansion writes is visible in FakeSound::tables.
  static LinkSound Ops() { return LinkSound{Find3, Find8, Place, PartAlloc, Register, Bind, &tables}; }
};

// Runs the expansion without reader, heap or files; the caller's vectors are the memory it writes
// to.
class LinkFile : public ::testing::Test {
 protected:
  void SetUp() override { FakeSound::Reset(); }
  int Expand(LinkBuilder& b, uint8_t* block, uint32_t blockSize, bool endPlace = false, uint32_t second = 0) {
    const LinkPlacement place{block, blockSize, endPlace, second};
    const LinkSound sound = FakeSound::Ops();
    // Only the error text is cleared here. The result record keeps the values of the last run, so
    // tests that expand twice also check that LinkFileExpand starts it afresh.
    error_.clear();
    return LinkFileExpand(b.Bytes().data(), static_cast<uint32_t>(b.Bytes().size()), place, sound, result_, &error_);
  }
  LinkResult result_{};
  std::string error_;
};

TEST_F(LinkFile, PiecesForTheNextFreePlaceLieOnThirtyTwoByteSteps) {
  LinkBuilder b;
  b.Piece(0, 0, LINK_MAIN, Bytes(10, 1));
  b.Piece(0, 1, LINK_MAIN, Bytes(40, 2));
  b.End(0, 2);
  std::vector<uint8_t> block(256, 0);
  ASSERT_EQ(Expand(b, block.data(), 256), 0) << error_;
  EXPECT_EQ(result_.entryDestinations[0][0], block.data());
  // The first piece has 10 bytes and takes up one step of 32, so the second starts at 32 and not
  // at 10.
  EXPECT_EQ(result_.entryDestinations[0][1], block.data() + 32);
  EXPECT_EQ(result_.entrySizes[0][1], 40u);
  EXPECT_EQ(result_.entryCounts[0], 2);
  // Counts the data alone, 10 + 40, without the padding between the pieces.
  EXPECT_EQ(result_.mainBytes, 50u);
  EXPECT_EQ(std::memcmp(block.data() + 32, Bytes(40, 2).data(), 40), 0);

  // End placement: the pieces end exactly at the end of the block (E - 96 for the first).
  ASSERT_EQ(Expand(b, block.data(), 256, true), 0) << error_;
  EXPECT_EQ(result_.entryDestinations[0][0], block.data() + 256 - 96);
  // The pieces take 32 + 64 = 96 bytes when rounded up, so they start at 160 and 192 in the block
  // of 256. The order stays the same as in placement from the front.
  EXPECT_EQ(result_.entryDestinations[0][1], block.data() + 256 - 64);
  EXPECT_EQ(std::memcmp(block.data() + 256 - 64, Bytes(40, 2).data(), 40), 0);
}

TEST_F(LinkFile, DestinationWordsAreOffsetsIntoTheCallersBlock) {
  LinkBuilder b;
  b.Piece(0, 0, LINK_MAIN, Bytes(16, 3), 64);
  b.End(0, 1);
  std::vector<uint8_t> block(128, 0);
  ASSERT_EQ(Expand(b, block.data(), 128), 0) << error_;
  EXPECT_EQ(result_.entryDestinations[0][0], block.data() + 64);
  EXPECT_EQ(std::memcmp(block.data() + 64, Bytes(16, 3).data(), 16), 0);

  // One byte less than the 64 + 16 = 80 that the piece needs.
  std::vector<uint8_t> small(79, 0);
  EXPECT_EQ(Expand(b, small.data(), 79), DVD_NO_MEMORY) << "64 + 16 does not fit 79 bytes";
  // The block must be untouched after the failure, so the bounds have to be checked before the
  // copy and not during it.
  for (uint8_t v : small) EXPECT_EQ(v, 0);
  EXPECT_EQ(Expand(b, nullptr, 0), DVD_NO_MEMORY) << "a place named but no block given";

  // Without a block, pieces for the next free place are not copied at all (a sound-only request).
  LinkBuilder free;
  free.Piece(0, 0, LINK_MAIN, Bytes(16, 3));
  free.End(0, 1);
  ASSERT_EQ(Expand(free, nullptr, 0), 0) << error_;
  EXPECT_EQ(result_.entryDestinations[0][0], nullptr);
  // The run before last counted 16 bytes, so this also shows that the count is reset.
  EXPECT_EQ(result_.mainBytes, 0u);
}

// The pieces carry the seeds 1 to 4 in the order they should be placed. A nested directory is
// worked through at its entry, between the pieces before and behind it, and shares the next free
// place with the outer level.
TEST_F(LinkFile, NestedDirectoriesGoOneLevelDeepAndSkipEntriesChangeNothing) {
  LinkBuilder b;
  const uint32_t nested = b.Directory();
  const uint32_t deeper = b.Directory();
  b.Piece(0, 0, LINK_MAIN, Bytes(8, 1));
  // The size of 999 must not count: neither the free place nor mainBytes moves.
  b.Set(0, 1, LinkEntry{LINK_SKIP, 999, 0, 0, 0, 0, 0, 0});
  b.Set(0, 2, LinkEntry{LINK_NESTED, 0, 0, nested, 0, 0, 0, 0});
  b.Piece(0, 3, LINK_MAIN, Bytes(8, 4));
  b.End(0, 4);
  b.Piece(nested, 0, LINK_MAIN, Bytes(8, 2));
  // The offset is taken from the nested directory, here 2,048 - 1,024 = 1,024, and not from the
  // start of the file.
  b.Set(nested, 1, LinkEntry{LINK_NESTED, 0, 0, deeper - nested, 0, 0, 0, 0});  // too deep: skipped
  b.Piece(nested, 2, LINK_MAIN, Bytes(8, 3));
  b.End(nested, 3);
  b.Piece(deeper, 0, LINK_MAIN, Bytes(8, 9));
  b.End(deeper, 1);
  std::vector<uint8_t> block(256, 0);
  ASSERT_EQ(Expand(b, block.data(), 256), 0) << error_;
  // Counts are kept per level and cover placed pieces only; skip and nested entries add nothing,
  // so destination index 1 belongs to directory entry 3.
  EXPECT_EQ(result_.entryCounts[0], 2);
  EXPECT_EQ(result_.entryCounts[1], 2);
  EXPECT_EQ(result_.entryDestinations[0][0], block.data());
  EXPECT_EQ(result_.entryDestinations[1][0], block.data() + 32);
  EXPECT_EQ(result_.entryDestinations[1][1], block.data() + 64);
  EXPECT_EQ(result_.entryDestinations[0][1], block.data() + 96);
  for (int piece = 0; piece < 4; ++piece)
    EXPECT_EQ(std::memcmp(block.data() + 32 * piece, Bytes(8, static_cast<uint8_t>(piece + 1)).data(), 8), 0)
        << piece;
  EXPECT_EQ(result_.mainBytes, 32u) << "the piece behind the too-deep directory stays out";
}

TEST_F(LinkFile, SoundResourcesAndPartsGoToTheSoundSystem) {
  LinkBuilder b;
  const std::string res = Bytes(48, 5), part = Bytes(20, 6);
  // A bank resource of subtype 3 (its key already loaded), the part beside it, then a second pair that
  // finds slot 1, then a plain piece.
  b.Set(0, 0, LinkEntry{LINK_SOUND_RESOURCE, 48, 0xfff1, b.Data(res), 3, 77, 0, 0});
  b.Set(0, 1, LinkEntry{LINK_SOUND_PART, 20, 1, b.Data(part), 3, 77, 0, 0});
  // The lookup answers negative, so both the resource and the part behind it are passed over, and
  // only the plain piece is counted.
  FakeSound::slot3 = -1;
  b.Piece(0, 2, LINK_MAIN, Bytes(4, 7));
  b.End(0, 3);
  std::vector<uint8_t> block(64, 0);
  ASSERT_EQ(Expand(b, block.data(), 64), 0) << error_;
  EXPECT_EQ(FakeSound::calls, (std::vector<std::string>{"find3 77"})) << "exactly two entries skipped";
  EXPECT_EQ(result_.entryCounts[0], 1);
  EXPECT_EQ(result_.entryDestinations[0][0], block.data());

  FakeSound::Reset();
  FakeSound::slot3 = 1;
  // Taken after the reset, which rebuilds the tables; a value read earlier would not be
  // comparable.
  const uint32_t downBefore = FakeSound::tables.resourceDown;
  ASSERT_EQ(Expand(b, block.data(), 64), 0) << error_;
  // Slot 1 of subtype 3 becomes kind 4, and 65521 is 0xfff1 in decimal. The key is looked up once,
  // for the resource; the part leads only to the bind.
  EXPECT_EQ(FakeSound::calls,
            (std::vector<std::string>{"find3 77", "place 4 65521 48", "register 3 77 1", "bind 4 20"}));
  EXPECT_EQ(FakeSound::tables.resources[4], FakeSound::resourceSlots[4]);
  EXPECT_EQ(std::memcmp(FakeSound::resourceSlots[4], res.data(), 48), 0);
  EXPECT_EQ(FakeSound::tables.missingResources & (1u << 4), 0u);
  // The 48 bytes are rounded up to 64. The subtraction is unsigned, so the difference holds even
  // if the counter has wrapped below zero.
  EXPECT_EQ(downBefore - FakeSound::tables.resourceDown, 64u);
  ASSERT_EQ(FakeSound::parts.size(), 1u);
  EXPECT_EQ(FakeSound::tables.parts[4], FakeSound::parts[0].data()) << "the part's kind is its slot + 3";
  EXPECT_EQ(std::memcmp(FakeSound::parts[0].data(), part.data(), 20), 0);
  // Sound entries count as well once they are placed: resource, part and plain piece.
  EXPECT_EQ(result_.entryCounts[0], 3);
}

// Both rounds use the same four entries and differ only in the destination word of the resource.
// With 0xfff1 the entries 0 to 2 drop out and one piece is counted; with 0 only 0 and 1 drop out,
// so the second part is still allocated and the count is 2.
TEST_F(LinkFile, ABankResourceOfSubtypeEightWhoseKeyIsLoadedSkipsItsPartners) {
  // With a destination word the resource has two partners behind it, without one a single partner.
  for (const uint32_t destination : {uint32_t{0xfff1}, uint32_t{0}}) {
    FakeSound::Reset();
    FakeSound::slot8 = -1;
    LinkBuilder b;
    b.Set(0, 0, LinkEntry{LINK_SOUND_RESOURCE, 16, destination, b.Data(Bytes(16, 1)), 8, 5, 0, 0});
    b.Set(0, 1, LinkEntry{LINK_SOUND_PART, 16, 1, b.Data(Bytes(16, 2)), 8, 5, 0, 0});
    b.Set(0, 2, LinkEntry{LINK_SOUND_PART, 16, 1, b.Data(Bytes(16, 3)), 8, 5, 0, 0});
    b.Piece(0, 3, LINK_MAIN, Bytes(4, 7));
    b.End(0, 4);
    std::vector<uint8_t> block(64, 0);
    ASSERT_EQ(Expand(b, block.data(), 64), 0) << error_;
    const bool two = destination != 0;
    EXPECT_EQ(FakeSound::parts.size(), two ? 0u : 1u) << destination;
    EXPECT_EQ(result_.entryCounts[0], two ? 1 : 2) << destination;
    EXPECT_EQ(std::memcmp(block.data(), Bytes(4, 7).data(), 4), 0) << "the plain piece behind is still placed";
  }
}

TEST_F(LinkFile, SecondBlockPiecesGoToAuxiliaryMemoryOrNowhere) {
  AuxMemorySetSize(0x10000);
  LinkBuilder b;
  b.Piece(0, 0, LINK_SECOND, Bytes(40, 1));
  b.Piece(0, 1, LINK_SECOND, Bytes(8, 2));
  b.End(0, 2);
  const uint32_t second = AUX_MEMORY_BASE + 0x100;
  // No main block is given, which does not matter: pieces of this type go by the second address
  // alone.
  ASSERT_EQ(Expand(b, nullptr, 0, false, second), 0) << error_;
  EXPECT_EQ(result_.auxBytes, 48u);
  EXPECT_EQ(std::memcmp(AuxMemoryAt(second, 40), Bytes(40, 1).data(), 40), 0);
  // The 40 bytes are rounded up to 64 for the next free place, while auxBytes above stays at 40 +
  // 8.
  EXPECT_EQ(std::memcmp(AuxMemoryAt(second + 64, 8), Bytes(8, 2).data(), 8), 0);
  // The result records auxiliary addresses as such, not as main-memory pointers.
  EXPECT_EQ(result_.entryAuxAddresses[0][0], second);
  EXPECT_EQ(result_.entryAuxAddresses[0][1], second + 64);
  EXPECT_EQ(result_.entryDestinations[0][0], nullptr);
  // Only 40 bytes are left up to the end, so the second piece, due 64 bytes further on, cannot
  // fit.
  EXPECT_EQ(Expand(b, nullptr, 0, false, AuxMemoryEnd() - 40), DVD_NO_MEMORY);
  // A second address of 0 means there is no place for such pieces: they are left out and the
  // expansion still succeeds.
  ASSERT_EQ(Expand(b, nullptr, 0, false, 0), 0);
  EXPECT_EQ(result_.auxBytes, 0u);
  // The size is not part of this fixture, so it is put back by hand for the tests that follow.
  AuxMemorySetSize(AUX_MEMORY_SIZE_DEFAULT);
}

// Each case damages a fresh builder in one way and names the expected answer. The block of 4,096
// bytes is large enough for the small pieces, so a lack of memory comes only from the entry
// itself.
TEST_F(LinkFile, MalformedFilesAreRejectedWithTheirFault) {
  std::vector<uint8_t> block(4096, 0);
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*build)(LinkBuilder&);
    int expected;
  };
  const Case cases[] = {
      {"short", [](LinkBuilder& b) { b.Bytes().resize(1000); }, DVD_OPEN_FAILED},
      {"piece outside the file",
       [](LinkBuilder& b) {
         // The file ends at 1,024, far before offset 4,000, while the 64 bytes would fit the
         // block.
         b.Set(0, 0, LinkEntry{LINK_MAIN, 64, 0, 4000, 0, 0, 0, 0});
         b.End(0, 1);
       },
       DVD_OPEN_FAILED},
      {"piece size wrapping the offset",
       [](LinkBuilder& b) {
         // In 32 bits, 64 + 0xFFFFFFF0 wraps to 0x30, which would seem to lie inside the file. A
         // check by plain addition would let the piece through.
         b.Set(0, 0, LinkEntry{LINK_MAIN, 0xFFFFFFF0u, 0, 64, 0, 0, 0, 0});
         b.End(0, 1);
       },
       DVD_NO_MEMORY},
      {"nested directory outside",
       [](LinkBuilder& b) {
         b.Set(0, 0, LinkEntry{LINK_NESTED, 0, 0, 0xFFFFFF00u, 0, 0, 0, 0});
         b.End(0, 1);
       },
       DVD_OPEN_FAILED},
      {"no end entry",
       [](LinkBuilder& b) {
         // Fills the directory completely, overwriting the end mark from the constructor, so the
         // walk has to stop at the entry limit by itself.
         for (uint32_t i = 0; i < LINK_DIRECTORY_ENTRIES; ++i) b.Set(0, i, LinkEntry{LINK_SKIP, 0, 0, 0, 0, 0, 0, 0});
       },
       DVD_OPEN_FAILED},
      {"unknown type",
       [](LinkBuilder& b) {
         b.Set(0, 0, LinkEntry{9, 0, 0, 0, 0, 0, 0, 0});
         b.End(0, 1);
       },
       DVD_OPEN_FAILED},
      {"part kind out of range",
       [](LinkBuilder& b) {
         b.Set(0, 0, LinkEntry{LINK_SOUND_PART, 4, 1, 0, 8, 0, 100, 0});
         b.End(0, 1);
       },
       DVD_OPEN_FAILED},
      {"resource larger than its slot",
       [](LinkBuilder& b) {
         // 300 bytes against the capacity of 256 that the fake reports.
         b.Set(0, 0, LinkEntry{LINK_SOUND_RESOURCE, 300, 0xfff1, b.Data(std::string(300, 'r')), 5, 0, 0, 0});
         b.End(0, 1);
       },
       DVD_NO_MEMORY},
      {"more than 32 entries at the nested level",
       [](LinkBuilder& b) {
         const uint32_t one = b.Directory(), two = b.Directory();
         // Each directory holds 17 entries, which is under the limit, but both count towards the
         // same level and give 34. The pieces have size 0, so neither the file bounds nor the
         // block can fail first.
         for (uint32_t i = 0; i < 17; ++i) {
           b.Set(one, i, LinkEntry{LINK_MAIN, 0, 0, 0, 0, 0, 0, 0});
           b.Set(two, i, LinkEntry{LINK_MAIN, 0, 0, 0, 0, 0, 0, 0});
         }
         b.End(one, 17);
         b.End(two, 17);
         b.Set(0, 0, LinkEntry{LINK_NESTED, 0, 0, one, 0, 0, 0, 0});
         b.Set(0, 1, LinkEntry{LINK_NESTED, 0, 0, two, 0, 0, 0, 0});
         b.End(0, 2);
       },
       DVD_OPEN_FAILED},
  };
  for (const Case& c : cases) {
    LinkBuilder b;
    c.build(b);
    EXPECT_EQ(Expand(b, block.data(), static_cast<uint32_t>(block.size())), c.expected) << c.what;
    // A failing code has to come with a text, as the reader's message for a failed request depends
    // on more than a number.
    EXPECT_FALSE(error_.empty()) << c.what;
  }
}

// --- Through the reader -------------------------------------------------------------------------------

// The fake sound system as the reader reaches it, through the runtime's sound port.
class FakeSoundForm final : public RtSoundLeast {
 public:
  int SndStreamSlotFor(uint32_t set) override { return FakeSound::Find3(set); }
  int SndEnemySlotFor(uint32_t enemyId) override { return FakeSound::Find8(enemyId); }
  void* SndPartDestination(int category, uint32_t tag, uint32_t size, uint32_t* capacity) override {
    return FakeSound::Place(category, tag, size, capacity);
  }
  void* SndTempBufferAlloc(uint32_t size) override { return FakeSound::PartAlloc(size); }
  void SndBankReady(int category, uint32_t value, int slot) override { FakeSound::Register(category, value, slot); }
  void SndBankBodyLoaded(int category, uint32_t size, void* body) override { FakeSound::Bind(category, size, body); }
  // Answers a reference to the same tables that Ops passes by address, so tests can check them the
  // same way on either route.
  SndLinkTables& SndLinkTablesGet() override { return FakeSound::tables; }
};

class LinkRequest : public ReaderTest {
 protected:
  void SetUp() override {
    // The base comes first because it sets up the heap and a fresh reader; the port is bound last
    // and released first in TearDown, while sound_ still exists.
    ReaderTest::SetUp();
    FakeSound::Reset();
    RtSoundPortBind(&sound_);
  }
  void TearDown() override {
    RtSoundPortBind(nullptr);
    ReaderTest::TearDown();
  }
  FakeSoundForm sound_;
};

TEST_F(LinkRequest, ASoundSetFilePlacesItsPiecesAndGivesItsWorkBlockBack) {
  LinkBuilder b;
  b.Piece(0, 0, LINK_MAIN, Bytes(100, 1));
  b.Piece(0, 1, LINK_MAIN, Bytes(300000, 2));  // longer than one bounce chunk
  b.Set(0, 2, LinkEntry{LINK_SOUND_RESOURCE, 16, 0xfff1, b.Data(Bytes(16, 3)), 5, 0, 0, 0});
  b.End(0, 3);
  File("St1/r100.snd", b.String());
  std::vector<uint8_t> block(400000, 0);
  // Number of heap records before the request; comparing with it later shows whether a work block
  // was left behind.
  const uint32_t heapBlocks = HeapRecordCount(MemAreaHeap(MemGetArea()));

  void* data = nullptr;
  uint32_t mainBytes = 0;
  const int id = DvdReadName("St1/r100.snd", block.data(), block.size(), 0, 0, 0, DVD_READ_LINK);
  ASSERT_EQ(PollUntilDone(id, &mainBytes, &data), DVD_DONE);
  EXPECT_EQ(data, block.data());
  // 100 + 300,000; the 16 bytes of the sound resource are not part of it.
  EXPECT_EQ(mainBytes, 300100u);
  EXPECT_EQ(std::memcmp(block.data(), Bytes(100, 1).data(), 100), 0);
  // The first piece of 100 bytes takes up 128, the next multiple of 32.
  EXPECT_EQ(std::memcmp(block.data() + 128, Bytes(300000, 2).data(), 300000), 0);
  EXPECT_EQ(std::memcmp(FakeSound::resourceSlots[5], Bytes(16, 3).data(), 16), 0);
  EXPECT_EQ(HeapRecordCount(MemAreaHeap(MemGetArea())), heapBlocks) << "the work block is released";

  // With 0x8001 and an allocation (0x8005) the pieces move down inside the block that held the file.
  const int now = DvdReadName("St1/r100.snd", nullptr, 0, 0, 0, 0, DVD_READ_LINK | DVD_READ_NOW | DVD_READ_ALLOC);
  data = nullptr;
  // Polled once without running a frame, since an immediate request must be finished when
  // DvdReadName returns.
  ASSERT_EQ(DvdPoll(now, &mainBytes, nullptr, &data), DVD_DONE);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(data) + 128, Bytes(300000, 2).data(), 300000), 0);
  MemFree(data);

  // A caller block too small for the pieces: the request fails and nothing spills.
  std::vector<uint8_t> small(1000, 0);
  testing::internal::CaptureStderr();
  // The request states 200 bytes although the vector has 1,000. The first piece would fit, the
  // second would not, and the spare 800 bytes show whether anything was written beyond the stated
  // size.
  EXPECT_EQ(PollUntilDone(DvdReadName("St1/r100.snd", small.data(), 200, 0, 0, 0, DVD_READ_LINK)), DVD_NO_MEMORY);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("r100.snd"), std::string::npos) << err;
  for (size_t i = 200; i < small.size(); ++i) ASSERT_EQ(small[i], 0) << i;
  // The failing path must release its work block too.
  EXPECT_EQ(HeapRecordCount(MemAreaHeap(MemGetArea())), heapBlocks);
}

TEST_F(LinkRequest, AnAllocatingRequestKeepsItsBlockWhenAPieceWasPlacedAtAGivenPlaceInIt) {
  // One piece at offset 64 of the block, none at its next free place.
  LinkBuilder b;
  b.Piece(0, 0, LINK_MAIN, Bytes(100, 4), 64);
  b.End(0, 1);
  File("SS/cmn/title.snd", b.String());
  const int heap = MemAreaHeap(MemGetArea());
  const uint32_t heapBlocks = HeapRecordCount(heap);
  void* data = nullptr;
  const int id = DvdReadName("SS/cmn/title.snd", nullptr, 0, 0, 0, 0, DVD_READ_LINK | DVD_READ_NOW | DVD_READ_ALLOC);
  ASSERT_EQ(DvdPoll(id, nullptr, nullptr, &data), DVD_DONE);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(HeapRecordCount(heap), heapBlocks + 1) << "the block that holds the piece stays the caller's";
  // The answered pointer is that of the piece, 64 bytes into the block. The heap knows only the
  // start of the block, so the offset is taken off before the lookup and MemFree.
  uint8_t* block = static_cast<uint8_t*>(data) - 64;
  EXPECT_NE(HeapRecordFind(block), MEM_HEAP_NOT_FOUND);
  EXPECT_EQ(std::memcmp(data, Bytes(100, 4).data(), 100), 0);
  MemFree(block);
  EXPECT_EQ(HeapRecordCount(heap), heapBlocks);

  // Only sound pieces: nothing lies in the block, which goes back at once.
  LinkBuilder sound;
  sound.Set(0, 0, LinkEntry{LINK_SOUND_RESOURCE, 16, 0xfff1, sound.Data(Bytes(16, 3)), 5, 0, 0, 0});
  sound.End(0, 1);
  File("SS/cmn/menu.snd", sound.String());
  // A value other than null, so that the null expected below can only come from the poll.
  data = &data;
  ASSERT_EQ(DvdPoll(DvdReadName("SS/cmn/menu.snd", nullptr, 0, 0, 0, 0, DVD_READ_LINK | DVD_READ_NOW | DVD_READ_ALLOC),
                    nullptr, nullptr, &data),
            DVD_DONE);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(HeapRecordCount(heap), heapBlocks);
}

}  // namespace

}  // namespace runtime_reader_link_file_test
