// What the runtime calls of the messages, layouts and sub-screens. Defined in prog/menu.
#pragma once

#include <cstdint>

// The boot installs the inventory's and the sub-screens' answers to the enemy code (EmItemPort).
void ItemEnemyPortInstall();
void LayoutInit(int count);
void LayoutReset();
void LayoutUpdate();
void LayoutDraw();
void IdTexInit();
void MesInit();
void MesClose(int window);
enum : int { MES_WINDOWS = 16 };
// Every message window closed.
inline void MesCloseAll() {
  for (int w = 0; w < MES_WINDOWS; ++w) MesClose(w);
}
void MesSetLanguage(uint8_t language);
void MesWindowsDrawEarly();
void MesWindowsStep();
void MesWindowsDraw();
void ItemSetup();
// The sub-screens' memory released (while a visit holds it) and, at soft reset, their module record.
void SsMemRelease();
void SsModuleRelease();

// Puts a number into a message window for the message's number slot.
void MesWindowSetNumber(int value, int digits, int window, int slot);

// ---- Used by the game state machine, the title, the game over and the bonus modes ---------------

// Messages: reload of the fonts and banks, reset of the windows, windows and the answer byte.
void MesCoreBanksSet();
void MesReload();
void MesReset();
void MesTextStyleSet(int style);
void MesWindowOpen(int message, int x, int y, uint32_t flags, int window, int colour, int style);
uint8_t MesAnswerGet();  // 0 until the player answers, then the answer from 1
void MesAnswerSetPending();
uint8_t MesFontHeight(int which);  // the two font-height bytes (0 and 1)
// Sub-screens: the system ("SS/___/" and "ss_cmmn.dat"), hooks around the title, the per-frame
// button check, the open delay, the room set-up and the communicator word of the snapshot.
void SsGameInit();
void SsCloseHook();
void SsOpenHook();
void SsFrameCheck();
// The open delay: frames during which the pause buttons open no screen. Set sets it; Raise sets it
// only when it is below `frames`.
void SsSetOpenDelay(int frames);
void SsRaiseOpenDelay(int frames);
int SsOpenDelay();
void SsRoomReset();
// The common and case data read again (0: at once); false when either could not be read.
bool SsLoadCommon(int background);
// The map word of the snapshot: SsSaveWordSize bytes, little-endian.
uint32_t SsSaveWordSize();
void SsSaveWordGet(void* out);
void SsSaveWordSet(const void* in);
// Layouts: load a block into a set, unload (element filter or 255), element flags (bit 8 highlight),
// frames and animations, the set's time, and the report viewer's flag.
enum : uint32_t { LAYOUT_HIGHLIGHT = 0x8, LAYOUT_ALL = 255 };
// The sets the game state machine and the game over load into.
enum : uint32_t {
  LAYOUT_SET_HUD = 0x20,
  LAYOUT_SET_ROOM_SCREEN = 0x21,
  LAYOUT_SET_LOADING = 0x2D,  // also the game-over picture
  LAYOUT_SET_CONTINUE = 0x2E,
};
// A block of `length` bytes loaded into a set (filter: an element id or 255), drawn in the bucket at
// the priority; mode 0 (1 is the loader's own). The records handled; a block that does not hold what
// it announces loads nothing and says so.
int LayoutLoad(const void* block, uint32_t length, int filter, int set, int bucket, int priority, int mode);
// The form without a length loads nothing: a block that cannot be checked is not taken.
void LayoutLoad(const void* block, int filter, int set, int bucket, int priority, int mode);
void LayoutUnload(int filter, int set);
void LayoutFlagSet(int set, int element, uint32_t mask, int on);
void LayoutFrameSet(int set, int element, int frame);
// The element shows picture `picture` of its texture set, held against its flip-book.
void LayoutPictureHold(int set, int element, int picture);
void LayoutAnimReset(int set, int element);
void LayoutAnimStart(int set, int element, int frame);
void LayoutSetTime(int set, int frame);
void LayoutViewerFlagSet(int on);
void LayoutElementShow(int set, int element, int on);
void LayoutElementPosSet(int set, int element, float x, float y);
// Texture ids (defined in prog/render/idtex): a texture-set block registered under an owner tag, its
// length bounding every read (0 for a refused block); the form without a length registers nothing.
int IdTexLoadPack(const void* block, uint32_t length, int tag);
void IdTexLoadPack(const void* block, int tag);
void IdTexRelease(int tag);
void IdTexReset();
// Every PC texture of the table and its alpha textures (teardown).
void IdTexReleaseAll();
// The language's folder letters ("jpn", "eng", "ger", "fra", "esp", "ita") at the start of buffer,
// and its letter ('j', 'e', 'g', 'f', 's', 'i').
void OptionLangFolder(char* buffer);
char OptionLangLetter();
// Items: the new-game inventory, the 4,612-byte save block, the owner and the kept weapons.
void ItemInitNewGame();
uint32_t ItemSaveSize();
void ItemSave(void* out);
void ItemLoad(const void* in);
void ItemResetOwner();
void ItemRearmKept();
// The option screen: open (0 in the game, 1 over the title), update (1 when done), close, and the
// in-game open check (1 when it may open).
void OptionScreenOpen(int mode);
int OptionScreenUpdate();
void OptionScreenClose();
int OptionScreenOpenCheck();

