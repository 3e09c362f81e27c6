// The demo data played from the boot by its pad script, headless, each run in a child process of its
// own on a fresh copy of the data (the save file it writes is its own): the whole run with its
// checkpoints and no error line, with r120's scenes skipped and played out; the same script gives the
// same state after every frame twice on each host and on the null host against GL; and frames of the
// run drawn (the recording backend's log exactly, llvmpipe's picture within golden.h's tolerance).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_files.h"
#include "demo_play/demo_play.h"
#include "dwr/dwr_temp_tree.h"
#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"

namespace {

using demo_play::Host;
using demo_play::Scenes;

constexpr int kWidth = 160, kHeight = 120;

const demo::Files& DemoFiles() {
  static const demo::Files files = demo::All();
  return files;
}

// What a child run is asked to keep besides its result.
struct Keep {
  std::string images;                 // a file of every frame's state image ("" none)
  std::vector<std::string> drawnAt;   // checkpoints after which the next frame is drawn and kept
  std::string drawings;               // the folder the drawn frames go to, one file a checkpoint
};

struct Child {
  pid_t pid = -1;
  int errors = -1;  // the read end of the child's standard error
};

// The file a drawn frame of a checkpoint is kept in.
std::string DrawingPath(const std::string& folder, const std::string& checkpoint, bool gl) {
  std::string name = checkpoint;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return folder + "/" + name + (gl ? ".argb" : ".log");
}

// Plays the whole script in a child on a fresh copy of the data folder; exit 0 when it ran through.
Child Start(Host host, Scenes scenes, const Keep& keep) {
  DemoFiles();
  Child c;
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return c;
  std::fflush(nullptr);
  c.pid = fork();
  if (c.pid != 0) {
    close(pipeFd[1]);
    c.errors = pipeFd[0];
    return c;
  }
  close(pipeFd[0]);
  dup2(pipeFd[1], 2);
  DwrTempTree tree;
  for (const demo::File& f : DemoFiles()) tree.File(f.path, std::string(f.bytes.begin(), f.bytes.end()));
  host::MovieUseFfmpeg();
  demo_play::Script script = demo_play::DemoPlayScript(scenes);
  demo_play::Run run;
  std::string error;
  if (!run.Boot(tree.Root(), host, kWidth, kHeight, script, &error)) {
    std::fprintf(stderr, "boot: %s\n", error.c_str());
    _exit(3);
  }
  const int images = keep.images.empty() ? -1 : ::open(keep.images.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  size_t reached = 0;
  std::string drawAfter;
  const std::string fault = run.PlayScript([&](uint64_t) {
    if (images >= 0) {
      std::vector<demo_play::Section> image = demo_play::DemoPlayImage();
      const std::string phase = script.PhaseOf(run.Frames());
      image.push_back({"phase", std::vector<uint8_t>(phase.begin(), phase.end())});
      demo_play::ImageWrite(images, image);
    }
    if (!drawAfter.empty()) {
      // The frame after the checkpoint, as drawn.
      const std::string path = DrawingPath(keep.drawings, drawAfter, run.OnGl());
      if (run.OnGl()) {
        DwrArgbImage picture;
        picture.Create32(kWidth, kHeight);
        const std::vector<uint32_t> pixels = run.Picture();
        std::memcpy(picture.GetPixels(), pixels.data(), pixels.size() * 4);
        picture.SaveFile(path);
      } else {
        std::ofstream out(path);
        for (const std::string& line : testing_d3d::Take(DwrSharedDevice)) out << line << "\n";
        testing_d3d::Recorder(DwrSharedDevice).EnableLog(false);
      }
      drawAfter.clear();
    }
    const std::vector<demo_play::Checkpoint>& checks = script.checkpoints;
    for (; reached < checks.size() && checks[reached].reachedAt; ++reached)
      for (const std::string& name : keep.drawnAt)
        if (name == checks[reached].name) {
          drawAfter = name;
          if (!run.OnGl()) {
            testing_d3d::Recorder(DwrSharedDevice).EnableLog(true);
            testing_d3d::Recorder(DwrSharedDevice).ClearLog();
          }
        }
  });
  if (!fault.empty()) std::fprintf(stderr, "%s\n", fault.c_str());
  std::fflush(nullptr);
  _exit(fault.empty() ? 0 : 4);
}

// Waits for the child: whether it ran through, and what it wrote to standard error.
bool Finish(Child& c, std::string* said) {
  said->clear();
  char buffer[4096];
  for (ssize_t n; (n = read(c.errors, buffer, sizeof buffer)) > 0;) said->append(buffer, size_t(n));
  close(c.errors);
  int status = 0;
  waitpid(c.pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(DemoPlay, TheRunWithTheScenesSkippedGoesFromTheBootToTheLoadedSaveWithNoErrorLine) {
  Child c = Start(Host::Null, Scenes::Skipped, {});
  std::string said;
  EXPECT_TRUE(Finish(c, &said)) << said;
  EXPECT_EQ(said, "") << "no error line";
}

TEST(DemoPlay, TheRunWithTheScenesPlayedOutGoesFromTheBootToTheLoadedSaveWithNoErrorLine) {
  Child c = Start(Host::Null, Scenes::PlayedOut, {});
  std::string said;
  EXPECT_TRUE(Finish(c, &said)) << said;
  EXPECT_EQ(said, "") << "no error line";
}

}  // namespace

namespace {

// The checkpoint a run's image lies after (its last section).
std::string PhaseIn(const std::vector<demo_play::Section>& image) {
  return image.empty() ? "" : std::string(image.back().bytes.begin(), image.back().bytes.end());
}

// The first frame at which two runs' image files differ, with the checkpoint it lies after and what
// differs; "" when every frame is the same.
std::string FirstDifference(const std::string& a, const std::string& b) {
  const int fa = ::open(a.c_str(), O_RDONLY);
  const int fb = ::open(b.c_str(), O_RDONLY);
  std::string result;
  std::vector<demo_play::Section> x, y;
  for (uint64_t frame = 1;; ++frame) {
    const bool ra = demo_play::ImageRead(fa, &x), rb = demo_play::ImageRead(fb, &y);
    if (!ra || !rb) {
      if (ra != rb) result = "one run ended at frame " + std::to_string(frame) + ", the other did not";
      break;
    }
    const std::string d = demo_play::ImageDifference(x, y);
    if (!d.empty()) {
      result = "frame " + std::to_string(frame) + " (after \"" + PhaseIn(x) + "\"): " + d;
      break;
    }
  }
  close(fa);
  close(fb);
  return result;
}

// Each host twice, and the null host against GL: the same images after every frame.
void ExpectDeterministic(Scenes scenes) {
  DwrTempTree scratch;
  const Host hosts[4] = {Host::Null, Host::Null, Host::Gl, Host::Gl};
  Child children[4];
  std::string images[4];
  for (int i = 0; i < 4; ++i) {
    images[i] = scratch.Root() + "/run" + std::to_string(i);
    Keep keep;
    keep.images = images[i];
    children[i] = Start(hosts[i], scenes, keep);
  }
  bool ran[4];
  std::string said[4];
  for (int i = 0; i < 4; ++i) ran[i] = Finish(children[i], &said[i]);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(ran[i]) << "null host, run " << i << ": " << said[i];
  if (!ran[2] && said[2].rfind("boot:", 0) == 0) GTEST_SKIP() << said[2];
  for (int i = 2; i < 4; ++i) ASSERT_TRUE(ran[i]) << "GL, run " << i << ": " << said[i];
  EXPECT_EQ(FirstDifference(images[0], images[1]), "") << "the null host, twice";
  EXPECT_EQ(FirstDifference(images[2], images[3]), "") << "GL, twice";
  EXPECT_EQ(FirstDifference(images[0], images[2]), "") << "the null host against GL";
}

TEST(DemoPlayDeterminism, TheRunWithTheScenesSkippedGivesTheSameStateEveryFrame) { ExpectDeterministic(Scenes::Skipped); }

TEST(DemoPlayDeterminism, TheRunWithTheScenesPlayedOutGivesTheSameStateEveryFrame) {
  ExpectDeterministic(Scenes::PlayedOut);
}

}  // namespace

namespace {

// The frames after three checkpoints of the skipped run, drawn on each host: the title's menu, r100
// as the player arrives on the way, and r100 after door 5 has opened.
const std::vector<std::string> kDrawnAt = {"the title's menu", "r100 after the skip", "door 5 opened"};

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(DemoPlayDrawn, TheRecordedFramesMatchTheirLogs) {
  DwrTempTree scratch;
  Keep keep;
  keep.drawnAt = kDrawnAt;
  keep.drawings = scratch.Root();
  Child c = Start(Host::Null, Scenes::Skipped, keep);
  std::string said;
  ASSERT_TRUE(Finish(c, &said)) << said;
  for (const std::string& at : kDrawnAt) {
    SCOPED_TRACE(at);
    const std::vector<std::string> log = ReadLines(DrawingPath(keep.drawings, at, false));
    EXPECT_GT(log.size(), 10u);
    const std::string name = DrawingPath("", at, false).substr(1);
    golden::ExpectLog(log, golden::Path(__FILE__, name.c_str()));
  }
}

TEST(DemoPlayDrawn, TheFramesOnScreenMatchTheirPictures) {
  DwrTempTree scratch;
  Keep keep;
  keep.drawnAt = kDrawnAt;
  keep.drawings = scratch.Root();
  Child c = Start(Host::Gl, Scenes::Skipped, keep);
  std::string said;
  const bool ran = Finish(c, &said);
  if (!ran && said.rfind("boot:", 0) == 0) GTEST_SKIP() << said;
  ASSERT_TRUE(ran) << said;
  for (const std::string& at : kDrawnAt) {
    SCOPED_TRACE(at);
    DwrArgbImage picture;
    ASSERT_EQ(picture.LoadFile(DrawingPath(keep.drawings, at, true)), 1);
    const auto* p = reinterpret_cast<const uint32_t*>(picture.GetPixels());
    const std::vector<uint32_t> pixels(p, p + size_t(kWidth) * kHeight);
    const std::string name = DrawingPath("", at, true).substr(1);
    golden::ExpectPicture(pixels, kWidth, kHeight, golden::Path(__FILE__, name.c_str()));
  }
}

}  // namespace
