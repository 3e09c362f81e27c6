/*
 * Feeds sound-list text to the scanner directly, then through the loaders that turn list files
 * into stored sounds. The scanner cases work on text in memory and compare the entries as one flat
 * string. The fixture cases put the list files in place first, call a loader, and then read the
 * shared store from SndListsGet, by category and sub-bank or by resolving a handle. Positions
 * matter throughout, because a handle finds its sound by its place in the list.
 */
#include "prog/sound/list/snd_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/sound_fixture.h"

namespace sound_list_snd_list_test {

namespace {

using namespace sound_test;

std::vector<SndListEntry> Scan(const std::string& text) {
  return SndListScan(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Flattens entries to "name:mode:subBank " so that one comparison covers count, order and values.
// The trailing space is part of each expected string, and no entries give an empty string.
std::string Names(const std::vector<SndListEntry>& entries) {
  std::string s;
  for (const SndListEntry& e : entries)
    s += e.name + ":" + std::to_string(e.mode) + ":" + std::to_string(e.subBank) + " ";
  return s;
}

TEST(SndListScan, TheGrammarOfEntriesControlLinesAndComments) {
  struct Case {
    const char* what;
    std::string text;
    std::string entries;
  } cases[] = {
      {"two entries", "\"a.ogg\",0,\r\n\"b.ogg\",1,\r\n", "a.ogg:0:0 b.ogg:1:0 "},
      {"a missing closing comma loses the next entry", "\"a.ogg\",0\n\"b.ogg\",1,\n", "a.ogg:0:0 "},
      {"free text and comments", "// list\n\"a.ogg\", 0, door 1 / x\n/\"no.ogg\",0,\n\"b.ogg\",12345, loop\n",
       "a.ogg:0:0 b.ogg:12345:0 "},
      {"an empty mode reads 0", "\"a.ogg\",,\n", "a.ogg:0:0 "},
      {"a control line sets the sub-bank", "\"a.ogg\",0,\n0,2,\n\"b.ogg\",0,\n\"c.ogg\",1,\n",
       "a.ogg:0:0 b.ogg:0:2 c.ogg:1:2 "},
      {"a negative control value ends the list", "\"a.ogg\",0,\n1,-1,\n\"b.ogg\",0,\n", "a.ogg:0:0 "},
      {"an unterminated name stops the scan", "\"a.ogg\",0,\n\"b.ogg", "a.ogg:0:0 "},
      {"a cut line", "\"a.ogg\",", "a.ogg:0:0 "},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(Scan(c.text)), c.entries) << c.what;
  // Bytes of every value never lead the scanner past the end.
  std::string noise;
  // 131 is odd, so i * 131 modulo 256 runs through all 256 byte values before repeating, 16 times
  // in 4096 bytes. The result is not compared: the point is that the scan returns.
  for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>((i * 131) % 256));
  Scan(noise);
  EXPECT_TRUE(SndListScan(nullptr, 10).empty());
}

class SndListTest : public SoundTest {};

TEST_F(SndListTest, ListNamesFollowTheFileThatIsRead) {
  List("ogg/wep/wep10_prog.out.lst", "\"w.ogg\",0,\n");
  List("ogg/st1/r10b_prog.out.lst", "\"r.ogg\",0,\n0,2,\n\"s.ogg\",1,\n");
  List("ogg/foot/r10bf_prog.out.lst", "\"f.ogg\",0,\n");
  List("ogg/pl/pl0e_prog.out.lst", "\"p.ogg\",0,\n");
  SndLoadListsForFile("em/WEP10.das", 0);
  // One room file brings in two lists, the room's own and the footstep list whose name has an
  // extra f.
  SndLoadListsForFile("st1/r10b.dat", 0);
  SndLoadListsForFile("em/pl0e.das", 0);
  SndLists& lists = SndListsGet();
  ASSERT_EQ(lists.weapon.size(), 1u);
  EXPECT_EQ(lists.weapon[0]->Name(), "ogg\\wep\\w.ogg");
  EXPECT_EQ(lists.roomListRoom, 0x10b);
  EXPECT_EQ(lists.room[0].size(), 1u);
  // The store key is the sub-bank shifted left by 8, so sub-bank 2 is key 512 and sub-bank 0 is
  // key 0.
  EXPECT_EQ(lists.room[2 << 8].size(), 1u);
  EXPECT_EQ(lists.foot[0].size(), 1u);
  ASSERT_EQ(lists.player.size(), 1u);
  // A sub-bank's entries count from 0 and are named by handles with that sub-bank.
  EXPECT_EQ(SndHandleToObject(SndHandleMake(2, SND_CAT_ROOM, 0)), lists.room[2 << 8][0].get());
  EXPECT_TRUE(SndHandleToObject(SndHandleMake(2, SND_CAT_ROOM, 0))->Loops());
  EXPECT_EQ(SndHandleToObject(SndHandleMake(0, SND_CAT_ROOM, 1)), nullptr);
  // The fourth handle argument picks the voice: 0 is the sound itself and n is Duplicate(n - 1).
  // With five duplicates, 5 is the last that resolves and 6 gives null.
  EXPECT_EQ(SndHandleToObject(SndHandleMake(0, SND_CAT_ROOM, 0, 5)), lists.room[0][0]->Duplicate(4));
  EXPECT_EQ(SndHandleToObject(SndHandleMake(0, SND_CAT_ROOM, 0, 6)), nullptr);
  EXPECT_EQ(SndHandleToObject(0), nullptr);
}

TEST_F(SndListTest, EachEnemyListLoadsOnceIntoTheNextEnemyCategory) {
  List("ogg/em/em2d_prog.out.lst", "\"a.ogg\",0,\n");
  List("ogg/em/em30_prog.out.lst", "// nothing\n");
  List("ogg/pl/pl0e_prog.out.lst", "\"p.ogg\",0,\n");
  SndLoadListsForFile("em/em2d.das", 0);
  SndLoadListsForFile("em/em2d.das", 0);
  SndLoadListsForFile("em/em30.das", 0);  // no entries: uses no category
  SndLoadListsForFile("em/pl0e.das", 8);  // a player set read as enemy data
  SndLists& lists = SndListsGet();
  // Counting starts at 8: em2d takes 8 and the player set takes 9, which leaves 10. The repeated
  // load and the empty list move nothing.
  EXPECT_EQ(lists.nextEnemyCategory, 10);
  EXPECT_TRUE(lists.enemyIds.count(0x2d));
  // A player set read as enemy data is stored under its number plus 0x1000000, so 0x0e cannot
  // collide with enemy 0x0e.
  EXPECT_TRUE(lists.enemyIds.count(0x100000e));
  EXPECT_EQ(lists.enemy[8].size(), 1u);
  EXPECT_EQ(lists.enemy[9].size(), 1u);
  EXPECT_EQ(lists.enemy[9][0]->Name(), "ogg\\pl\\p.ogg");
  SndReleaseListsEnemy();
  SndLoadListsForFile("em/em2d.das", 0);
  EXPECT_EQ(lists.enemy[8].size(), 1u) << "after the room is left it loads again into category 8";
}

TEST_F(SndListTest, AnEntryThatFailsToLoadKeepsItsPlace) {
  Sound("ogg/pl/a.ogg");
  Sound("ogg/pl/c.ogg");
  tree_.File("ogg/pl/b.ogg", "not an ogg file");
  List("ogg/pl/pl00_prog.out.lst", "\"a.ogg\",0,\n\"b.ogg\",0,\n\"missing.ogg\",0,\n\"c.ogg\",0,\n");
  SndLoadListPlayer(0);
  const SndStore& player = SndListsGet().player;
  ASSERT_EQ(player.size(), 4u);
  EXPECT_GT(player[0]->PcmSize(), 0u);
  EXPECT_EQ(player[1]->PcmSize(), 0u);
  // A file that is there but cannot be decoded counts as refused; an absent file does not. Both
  // leave an object without samples, so c.ogg stays at index 3.
  EXPECT_TRUE(player[1]->LastLoadRefused());
  EXPECT_FALSE(player[2]->LastLoadRefused());
  EXPECT_GT(player[3]->PcmSize(), 0u);
  EXPECT_EQ(player[0]->DuplicateCount(), 5u);
  // The system and title lists keep their fixed places, empty title names included.
  SndLoadListSystem();
  EXPECT_EQ(SndListsGet().system.size(), 25u);
  EXPECT_EQ(SndListsGet().title.size(), 11u);
  EXPECT_EQ(SndListsGet().system[10]->Name(), "ogg\\core\\ItemGet_18k.ogg");
}

TEST_F(SndListTest, AModeAboveOneStreamsTheFileAndItsDuplicates) {
  Sound("ogg/pl/loop.ogg", 44100);
  List("ogg/pl/pl01_prog.out.lst", "\"loop.ogg\",2000,\n\"loop.ogg\",1,\n");
  SndLoadListPlayer(1);
  SndObject& streamed = *SndListsGet().player[0];
  EXPECT_TRUE(streamed.Streamed());
  // The mode doubles as the loop start: 0 plays once, 1 loops the whole sound, and a larger value
  // such as 2000 streams the file and loops from that frame.
  EXPECT_EQ(streamed.Stream().LoopStart(), 2000u);
  EXPECT_TRUE(streamed.Duplicate(0)->Streamed());
  SndObject& looping = *SndListsGet().player[1];
  EXPECT_FALSE(looping.Streamed());
  EXPECT_TRUE(looping.Loops());
  EXPECT_TRUE(looping.Duplicate(4)->Loops());
}

}  // namespace

}  // namespace sound_list_snd_list_test
