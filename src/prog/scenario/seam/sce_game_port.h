// What the scenario engine asks of the game's states: the game over that a scene's end or a stage's
// timeout starts, and the side modes' closing screens the last rooms show. The roof installs its form
// at start-up (GameScenarioPortInstall); tests bind their own. The least form starts nothing.
#pragma once

#include <cstdint>

// The kinds of game over (GameOverStart).
enum : uint32_t {
  GAME_OVER_KIND_AUTO = 0,     // decided from who died
  GAME_OVER_KIND_PLAYER = 1,
  GAME_OVER_KIND_PARTNER = 2,  // or the mission failed
};

class SceGamePort {
 public:
  virtual ~SceGamePort() = default;
  // The game over after a delay in frames, of a kind (GAME_OVER_KIND_*).
  virtual void GameOverStart(uint32_t delay, uint32_t kind) = 0;
  // The second scenario's final results over its package: opened (variant 0 the records, 1 the
  // completion page; hide32 hides element 32 of the page), counted once a frame (1 when done) and
  // waited on once a frame (1 when done).
  virtual void ResultsFinalOpen(const uint8_t* pack, uint32_t size, int variant, int hide32) = 0;
  virtual int ResultsFinalCount() = 0;
  virtual int ResultsFinalWait() = 0;
  // The notice of an unlocked bonus with its message, shown until confirmed (inside an event task).
  virtual void BonusNotice(int message) = 0;
};

class SceGameLeast : public SceGamePort {
 public:
  void GameOverStart(uint32_t, uint32_t) override {}
  // No screen: done at once.
  void ResultsFinalOpen(const uint8_t*, uint32_t, int, int) override {}
  int ResultsFinalCount() override { return 1; }
  int ResultsFinalWait() override { return 1; }
  void BonusNotice(int) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SceGamePort& SceGamePortGet();
// The owner's form beneath any bound one (the least until one is installed).
SceGamePort& SceGamePortInstalled();
void SceGamePortInstall(SceGamePort* owner);
// A test's form; null: the installed one again.
void SceGamePortBind(SceGamePort* port);
