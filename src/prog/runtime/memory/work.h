// The two global work records: SystemWork, the state the whole game shares, and OptionWork, the
// options and progress. SystemWork's game part is the player's progress: it is copied whole into the
// room-entry snapshot and from there into save slots, so its layout is a file format; so is
// OptionWork's, whose 56 bytes go whole into the save file's system entry. Both are copied as raw
// little-endian bytes.
//
// SystemWork is divided by lifetime: the head survives soft resets, everything from the reset-cleared
// part to the end is cleared at every soft reset, and the per-room part is cleared at every room load
// as well. The unsaved parts hold host pointers, so they are wider here than on the console (whose
// record is 38,096 bytes: a 20-byte head, a per-room part of 23,964 bytes); the head, the game part, the
// camera block and OptionWork keep their sizes exactly.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "prog/runtime/memory/vecmath.h"

static_assert(std::endian::native == std::endian::little, "the saved records are copied as raw bytes");

// The camera block published every frame (the fields the game reads; the rest reserved).
struct CamBlock {
  Mtx44 camera;      // 0: camera to world; rows right, up, back (target to eye), eye
  Mtx44 view;        // 64: world to camera
  Mtx44 projection;  // 128: camera to screen
  Vec4 up;           // 192: w 0
  Vec4 back;         // 208: w 1
  Vec4 right;        // 224
  Vec4 eye;          // 240: w 1
  Vec4 target;       // 256: w 1
  float roll;        // 272: radians about the back axis
  float fov;         // 276: vertical, degrees
  float distance;    // 280: eye to target
  uint8_t reserved284[20];
};
static_assert(sizeof(CamBlock) == 304);
static_assert(offsetof(CamBlock, view) == 64 && offsetof(CamBlock, projection) == 128);
static_assert(offsetof(CamBlock, eye) == 240 && offsetof(CamBlock, roll) == 272);

// Status word bits of the game part.
enum : uint32_t {
  STATUS1_HIGH_LIGHTS_NO_SHADOW = 0x80000000u,  // lights of a priority above 0x7F cast no shadow
  STATUS1_NO_FLOOR_SOUND = 0x10000000u,
  STATUS1_MOVIE_PLAYS = 0x10000000u,   // the same bit: a movie plays (its task has replaced the words)
  STATUS1_MOVIE_RUNS = 0x4000000u,     // a movie runs (what event scripts wait on)
  STATUS1_GAME_OVER = 0x100000u,       // also the task scheduler's game pause
  STATUS1_LAYOUT_UNDER_NO_DRAW = 0x40000u,  // the layouts run while drawing is off
  STATUS1_NO_RELOAD = 0x40000u,        // the same bit: the inventory loads no rounds
  STATUS1_ROOT_SHADOWS = 0x1000u,      // shadows from the root part on the floor
  STATUS1_OPTIONS_ONLY_CLEAR = 0x10000000u,  // the same bit as STATUS1_NO_FLOOR_SOUND: no options
  STATUS1_NO_OPTIONS_A = 0x400u,       // the options may not open
  STATUS1_NO_OPTIONS_B = 0x40u,        // the options may not open (the scope view's flag 25)
  STATUS1_ROOM_LOADED = 0x10u,         // set at every room load
  STATUS2_MOVES_PENDING = 0x20000000u, // cleared once the characters have moved in a room frame
  STATUS2_SYSTEM_PAUSE = 0x10000000u,
  STATUS2_SPECIAL_VISION = 0x4000000u,  // the special vision mode's filter and lookup nodes
  STATUS2_KEEP_NEAR = 0x1000u,         // the view keeps its near distance for one frame
  STATUS3_ROOM_FRAME = 0x10000000u,    // cleared at the start of every room frame
  STATUS3_PROMPT_REARM = STATUS3_ROOM_FRAME,  // set when a pickup ends: the prompts wait a frame
  STATUS3_PAIR_REWARD_CLEAR = 0x40000u,  // cleared when the stage 1 pair counter reaches ten
  STATUS3_TITLE = 0x8000u,             // also: the option screen's first item greyed
  STATUS3_EVENT_PLAYER_IN_HOLD = 0x200u,  // the event player steps while the event tasks are held
  STATUS3_PARTNER_AWAY = 0x1u,         // the partner is away (doors and save points wait for her)
  STATUS4_NO_SNAPSHOT = 0x80000000u,
  STATUS4_SCREEN_PASS = 0x10000000u,   // cleared by the frame draw before its screen layer
  STATUS4_PARTNER_SPAWN = 0x4000000u,  // the room set-up spawns the partner at the stored position
  STATUS4_SLOW_MOTION = 0x8000000u,
  STATUS4_GAME_OVER_VARIANT = 0x1000000u,  // the game-over picture's variant
  STATUS4_ROOM_BUILDING = 0x2000u,     // also: the layouts run late in the frame
  STATUS4_QUICK_DOOR_OFF = 0x1000u,    // the frame end clears it and the quick door fade
  STATUS4_RESUMED = 0x800u,            // cleared by every continue and resume
};

