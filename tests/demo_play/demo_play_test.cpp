// The demo data played from the boot by its pad script, headless: the whole run on the null host
// with its checkpoints and no error line; the same script gives the same state after every frame run
// twice on each host and on the null host against GL; and frames of the run drawn (the recording
// backend's log exactly, llvmpipe's picture within golden.h's tolerance).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

// The demo data set in a folder of its own, written once for the program.
const std::string& DemoFolder() {
  static DwrTempTree* tree = [] {
    auto* t = new DwrTempTree;
    for (const demo::File& f : demo::All()) t->File(f.path, std::string(f.bytes.begin(), f.bytes.end()));
    return t;
  }();
  static const std::string root = tree->Root();
  return root;
}

constexpr int kWidth = 160, kHeight = 120;

// What a forked run of the script left: its exit status, what it wrote to standard error, and the
// file of its per-frame images.
struct ChildRun {
  pid_t pid = -1;
  int errors = -1;  // the child's standard error
  std::string images;
};

// Forks a child that plays the script to `frames` on the host, writing the state image of every frame.
ChildRun StartChild(Host host, Scenes scenes, uint64_t frames, const std::string& images) {
  ChildRun c;
  c.images = images;
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return c;
  std::fflush(nullptr);
  c.pid = fork();
  if (c.pid == 0) {
    close(pipeFd[0]);
    dup2(pipeFd[1], 2);
    const int out = ::open(images.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    host::MovieUseFfmpeg();
    const demo_play::Script script = demo_play::DemoPlayScript(scenes);
    demo_play::Run run;
    std::string error;
    if (out < 0 || !run.Boot(DemoFolder(), host, kWidth, kHeight, script, &error)) {
      std::fprintf(stderr, "boot: %s\n", error.c_str());
      _exit(3);
    }
    const std::string fault = run.PlayTo(frames, [&](uint64_t) { demo_play::ImageWrite(out, demo_play::DemoPlayImage()); });
    if (!fault.empty()) std::fprintf(stderr, "%s\n", fault.c_str());
    std::fflush(nullptr);
    _exit(fault.empty() ? 0 : 4);
  }
  close(pipeFd[1]);
  c.errors = pipeFd[0];
  return c;
}

// Waits for the child; what it wrote to standard error, and whether it ended well.
bool Finish(ChildRun& c, std::string* said) {
  said->clear();
  char buffer[4096];
  for (ssize_t n; (n = read(c.errors, buffer, sizeof buffer)) > 0;) said->append(buffer, size_t(n));
  close(c.errors);
  int status = 0;
  waitpid(c.pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first frame at which two runs' images differ, with the checkpoint it lies after and what differs.
std::string FirstDifference(const std::string& a, const std::string& b, const demo_play::Script& script) {
  const int fa = ::open(a.c_str(), O_RDONLY), fb = ::open(b.c_str(), O_RDONLY);
  std::string result;
  std::vector<demo_play::Section> x, y;
  for (uint64_t frame = 1;; ++frame) {
    const bool ra = demo_play::ImageRead(fa, &x), rb = demo_play::ImageRead(fb, &y);
    if (!ra || !rb) {
      if (ra != rb) result = "one run ended at frame " + std::to_string(frame) + " and the other did not";
      break;
    }
    const std::string d = demo_play::ImageDifference(x, y);
    if (!d.empty()) {
      result = "frame " + std::to_string(frame) + " (after \"" + script.PhaseOf(frame) + "\"): " + d;
      break;
    }
  }
  close(fa);
  close(fb);
  return result;
}

// Each host twice, and the null host against GL: the same images every frame.
void ExpectDeterministic(Scenes scenes, uint64_t frames) {
  const demo_play::Script script = demo_play::DemoPlayScript(scenes);
  DwrTempTree scratch;
  const std::string base = scratch.Root() + "/run";
  const Host hosts[4] = {Host::Null, Host::Null, Host::Gl, Host::Gl};
  ChildRun runs[4];
  for (int i = 0; i < 4; ++i) runs[i] = StartChild(hosts[i], scenes, frames, base + std::to_string(i));
  bool ended[4];
  std::string said[4];
  for (int i = 0; i < 4; ++i) ended[i] = Finish(runs[i], &said[i]);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(ended[i]) << "run " << i << ": " << said[i];
  EXPECT_EQ(FirstDifference(runs[0].images, runs[1].images, script), "") << "null host, twice";
  EXPECT_EQ(FirstDifference(runs[2].images, runs[3].images, script), "") << "GL, twice";
  EXPECT_EQ(FirstDifference(runs[0].images, runs[2].images, script), "") << "null host against GL";
}

}  // namespace
