// What the player calls of subsystems that are not built yet, with least bodies in pending.cpp.
#pragma once

#include <cstdint>

// What the room objects' event models call of the player and partner (declared for them in
// prog/object/common/obj_calls.h): the part set-ups of the player's and partner's models by the event
// model's variant and their steps (least: none), and the partner state byte (least: 0).
class ModelObject;
void PlEventModelPartsInit(ModelObject* model, int variant);
void PlEventModelPartsMove(ModelObject* model, int variant);
uint8_t PartnerStateByte();