// The saved game part of SystemWork (13,584 bytes; offsets from its start).
struct SystemWorkGame {
  uint32_t reserved0;             // 0
  uint32_t playTime;              // 4: seconds, at most GAME_PLAY_TIME_MAX
  uint16_t currentRoom;           // 8: stage * 256 + index; offset 9 is its stage byte
  uint16_t saveCount;             // 10: at most 999
  uint16_t playthroughCount;      // 12
  int8_t enemySetList;            // 14: the loaded enemy placement list, -1 none
  uint8_t chapter;                // 15
  int32_t rankPoints;             // 16: 0 to 10999
  uint8_t rank;                   // 20: 0 to 10
  uint8_t difficultyMode;         // 21: 1, 3, 5 or 6
  uint16_t continueCount;         // 22: at most 999
  uint8_t musicByte;              // 24
  uint8_t normalDifficulty;       // 25: kept across new games and soft resets; a new game starts in
                                  //   difficulty mode 5 instead of 3 when it is set (the rooms' mode5_select)
  uint8_t specialMode;            // 26: non-zero in the special mode (no item glints, few prompts)
  uint8_t beamImage;              // 27: the enemies' aim beam image (1 the first)
  uint32_t money;                 // 28
  uint8_t roomOption;             // 32: entry point
  uint8_t roomOption2;            // 33
  uint16_t previousRoom;          // 34: 0xFFF after the title
  uint8_t scenarioByte;           // 36
  uint8_t previousRoomOption;     // 37: 255 after the title
  int16_t playerHp;               // 38
  int16_t playerHpMax;            // 40
  int16_t partnerHp;              // 42: 600 at a new game
  int16_t partnerHpMax;           // 44
  uint8_t firepowerLevel;         // 46: the equipped firearm's upgrade levels minus 1, copied from its
  uint8_t fireRateLevel;          // 47:   item entry when it is equipped (inventory): firepower 0 to 6,
  uint8_t reloadLevel;            // 48:   fire rate 0 to 4, reload speed 0 to 2, capacity
  uint8_t capacityLevel;          // 49
  uint8_t weaponId;               // 50
  uint8_t weaponVariant;          // 51
  uint8_t equipment[4];           // 52
  uint8_t weaponAmmoKind;         // 56: the equipped firearm's loaded ammunition kind (inventory)
  uint8_t caseSize;               // 57: copy of the inventory's case size code
  uint8_t playerKind;             // 58: 0 to 5
  uint8_t costume;                // 59
  uint8_t weaponState;            // 60
  uint8_t costumeChoice;          // 61: 0 to 2
  uint8_t reserved62[2];          // 62
  uint16_t playerSet;             // 64: bit 0 loads the player's modules at the next room load
  uint8_t reserved66[2];          // 66
  int32_t secondMoney;            // 68: the second character's money
  uint8_t reserved72[8];          // 72
  float playerPos[4];             // 80
  float playerAngle;              // 96
  uint32_t doorUnlockFlags[8];    // 100: door-unlock flag n under 0x80000000 >> n (lock numbers 0 to 255)
  uint32_t itemFlags[3];          // 132: the global item-taken flags
  uint32_t itemFlags2[3];         // 144: the second global item flags (left the prop, landed)
  uint32_t otherMoney;            // 156: the money of the character not played (PlSetKind swaps it)
  uint32_t status1;               // 160
  uint32_t status2;               // 164
  uint32_t status3;               // 168
  uint32_t status4;               // 172: kept across room loads
  uint32_t enemyKillBits[152];    // 176: 8 words per placement list, entry n under 0x80000000 >> n
  uint32_t shopFlags[16];         // 784
  uint32_t progressFlags[8];      // 848
  uint32_t stageFlags[5];         // 880
  uint32_t timedScore;            // 900: the timed mode's pickup score (item 115)
  uint32_t timedClock;            // 904: frames the timed mode's pickups added (item 117)
  uint8_t reserved908[4];         // 908
  uint32_t frameCounter;          // 912
  int32_t scenarioWords[64];      // 916: word 0 the stage-1 pair count, word 2 the stage-3 countdown
  uint8_t enemySet[256][32];      // 1172: EnemySetEntry records
  uint8_t droppedItems[256][16];  // 9364
  uint8_t subScreenWords[68];     // 13460
  uint32_t itemWord;              // 13528
  uint16_t roomScriptCounters[4]; // 13532: 4000 each at a new game
  uint16_t chapterContinues;      // 13540: at most 999
  uint16_t totalContinues;        // 13542: at most 999
  uint32_t chapterKills;          // 13544: at most 9999
  uint32_t totalKills;            // 13548: at most 9999
  uint32_t chapterHits;           // 13552
  uint32_t totalHits;             // 13556
  uint32_t chapterShots;          // 13560
  uint32_t totalShots;            // 13564
  int32_t snapshotKind;           // 13568
  uint8_t qteMark;                // 13572: room 0x31c's quick-time mark (2 answered, 3 missed; 0 none yet).
                                  //   A byte the earlier layout left 0, so older saves load with none.
  uint8_t reserved13573[11];      // 13573
};

