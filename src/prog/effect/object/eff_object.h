// Effect objects: an element of kind 252 to 255 makes a room object instead of a particle (effect
// debris, a shatter or a rigid box, prog/object/effect/obj_effect.h), taken from the end of the
// room-object pool and filled from the element; effect kills release them by their effect words.
#pragma once

#include <cstdint>

#include "prog/effect/data/eff_element.h"

class ModelObject;
class ObjEffectBase;
class ObjEffectDebris;

// Tuning of the rigid boxes: mass = size x * size y * size z * density * 1e-9.
constexpr float kEffBoxDensity = 1000.0f;
constexpr float kEffBoxInertiaScale = 1.0f;

// The object, or null when none was made (no set object or model, a full pool, data that does not
// bind, a joint the owner lacks).
ModelObject* EffObjectSpawnElement(EffElement element, const EffSpawnHeader& header, uint32_t* seed, ModelObject* owner,
                                   const Mtx44& base, const Vec4* offset);
// A free kind-4 object of a model (effect id 0x1: EffKillAll spares it), or null.
ObjEffectDebris* EffObjectFromModel(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                    const Vec4* position, const Vec4* rotation, const char* fileName);
// Releases the effect objects whose words match (0 or null: any); the pool slots visited.
uint32_t EffKillObjects(uint32_t effId, uint32_t group, const void* tag);
// Those whose effect id has neither 0x1 nor 0x800; every effect object of the live list.
void EffKillAllObjects();
void EffKillListedObjects();
// The screen model that a set-object element (kind 252) of element byte 2 shows in addition, in room
// 0x333 only: "xScr\r333\r333a.pmd" (112) to "...i.pmd" (122); false in other rooms and for 115 and
// 119.
bool EffScreenModelName(uint16_t room, uint8_t byte, char* out, uint32_t size);
// Gives an effect object the render-texture look of slot `slot` when that slot is active.
void EffObjectUseRenderTexture(int slot, ObjEffectBase* object);
