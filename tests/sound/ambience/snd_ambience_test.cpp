/*
 * Checks how the two ambience streams start, fade, duck and stop, by driving the shared g_SndWork
 * and reading it back after each step. SetSeven gives both streams a known set and packs the
 * room's main word, stream 0 in the low half and stream 1 in the high half. A start only requests
 * the stream and SndFrameFlush sets it playing, so tests that need a playing stream flush first.
 * Frame moves the fades on, and FramesToSettle repeats it until the stream's step is zero. Room
 * changes are staged by writing the next room's record into TheWorld.
 */
#include "prog/sound/ambience/snd_ambience.h"

#include <gtest/gtest.h>

#include "prog/sound/ambience/snd_room.h"
#include "sound/sound_fixture.h"

namespace sound_ambience_snd_ambience_test {

namespace {

using namespace sound_test;

class AmbienceTest : public SoundTest {
 protected:
  // Set 7 in both streams, its Ogg file opened, the room's main word naming it with `bits`.
  void SetSeven(uint32_t bits0, uint32_t bits1 = 0) {
    Sound("ogg/Bgm/mi007.ogg", 44100);
    g_SndWork.ambienceSets[0] = g_SndWork.ambienceSets[1] = 7;
    AmbienceStreamOpen(0, SndAmbienceSetFile(7, 0));
    AmbienceStreamOpen(1, SndAmbienceSetFile(7, 1));
    // Bit 15 marks a half as valid and the low bits carry the set number. SetSeven(0x8000)
    // therefore gives 0x00078007: stream 0 is valid with set 7, while stream 1 names set 7 without
    // being valid.
    g_SndWork.room.ambienceWords[0] = (bits0 | 7u) | ((bits1 | 7u) << 16);
  }
  // Frames until stream n's fade ends; -1 after the limit.
  int FramesToSettle(int n, int limit = 400) {
    // The step is read after each frame, so the result counts the frame in which the fade ended
    // and is at least 1 on success.
    for (int f = 1; f <= limit; ++f) {
      Frame();
      if (g_SndWork.ambience[n].step == 0) return f;
    }
    return -1;
  }
};

TEST(SndFadeStep, StepsAreAtLeastEightAndAFadeOfNoTimeTakesOneStep) {
  // The time is halved and multiplied by 0.3 to get frames, so 400 gives 60 and 20 gives 3. From
  // 127 to 0 in 3 frames is -42.33, truncated to -42, which is already larger than the minimum of
  // 8.
  struct Case {
    int from, to, time;
    int step;
  } cases[] = {
      {100, 1, 400, -8},   // 60 frames: trunc(-99 / 60) = -1, at most -8
      {1, 100, 400, 8},
      {0, 100, 0, 100},    // one frame
      {0, 100, 1, 100},
      {127, 0, 20, -42},   // 10 x 0.3 = 3 frames
      {50, 50, 400, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SndFadeStep(c.from, c.to, c.time), c.step) << c.from << ">" << c.to;
}

TEST_F(AmbienceTest, AStartRequestsTheStreamAtItsDefaultVolumeAndItPlaysAtTheFlush) {
  SetSeven(0x8000u | (1u << 8), 0x8000u);
  EXPECT_EQ(SndStreamDefaultVolume(SND_CAT_AMBIENCE0, 1), 115);
  EXPECT_EQ(SndStreamDefaultVolume(SND_CAT_AMBIENCE0, 3), 0);
  // Volume 0 asks for the default of the sub-index in the word, here 1 from bit 8, hence 115.
  ASSERT_TRUE(SndAmbienceStart(0, 0));
  EXPECT_EQ(g_SndWork.ambience[0].volume, 115);
  EXPECT_EQ(g_SndWork.ambience[0].index, 1);
  EXPECT_FALSE(SndAmbienceStream(0).IsPlaying());
  SndFrameFlush();
  EXPECT_TRUE(SndAmbienceStream(0).IsPlaying());
  // The same sub-index only sets its volume; a quiet start is volume 1.
  ASSERT_TRUE(SndAmbienceStart(0, 40));
  EXPECT_EQ(g_SndWork.ambience[0].volume, 40);
  ASSERT_TRUE(SndAmbienceStart(1, 1));
  EXPECT_EQ(g_SndWork.ambience[1].volume, 1);
  // Zero clears the valid bit of both halves, so there is nothing left to start.
  g_SndWork.room.ambienceWords[0] = 0;
  EXPECT_FALSE(SndAmbienceStart(0, 0)) << "no valid half";
}

TEST_F(AmbienceTest, ADuckStepsEverySecondFrameAndTheSameTargetKeepsTheFade) {
  SetSeven(0x8000u);
  SndAmbienceStart(0, 100);
  SndFrameFlush();
  SndAmbienceDuckOne(0, 1, 2);  // to 1 over 400
  EXPECT_EQ(g_SndWork.ambience[0].savedVolume, 100);
  EXPECT_EQ(g_SndWork.ambience[0].step, -8);
  // Time 0 would give a new fade one step of -99, so the step staying at -8 shows that the running
  // fade was left alone.
  EXPECT_FALSE(SndAmbienceSetVolume(0, 1, 0)) << "a fade to the same target runs already";
  EXPECT_EQ(g_SndWork.ambience[0].step, -8);
  // From 100 to 1 in steps of 8 takes 13 steps (99 / 8 = 12.4, rounded up). With one step every
  // second frame that is 25 or 26 frames, depending on which frame the first step falls.
  const int frames = FramesToSettle(0);
  EXPECT_GE(frames, 25);
  EXPECT_LE(frames, 26);
  EXPECT_EQ(g_SndWork.ambience[0].volume, 1);
  EXPECT_EQ(SndAmbienceStream(0).music.currentVolume, 1);
  // A first argument after the stream of 0 ends the duck: the fade goes back to the saved 100, and
  // the saved volume is cleared so that a later duck can store a new one.
  SndAmbienceDuckOne(0, 0, 0xff);
  EXPECT_EQ(g_SndWork.ambience[0].savedVolume, 0);
  EXPECT_LE(FramesToSettle(0), 2) << "time 0xff is one step (on the stream's next frame)";
  EXPECT_EQ(g_SndWork.ambience[0].volume, 100);
}

TEST_F(AmbienceTest, EventsMuteAndDuckAndGiveTheVolumeBackAfterwards) {
  SetSeven(0x8000u);
  SndAmbienceStart(0, 90);
  SndFrameFlush();
  SndEventStart();
  EXPECT_TRUE(SndEventOpen());
  EXPECT_EQ(g_SndWork.ambience[0].target, 1);
  EXPECT_EQ(g_SndWork.ambience[0].savedVolume, 90);
  FramesToSettle(0);
  SndEventEnd();
  EXPECT_FALSE(SndEventOpen());
  EXPECT_EQ(g_SndWork.ambience[0].target, 90);
  EXPECT_EQ(g_SndWork.ambience[0].savedVolume, 0);
  SndMenuPause();
  EXPECT_EQ(BgmGetMasterVolume(BGM_MASTER_ROOM), 33);
  SndMenuResume();
  EXPECT_EQ(BgmGetMasterVolume(BGM_MASTER_ROOM), 100);
}

TEST_F(AmbienceTest, RoomEntryStartsTheStreamsTheWordAsksForAndAQuietDecisionHoldsForBoth) {
  SetSeven(0x8000u | SND_WORD_QUIET, 0x8000u | SND_WORD_KEEP);
  SndRoomEnter(0);
  EXPECT_EQ(g_SndWork.ambience[0].volume, 1);
  EXPECT_EQ(g_SndWork.ambience[1].volume, 1) << "stream 1 inherits the quiet start";
  // Both entries are cleared so that state 0 below comes from the second entry to the room and is
  // not left over from the first.
  g_SndWork.ambience[0] = g_SndWork.ambience[1] = SndAmbienceEntry{};
  SetSeven(0x8000u, 0x8000u);
  SndRoomEnter(0);
  EXPECT_EQ(g_SndWork.ambience[0].state, 0) << "neither start bit";
}

TEST_F(AmbienceTest, LeavingForARoomOfTheSameSetKeepsStreamZeroOnlyWithTheKeepBit) {
  for (bool keep : {true, false}) {
    SetSeven(0x8000u | SND_WORD_KEEP, 0x8000u | SND_WORD_KEEP);
    SndAmbienceStart(0, 80);
    SndAmbienceStart(1, 80);
    SndFrameFlush();
    auto& next = TheWorld().records[0x102];
    next.assign(216, 0);
    // The next room names set 7 for stream 0, with or without bit 14 (0xC007 or 0x8007), and set 3
    // for stream 1. Only stream 0 finds its own set again.
    DwrStoreLE32(next.data() + SND_ROOM_RECORD_WORDS, (keep ? 0xC007u : 0x8007u) | (0x8003u << 16));
    SndSetPitchVolume(0x102);
    EXPECT_EQ(g_SndWork.ambience[0].stopping, keep ? 0 : 1) << keep;
    EXPECT_EQ(g_SndWork.ambience[0].target, keep ? 80 : 0) << keep;
    // Without the keep bit stream 0 is fading to 0 but has not been cut, so it still plays at this
    // point in both passes.
    EXPECT_TRUE(SndAmbienceStream(0).IsPlaying()) << keep;
    EXPECT_FALSE(SndAmbienceStream(1).IsPlaying()) << "stream 1 always stops";
    EXPECT_EQ(g_SndWork.ambienceSets[1], 0xff);
    EXPECT_EQ(g_SndTables.bodySizes[SND_CAT_AMBIENCE1], 0x2736fu) << "set 3's body";
    SndStopAll();
  }
}

TEST_F(AmbienceTest, ANewSetStopsStreamZeroAtOnceAndForgetsItsBank) {
  SetSeven(0x8000u);
  SndAmbienceStart(0, 80);
  SndFrameFlush();
  g_SndWork.bankReady |= SndCategoryBit(SND_CAT_AMBIENCE0);
  auto& next = TheWorld().records[0x103];
  next.assign(216, 0);
  // Stream 0 gets set 4 in place of 7, and the high half stays zero, so stream 1 has no valid
  // word.
  DwrStoreLE32(next.data() + SND_ROOM_RECORD_WORDS, 0x8004u);
  SndSetPitchVolume(0x103);
  EXPECT_FALSE(SndAmbienceStream(0).IsPlaying());
  EXPECT_EQ(g_SndWork.ambience[0].stopping, 1);
  EXPECT_EQ(g_SndWork.bankReady & SndCategoryBit(SND_CAT_AMBIENCE0), 0u);
  EXPECT_EQ(g_SndTables.bodySizes[SND_CAT_AMBIENCE0], 0x1fb80u);
  // Slot 0 is free again only because the ready bit of the old bank was cleared.
  EXPECT_EQ(SndStreamSlotFor(4), 0);
}

TEST_F(AmbienceTest, AControlAreaChangesTheAmbienceOnceWhileThePlayerStaysInIt) {
  SetSeven(0x8000u);
  SndAmbienceStart(0, 100);
  SndFrameFlush();
  g_SndWork.room.roomSoundLoaded = 1;
  World::Area area;
  area.entry.kind = 2;
  area.entry.id = 9;
  auto* b = reinterpret_cast<uint8_t*>(&area.entry);
  b[72] = 0x1;  // stream 0
  b[73] = 0x1;  // to the area's volume
  b[74] = 40;
  DwrStoreLE32(b + 76, 400);
  TheWorld().areas.push_back(area);
  Frame();
  EXPECT_EQ(g_SndWork.room.areaIds[0], 9);
  EXPECT_EQ(g_SndWork.ambience[0].target, 40);
  // The fade has to end first, or its own steps would mix with the values set by hand below.
  FramesToSettle(0);
  g_SndWork.ambience[0].target = 70;  // changed by something else: the area does not fight it
  g_SndWork.ambience[0].step = 8;
  // The player is still in area 9, whose id is already stored. If the area were applied on each
  // frame, the target would return to 40.
  Frame();
  EXPECT_EQ(g_SndWork.ambience[0].target, 70);
  TheWorld().areas.clear();
  Frame();
  EXPECT_EQ(g_SndWork.room.areaIds[0], 9) << "leaving the area sends nothing";
}

}  // namespace

}  // namespace sound_ambience_snd_ambience_test
