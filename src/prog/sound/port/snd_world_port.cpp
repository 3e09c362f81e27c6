/*
 * Passes the world's sound requests and stops on to the functions of the same name in the request
 * code.
 */
#include "prog/sound/port/snd_world_port.h"

#include "prog/sound/request/snd_request.h"
#include "prog/world/seam/world_sound_port.h"

namespace {

class WorldForm final : public WorldSoundLeast {
 public:
  uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int32_t volumeAndFlags,
                        const uint32_t* trackedFlags) override {
    return ::SndSeRequest(category, index, position, subBank, volumeAndFlags, trackedFlags);
  }
  int SndSeStop(uint32_t handle) override { return ::SndSeStop(handle); }
};

}  // namespace

void SndWorldPortInstall() {
  // Static, so the installed pointer stays valid after the return.
  static WorldForm form;
  WorldSoundPortInstall(&form);
}
