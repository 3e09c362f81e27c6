/*
 * Sends sound-effect requests through the mixer's bookkeeping and checks the handle, the buffer
 * settings and the tracking entries that result. A test loads a sound list, sets the matching
 * parameter table and makes a request. The request picks a voice, sets its volume, pan and pitch
 * at once, and queues the start for the next SndFrameFlush. Sounds with a position or damping also
 * get an entry in g_SndWork.room.active, which SndActiveUpdate revisits on later frames. Note that
 * SndSeIsPlaying answers 0 for a sound that plays and 1 for one that does not.
 */
#include "prog/sound/request/snd_request.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "prog/runtime/memory/sys_flag.h"
#include "prog/sound/object/snd_volume.h"
#include "sound/sound_fixture.h"

namespace sound_request_snd_request_test {

namespace {

using namespace sound_test;

// The three readers ask the sound buffer itself, so they show what was really sent to it and not
// what the request meant to send. They need a handle that resolves, since a null object is not
// checked for.
class SndRequestTest : public SoundTest {
 protected:
  // A room list of `count` copies of one short sound, and the room's parameter table.
  void RoomSounds(const std::vector<SndSeParam>& records, int count = 4, const char* mode = "0") {
    Sound("ogg/st1/s.ogg");
    std::string text;
    // The comma after the mode is required: without it the scanner loses the following entry and
    // later indices would shift.
    for (int i = 0; i < count; ++i) text += std::string("\"s.ogg\",") + mode + ",\n";
    List("ogg/st1/r100_prog.out.lst", text);
    SndLoadListRoom(0x100);
    Params(SND_CAT_ROOM, records);
  }

