// What the world core asks of the sound system: the helpers' and the set carrier's sounds requested and
// stopped. The sound system installs its form at start-up (SndWorldPortInstall); tests bind their own. The
// least form is a game without sound.
#pragma once

#include <cstdint>

class WorldSoundPort {
 public:
  virtual ~WorldSoundPort() = default;
  // A sound request (its handle) and a sound stopped.
  virtual uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int32_t volumeAndFlags,
                                const uint32_t* trackedFlags) = 0;
  virtual int SndSeStop(uint32_t handle) = 0;
};

// Without the sound system nothing plays (handle 0).
class WorldSoundLeast : public WorldSoundPort {
 public:
  // Without the sound requests (prog/sound/request).
  uint32_t SndSeRequest(int, int, const float*, int, int32_t, const uint32_t*) override { return 0; }
  int SndSeStop(uint32_t) override { return 0; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
WorldSoundPort& WorldSoundPortGet();
// The owner's form beneath any bound one (the least until one is installed).
WorldSoundPort& WorldSoundPortInstalled();
void WorldSoundPortInstall(WorldSoundPort* owner);
// A test's form; null: the installed one again.
void WorldSoundPortBind(WorldSoundPort* port);
