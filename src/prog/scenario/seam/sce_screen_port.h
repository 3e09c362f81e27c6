// What the scenario engine asks of the screens it opens: the memory card's save screen of a typewriter
// area, the chapter results screen and the second character's report viewer at a chapter end. The
// menus install their form at start-up (ResultsScenarioPortInstall); tests bind their own. The card
// screen is the runtime's and answers in the least form; the least form starts no results screen and
// no report viewer.
#pragma once

#include <cstdint>

class SceScreenPort {
 public:
  virtual ~SceScreenPort() = default;
  // The memory card's screen in a mode, with its option bits.
  virtual void CardScreenStartOpt(uint32_t mode, uint32_t optionBits) = 0;
  // The save screen at the end of a chapter or of a story.
  virtual void CardScreenStartEx() = 0;
  // The chapter results screen over its file's data (false when it cannot start), moved to a frame of
  // its layout animation, and ended.
  virtual bool ResultsScreenStart(const void* data, uint32_t size, int index) = 0;
  virtual void ResultsScreenSetFrame(int frame) = 0;
  virtual void ResultsScreenEnd() = 0;
  // The report viewer started at the replay of the finished chapter (0 to 4; false when its package
  // cannot be read), stepped once a frame (1 while it runs, 0 once it has finished on black), closed.
  virtual bool ReportViewerChapterStart(int chapter) = 0;
  virtual int ReportViewerStep() = 0;
  virtual void ReportViewerClose() = 0;
};

class SceScreenLeast : public SceScreenPort {
 public:
  // The runtime's card screen.
  void CardScreenStartOpt(uint32_t mode, uint32_t optionBits) override;
  void CardScreenStartEx() override;
  bool ResultsScreenStart(const void*, uint32_t, int) override { return false; }
  void ResultsScreenSetFrame(int) override {}
  void ResultsScreenEnd() override {}
  bool ReportViewerChapterStart(int) override { return false; }
  int ReportViewerStep() override { return 0; }
  void ReportViewerClose() override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SceScreenPort& SceScreenPortGet();
// The owner's form beneath any bound one (the least until one is installed).
SceScreenPort& SceScreenPortInstalled();
void SceScreenPortInstall(SceScreenPort* owner);
// A test's form; null: the installed one again.
void SceScreenPortBind(SceScreenPort* port);
