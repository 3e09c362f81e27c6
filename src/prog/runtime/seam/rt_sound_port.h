// What the runtime asks of the sound system: the music its shorthands and the card screens start or fade
// out, the card screens' sounds and the room's sound again after a load, the snapshot's room defaults, and what the
// link-file expansion places and registers of the sound banks. The sound system installs its form at start-up
// (SndRuntimePortInstall); tests bind their own. The least form is a game without sound.
#pragma once

#include <cstdint>

// The music flags the screens start their own music with: open and play, resuming a faded-out room
// track.
enum : uint32_t { BGM_FLAGS_SCREEN_MUSIC = 0x80000003u };
// The sound categories the runtime stops and plays in: the system sounds, the room's.
enum : int { SND_CATEGORY_SYSTEM = 0, SND_CATEGORY_ROOM = 6 };

// What the link-file expansion places and writes of the sound system's module state.
enum : uint32_t { SND_LINK_KINDS = 16 };
struct SndLinkTables {
  void* resources[SND_LINK_KINDS];     // main-memory place of each resource kind, null = none
  void* parts[SND_LINK_KINDS];         // main-memory copy of each part kind, null = none
  uint32_t missingResources;           // bit (1 << kind) set while the kind is missing
  uint32_t resourceDown, resourceUp;   // auxiliary placement cursors of resources
  uint32_t partDown, partUp;           // and of parts
};

class RtSoundPort {
 public:
  virtual ~RtSoundPort() = default;
  // Music: a stream played on a channel, a channel's control command, the room's music resumed.
  virtual int BgmPlay(int type, int index, uint32_t flags, int time, int volume) = 0;
  virtual int BgmControl(int channel, int command, int time, int volume) = 0;
  virtual void BgmRoomResume() = 0;
  // Every music channel faded out over that many seconds, with the game's sounds and the ambience (a game
  // just loaded from the card).
  virtual void BgmFadeOutAll(int seconds) = 0;
  // Sound effects and the room's sound: a request (its handle), the game's sounds stopped, the room's sound
  // entered again, the room defaults of a loaded snapshot.
  virtual uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int32_t volumeAndFlags,
                                const uint32_t* trackedFlags) = 0;
  virtual void SndStopGameSe() = 0;
  virtual void SndRoomEnter(int useAlternate) = 0;
  virtual void SndLoadRoomDefaults() = 0;
  // The link-file expansion's sound banks: the slot a set or an enemy id loads into (-1 none), where a part
  // goes, a temporary body block, a set arrived, a body loaded, and the tables it writes.
  virtual int SndStreamSlotFor(uint32_t set) = 0;
  virtual int SndEnemySlotFor(uint32_t enemyId) = 0;
  virtual void* SndPartDestination(int category, uint32_t tag, uint32_t size, uint32_t* capacity) = 0;
  virtual void* SndTempBufferAlloc(uint32_t size) = 0;
  virtual void SndBankReady(int category, uint32_t value, int slot) = 0;
  virtual void SndBankBodyLoaded(int category, uint32_t size, void* body) = 0;
  virtual SndLinkTables& SndLinkTablesGet() = 0;
};

// Without the sound system nothing plays (the music answers -1, nothing applied), no slot is free and no part
// is kept, and the link tables are the least form's own empty ones.
class RtSoundLeast : public RtSoundPort {
 public:
  // Without the music (prog/sound/music).
  int BgmPlay(int, int, uint32_t, int, int) override { return -1; }
  int BgmControl(int, int, int, int) override { return -1; }
  void BgmRoomResume() override {}
  void BgmFadeOutAll(int) override {}
  // Without the sound requests and the room's sound (prog/sound/request, prog/sound/work).
  uint32_t SndSeRequest(int, int, const float*, int, int32_t, const uint32_t*) override { return 0; }
  void SndStopGameSe() override {}
  void SndRoomEnter(int) override {}
  void SndLoadRoomDefaults() override {}
  // Without the sound banks (prog/sound/work).
  int SndStreamSlotFor(uint32_t) override { return -1; }
  int SndEnemySlotFor(uint32_t) override { return -1; }
  void* SndPartDestination(int, uint32_t, uint32_t, uint32_t*) override { return nullptr; }
  void* SndTempBufferAlloc(uint32_t) override { return nullptr; }
  void SndBankReady(int, uint32_t, int) override {}
  void SndBankBodyLoaded(int, uint32_t, void*) override {}
  SndLinkTables& SndLinkTablesGet() override { return tables_; }

 private:
  SndLinkTables tables_{};
};

// The form in use: a test's bound one, else the installed owner's, else the least.
RtSoundPort& RtSoundPortGet();
// The owner's form beneath any bound one (the least until one is installed).
RtSoundPort& RtSoundPortInstalled();
void RtSoundPortInstall(RtSoundPort* owner);
// A test's form; null: the installed one again.
void RtSoundPortBind(RtSoundPort* port);
