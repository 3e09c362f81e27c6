// The stage services: which enemy placement list a room uses, the switch of memory areas and room
// modules when the game enters another stage or module group, and the stage-wide mechanisms (the
// stage 1 pair counter, the stage 3 escape countdown).
#pragma once

#include <cstdint>

struct Vec4;

enum : uint32_t {
  ENEMY_SET_LIST_SIZE = 8192,  // 256 placement entries of 32 bytes
  ENEMY_SET_LISTS = 19,
  STAGE_PAIR_ROWS = 15,
  STAGE_PAIR_SHOW_FRAMES = 300,
  STAGE_PAIR_REWARD_FRAMES = 600,
};

// Called by the enter-room state after the room-entry snapshot.
void StageChange();
// The placement list of a room: 0 to 18, or -1 for none.
int EnemySetListIndex(uint16_t room);
// Loads the current room's list when needed (a later list, or a reload the flags ask for).
void EnemySetListLoad(uint32_t requestFlags);
// The name of list n ("etc/embrek00.esl" ... "etc/omake08.esl"), null outside 0 to 18.
const char* EnemySetListName(int index);
// Takes a list file into the placement table: exactly 8,192 bytes are copied; no data (no file read)
// clears the table; any other size, 0 included, is refused with a line naming the file (the table is
// cleared, so nothing stale is placed). True when the bytes were taken or there were none.
bool EnemySetListAccept(const uint8_t* data, uint32_t size, uint8_t (*table)[32], const char* name);

void StageFrame();
bool StagePairOpen(int kind, int row);
// The map screen's collectibles on map 1: collectible i (0 to 14) is pair row i + 1, unset while the
// visit value is 1 and neither room's object word has bit 0 (StagePairOpen).
bool SceneryPairUnset(int visitValue, int collectible);
// The room load's placement step: the room's list when the room entry's stage change has not loaded
// it (a later list only, as the entry's rule keeps it).
void EnemySetPrepare();
// The point lies in the quad (x and z; edges inside).
bool StagePointInQuad(const Vec4* point, const Vec4* quad);

void St3CountdownStart(int frames);
void St3CountdownResume();
void St3CountdownStop();
int St3CountdownFrames();
void St3CountdownCheck();
void St4MarkOnce();

int OptionFlagTest(uint32_t n);
// The second scenario's chapter results over its package: slot 3's textures as id 7, slot 4 as layout
// set 40 on a reset main layout; false (nothing loaded) when the package has no layout in slot 4.
bool ResultsLayoutLoad(const uint8_t* package, uint32_t size);
void LayoutDigits(int digits, uint32_t value, int mode, int firstElement, int set, int reverse);

// The display timer of the pair counter (frames left; 0 off).
int StagePairTimer();

// Decimal digits of value, least significant first, into consecutive layout elements.
void LayoutNumberShow(int digits, uint32_t value, int hideLeadingZeros, int firstElement, int set,
                      int reverse);
