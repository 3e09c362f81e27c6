// What the runtime calls of the room objects. Defined in prog/object.
#pragma once

#include <cstdint>

// The two room-object pools: ObjPool (objects created by code) and SetObjPool (the room's set
// objects). Cleared at every soft reset, sized empty at every room load, stepped once a room frame
// (ObjUpdateAll), and seen by the frame draw along their live lists.
void ObjPoolClear();
void SetObjPoolClear();
void ObjPoolInit(uint32_t count);
void SetObjPoolInit(uint32_t count);
void ObjPoolUpdate();
void SetObjPoolUpdate();
struct DrawCandidate;
void ObjPoolDrawVisit(void (*visit)(const DrawCandidate& unit, void* context), void* context);
void SetObjPoolDrawVisit(void (*visit)(const DrawCandidate& unit, void* context), void* context);

void SceneryPackageReset();

// ---- Used by the game state machine -------------------------------------------------------------

// The room's named model sets: reset, package ("ETM") and creation ("ETS").
void EtcReset();
void EtcSetPackage(const uint8_t* block);
void EtcCreateAll(const uint8_t* block);

// ---- Used by the scenario engine ------------------------------------------------------------------

// The room's placed scenery object n: clear bits of its unit's flags word; whether its unit has no hit
// points left.
void EtcUnitFlagClear(int n, uint32_t mask);
// The first level of a cut-scene lock: every live object of ObjPool gets its event-lock operation
// (casings and free bolts release themselves there).
void ObjPoolEventBegin();
// ---- Used by the player ---------------------------------------------------------------------------
// Releases every live room object of the kind.
void ObjReleaseByKind(int kind);
bool EtcUnitDead(int n);

// ---- Used by the light manager ----------------------------------------------------------------------

// 1 with the unit when placement instance n is an interactive scenery model, else 0 with null.
class ModelObject;
int EtcIsEm57(int n, ModelObject** out);
