#include "prog/runtime/card/card.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "console/c_task.h"
#include "console/lib_eekernel.h"
#include "console/mc_fault_ops.h"
#include "console/sys_memory.h"
#include "dwr/dwr_temp_tree.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/entry/dwr_window.h"
#include "dwr/files/dwr_stream.h"
#include "dwr/render/dwr_device.h"
#include "host/host.h"
#include "null_platform.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/game/boot/main.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/runtime/states/snapshot.h"
#include "prog/scenario/event/evt_task.h"

namespace runtime_card_card_test {

namespace {

constexpr uint64_t kConfirm = 0x80000000u;
constexpr uint64_t kCancel = 0x40000000u;
constexpr uint64_t kUp = 0x1000000u;
constexpr uint64_t kDown = 0x2000000u;

std::vector<int> g_messages;
void RecordMessage(int message) { g_messages.push_back(message); }

uint32_t SlotOffset(int n) { return MC_SLOT_FILE_OFFSET + (n - 1) * MC_SLOT_FILE_SIZE; }

// Boots the game once (null platform, a base directory of its own) and drives the card screens frame
// by frame: the reader's service and one task pass, with the pad words set by the test.
class CardScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new DwrTempTree();
    savedBase_ = DwrGetBaseDirectory();
    DwrSetBaseDirectory(tree_->Root());
    NullPlatformUp(NULL_PLATFORM_DEVICE);
    SysPs2MemoryInit();
    MemSystemClear();
    GameBoot();
    TaskKill(1);  // each test starts its own card task
    GameResetInit();
    GameSnapshotCreate();
    CardMessageHookSet(RecordMessage);
  }
  static void TearDownTestSuite() {
    CardMessageHookSet(nullptr);
    TaskSchedulerShutdown();
    NullPlatformDown();
    DwrSetBaseDirectory(savedBase_);
    delete tree_;
  }
  void SetUp() override {
    ::unlink(tree_->Host("SaveData.dat").c_str());
    ResetCard();
    SystemWork& sw = *g_SystemWork;
    std::memset(static_cast<void*>(&sw.game), 0, sizeof sw.game);
    sw.saveKind = 0;
    sw.sysFlags = 0;
    sw.game.currentRoom = 0x105;
    sw.game.difficultyMode = 5;
    sw.game.money = 1234;
    sw.game.playTime = 3723;
    ShopStockReset();
    g_messages.clear();
  }
  void TearDown() override { McFaultOps::Remove(); }

  // A fresh boot's view of the card: the image read again and the manager's check started.
  static void ResetCard() {
    McLoadImage();
    CardServiceInit();
  }
  static void Frame(uint64_t trg = 0, uint64_t rep = 0) {
    g_PadWork.TRG = trg;
    g_PadWork.REP = rep;
    DvdService();
    TaskRunFrame();
    g_PadWork.TRG = g_PadWork.REP = 0;
  }
  static uint8_t Phase() { return CardScreenCurrent() ? CardScreenCurrent()->phase : 0xFF; }
  // Frames until the screen reaches the phase (or ends); the number of frames run.
  static int RunTo(uint8_t phase, int limit = 400) {
    int frames = 0;
    while (CardScreenRunning() && Phase() != phase && frames < limit) {
      Frame();
      ++frames;
    }
    return frames;
  }
  static int RunToEnd(int limit = 400) {
    int frames = 0;
    while (CardScreenRunning() && frames < limit) {
      Frame();
      ++frames;
    }
    return frames;
  }
  // Opens a screen; in load and save mode moves the cursor by `moves` (up when negative) and picks.
  static void Screen(uint32_t mode, int moves = 0) {
    TaskCreate(1, CardScreenTask, mode);
    Frame();
    if (mode == CARD_MODE_BOOT) return;
    ASSERT_EQ(RunTo(CARD_PHASE_SELECT) < 400, true);
    for (int i = 0; i < (moves < 0 ? -moves : moves); ++i) Frame(0, moves < 0 ? kUp : kDown);
    Frame(kConfirm);
  }
  // The boot check from its task to its end; the frames it took.
  static int Boot() {
    g_ResetKeepRecord->cardCheckDone = 0;
    TaskCreate(1, CardBootTask, 0);
    int frames = 0;
    while (g_ResetKeepRecord->cardCheckDone != 1 && frames < 400) {
      Frame();
      ++frames;
    }
    RunToEnd();
    return frames;
  }
  static void Save(int moves = 0) {
    Screen(CARD_MODE_SAVE, moves);
    RunToEnd();
  }
  static std::string SaveFile() { return tree_->Read("SaveData.dat"); }
  static std::vector<uint8_t> SnapshotBytes() {
    const auto* p = reinterpret_cast<const uint8_t*>(g_GameSnapshot);
    return {p, p + g_GameSnapshot->size};
  }
  static bool Saw(int message) {
    for (int m : g_messages) {
      if (m == message) return true;
    }
    return false;
  }

