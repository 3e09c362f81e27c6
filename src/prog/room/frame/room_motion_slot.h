// A room's motion of a data block played from a slot of its work block: the slot is bound on its first
// play and kept (a playing motion keeps its data's address), so each block is bound once a visit.
#pragma once

#include <cstdint>

class ModelObject;
struct MotionData;

// The unit's motion set to room data block n (start frame 0) through `slot`; false, nothing played, for
// a null unit or a block that is missing (the fault "motion block n", once while the slot stays empty).
bool RoomMotionPlay(ModelObject* unit, MotionData* slot, int block, uint32_t blend, uint32_t flags);
