// Scenario services of parts not built yet (set objects, event player, trigger and item areas,
// scenario commands), with least bodies in pending.cpp.
#pragma once

#include <cstdint>

void SetObjMotionsRelease();   // drops the set objects' motion bindings
void EvtUpdateAll();           // the event player steps every playing cut-scene
void SceEventLock(int mode);   // the scenario commands' event lock
void SceEventUnlock();
void SceOneShotClear();        // the one-shot table of the scenario commands
int AreaItemTaken(int id);     // 1 when the trigger area exists and its item has been taken
void AreaRoomEntryDefaults();  // the areas' room-entry defaults
void AreaUnitPass();           // the area pass of units that carry areas
void ItemDropsRestore();       // the recorded item drops of the room
void KeyStreamStepModel(void* model);  // one step of the key-stream channels of a model's data list
// The trigger areas' traversal motions (player kind 2): the model's two slots, a row of eight, reset.
void AreaSetTraverseModel(const uint8_t* motion, const uint8_t* keys);
void AreaSetTraverseSet(int row, const uint8_t* const blocks[8]);
void AreaResetTraverseSets();

// The characters as the scenario counts them: live characters of hostile kinds (ids 0x10 to 0x4F)
// with state bit 5 (active), and whether one unit is live and active. They read characters, so their
// least bodies sit with the character pool (enemy/pending.cpp).
int SceCountHostiles();
bool SceUnitIsActive(const void* unit);

// Set object n (0 to 249) without the liveness checks; least body null.
class ModelObject;
ModelObject* SetObjGetRaw(int n);
// The event player's actor models (128, by actor number): entry n or null, and the table cleared
// (the effect system's build clears it). Least bodies: no actors.
ModelObject* EvtModelTableGet(int n);
// The data of a named file of the running event ("obj/objmodel/obm0700.bin") with its length; least
// body: no event files.
const uint8_t* EvtBlockFind(const char* name, uint32_t* length);
void EvtModelTableClear();