  static int32_t Volume(uint32_t handle) {
    // Buffer volumes run from -10000 to 0, so a leftover 1 shows that nothing was written.
    int32_t v = 1;
    SndHandleToObject(handle)->Buffer(0)->GetVolume(&v);
    return v;
  }
  static int32_t Pan(uint32_t handle) {
    int32_t v = 1;
    SndHandleToObject(handle)->Buffer(0)->GetPan(&v);
    return v;
  }
  static uint32_t Frequency(uint32_t handle) {
    uint32_t v = 0;
    SndHandleToObject(handle)->Buffer(0)->GetFrequency(&v);
    return v;
  }
};

TEST_F(SndRequestTest, AHandleIsNeverZeroAndPlaysAtTheNextFlush) {
  RoomSounds({Record(0)});
  const uint32_t handle = SndSeRequest(SND_CAT_ROOM, 0, nullptr, 0, 0, nullptr);
  EXPECT_EQ(handle, SndHandleMake(0, SND_CAT_ROOM, 0));
  // The mark bits are set in each handle made, so 0 stays free to mean that nothing was played,
  // even for index 0.
  EXPECT_EQ(handle & SND_HANDLE_MARK, SND_HANDLE_MARK);
  EXPECT_EQ(SndSeIsPlaying(handle), 1) << "queued, not yet playing";
  SndFrameFlush();
  EXPECT_EQ(SndSeIsPlaying(handle), 0);
  EXPECT_TRUE(SndHandleToObject(handle)->PlayedFlag());
  SndSeStop(handle);
  // A stop acts at once and needs no flush.
  EXPECT_EQ(SndSeIsPlaying(handle), 1);
}

TEST_F(SndRequestTest, RequestsThatCannotPlayAnswerZero) {
  std::vector<SndSeParam> records = {Record(0), Record(-3), Record(1, 0), Record(9)};
  RoomSounds(records);
  EXPECT_EQ(SndSeRequest(SND_CAT_ROOM, 1, nullptr, 0, 0, nullptr), 0u) << "entry below 12";
  EXPECT_EQ(SndSeRequest(SND_CAT_ROOM, 2, nullptr, 0, 0, nullptr), 0u) << "volume 0";
  EXPECT_EQ(SndSeRequest(SND_CAT_ROOM, 3, nullptr, 0, 0, nullptr), 0u) << "no object for entry 9";
  EXPECT_EQ(SndSeRequest(SND_CAT_ROOM, 4, nullptr, 0, 0, nullptr), 0u) << "past the table";
  EXPECT_EQ(SndSeRequest(SND_CAT_ROOM, 500, nullptr, 0, 0, nullptr), 0u);
  EXPECT_EQ(SndSeRequest(SND_CAT_NONE, 0, nullptr, 0, 0, nullptr), 0u);
  EXPECT_EQ(SndSeRequest(14, 0, nullptr, 0, 0, nullptr), 0u);
  EXPECT_EQ(SndSeRequest(-1, 0, nullptr, 0, 0, nullptr), 0u);
  EXPECT_EQ(SndSeRequest(SND_CAT_PLAYER, 0, nullptr, 0, 0, nullptr), 0u) << "bank not ready";
  g_SystemWork->scriptFlags |= 0x80000u;
  EXPECT_EQ(SndSeRequest(SND_CAT_ROOM, 0, nullptr, 0, 0, nullptr), 0u) << "sound effects off";
  g_SystemWork->scriptFlags = 0;
  // The same request works again once the flag is cleared, so the zero above came from the flag
  // and not from the record.
  EXPECT_NE(SndSeRequest(SND_CAT_ROOM, 0, nullptr, 0, 0, nullptr), 0u);
}

TEST_F(SndRequestTest, VolumePanAndPitchComeFromTheRecordAndTheOverride) {
  SndSeParam a = Record(0, 64, 1);
  // Equal bounds leave nothing to the random draw, so the pitch is exactly 1,200 cents, one octave
  // up.
  SetPitch(a, 1200, 1200);
  SndSeParam b = Record(1, 100, 127);
  SetPitch(b, 0, 0);
  RoomSounds({a, b});
  const uint32_t h = SndSeRequest(SND_CAT_ROOM, 0, nullptr, 0, 0, nullptr);
  EXPECT_EQ(Volume(h), -1160);
  EXPECT_EQ(Pan(h), -6520);
  EXPECT_EQ(Frequency(h), 44100u) << "+1,200 cents doubles the 22,050 Hz sound";
  // The fifth argument replaces the record's volume of 100 when it is not 0. The pan still comes
  // from the record.
  const uint32_t g = SndSeRequest(SND_CAT_ROOM, 1, nullptr, 0, 127, nullptr);
  EXPECT_EQ(Volume(g), 0) << "the override 127";
  EXPECT_EQ(Pan(g), 6520);
}

TEST(SndObjectLaws, GameVolumePanAndPitch) {
  // The tree, base path and device are declared before the sound objects, so they are destroyed
  // after them and outlive the buffers.
  DwrTempTree tree;
  DwrBaseScope base(tree.Root());
  RecordingDevice device;
  tree.File("m.ogg", Ogg(Tone(2000, 1, 440, 22050), 1, 22050));
  tree.File("s.ogg", Ogg(Tone(2000, 2, 440, 22050), 2, 22050));
  SndObject mono, stereo;
  ASSERT_TRUE(mono.LoadFile("m.ogg"));
  ASSERT_TRUE(stereo.LoadFile("s.ogg"));
  auto volume = [&] {
    int32_t v = 1;
    mono.Buffer(0)->GetVolume(&v);
    return v;
  };
  auto pan = [](SndObject& o) {
    int32_t v = 1;
    o.Buffer(0)->GetPan(&v);
    return v;
  };
  // Values outside 0 to 127 are clamped: -3 is as silent as 0, and 200 is as loud as 127.
  for (auto [v, hundredths] : std::vector<std::pair<int, int32_t>>{{0, -10000}, {127, 0}, {64, -1160}, {-3, -10000}, {200, 0}}) {
    mono.SetVolume(v);
    EXPECT_EQ(volume(), hundredths) << v;
  }
  // 64 has to come last. It leaves the pan at 0, which is the value the refused pan below is
  // expected to keep.
  for (auto [p, hundredths] : std::vector<std::pair<int, int32_t>>{{1, -6520}, {127, 6520}, {64, 0}}) {
    mono.SetPan(p);
    EXPECT_EQ(pan(mono), hundredths) << p;
  }
  mono.SetPan(0);
  EXPECT_EQ(pan(mono), 0) << "pan 0 is -19,980, refused: the previous pan stays";
  stereo.SetPan(1);
  EXPECT_EQ(pan(stereo), 0) << "a stereo sound is never panned";
  uint32_t hz = 0;
  mono.SndObjSetPitch(-1200);
  mono.Buffer(0)->GetFrequency(&hz);
  // -1,200 cents is one octave down: 22,050 / 2 = 11,025.
  EXPECT_EQ(hz, 11025u);
}

TEST_F(SndRequestTest, PitchRangesDrawFromTheRandomBytes) {
  SndSeParam wide = Record(0), narrow = Record(1);
  SetPitch(wide, 0, 32);
  SetPitch(narrow, 100, 110);
  RoomSounds({wide, narrow});
  // The generator starts at 3,383 after a stream reset; its first byte is 178.
  SndRandReset();
  const uint32_t h = SndSeRequest(SND_CAT_ROOM, 0, nullptr, 0, 0, nullptr);
  // The range 0 to 32 is drawn in steps of two cents, which gives 17 values. 178 % 17 is 8, so the
  // pitch is 16 cents and the frequency truncates to 22,254 Hz.
  EXPECT_EQ(Frequency(h), static_cast<uint32_t>(std::trunc(22050 * std::pow(2.0, (178 % 17) * 2 / 1200.0))));
  std::set<uint32_t> seen;
  for (int i = 0; i < 200; ++i) {
    // Clearing the queue and stopping the sound frees its base voice, so no request in the loop
    // has to move on to a duplicate.
    SndRequestQueueClear();
    SndHandleToObject(SndHandleMake(0, SND_CAT_ROOM, 1))->SndObjStopAll();
    seen.insert(Frequency(SndSeRequest(SND_CAT_ROOM, 1, nullptr, 0, 0, nullptr)));
  }
  std::set<uint32_t> allowed;
  for (int c = 100; c <= 110; ++c) allowed.insert(static_cast<uint32_t>(std::trunc(22050 * std::pow(2.0, c / 1200.0))));
  // Comparing whole sets demands both that nothing falls outside 100 to 110 cents and that each of
  // the 11 steps turns up within 200 draws. The narrow range is drawn in steps of one cent.
  EXPECT_EQ(seen, allowed);
}

TEST_F(SndRequestTest, BusyVoicesTakeDuplicatesUpToElevenThenTheBaseRestarts) {
  RoomSounds({Record(0)});
  std::vector<uint32_t> handles;
  // There is no flush between the requests, so a voice that is merely queued already counts as
  // busy.
  for (int i = 0; i < 12; ++i) handles.push_back(SndSeRequest(SND_CAT_ROOM, 0, nullptr, 0, 0, nullptr));
  // Bits 16 to 23 of a handle hold the voice: 0 for the base sound, then 1 to 10 for its
  // duplicates.
  for (int i = 0; i < 11; ++i) EXPECT_EQ((handles[i] >> 16) & 0xff, static_cast<uint32_t>(i)) << i;
  EXPECT_EQ(handles[11], handles[0]) << "with ten duplicates busy the base voice is re-triggered";
  EXPECT_EQ(SndHandleToObject(handles[0])->DuplicateCount(), 10u);
  SndFrameFlush();
  for (uint32_t h : handles) EXPECT_EQ(SndSeIsPlaying(h), 0);
}

TEST_F(SndRequestTest, ALoopingSoundNeverGetsExtraDuplicates) {
  RoomSounds({Record(0)}, 1, "1");
  std::vector<uint32_t> handles;
  for (int i = 0; i < 7; ++i) handles.push_back(SndSeRequest(SND_CAT_ROOM, 0, nullptr, 0, 0, nullptr));
  // A looping sound keeps the five duplicates it was loaded with. With the base that makes six
  // voices, so the seventh request comes back to the first handle.
  EXPECT_EQ(handles[6], handles[0]);
  EXPECT_EQ(SndHandleToObject(handles[0])->DuplicateCount(), 5u);
  EXPECT_EQ(SndSeIsLooping(handles[0]), 1);
}

TEST_F(SndRequestTest, EnemySoundsComeFromTheBankOfTheirFamilyOncePerFrame) {
  Sound("ogg/em/e.ogg");
  List("ogg/em/em10_prog.out.lst", "\"e.ogg\",0,\n\"e.ogg\",0,\n");
  List("ogg/em/em15_prog.out.lst", "\"e.ogg\",0,\n");
  SndLoadListEnemy(0x10);
  SndLoadListEnemy(0x15);
  Params(8, {Record(0), Record(1)}, 0x10);
  Params(9, {Record(0)}, 0x15);
  const uint32_t a = SndSeRequestEnemy(1, nullptr, 0x12, 0, 0, nullptr);
  EXPECT_EQ(a, SndHandleMake(0, 8, 1));
  // Enemy 0x13 shares the bank of 0x12. The first request still holds the base voice, so this
  // handle differs from it and just the category byte, bits 8 to 15, is compared.
  EXPECT_EQ(SndSeRequestEnemy(1, nullptr, 0x13, 0, 0, nullptr) >> 8 & 0xff, 8u);
  EXPECT_EQ(SndSeRequestEnemy(0, nullptr, 0x44, 0, 0, nullptr), SndHandleMake(0, 9, 0));
  EXPECT_EQ(SndSeRequestEnemy(0, nullptr, 0x30, 0, 0, nullptr), 0u) << "no bank for that id";
  // The limit is kept per enemy id and index. That is why 0x13 could ask for index 1 in this same
  // frame while a second request from 0x12 is turned down.
  EXPECT_EQ(SndSeRequestEnemy(1, nullptr, 0x12, 0, 0, nullptr), 0u) << "the same id and index this frame";
  Frame();
  EXPECT_NE(SndSeRequestEnemy(1, nullptr, 0x12, 0, 0, nullptr), 0u) << "and again the next frame";
}

TEST_F(SndRequestTest, ExclusivePairsStopTheOtherSoundOfTheRoom) {
  std::vector<SndSeParam> records;
  for (int i = 0; i < 12; ++i) records.push_back(Record(i));
  RoomSounds(records, 12, "1");
  // Changing the room number by hand selects another room's exclusive pairs while the sounds
  // loaded for room 0x100 stay in place.
  SndListsGet().roomListRoom = 0x10c;  // 0x10c: 5 stops 6
  const uint32_t six = SndSeRequest(SND_CAT_ROOM, 6, nullptr, 0, 0, nullptr);
  SndFrameFlush();
  ASSERT_EQ(SndSeIsPlaying(six), 0);
  SndSeRequest(SND_CAT_ROOM, 5, nullptr, 0, 0, nullptr);
  // The other sound stops as part of the request, before the new one has been flushed.
  EXPECT_EQ(SndSeIsPlaying(six), 1);
  // 0x10f: 10 is never the exclusive sound.
  SndListsGet().roomListRoom = 0x10f;
  records[10].exclusive = 1;
  Params(SND_CAT_ROOM, records);
  SndSeRequest(SND_CAT_ROOM, 10, nullptr, 0, 0, nullptr);
  // The mask drops the voice byte and the index byte of the handle. What is left is the same for
  // each sound of the bank, so it serves as the key of the bank's exclusive sound.
  EXPECT_EQ(SndExclusiveHandle(SndHandleMake(0, SND_CAT_ROOM, 0) & 0xff00ff00u), 0u);
}

TEST_F(SndRequestTest, ALoopingExclusiveSoundReplacesOnlyAnEqualOrLowerPriority) {
  std::vector<SndSeParam> records;
  // A lower byte means a higher priority. Records 0 to 2 loop and compete for the registration;
  // record 3 is a one-shot.
  for (int prio : {5, 7, 3, 9}) {
    records.push_back(Record(static_cast<int>(records.size())));
    records.back().exclusive = 1;
    records.back().priority = static_cast<uint8_t>(prio);
  }
  Sound("ogg/st1/s.ogg");
  List("ogg/st1/r100_prog.out.lst", "\"s.ogg\",1,\n\"s.ogg\",1,\n\"s.ogg\",1,\n\"s.ogg\",0,\n");
  SndLoadListRoom(0x100);
  Params(SND_CAT_ROOM, records);
  const uint32_t key = SndHandleMake(0, SND_CAT_ROOM, 0) & 0xff00ff00u;
  const uint32_t a = SndSeRequest(SND_CAT_ROOM, 0, nullptr, 0, 0, nullptr);
  EXPECT_EQ(SndExclusiveHandle(key), a);
  SndSeRequest(SND_CAT_ROOM, 1, nullptr, 0, 0, nullptr);
  EXPECT_EQ(SndExclusiveHandle(key), a) << "priority 7 loses to 5";
  const uint32_t c = SndSeRequest(SND_CAT_ROOM, 2, nullptr, 0, 0, nullptr);
  // 3 beats the registered 5, so the registration moves to the new sound.
  EXPECT_EQ(SndExclusiveHandle(key), c);
  SndFrameFlush();
  ASSERT_EQ(SndSeIsPlaying(c), 0);
  // A one-shot exclusive sound of higher priority byte than the registered one changes nothing.
  SndSeRequest(SND_CAT_ROOM, 3, nullptr, 0, 0, nullptr);
  EXPECT_EQ(SndSeIsPlaying(c), 0);
  // With priority 9 the one-shot lost to the registered 3. Lowered to 1 it wins, and the table is
  // bound again so that the request sees the change.
  records[3].priority = 1;
  Params(SND_CAT_ROOM, records);
  SndSeRequest(SND_CAT_ROOM, 3, nullptr, 0, 0, nullptr);
  EXPECT_EQ(SndSeIsPlaying(c), 1) << "a one-shot that wins stops the registered sound";
}

TEST(SndGeometry, PanFollowsTheAngleAndFoldsBehind) {
  constexpr float kPi = 3.14159265358979f;
  EXPECT_EQ(SndPanFromAngle(0.0f), 64);
  EXPECT_EQ(SndPanFromAngle(kPi / 2), 127);
  EXPECT_EQ(SndPanFromAngle(-kPi / 2), 0);
  EXPECT_EQ(SndPanFromAngle(kPi), 64) << "straight behind folds to the front";
  // Behind left gives the same pan as ahead left, within rounding. The pan alone cannot tell front
  // from back; the rear value below can, rising from 0 ahead to 127 behind.
  EXPECT_NEAR(SndPanFromAngle(-kPi * 3 / 4), SndPanFromAngle(-kPi / 4), 1);
  EXPECT_EQ(SndRearFromAngle(0.0f), 0);
  EXPECT_EQ(SndRearFromAngle(kPi / 2), 64);
  EXPECT_EQ(SndRearFromAngle(kPi), 127);
}

TEST_F(SndRequestTest, APositionedSoundIsPannedAndFollowedWhileItsObjectLives) {
  // A pan of -1 in the record means that the pan is worked out from the source position, which
  // also gets the sound a tracking entry.
  SndSeParam p = Record(0, 100, -1);
  RoomSounds({p}, 1, "1");
  float source[3] = {0, 0, -1000};  // straight ahead
  uint32_t alive = 0x1;
  const uint32_t h = SndSeRequest(SND_CAT_ROOM, 0, source, 0, 0, &alive);
  EXPECT_EQ(Pan(h), 0);
  const SndActiveEntry& e = g_SndWork.room.active[0];
  ASSERT_EQ(e.handle, h);
  EXPECT_TRUE(e.trackingOn);
  SndFrameFlush();
  // The entry refers to the caller's own array and flag word, so writing to them is enough for the
  // next update to see the move. Both must stay valid as long as the sound is tracked.
  source[0] = 1000;  // 45 degrees to the right
  source[2] = -1000;
  g_SystemWork->game.frameCounter = 0;
  SndActiveUpdate();
  const int32_t right = Pan(h);
  EXPECT_EQ(right, SndPanHundredths(SndPanFromAngle(-3.14159265f / 4), 1));
  alive = 0x201;  // delete requested: the position is no longer followed
  source[0] = -1000;
  SndActiveUpdate();
  // The source has moved to the other side, yet the pan keeps its last value because bit 0x200 of
  // the flag word is set.
  EXPECT_EQ(Pan(h), right);
}

TEST_F(SndRequestTest, AfterARoomLoadTheFirstNinetyUpdatesNeverStopASound) {
  SndSeParam p = Record(0, 100, -1);
  RoomSounds({p});
  float source[3] = {0, 0, -100};
  const uint32_t h = SndSeRequest(SND_CAT_ROOM, 0, source, 0, 0, nullptr);
  ASSERT_EQ(g_SndWork.room.active[0].handle, h);
  SndRoomLoad();  // countdown 90; the sound never started
  for (int i = 0; i < 90; ++i) {
    g_SystemWork->game.frameCounter = 2 * static_cast<uint32_t>(i) + 1;  // odd frames: entry 0 is not looked at
    SndActiveUpdate();
    g_SystemWork->game.frameCounter = 2 * static_cast<uint32_t>(i);
    SndActiveUpdate();
  }
  EXPECT_EQ(g_SndWork.room.active[0].handle, h);
  // Entry 0 gets its turn on even frames. The countdown has run out by now, so the update finds a
  // sound that does not play and frees the entry.
  g_SystemWork->game.frameCounter = 8;
  SndActiveUpdate();
  EXPECT_EQ(g_SndWork.room.active[0].state, 0) << "its object is asked on a frame of its turn";
}

TEST_F(SndRequestTest, WallsAreasAndDampingScaleTheVolume) {
  SndSeParam blocked = Record(0, 100, 64);
  blocked.blocked = 50;
  SndSeParam isolated = Record(1, 100, 64);
  isolated.isolation = SND_PARAM_ISOLATED;
  SndSeParam damped = Record(2, 100, 64);
  damped.damping = 25;
  RoomSounds({blocked, isolated, damped});
  float far[3] = {5000, 0, 0};
  TheWorld().blocked = true;
  // Behind a wall the record's blocked value of 50 brings the volume 100 down to 50.
  EXPECT_EQ(Volume(SndSeRequest(SND_CAT_ROOM, 0, far, 0, 0, nullptr)), SndVolumeHundredths(50));
  World::Area room;
  room.entry.kind = FSE_MUFFLE;
  room.minX = -100;
  room.maxX = 100;
  TheWorld().areas.push_back(room);
  // The area spans x from -100 to 100. The source at x = 5000 is outside and drops to volume 1;
  // the one at x = 50 below keeps its full 100.
  EXPECT_EQ(Volume(SndSeRequest(SND_CAT_ROOM, 1, far, 0, 0, nullptr)), SndVolumeHundredths(1)) << "outside the room";
  float near[3] = {50, 0, 0};
  EXPECT_EQ(Volume(SndSeRequest(SND_CAT_ROOM, 1, near, 0, 0, nullptr)), SndVolumeHundredths(100));
  World::Area scale;
  scale.entry.kind = FSE_SCALE;
  TheWorld().areas.push_back(scale);
  // A damping value of 25 means 25 percent inside a scaling area: 100 x 25 / 100 = 25.
  EXPECT_EQ(Volume(SndSeRequest(SND_CAT_ROOM, 2, nullptr, 0, 0, nullptr)), SndVolumeHundredths(25));
  // Entry 0 is still free here because the earlier records have a fixed pan of 64 and were not
  // tracked.
  EXPECT_EQ(g_SndWork.room.active[0].dampingOnly, 1) << "tracked for its damping without a position";
}

TEST_F(SndRequestTest, FootstepsTakeTheFloorSoundAndSpawnTheirFootprint) {
  std::vector<SndSeParam> records;
  // The 70 records share four sounds. The table has to reach past index 61, which is where sound
  // type 2 sends step 1.
  for (int i = 0; i < 70; ++i) records.push_back(Record(i % 4, 100, -1));  // tracked: their index shows
  Sound("ogg/foot/f.ogg");
  List("ogg/foot/r100f_prog.out.lst", "\"f.ogg\",0,\n\"f.ogg\",0,\n\"f.ogg\",0,\n\"f.ogg\",0,\n");
  SndLoadListFoot(0x100);
  Params(SND_CAT_FOOT, records);
  World::Area floor;
  floor.entry.kind = FSE_FLOOR;
  floor.entry.soundType = 2;
  TheWorld().areas.push_back(floor);
  float at[3] = {0, 0, -10};
  SndSeRequestFoot(1, at, 0, 0);
  EXPECT_EQ(g_SndWork.room.active[0].index, 61) << "index + 30 x the floor's sound type";
  EXPECT_EQ(TheWorld().footprints, 1);
  TheWorld().water = true;
  SndSeRequestFoot(2, at, 0, 0);
  // In water the floor's type 2 is ignored and the offset is 30: 2 + 30 = 32. No footprint is
  // left, so the count stays at 1.
  EXPECT_EQ(g_SndWork.room.active[1].index, 32);
  EXPECT_EQ(TheWorld().footprints, 1);
}

TEST_F(SndRequestTest, MuteSilencesTheTrackedSoundsAndUnmuteRestoresThem) {
  RoomSounds({Record(0, 90, -1)});
  float source[3] = {0, 0, -10};
  const uint32_t h = SndSeRequest(SND_CAT_ROOM, 0, source, 0, 0, nullptr);
  SndSeMute();
  // Muting writes to the buffer at once, with no flush or update in between.
  EXPECT_EQ(Volume(h), -10000);
  SndSeUnmute();
  EXPECT_EQ(Volume(h), SndVolumeHundredths(90));
}

TEST_F(SndRequestTest, ALinkedRecordStartsTheNextOneAsASecondLayer) {
  SndSeParam first = Record(0, 100, -1), second = Record(1, 80, 64), silent = Record(-1, 100, -1);
  first.linked = silent.linked = SND_PARAM_LINKED;
  SetPitch(first, 1200, 1200);
  // Each linked record is followed by the record that forms its layer: 0 starts 1, and 2 starts 3.
  // Records 1 and 3 name the same sound, so one layer handle serves both halves of the test.
  RoomSounds({first, second, silent, second});
  float source[3] = {0, 0, -100};
  const uint32_t h = SndSeRequest(SND_CAT_ROOM, 0, source, 0, 0, nullptr);
  const uint32_t layer = SndHandleMake(0, SND_CAT_ROOM, 1);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(g_SndWork.room.active[0].linked, layer);
  EXPECT_EQ(Frequency(layer), 44100u) << "the first layer's pitch";
  // The layer's own record says 80 and sets no pitch. Both are overridden by the first layer, so
  // that the two sound as one.
  EXPECT_EQ(Volume(layer), SndVolumeHundredths(100)) << "and volume";
  SndFrameFlush();
  EXPECT_EQ(SndSeIsPlaying(layer), 0);
  SndSeStop(h);
  EXPECT_EQ(SndSeIsPlaying(layer), 1) << "stopped with the first layer";
  // A record that plays nothing itself still starts its layer, which is then not tracked.
  g_SndWork.room.active[0] = SndActiveEntry{};
  // The answer 0 says that the record itself plays nothing. The queue still holds one request, the
  // layer's, and the caller has no handle to stop it with.
  EXPECT_EQ(SndSeRequest(SND_CAT_ROOM, 2, source, 0, 0, nullptr), 0u);
  EXPECT_EQ(SndQueuedRequests(), 1u);
  SndFrameFlush();
  EXPECT_EQ(SndSeIsPlaying(layer), 0);
  for (const SndActiveEntry& e : g_SndWork.room.active) EXPECT_EQ(e.state, 0);
}

TEST_F(SndRequestTest, SoundModeTwoTakesTheSecondVolumeAndTheSurroundCurves) {
  // One distance profile naming curves 1, 0, 2, 3, 4 and 5 (none of them present).
  std::vector<uint8_t> stb(582, 0);
  // The word at offset 64 points to the single profile at 576, and its six bytes fill the table to
  // 582.
  DwrStoreLE32(stb.data() + 64, 576);
  // The first two numbers are swapped so that mixed-up fields would show: byte 0 gives curve2 the
  // value 1 and byte 1 gives curve the value 0. The other bytes equal their own position.
  for (uint8_t i = 0; i < 6; ++i) stb[576 + i] = i == 0 ? 1 : i == 1 ? 0 : i;
  ASSERT_TRUE(SndStbBind(stb.data(), static_cast<uint32_t>(stb.size())));
  SndSeParam normal = Record(0, 100, -1), other = Record(1, 100, -1);
  normal.volume2 = other.volume2 = 40;
  normal.profile = other.profile = 0;
  other.kind = 2;
  RoomSounds({normal, other});
  struct Case {
    uint8_t mode;
    // Sound mode 2 moves the pitch and third curves from 2 and 4 to 3 and 5 for both records. The
    // second volume, 40, needs mode 2 together with a record of kind 2.
    int index, volume, pitchCurve, third;
  } cases[] = {{1, 1, 100, 2, 4}, {2, 1, 40, 3, 5}, {2, 0, 100, 3, 5}, {0, 1, 100, 2, 4}};
  float source[3] = {0, 0, -100};
  for (const Case& c : cases) {
    SndSetSoundMode(c.mode);
    g_SndWork.room.active[0] = SndActiveEntry{};
    SndRequestQueueClear();
    // Each case starts with a free entry, an empty queue and a stopped sound. Otherwise the
    // request would take a duplicate and another tracking entry than the ones read below.
    SndHandleToObject(SndHandleMake(0, SND_CAT_ROOM, c.index))->SndObjStopAll();
    const uint32_t h = SndSeRequest(SND_CAT_ROOM, c.index, source, 0, 0, nullptr);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(Volume(h), SndVolumeHundredths(c.volume)) << int{c.mode} << " " << c.index;
    const SndActiveEntry& e = g_SndWork.room.active[0];
    ASSERT_EQ(e.handle, h);
    EXPECT_EQ(e.pitchCurve, c.pitchCurve) << int{c.mode} << " " << c.index;
    EXPECT_EQ(e.curve3, c.third) << int{c.mode} << " " << c.index;
    EXPECT_EQ(e.curve, 0);
    EXPECT_EQ(e.curve2, 1);
    // The updates send the same volume.
    g_SystemWork->game.frameCounter = 2;
    SndActiveUpdate();
    EXPECT_EQ(e.currentVolume, c.volume) << int{c.mode} << " " << c.index;
  }
  SndSetSoundMode(1);
  // The profile table was bound from a vector local to this test, so it is unbound before that
  // vector goes away.
  SndStbClear();
}

TEST_F(SndRequestTest, TheGameSoundsStopButTheEnemiesStayWhileTheFallenPartnerIsShown) {
  for (const char* folder : {"st1", "em", "wep"}) Sound(std::string("ogg/") + folder + "/s.ogg");
  List("ogg/st1/r100_prog.out.lst", "\"s.ogg\",1,\n");
  List("ogg/em/em10_prog.out.lst", "\"s.ogg\",1,\n");
  List("ogg/wep/wep01_prog.out.lst", "\"s.ogg\",1,\n");
  SndLoadListRoom(0x100);
  SndLoadListEnemy(0x10);
  SndLoadListWeapon(1);
  Params(SND_CAT_ROOM, {Record(0)});
  Params(SND_CAT_ENEMY, {Record(0)}, 0x10);
  Params(SND_CAT_WEAPON, {Record(0)});
  // The enemy sound is spared when flag 47 is set, the partner is present and its hit points are 0
  // or less. The last three cases break one of these conditions each.
  const struct {
    bool flag47, partner;
    int16_t hp;
    bool enemySpared;
  } cases[] = {{true, true, 0, true}, {true, true, -5, true}, {true, true, 1, false}, {false, true, 0, false},
               {true, false, 0, false}};
  for (const auto& c : cases) {
    if (c.flag47)
      StatFlagSet(47);
    else
      StatFlagClear(47);
    TheWorld().partner = c.partner;
    g_SystemWork->game.partnerHp = c.hp;
    Frame();  // the enemy request table lets the sound start once a frame
    const uint32_t room = SndSeRequestRoom(0, nullptr, 0, 0, nullptr);
    const uint32_t enemy = SndSeRequestEnemy(0, nullptr, 0x10, 0, 0, nullptr);
    const uint32_t weapon = SndSeRequest(SND_CAT_WEAPON, 0, nullptr, 0, 0, nullptr);
    SndFrameFlush();
    // Playing answers 0, so a sum of 0 means that all three sounds run before the stop.
    ASSERT_EQ(SndSeIsPlaying(room) + SndSeIsPlaying(enemy) + SndSeIsPlaying(weapon), 0);
    SndStopGameSe();
    EXPECT_EQ(SndSeIsPlaying(room), 1);
    EXPECT_EQ(SndSeIsPlaying(weapon), 1);
    EXPECT_EQ(SndSeIsPlaying(enemy), c.enemySpared ? 0 : 1)
        << c.flag47 << " " << c.partner << " " << c.hp;
    // A spared enemy sound loops on, so it is stopped here and the next case starts from silence.
    SndStopCategory(SND_CAT_ENEMY);
  }
  // The last case leaves the flag set.
  StatFlagClear(47);
}

TEST_F(SndRequestTest, TheUpdateRunsTheEmittersUnlessAnEventIsOpen) {
  Frame();
  EXPECT_EQ(TheWorld().emitterUpdates, 1);
  SndEventFlagSet(true);
  Frame();
  EXPECT_EQ(TheWorld().emitterUpdates, 1);
  // The event is closed first, so an unchanged count afterwards can be due to status flag 3 alone.
  SndEventFlagSet(false);
  StatFlagSet(3);
  Frame();
  EXPECT_EQ(TheWorld().emitterUpdates, 1) << "status flag 3 skips the whole update";
}

}  // namespace

}  // namespace sound_request_snd_request_test
