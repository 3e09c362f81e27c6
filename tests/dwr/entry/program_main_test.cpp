/*
 * Runs the program entry from start to teardown on the null host and checks its exit code, its
 * standard output and its standard error. Two plain tests call the quit-count parser and the
 * window-fit function directly. The others use a fixture that sets environment variables before
 * the run and puts them back afterwards. Run hands the entry a game function that loops without
 * end, so a started game stops only through the frame quit count or a raised signal. The fixture's
 * static flags outlive a test: Run clears ran and tornDown, but signalToRaise has to be set back
 * by the test that changed it.
 */
#include "dwr/entry/dwr_main.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "dwr/dwr_temp_tree.h"
#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "host/host.h"

namespace dwr_entry_program_main_test {

namespace {

TEST(RunSettings, QuitAfterFramesIsAWholeNumberFromOneOrUnset) {
  struct Case {
    const char* text;
    bool valid;
    uint32_t frames;
  };
  // 4294967295 is the largest uint32_t and is accepted. 4294967296 would wrap to 0 in 32 bits and
  // the twenty-digit text does not fit 64 bits either, so both must be refused. The space in " 5"
  // and the sign in "-1" must be refused too, although strtoul would take them.
  const Case cases[] = {
      {nullptr, true, 0}, {"", true, 0},           {"1", true, 1},          {"45", true, 45},
      {"4294967295", true, 4294967295u},           {"abc", false, 0},       {"0", false, 0},
      {"-1", false, 0},   {"12x", false, 0},       {" 5", false, 0},        {"4294967296", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    // Starts at 7, which no case expects, so the check also proves that the parser writes 0 for
    // unset, empty and refused text instead of leaving the variable alone.
    uint32_t frames = 7;
    std::string error;
    const char* label = c.text ? c.text : "(unset)";
    EXPECT_EQ(DwrParseQuitAfter(c.text, frames, error), c.valid) << label;
    EXPECT_EQ(frames, c.frames) << label;
    if (!c.valid) {
      // rfind from position 0 can match only at the start, which makes this a prefix test. c.text
      // is not null here because the null case is a valid one.
      EXPECT_EQ(error.rfind(std::string("GAME_QUIT_AFTER_FRAMES=") + c.text + " is not", 0), 0u) << error;
    }
  }
}

TEST(RunSettings, AWindowLargerThanTheHostAllowsGetsTheLargestSizeThatFits) {
  struct Case {
    int sizeX, sizeY, largestX, largestY;
    int fitX, fitY;
  };
  // Each side is cut on its own, without keeping the proportions: 2560 by 900 on a 1920 by 1080
  // display becomes 1920 by 900. The minimum of 800 by 600 wins over the display, as the 640 by
  // 480 case shows.
  const Case cases[] = {
      {1280, 720, 1920, 1080, 1280, 720},
      {1920, 1080, 1920, 1080, 1920, 1080},
      {16384, 16384, 1920, 1080, 1920, 1080},
      {2560, 900, 1920, 1080, 1920, 900},
      {1280, 720, 1024, 768, 1024, 720},
      {1024, 768, 640, 480, 800, 600},  // never below the smallest window
  };
  for (const Case& c : cases) {
    DwrScreenConfig.SizeX = c.sizeX;
    DwrScreenConfig.SizeY = c.sizeY;
    std::string message;
    const bool fits = c.fitX == c.sizeX && c.fitY == c.sizeY;
    EXPECT_EQ(DwrFitScreenSize(c.largestX, c.largestY, message), fits) << c.sizeX << "x" << c.sizeY;
    EXPECT_EQ(DwrScreenConfig.SizeX, c.fitX);
    EXPECT_EQ(DwrScreenConfig.SizeY, c.fitY);
    if (!fits) {
      // The message needs both the size asked for and the size used, though by now the function
      // has overwritten the first in DwrScreenConfig.
      EXPECT_EQ(message, "SetupTool.ini: [SCREEN] SizeX=" + std::to_string(c.sizeX) + " SizeY=" +
                             std::to_string(c.sizeY) + " is larger than the display allows (" +
                             std::to_string(c.largestX) + " by " + std::to_string(c.largestY) + "); the window is " +
                             std::to_string(c.fitX) + " by " + std::to_string(c.fitY) + " instead");
    }
  }
  // The configuration is global, so a later test in the same process would otherwise start with
  // the last case's size.
  DwrScreenConfig = {};
}

// A setting for the length of a test; the old value comes back.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value) : name_(name) {
    // getenv points into the environment, which the setenv below may change, so the old text is
    // copied first.
    if (const char* old = getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Scopes for the same variable may nest: the inner one is destroyed first and brings back the
  // outer one's value, not the value from before both.
  ~EnvScope() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  // A copy would restore the same variable a second time, at the end of its own life.
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  // Only the pointer is kept, so the name has to outlive the scope; the callers pass string
  // literals.
  const char* name_;
  // Separates a variable that was unset from one set to an empty text, which old_ alone could not
  // do.
  bool had_ = false;
  std::string old_;
};

// The program entry on the null host, in a base folder and runtime folder of its own. The game
// runs frames until the window closes (or a signal raised at its second frame ends it).
class ProgramMain : public ::testing::Test {
 protected:
  ProgramMain()
      : base_(DwrGetBaseDirectory()),
        host_("GAME_HOST", "null"),
        folder_("GAME_BASE_DIR", tree_.Root().c_str()),
        runtime_("XDG_RUNTIME_DIR", tree_.Root().c_str()),
        quit_("GAME_QUIT_AFTER_FRAMES", "3"),
        // Silent on any machine: the test reads standard error, which a missing device would add to.
        audio_("GAME_AUDIO", "none") {}
  ~ProgramMain() override { DwrScreenConfig = {}; }

  static inline int signalToRaise = 0;
  static inline bool ran = false, tornDown = false;
  static inline int sizeX = 0, sizeY = 0;
  // Static, so it can reach only the static members. The loop has no exit of its own; control
  // leaves it when DwrFrameEnd throws.
  static void Game() {
    ran = true;
    host::Current().GetClientSize(sizeX, sizeY);
    for (int frame = 0;; ++frame) {
      DwrFrameEnd();
      // Frame 1 is the second pass. raise returns only after the handler has run, so the signal is
      // already noted when the third DwrFrameEnd begins.
      if (frame == 1 && signalToRaise) raise(signalToRaise);
    }
  }
  static void Teardown() { tornDown = true; }

  // The exit code; what went to standard output and error.
  int Run(std::string* out = nullptr, std::string* err = nullptr) {
    // Left over from an earlier run, these would let a run that never reached the game or its
    // teardown pass.
    ran = tornDown = false;
    DwrGameEntry game;
    game.gameMain = Game;
    game.teardown = Teardown;
    // googletest allows one capture per stream at a time, so both are ended below whether or not
    // the caller wants the text.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = DwrProgramMain(game);
    const std::string o = testing::internal::GetCapturedStdout();
    const std::string e = testing::internal::GetCapturedStderr();
    if (out) *out = o;
    if (err) *err = e;
    return code;
  }

  // The order of declaration matters: tree_ is built before folder_ and runtime_, which take its
  // root path, and is destroyed after them.
  DwrTempTree tree_;
  DwrBaseScope base_;
  EnvScope host_, folder_, runtime_, quit_, audio_;
};

TEST_F(ProgramMain, AnEndingSignalEndsTheGameThroughItsTeardown) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    signalToRaise = signal;
    // Hides the fixture's count of 3, which would end the game at the very frame where the signal
    // is expected to take effect.
    EnvScope never("GAME_QUIT_AFTER_FRAMES", nullptr);
    std::string out;
    // This follows the shell's convention for a process ended by a signal: SIGTERM is 15, so the
    // code is 143, and SIGINT, 2, gives 130.
    EXPECT_EQ(Run(&out), 128 + signal) << signal;
    EXPECT_TRUE(tornDown) << signal;
    // The signal is seen by the next frame that pumps messages: the third, or a later one when a
    // late frame made the next ones skip.
    unsigned frames = 0;
    ASSERT_EQ(sscanf(out.c_str(), "vesperine 4: %u frames in", &frames), 1) << out;
    EXPECT_GE(frames, 3u) << out;
    EXPECT_LE(frames, 6u) << out;
    // The program's handler is gone again.
    struct sigaction now {};
    // With a null second argument sigaction changes nothing and only reports the current handler.
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
  }
  // The member is static, so the games of later tests would raise the signal as well.
  signalToRaise = 0;
}

TEST_F(ProgramMain, ANormalRunAnswersTheQuitQuestionAndReportsTheBootApart) {
  std::string out, err;
  EXPECT_EQ(Run(&out, &err), 0);
  EXPECT_TRUE(tornDown);
  EXPECT_EQ(err, "quit question answered yes (no display)\n");
  EXPECT_NE(out.find("vesperine 4: 3 frames in "), std::string::npos) << out;
  EXPECT_NE(out.find("(boot "), std::string::npos) << out;
}

TEST_F(ProgramMain, SettingsThatCannotBeUsedStopTheStartNamingThem) {
  tree_.File("plain.txt");
  struct Case {
    const char* name;
    std::string value;
    std::string message;
  };
  const Case cases[] = {
      {"GAME_QUIT_AFTER_FRAMES", "abc", "GAME_QUIT_AFTER_FRAMES=abc is not a number of frames"},
      {"GAME_QUIT_AFTER_FRAMES", "-1", "GAME_QUIT_AFTER_FRAMES=-1 is not a number of frames"},
      {"GAME_BASE_DIR", tree_.Host("missing"),
       "GAME_BASE_DIR names " + tree_.Host("missing") + ", which cannot be used (No such file or directory)"},
      {"GAME_BASE_DIR", tree_.Host("plain.txt"), "GAME_BASE_DIR names " + tree_.Host("plain.txt") + ", which is not a folder"},
  };
  for (const Case& c : cases) {
    // Built after the fixture's scopes, so the bad value replaces the fixture's setting for this
    // case only.
    EnvScope setting(c.name, c.value.c_str());
    std::string err;
    EXPECT_EQ(Run(nullptr, &err), 1) << c.value;
    // The exit code alone would not show that the refusal came before the game function was
    // called.
    EXPECT_FALSE(ran) << c.value;
    // One line, starting with the message.
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  }
}

TEST_F(ProgramMain, AWindowLargerThanTheDisplayIsRefusedAndTheGameRunsInTheLargestThatFits) {
  tree_.File("SetupTool.ini", "[SCREEN]\r\nSizeX=16384\r\nSizeY=16384\r\n");
  std::string err;
  EXPECT_EQ(Run(nullptr, &err), 0);
  EXPECT_TRUE(ran);
  EXPECT_NE(err.find("SetupTool.ini: [SCREEN] SizeX=16384 SizeY=16384 is larger than the display allows (1920 by "
                     "1080); the window is 1920 by 1080 instead\n"),
            std::string::npos)
      << err;
  // Game read this size from the host while it ran, so it proves that the window itself was fitted
  // and not just the message.
  EXPECT_EQ(sizeX, 1920);
  EXPECT_EQ(sizeY, 1080);
}

TEST_F(ProgramMain, ALockThatCannotBeMadeIsReportedAndTheGameRunsWithoutIt) {
  // The folder is never created, so making the lock file in it fails, while the base folder stays
  // usable.
  EnvScope runtime("XDG_RUNTIME_DIR", tree_.Host("missing").c_str());
  std::string err;
  EXPECT_EQ(Run(nullptr, &err), 0);
  EXPECT_TRUE(ran);
  EXPECT_NE(err.find(tree_.Host("missing") + "/DIRAZA7ZE-" + std::to_string(getuid()) +
                     ".lock: the single-instance lock cannot be made (No such file or directory); the game runs "
                     "without it\n"),
            std::string::npos)
      << err;
}

}  // namespace

}  // namespace dwr_entry_program_main_test
