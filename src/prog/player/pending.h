// What the player calls of the partner classes, which are not built yet. The least bodies
// (pending.cpp) let the player act without a partner class: the partner operations change only the
// routine bytes and the fields the interface itself declares.
#pragma once

#include <cstdint>

// ---- The partner classes -------------------------------------------------------------------------

class PartnerBase;
void PartnerSetMode(PartnerBase* partner, int mode);
void PartnerSense(PartnerBase* partner);

// What the room objects' event models call of the player and partner (declared for them in
// prog/object/common/obj_calls.h): the part set-ups of the player's and partner's models by the event
// model's variant and their steps (least: none), and the partner state byte (least: 0).
class ModelObject;
void PlEventModelPartsInit(ModelObject* model, int variant);
void PlEventModelPartsMove(ModelObject* model, int variant);
uint8_t PartnerStateByte();
