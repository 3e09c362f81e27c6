// The sound work block and the tables beside it: the state the sound-effect requests, the lists,
// the music and the ambience share. A sound is named (category, index): categories 0 system, 1
// player, 2 weapon, 3 and 4 the two ambience streams, 5 footsteps, 6 room (the title list on the
// title screen), 7 none, 8 to 13 the enemy banks. A category's bit in a mask is 0x80000000 >> category.
#pragma once

#include <cstdint>

enum : int {
  SND_CATEGORIES = 14,
  SND_CAT_SYSTEM = 0,
  SND_CAT_PLAYER = 1,
  SND_CAT_WEAPON = 2,
  SND_CAT_AMBIENCE0 = 3,
  SND_CAT_AMBIENCE1 = 4,
  SND_CAT_FOOT = 5,
  SND_CAT_ROOM = 6,
  SND_CAT_NONE = 7,
  SND_CAT_ENEMY = 8,  // to 13
  SND_ENEMY_SLOTS = 6,
  SND_ACTIVE_ENTRIES = 48,
  SND_ENEMY_REQUESTS = 32,
  SND_MUSIC_CHANNELS = 3,
  SND_AMBIENCE_STREAMS = 2,
  SND_SOUND_WORDS = 6,  // a main word and five alternates
  SND_BODY_SLOTS = 8,
};

constexpr uint32_t SndCategoryBit(int category) { return 0x80000000u >> (category & 31); }

// The sound-effect parameter tables: 14 of 8,192 bytes, 292 records of 28 bytes each.
enum : uint32_t { SND_PARAM_TABLE_SIZE = 8192, SND_PARAM_RECORD_SIZE = 28, SND_PARAM_RECORDS = 292 };
enum : uint32_t { SND_GROUP_TABLE_SIZE = 2048, SND_GROUPS = 32, SND_GROUP_BLOCKS_START = 128 };

// One parameter record as stored (28 bytes); two 16-bit fields read through SndParamPitchMin/Max.
struct SndSeParam {
  uint8_t entry;       // 0: list entry + 12; below 12 plays nothing
  uint8_t subBank;     // 1: into the handle's bits 24 to 27
  uint8_t exclusive;   // 2: 1 exclusive; non-zero adds the flags 0x68
  uint8_t extra;       // 3: non-zero adds the flags 0x68
  uint8_t priority;    // 4: between exclusive sounds, the smaller wins
  int8_t pan;          // 5: 0..127, negative from the source direction
  uint8_t volume;      // 6
  uint8_t surround;    // 7: not played
  uint8_t flags;       // 8: bit 1 never the exclusive sound; non-zero adds 0x68
  int8_t profile;      // 9: distance profile in the STB block, -1 none
  uint8_t pitchMin[2]; // 10: cents
  uint8_t pitchMax[2]; // 12
  int8_t damping;      // 14: percent while the player stands in a scaling area; 0 none
  uint8_t unused15;
  uint8_t kind;        // 16: 0 normal; 1, 4 no distance or direction; 3, 5 no tracking; 4, 5 not updated
  int8_t pan2;         // 17: front/rear
  uint8_t volume2;     // 18
  uint8_t group;       // 19: random group 1..31
  uint8_t isolation;   // 20: bit 0x20 silenced outside the player's isolation area
  int8_t blocked;      // 21: 1..99 percent when the line to the source is blocked
  uint8_t lateDirection;  // 22: bit 4 the direction is first worked out by the update
  uint8_t linked;      // 23: bit 0x20 the next record plays as a second layer
  uint8_t unused24[4];
};
static_assert(sizeof(SndSeParam) == SND_PARAM_RECORD_SIZE);
enum : uint8_t {
  SND_PARAM_NOT_EXCLUSIVE = 0x02,
  SND_PARAM_ISOLATED = 0x20,
  SND_PARAM_LATE_DIRECTION = 0x10,
  SND_PARAM_LINKED = 0x20,
};
uint16_t SndParamPitchMin(const SndSeParam& p);
uint16_t SndParamPitchMax(const SndSeParam& p);