#define GAME_PART_AT(field, offset) static_assert(offsetof(SystemWorkGame, field) == (offset), #field)
GAME_PART_AT(reserved0, 0);
GAME_PART_AT(playTime, 4);
GAME_PART_AT(currentRoom, 8);
GAME_PART_AT(saveCount, 10);
GAME_PART_AT(playthroughCount, 12);
GAME_PART_AT(chapter, 15);
GAME_PART_AT(rankPoints, 16);
GAME_PART_AT(rank, 20);
GAME_PART_AT(difficultyMode, 21);
GAME_PART_AT(continueCount, 22);
GAME_PART_AT(musicByte, 24);
GAME_PART_AT(normalDifficulty, 25);
GAME_PART_AT(specialMode, 26);
GAME_PART_AT(money, 28);
GAME_PART_AT(roomOption, 32);
GAME_PART_AT(roomOption2, 33);
GAME_PART_AT(previousRoom, 34);
GAME_PART_AT(scenarioByte, 36);
GAME_PART_AT(previousRoomOption, 37);
GAME_PART_AT(playerHp, 38);
GAME_PART_AT(playerHpMax, 40);
GAME_PART_AT(partnerHp, 42);
GAME_PART_AT(partnerHpMax, 44);
GAME_PART_AT(firepowerLevel, 46);
GAME_PART_AT(fireRateLevel, 47);
GAME_PART_AT(reloadLevel, 48);
GAME_PART_AT(capacityLevel, 49);
GAME_PART_AT(weaponId, 50);
GAME_PART_AT(weaponVariant, 51);
GAME_PART_AT(equipment, 52);
GAME_PART_AT(weaponAmmoKind, 56);
GAME_PART_AT(caseSize, 57);
GAME_PART_AT(playerKind, 58);
GAME_PART_AT(costume, 59);
GAME_PART_AT(weaponState, 60);
GAME_PART_AT(costumeChoice, 61);
GAME_PART_AT(playerSet, 64);
GAME_PART_AT(secondMoney, 68);
GAME_PART_AT(playerPos, 80);
GAME_PART_AT(playerAngle, 96);
GAME_PART_AT(doorUnlockFlags, 100);
GAME_PART_AT(itemFlags, 132);
GAME_PART_AT(itemFlags2, 144);
GAME_PART_AT(otherMoney, 156);
GAME_PART_AT(status1, 160);
GAME_PART_AT(status2, 164);
GAME_PART_AT(status3, 168);
GAME_PART_AT(status4, 172);
GAME_PART_AT(enemySetList, 14);
GAME_PART_AT(enemyKillBits, 176);
GAME_PART_AT(shopFlags, 784);
GAME_PART_AT(progressFlags, 848);
GAME_PART_AT(stageFlags, 880);
GAME_PART_AT(timedScore, 900);
GAME_PART_AT(timedClock, 904);
GAME_PART_AT(frameCounter, 912);
GAME_PART_AT(scenarioWords, 916);
GAME_PART_AT(enemySet, 1172);
GAME_PART_AT(droppedItems, 9364);
GAME_PART_AT(subScreenWords, 13460);
GAME_PART_AT(itemWord, 13528);
GAME_PART_AT(roomScriptCounters, 13532);
GAME_PART_AT(chapterContinues, 13540);
GAME_PART_AT(totalContinues, 13542);
GAME_PART_AT(chapterKills, 13544);
GAME_PART_AT(totalKills, 13548);
GAME_PART_AT(chapterHits, 13552);
GAME_PART_AT(totalHits, 13556);
GAME_PART_AT(chapterShots, 13560);
GAME_PART_AT(totalShots, 13564);
GAME_PART_AT(snapshotKind, 13568);
GAME_PART_AT(qteMark, 13572);
GAME_PART_AT(reserved13573, 13573);
#undef GAME_PART_AT
static_assert(sizeof(SystemWorkGame) == 13584);
static_assert(std::is_trivially_copyable_v<SystemWorkGame> && std::is_standard_layout_v<SystemWorkGame>);

