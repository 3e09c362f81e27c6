// The sound system's answers to the scenario engine's sound port, installed at start-up: the sound
// effects, the room's sound and the sound lists, the music and the movies.
#include "prog/sound/port/snd_scenario_port.h"

#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/list/snd_bank.h"
#include "prog/sound/list/snd_list.h"
#include "prog/sound/movie/movie.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"

namespace {

// Each method passes its arguments unchanged to the global function of the same name and returns
// its result, so the rules live in those functions and not here. The override on each method makes
// the build fail if a signature drifts from SceSoundPort.
class SoundPort final : public SceSoundPort {
 public:
  uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int32_t volumeAndFlags,
                        const uint32_t* trackedFlags) override {
    // The :: is needed, since the bare name would find this method again and recurse. The position
    // pointer may be kept and read again while the sound plays, so for a followed sound it must
    // outlive the call.
    return ::SndSeRequest(category, index, position, subBank, volumeAndFlags, trackedFlags);
  }
  int SndSeIsLooping(uint32_t handle) override { return ::SndSeIsLooping(handle); }
  // Takes the handle that SndSeRequest returned; a tracked second layer stops with it.
  int SndSeStop(uint32_t handle) override { return ::SndSeStop(handle); }
  void SndSeMute() override { ::SndSeMute(); }
  void SndSeUnmute() override { ::SndSeUnmute(); }
  void SndStopCategory(int category) override { ::SndStopCategory(category); }
  void SndStopGameSe() override { ::SndStopGameSe(); }
  void SndAmbienceStopBoth(int time) override { ::SndAmbienceStopBoth(time); }
  void SndRoomEnter(int useAlternate) override { ::SndRoomEnter(useAlternate); }
  int SndLoaderBusy() override { return ::SndLoaderBusy(); }
  void SndLoadListsForFile(const char* path, int kind) override { ::SndLoadListsForFile(path, kind); }
  int BgmPlay(int type, int index, uint32_t flags, int time, int volume) override {
    return ::BgmPlay(type, index, flags, time, volume);
  }
  int BgmControl(int channel, int command, int time, int volume) override {
    return ::BgmControl(channel, command, time, volume);
  }
  void BgmStopEvent(int seconds) override { ::BgmStopEvent(seconds); }
  void BgmRoomStop(int seconds) override { ::BgmRoomStop(seconds); }
  void BgmRoomResume() override { ::BgmRoomResume(); }
  int BgmSetRoomSoundSet(uint16_t room, uint32_t setId) override { return ::BgmSetRoomSoundSet(room, setId); }
  bool MovieStart(const char* name, uint32_t flags) override { return ::MovieStart(name, flags); }
  void MovieEnd() override { ::MovieEnd(); }
  void MovieSkip() override { ::MovieSkip(); }
};

}  // namespace

void SndScenarioPortInstall() {
  // Static, because the installed pointer must stay valid after this returns; a second call
  // installs the same object.
  static SoundPort port;
  SceSoundPortInstall(&port);
}
