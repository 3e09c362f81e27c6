// The read and seek callbacks of the Ogg reader: their arithmetic on memory streams, and vorbisfile
// reading and seeking a file encoded here through them.
#include "dwr/sound/dwr_ogg_callbacks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "dwr/sound/dwr_memory_stream.h"
#include "dwr/sound/sound_fixtures.h"

namespace dwr_sound_dwr_ogg_callbacks_test {

namespace {

// A stream that takes any position and records the last one, so the callback's own checks show.
class AnyPositionStream : public DwrStream {
 public:
  uint32_t Read(void*, uint32_t) override { return 0; }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  bool Seek(uint64_t position) override {
    ++seeks;
    position_ = position;
    return true;
  }
  uint64_t Tell() override { return position_; }
  // Together with the start position of 50, this fixes the sums the seek test works with: offsets
  // count from 50 for SEEK_CUR and from 100 for SEEK_END.
  uint64_t GetSize() override { return 100; }
  int seeks = 0;

 private:
  uint64_t position_ = 50;
};

TEST(DwrOggRead, AnswersBytesNotItemsAndShortCountsAtTheEnd) {
  std::vector<uint8_t> block(1000);
  // Byte i holds i modulo 256, so a wrong offset shows in the value; byte 999 holds 231.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
  DwrMemoryStream s;
  s.Attach(block.data(), static_cast<uint32_t>(block.size()));
  std::vector<uint8_t> out(4096);
  EXPECT_EQ(DwrOggRead(out.data(), 2, 10, &s), 20u) << "20 bytes, not 10 items";
  EXPECT_EQ(s.Tell(), 20u);
  EXPECT_EQ(out[19], 19);
  ASSERT_TRUE(s.Seek(970));
  // Only 1,000 - 970 = 30 bytes are left, whatever was asked for. The next read gives 0, which
  // vorbisfile takes as the end of the file.
  EXPECT_EQ(DwrOggRead(out.data(), 1, 4096, &s), 30u);
  EXPECT_EQ(out[29], static_cast<uint8_t>(999));
  EXPECT_EQ(DwrOggRead(out.data(), 1, 4096, &s), 0u);
}

TEST(DwrOggSeek, TargetsFromStartPositionAndEnd) {
  struct Case {
    int64_t offset;
    int whence;
    uint64_t from;
    int result;
    uint64_t at;
  } cases[] = {
      {-10, SEEK_END, 0, 0, 990},   // from the end
      {5, SEEK_CUR, 100, 0, 105},   // from the position
      {30, SEEK_SET, 700, 0, 30},   // from the start
      {0, 7, 400, 0, 400},          // any other whence stays put
      {2000, SEEK_SET, 10, -1, 10}, // past an attached block: refused
      {-30, SEEK_CUR, 20, -1, 20},  // before the start
  };
  std::vector<uint8_t> block(1000);
  for (const Case& c : cases) {
    DwrMemoryStream s;
    s.Attach(block.data(), static_cast<uint32_t>(block.size()));
    ASSERT_TRUE(s.Seek(c.from));
    EXPECT_EQ(DwrOggSeek(&s, c.offset, c.whence), c.result) << c.offset << " " << c.whence;
    // A refused target must leave the position where it was, or the next relative seek would start
    // from the wrong place.
    EXPECT_EQ(s.Tell(), c.at) << c.offset << " " << c.whence;
  }
}

TEST(DwrOggSeek, ATargetBeforeTheStartOrPastSixtyFourBitsNeverReachesTheStream) {
  AnyPositionStream s;
  // 50 - 51 is -1, which as an unsigned position would become a huge value; this stream would
  // accept it, so the callback has to catch it.
  EXPECT_EQ(DwrOggSeek(&s, -51, SEEK_CUR), -1);
  EXPECT_EQ(DwrOggSeek(&s, -1, SEEK_SET), -1);
  // 100 + INT64_MAX does not fit a signed 64-bit number, so the sum must be checked before it is
  // formed.
  EXPECT_EQ(DwrOggSeek(&s, INT64_MAX, SEEK_END), -1);
  EXPECT_EQ(s.seeks, 0);
  // The lowest target allowed, 50 - 50 = 0, does reach the stream.
  EXPECT_EQ(DwrOggSeek(&s, -50, SEEK_CUR), 0);
  EXPECT_EQ(s.Tell(), 0u);
}

TEST(DwrOggCallbacks, VorbisfileReadsAndSeeksAFileThroughThem) {
  constexpr long kRate = 22050;
  constexpr size_t kFrames = 22050;
  const std::string file = sound_test::Ogg(sound_test::Tone(kFrames, 1, 440.0, kRate), 1, kRate);
  ASSERT_FALSE(file.empty());
  DwrMemoryStream memory;
  // Attaching copies nothing, so the string must outlive the stream. The cast drops const, which
  // holds because decoding only reads.
  memory.Attach(const_cast<char*>(file.data()), static_cast<uint32_t>(file.size()));

  OggVorbis_File vf;
  // Converted to the base pointer first, because vorbisfile keeps it as a void pointer and hands
  // it back to the callbacks without its type.
  ASSERT_EQ(ov_open_callbacks(static_cast<DwrStream*>(&memory), &vf, nullptr, 0, DwrOggCallbacks), 0);
  ASSERT_TRUE(ov_seekable(&vf)) << "the seek callback works";
  EXPECT_EQ(ov_pcm_total(&vf, -1), static_cast<ogg_int64_t>(kFrames));
  EXPECT_GT(ov_time_total(&vf, -1), 0.99);

  // ov_read returns as little as one packet's worth, so it is called until the buffer is full.
  // Zero (the end) or a negative value (an error) stops the loop, and the short count shows it to
  // the caller.
  auto readAll = [&vf](std::vector<char>& out) {
    size_t done = 0;
    int link = 0;
    while (done < out.size()) {
      const long got = ov_read(&vf, out.data() + done, static_cast<int>(out.size() - done), 0, 2, 1, &link);
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  };
  std::vector<char> all(kFrames * 2);
  ASSERT_EQ(readAll(all), all.size());
  // Back into the middle: the same samples again.
  ASSERT_EQ(ov_pcm_seek(&vf, 10000), 0);
  EXPECT_EQ(ov_pcm_tell(&vf), 10000);
  std::vector<char> again(2048);
  ASSERT_EQ(readAll(again), again.size());
  // One channel of 16-bit samples makes two bytes a frame, so frame 10,000 starts at byte 20,000
  // of the full decode.
  EXPECT_EQ(std::memcmp(again.data(), all.data() + 10000 * 2, again.size()), 0);

  ov_clear(&vf);
  EXPECT_EQ(memory.Data(), reinterpret_cast<const uint8_t*>(file.data())) << "the stream is left to its owner";
  EXPECT_EQ(DwrOggTell(&memory), static_cast<long>(memory.Tell()));
}

}  // namespace

}  // namespace dwr_sound_dwr_ogg_callbacks_test
