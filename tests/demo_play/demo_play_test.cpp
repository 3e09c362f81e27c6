// The demo data played from the boot by its pad script, headless, each run in a child process of its
// own on a fresh copy of the data (the save file it writes is its own): the whole run with its
// checkpoints and no error line, with r120's scenes skipped and played out; the same script gives the
// same state after every frame twice on each host and on the null host against GL; and frames of the
// run drawn (the recording backend's log exactly, llvmpipe's picture within golden.h's tolerance).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_files.h"
#include "demo_play/child_run.h"
#include "demo_play/demo_play.h"
#include "dwr/dwr_temp_tree.h"
#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"

namespace demo_play_demo_play_test {

namespace {

using demo_play::Child;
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
  std::string until;                  // the checkpoint the run ends at ("" the whole script)
};

// The file a drawn frame of a checkpoint is kept in.
std::string DrawingPath(const std::string& folder, const std::string& checkpoint, bool gl) {
  std::string name = checkpoint;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return folder + "/" + name + (gl ? ".argb" : ".log");
}

// The child's run on its own copy of the data folder, removed before the child ends: 0 when it ran
// through, 3 when it could not boot, 4 at a fault.
int PlayInChild(Host host, Scenes scenes, const Keep& keep) {
  DwrTempTree tree;
  for (const demo::File& f : DemoFiles()) tree.File(f.path, std::string(f.bytes.begin(), f.bytes.end()));
  host::MovieUseFfmpeg();
  demo_play::Script script = demo_play::DemoPlayScript(scenes);
  demo_play::Run run;
  std::string error;
  if (!run.Boot(tree.Root(), host, kWidth, kHeight, script, &error)) {
    std::fprintf(stderr, "boot: %s\n", error.c_str());
    return 3;
  }
  const int images = keep.images.empty() ? -1 : ::open(keep.images.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  size_t reached = 0;
  std::string drawAfter;
  const auto afterFrame = [&](uint64_t) {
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
  };
  std::string fault;
  if (keep.until.empty()) {
    fault = run.PlayScript(afterFrame);
  } else {
    const auto reached = [&] {
      for (const demo_play::Checkpoint& c : script.checkpoints)
        if (c.name == keep.until) return c.reachedAt != 0;
      return true;
    };
    while (fault.empty() && !reached() && run.Frames() < script.pad.Frames() + demo_play::Run::kFramesUnread)
      fault = run.PlayTo(run.Frames() + 1, afterFrame);
    if (fault.empty() && !reached()) fault = "checkpoint \"" + keep.until + "\" was never reached";
  }
  if (!fault.empty()) std::fprintf(stderr, "%s\n", fault.c_str());
  if (images >= 0) close(images);
  std::fflush(nullptr);
  return fault.empty() ? 0 : 4;
}

// Plays the whole script in a child on a fresh copy of the data folder; exit 0 when it ran through.
Child Start(Host host, Scenes scenes, const Keep& keep) {
  DemoFiles();
  return demo_play::ChildStart([&] { return PlayInChild(host, scenes, keep); });
}

}  // namespace

namespace {

// The checkpoint a run's image lies after (its last section).
std::string PhaseIn(const std::vector<demo_play::Section>& image) {
  return image.empty() ? "" : std::string(image.back().bytes.begin(), image.back().bytes.end());
}

// The first frame at which two runs' image files differ, with the checkpoint it lies after and what
// differs; "" when every frame they both have is the same (a run that ends earlier is checked by its
// own result).
std::string FirstDifference(const std::string& a, const std::string& b) {
  const int fa = ::open(a.c_str(), O_RDONLY);
  const int fb = ::open(b.c_str(), O_RDONLY);
  std::string result;
  std::vector<demo_play::Section> x, y;
  for (uint64_t frame = 1;; ++frame) {
    const bool ra = demo_play::ImageRead(fa, &x), rb = demo_play::ImageRead(fb, &y);
    if (!ra || !rb) break;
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

}  // namespace

namespace {

// The frames after four checkpoints of the skipped run, drawn on each host: the title's menu, r100
// as the player arrives on the way, r100 after door 5 has opened, and the item's view behind its
// question.
const std::vector<std::string> kDrawnAt = {"the title's menu", "r100 after the skip", "door 5 opened",
                                           "the item in view"};

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Four runs of the script, each host twice; the first run of each host keeps the frames after the
// checkpoints drawn, and all but the first end at `until` ("" the whole script).
struct Runs {
  bool ran[4] = {};
  std::string said[4], images[4];
  std::string drawings[2];  // the null host's logs, GL's pictures
  bool gl = true;           // false when no GL context could be had (the GL runs are then left out)
};

void RunEverywhere(Scenes scenes, const std::string& until, const DwrTempTree& scratch, Runs* r) {
  const Host hosts[4] = {Host::Null, Host::Null, Host::Gl, Host::Gl};
  Child children[4];
  for (int i = 0; i < 4; ++i) {
    Keep keep;
    r->images[i] = keep.images = scratch.Root() + "/images" + std::to_string(i);
    if (i == 0 || i == 2) {
      keep.drawnAt = kDrawnAt;
      r->drawings[i / 2] = keep.drawings = scratch.Root() + "/drawn" + std::to_string(i);
      std::filesystem::create_directories(keep.drawings);
    }
    if (i != 0) keep.until = until;
    children[i] = Start(hosts[i], scenes, keep);
  }
  for (int i = 0; i < 4; ++i) r->ran[i] = demo_play::ChildFinish(children[i], &r->said[i]);
  r->gl = !(!r->ran[2] && r->said[2].rfind("boot:", 0) == 0);
}

// Every run ran through with no error line, and each host twice and the null host against GL gave the
// same state after every frame they have in common.
void ExpectThroughAndTheSame(const Runs& r) {
  for (int i = 0; i < (r.gl ? 4 : 2); ++i) {
    EXPECT_TRUE(r.ran[i]) << "run " << i << ": " << r.said[i];
    EXPECT_EQ(r.said[i], "") << "run " << i << " wrote an error line";
  }
  EXPECT_EQ(FirstDifference(r.images[0], r.images[1]), "") << "the null host, twice";
  if (!r.gl) return;
  EXPECT_EQ(FirstDifference(r.images[2], r.images[3]), "") << "GL, twice";
  EXPECT_EQ(FirstDifference(r.images[1], r.images[2]), "") << "the null host against GL";
}

// The whole run with r120's scenes skipped, from the boot to the save loaded back into r100; its
// checkpoints drawn on both hosts.
TEST(DemoPlay, TheRunWithTheScenesSkippedPlaysThroughTheSameOnBothHostsWithNoErrorLine) {
  DwrTempTree scratch;
  Runs r;
  RunEverywhere(Scenes::Skipped, "", scratch, &r);
  ExpectThroughAndTheSame(r);
  for (const std::string& at : kDrawnAt) {
    SCOPED_TRACE(at);
    const std::vector<std::string> log = ReadLines(DrawingPath(r.drawings[0], at, false));
    EXPECT_GT(log.size(), 10u);
    golden::ExpectLog(log, golden::Path(__FILE__, DrawingPath("", at, false).substr(1).c_str()));
    if (!r.gl) continue;
    DwrArgbImage picture;
    ASSERT_EQ(picture.LoadFile(DrawingPath(r.drawings[1], at, true)), 1);
    const auto* p = reinterpret_cast<const uint32_t*>(picture.GetPixels());
    const std::vector<uint32_t> pixels(p, p + size_t(kWidth) * kHeight);
    golden::ExpectPicture(pixels, kWidth, kHeight, golden::Path(__FILE__, DrawingPath("", at, true).substr(1).c_str()));
  }
}

// With the scenes played out: the whole run once on the null host, and into r100 again on it and twice
// on GL.
TEST(DemoPlay, TheRunWithTheScenesPlayedOutPlaysThroughTheSameOnBothHostsWithNoErrorLine) {
  DwrTempTree scratch;
  Runs r;
  RunEverywhere(Scenes::PlayedOut, "r100 after the scenes", scratch, &r);
  ExpectThroughAndTheSame(r);
}

}  // namespace

}  // namespace demo_play_demo_play_test
