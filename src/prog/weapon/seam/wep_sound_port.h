// What the weapon objects ask of the sound system: their sounds (the weapon category 2, the player's
// 1, the footsteps' 5) and a sound stopped. The sound is below the weapons, so the least form is the
// game's own; tests bind a form that records the calls.
#pragma once

#include <cstdint>

class WepSoundPort {
 public:
  virtual ~WepSoundPort() = default;
  virtual uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int32_t volumeAndFlags,
                                const uint32_t* trackedFlags) = 0;
  virtual int SndSeStop(uint32_t handle) = 0;
};

// The sound system's own answers.
class WepSoundLeast : public WepSoundPort {
 public:
  uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int32_t volumeAndFlags,
                        const uint32_t* trackedFlags) override;
  int SndSeStop(uint32_t handle) override;
};

// The form in use: a test's bound one, else the installed one, else the least.
WepSoundPort& WepSoundPortGet();
// The form beneath any bound one (the least unless one is installed).
WepSoundPort& WepSoundPortInstalled();
void WepSoundPortInstall(WepSoundPort* owner);
// A test's form; null: the installed one again.
void WepSoundPortBind(WepSoundPort* port);