// An entry of the active table: a playing sound whose volume, pan and pitch follow its source.
enum : uint8_t { SND_ACTIVE_USED = 0x80, SND_ACTIVE_FROZEN = 0x40, SND_ACTIVE_LATE = 0x01 };
struct SndActiveEntry {
  uint8_t state;          // 0 free, else SND_ACTIVE_USED with the other bits
  uint8_t curve2;         // profile byte 0
  uint8_t curve;          // profile byte 1
  uint8_t pitchCurve;     // profile byte 2, or 3 in sound mode 2
  uint8_t curve3;         // profile byte 4, or 5 in sound mode 2
  uint8_t currentVolume;  // last volume sent
  uint8_t dampingOnly;    // no position, but the record's damping applies
  uint8_t distanceOn;
  uint8_t trackingOn;
  uint16_t category;
  uint16_t index;
  uint32_t handle;
  uint32_t linked;        // the second layer's handle, 0 none
  float position[3];
  const float* follow;          // live source position, or null
  const uint32_t* trackedFlags; // the tracked object's flags word (alive: bit 0x1 set, 0x200 clear)
};

struct SndEnemyRequest {
  uint16_t used;
  uint16_t id;
  uint16_t framesToLive;
  uint16_t index;
};

// One of the two ambience streams.
struct SndAmbienceEntry {
  uint8_t state;        // 0 free, 1 playing
  uint8_t stopping;
  uint8_t volume;       // current, 0..127
  uint8_t baseVolume;
  int32_t stream;
  uint16_t index;       // the sub-index it started with
  uint8_t savedVolume;  // to return to after a duck; 0 not ducked
  int8_t target;
  int8_t step;          // per step; 0 no fade
};

// One of the three music entries; entry i drives channel i.
struct SndMusicEntry {
  uint8_t state;  // 0 free, 1 used
  uint8_t stopping;
  uint8_t volume;
  uint8_t baseVolume;
  int32_t channel;
  int16_t index;
  uint16_t type;  // 0 room music, 1 event music
};

// What a room exit clears.
struct SndWorkRoom {
  SndActiveEntry active[SND_ACTIVE_ENTRIES];
  SndEnemyRequest enemyRequests[SND_ENEMY_REQUESTS];
  uint8_t enemyIds[SND_ENEMY_SLOTS];  // owners of categories 8 to 13, 0xff free
  uint32_t ambienceWords[SND_SOUND_WORDS];  // the live words of the current room
  uint32_t musicWords[SND_SOUND_WORDS];
  int16_t areaIds[SND_AMBIENCE_STREAMS];    // -1 none
  uint8_t stbLoaded;
  uint8_t roomSoundLoaded;
};

struct SndWork {
  uint32_t bankReady;
  uint8_t ambienceSets[SND_AMBIENCE_STREAMS];  // categories 3 and 4, 0xff none
  SndMusicEntry music[SND_MUSIC_CHANNELS];
  SndAmbienceEntry ambience[SND_AMBIENCE_STREAMS];
  uint16_t lastDoor;
  int32_t countdown;  // active entries counted as playing after a room load
  SndWorkRoom room;
};

extern SndWork g_SndWork;

// Outside the work block: the parameter tables and their sizes, the parameter-table mask, the
// random-group tables and the body sizes of the budget.
struct SndTables {
  uint8_t params[SND_CATEGORIES][SND_PARAM_TABLE_SIZE];
  uint32_t paramSizes[SND_CATEGORIES];
  uint32_t paramMask;
  uint8_t groups[SND_CATEGORIES][SND_GROUP_TABLE_SIZE];
  uint32_t bodySizes[SND_CATEGORIES];
  uint32_t bodyBudget;
};
extern SndTables g_SndTables;

// Record `index` of a category's table, or null when the table has not arrived or does not hold it.
const SndSeParam* SndParamRecord(int category, uint32_t index);
uint32_t SndParamCount(int category);

// What the sound system reads of the game's state.
bool SndEffectsOff();   // room-control word bit 0x80000
bool SndMusicOff();     // room-control word bit 0x100000
bool SndEventOpen();    // game flag 20: an event, menu or sub-screen runs
void SndEventFlagSet(bool on);
uint8_t SndSoundMode(); // the option sound mode: 2 selects the second volume and the surround curves
void SndSetSoundMode(uint8_t mode);
bool SndAlternateWords();  // system flag word bit 0x100

// One frame's sleep for the sound system's waits; false (and no sleep) outside a task, so that a
// wait loop called from the main thread ends at once.
bool SndWaitFrame();
