// The sound system's start-up: the room sound table and, after it, the memory-card screen data.
#include <gtest/gtest.h>

#include <string>

#include "prog/runtime/reader/dvd.h"
#include "sound/sound_fixture.h"

namespace sound_work_snd_system_test {

namespace {

using namespace sound_test;

// Starts the sound system on files in a temporary data folder, checking where the card screen data
// land behind tables of two sizes, then what a start without the card file leaves and reports.
class SndSystemTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    DvdInit();
  }
};

TEST_F(SndSystemTest, TheCardScreenDataFollowTheRoomSoundTableAtTheNext32ByteBoundary) {
  const std::string card = "card screen data";
  tree_.File("etc/memcard.dat", card);
  const uint8_t* after[2] = {};
  const uint32_t tableSizes[2] = {12, 40};
  for (int i = 0; i < 2; ++i) {
    tree_.File("bgm/bgmtbl.dat", std::string(tableSizes[i], '\0'));
    SndInit();
    EXPECT_EQ(BgmTableData().size(), tableSizes[i]);
    uint32_t size = 0;
    after[i] = SndCardScreenData(&size);
    ASSERT_NE(after[i], nullptr);
    EXPECT_EQ(size, card.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(after[i]), size), card);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(after[i]) % 32, 0u);
  }
  // The difference means something only if both starts put the table at the same address; the data
  // then move from offset 32 to 64.
  EXPECT_EQ(after[1] - after[0], 32) << "12 bytes round up to 32, 40 to 64";
  std::remove(tree_.Host("etc/memcard.dat").c_str());
  testing::internal::CaptureStderr();
  SndInit();
  const std::string said = testing::internal::GetCapturedStderr();
  // Starts nonzero so that the 0 expected below must have been written by the call that returns
  // null.
  uint32_t size = 7;
  EXPECT_EQ(SndCardScreenData(&size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_NE(said.find("memcard.dat: the file could not be opened"), std::string::npos) << said;
}

}  // namespace

}  // namespace sound_work_snd_system_test
