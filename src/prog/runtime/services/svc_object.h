// What the runtime calls of the room objects. Defined in prog/object.
#pragma once

void ObjPoolClear();
void SceneryPackageReset();

// The room-object pool as the frame draw sees it: each unit in pool order.
struct DrawCandidate;
void ObjPoolDrawVisit(void (*visit)(const DrawCandidate& unit, void* context), void* context);

// ---- Used by the game state machine -------------------------------------------------------------

#include <cstdint>

void ObjPoolInit(uint32_t count);
void ObjPoolUpdate();
// The room's named model sets: reset, package ("ETM") and creation ("ETS").
void EtcReset();
void EtcSetPackage(const uint8_t* block);
void EtcCreateAll(const uint8_t* block);

// ---- Used by the scenario engine ------------------------------------------------------------------

// The room's placed scenery object n: clear bits of its unit's flags word; whether its unit has no hit
// points left.
void EtcUnitFlagClear(int n, uint32_t mask);
// ---- Used by the player ---------------------------------------------------------------------------
// Releases every live room object of the kind.
void ObjReleaseByKind(int kind);
bool EtcUnitDead(int n);
