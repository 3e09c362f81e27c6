/*
 * Builds cut-scene models and steps them frame by frame. Creation binds the data, sets the draw
 * volume and lets the variant choose between player part set-ups, a companion model or a pair of
 * chain presets. Move settles the world matrix first, from the motion or the own transform and
 * then from the followed unit, links the parts, and steps the chains last so that they work from
 * finished matrices. The free functions that take a ModelObject act only when it casts to this
 * kind.
 */
#include "prog/object/model/obj_event_model.h"

#include "prog/enemy/chain/chain_presets.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/common/obj_frame.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/common/obj_make.h"
#include "prog/object/model/obj_static_model.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/chain/pl_event_chains.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"

namespace {

// The variants that take the player's or the partner's part set-ups.
bool PlayerParts(int variant) { return variant == 1 || variant == 2 || variant == 4; }

// A companion model from two files of the running event that keeps running in the world pause and
// goes where the event model goes; null when either file is missing or the model cannot be made.
ModelObject* MakeCompanion(ObjEventModel* o, const char* model, const char* textures) {
  uint32_t ml = 0, tl = 0;
  const uint8_t* m = EvtBlockFind(model, &ml);
  const uint8_t* t = EvtBlockFind(textures, &tl);
  // Both files are looked up before anything is made, so a missing one leaves no half-built model
  // behind.
  if (!m || !t) return nullptr;
  ObjStaticModel* c = ObjCreateModel(const_cast<uint8_t*>(m), ml, const_cast<uint8_t*>(t), tl, nullptr, nullptr);
  if (!c) return nullptr;
  c->SetPauseRun(1);
  c->volume.flags = o->volume.flags;
  ObjSetOwner(c, o, -1);
  // Kept so that ObjEventModelEnd can find and release it; the owner link is held on the
  // companion's side.
  o->companion.Set(c);
  return c;
}

// The chain presets of variants 8 to 10 and 19 to 22 (19 and 21 take the first table pair).
void InitChains(ObjEventModel* o) {
  ChainDesc* d = o->chains;
  switch (o->eventVariant) {
    case 8: ChainPresetInit2(o, &d[0]), ChainPresetInit91(o, &d[1]); break;
    case 9: ChainPresetInit8(o, &d[0]), ChainPresetInit39(o, &d[1]); break;
    case 10: ChainPresetInit49(o, &d[0]), ChainPresetInit30(o, &d[1]); break;
    case 19: case 20: case 21: case 22: {
      const bool second = o->eventVariant == 20 || o->eventVariant == 22;
      ChainPresetInit60(o, &d[0], second), ChainPresetInit46(o, &d[1], second);
      break;
    }
    // Returning skips the count below, and StepChains steps presets only when the count equals
    // OBJ_EVENT_CHAINS.
    default: return;
  }
  o->chainCount = OBJ_EVENT_CHAINS;
}

}  // namespace

uint8_t ObjEventModelDrawMask(int variant) {
  const uint8_t scenario = g_SystemWork->game.scenarioByte;
  switch (variant) {
    // Any nonzero byte gives 64 here, while variants 2 and 3 test for one exact value: with the
    // byte at 2, variants 1 and 2 get 64 and variant 3 gets 1.
    case 1: return scenario ? 64 : 1;
    case 2: return scenario == 1 ? 1 : 64;
    case 3: case 23: return scenario == 2 ? 1 : 64;
    case 4: case 5: return 64;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 18: case 24: return 2;
    case 15: return 16;
    case 16: return 1;
    case 17: return 8;
    case 19: case 21: return 32;
    // Within 0 to 24 this leaves 0, 14, 20 and 22, so 20 and 22 share chain presets with 19 and 21
    // but not their mask.
    default: return 4;
  }
}

ModelObject* ObjCreateEventModel(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                 const Vec4* position, const Vec4* rotation, int variant) {
  auto* o = static_cast<ObjEventModel*>(g_ObjPool.CreateFromEnd(OBJ_KIND_EVENT_MODEL));
  if (!o || !ObjBind(o, model, modelLength, textures, textureLength)) return nullptr;
  o->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  const Vec4* b = o->dataList->bounds;
  const Vec4 first = o->parts ? o->parts->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  // The centre is taken relative to the first part. With bounds from -100 to 300 in x and the part
  // at 40, the centre is 100 - 40 = 60 and the size 400.
  const Vec4 centre{(b[0].x + b[1].x) / 2 - first.x, (b[0].y + b[1].y) / 2 - first.y, (b[0].z + b[1].z) / 2 - first.z, 1.0f};
  const Vec4 size{b[1].x - b[0].x, b[1].y - b[0].y, b[1].z - b[0].z, 0.0f};
  ModelVolumeSet(&o->volume, 2, 1, &centre, &size, ObjEventModelDrawMask(variant));
  o->position = position ? Vec4{position->x, position->y, position->z, 1.0f} : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  o->prevPosition = o->position;
  o->rotation = rotation ? *rotation : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  o->eventVariant = variant;
  o->blendProgress = 1.0f;
  switch (variant) {
    case 1:
      if (g_SystemWork->game.scenarioByte == 0) PlEventModelPartsInit(o, variant);
      break;
    case 2: case 4: PlEventModelPartsInit(o, variant); break;
    case 3:
      // Variant 3 carries on without its companion when this returns null, whereas variant 11
      // gives its slot back and fails.
      if (!PartnerStateByte()) MakeCompanion(o, "em/pl02/pl020f.bin", "em/pl02/pl020a.tpl");
      break;
    case 11:
      if (!MakeCompanion(o, "obj/objmodel/obm0700.bin", "obj/objmodel/obm0700.tpl")) {
        ObjRelease(&g_ObjPool, o);
        return nullptr;
      }
      break;
    default: InitChains(o); break;
  }
  return o;
}

