// The demo data played from the boot by a pad script, as a new user plays it: the title's new game,
// r120's closing scenes (played out or skipped), r100 with a door opened by hand, the item taken,
// the enemy shot until it falls, a save at the save point, a soft reset and the save loaded back.
//
// `DemoPlayScript` is the script with its named checkpoints; `DemoPlayRun` boots the game on a data
// folder (the null host with the recording device, or SDL with GL offscreen) and runs it frame by
// frame through the game's own frame function, restarting the reset loop as the program does.
// `DemoPlayImage` is what the determinism checks compare after every frame. Free of the test
// framework: the benchmarks drive the same run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"

namespace demo_play {

// ---- The script ---------------------------------------------------------------------------------

// What must hold at a frame of the run: empty when it does, else what is wrong.
struct Checkpoint {
  std::string name;
  uint64_t frame = 0;  // checked once the pad has read this many frames of the script
  std::function<std::string()> check;
  uint64_t reachedAt = 0;  // the run's game frame at which it was checked (0: not yet)
};

enum class Scenes { PlayedOut, Skipped };

struct Script {
  DwrPadScript pad;
  std::vector<Checkpoint> checkpoints;
  // The checkpoint a game frame of a run lies after (the last one checked at or before it), for
  // messages.
  std::string PhaseOf(uint64_t frame) const;
};

// The whole run: boot to the save loaded back into r100.
Script DemoPlayScript(Scenes scenes);

// ---- The run ------------------------------------------------------------------------------------

enum class Host { Null, Gl };

class Run {
 public:
  // Boots the game on the data folder (the demo data already written there) with the script
  // installed from its first pad read. False with the reason when the host or the boot fails.
  bool Boot(const std::string& dataFolder, Host host, int width, int height, Script& script, std::string* error);
  // One frame of the game loop (a soft reset restarts the reset loop, as the program's main does).
  void Frame();
  uint64_t Frames() const { return frames_; }
  bool OnGl() const { return gl_; }
  // The back buffer (GL: read back; null: empty).
  std::vector<uint32_t> Picture() const;
  // Every frame up to `frames`, checking the checkpoints the pad reaches on the way; the first
  // failure, or "".
  std::string PlayTo(uint64_t frames, const std::function<void(uint64_t)>& afterFrame = {});
  // The whole script: until the pad has read all of it (within kFramesUnread game frames more), then
  // every checkpoint must have been reached.
  std::string PlayScript(const std::function<void(uint64_t)>& afterFrame = {});
  static constexpr uint64_t kFramesUnread = 200;
  void Shutdown();

 private:
  Script* script_ = nullptr;
  size_t nextCheckpoint_ = 0;
  uint64_t frames_ = 0;
  bool gl_ = false;
  int width_ = 0, height_ = 0;
};

// ---- Determinism ---------------------------------------------------------------------------------

// The game's state after a frame as named byte sections: the system work (pointers into the work
// memory as offsets from its base), the option work, the room's work block, the sound work, the
// shared random state, the pad words, and every live character's id, flags, routine bytes, position
// and rotation.
struct Section {
  std::string name;
  std::vector<uint8_t> bytes;
};
std::vector<Section> DemoPlayImage();

// Appends a frame's image to a file of images; reads them back.
bool ImageWrite(int fd, const std::vector<Section>& image);
bool ImageRead(int fd, std::vector<Section>* image);

// The first difference of two images of the same frame: the section, the byte, the field of the
// system work it lies in (for that section) and both values; "" when they are the same.
std::string ImageDifference(const std::vector<Section>& a, const std::vector<Section>& b);

}  // namespace demo_play
