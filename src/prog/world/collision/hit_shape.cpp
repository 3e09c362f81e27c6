/*
 * Fills damage shapes and links them into a chain that starts at the unit's hitShape field.
 * HitShapeInit and HitShapeInitEx cut that chain, so they have to run before further shapes are
 * added. The chain stores the caller's pointers, so an added record must live as long as it is
 * linked. HitShapeTakesShot decides from the kind bits whether a shot tests a shape.
 */
#include "prog/world/collision/hit_shape.h"

#include "prog/world/objects/model_object.h"

namespace {

// Leaves next, lastHit and lastDistance alone; refilling a shape that is already chained relies on
// next surviving.
void Fill(HitShape* s, float ox, float oy, float oz, float radius, float length, float second, uint16_t joint,
          uint16_t kind) {
  s->offset[0] = ox, s->offset[1] = oy, s->offset[2] = oz, s->offset[3] = 0.0f;
  s->radius = radius;
  s->length = length;
  s->secondSize = second;
  s->joint = joint;
  s->kind = kind;
}

void Append(ModelObject* unit, HitShape* shape) {
  HitShape* last = &unit->hitShape;
  for (HitShape* s = last; s; s = s->next) {
    if (s == shape) return;  // already chained: refilled in place
    last = s;
  }
  shape->next = nullptr;
  last->next = shape;
}

}  // namespace

void HitShapeInit(ModelObject* unit, float ox, float oy, float oz, float radius, float length, uint16_t joint,
                  uint16_t kind) {
  Fill(&unit->hitShape, ox, oy, oz, radius, length, 0.0f, joint, kind);
  unit->hitShape.next = nullptr;
}

void HitShapeInitEx(ModelObject* unit, float ox, float oy, float oz, float radius, float length, float secondSize,
                    uint16_t joint, uint16_t kind) {
  Fill(&unit->hitShape, ox, oy, oz, radius, length, secondSize, joint, kind | HIT_SHAPE_BOX);
  unit->hitShape.next = nullptr;
}

void HitShapeAdd(ModelObject* unit, HitShape* shape, float ox, float oy, float oz, float radius, float length,
                 uint16_t joint, uint16_t kind) {
  // The shape's own secondSize is passed back in, so a plain add keeps what an earlier
  // HitShapeAddEx stored there.
  Fill(shape, ox, oy, oz, radius, length, shape->secondSize, joint, kind);
  Append(unit, shape);
}

void HitShapeAddEx(ModelObject* unit, HitShape* shape, float ox, float oy, float oz, float radius, float length,
                   float secondSize, uint16_t joint, uint16_t kind) {
  Fill(shape, ox, oy, oz, radius, length, secondSize, joint, kind | HIT_SHAPE_BOX);
  Append(unit, shape);
}

bool HitShapeTakesShot(const HitShape* shape, uint8_t shotKind) {
  if (!(shape->kind & HIT_SHAPE_ACTIVE)) return false;
  if (!(shape->kind & HIT_SHAPE_CONDITIONAL)) return true;
  switch (shotKind) {
    case 1: case 2: case 3: case 4: case 17: case 38: case 43: return false;
    default: return true;
  }
}
