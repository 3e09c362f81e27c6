// What the scenario engine asks of the game's states: the game over that a scene's end or a stage's
// timeout starts, and the second scenario's chapter title card. The roof installs its form at start-up (GameScenarioPortInstall); tests bind their
// own. The least form starts nothing and has no card.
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
  // The second scenario's chapter title card (codes 21 to 24): its data loaded (false when missing, and
  // the card is skipped), shown, stepped once a frame (false once it has ended) and freed.
  virtual bool ChapterCardLoad() = 0;
  virtual void ChapterCardShow(int code) = 0;
  virtual bool ChapterCardStep() = 0;
  virtual void ChapterCardFree() = 0;
};

class SceGameLeast : public SceGamePort {
 public:
  void GameOverStart(uint32_t, uint32_t) override {}
  bool ChapterCardLoad() override { return false; }
  void ChapterCardShow(int) override {}
  bool ChapterCardStep() override { return false; }
  void ChapterCardFree() override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SceGamePort& SceGamePortGet();
// The owner's form beneath any bound one (the least until one is installed).
SceGamePort& SceGamePortInstalled();
void SceGamePortInstall(SceGamePort* owner);
// A test's form; null: the installed one again.
void SceGamePortBind(SceGamePort* port);