enum : uint32_t { GAME_PLAY_TIME_MAX = 359999 };  // 99:59:59

// The system flags (first word), as far as they steer the game flow.
enum : uint32_t {
  SYS_FLAG_BONUS = 0x80000000u,          // bonus scenario
  SYS_FLAG_TIMED = 0x40000000u,          // timed combat mode
  SYS_FLAG_PERSISTENT = 0x20000000u,     // set by the persistent flag 0x10000
  SYS_FLAG_FRAME = 0x10000000u,          // cleared at the end of every frame
  SYS_FLAG_RESET_REQUEST = 0x4000000u,
  SYS_FLAG_ROOM_LOADED = 0x2000000u,     // the next room load skips the read once
  SYS_FLAG_LEAVING = 0x1000000u,
  SYS_FLAG_EXTRA_A = 0x800000u,
  SYS_FLAG_KEPT_RETURN = 0x400000u,
  SYS_FLAG_KEPT_MODE = 0x200000u,
  SYS_FLAG_NO_DRAW = 0x100000u,
  SYS_FLAG_CHECKPOINT = 0x80000u,
  SYS_FLAG_DISPLAY_SUSPENDED = 0x40000u,
  SYS_FLAG_HOST_PATHS = 0x20000u,
  SYS_FLAG_POWER_OFF = 0x8000u,          // with 0x200, blocks the soft reset
  SYS_FLAG_EXTRA_B = 0x4000u,
  SYS_FLAG_NEW_GAME = 0x2000u,
  SYS_FLAG_SIDE_STORY = 0x1000u,
  SYS_FLAG_NO_PARTNER = SYS_FLAG_SIDE_STORY,  // the no-partner rule
  SYS_FLAG_ROOM_BUILT = 0x800u,
  SYS_FLAG_QUICK_DOOR = 0x400u,
  SYS_FLAG_NO_RESET = 0x200u,
  SYS_FLAG_RESUME = 0x100u,
  SYS_FLAG_NO_RANK_FLOOR = 0x80u,
  SYS_FLAG_EVENT_DONE = 0x40u,           // set when a cut-scene ends, cleared by a door
  SYS_FLAG_MODE6 = 0x20u,
  SYS_FLAG_KEEP_RESET_MARK_OFF = 0x8u,   // keeps the persistent flag PERSISTENT_FLAG_RESET cleared
  SYS_FLAG_KEPT_BIT2 = 0x4u,             // kept across soft resets
  SYS_FLAG_BEFORE_BOOT = 0x2u,           // cleared by the boot; a restore before it sets it again
  SYS_FLAG_KEPT_BIT0 = 0x1u,             // set on restore from the reset-keep record's flag-0 byte
};

