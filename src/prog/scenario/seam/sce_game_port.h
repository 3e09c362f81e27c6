// What the scenario engine and the rooms ask of the game's states: the game over that a scene's end or a
// stage's timeout starts, the timed mode an arena starts and whose kills it reads, the second
// scenario's chapter title card and chapter statistics, and the side modes' closing screens the last
// rooms show. The roof installs its form at start-up (GameScenarioPortInstall); tests bind their own.
// The least form starts nothing, counts no kill, has no card, writes no statistics and ends the
// closing screens at once.
#pragma once

#include <cstdint>

// The kinds of game over (GameOverStart).
enum : uint32_t {
  GAME_OVER_KIND_AUTO = 0,     // decided from who died
  GAME_OVER_KIND_PLAYER = 1,
  GAME_OVER_KIND_PARTNER = 2,  // or the mission failed
};

// The start record an arena hands the timed mode: words 0 to 7 the player's place (x, y, z, 0) and
// turn (0, yaw, 0, 0); word 9 a room data block (held here as its bytes and length); word 10 the
// countdown in hundredths; word 11 the mode's number; the ten numbers of words 12 to 21 and the three
// of words 22 to 24. What the mode does not read is kept as given.
struct TimedModeStartRecord {
  float position[4] = {};
  float rotation[4] = {};
  uint32_t word8 = 0;
  const uint8_t* block = nullptr;
  uint32_t blockLength = 0;
  uint32_t countdown = 0;
  uint32_t mode = 0;
  uint32_t numbers[10] = {};
  uint32_t last[3] = {};
};

class SceGamePort {
 public:
  virtual ~SceGamePort() = default;
  // The game over after a delay in frames, of a kind (GAME_OVER_KIND_*).
  virtual void GameOverStart(uint32_t delay, uint32_t kind) = 0;
  // The second scenario's chapter title card (codes 21 to 24): its data loaded (false when missing, and
  // the card is skipped), shown, stepped once a frame (false once it has ended) and freed.
  virtual bool ChapterCardLoad() = 0;
  virtual void ChapterCardShow(int code) = 0;
  virtual bool ChapterCardStep() = 0;
  virtual void ChapterCardFree() = 0;
  // The timed mode started from an arena's record (the player placed, the countdown running).
  virtual void TimedModeStart(const TimedModeStartRecord& record) = 0;
  // The kills the timed mode has scored in its run.
  virtual uint32_t TimedModeKills() = 0;
  // The second scenario's final results over its package: opened (variant 0 the records, 1 the
  // completion page; hide32 hides element 32 of the page), counted once a frame (1 when done) and
  // waited on once a frame (1 when done).
  virtual void ResultsFinalOpen(const uint8_t* pack, uint32_t size, int variant, int hide32) = 0;
  virtual int ResultsFinalCount() = 0;
  virtual int ResultsFinalWait() = 0;
  // The second scenario's chapter statistics written on the results layout its chapter end loaded.
  virtual void ChapterStatsShow() = 0;
  // The notice of an unlocked bonus with its message, shown until confirmed (inside an event task).
  virtual void BonusNotice(int message) = 0;
};

class SceGameLeast : public SceGamePort {
 public:
  void GameOverStart(uint32_t, uint32_t) override {}
  bool ChapterCardLoad() override { return false; }
  void ChapterCardShow(int) override {}
  bool ChapterCardStep() override { return false; }
  void ChapterCardFree() override {}
  void TimedModeStart(const TimedModeStartRecord&) override {}
  uint32_t TimedModeKills() override { return 0; }
  // No screen: done at once.
  void ResultsFinalOpen(const uint8_t*, uint32_t, int, int) override {}
  int ResultsFinalCount() override { return 1; }
  int ResultsFinalWait() override { return 1; }
  void ChapterStatsShow() override {}
  void BonusNotice(int) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SceGamePort& SceGamePortGet();
// The owner's form beneath any bound one (the least until one is installed).
SceGamePort& SceGamePortInstalled();
void SceGamePortInstall(SceGamePort* owner);
// A test's form; null: the installed one again.
void SceGamePortBind(SceGamePort* port);
