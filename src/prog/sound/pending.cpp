// Least bodies of the game's sound system and the movies, until they are built.
#include "prog/runtime/services/svc_sound.h"

void SndInit() {}
void SndFrameUpdate() {}
void BgmFadeUpdate() {}
void SndResetAll() {}
void SndWorkReset() {}
void SndShutdown() {}
void MovieStop() {}
void MovieRelease() {}
int BgmPlay(int, int, uint32_t, int, int, int) { return 0; }
int BgmControl(int, int, int, int) { return 0; }
int BgmStop(int channel) { return BgmControl(channel, BGM_CONTROL_STOP, 0, 0); }

SndLinkTables& SndLinkTablesGet() {
  static SndLinkTables tables{};
  return tables;
}
int SndBankSlotFind3(uint32_t) { return -1; }
int SndBankSlotFind8(uint32_t) { return -1; }
void* SndResourcePlace(int, uint32_t, uint32_t, uint32_t* capacity) {
  if (capacity) *capacity = 0;
  return nullptr;
}
void* SndPartAlloc(uint32_t) { return nullptr; }
void SndPartRegister(int, uint32_t, int) {}
void SndPartBind(int, uint32_t, void*) {}

// The game state machine, the title, the game over and the bonus modes.
void SndStopGameSe() {}
void SndRoomLoad() {}
void SndRoomEnter(int) {}
void BgmRoomResume() {}
void BgmRoomSelect(uint16_t) {}
void SndDoorPlay(int) {}
void SndRoomRelease() {}
void SndStreamsStopAll() {}
void SndRoomSoundSetReapply() {}
void SndAmbienceStop() {}
void SndTrackedRearm() {}
void SndTrackedMute() {}
void SndTrackedRestore() {}
uint32_t SndSeRequest(int, int, const float*, int, int, int) { return 0; }
int SndSeFinished(uint32_t) { return 1; }
void SndSeStop(uint32_t) {}
void SndCategoryStop(int) {}
void SndSysPlay(int) {}
int MoviePlay(const char*) { return 1; }
void MovieSkip() {}
int MoviePlaying() { return 0; }
