// What the runtime calls of the game's sound system and the movies. Defined in prog/sound.
#pragma once

#include <cstdint>

void SndInit();
void SndFrameUpdate();
void BgmFadeUpdate();
void SndResetAll();
void SndWorkReset();
void SndShutdown();
void MovieStop();
void MovieRelease();

// Starts a music stream; -1 while the music is off. The screens start their own music with
// BGM_FLAGS_SCREEN_MUSIC.
enum : uint32_t { BGM_FLAGS_SCREEN_MUSIC = 0x80000003u };
int BgmPlay(int channel, int stream, uint32_t flags, int a, int b, int c);
// Controls a music channel (type 4 fades it, type 8 stops it at once).
enum : int { BGM_CONTROL_FADE = 4, BGM_CONTROL_STOP = 8 };
int BgmControl(int channel, int type, int value, int time);
// Stops a music channel at once.
int BgmStop(int channel);

// What the link-file expansion uses of the sound system: the slot lookups, the resource and part
// placement, and the module state it writes.
enum : uint32_t { SND_LINK_KINDS = 16 };
struct SndLinkTables {
  void* resources[SND_LINK_KINDS];     // main-memory place of each resource kind, null = none
  void* parts[SND_LINK_KINDS];         // main-memory copy of each part kind, null = none
  uint32_t missingResources;           // bit (1 << kind) set while the kind is missing
  uint32_t resourceDown, resourceUp;   // auxiliary placement cursors of resources
  uint32_t partDown, partUp;           // and of parts
};
SndLinkTables& SndLinkTablesGet();
// The slot (0 or 1 of bank kind 3; 0 to 5 of bank kind 8) to load a key into; -1 when the key is
// already loaded or no slot is free.
int SndBankSlotFind3(uint32_t key);
int SndBankSlotFind8(uint32_t key);
// The main-memory place of a resource of that kind for a placement code (0xfff1, 0xfff2, 0xfff4,
// 0xfff5), with the capacity of that place; null for any other code.
void* SndResourcePlace(int kind, uint32_t placementCode, uint32_t size, uint32_t* capacity);
// A temporary block of `size` bytes kept as the current part block; null when none.
void* SndPartAlloc(uint32_t size);
void SndPartRegister(int subtype, uint32_t key, int index);
void SndPartBind(int slot, uint32_t size, void* address);

// ---- Used by the game state machine, the title, the game over and the bonus modes ---------------

enum : int { SND_CATEGORY_SYSTEM = 0, SND_CATEGORY_ROOM = 6 };
void SndStopGameSe();
void SndRoomLoad();
void SndRoomEnter(int argument);
void BgmRoomResume();
void BgmRoomSelect(uint16_t room);   // the room's music streams
void SndDoorPlay(int arriving);      // 0 leaving (base + 0), 1 arriving (base + 1)
void SndRoomRelease();               // and the next room's music streams
void SndStreamsStopAll();
void SndRoomSoundSetReapply();
void SndAmbienceStop();
void SndTrackedRearm();
void SndTrackedMute();
void SndTrackedRestore();
// Sound effects: a handle (0 none); finished is 1 when it has ended or no longer exists.
uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int volume, int tracking);
int SndSeFinished(uint32_t handle);
void SndSeStop(uint32_t handle);
void SndCategoryStop(int category);
void SndSysPlay(int index);  // system sound n
// Movies.
int MoviePlay(const char* name);
void MovieSkip();
int MoviePlaying();