// The stop flags (the second system word): the groups kept from being drawn, and the marks of a room
// being torn down (all ones) or built.
enum : uint32_t {
  STOP_ALL = 0xFFFFFFFFu,
  STOP_OTHERS = 0x80000000u,        // characters other than the player and the partner
  STOP_PLAYER = 0x40000000u,
  STOP_PARTNER = 0x20000000u,
  STOP_ROOM_OBJECTS = 0x10000000u,
  STOP_SET_OBJECTS = 0x8000000u,
  STOP_PARTICLES = 0x4000000u,
  STOP_SHADOWS = 0x2000000u,
  STOP_EFFECTS = 0x1000000u,
  STOP_FILTERS = 0x100000u,         // also: the model lights take a flat grey ambient
  STOP_SPRITES = 0x20000u,
  STOP_ROOM_BUILDING = 0x10000u,
  STOP_FOG = 0x4000u,               // the light manager switches the fog filter off
  STOP_ROOM_LOAD_CLEAR = 0x2000u,   // cleared at every room load
  STOP_COSTUME_QUESTION = 0x800u,   // cleared while the costume question is asked
  STOP_NO_BATCHED_BILLBOARDS = 0x200u,  // particles take their own draw hooks, not the batched path
};

// The game flags (the per-room part's gameFlags): input locked, and the groups of the room state that
// are frozen.
enum : uint32_t {
  GAME_FLAGS_ALL = 0xFFFFFFFFu,               // leaving a room, and the game over
  GAME_FLAG_INPUT_LOCKED = 0x80000000u,
  GAME_FLAG_PARTNER_ONLY = 0x20000000u,       // game flag 2: of the characters only the partner moves
  GAME_FLAG_FREEZE_PLAYER = 0x10000000u,      // also clears the pad's status bytes
  GAME_FLAG_FREEZE_EFFECTS = 0x8000000u,
  GAME_FLAG_FREEZE_ROOM_OBJECTS = 0x4000000u,
  GAME_FLAG_FREEZE_SUPPORT = 0x2000000u,
  GAME_FLAG_FREEZE_LIGHTS = 0x1000000u,
  GAME_FLAG_FREEZE_ROOM_CODE = 0x800000u,     // the room's per-frame function
  GAME_FLAG_KEPT_ROOM = 0x400000u,            // set in the kept-room-memory mode and the game over
  GAME_FLAG_AREAS_OFF = GAME_FLAG_KEPT_ROOM,  // the trigger areas are not tested
  GAME_FLAG_NO_VIBRATION = 0x8000u,
  GAME_FLAG_PARTNER_HELD = 0x1000u,           // game flag 19: the partner is not updated
  GAME_FLAG_EVENT_OPEN = 0x800u,              // game flag 20: an event, menu or sub-screen runs
  GAME_FLAG_NO_EVENT_PLAYER = 0x400u,         // the event player does not step
  GAME_FLAG_MENU_BIT6 = 0x40u,                // left clear with input while a menu runs
  GAME_FLAG_GAME_OVER_BIT8 = 0x100u,          // set by the game over
  GAME_FLAGS_MENU = GAME_FLAGS_ALL & ~(GAME_FLAG_INPUT_LOCKED | GAME_FLAG_MENU_BIT6),  // 0x7FFFFFBF
};