  static inline DwrTempTree* tree_ = nullptr;
  static inline std::string savedBase_;
};

TEST_F(CardScreens, TheBootCheckOffersTheSystemDataAndWritesTheFile) {
  ASSERT_FALSE(tree_->Exists("SaveData.dat"));
  g_OptionWork->progressBits = 0x80000000u;
  EXPECT_LT(Boot(), 16) << "the soft reset waits for the boot check";
  EXPECT_TRUE(Saw(5));  // the creation question
  const std::string file = SaveFile();
  ASSERT_EQ(file.size(), MC_IMAGE_SIZE);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  EXPECT_EQ(DwrLoadLE32(bytes), SYSTEM_FILE_SIZE);
  EXPECT_TRUE(SystemFileOk(bytes + MC_SYSTEM_FILE_OFFSET));
  EXPECT_EQ(DwrLoadLE32(bytes + MC_SYSTEM_FILE_OFFSET + SYSTEM_FILE_AT_PROGRESS), 0x80000000u);

  // The next boot reads it back: the progress bits come from the card.
  g_OptionWork->progressBits = 0;
  ResetCard();
  g_messages.clear();
  EXPECT_LT(Boot(), 16);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(g_OptionWork->progressBits, 0x80000000u);
  EXPECT_TRUE(g_SystemWork->saveKind & GAME_MODE_SYSTEM_READ);
}

