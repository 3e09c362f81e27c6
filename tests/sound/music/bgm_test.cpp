/*
 * Drives the music channels through start, fade, stop and room change, one frame at a time, and
 * checks the volumes and states they reach. BgmPlay claims one of three entries in g_SndWork.music
 * and answers its index, and the stream of the same number carries the fade. Requests take effect
 * at the next flush, so the tests run frames before they look at playback. An entry's state and
 * its stream's fade are separate: a stop can free the entry while the stream is still fading.
 */
#include "prog/sound/music/bgm.h"

#include <gtest/gtest.h>

#include "prog/runtime/debug/dbg_log.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/sound/music/bgm_tables.h"
#include "prog/sound/object/snd_volume.h"
#include "sound/sound_fixture.h"

namespace sound_music_bgm_test {

namespace {

using namespace sound_test;

// Provides two music files, room track 0 and event track 0. Other tracks have no file here, which
// the tests use to see what a failed open does.
class BgmTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    Sound("ogg/Bgm/BGM/st000.ogg", 44100);
    Sound("ogg/Bgm/EVENT/r205_water.ogg", 44100);
  }
  static SndMusicFade& Fade(int channel) { return BgmStream(channel).music; }
  // Flushes until the channel's volume stops changing or `limit` frames passed; the frames run.
  int FramesUntilSteady(int channel, int limit = 400) {
    for (int n = 1; n <= limit; ++n) {
      Frame();
      // The frame runs before the check, so the answer is at least 1 and includes the frame on
      // which the fade ends.
      if (Fade(channel).remaining == 0) return n;
    }
    // No expected frame count is negative, so a fade that does not end within the limit fails the
    // comparison.
    return -1;
  }
};

TEST_F(BgmTest, ARoomTrackFadesInOverTwoFramesToItsScaledBaseVolume) {
  EXPECT_EQ(BgmTrackPath(0, 0), "ogg\\Bgm\\BGM\\st000.ogg");
  EXPECT_EQ(BgmPlay(0, 0, BGM_START, 0, 0), 0);
  EXPECT_EQ(g_SndWork.music[0].baseVolume, 75);
  EXPECT_FALSE(BgmStream(0).IsPlaying()) << "it starts at the next flush";
  SndFrameFlush();
  EXPECT_TRUE(BgmStream(0).IsPlaying());
  // Halfway through the two-frame fade: 59 / 2 truncates to 29.
  EXPECT_EQ(Fade(0).currentVolume, 29);
  SndFrameFlush();
  EXPECT_EQ(Fade(0).currentVolume, 59) << "trunc(75 x 100 / 127)";
  int32_t v = 0;
  BgmStream(0).Buffer()->GetVolume(&v);
  EXPECT_EQ(v, SndVolumeHundredths(59));
  // Track 5 has no file here; its target is still trunc(90 x 100 / 127) and its entry goes at once.
  EXPECT_EQ(BgmPlay(0, 5, BGM_START, 0, 0), 1);
  EXPECT_EQ(Fade(1).target, 70);
  Frame();
  EXPECT_EQ(g_SndWork.music[1].state, 0);
  EXPECT_EQ(g_SndWork.music[0].state, 1);
}

TEST_F(BgmTest, FadeOutTakesThirtyFramesAndStopTwoFreeingTheEntryAtOnce) {
  BgmPlay(0, 0, BGM_START, 0, 0);
  Frame();
  Frame();
  EXPECT_EQ(BgmFadeOut(0, 1), 1);
  // A fade-out only marks the entry as stopping. The entry stays taken until the fade has run out,
  // unlike BgmStop below.
  EXPECT_EQ(g_SndWork.music[0].stopping, 1);
  EXPECT_EQ(FramesUntilSteady(0), 30);
  EXPECT_FALSE(BgmStream(0).IsPlaying());
  EXPECT_EQ(g_SndWork.music[0].state, 0);
  BgmPlay(0, 0, BGM_START, 0, 0);
  Frame();
  Frame();
  EXPECT_EQ(BgmStop(0), 1);
  EXPECT_EQ(g_SndWork.music[0].state, 0) << "freed at once";
  // The entry is already free, but the stream still needs two frames to fade to silence.
  EXPECT_EQ(FramesUntilSteady(0), 2);
  EXPECT_FALSE(BgmStream(0).IsPlaying());
  EXPECT_EQ(BgmStop(0), 0) << "a free channel";
  EXPECT_EQ(BgmControl(3, BGM_STOP, 0, 0), 0);
}