// The room flag word (cleared at every room load).
enum : uint32_t {
  ROOM_FLAG_PERSISTENT = 0x80000000u,  // set at the room load by PERSISTENT_FLAG_ROOM_MARKS
  ROOM_FLAG_NO_OVERLAY = 0x8000u,      // the screen overlay is not drawn
  ROOM_FLAG_BUILT = 0x8u,
};

// The script flag word.
enum : uint32_t {
  SCRIPT_FLAG_BLACK_EXIT = 0x80000000u,    // leave the room with an immediate black fade
  SCRIPT_FLAG_NO_ROOM_CODE = 0x4000000u,   // skip the room's set-up and per-frame functions
  SCRIPT_FLAG_MUSIC_OFF = 0x100000u,
  SCRIPT_FLAG_EFFECTS_OFF = 0x80000u,      // sound effects are not requested
};

// The persistent flag word.
enum : uint32_t {
  PERSISTENT_FLAG_DATA_CTRL = 0x4000000u,
  PERSISTENT_FLAG_ROOM_MARKS = 0x10000u,   // every room load sets ROOM_FLAG_PERSISTENT, the frozen
                                           // room code and SYS_FLAG_PERSISTENT
  PERSISTENT_FLAG_RESET = 0x2000u,         // set at every soft reset, cleared by the room state
};

// The seen-unlocks word of the head: what the player has first visited in this run.
enum : uint32_t {
  SEEN_MODE6 = 0x80000000u,
  SEEN_COSTUME_QUESTION = 0x40000000u,
  SEEN_THREE_COSTUMES = 0x20000000u,
  SEEN_EXTRAS = 0x10000000u,
  SEEN_SIDE_STORY = 0x8000000u,
  SEEN_BONUS = 0x4000000u,
  SEEN_TIMED = 0x2000000u,
  SEEN_EXTRA_A = 0x1000000u | 0x800000u,
  SEEN_EXTRA_B = 0x400000u,
};

// The per-room part, cleared at every room load.
enum : uint32_t { ROOM_FLAG_WORDS = 64 };
struct SystemWorkRoom {
  uint32_t reserved;
  uint32_t gameFlags;  // 0x80000000 input locked; all ones while leaving a room or in the game over
  uint32_t roomFlagBits[ROOM_FLAG_WORDS];  // numbered from the top bit of the first word
  void* roomWork;
  uint32_t roomWorkSize;
  void* roomMessage;
  void* roomCamera;
  void* roomCamera2;
  void* roomBlocks[16];
  uint32_t hitSummary[4];  // cleared every frame by the room state
  // Further words of the current room's characters and scripts, to the console part's size.
  uint8_t words[23964 - 8 - 4 * ROOM_FLAG_WORDS - 4 - 4 - 19 * 4 - 16];
};
static_assert(offsetof(SystemWorkRoom, gameFlags) == 4 && offsetof(SystemWorkRoom, roomFlagBits) == 8);

struct SystemWork {
  // Head: cleared at boot only.
  uint8_t developerHost;  // 0 on the PC
  uint8_t debugByte;
  uint8_t cardCheck;
  uint8_t alternatePlacement;  // kept across new games and soft resets; selects areas' placement masks
  uint32_t saveKind;
  uint32_t discStatus;
  uint8_t teardown;       // set by the soft-reset teardown and the message reload
  uint8_t reserved13[3];
  uint32_t seenUnlocks;   // items first visited in this run

