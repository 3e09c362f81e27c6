// What every sub-screen shares around its nodes: the visit's model pools and figures, its lights, the
// screen layouts' unloads, the fixed camera of screen models, the tab bar, the close test, count
// labels, gauges and the money display, and the loading of a screen's data file.
#pragma once

#include <cstdint>

#include "prog/menu/seam/menu_layout.h"
#include "prog/menu/subscreen/ss_context.h"

class ScreenModel;
struct CamBlock;

// Screen model slots: the player figure, the second figure, the model view and the weapon figure;
// the others serve the screens.
enum : uint32_t { SS_SLOT_PLAYER = 0, SS_SLOT_SECOND = 1, SS_SLOT_VIEW = 2, SS_SLOT_WEAPON = 3, SS_SLOT_FIRST_FREE = 4 };
enum : uint32_t { SS_MODEL_SLOTS = 161, SS_PART_POOL = 161, SS_DATA_POOL = 257 };
enum : int { SS_FIGURES = 3 };
// The three figures (slots 0, 1 and 3) with their shown flags.
struct SsFigures {
  ScreenModel* model[SS_FIGURES] = {};
  uint8_t shown[SS_FIGURES] = {};
};
extern SsFigures g_SsFigures;
// The figures' two model values: the fade (1 fully visible) and the dim (1 undimmed) value.
enum : int { SS_MODEL_FADE = 0, SS_MODEL_DIM = 1 };

// ---- Pools, lights, sets, camera ------------------------------------------------------------------

// The visit's part and data pools (the world's second pair, made current) and its model list of
// `slots` screen models, all constructed. Release points the world back at the game's pools, releases
// the models and frees the three arrays.
void SsPoolsCreate(SsContext* context, uint32_t partCount = SS_PART_POOL, uint32_t dataCount = SS_DATA_POOL,
                   uint32_t slots = SS_MODEL_SLOTS);
void SsPoolsRelease(SsContext* context);
void SsModelsHideExtra(SsContext* context);
void SsLightsCreate(SsContext* context, const void* lightTable, uint32_t length);
void SsLightsRelease(SsContext* context);
void SsUnloadScreenSets();
void SsUnloadPanelSets();
void SsCameraSetup(CamBlock* camera);
void SsCharacterModelsUpdate();

// ---- Tabs, close, labels, gauges, money -----------------------------------------------------------

struct SsTabResult {
  bool changed = false;
  bool confirmed = false;
};
void SsTabShow(SsContext* context, bool show);
SsTabResult SsTabUpdate(SsContext* context);
void SsTabTrackBits(SsContext* context, bool on);
bool SsCloseRequested(const SsContext* context);
enum : int { SS_LABEL_SKIP_ZEROS = 0x1, SS_LABEL_SECOND_COLOUR = 0x2 };
enum : uint16_t { SS_COUNT_UNLIMITED = 0x8000 };
// A three-digit count over an icon, its anchor at `position` (null: the label stays hidden).
void SsCountLabel(int panelSet, int count, const float* position, int style);
// A bar of length / total of the span between two end elements, moved by start / total of it.
void SsGauge(int start, int length, int total, const MenuElement& bar, const MenuElement& left,
             const MenuElement& right);
// Money held to 99,999,999 and shown in set 2 of the screen layout.
void SsMoneyShow();

// ---- Loading ---------------------------------------------------------------------------------------

// A file of the data folder requested by the context's path into a buffer of `capacity` bytes;
// the request id, below 1 when refused.
int SsRequestFile(SsContext* context, const char* name, uint8_t* buffer, uint32_t capacity, bool now);
// Polls a request: 1 done (size in *size), 0 pending, -1 failed (the reader's line names the file and
// the fault, a file larger than its buffer among them).
int SsPollFile(int id, const char* name, uint32_t capacity, uint32_t* size);
// A slot of the screen data or the common data, with the bytes from it to the pack's end.
const uint8_t* SsScreenSlot(const SsContext* context, uint32_t slot, uint32_t* length);
const uint8_t* SsCommonSlot(const SsContext* context, uint32_t slot, uint32_t* length);
// A loader's first step: false until the leaving screen's close callback has finished (none counts as
// finished); then the shared sets unloaded and the loader's set of the common data loaded.
bool SsLoaderBegin(SsContext* context, uint32_t caseSlot, int set, int bucket, int priority);
// A loader's wait for its file: false while it is read; then the screen data (none after a failure,
// which a line names).
bool SsLoaderTakeFile(SsContext* context, int request, const char* name);
// Loads a slot of a pack as a set of a layout manager.
void SsLoadSet(int manager, const uint8_t* pack, uint32_t size, uint32_t slot, int set, int bucket, int priority);
// Registers the screen data's texture pack of a slot under texture id 9.
void SsScreenTextures(const SsContext* context, uint32_t slot);
// Points message bank n at a slot of a pack.
void SsScreenText(int bank, const uint8_t* pack, uint32_t size, uint32_t slot);