TEST_F(CardScreens, ADamagedSystemFileIsReportedAndCreatedAnew) {
  std::string image(MC_IMAGE_SIZE, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(image.data());
  DwrStoreLE32(bytes, SYSTEM_FILE_SIZE);
  DwrStoreLE32(bytes + MC_SYSTEM_FILE_OFFSET + SYSTEM_FILE_AT_PROGRESS, 0x40000000u);  // CRC left wrong
  tree_->File("SaveData.dat", image);
  ResetCard();
  g_OptionWork->progressBits = 0x1u;
  Boot();
  EXPECT_EQ(g_messages, (std::vector<int>{37, 5}));
  EXPECT_EQ(g_OptionWork->progressBits, 0x1u);  // nothing taken from the bad file
  const std::string file = SaveFile();
  ASSERT_EQ(file.size(), MC_IMAGE_SIZE);
  EXPECT_TRUE(SystemFileOk(reinterpret_cast<const uint8_t*>(file.data()) + MC_SYSTEM_FILE_OFFSET));
}

TEST_F(CardScreens, ASaveWritesAVerifiedSlotThenTheSystemFile) {
  McFaultOps::Install();
  g_ShopStock.rapport = 77;
  Save();
  EXPECT_EQ(McFaultOps::callsOf[McFaultOps::kRename], 2);  // the slot file, then the system file
  EXPECT_TRUE(Saw(12));

  const std::string file = SaveFile();
  ASSERT_EQ(file.size(), 846868u);
  const auto* image = reinterpret_cast<const uint8_t*>(file.data());
  EXPECT_EQ(DwrLoadLE32(image + 4), SAVE_SLOT_SIZE);
  const uint8_t* slot = image + SlotOffset(1);
  const char* why = nullptr;
  EXPECT_EQ(SaveSlotJudge(slot, SAVE_SLOT_SIZE, &why), 0) << why;
  EXPECT_EQ(DwrLoadLE32(slot + 4), SAVE_SLOT_VERSION);
  EXPECT_EQ(DwrLoadLE32(slot + 8), SAVE_KIND_ORDINARY);
  EXPECT_EQ(DwrLoadLE16(slot + SLOT_AT_SAVE_COUNT), 1);
  EXPECT_EQ(DwrLoadLE16(slot + SLOT_AT_ROOM), 0x105);
  EXPECT_EQ(slot[SLOT_AT_DIFFICULTY_COPY], 5);
  EXPECT_EQ(DwrLoadLE32(slot + SLOT_AT_SNAPSHOT_KIND), 1u);
  EXPECT_EQ(std::memcmp(slot + 41560, &g_ShopStock, sizeof g_ShopStock), 0);
  EXPECT_TRUE(SystemFileOk(image + MC_SYSTEM_FILE_OFFSET));
  EXPECT_EQ(McLastSlotGet(), 0u);
  EXPECT_EQ(g_SystemWork->game.saveCount, 1);
}

TEST_F(CardScreens, TheCursorWrapsAndStartsOnTheSlotSavedLast) {
  Save(-1);  // up from slot 1: slot 20
  ASSERT_EQ(McFileTable()[20].currentSize, static_cast<int32_t>(SAVE_SLOT_SIZE));
  EXPECT_EQ(McLastSlotGet(), 19u);
  Save(1);  // the cursor starts on slot 20; down: slot 1
  EXPECT_EQ(McFileTable()[1].currentSize, static_cast<int32_t>(SAVE_SLOT_SIZE));
  EXPECT_EQ(McLastSlotGet(), 0u);
  EXPECT_EQ(g_SystemWork->game.saveCount, 2);
}

TEST_F(CardScreens, ALoadRestoresTheSnapshotByteForByte) {
  g_ShopStock.discount = 15;
  g_SystemWork->game.totalKills = 321;
  Save();
  const std::vector<uint8_t> saved = SnapshotBytes();
  const SystemWorkGame savedGame = g_SystemWork->game;

  // The game moves on; the card is read anew as after a restart.
  g_SystemWork->game.totalKills = 999;
  g_SystemWork->game.currentRoom = 0x310;
  g_ShopStock.discount = 0;
  GameSnapshotSave(g_GameSnapshot, -1);
  ResetCard();
  Screen(CARD_MODE_LOAD);
  RunToEnd();

  EXPECT_TRUE(g_SystemWork->saveKind & GAME_MODE_LOADED);
  // The load asks for the player's modules again (the costume is chosen anew): that request bit is
  // the one difference.
  ASSERT_TRUE(g_SystemWork->game.playerSet & 1u);
  g_SystemWork->game.playerSet &= static_cast<uint16_t>(~1u);
  GameSnapshotGamePart(g_GameSnapshot)->playerSet &= static_cast<uint16_t>(~1u);
  const std::vector<uint8_t> loaded = SnapshotBytes();
  ASSERT_EQ(loaded.size(), saved.size());
  for (size_t i = 0; i < loaded.size(); ++i) ASSERT_EQ(loaded[i], saved[i]) << "snapshot byte " << i;
  const auto* game = reinterpret_cast<const uint8_t*>(&g_SystemWork->game);
  const auto* want = reinterpret_cast<const uint8_t*>(&savedGame);
  for (size_t i = 0; i < sizeof savedGame; ++i) ASSERT_EQ(game[i], want[i]) << "game part byte " << i;
  EXPECT_EQ(g_ShopStock.discount, 15);
  EXPECT_FALSE(g_SystemWork->sysFlags & 0x200u);  // the access is over
}

// The slot's difficulty copy (byte 30) lies over the game part's loaded-list byte: a save leaves the
// live list alone, and a load takes the saved room's list (room 0x310 uses list 6), not the copy.
TEST_F(CardScreens, TheLoadedEnemyListSurvivesTheDifficultyCopy) {
  SystemWorkGame& g = g_SystemWork->game;
  g.currentRoom = 0x310;
  g.enemySetList = 6;
  g.enemyKillBits[6 * 8] = 0x80000000u;  // list 6's entry 0 was killed
  Save();
  EXPECT_EQ(g.enemySetList, 6);
  EXPECT_EQ(GameSnapshotGamePart(g_GameSnapshot)->enemySetList, 6);
  const std::string file = SaveFile();
  ASSERT_EQ(file.size(), MC_IMAGE_SIZE);
  const auto* slot = reinterpret_cast<const uint8_t*>(file.data()) + SlotOffset(1);
  EXPECT_EQ(slot[SLOT_AT_DIFFICULTY_COPY], 5);
  EXPECT_EQ(slot[SLOT_AT_DIFFICULTY], 5);

  g.enemySetList = -1;
  g.enemyKillBits[6 * 8] = 0;
  ResetCard();
  Screen(CARD_MODE_LOAD);
  RunToEnd();
  ASSERT_TRUE(g_SystemWork->saveKind & GAME_MODE_LOADED);
  EXPECT_EQ(g.enemySetList, 6);
  EXPECT_EQ(GameSnapshotGamePart(g_GameSnapshot)->enemySetList, 6);
  EXPECT_TRUE(SceSetEntryKilled(0));  // the enemy killed before the save stays dead
}

// The music fades the card screens ask for, in seconds.
class MusicFades final : public RtSoundLeast {
 public:
  void BgmFadeOutAll(int seconds) override { fades.push_back(seconds); }
  std::vector<int> fades;
};

// The title's load screen: CardScreenStart waits in its own task for the screen to end; a game loaded
// fades the music out over two seconds, a screen left without loading leaves it playing.
TEST_F(CardScreens, TheTitlesLoadScreenReportsALoadedGameAndFadesItsMusic) {
  Save();
  for (const bool load : {true, false}) {
    SCOPED_TRACE(load);
    MusicFades music;
    RtSoundPortBind(&music);
    g_SystemWork->saveKind = 0;
    static int result = -1;
    result = -1;
    TaskCreate(0, [](uint32_t) {
      result = CardScreenStart();
      TaskExit();
    }, 0);
    Frame();
    Frame();
    ASSERT_TRUE(CardScreenRunning());
    ASSERT_LT(RunTo(CARD_PHASE_SELECT), 400);
    Frame(load ? kConfirm : kCancel);
    RunToEnd();
    for (int i = 0; i < 3 && result < 0; ++i) Frame();
    RtSoundPortBind(nullptr);
    EXPECT_EQ(result, load ? 1 : 0);
    EXPECT_EQ(music.fades, load ? std::vector<int>{2} : std::vector<int>{});
  }
}

// One flipped byte of a stored slot: never loaded, reported as damaged (message 22).
TEST_F(CardScreens, AFlippedByteMarksTheSlotDamagedAndIsNeverLoaded) {
  Save();
  const std::string good = SaveFile();
  struct Case {
    uint32_t at;
    bool listShowsIt;  // the header CRC covers bytes 4 ... 31
  };
  for (const Case c : {Case{4, true}, Case{31, true}, Case{32, false}, Case{20000, false}, Case{42331, false},
                       Case{0, true}}) {
    std::string bad = good;
    bad[SlotOffset(1) + c.at] ^= 0x40;
    tree_->File("SaveData.dat", bad);
    ResetCard();
    g_SystemWork->game.totalKills = 4242;
    g_SystemWork->saveKind = 0;
    g_messages.clear();
    Screen(CARD_MODE_LOAD);
    ASSERT_EQ(RunTo(CARD_PHASE_DAMAGED) < 400, true) << c.at;
    EXPECT_EQ(CardScreenCurrent()->error, CARD_ERR_DAMAGED) << c.at;
    Frame();
    EXPECT_TRUE(Saw(22)) << c.at;
    EXPECT_EQ((CardSlotList()[0].state & SLOT_DAMAGED) != 0, true) << c.at;
    // Back at the selection: leave.
    RunTo(CARD_PHASE_SELECT);
    Frame(0x40000000u);
    RunToEnd();
    EXPECT_FALSE(g_SystemWork->saveKind & GAME_MODE_LOADED) << c.at;
    EXPECT_EQ(g_SystemWork->game.totalKills, 4242u) << c.at;
  }
}

TEST_F(CardScreens, AFailedWriteShowsSaveFailedAndKeepsTheOldSave) {
  Save();
  const std::string before = SaveFile();
  McFaultOps::Install();
  McFaultOps::failKind = McFaultOps::kWrite;
  McFaultOps::error = ENOSPC;
  g_SystemWork->game.money = 99999;
  g_messages.clear();
  Screen(CARD_MODE_SAVE);
  ASSERT_EQ(RunTo(CARD_PHASE_ERROR) < 400, true);
  EXPECT_EQ(CardScreenCurrent()->error, CARD_ERR_SAVE_FAILED);
  Frame();
  EXPECT_TRUE(Saw(1));
  EXPECT_FALSE(Saw(12));
  McFaultOps::Remove();
  // The list is built again from the card: slot 1 still holds the old save.
  RunTo(CARD_PHASE_SELECT);
  Frame(0x40000000u);
  RunToEnd();
  EXPECT_EQ(SaveFile(), before);
  EXPECT_EQ(std::memcmp(McImage(), before.data(), MC_IMAGE_SIZE), 0);
  EXPECT_EQ(CardSlotList()[0].state, SLOT_EXISTS);
  EXPECT_EQ(std::memcmp(CardSlotList()[0].header, before.data() + SlotOffset(1), SAVE_SLOT_HEADER_SIZE), 0);
}

// The save kind follows the game mode; chapter-end and new-round saves keep the play time; the save
// count and the play time stop at their limits.
TEST_F(CardScreens, ASlotTakesItsKindFromTheGameModeAndStopsItsCounters) {
  SysMsClockSet([]() -> uint32_t { return 1000000u; });  // 1,000 s of play since the timer base
  std::vector<uint8_t> buffer(SAVE_SLOT_SIZE);
  auto* slot = reinterpret_cast<SaveSlot*>(buffer.data());
  struct Case {
    uint32_t mode, kind;
    bool timeKept;
  };
  for (const Case c : {Case{0, SAVE_KIND_ORDINARY, false}, Case{0x20, SAVE_KIND_CHAPTER, true},
                       Case{0x40, SAVE_KIND_NEW_ROUND, true}, Case{0x60, SAVE_KIND_CHAPTER, true}}) {
    SystemWork& sw = *g_SystemWork;
    sw.saveKind = c.mode;
    sw.game.saveCount = 998;
    sw.game.playTime = 359000;
    sw.frameTimerBase = 0;
    ASSERT_TRUE(SaveSlotWrite(slot, 6)) << c.mode;
    EXPECT_EQ(DwrLoadLE32(buffer.data() + 8), c.kind) << c.mode;
    EXPECT_EQ(DwrLoadLE32(buffer.data() + SLOT_AT_SNAPSHOT_KIND), c.kind) << c.mode;
    EXPECT_EQ(DwrLoadLE32(buffer.data() + SLOT_AT_PLAY_TIME), c.timeKept ? 359000u : 359999u) << c.mode;
    EXPECT_EQ(DwrLoadLE16(buffer.data() + SLOT_AT_SAVE_COUNT), 999) << c.mode;
    ASSERT_TRUE(SaveSlotWrite(slot, 6));
    EXPECT_EQ(DwrLoadLE16(buffer.data() + SLOT_AT_SAVE_COUNT), 999) << c.mode;
    EXPECT_EQ(SaveSlotJudge(buffer.data(), SAVE_SLOT_SIZE, nullptr), 0) << c.mode;
    EXPECT_EQ(McLastSlotGet(), 6u);
  }
  SysMsClockSet(nullptr);
}

// A slot of another version is damaged even with both CRCs right: shown so and never loaded.
TEST_F(CardScreens, ASlotOfAnotherVersionIsDamaged) {
  Save();
  std::string image = SaveFile();
  auto* slot = reinterpret_cast<uint8_t*>(image.data()) + SlotOffset(1);
  DwrStoreLE32(slot + 4, SAVE_SLOT_VERSION + 1);
  DwrStoreLE32(slot, CrcCompute(slot + 4, SAVE_SLOT_HEADER_SIZE - 4));
  DwrStoreLE32(slot + SLOT_AT_BODY_CRC, CrcCompute(slot, SLOT_AT_BODY_CRC));
  tree_->File("SaveData.dat", image);
  ResetCard();
  g_SystemWork->saveKind = 0;
  g_messages.clear();
  Screen(CARD_MODE_LOAD);
  EXPECT_EQ(CardSlotList()[0].state, SLOT_EXISTS | SLOT_DAMAGED | SLOT_WRONG_VERSION);
  ASSERT_LT(RunTo(CARD_PHASE_DAMAGED), 400);
  Frame();
  EXPECT_TRUE(Saw(22));
  RunTo(CARD_PHASE_SELECT);
  Frame(0x40000000u);
  RunToEnd();
  EXPECT_FALSE(g_SystemWork->saveKind & GAME_MODE_LOADED);
}

// A good system file read at a load or at the boot: progress and unlock markers are added, the record
// words taken, the rest of OptionWork left alone.
TEST_F(CardScreens, TheSystemFileAddsItsBitsAndTakesItsRecords) {
  OptionWork& ow = *g_OptionWork;
  const uint32_t options = ow.optionBits;
  ow.progressBits = 0x1u;
  ow.unlockMarker = 0x2u;
  for (uint32_t& r : ow.recordWords) r = 7;
  uint8_t file[SYSTEM_FILE_SIZE] = {};
  DwrStoreLE32(file, ~options);
  DwrStoreLE32(file + SYSTEM_FILE_AT_PROGRESS, 0x80000000u);
  for (int i = 0; i < 6; ++i) DwrStoreLE32(file + SYSTEM_FILE_AT_RECORDS + 4 * i, 100u + i);
  DwrStoreLE32(file + SYSTEM_FILE_AT_MARKER, 0x10u);
  SystemFileApply(file);
  EXPECT_EQ(ow.optionBits, options);
  EXPECT_EQ(ow.progressBits, 0x80000001u);
  EXPECT_EQ(ow.unlockMarker, 0x12u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ow.recordWords[i], 100u + i);
}

TEST_F(CardScreens, TheSystemFileKeepsStoredBitsAndDropsVisitedMarkers) {
  g_OptionWork->progressBits = 0x1u;
  g_OptionWork->unlockMarker = 0xF0u;
  g_SystemWork->seenUnlocks = 0x30u;
  uint8_t file[SYSTEM_FILE_SIZE];
  SystemFileBuild(file, 0x80000000u);
  EXPECT_EQ(DwrLoadLE32(file + SYSTEM_FILE_AT_PROGRESS), 0x80000001u);
  EXPECT_EQ(DwrLoadLE32(file + SYSTEM_FILE_AT_MARKER), 0xC0u);
  EXPECT_TRUE(SystemFileOk(file));
  file[9] ^= 1;
  EXPECT_FALSE(SystemFileOk(file));
}

// ---- CRC, titles and the icon record ---------------------------------------------------------------

TEST(SaveCrc, MatchesTheCheckValueAndTheTable) {
  CrcTableInit();
  EXPECT_EQ(CrcCompute("abc", 3), 0x2C17398Cu);
  EXPECT_EQ(CrcCompute("\x01", 1), 0x04C11DB7u);  // table entry 1 is the polynomial
  EXPECT_EQ(CrcCompute("", 0), 0u);
  CrcTableInit();
  EXPECT_EQ(CrcCompute("abc", 3), 0x2C17398Cu);
  EXPECT_TRUE(CRCVerifyCRC("abc", 3, 0x2C17398Cu));
  EXPECT_FALSE(CRCVerifyCRC("abd", 3, 0x2C17398Cu));
}

std::string Sjis(const char* utf8) {
  char out[80];
  EXPECT_TRUE(SjisFullWidth(utf8, out, sizeof out)) << utf8;
  return out;
}

TEST(SaveTitle, ByKindChapterAndStage) {
  struct Case {
    int32_t kind;
    uint8_t chapter, stage;
    const char* title;
  };
  const Case cases[] = {
      {1, 18, 1, "Ｆｉｎａｌ　Ｃｈａｐｔｅｒ"},
      {1, 0, 1, "Ｃｈａｐｔｅｒ１－１"},
      {2, 1, 5, "ＹＳＡ　Ｃｈａｐｔｅｒ１"},
      {3, 4, 2, "ＮＥＷ　ＲＯＵＮＤ"},
      {3, 4, 5, "ＹＳＡ　ＮＥＷ　ＲＯＵＮＤ"},
      {-1, 4, 2, ""},
  };
  for (const Case& c : cases) {
    char title[32];
    SaveSlotTitle(c.kind, c.chapter, c.stage, title);
    EXPECT_EQ(std::string(title), Sjis(c.title)) << c.kind << " " << int(c.chapter);
    EXPECT_LE(std::strlen(title), CARD_SLOT_TITLE_MAX);
  }
  EXPECT_EQ(Sjis("Ａａ０　－"), std::string("\x82\x60\x82\x81\x82\x4F\x81\x40\x81\x7C"));
  char out[8];
  EXPECT_FALSE(SjisFullWidth("abc", out, sizeof out));
  EXPECT_FALSE(SjisFullWidth("ＡＢＣＤ", out, sizeof out));  // does not fit
  EXPECT_STREQ(out, "");
}

TEST(SaveIcon, TheSaveRecordNamesTheSlotAndItsTitle) {
  McLoadImage();
  CardServiceInit();
  const uint8_t* system = CardIconRecord(0);
  EXPECT_EQ(std::memcmp(system, "PS2D", 4), 0);
  EXPECT_EQ(DwrLoadLE16(system + 6), 30);
  EXPECT_EQ(DwrLoadLE32(system + 12), 128u);
  EXPECT_EQ(DwrLoadLE32(system + 16 + 16 * 3), 128u);
  EXPECT_STREQ(reinterpret_cast<const char*>(system + 192), Sjis("ｔａｒｒｏｗ　ｖｅｓｓｅｌ　４ＳＹＳＴＥＭ　ＤＡＴＡ").c_str());
  EXPECT_STREQ(reinterpret_cast<const char*>(system + 260), "zeph.ico");
  EXPECT_STREQ(reinterpret_cast<const char*>(system + 388), "zeph.ico");

  CardServiceTitle(Sjis("ＮＥＷ　ＲＯＵＮＤ").c_str());
  CardServiceTitle(std::string(27, 'x').c_str());  // too long: ignored
  while (McmBusy()) McmFrame();  // the check
  ASSERT_TRUE(CardServiceIconBuffers());
  const CardDirRecord record{3, 0, 0};
  uint8_t slot[SAVE_SLOT_SIZE] = {};
  ASSERT_TRUE(CardServiceSave(&record, slot));
  EXPECT_STREQ(reinterpret_cast<const char*>(CardIconRecord(1) + 192),
               Sjis("ｔａｒｒｏｗ　ｖｅｓｓｅｌ　４０３　ＮＥＷ　ＲＯＵＮＤ").c_str());
  while (McmBusy()) McmFrame();
  CardServiceIconFree();
}

// ---- The card manager ------------------------------------------------------------------------------

class CardManager : public ::testing::Test {
 protected:
  void SetUp() override {
    DwrSetBaseDirectory(tree_.Root());
    McLoadImage();
    CardServiceInit();  // the layout, and the check started
  }
  void TearDown() override { DwrSetBaseDirectory(saved_); }
  static void Finish() {
    for (int i = 0; i < 200 && McmBusy(); ++i) McmFrame();
    McmFrame();
  }
  DwrTempTree tree_;
  std::string saved_ = DwrGetBaseDirectory();
};

TEST_F(CardManager, AnEmptyCardIsPresentFormattedWithRoomAndNoDirectory) {
  EXPECT_EQ(CardServiceStatus(), CARD_BUSY);
  EXPECT_EQ(McmCheck(), -1);  // a job runs
  Finish();
  const uint32_t state = McmCardState(0);
  EXPECT_TRUE(state & MCM_CARD_PRESENT);
  EXPECT_TRUE(state & MCM_CARD_FORMATTED);
  EXPECT_TRUE(state & MCM_CARD_SCANNED);
  EXPECT_TRUE(state & MCM_CARD_ROOM_BOTH);
  EXPECT_TRUE(state & MCM_CARD_DIFFERS);  // the icon files are never listed
  EXPECT_EQ(McmSpaceNeeded(0), 25);
  EXPECT_EQ(McmSpaceNeeded(1), 47);
  for (int d = 0; d < MCM_DIRECTORIES; ++d) EXPECT_FALSE(McmFileExists(d, 0)) << d;
  EXPECT_EQ(CardServiceStatus(), CARD_OK);
  EXPECT_EQ(CardServiceGetDir(0, 4, nullptr), CARD_NO_DATA);
  int free = 0;
  EXPECT_EQ(CardServiceFree(0, &free), CARD_OK);
  EXPECT_EQ(free, 758);
}

TEST_F(CardManager, ASaveToANewDirectoryWritesAllFourFilesAndAReadGetsItBack) {
  Finish();
  std::vector<uint8_t> data(SAVE_SLOT_SIZE, 0x5A);
  ASSERT_TRUE(CardServiceIconBuffers());
  const CardDirRecord record{7, 0, 0};
  ASSERT_TRUE(CardServiceSave(&record, data.data()));
  EXPECT_EQ(McmLoad(7, 0, data.data(), 32), -1);  // refused while the save runs
  Finish();
  EXPECT_EQ(CardServiceStatus(), CARD_OK);
  for (int f = 0; f < 4; ++f) EXPECT_TRUE(McmFileExists(7, f)) << f;
  EXPECT_EQ(McFileTable()[7].currentSize, static_cast<int32_t>(SAVE_SLOT_SIZE));

  std::vector<uint8_t> back(SAVE_SLOT_SIZE, 0);
  ASSERT_TRUE(CardServiceLoad(&record, back.data(), SAVE_SLOT_SIZE));
  Finish();
  EXPECT_EQ(CardServiceStatus(), CARD_OK);
  EXPECT_EQ(back, data);

  // A directory with no data file: missing.
  const CardDirRecord empty{8, 0, 0};
  ASSERT_TRUE(CardServiceLoad(&empty, back.data(), 32));
  Finish();
  EXPECT_EQ(McmStatus(), MCM_STATUS_FILE_MISSING);
  EXPECT_EQ(CardServiceStatus(), CARD_NO_DATA);
  CardServiceIconFree();
}

TEST_F(CardManager, WithNoCardAndNoJobTheStatusIsNoCard) {
  McmInit();
  EXPECT_EQ(CardServiceStatus(), CARD_NO_CARD);
}

// A save job without data would store an empty slot over a good one and end as written.
TEST_F(CardManager, ASaveWithoutDataIsRefused) {
  Finish();
  std::vector<uint8_t> data(SAVE_SLOT_SIZE, 0x33);
  ASSERT_TRUE(CardServiceIconBuffers());
  const CardDirRecord record{7, 0, 0};
  ASSERT_TRUE(CardServiceSave(&record, data.data()));
  Finish();
  ASSERT_EQ(McFileTable()[7].currentSize, static_cast<int32_t>(SAVE_SLOT_SIZE));

  EXPECT_EQ(McmSave(7, 0, nullptr, SAVE_SLOT_SIZE, MCM_WRITE_ALL), -5);
  EXPECT_EQ(McmSave(7, 0, data.data(), 0, MCM_WRITE_ALL), -5);
  EXPECT_FALSE(CardServiceSave(&record, nullptr));
  EXPECT_FALSE(McmBusy());
  Finish();
  EXPECT_EQ(McFileTable()[7].currentSize, static_cast<int32_t>(SAVE_SLOT_SIZE));
  EXPECT_EQ(McImage()[SlotOffset(7)], 0x33);

  // A directory whose main file was never registered.
  McmInit();
  McmSetDir(9, "BAKZWA-60387DATA09");
  EXPECT_EQ(McmSave(9, 0, data.data(), SAVE_SLOT_SIZE, MCM_WRITE_ALL), -5);
  EXPECT_FALSE(McmBusy());
  CardServiceIconFree();
}

TEST_F(CardManager, AFailedHostWriteEndsTheJobAsAWriteFailure) {
  Finish();
  McFaultOps::Install();
  McFaultOps::failKind = McFaultOps::kOpen;
  McFaultOps::error = EACCES;
  std::vector<uint8_t> data(SAVE_SLOT_SIZE, 1);
  ASSERT_TRUE(CardServiceIconBuffers());
  const CardDirRecord record{2, 0, 0};
  ASSERT_TRUE(CardServiceSave(&record, data.data()));
  Finish();
  McFaultOps::Remove();
  EXPECT_EQ(McmStatus(), MCM_STATUS_WRITE_FAILED);
  EXPECT_EQ(McmErrorClass(), McmErrorClassOf(MC_RESULT_SAVE_FILE_FAILED));
  EXPECT_EQ(CardServiceStatus(), CARD_FAILURE);
  EXPECT_FALSE(McmFileExists(2, 0));
  EXPECT_EQ(McFileTable()[2].currentSize, 0);
  CardServiceIconFree();
}

TEST(CardErrors, ClassesOfCardResults) {
  const int cases[][2] = {{-8, 5}, {-7, 5}, {-5, 5}, {-4, 5}, {-3, 3}, {-2, 2}, {-1, 1}, {-9, 1}, {-11, 1}, {0, 0}, {5, 0}};
  for (const auto& c : cases) EXPECT_EQ(McmErrorClassOf(c[0]), c[1]) << c[0];
}

}  // namespace

}  // namespace runtime_card_card_test