// Overwrites world with the followed part's frame and, during a blend, replaces that by a mix of
// the saved pose and the fresh target. The target is taken anew on each call, so the blend closes
// in on a moving unit too.
void ObjEventModel::Follow(ModelObject* unit) {
  const Mtx44 frame = ObjJointFrame(unit, part, true);
  ObjPlaceInFrame(this, frame);
  if (control & OBJ_EVENT_BLENDING) {
    blendProgress += blendStep;
    // The clamp makes the last blended frame land on the target. From 0 with a step of 0.4,
    // progress runs 0.4, 0.8, then 1.2 cut to 1; the flag drops and later calls keep the plain
    // frame.
    if (blendProgress >= 1.0f) {
      blendProgress = 1.0f;
      control &= ~OBJ_EVENT_BLENDING;
    }
    const float t = blendProgress;
    Quat to, now;
    MtxToQuat(&to, &world);
    QuatSlerp(&savedRotation, &to, &now, t);
    const Vec4 target{world.at(3, 0), world.at(3, 1), world.at(3, 2), 1.0f};
    Mtx44 m;
    QuatToMtx(&m, &now);
    // The fourth column is zeroed here, so the result does not depend on what QuatToMtx leaves in
    // it; the translation goes into row 3 below.
    m.at(0, 3) = m.at(1, 3) = m.at(2, 3) = 0.0f;
    const Vec4 at{savedPosition.x + (target.x - savedPosition.x) * t, savedPosition.y + (target.y - savedPosition.y) * t,
                  savedPosition.z + (target.z - savedPosition.z) * t, 1.0f};
    MtxSetTrans(&m, &at);
    world = m;
  }
  // The flag is only added: when the unit loses it, this function does not take it off the model
  // again.
  if (unit->volume.flags & OBJ_VOLUME_HELD) volume.flags |= OBJ_VOLUME_HELD;
}

void ObjEventModel::StepChains() {
  if (PlayerParts(eventVariant)) {
    PlEventModelPartsMove(this, eventVariant);
    return;
  }
  // Variants without presets stop here. Without this test they would fall to the default below and
  // step presets 60 and 46 on descriptors that were never set up.
  if (chainCount != OBJ_EVENT_CHAINS) return;
  ChainDesc* d = chains;
  switch (eventVariant) {
    case 8: ChainPresetMove2(this, &d[0]), ChainPresetMove91(this, &d[1]); break;
    case 9: ChainPresetMove8(this, &d[0]), ChainPresetMove39(this, &d[1]); break;
    case 10: ChainPresetMove49(this, &d[0]), ChainPresetMove30(this, &d[1]); break;
    default: ChainPresetMove60(this, &d[0]), ChainPresetMove46(this, &d[1]); break;
  }
}

void ObjEventModel::Move() {
  if (motion.data) {
    MotUpdate(this);
    ModelStorePrevPos(this);
  } else {
    CalcMatrix();
  }
  // A held reference that no longer resolves means the unit is gone. The model then stays alive on
  // its own transform or motion, unlike ObjStaticModel, which releases itself.
  if (followed.Held() && !followed.Get()) followed.Clear();
  if (ModelObject* unit = followed.Get()) Follow(unit);
  // Done after Follow, so that the parts build on the world matrix it has just replaced.
  if (!motion.data) ModelCalcPartMatrices(this);
  ModelLinkPartMatrices(this);
  // Checked on each Move, so a pause set again on variant 2 does not last while the partner byte
  // stays 1.
  if (eventVariant == 2 && PartnerStateByte() == 1) control &= ~OBJ_EVENT_CHAINS_PAUSED;
  if (!(control & OBJ_EVENT_CHAINS_PAUSED)) StepChains();
}

// The model snaps to the part on its next Move. A caller that wants a blend must set the flag, the
// progress, the step and the saved pose after this call, since it cancels a running one.
void ObjEventModelFollow(ModelObject* model, ModelObject* unit, int part) {
  auto* o = ObjAs<ObjEventModel>(model, OBJ_KIND_EVENT_MODEL);
  if (!o) return;
  o->followed.Set(unit);
  o->part = part;
  o->control &= ~OBJ_EVENT_BLENDING;
  o->blendProgress = 1.0f;
}

void ObjEventModelSetWord(ModelObject* model, uint32_t word) {
  if (auto* o = ObjAs<ObjEventModel>(model, OBJ_KIND_EVENT_MODEL)) o->eventWord = word;
}

uint32_t ObjEventModelGetWord(ModelObject* model) {
  const auto* o = ObjAs<ObjEventModel>(model, OBJ_KIND_EVENT_MODEL);
  return o ? o->eventWord : 0;
}

int ObjEventModelGetFollowed(ModelObject* model, ModelObject** out) {
  const auto* o = ObjAs<ObjEventModel>(model, OBJ_KIND_EVENT_MODEL);
  ModelObject* unit = o ? o->followed.Get() : nullptr;
  if (unit && !unit->parts) unit = nullptr;
  if (out) *out = unit;
  return unit ? 1 : 0;
}

void ObjEventModelEnd(ModelObject* model) {
  auto* o = ObjAs<ObjEventModel>(model, OBJ_KIND_EVENT_MODEL);
  if (!o) return;
  if (ModelObject* c = o->companion.Get()) ObjReleaseOwn(c);
  // Cleared even when the companion has already gone, so a second call finds nothing to release.
  o->companion.Clear();
}