TEST_F(BgmTest, AStartDuringAFadeOutWaitsForItThenPlaysAtOnce) {
  BgmPlay(0, 0, BGM_START, 0, 0);
  Frame();
  Frame();
  BgmFadeOut(0, 1);
  for (int i = 0; i < 10; ++i) Frame();
  // Ten of the thirty fade-out frames have run. The start reuses entry 0 and is noted with the
  // reopen flag, to be carried out when the fade ends.
  EXPECT_EQ(BgmPlay(0, 0, BGM_RESUME, 0, 0), 0) << "the faded-out room track resumes";
  EXPECT_NE(Fade(0).flags & SND_MUSIC_REOPEN, 0u);
  EXPECT_EQ(Fade(0).target, 59);
  EXPECT_EQ(BgmPlay(0, 0, BGM_RESUME, 0, 0), -1) << "it already plays";
  // These are the other twenty frames of the fade-out. After them the flag is cleared and the
  // 60-frame fade-in is about to run.
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_TRUE(BgmStream(0).IsPlaying());
  EXPECT_EQ(Fade(0).flags, 0u);
  EXPECT_EQ(Fade(0).total, 60) << "a resumed track fades in over 60 frames";
  EXPECT_EQ(FramesUntilSteady(0), 60);
  EXPECT_EQ(Fade(0).currentVolume, 59);
}

TEST_F(BgmTest, MasterVolumesScaleEveryEntryAndControlUsesTheEventMaster) {
  BgmPlay(0, 0, BGM_START, 0, 0);
  Frame();
  Frame();
  EXPECT_EQ(BgmSetMasterVolume(BGM_MASTER_ROOM, 33), 1);
  EXPECT_EQ(BgmGetMasterVolume(BGM_MASTER_ROOM), 33);
  EXPECT_EQ(FramesUntilSteady(0), 30);
  // 75 x 33 / 127 truncates to 19, reached over 30 frames.
  EXPECT_EQ(Fade(0).currentVolume, 75 * 33 / 127);
  EXPECT_EQ(BgmControl(0, BGM_FADE, 0, 100), 1);
  // The event master was left at 100, giving 78. The room master of 33 would have given 25, so the
  // two cannot be confused although the entry holds a room track.
  EXPECT_EQ(Fade(0).target, 100 * 100 / 127) << "scaled with the event master";
  EXPECT_EQ(BgmSetMasterVolume(0x10000, 50), 0);
  EXPECT_EQ(BgmSetMasterVolume(0x3, 50), 0);
  EXPECT_EQ(BgmGetMasterVolume(7), 0xff);
}

TEST_F(BgmTest, AnOpenWithoutPlayWaitsAndAPlaceholderStaysOpeningUntilStopped) {
  EXPECT_EQ(BgmPlay(1, 0, BGM_OPEN, 0, 0), 0);
  EXPECT_EQ(Fade(0).startState, SND_START_WAITING);
  EXPECT_TRUE(BgmCheckState(0, BGM_STATE_OPENED));
  EXPECT_FALSE(BgmCheckState(0, BGM_STATE_PLAYS));
  Frame();
  EXPECT_EQ(g_SndWork.music[0].state, 1);
  // Playing a track that was opened before finds its entry again and answers 0 instead of taking a
  // second one.
  EXPECT_EQ(BgmPlay(1, 0, BGM_PLAY, 0, 120), 0);
  Frame();
  EXPECT_TRUE(BgmStream(0).IsPlaying());
  EXPECT_TRUE(BgmCheckState(0, BGM_STATE_PLAYS));
  // Event track 9 has no name: its channel stays opening and its entry stays until a stop.
  EXPECT_EQ(BgmPlay(1, 9, BGM_OPEN, 0, 0), 1);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(g_SndWork.music[1].state, 1);
  EXPECT_EQ(BgmStop(1), 1);
  EXPECT_EQ(g_SndWork.music[1].state, 0);
  EXPECT_EQ(BgmPlay(1, 281, BGM_START, 0, 0), -1) << "an index past the tables";
  EXPECT_EQ(BgmPlay(2, 0, BGM_START, 0, 0), -1);
}

