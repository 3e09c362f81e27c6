// The two global work records: SystemWork, the state the whole game shares, and OptionWork, the
// options and progress. SystemWork's game part is the player's progress: it is copied whole into the
// room-entry snapshot and from there into save slots, so its layout is a file format; so is
// OptionWork's, whose 56 bytes go whole into the save file's system entry.
#pragma once

#include <cstddef>
#include <cstdint>

// The saved game part of SystemWork (13,584 bytes; offsets from its start).
struct SystemWorkGame {
  uint32_t reserved0;            // 0
  uint32_t playTime;             // 4: seconds, at most 359999
  uint16_t currentRoom;          // 8: stage * 256 + index; offset 9 is its stage byte
  uint16_t saveCount;            // 10
  uint16_t playthroughCount;     // 12
  uint8_t pad14;                 // 14
  uint8_t chapter;               // 15
  int32_t rankPoints;            // 16
  uint8_t rank;                  // 20
  uint8_t difficultyMode;        // 21: 1, 3, 5 or 6
  uint16_t continueCount;        // 22
  uint8_t musicByte;             // 24
  uint8_t normalDifficulty;      // 25
  uint8_t pad26[2];              // 26
  uint32_t money;                // 28
  uint8_t roomOption;            // 32
  uint8_t roomOption2;           // 33
  uint16_t previousRoom;         // 34
  uint8_t scenarioByte;          // 36
  uint8_t previousRoomOption;    // 37
  int16_t playerHp;              // 38
  int16_t playerHpMax;           // 40
  int16_t partnerHp;             // 42
  int16_t partnerHpMax;          // 44
  uint8_t pad46[4];              // 46
  uint8_t weaponId;              // 50
  uint8_t weaponVariant;         // 51
  uint8_t equipment[4];          // 52
  uint8_t pad56[2];              // 56
  uint8_t playerKind;            // 58
  uint8_t costume;               // 59
  uint8_t weaponState;           // 60
  uint8_t costumeChoice;         // 61
  uint8_t pad62[2];              // 62
  uint16_t playerSet;            // 64
  uint8_t pad66[14];             // 66
  float playerPos[4];            // 80
  float playerAngle;             // 96
  uint8_t pad100[60];            // 100
  uint32_t status1;              // 160
  uint32_t status2;              // 164
  uint32_t status3;              // 168
  uint32_t status4;              // 172
  uint32_t roomScriptWords[152]; // 176
  uint32_t shopFlags[16];        // 784
  uint32_t progressFlags[8];     // 848
  uint32_t stageFlags[5];        // 880
  uint8_t pad900[12];            // 900
  uint32_t frameCounter;         // 912
  uint8_t pad916[256];           // 916
  uint8_t enemySet[256][32];     // 1172
  uint8_t droppedItems[256][16]; // 9364
  uint8_t subScreenWords[68];    // 13460
  uint32_t itemWord;             // 13528
  uint16_t roomScriptCounters[4];// 13532
  uint16_t chapterContinues;     // 13540
  uint16_t totalContinues;       // 13542
  uint32_t chapterKills;         // 13544
  uint32_t totalKills;           // 13548
  uint32_t chapterHits;          // 13552
  uint32_t totalHits;            // 13556
  uint32_t chapterShots;         // 13560
  uint32_t totalShots;           // 13564
  int32_t snapshotKind;          // 13568
  uint8_t reserved13572[12];     // 13572
};
static_assert(sizeof(SystemWorkGame) == 13584);
static_assert(offsetof(SystemWorkGame, status1) == 160);
static_assert(offsetof(SystemWorkGame, frameCounter) == 912);
static_assert(offsetof(SystemWorkGame, enemySet) == 1172);
static_assert(offsetof(SystemWorkGame, snapshotKind) == 13568);

// The per-room part, cleared at every room load.
struct SystemWorkRoom {
  uint32_t reserved;
  uint32_t gameFlags;
  uint32_t roomFlagBits[64];
  void* roomWork;
  uint32_t roomWorkSize;
  uint32_t hitSummary[4];
  uint8_t words[23600];
};

struct SystemWork {
  // Head: cleared at boot only.
  uint8_t developerHost;
  uint8_t debugByte;
  uint8_t cardCheck;
  uint8_t reserved3;
  uint32_t saveKind;
  uint32_t discStatus;
  uint8_t teardown;
  uint8_t reserved13[3];
  uint32_t seenUnlocks;

  // Reset-cleared part: from here to the end, cleared at every soft reset.
  uint32_t resetFirst;
  uint8_t gameState[4];  // state, step, sub-step 1, sub-step 2
  uint32_t frameParity;
  uint16_t nextRoom;
  uint8_t nextRoomOption;
  uint8_t reserved1;
  float nextPos[4];
  float nextAngle;
  uint32_t messageWord;
  void* roomData;
  void* weaponData;
  void* coreData;
  void* optionData;
  void* playerData;
  uint32_t sysFlags;   // system flags, numbered from the top bit
  uint32_t stopFlags;
  uint32_t frameTimerBase;
  uint32_t roomFlags;
  uint32_t roomFlags2;
  uint32_t scriptFlags;
  uint32_t persistentFlags;
  float motionScale;
  uint8_t camera[304];

  SystemWorkRoom room;
  SystemWorkGame game;

  // Tail.
  uint8_t resetMarker;
  uint8_t resetMarker2;
  uint8_t tail[130];
};

struct OptionWork {
  uint32_t optionBits;     // 0
  uint32_t progressBits;   // 4
  uint8_t language;        // 8
  uint8_t language2;       // 9
  uint8_t thirdByte;       // 10
  uint8_t optionByte1;     // 11
  uint8_t optionByte2;     // 12
  uint8_t reserved13[3];   // 13
  uint32_t recordWords[6]; // 16
  uint32_t unlockMarker;   // 40
  uint32_t reserved44[3];  // 44
};
static_assert(sizeof(OptionWork) == 56);
static_assert(offsetof(OptionWork, recordWords) == 16);

extern SystemWork* g_SystemWork;
extern OptionWork* g_OptionWork;

// Boot: both records cleared.
void WorkRecordsClear();
// Soft reset: SystemWork cleared from its reset-cleared part to the end.
void SystemWorkClearReset();