  // Reset-cleared part: from here to the end, cleared at every soft reset.
  uint32_t resetFirst;
  uint8_t gameState[4];   // state, step, sub-step 1, sub-step 2; saved and restored as one u32
  uint32_t frameParity;
  uint16_t nextRoom;
  uint8_t nextRoomOption;
  uint8_t reserved35;
  float nextPos[4];
  float nextAngle;
  uint32_t messageWord;
  void* roomData;
  void* weaponData;
  void* coreData;
  void* optionData;
  void* playerData;
  uint32_t sysFlags;      // system flag words: flags numbered from the top bit of sysFlags,
  uint32_t stopFlags;     // flags 32 to 63 in stopFlags
  uint32_t frameTimerBase;  // clock seconds at the last play-time update
  uint32_t roomFlags;     // cleared at every room load
  uint32_t roomFlags2;    // cleared at every room load
  uint32_t scriptFlags;
  uint32_t persistentFlags;
  float motionScale;
  CamBlock camera;

  SystemWorkRoom room;
  SystemWorkGame game;

  // Tail.
  uint8_t resetMarker;   // 1 after every soft reset
  uint8_t resetMarker2;  // 255 after every soft reset
  uint8_t soundWordAlternate;  // 0 to 4: room sound word 1 + n is used while system flag 0x100 is set
  uint8_t doorVariant;         // 0 to 4: which sound of a door entry plays; 0 again after the arrival
  uint8_t roomSoundVariant;    // non-zero: no door sound in room 0x10e, a loud ambience start in 0x117
  uint8_t explosiveShot;       // 1 when the player's last shot was an explosive one
  uint8_t reservedTail[2];
  float lastShotPoint[4];      // where the player's last shot came from, for the enemies
  uint8_t tail[108];
};
static_assert(offsetof(SystemWork, resetFirst) == 20, "the head is 20 bytes");
static_assert(offsetof(SystemWork, stopFlags) == offsetof(SystemWork, sysFlags) + 4,
              "the stop flags are the second system flag word");
static_assert(offsetof(SystemWork, camera) % 16 == 0);
static_assert(std::is_trivially_copyable_v<SystemWork> && std::is_standard_layout_v<SystemWork>);

struct OptionWork {
  uint32_t optionBits;      // 0: 0x8000000 vibration on
  uint32_t progressBits;    // 4: progress flag n has the mask 0x80000000 >> n
  uint8_t language;         // 8: 0 Japanese, 1 English (boot default), 2 to 6, 7 English
  uint8_t language2;        // 9
  uint8_t thirdByte;        // 10: 64 at every soft reset
  uint8_t optionByte1;      // 11
  uint8_t optionByte2;      // 12: also the sound mode (1 after the sound start-up, 2 surround)
  uint8_t scenarioProgress;  // 13: the second scenario's progress (4 once it is completed)
  uint8_t reserved14[2];    // 14
  uint32_t recordWords[6];  // 16: the timed combat mode's records
  uint32_t unlockMarker;    // 40: new-unlock marker word
  uint32_t reserved44[3];   // 44
};
static_assert(offsetof(OptionWork, optionBits) == 0 && offsetof(OptionWork, progressBits) == 4);
static_assert(offsetof(OptionWork, language) == 8 && offsetof(OptionWork, language2) == 9);
static_assert(offsetof(OptionWork, thirdByte) == 10 && offsetof(OptionWork, optionByte1) == 11);
static_assert(offsetof(OptionWork, optionByte2) == 12 && offsetof(OptionWork, scenarioProgress) == 13);
static_assert(offsetof(OptionWork, recordWords) == 16 && offsetof(OptionWork, unlockMarker) == 40);
static_assert(offsetof(OptionWork, reserved44) == 44);
static_assert(sizeof(OptionWork) == 56);
static_assert(std::is_trivially_copyable_v<OptionWork>);

