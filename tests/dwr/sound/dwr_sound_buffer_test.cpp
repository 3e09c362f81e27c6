/*
 * Follows sound data from a file's bytes to audible buffers. The first tests feed hand-built WAV
 * images to the parser, checking both the refusals and the sizes it settles on. The fixture tests
 * then load WAV and Ogg files through a sound buffer with duplicates and watch playback on a
 * recording device, which moves only when a test renders frames. The last two decode a chained Ogg
 * file directly and repeat the basic calls with the device released.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/sound/dwr_memory_stream.h"
#include "dwr/sound/dwr_ogg.h"
#include "dwr/sound/dwr_sound_buffer.h"
#include "dwr/sound/dwr_wav.h"
#include "dwr/sound/sound_fixtures.h"

namespace dwr_sound_dwr_sound_buffer_test {

namespace {

using namespace sound_test;

// The member order matters: the base scope takes its root from the tree, so the tree must be built
// first and destroyed after it. Sound buffers are locals of the tests and so are gone before the
// device.
class SoundBufferTest : public ::testing::Test {
 protected:
  DwrTempTree tree_;
  DwrBaseScope base_{tree_.Root()};
  RecordingDevice device_;
};

TEST(DwrWav, BrokenFilesAreRefusedWithWhatIsWrong) {
  const std::string fmt = Chunk("fmt ", FmtData(1, 2, 44100, 16));
  const std::string data = Chunk("data", Samples(Ramp(8)));
  struct Case {
    const char* what;
    std::string file;
    const char* fault;
  } cases[] = {
      {"short", "RIFF", "shorter than a RIFF header"},
      {"not riff", "RIFX" + std::string(8, '\0') + fmt + data, "not a RIFF WAVE file"},
      {"not wave", Riff(fmt + data).replace(8, 4, "AVI "), "not a RIFF WAVE file"},
      {"riff size too small", Riff(fmt + data, 4), "the RIFF size leaves no room for chunks"},
      {"no fmt", Riff(data), "no \"fmt \" chunk"},
      {"no data", Riff(fmt), "no \"data\" chunk"},
      {"short fmt", Riff(Chunk("fmt ", FmtData(1, 2, 44100, 16, 14)) + data), "shorter than 16 bytes"},
      {"fmt past the end", Riff(Chunk("fmt ", FmtData(1, 2, 44100, 16, 16), 16).substr(0, 12)), "no \"data\" chunk"},
      {"float", Riff(Chunk("fmt ", FmtData(3, 2, 44100, 32)) + data), "not PCM (format tag 3)"},
      {"24 bits", Riff(Chunk("fmt ", FmtData(1, 2, 44100, 24)) + data), "unsupported PCM layout"},
      {"32 bits", Riff(Chunk("fmt ", FmtData(1, 2, 44100, 32)) + data), "unsupported PCM layout"},
      {"extensible", Riff(Chunk("fmt ", FmtData(0xFFFE, 2, 44100, 16, 40)) + data), "not PCM (format tag 65534)"},
      {"less than a frame", Riff(fmt + Chunk("data", "abc")), "no sample data"},
      {"6 channels", Riff(Chunk("fmt ", FmtData(1, 6, 44100, 16)) + data), "unsupported PCM layout"},
      {"empty data", Riff(fmt + Chunk("data", "")), "no sample data"},
      {"a chunk past the end", Riff(fmt + Chunk("LIST", "", 0xFFFFFFF0u) + data), "no \"data\" chunk"},
      {"data past the end", Riff(fmt + Chunk("data", "", 100)), "no sample data"},
  };
  for (const Case& c : cases) {
    DwrWavInfo info;
    std::string error;
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.file.data());
    EXPECT_FALSE(DwrWavParse(bytes, c.file.size(), &info, &error)) << c.what;
    // Looks for the fault as a part of the message, so the text around it may change without
    // breaking the test.
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
  }
}

TEST(DwrWav, TheWalkIsBoundedByTheFileAndTheDataCutToWholeFrames) {
  const std::string fmt = Chunk("fmt ", FmtData(1, 2, 22050, 16));
  // The chunk declares 1,000 bytes but the file ends after 37 of them. The parser has to take the
  // smaller number and then round down to frames of 4 bytes.
  std::string file = Riff(fmt + Chunk("data", Samples(Ramp(10)).substr(0, 37), 1000));
  DwrWavInfo info;
  std::string error;
  ASSERT_TRUE(DwrWavParse(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &info, &error)) << error;
  EXPECT_EQ(info.dataSize, 36u) << "1,000 declared, 37 there, 9 whole frames";
  EXPECT_EQ(info.format.samplesPerSec, 22050u);
  // The last of each chunk counts for a file read whole, the first for a stream.
  file = Riff(Chunk("fmt ", FmtData(1, 1, 8000, 16)) + Chunk("data", Samples(Ramp(4, 1))) + fmt +
              Chunk("data", Samples(Ramp(6))));
  ASSERT_TRUE(DwrWavParse(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &info, &error));
  EXPECT_EQ(info.format.channels, 2);
  // The second data chunk has 6 stereo frames of 4 bytes, 24 in all; the first one, 4 mono frames,
  // would have given 8.
  EXPECT_EQ(info.dataSize, 24u);
}

TEST(DwrWav, AnOddChunkIsFollowedByItsPadByteOrByTheNextChunkDirectly) {
  const std::string fmt = Chunk("fmt ", FmtData(1, 1, 8000, 16));
  const std::string data = Chunk("data", Samples(Ramp(5, 1)));
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"padded", Riff(Chunk("LIST", "abc") + '\0' + fmt + data)},
      {"padded after fmt", Riff(Chunk("fmt ", FmtData(1, 1, 8000, 16, 17)) + '\0' + data)},
      {"not padded", Riff(Chunk("LIST", "abc") + fmt + data)},
  };
  for (const auto& c : cases) {
    DwrWavInfo info;
    std::string error;
    ASSERT_TRUE(DwrWavParse(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), &info, &error))
        << c.what << ": " << error;
    EXPECT_EQ(info.dataSize, 10u) << c.what;
    EXPECT_EQ(info.format.samplesPerSec, 8000u) << c.what;
    // Compares the bytes at the offset found, since taking a pad byte for data, or a chunk's first
    // letter for padding, would shift the start by one.
    EXPECT_EQ(c.file.substr(info.dataOffset, 10), Samples(Ramp(5, 1))) << c.what;
    DwrMemoryStream stream;
    stream.Attach(reinterpret_cast<uint8_t*>(const_cast<char*>(c.file.data())), static_cast<uint32_t>(c.file.size()));
    // The stream parser walks the chunks separately from the in-memory one, so the same padding
    // cases are run through it.
    ASSERT_TRUE(DwrWavParseStream(stream, &info, &error)) << c.what << ": " << error;
    EXPECT_EQ(info.dataSize, 10u) << c.what;
  }
}

TEST_F(SoundBufferTest, AWavFileLoadsIntoABufferAndItsDuplicatesPlayInTurn) {
  tree_.File("s/a.wav", Wav(Ramp(100)));
  DwrSoundBuffer b;
  EXPECT_FALSE(b.SetDuplicateCount(5)) << "no PCM yet: the buffers cannot be made, but their count is kept";
  ASSERT_TRUE(b.LoadFile("s\\A.WAV")) << b.LastError();
  EXPECT_EQ(b.Format().channels, 2);
  // 100 stereo frames of 16-bit samples take 4 bytes each. The count of five set before the load
  // takes effect here, when there is PCM to make the buffers from.
  EXPECT_EQ(b.PcmSize(), 400u);
  ASSERT_EQ(b.BufferCount(), 5);
  // Each call picks the next buffer, so five plays overlap instead of cutting one another off.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.Play(), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.IsPlayingOne(i), 1);
  // Moves the play position off zero, to 10 frames × 4 bytes = 40, so that the restart by the
  // sixth play can be seen.
  device_.Render(10);
  uint32_t before = 0, after = 0;
  b.Buffer(0)->GetCurrentPosition(&before, nullptr);
  EXPECT_EQ(b.Play(), 1) << "the sixth play";
  b.Buffer(0)->GetCurrentPosition(&after, nullptr);
  EXPECT_EQ(before, 40u);
  EXPECT_EQ(after, 0u) << "reuses and restarts the first buffer";
  b.Stop();
  EXPECT_EQ(b.IsPlaying(), 0);
}

TEST_F(SoundBufferTest, PercentVolumePanAndFrequencyReachEveryBuffer) {
  tree_.File("a.wav", Wav(Ramp(100)));
  DwrSoundBuffer b;
  ASSERT_TRUE(b.LoadFile("a.wav"));
  b.SetDuplicateCount(2);
  struct Case {
    int percent;
    // The device takes hundredths of a decibel: 50 percent is 20·log10(0.5), about -6.02 dB, hence
    // -602, and 10 percent is -20 dB. Zero has no logarithm and gets the floor of -10000; values
    // outside 0 to 100 are clamped.
    int32_t hundredths;
  } cases[] = {{50, -602}, {0, -10000}, {-5, -10000}, {100, 0}, {150, 0}, {10, -2000}};
  for (const Case& c : cases) {
    EXPECT_EQ(DwrSoundBuffer::PercentToHundredths(c.percent), c.hundredths) << c.percent;
    EXPECT_EQ(b.SetVolume(c.percent), 1);
    // Starts at a value no case expects, so a getter that writes nothing is noticed.
    int32_t v = 1;
    // Reads the duplicate and not the first buffer, because a setting applied to the first alone
    // would go unnoticed there.
    b.Buffer(1)->GetVolume(&v);
    EXPECT_EQ(v, c.hundredths);
  }
  EXPECT_EQ(b.SetPan(-20000), 0) << "refused by the device";
  EXPECT_EQ(b.SetFrequency(22050), 1);
  uint32_t hz = 0;
  b.Buffer(1)->GetFrequency(&hz);
  EXPECT_EQ(hz, 22050u);
}

TEST_F(SoundBufferTest, PauseMarksWhatWasPlayingAndResumePlaysOnlyThat) {
  tree_.File("a.wav", Wav(Ramp(1000)));
  DwrSoundBuffer b;
  ASSERT_TRUE(b.LoadFile("a.wav"));
  b.SetDuplicateCount(3);
  b.PlayOne(0);
  b.PlayOne(2);
  device_.Render(5);
  // Goes past the wrapper to the device buffer, so Pause has to judge by the buffer's actual state
  // and not by an earlier PlayOne.
  b.Buffer(2)->Stop();
  b.Buffer(2)->SetCurrentPosition(0);  // stopped at the start: not marked
  EXPECT_EQ(b.Pause(), 1);
  EXPECT_EQ(b.IsPlaying(), 0);
  EXPECT_EQ(b.Resume(), 1);
  EXPECT_EQ(b.IsPlayingOne(0), 1);
  // Buffer 1 was never started. Resume must not play it, nor buffer 2, which was stopped and
  // rewound before the pause.
  EXPECT_EQ(b.IsPlayingOne(1), 0);
  EXPECT_EQ(b.IsPlayingOne(2), 0);
  // A buffer lost while paused is restored when it resumes.
  EXPECT_EQ(b.Pause(), 1);
  // Losing the buffers between Pause and Resume checks that the paused mark survives the loss.
  DwrSoundHost()->LoseAll();
  EXPECT_EQ(b.Resume(), 1);
  EXPECT_EQ(b.IsPlayingOne(0), 1);
}

TEST_F(SoundBufferTest, APlayOnALostBufferRestoresAndRefillsIt) {
  // The ramp starts at 1000 and not at 0, so refilled data can be told from silence in the first
  // rendered sample.
  tree_.File("a.wav", Wav(Ramp(100, 2, 1000)));
  DwrSoundBuffer b;
  ASSERT_TRUE(b.LoadFile("a.wav"));
  DwrSoundHost()->LoseAll();
  EXPECT_EQ(b.Play(), 1);
  EXPECT_EQ(device_.Render(1)[0], 1000) << "the data were copied in again";
}

TEST_F(SoundBufferTest, OggFilesDecodeWholeAndBrokenOnesAreRefused) {
  const std::vector<int16_t> tone = Tone(22050, 1, 440, 22050);
  const std::string ogg = Ogg(tone, 1, 22050);
  ASSERT_FALSE(ogg.empty());
  tree_.File("ogg/m.ogg", ogg);
  DwrSoundBuffer b;
  ASSERT_TRUE(b.LoadFile("ogg\\m.ogg")) << b.LastError();
  EXPECT_EQ(b.Format().blockAlign, 2);
  EXPECT_EQ(b.Format().avgBytesPerSec, 44100u);
  // Mono 16-bit sound has 2 bytes a frame, and the size must match the encoded length exactly,
  // with no padding left from the last Vorbis block.
  EXPECT_EQ(b.PcmSize(), 22050u * 2);
  struct Case {
    const char* what;
    std::string file;
    const char* fault;
  } cases[] = {
      {"garbage", std::string(4096, 'x'), "not an Ogg Vorbis file"},
      {"headers only", ogg.substr(0, 200), "not an Ogg Vorbis file"},
      {"wav named ogg", Wav(Ramp(10)), "not an Ogg Vorbis file"},
      {"six channels", Ogg(Tone(4096, 6, 440, 22050), 6, 22050), "unsupported channel count"},
  };
  for (const Case& c : cases) {
    // Every case overwrites the same file, and a fresh buffer is used so that no error or refusal
    // carries over from the case before.
    tree_.File("bad.ogg", c.file);
    DwrSoundBuffer bad;
    EXPECT_FALSE(bad.LoadFile("bad.ogg")) << c.what;
    // This flag tells a file that was read and rejected from one that could not be opened; the
    // missing file below sets an error without it.
    EXPECT_TRUE(bad.LastLoadRefused()) << c.what;
    EXPECT_NE(bad.LastError().find(c.fault), std::string::npos) << c.what << ": " << bad.LastError();
  }
  DwrSoundBuffer missing;
  EXPECT_FALSE(missing.LoadFile("none.ogg"));
  EXPECT_FALSE(missing.LastLoadRefused());
}

// A chained file: a short first link (one audio page, as short effects are) and a longer second one.
TEST(DwrOggDecode, AChainedFileDecodesEveryLinkFromItsFirstSample) {
  const std::vector<int16_t> first = Tone(1500, 1, 440, 44100), second = Tone(30000, 1, 220, 44100);
  const std::string one = Ogg(first, 1, 44100, 1);
  const std::string chained = one + Ogg(second, 1, 44100, 2);
  std::vector<uint8_t> alone, pcm;
  host::WaveFormat format;
  std::string error;
  // Vorbis is lossy, so the decoded samples cannot be compared with the source tone. The first
  // link decoded alone serves as the reference instead.
  ASSERT_TRUE(DwrOggDecode(reinterpret_cast<const uint8_t*>(one.data()), static_cast<uint32_t>(one.size()), &alone,
                           &format, &error)) << error;
  ASSERT_TRUE(DwrOggDecode(reinterpret_cast<const uint8_t*>(chained.data()), static_cast<uint32_t>(chained.size()),
                           &pcm, &format, &error)) << error;
  // (1,500 + 30,000) samples × 2 bytes = 63,000; a decoder that stopped at the first link would
  // give 3,000.
  EXPECT_EQ(pcm.size(), (first.size() + second.size()) * 2);
  // Must stop the test when the output is too short, as std::equal below reads as many bytes from
  // pcm as alone holds.
  ASSERT_GE(pcm.size(), alone.size());
  EXPECT_TRUE(std::equal(alone.begin(), alone.end(), pcm.begin())) << "the first link comes first";
}

TEST(DwrSoundBufferNoDevice, EveryLoadAndPlayAnswersZero) {
  // Releases the device before anything is loaded. The WAV file itself is valid, so the zeros
  // below come from the lack of a device and not from the data.
  DwrTheSoundDevice().ReleaseDevice();
  DwrTempTree tree;
  DwrBaseScope base(tree.Root());
  tree.File("a.wav", Wav(Ramp(10)));
  DwrSoundBuffer b;
  EXPECT_FALSE(b.LoadFile("a.wav"));
  EXPECT_EQ(b.Play(), 0);
  EXPECT_FALSE(b.SetDuplicateCount(3));
}

}  // namespace

}  // namespace dwr_sound_dwr_sound_buffer_test