TEST_F(BgmTest, AllThreeEntriesBusyRefuseAStart) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(BgmPlay(1, 20 + i, BGM_OPEN, 0, 0), i);
  EXPECT_EQ(BgmPlay(1, 30, BGM_START, 0, 0), -1);
  g_SystemWork->scriptFlags |= 0x100000u;
  EXPECT_EQ(BgmPlay(1, 31, BGM_STOP, 0, 0), -1) << "music off";
  // With the music-off flag set a stop is refused too: it answers 0 although entry 0 is taken.
  EXPECT_EQ(BgmStop(0), 0);
}

TEST_F(BgmTest, RoomMusicResumesOnlyWhenItsWordAsksAndFadesBackWhenFading) {
  g_SndWork.room.musicWords[0] = 0x8000u;  // valid, index 0, no resume
  BgmRoomResume();
  EXPECT_EQ(g_SndWork.music[0].state, 0);
  BgmRoomPlay(0, 0, 1);
  Frame();
  Frame();
  EXPECT_TRUE(BgmStream(0).IsPlaying());
  BgmRoomPlay(0, 0, 1);
  EXPECT_EQ(Fade(0).remaining, 0) << "a second play while it plays does nothing";
  BgmRoomStop(1);
  Frame();
  // The stop's fade is one frame old, so the play turns it round instead of opening the track
  // again. 90 frames are 3 seconds at 30 frames a second.
  BgmRoomPlay(0, 0, 1);
  EXPECT_EQ(g_SndWork.music[0].stopping, 0);
  EXPECT_EQ(Fade(0).total, 90) << "back to the base volume over 3 seconds";
  EXPECT_EQ(BgmRoomChannel(), 0);
}

TEST_F(BgmTest, LeavingARoomKeepsOnlyTheTrackTheNextRoomCarriesOn) {
  auto& next = TheWorld().records[0x101];
  next.assign(216, 0);
  // Compared with the 0x8000 used for a word without resume, this value adds the bit 0x4000. The
  // word must be in the next room's record before BgmCarryOver reads it.
  DwrStoreLE32(next.data() + SND_ROOM_RECORD_WORDS + 24, 0xC000u);  // keep room track 0
  g_SystemWork->nextRoom = 0x101;
  BgmPlay(0, 0, BGM_START, 0, 0);
  BgmPlay(1, 0, BGM_START, 0, 0);
  Frame();
  Frame();
  BgmCarryOver();
  EXPECT_EQ(g_SndWork.music[0].stopping, 0);
  EXPECT_EQ(g_SndWork.music[1].stopping, 1);
  EXPECT_EQ(Fade(1).total, 60) << "400 time units";
  // Game over also fades the track that the room change had spared.
  SndGameOver();
  EXPECT_EQ(g_SndWork.music[0].stopping, 1);
  EXPECT_EQ(Fade(0).total, 60);
}

TEST(BgmTables, LoopPointsAndBaseVolumes) {
  uint32_t frame = 0;
  EXPECT_TRUE(BgmLoopPoint("ogg\\Bgm\\BGM\\st001.ogg", &frame));
  EXPECT_EQ(frame, 557728u);
  EXPECT_TRUE(BgmLoopPoint("ogg\\Bgm\\BGM\\st077.ogg", &frame));
  EXPECT_EQ(frame, 67592u);
  EXPECT_FALSE(BgmLoopPoint("ogg\\Bgm\\BGM\\st002.ogg", &frame));
  EXPECT_FALSE(BgmLoopPoint("ogg\\bgm\\bgm\\st001.ogg", &frame)) << "matched exactly";
  EXPECT_EQ(BgmBaseVolume(0, 5), 90);
  EXPECT_EQ(BgmBaseVolume(0, 81), 0);
  EXPECT_EQ(BgmBaseVolume(1, 44), 125);
  EXPECT_EQ(BgmBaseVolume(1, 280), 120);
  // Index 280 is the last event track. Past it the volume is 0, and BgmPlay refuses the same index
  // with -1.
  EXPECT_EQ(BgmBaseVolume(1, 281), 0);
  EXPECT_EQ(BgmBaseVolume(2, 0), 0);
}

}  // namespace

}  // namespace sound_music_bgm_test
