// Kind 2, SetObjUnit: a scenery model of the room's set-object list (built in SetObjPool by the
// scenario's set-object builder) or one a room script makes in ObjPool. By its motion mode (the
// sub-kind byte) it stands still (0: the builder leaves it unmoved), turns at constant speeds (1) or
// sways on three sine waves (2); it may play a motion, and may run a hook a room script installs.
#pragma once

#include <bit>
#include <cstdint>

#include "prog/object/pool/room_object.h"
#include "prog/scenario/seam/sce_object_port.h"  // the motion modes (SET_OBJ_STILL, ...)

enum : uint32_t {
  SET_OBJ_PARAMS = 30,
  SET_OBJ_TURN_PART0 = 0x1,  // word 4 of a turning object: turn its first part, not itself
};

class SetObjUnit : public RoomObject {
 public:
  using Hook = void (*)(SetObjUnit*);
  void Move() override;

  float Param(uint32_t n) const { return std::bit_cast<float>(params[n]); }
  void SetParam(uint32_t n, float v) { params[n] = std::bit_cast<uint32_t>(v); }

  // The builder's words (SetObjSetParams, from the object's "SMX" entry). Turn: words 0 to 2 the speeds about x, y, z (radians
  // a frame), word 4 SET_OBJ_TURN_*. Sway: phase, amplitude and frequency of z (0 to 2), the time
  // counter (3), x (4 to 6), y (7 to 9); words 10 to 12 the base rotation taken at the first step.
  uint32_t params[SET_OBJ_PARAMS] = {};
  uint8_t setFlags = 0;  // the record's part-chain byte
  Hook hook = nullptr;
};

// SetObjSetParams fills the words, the mode and the moved bit (modes 1 and 2 only).
// Installs the per-object hook of a set object (null: none); anything else is ignored.
void SetObjSetHook(ModelObject* object, SetObjUnit::Hook hook);

// The set-object builder's parameters of a set object (kind 2): the 30 little-endian words of the block
// (as many as its length holds, the rest 0) and its motion mode (SET_OBJ_*). Anything but a live set
// object is ignored.
void SetObjSetParams(ModelObject* object, const uint8_t* words, uint32_t length, int mode);