// OptionWork's option bits. The option screen's bit 0 is the same bit as the title's full menu.
enum : uint32_t {
  OPTION_FULL_MENU = 0x80000000u,   // the full title menu with the extras and the panorama
  OPTION_INVERT = 0x80000000u,      // option bit 0: the vertical look and aim axis inverted
  OPTION_MODE6_OFFER = 0x40000000u, // difficulty mode 6 offered in language 0; option bit 1
  OPTION_VIBRATION = 0x8000000u,    // option bit 4
  OPTION_WEAPON_STYLE = 0x4000000u, // option bit 5: the weapon-action style
  OPTION_EXTRAS_SEEN = 0x40000u,    // option bit 13: the extras screen has been shown
};
enum : uint32_t {
  OPTION_BIT_INVERT = 0,
  OPTION_BIT_SECOND = 1,
  OPTION_BIT_VIBRATION = 4,
  OPTION_BIT_WEAPON_STYLE = 5,
  OPTION_BIT_EXTRAS_SEEN = 13,
};

// OptionWork's progress bits (progress flag n has the mask 0x80000000 >> n).
enum : uint32_t {
  PROGRESS_FULL_MENU = 0x80000000u,
  PROGRESS_ALL_CHAPTERS = 0x10000000u,       // every chapter in the report viewer
  PROGRESS_THREE_COSTUMES = 0x80000u,
  PROGRESS_COSTUME_QUESTION = PROGRESS_FULL_MENU | PROGRESS_THREE_COSTUMES,
  PROGRESS_EXTRA_B = 0x10000u,               // extra episode B listed
  PROGRESS_TIMED_PLAYED = 0x80000000u >> 9,  // the timed combat mode's first play
};

extern SystemWork* g_SystemWork;
extern OptionWork* g_OptionWork;
// The title's mode word (0, 1 or 2), which the results of the last rooms test for nonzero; 0 until
// the title sets it.
extern uint32_t g_TitleModeWord;

// What survives a soft reset. Allocated once at boot from area 0 and never freed; the stamp comes
// first because the boot memory map looks for it at the start of the block.
struct ResetKeepRecord {
  char stamp[16];             // "_reset_keep_"
  uint8_t saved;              // 1 once ResetKeepSave has filled the record
  uint8_t flag0;              // when 1, system flag bit 0x1 is set on restore
  uint8_t reserved18;
  uint8_t thirdByte;
  uint8_t language;
  uint8_t language2;
  uint8_t normalDifficulty;
  uint8_t menuShown;          // set by the title screen
  uint32_t optionBits;
  uint32_t sysFlags;
  uint32_t progressBits;
  uint32_t recordWords[6];
  uint8_t cardCheckDone;      // set by the boot memory-card check when it has finished
  uint8_t optionByte2;        // saved, not restored
  uint8_t bootMark;           // set by GameBoot
  uint8_t reserved63;
};
static_assert(sizeof(ResetKeepRecord) == 64);
static_assert(offsetof(ResetKeepRecord, optionBits) == 24);
static_assert(offsetof(ResetKeepRecord, cardCheckDone) == 60);

inline constexpr char kResetKeepStamp[] = "_reset_keep_";

// Made by the boot memory map (main_mem.h); null before.
extern ResetKeepRecord* g_ResetKeepRecord;

// FrameStep: the number of 1/60-second display fields one frame lasts (2 once the view defaults are
// set). FrameStepSet stores n, or 1 for 0 or less.
void FrameStepSet(int8_t n);
int8_t FrameStepGet();

// Boot: both records cleared.
void WorkRecordsClear();
// Soft reset: SystemWork cleared from its reset-cleared part to the end.
void SystemWorkClearReset();
// Room load: the per-room part, both room flag words and status words 1 to 3 cleared (status word 4
// and the rest of the game part are kept).
void SystemWorkClearRoom();
// Points the console's packet buffer at the frame-parity word (done once at start-up).
void WorkRecordsBindConsole();

// Adds the clock seconds since the frame-timer base to the play time (at most GAME_PLAY_TIME_MAX)
// and moves the base; GamePlayTimeMark only moves the base.
void GamePlayTimeUpdate();
void GamePlayTimeMark();
// Hours, minutes and seconds of a play time, limited like the play time.
void SysSplitSeconds(uint32_t seconds, uint32_t* hours, uint32_t* minutes, uint32_t* secs);
