// Kind 18, ObjDoorBar: the loose bar of a barricade. Doors lay it across themselves, enemies carry it
// in a hand (it follows a part of its holder, and goes when the holder goes), and knocked loose it
// scatters as three linked pieces that fall, bounce and settle (obj_scatter.h), then fades away 90
// frames after the scatter began.
#pragma once

#include <cstdint>

#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/base/unit_ref.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/pool/room_object.h"

enum : uint32_t {
  OBJ_BAR_SCATTERING = 0x4,
  OBJ_BAR_KEEP_AXES = 0x80,   // follow without normalising the holder part's axes
  OBJ_BAR_FLYING = 0x100,     // reserved for a flight no caller starts
  OBJ_BAR_FADE = 0x200,       // fade after the scatter delay
  OBJ_BAR_FOLLOW_CLEARS = 0x1 | 0x2 | 0x8,  // cleared by ObjSetFollow
  OBJ_BAR_OWN_MATRIX_OFF = 0x2 | OBJ_BAR_SCATTERING | OBJ_BAR_FLYING,
};

class ObjDoorBar : public RoomObject {
 public:
  void Move() override;

  uint32_t control = 0;
  uint32_t motionResult = 0;
  UnitRef<ModelObject> holder;  // the unit followed (its slot serial kept)
  int32_t part = 0;
  int16_t pieces[3][3] = {};  // piece velocities in tenths of a unit a frame
  int32_t delay = 0;
  uint8_t landingSound[3] = {255, 255, 0};  // category (255 none), index, sub-bank
  uint8_t landingPlayed = 0;
  uint8_t scatterVariant = 0;

 private:
  void ScatterStep();
};

// A bar from the end of ObjPool: the model data bound, no background collision or unit push, a 500
// unit cube volume, at the position and rotation, free. Null when the pool is full or the data are
// refused.
ObjDoorBar* ObjCreateDoorBar(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                             const Vec4* position, const Vec4* rotation);
// Follows the holder's part (keepAxes: without normalising its axes); anything but a bar is ignored.
void ObjSetFollow(ModelObject* bar, ModelObject* holder, int part, int keepAxes);
// Starts the scatter of variant 0 to 4: with no velocity each piece rises at 40 to 60 units a frame,
// with one each piece flies at a random share of it; the fade starts 90 frames later.
void ObjScatter(ModelObject* bar, const Vec4* velocity, int variant);
// The landing sound (category 255: none), played once per scatter.
void ObjScatterSetSound(ModelObject* bar, int category, int index, int subBank);
// The bar darkened (ObjDarken).
inline void ObjDoorBarTint(ModelObject* bar) { ObjDarken(bar); }

// The bar from two blocks of an enemy's data package (the enemy code's form, through EmObjectPort).
ModelObject* ObjCreateDoorBar(const EmBlock& model, const EmBlock& texture, const Vec4* offset, const Vec4* rotation);
