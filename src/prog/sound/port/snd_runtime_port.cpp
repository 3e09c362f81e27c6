/*
 * Connects the runtime's sound calls to the sound system. After SndRuntimePortInstall has run, a
 * call made through the port lands in RuntimeForm, which passes the arguments on unchanged to the
 * global function of the same name and hands back its result. No state is kept here.
 */
#include "prog/sound/port/snd_runtime_port.h"

#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/list/snd_bank.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"

namespace {

// Calls that are not overridden here keep the answers of RtSoundLeast.
class RuntimeForm final : public RtSoundLeast {
 public:
  int BgmPlay(int type, int index, uint32_t flags, int time, int volume) override {
    // The leading :: picks the global function; without it the method would call itself without
    // end.
    return ::BgmPlay(type, index, flags, time, volume);
  }
  int BgmControl(int channel, int command, int time, int volume) override {
    return ::BgmControl(channel, command, time, volume);
  }
  void BgmRoomResume() override { ::BgmRoomResume(); }
  void BgmFadeOutAll(int seconds) override { ::BgmFadeOutAll(seconds); }
  uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int32_t volumeAndFlags,
                        const uint32_t* trackedFlags) override {
    return ::SndSeRequest(category, index, position, subBank, volumeAndFlags, trackedFlags);
  }
  void SndStopGameSe() override { ::SndStopGameSe(); }
  void SndRoomEnter(int useAlternate) override { ::SndRoomEnter(useAlternate); }
  void SndLoadRoomDefaults() override { ::SndLoadRoomDefaults(); }
  int SndStreamSlotFor(uint32_t set) override { return ::SndStreamSlotFor(set); }
  int SndEnemySlotFor(uint32_t enemyId) override { return ::SndEnemySlotFor(enemyId); }
  void* SndPartDestination(int category, uint32_t tag, uint32_t size, uint32_t* capacity) override {
    return ::SndPartDestination(category, tag, size, capacity);
  }
  void* SndTempBufferAlloc(uint32_t size) override { return ::SndTempBufferAlloc(size); }
  void SndBankReady(int category, uint32_t value, int slot) override { ::SndBankReady(category, value, slot); }
  void SndBankBodyLoaded(int category, uint32_t size, void* body) override {
    ::SndBankBodyLoaded(category, size, body);
  }
  SndLinkTables& SndLinkTablesGet() override { return ::SndLinkTablesGet(); }
};

}  // namespace

void SndRuntimePortInstall() {
  // The port is given the address of this object, so it is static and lives on after the function
  // returns.
  static RuntimeForm form;
  RtSoundPortInstall(&form);
}