// How many of the item the character (0 the main character) carries; the current character's count;
// its ammunition with what its carried firearms hold loaded.
int ItemCountOf(int character, int item);
uint32_t ItemCount(uint16_t item);
uint32_t ItemCountAmmoFor(uint16_t ammo);
// The equipped weapon's shots left (loaded rounds, or the throwables carried; 0 while the second
// character plays), and one of them used up (false when none was left).
uint32_t ItemEquippedShots();
bool ItemFireOnce();
// Whether the knife item is carried.
bool ItemKnifeCarried();

// ---- Used by the shop stock ---------------------------------------------------------------------

// The class byte of the item's parameters (ItemGetParam): 1 and 9 are held singly.
int ItemClassGet(int item);
// The weapon's current level in upgrade kind 0 ... 3, and its companion (ammunition) item.
int WeaponLevelGet(int weapon, int kind);
int WeaponCompanionItem(int weapon);

// ---- Used by the scenario engine ------------------------------------------------------------------

// At a stage change: the stage font's block taken anew and the stage font loaded into it (Japanese).
void MesStageFontAlloc();
void MesLoadStageFont();
// Shows (1) or hides a whole layout set.
void LayoutSetHidden(int set, int shown);
// An event's message bank (length bytes, language-indexed) made message bank 1.
void MesEventBankSet(const uint8_t* bank, uint32_t length);
// The event font of a stage (its digit 0 to 5).
void MesLoadEventFont(int stage);
// The answer cursor (0 the first choice) of the question that is asking, else of the next one opened.
void MesAnswerCursorSet(int cursor);
// Bit 0 of a message window's state: the window is open (0 for windows of 16 and more).
int MesWindowBusy(int window);
// An item's default pickup count and stack limit (false for an unknown item), adding it to the case
// (1 when added), its automatic placement into the case grid (1 when placed), its use at once, and the
// item table's per-frame use bits (bit n below ITEM_USE_BITS; cleared by the trigger-area pass).
enum : uint32_t { ITEM_USE_BITS = 288 };
bool ItemGetParam(int item, int* defaultCount, int* stackLimit);
int ItemAdd(int item, int count);
int CaseAutoPlace(int item, int count, int slot);
void ItemUse(int item, int count);
void ItemUseBitSet(uint32_t n);
void ItemUseBitsClear();
// A sub-screen request (flags 0x4 case, 0x10 shop, 0x40 files); 0 while another one is pending.
int SsRequest(uint32_t flags, int mode);
// A pickup's request of the case screen (4) or the file screen (0x40) with the item and its count;
// false while another request is pending. Its answer: -1 while the visit has not answered, else the
// result byte (the case screen's 1 when the item was placed), 0 for a withdrawn request.
bool SsPickupRequest(uint32_t flags, uint16_t item, uint16_t count);
int SsPickupResult();
// A scripted communicator call (in an event task; calls 0 to 23).
void SsCommCall(uint32_t call, int mode, float x, float y, float z, float yaw);
// The chapter results screen over its file's data (false when it cannot start), moved to a frame of
// its layout animation, and ended.
bool ResultsScreenStart(const void* data, uint32_t size, int index);
void ResultsScreenSetFrame(int frame);
void ResultsScreenEnd();
// The second character's report viewer at her chapter end: its package read and the viewer started at
// the replay of the finished chapter (0 to 4) with every fade stopped, false (with a line naming the
// file) when the package cannot be read; stepped once a frame (1 while it runs, 0 once it has finished
// on black); closed.
bool ReportViewerChapterStart(int chapter);
int ReportViewerStep();
void ReportViewerClose();
