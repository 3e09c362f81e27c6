// ObjSwing, room-object kind 29: a model a character carries. It lies free, hangs on one joint of its
// holder or between two of them, swings a chain of its parts, and fades away when its creator drops
// it; it goes with its holder. The enemy code reaches it through its room-object port (EmObjectPort).
#pragma once

#include <cstdint>

#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/base/unit_ref.h"
#include "prog/object/pool/room_object.h"
#include "prog/world/chain/chain.h"

// Its routines (the sub-state byte under main routine 1).
enum : uint8_t { SWING_FREE = 0, SWING_DROPPED = 1, SWING_GONE = 2, SWING_HELD = 3 };
// The control word: the holder's joint matrices are used as they are (else their axes are normalised).
enum : uint32_t { SWING_KEEP_MATRICES = 0x2 };

class ObjSwing : public RoomObject {
 public:
  static constexpr uint8_t kKind = 29;
  void Move() override;

  uint32_t control = 0;
  UnitRef<ModelObject> holder;
  int32_t jointA = 0, jointB = 0;
  Vec4 offsetA{0, 0, 0, 1}, offsetB{0, 0, 0, 1};
  int32_t timer = 0;
  ChainDesc* chain = nullptr;
  ChainDesc ownChain{};  // the chain an enemy's record gave, when it gave one
};

// A kind-29 swinging object of the blocks at the place (null: the origin, unturned), or null; held on one
// joint of its holder, or between two, at the offsets (keep: the holder's joint matrices used as they
// are); its chain (null: none), given as the solver's record or as the enemy code's record.
ModelObject* ObjCreateSwing(const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation);
void ObjSwingAttach(ModelObject* object, ModelObject* holder, int joint, const Vec4* offset, int keep);
void ObjSwingAttachPair(ModelObject* object, ModelObject* holder, int jointA, const Vec4* offsetA, int jointB,
                        const Vec4* offsetB, int keep);
void ObjSwingSetChain(ModelObject* object, ChainDesc* chain);
void ObjSwingSetChainRecord(ModelObject* object, const ObjSwingChain* record);
// Hangs the object from the record owner's joint with its chain.
void ObjSwingSetMotion(ModelObject* object, ObjSwingChain* chain, int joint, const Vec4* offset, int hold);
