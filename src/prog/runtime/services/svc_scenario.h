// What the runtime calls of the scenario engine. Defined in prog/scenario.
#pragma once

#include <cstdint>

void MathRandSeed(uint32_t seed);
void RoomDataInit();
void EventPlaceholder();
void ReadModuleFreeAll();
void StageModuleRelease();
void ReadPlayerModulesFree();
// The weapon slot forgets which weapon it holds, so that the next weapon load reloads.
void ReadWeaponModuleForget();
void RoomDataRelease();
// Loads "etc/core.das" and the language's "SS/%3s/option.dat".
void CoreDataLoad();

// The morph weights of a data node's drawing model: the ten set to 0, or those a sampled key-stream
// channel gives at a frame.
class ModelData;
void KeyStreamResetMorph(ModelData* node);
void KeyStreamApplyMorph(ModelData* node, float frame, const void* channel);

// ---- Used by the game state machine, the snapshot and the side story ------------------------------

// The n-th block with a three-letter tag of a tagged-block file, or null; *length gets its size.
uint8_t* GetDataExt(void* file, const char* tag, int n, uint32_t* length);
// Blocks of the core data package "etc/core.das" (null when absent); *length gets the slot's size:
// the default light table and the lights' fade curves.
const uint8_t* CoreDataLightBlock(uint32_t* length = nullptr);
const uint8_t* CoreDataLightCurves(uint32_t* length);
const uint8_t* CoreDataCameraBlock();
// The sizes of the loaded core and option packages (0 when not loaded).
uint32_t CoreDataSize();
uint32_t OptionDataSize();
void CoreDataReload();
// Reads "st%x/r%03x.dat" of the current room and its sound set into SystemWork's room data,
// sleeping one frame per poll.
void ReadRoomData();
void ReadPlayerModulesLoad(int playerKind, int costume);
// The room manager: the current room, the room state bits and the persistent room states (a 16-byte
// header and one 216-byte RoomState per row).
enum : uint32_t { ROOM_STATE_SIZE = 216, ROOM_STATE_HEADER = 16 };
void RoomSelect(uint16_t room);
void RoomSetBit(uint16_t room, int n);
int RoomTestBit(uint16_t room, int n);
uint32_t RoomStateRowCount();
// Writes the header and at most `rows` rows (the rows the snapshot was sized for).
void RoomStateSaveAll(uint8_t* out, uint32_t rows);
void RoomStateLoadAll(const uint8_t* in, uint32_t rows);  // rows matched by room number
void RoomStateReplayClear(const uint8_t* in, uint32_t rows);  // keeps each room number
// The RoomState rows a save slot carries: the main game's rooms, or the side story's (stage 5).
void RoomStateRange(int sideStory, uint32_t* first, uint32_t* count);
void RoomLastRoomReset();                                 // last-room byte := none (255)
void RoomExitCallbacksRun();    // the second-registered first, each once, then cleared
uint8_t RoomDoorFadeKind();     // 0 default, 1 quick fade and wait, 2 immediate
// The room-memory block of the kept-room-memory mode (0) and its kept copy (1), 0x1D0000 bytes.
enum : uint32_t { ROOM_KEPT_MEMORY_SIZE = 0x1D0000 };
uint8_t* RoomKeptMemoryBlock(int which);
// Entering a room: the stage's memory areas and room module when the stage or the module group
// changes, then the room's enemy placement list.
void StageChange();
// The enemy placement list of a room by the game's flags: 0 to 18, or -1 for none.
int EnemySetListIndex(uint16_t room);
// Scripts: their state, the room's set-up and per-frame functions, event scripts and replays.
void SceScriptStateClear(int sideStory);
void SceSetupRoom();
void SceUpdateRoom();
// Leaving a room, before its memory goes: the event tasks of levels 7 to 19 killed, every playing
// cut-scene and every armed one-time event dropped.
void SceRoomLeave();
void EvtRegisterEmbedded(const uint8_t* block, uint32_t length);
void EvtSystemRoomInit(int instances);
int EvtReplay(int row);
int EvtReplayChapterBase(int group, int n);
void SceChapterNumber(int index, int* chapter, int* subChapter);
// Scenery models, trigger and item areas, enemy placements.
uint32_t SetObjLoad(const uint8_t* smd0, uint32_t smd0Length, const uint8_t* smx0, uint32_t smx0Length,
                    const uint8_t* smd1, uint32_t smd1Length);
uint32_t SetObjPartCount();
int SetObjSetupAll(int group);
// The room's "AEV" and "ITA" blocks (used in place, so writable), either may be null.
void AreaBuild(uint8_t* aev, uint32_t aevLength, uint8_t* ita, uint32_t itaLength);
void AreaDropTableClear();
void AreaUpdate();
void EnemySetPrepare();
void SndEmitterLoad(uint8_t* block, uint32_t length);  // the room's "ESE" block (its counters run in it)
// The per-frame update of the room's sound emitters (the sound system calls it).
void SndEmitterUpdate();
// A room's 216-byte RoomState without touching the room cache, or null (the sound system reads
// its six ambience and six music words at offset 168).
uint8_t* RoomFindState(uint16_t room);
// Decimal digits of value, least significant first, into consecutive layout elements.
void LayoutNumberShow(int digits, uint32_t value, int hideLeadingZeros, int firstElement, int set,
                      int reverse);
uint32_t MathRand();
