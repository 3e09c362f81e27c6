/*
 * Exercises the sound side of entering and leaving a room: the room sound table, door sounds,
 * distance curves, room load and clean-up. Input blocks are built byte by byte, placed in TheWorld
 * or handed straight to the parser, and the results are read from the room records and g_SndWork.
 * Records have to exist before the defaults or a sound set are written, since both go into them.
 * The malformed tables and blocks are made by damaging one field of a good one, so each case
 * isolates a single bounds check.
 */
#include "prog/sound/ambience/snd_room.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/room_sound_table.h"
#include "sound/sound_fixture.h"

namespace sound_ambience_snd_room_test {

namespace {

using namespace sound_test;

class SndRoomTest : public SoundTest {
 protected:
  // Returns a reference into the world's map, zeroed anew on each call, so earlier words are lost.
  // Inside these tests the name hides the fixture's free function, which is why sound parameters
  // are made with sound_test::Record.
  std::vector<uint8_t>& Record(uint16_t room) {
    auto& r = TheWorld().records[room];
    r.assign(216, 0);
    return r;
  }
};

TEST_F(SndRoomTest, RoomSoundSetsGoIntoTheRecordAndForTheCurrentRoomIntoTheLiveWords) {
  // Each group of words counts up from its two base values. Set 3 of room 0x100 thus has ambience
  // words 0xC002, 0xC003, 0xC004 and music words 0xC020, 0xC021, which the checks below read by
  // index.
  const std::vector<uint8_t> table =
      Table({{0x100, {Words(0, 0x8001, 0x8010), Words(3, 0xC002, 0xC020)}}, {0x10b, {Words(0, 0x8005, 0)}}});
  BgmTableSet(table.data(), static_cast<uint32_t>(table.size()));
  EXPECT_EQ(BgmTableRooms(), (std::vector<uint16_t>{0x100, 0x10b}));
  Record(0x100);
  Record(0x10b);
  // The defaults are set 0 of each room, so music word 5 of room 0x10b is 0 + 5.
  SndLoadRoomDefaults();
  EXPECT_EQ(SndRecordAmbienceWord(TheWorld().records[0x100].data(), 0), 0x8001u);
  EXPECT_EQ(SndRecordMusicWord(TheWorld().records[0x10b].data(), 5), 5u);
  // The live words follow a sound set only for the current room, so it must be chosen before the
  // call.
  g_SystemWork->game.currentRoom = 0x100;
  EXPECT_EQ(BgmSetRoomSoundSet(0x100, 3), 1);
  EXPECT_EQ(SndRecordMusicWord(TheWorld().records[0x100].data(), 1), 0xC021u);
  EXPECT_EQ(g_SndWork.room.ambienceWords[2], 0xC004u);
  EXPECT_EQ(BgmSetRoomSoundSet(0x100, 4), 0) << "no such set";
  EXPECT_EQ(BgmSetRoomSoundSet(0x200, 0), 0) << "not in the table";
  TheWorld().records.erase(0x10b);
  EXPECT_EQ(BgmSetRoomSoundSet(0x10b, 0), 0) << "no record";
  // Restart flag 4 sets bit 14 of each valid music word, here and in the record.
  SndSoundWordsClearRestart(4, 1);
  EXPECT_EQ(g_SndWork.room.musicWords[0] & SND_WORD_KEEP, 0u);
  EXPECT_EQ(SndRecordMusicWord(TheWorld().records[0x100].data(), 0) & SND_WORD_KEEP, 0u);
  SndSoundWordsSetRestart(4, 1);
  // Word 3 went from 0xC023 to 0x8023 and back, so only bit 14 changed.
  EXPECT_EQ(SndRecordMusicWord(TheWorld().records[0x100].data(), 3), 0xC023u);
}

TEST_F(SndRoomTest, ATableWhoseOffsetsLeaveTheFileGivesTheRoomNoEntries) {
  std::vector<uint8_t> table = Table({{0x100, {Words(0, 0x8001, 0)}}, {0x101, {Words(0, 0x8002, 0)}}});
  const size_t good = table.size();
  uint32_t count = 0;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"cut inside the last entry", std::vector<uint8_t>(table.begin(), table.begin() + static_cast<long>(good - 4))});
  std::vector<uint8_t> badCount = table;
  // The last entry is 52 bytes and its count is the 4 bytes before it. With 0x10000000 entries the
  // size is 0x340000000, more than 32 bits can hold.
  DwrStoreLE32(badCount.data() + good - 52 - 4, 0x10000000u);
  cases.push_back({"a count past the file", badCount});
  std::vector<uint8_t> badBlock = table;
  // The first word of the file is the offset of the block offsets, and + 4 picks that of the
  // second room, 0x101.
  DwrStoreLE32(badBlock.data() + DwrLoadLE32(table.data()) + 4, 0xFFFFFF00u);
  cases.push_back({"a block offset past the file", badBlock});
  std::vector<uint8_t> badTable = table;
  // An offset this near the top of 32 bits wraps when a size is added, as 0xFFFFFFF0 + 16 is 0, so
  // a plain sum compared with the file size would let it through.
  DwrStoreLE32(badTable.data(), 0xFFFFFFF0u);
  cases.push_back({"a table offset past the file", badTable});
  for (const Case& c : cases) {
    BgmTableSet(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    EXPECT_EQ(BgmTableRoomEntries(0x101, &count), nullptr) << c.what;
    EXPECT_EQ(count, 0u);
  }
  std::vector<uint8_t> noEnd(table.begin(), table.begin() + 12);  // the room list runs off the file
  BgmTableSet(noEnd.data(), static_cast<uint32_t>(noEnd.size()));
  EXPECT_EQ(BgmTableRooms().size(), 2u);
  // Four bytes hold only the leading offset and no part of the room list.
  BgmTableSet(table.data(), 4);
  EXPECT_TRUE(BgmTableRooms().empty());
}

// The room's door sounds: a "DSE" block of entries {room, five values}.
std::vector<uint8_t> Doors(const std::vector<std::vector<uint16_t>>& entries, uint32_t declared = 0) {
  std::string s;
  // A non-zero declared count is written in place of the real one, to claim more entries than the
  // block holds.
  Put32(s, declared ? declared : static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries)
    for (uint16_t v : e) Put16(s, v);
  return std::vector<uint8_t>(s.begin(), s.end());
}

TEST_F(SndRoomTest, DoorSoundsPlayTheVariantOfTheNextOrPreviousRoom) {
  Sound("ogg/st1/d.ogg");
  List("ogg/st1/r100_prog.out.lst", "\"d.ogg\",0,\n\"d.ogg\",0,\n");
  SndLoadListRoom(0x100);
  std::vector<SndSeParam> records(140, sound_test::Record(0));
  records[120] = sound_test::Record(1);  // door kind 5 (119), arriving
  Params(SND_CAT_ROOM, records);
  // The five values after the room are indexed by the door variant. Room 0x101 has kind 0 for
  // variant 0 and none for variant 1; room 0x102 has kind 5, then 12, which is out of range.
  TheWorld().blocks["DSE"] = Doors({{0x101, 0, 0xffff, 0, 0, 0}, {0x102, 5, 12, 0xffff, 0xffff, 0xffff}});
  SystemWork& sw = *g_SystemWork;
  sw.game.currentRoom = 0x100;
  sw.nextRoom = 0x101;
  // Argument 0 is leaving and looks up the next room; argument 1 is arriving and looks up the
  // previous one.
  EXPECT_EQ(SndRoomDoorSound(0), SndHandleMake(0, SND_CAT_ROOM, 0));
  EXPECT_EQ(g_SndWork.lastDoor, 0);
  sw.doorVariant = 1;
  EXPECT_EQ(SndRoomDoorSound(0), 0u) << "0xffff: none";
  sw.game.previousRoom = 0x102;
  sw.doorVariant = 0;
  EXPECT_EQ(SndRoomDoorSound(1), SndHandleMake(0, SND_CAT_ROOM, 1)) << "kind 5 arriving is sound 120";
  sw.doorVariant = 1;
  EXPECT_EQ(SndRoomDoorSound(1), 0u) << "a value above 11";
  EXPECT_EQ(sw.doorVariant, 0) << "arriving resets the variant";
  sw.doorVariant = 7;
  EXPECT_EQ(SndRoomDoorSound(1), 0u) << "a variant past the five values";
  TheWorld().blocks["DSE"] = Doors({{0x105, 0, 0, 0, 0, 0}}, 1000);
  // The variant was 7 before the last arrival. This lookup finds a sound only because that arrival
  // set it back to 0.
  sw.nextRoom = 0x105;
  EXPECT_NE(SndRoomDoorSound(0), 0u) << "a count past the block is cut to what it holds";
  sw.nextRoom = 0x106;
  EXPECT_EQ(SndRoomDoorSound(0), 0u);
  sw.game.currentRoom = 0x31d;
  sw.game.previousRoom = 0x31b;
  sw.doorVariant = 2;
  EXPECT_EQ(SndRoomDoorSound(1), 0u);
  EXPECT_EQ(sw.doorVariant, 0);
}

// An "STB" block with one profile whose volume curve halves the volume at 500.
std::vector<uint8_t> Stb(uint32_t pointCount = 2) {
  // The tables take 576 bytes, the profile 6 and padding 2, which puts the curve at 584. Its
  // header of 8 bytes (point count, scale) and two points of 8 bytes end the block at 608.
  std::vector<uint8_t> b(576 + 6 + 2 + 8 + 16, 0);
  DwrStoreLE32(b.data() + 64, 576);                        // profile 0
  const uint8_t profile[6] = {0, 0, 1, 1, 0xff, 0xff};     // curves: volume 0, pitch 1
  std::copy(profile, profile + 6, b.data() + 576);
  const uint32_t curve = 584;
  DwrStoreLE32(b.data() + 192, curve);                     // volume curve 0
  DwrStoreLE32(b.data() + curve, pointCount);
  DwrStoreLE32(b.data() + curve + 4, std::bit_cast<uint32_t>(10.0f));
  DwrStoreLE32(b.data() + curve + 8, std::bit_cast<uint32_t>(0.0f));
  // Each point has its distance as a float at + 0 and its volume at + 6, where 128 is full volume.
  DwrStoreLE16(b.data() + curve + 14, 128);
  DwrStoreLE32(b.data() + curve + 16, std::bit_cast<uint32_t>(100.0f));  // x 10 = 1,000
  DwrStoreLE16(b.data() + curve + 22, 0);
  return b;
}

TEST_F(SndRoomTest, TheRoomLoadTakesTheDistanceCurvesAndTheRecordsWords) {
  TheWorld().blocks["STB"] = Stb();
  auto& record = Record(0x100);
  DwrStoreLE32(record.data() + SND_ROOM_RECORD_WORDS, 0x8007u);
  g_SystemWork->game.currentRoom = 0x100;
  // The curves are bound here, so this has to come before any distance lookup or positioned sound.
  EXPECT_EQ(SndRoomLoad(), 0);
  EXPECT_TRUE(SndStbLoaded());
  EXPECT_EQ(g_SndWork.countdown, 90);
  EXPECT_EQ(g_SndWork.room.ambienceWords[0], 0x8007u);
  EXPECT_EQ(g_SndWork.room.areaIds[1], -1);
  // The last key is 100 x 10 = 1,000, so 500 is halfway: 128 falls to 64, and 100 x 64 / 128 = 50.
  EXPECT_EQ(SndDistanceVolume(100, 0, 500), 50) << "keys scaled by 10";
  EXPECT_EQ(SndDistanceVolume(100, 0, -5), 100) << "before the first point";
  EXPECT_EQ(SndDistanceVolume(100, 0, 5000), 0) << "past the last";
  EXPECT_EQ(SndDistanceVolume(100, 3, 500), 100) << "no such curve";
  EXPECT_EQ(SndDistancePitch(1, 500), 0);
  // A sound with the profile and a position 500 away plays at half volume.
  Sound("ogg/st1/s.ogg");
  List("ogg/st1/r100_prog.out.lst", "\"s.ogg\",0,\n");
  SndLoadListRoom(0x100);
  SndSeParam p = sound_test::Record(0, 100, -1);
  p.profile = 0;
  Params(SND_CAT_ROOM, {p});
  float at[3] = {0, 0, -500};
  SndSeRequest(SND_CAT_ROOM, 0, at, 0, 0, nullptr);
  EXPECT_EQ(g_SndWork.room.active[0].currentVolume, 50);
  EXPECT_TRUE(g_SndWork.room.active[0].distanceOn);
}

TEST_F(SndRoomTest, AnStbBlockThatRunsPastItselfIsRefused) {
  // A thousand points would need 584 + 8 + 8,000 bytes, and the block has 608.
  std::vector<uint8_t> b = Stb(1000);
  EXPECT_FALSE(SndStbBind(b.data(), static_cast<uint32_t>(b.size())));
  EXPECT_FALSE(SndStbLoaded());
  b = Stb();
  // Offset 606 lies inside the block, but only 2 of the profile's 6 bytes fit after it.
  DwrStoreLE32(b.data() + 64, static_cast<uint32_t>(b.size() - 2));
  EXPECT_FALSE(SndStbBind(b.data(), static_cast<uint32_t>(b.size()))) << "a profile past the end";
  EXPECT_FALSE(SndStbBind(b.data(), 500)) << "shorter than its tables";
  b = Stb();
  // Likewise offset 604 leaves 4 bytes for a curve header of 8.
  DwrStoreLE32(b.data() + 192, static_cast<uint32_t>(b.size() - 4));
  EXPECT_FALSE(SndStbBind(b.data(), static_cast<uint32_t>(b.size()))) << "a curve header past the end";
  b = Stb();
  // The undamaged block still binds, so the earlier refusals leave nothing behind that blocks a
  // good one.
  EXPECT_TRUE(SndStbBind(b.data(), static_cast<uint32_t>(b.size())));
}

TEST_F(SndRoomTest, LeavingARoomClearsItsBanksAndEnemiesAndKeepsTheAmbienceSets) {
  // All bits are set beforehand, so a bit found clear afterwards was cleared by leaving the room,
  // and the system bank's bit was kept on purpose.
  g_SndWork.bankReady = ~0u;
  g_SndWork.ambienceSets[0] = 4;
  g_SndWork.room.enemyIds[1] = 0x2d;
  g_SndWork.room.roomSoundLoaded = 1;
  g_SystemWork->nextRoom = 0x999;  // no record
  SndRoomLeave();
  for (int c : {5, 6, 8, 13}) EXPECT_EQ(g_SndWork.bankReady & SndCategoryBit(c), 0u) << c;
  EXPECT_NE(g_SndWork.bankReady & SndCategoryBit(SND_CAT_SYSTEM), 0u);
  EXPECT_EQ(g_SndWork.room.enemyIds[1], 0xff);
  EXPECT_EQ(g_SndWork.room.roomSoundLoaded, 0);
  EXPECT_EQ(g_SndWork.ambienceSets[0], 4);
}

TEST(SndAmbienceSets, FilesAndTheOggTheyPlay) {
  // Stream 0 takes the _a file and stream 1 the _b file. Numbers without a set, in the middle of
  // the range as well as past its end, give an empty name.
  EXPECT_EQ(SndAmbienceSetFile(0, 0), "bgm/mi000_a.snd");
  EXPECT_EQ(SndAmbienceSetFile(16, 1), "bgm/mi016_b.snd");
  EXPECT_EQ(SndAmbienceSetFile(2, 0), "");
  EXPECT_EQ(SndAmbienceSetFile(12, 0), "");
  EXPECT_EQ(SndAmbienceSetFile(17, 0), "");
  EXPECT_EQ(SndAmbienceOggPath("bgm/mi000_a.snd"), "ogg\\Bgm\\mi000.ogg");
}

}  // namespace

}  // namespace sound_ambience_snd_room_test
