// What the runtime calls of the game's sound system and the movies. Defined in prog/sound.
#pragma once

#include <cstdint>

// Boot, soft reset, the frame loop and teardown.
void SndInit();
// The memory-card screen data that SndInit read after the room sound table (size written); null when
// they could not be read.
const uint8_t* SndCardScreenData(uint32_t* size);
void SndResetWork();     // every soft reset
void SndGameShutdown();  // the soft-reset teardown
void SndShutdown();      // when the game is left
// Right after the previous frame is presented: the queued play commands and the music fades.
void SndFrameFlush();
// Before the task pass: tracked sounds, ambience fades, finished music entries.
void SndFrameUpdate();
void MovieInit();  // at boot
// The soft-reset teardown: a playing movie stopped and closed, its request cleared.
void MovieAbort();
// The game's teardown: the movie closed.
void MovieClose();

// Music by type (0 room music, 1 event music) and index, or by channel (index -1: entry `type`).
// Flags: 1 open, 2 play, 3 both, 0x80000003 resume a faded-out room track (the screens start their
// own music so), 4 fade to the volume (0 fades out and stops), 8 stop. -1 when nothing applied or
// while the music is off.
enum : uint32_t { BGM_FLAGS_SCREEN_MUSIC = 0x80000003u };
int BgmPlay(int type, int index, uint32_t flags, int time, int volume);
// Command 2 fades up to the volume, 4 fades to it (0 fades out and stops), 8 stops; times in 1/200 s.
enum : int { BGM_CONTROL_PLAY = 2, BGM_CONTROL_FADE = 4, BGM_CONTROL_STOP = 8 };
int BgmControl(int channel, int command, int time, int volume);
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
// The slot (0 or 1 of the ambience categories; 0 to 5 of the enemy categories) to load a set or an
// enemy id into; -1 when it is already loaded or no slot is free.
int SndStreamSlotFor(uint32_t set);
int SndEnemySlotFor(uint32_t enemyId);
// Where a part of that category and tag (0xfff1, 0xfff2, 0xfff4, 0xfff5) goes, with the capacity of
// that place; null for a tag whose part is not kept.
void* SndPartDestination(int category, uint32_t tag, uint32_t size, uint32_t* capacity);
// A temporary block of `size` bytes for a sound data body, handed back with SndBankBodyLoaded (which
// frees it); null when none.
void* SndTempBufferAlloc(uint32_t size);
// A category's set has arrived: the set number (ambience), the enemy id (enemy slot), its random
// groups and its bank-ready bit.
void SndBankReady(int category, uint32_t value, int slot);
void SndBankBodyLoaded(int category, uint32_t size, void* body);
// 1 while a sound-set body is being handled.
int SndLoaderBusy();

// ---- Used by the game state machine, the title, the game over and the bonus modes ---------------

enum : int { SND_CATEGORY_SYSTEM = 0, SND_CATEGORY_ROOM = 6 };
void SndStopGameSe();
// The sounds held while a sub-screen visit runs, and back.
void SndMenuPause();
void SndMenuResume();
void SndStopCategory(int category);
// Room exit and room load, in the order the game states call them.
uint32_t SndRoomDoorSound(int arriving);  // 0 leaving, 1 arriving; the handle or 0
void SndRoomLeave();
void BgmStreamsStopAll();
int SndRoomLoad();
void SndRoomAmbienceLoad();
void SndRoomEnter(int useAlternate);
void BgmRoomResume();
// The music entries against a room's first music word: a track the room carries on is kept, the
// others fade out (the start of a game).
void BgmRoomSelect(uint16_t room);
void SndGameOver();
void SndLoadRoomDefaults();
void SndAmbienceStopBoth(int time);
// The active sound effects muted (volume 0) and back, around the option screen.
void SndSeMute();
void SndSeUnmute();
// Sound effects: a handle (0 none). The low byte of volumeAndFlags, as a signed byte, overrides the
// record's volumes when non-zero; a negative value follows the position as a live pointer. A tracked
// object (its flags word) is followed while it lives.
uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int32_t volumeAndFlags,
                      const uint32_t* trackedFlags);
// 1 when the sound has ended or no longer exists, 0 while it plays.
int SndSeIsPlaying(uint32_t handle);
int SndSeStop(uint32_t handle);
// A playing sound's pitch parameter set to value - 200 (the engine sounds' gauge).
int SndSeSetVolumePitch(uint32_t handle, int value);
void SndSysPlay(int index);  // system sound n
// Movies ("movie/<name>.<ext>", played from the file of the extension mpg). MovieStart refuses
// (false) while a movie plays and a name of 32 characters or more or without a three-letter
// extension; inside a task it waits while the previous movie's task ends. Flags: plain (the game
// stands still, the skip button ends it), in-game (the game keeps drawing, only MovieSkip ends it)
// with or without system flag 21 at its end, and system flag 21 set and kept after a plain one.
enum : uint32_t {
  MOVIE_PLAIN = 0,
  MOVIE_FLAG_IN_GAME = 0x400u,
  MOVIE_FLAG_NO_SYS21 = 0x1000u,
  MOVIE_FLAG_KEEP_SYS21 = 0x2000u,
  MOVIE_FLAGS_COMPANION = MOVIE_FLAG_IN_GAME | MOVIE_FLAG_NO_SYS21,  // a cut-scene's companion movie
};
bool MovieStart(const char* name, uint32_t flags);
void MovieSkip();
// 1 while a movie's request is active.
int MoviePlaying();

// ---- Used by the scenario engine ------------------------------------------------------------------

// Loads the text sound lists that belong to a sound-set companion, by its name (kind 8 character
// modules, -1 elsewhere).
void SndLoadListsForFile(const char* path, int kind);
void BgmStopEvent(int seconds);  // every event-music channel
void BgmRoomStop(int seconds);
// Ends a playing movie: the game's words restored, the movie stopped.
void MovieEnd();
// 1 when the sound exists and loops or streams by itself.
int SndSeIsLooping(uint32_t handle);
// Selects sound set n of a room.
int BgmSetRoomSoundSet(uint16_t room, uint32_t setId);
