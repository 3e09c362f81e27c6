/*
 * Keeps what goes with the player's body: head look, model nodes, twist, face channel, view
 * release, foot sounds and the test for an open side at a wall. The state sits in PlHeadLook and
 * PlBodyParts inside the unit; their Init functions wipe it and set the owner that later steps
 * need. Head look picks a target, turns an angle toward it, and shows that angle as the weight of
 * a layered pose or, without the partner, as a joint rotation. A node's index is its place in a
 * packed array, so removing one shifts those behind it.
 */
#include "prog/player/body/pl_body.h"

#include <cmath>
#include <cstring>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr uint32_t kUnitStateIgnored = 0x2;     // state bit 1: not looked at
constexpr uint32_t kUnitStatePriority = 0x200;  // state bit 9: a priority target
constexpr uint32_t kFlagsDrawn = 0x2;

bool NoPartnerRule() { return g_SystemWork->sysFlags & PL_SYS_NO_PARTNER; }

// Replaces the joint's extra rotation rather than adding to it, so two users of one joint would
// overwrite each other: the twist takes joints 1 to 3, head look joint 4. A missing joint is
// skipped.
void Extra(ModelObject* model, int n, float yaw) {
  if (ModelPart* part = ModelGetJoint(model, n)) {
    part->extraRotation[0] = 0.0f;
    part->extraRotation[1] = yaw;
    part->extraRotation[2] = 0.0f;
    part->partFlags |= PART_EXTRA_ROTATION;
  }
}

// Clearing the whole field and copying one byte less than its size keeps the name terminated even
// when it is cut. A null name becomes empty, which PlBodyNames leaves out.
void CopyName(PlNode* node, const char* name) {
  std::memset(node->name, 0, sizeof node->name);
  if (name) std::strncpy(node->name, name, sizeof node->name - 1);
}

}  // namespace

// Falls back to the unit's position when the aim joint is missing. The offset is added along the
// world axes and does not turn with the unit.
Vec4 PlUnitAimPoint(EnemyBase* unit) {
  Vec4 p = unit->position;
  if (const ModelPart* part = ModelGetJoint(unit, unit->aimPart)) p = part->jointWorld;
  return Vec4{p.x + unit->aimOffset[0], p.y + unit->aimOffset[1], p.z + unit->aimOffset[2], 1.0f};
}

// ---- Head look ---------------------------------------------------------------------------------------

void PlHeadLookInit(PlHeadLook* look, PlayerBase* owner) {
  *look = PlHeadLook{};
  look->owner = owner;
}

void PlHeadLookPlay(PlayerBase* p, const PlPair& pose, int start) {
  if (NoPartnerRule() || !pose.Valid()) return;
  PlPlayPairOn(p, &p->layerMotion, pose, 8, start, 5);
  // The pose is frozen on a second motion and blended over the body's own. The full weight set
  // here is provisional: PlHeadLookStep replaces it with one taken from the angle.
  p->ModelObject::blendLayer = &p->layerMotion;
  p->layerMotion.layerWeight = 1.0f;
  p->layerMotion.playFlags |= MOT_PLAY_FROZEN;
}

void PlHeadLookSet(PlHeadLook* look, const PlPair& poseA, const PlPair& poseB, int start) {
  PlPair a = poseA, b = poseB;
  if (NoPartnerRule()) a = b = PlDataPair(67, 68);
  look->poseA = a;
  look->poseB = b;
  if (a.Valid() && b.Valid()) {
    PlHeadLookPlay(look->owner, a, start);
    PlHeadLookStep(look);
  }
  look->side = 0;
  // A timer below this bound is dropped together with the angle. A larger one belongs to a
  // priority look, which goes on with the new poses.
  if (look->timer < 0x10000001) {
    look->timer = 0;
    look->angle = 0.0f;
  } else {
    look->timer = PL_LOOK_PRIORITY;
  }
}

// Emptying one pose is enough, because PlHeadLookStep needs both valid; the target, angle and
// timer are left as they are.
void PlHeadLookOff(PlHeadLook* look) { look->poseA = PlPair{}; }

void PlHeadLookStateSet(PlHeadLook* look, uint8_t state) { look->state = state; }

// Finds the nearest living unit in clear view of joint 3, leaving out the player, the partner and
// units marked as ignored. Distances are compared squared, and on a tie the earlier unit in the
// list stays.
EnemyBase* PlHeadLookTarget(PlayerBase* p) {
  const Vec4 eye = PlPartPosition(p, 3);
  EnemyBase* best = nullptr;
  float bestDistance = kPlLookRange2;
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
    EnemyBase* e = static_cast<EnemyBase*>(u);
    if (e == p || e == g_PartnerUnit || (e->stateBits & kUnitStateIgnored) || e->hp <= 0) continue;
    const Vec4 aim = PlUnitAimPoint(e);
    float d = MathDistSq(&eye, &aim);
    // Taken off the squared distance, this lets a priority unit beat a somewhat nearer one, and
    // also be chosen from a little beyond kPlLookRange2.
    if (e->stateBits & kUnitStatePriority) d -= kPlLookPreference;
    if (d >= bestDistance) continue;
    // Tested last, so the line is cast just for units that would become the new best.
    if (HitCheckLine(&HitSysSat, &eye, &aim, nullptr, nullptr, 0, 0)) continue;
    best = e;
    bestDistance = d;
  }
  return best;
}

void PlHeadLookStep(PlHeadLook* look) {
  PlayerBase* p = look->owner;
  if (!p || look->state == PL_LOOK_OFF) return;
  // Resuming uses up this frame: the look becomes active here and steps from the next call on.
  if (look->state == PL_LOOK_RESUME) {
    look->state = PL_LOOK_ACTIVE;
    return;
  }
  if (!look->poseA.Valid() || !look->poseB.Valid()) return;
  if (p->routine[0] != PL_MAIN_NORMAL && p->routine[0] != PL_MAIN_DAMAGE) return;
  EnemyBase* current = look->target.Get();
  if (EnemyBase* found = PlHeadLookTarget(p)) {
    // The timer is filled on a change of target only. While the same unit stays nearest the timer
    // runs out, and the head turns back although the target is still there.
    if (found != current) {
      look->target.Set(found);
      look->timer = (found->stateBits & kUnitStatePriority) ? PL_LOOK_PRIORITY : PL_LOOK_FRAMES;
      current = found;
    }
  } else if (!current || current->hp <= 0) {
    look->target.Clear();
    look->timer = 0;
    current = nullptr;
  }
  // Damage and the later normal sub-states end the look at once, but the code below still runs, so
  // the angle returns to zero in steps instead of jumping.
  if (p->routine[0] != PL_MAIN_NORMAL || p->routine[1] > 3) look->timer = 0;
  if (look->timer > 0 && current) {
    const Vec4 root = PlPartPosition(p, 0), aim = PlUnitAimPoint(current);
    const float wanted = MathYawDelta(&root, &aim, p->rotation.y);
    // The turn is limited to kPlLookStep per frame and the result to kPlLookMaxAngle on either
    // side.
    float angle = look->angle + MathAngleStep(look->angle, wanted, kPlLookStep);
    angle = std::fmax(-kPlLookMaxAngle, std::fmin(kPlLookMaxAngle, angle));
    const int start = static_cast<int>(p->motion.position);
    // Side 0 uses poseA for negative angles, side 1 poseB for positive ones. The pose changes as
    // the angle crosses zero, for instance from 0.02 to -0.03, where its weight is close to zero
    // and the swap hardly shows.
    if (angle < 0.0f && look->side == 1) {
      look->side = 0;
      if (!StatFlagTest(PL_STAT_NO_LOOK_POSE)) PlHeadLookPlay(p, look->poseA, start);
    } else if (angle > 0.0f && look->side == 0) {
      look->side = 1;
      if (!StatFlagTest(PL_STAT_NO_LOOK_POSE)) PlHeadLookPlay(p, look->poseB, start);
    }
    look->angle = angle;
    // A priority look is not counted down; it lasts until its target changes or is lost, or the
    // routine test above ends it.
    if (look->timer != PL_LOOK_PRIORITY) --look->timer;
  } else {
    look->timer = 0;
    look->angle += MathAngleStep(look->angle, 0.0f, kPlLookStep);
  }
  if (NoPartnerRule())
    Extra(p, 4, look->angle);
  else
    p->layerMotion.layerWeight = std::fabs(look->angle) / kPlLookMaxAngle;
}

// ---- Body parts --------------------------------------------------------------------------------------

void PlBodyPartsInit(PlBodyParts* parts, PlayerBase* owner) {
  *parts = PlBodyParts{};
  parts->owner = owner;
}

namespace {

// PlBlock hands out const data, while the model calls take a plain pointer.
uint8_t* Writable(const uint8_t* p) { return const_cast<uint8_t*>(p); }

ModelData* NewNode(PlayerBase* p, const PlBlock& data, const PlBlock& textures) {
  if (!data.block || !textures.block) return nullptr;
  ModelData* node =
      ModelDataCreate(g_DataPool, Writable(data.block), data.length, Writable(textures.block), textures.length);
  if (node) ModelAddData(p, node);
  return node;
}

void Attach(PlayerBase* p, PlNode* slot, const char* model) {
  CopyName(slot, model);
  if (model && *model) ModelPmdAttach(model, p, slot->node, MODEL_PMD_CLASS_STAGE);
}

}  // namespace

bool PlBodySetMain(PlayerBase* p, uint32_t dataSlot, uint32_t textureSlot, const char* model) {
  PlBodyParts& b = p->bodyParts;
  // Cleared first, so a failed load leaves an empty record and not the previous body's.
  b.body = PlNode{};
  const PlBlock data = PlDataBlock(dataSlot), textures = PlDataBlock(textureSlot);
  if (!data.block || !textures.block) return false;
  ModelData* node = ModelSetData(p, Writable(data.block), data.length, Writable(textures.block), textures.length);
  if (!node) return false;
  CopyName(&b.body, model);
  b.body.node = node;
  b.body.data = data.block;
  if (model && *model) ModelPmdAttach(model, p, nullptr, MODEL_PMD_CLASS_STAGE);
  return true;
}

int PlBodyAddNodeData(PlayerBase* p, const PlBlock& data, const PlBlock& texture, const char* model) {
  PlBodyParts& b = p->bodyParts;
  // Checked before the node is made, so no node joins the model without a slot to record it.
  if (b.nodeCount >= PL_BODY_NODES) return PL_NODE_NONE;
  ModelData* node = NewNode(p, data, texture);
  if (!node) return PL_NODE_NONE;
  PlNode& slot = b.nodes[b.nodeCount];
  slot = PlNode{};
  slot.node = node;
  slot.data = data.block;
  Attach(p, &slot, model);
  return b.nodeCount++;
}

int PlBodyAddNode(PlayerBase* p, uint32_t dataSlot, uint32_t textureSlot, const char* model) {
  const PlBlock data = PlDataBlock(dataSlot);
  if (!data.block) return PL_NODE_NONE;
  return PlBodyAddNodeData(p, data, PlDataBlock(textureSlot), model);
}

// Closes the gap by moving later nodes down one place, so indices kept by callers go stale beyond
// i. An index out of range, PL_NODE_NONE included, changes nothing.
void PlBodyRemoveNode(PlayerBase* p, int i) {
  PlBodyParts& b = p->bodyParts;
  if (i < 0 || i >= b.nodeCount) return;
  if (b.nodes[i].node) ModelRemoveDataNode(p, b.nodes[i].node);
  for (int k = i; k + 1 < b.nodeCount; ++k) b.nodes[k] = b.nodes[k + 1];
  b.nodes[--b.nodeCount] = PlNode{};
  // The two stored indices follow the shift: after removing node 2, a face at 4 becomes 3, and a
  // face at 2 becomes PL_NODE_NONE.
  for (int8_t* index : {&b.face, &b.attached}) {
    if (*index == i)
      *index = PL_NODE_NONE;
    else if (*index > i)
      --*index;
  }
}

void PlBodySetRole(PlayerBase* p, int i, uint8_t role) {
  PlBodyParts& b = p->bodyParts;
  if (i < 0 || i >= b.nodeCount) return;
  b.nodes[i].role = role;
  // The face and head roles also store the index for direct use; the other roles are just a tag
  // that PlBodyRemoveRole looks for.
  if (role == PL_ROLE_FACE) b.face = static_cast<int8_t>(i);
  if (role == PL_ROLE_HEAD) b.attached = static_cast<int8_t>(i);
}

void PlBodyRemoveRole(PlayerBase* p, uint8_t role) {
  const PlBodyParts& b = p->bodyParts;
  // Runs from the end because a removal moves later nodes down: going forward, removing node 1
  // would put node 2 in its place and step past it.
  for (int i = b.nodeCount - 1; i >= 0; --i)
    if (b.nodes[i].role == role) PlBodyRemoveNode(p, i);
}

void PlBodyNodeFlags(PlayerBase* p, int i, uint32_t bits) {
  const PlBodyParts& b = p->bodyParts;
  if (i >= 0 && i < b.nodeCount && b.nodes[i].node) b.nodes[i].node->flags |= bits;
}

void PlBodySetHidden(PlayerBase* p, int i, bool hidden) {
  const PlBodyParts& b = p->bodyParts;
  if (i < 0 || i >= b.nodeCount || !b.nodes[i].node) return;
  if (hidden)
    b.nodes[i].node->flags |= PL_NODE_HIDDEN;
  else
    b.nodes[i].node->flags &= ~PL_NODE_HIDDEN;
}

void PlBodySetHand(PlayerBase* p, PlNode* hand, const PlBlock& data, uint32_t textureSlot, const char* model,
                   int pose) {
  // The old node must leave the model before the record is wiped, since the record holds the
  // pointer to it.
  if (hand->node) ModelRemoveDataNode(p, hand->node);
  *hand = PlNode{};
  // Pose and data are recorded even when no node can be made; hand->node is then null and nothing
  // is attached.
  hand->pose = static_cast<int16_t>(pose);
  hand->data = data.block;
  hand->node = NewNode(p, data, PlDataBlock(textureSlot));
  if (hand->node) Attach(p, hand, model);
}

// Collects the names as body, nodes, right hand, left hand, stopping quietly at capacity. The
// pointers lead into the records themselves, so they hold just until a node is added, removed or
// replaced.
int PlBodyNames(const PlBodyParts* b, const char* out[], int capacity) {
  int n = 0;
  const auto put = [&](const PlNode& node) {
    if (n < capacity && node.name[0]) out[n++] = node.name;
  };
  put(b->body);
  for (int i = 0; i < b->nodeCount; ++i) put(b->nodes[i]);
  put(b->rightHand);
  put(b->leftHand);
  return n;
}

// ---- Twist, weapon pose, face ------------------------------------------------------------------------

void PlTwistSet(PlBodyParts* parts, float angle) { parts->twist = angle; }

// The shares add up to zero: an angle of 0.6 gives 0.3, 0.3 and -0.6, so the turn put in by joints
// 1 and 2 is taken out again at joint 3.
void PlTwistApply(PlayerBase* p) {
  const float angle = p->bodyParts.twist;
  Extra(p, 1, angle * 0.5f);
  Extra(p, 2, angle * 0.5f);
  Extra(p, 3, -angle);
}

void PlSetWeaponMotionSet(PlBodyParts* parts, const PlBlock& data, int32_t holdKind) {
  // An empty block keeps the motion set in use, while the hold kind changes in either case.
  if (data.block) parts->weaponMotionSet = data;
  parts->holdKind = holdKind;
}

// The order matters: twist, then matrices, then the weapon's update, so the aim ray is cast from
// where the weapon is in this frame.
void PlReadyFrameCommon(PlayerBase* p, int drawBeam, int skipTest, int strong) {
  PlTwistApply(p);
  ModelLinkPartMatrices(p);
  if (HeldWeapon* w = p->weaponHolder.mainWeapon) {
    w->Update();
    WepAimRay(w, drawBeam, skipTest, strong);
  }
}

void PlFaceReset(PlayerBase* p) {
  p->SetFaceAnim(0);
  const SystemWorkGame& g = g_SystemWork->game;
  if (g.playerKind == PL_KIND_4 && g.weaponId == WEAPON_HAND_28) WepSetShowFlag(p->weaponHolder.mainWeapon, 2, 1);
  p->motion.speed = 1.0f;
}

void PlFaceChannelPlay(PlBodyParts* parts, uint32_t slot) {
  PlFaceChannel& c = parts->faceChannel;
  // Clearing first means that a slot without data stops the channel. Slot 0 stands for a stopped
  // one, as PlFaceChannelStep tests it.
  c = PlFaceChannel{};
  c.keys = PlDataSlot(slot, &c.length);
  if (!c.keys) return;
  c.slot = static_cast<uint16_t>(slot);
  c.holdLast = 1;
}

void PlFaceChannelStop(PlBodyParts* parts) { parts->faceChannel = PlFaceChannel{}; }

void PlFaceChannelStep(PlBodyParts* parts) {
  PlFaceChannel& c = parts->faceChannel;
  // The count stops at 0xFFFF instead of running over.
  if (c.slot && c.frame < 0xFFFF) ++c.frame;
}

// Ends whichever views are active, each by its own flag, and returns true if there was one. A
// second call finds the flags clear and does nothing, so callers need not check first.
bool PlScopeViewEnd(PlayerBase* p) {
  const bool relight = !StatFlagTest(PL_STAT_NO_RELIGHT);
  bool released = false;
  const auto done = [&](uint32_t bit) {
    p->playerFlags &= ~bit;
    released = true;
    // The camera is updated after each released view, so the next release starts from its result,
    // unless PL_STAT_NO_RELIGHT is set.
    if (relight) CamUpdate();
  };
  if (p->playerFlags & PL_FLAG_LIGHT_OVERRIDE) {
    StatFlagClear(PL_STAT_LIGHT_VIEW);
    if (relight) PlEffectPortGet().LightSetEnv(0, -1);
    done(PL_FLAG_LIGHT_OVERRIDE);
  }
  if (p->playerFlags & PL_FLAG_CAMERA_OVERRIDE) {
    CamReturnIfOverride();
    p->flags |= kFlagsDrawn;
    done(PL_FLAG_CAMERA_OVERRIDE);
  }
  if (p->playerFlags & PL_FLAG_VIEW_LOCK) {
    CamReturnToAreaClear();
    g_SystemWork->room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
    done(PL_FLAG_VIEW_LOCK);
  }
  if (p->playerFlags & PL_FLAG_CLOSE_VIEW) {
    CamReturnToArea(0);
    done(PL_FLAG_CLOSE_VIEW);
  }
  return released;
}

// ---- Foot sounds -------------------------------------------------------------------------------------

PlFootCue PlFootCueFor(uint8_t s, uint8_t surface, bool armoured) {
  // The cue picks category, part and footstep mark; the surface may then replace the category, and
  // armour adds a costume sound. Cue 3 on surface 0 in armour gives category 5 at part 21, extra
  // 47 and costume 69; on surface 2 the category becomes 6 and the extra is gone.
  PlFootCue c;
  if (s == 0) return c;
  switch (s) {
    case 1:
    case 3:
    case 14: c = {5, 21, true}; break;
    case 2:
    case 4:
    case 15:
    case 21: c = {5, 25, true}; break;
    case 5:
    case 6: c = {5, 0, false}; break;
    default: c = {1, 0, false}; break;
  }
  switch (surface & 7) {
    case 1: c.category = 1; break;
    case 2: c.category = 6; break;
    case 3: c.category = 2; break;
    case 0:
      if (s == 1 || s == 2) c.extra = 42;
      if (s == 3 || s == 4 || s == 14 || s == 15 || s == 21) c.extra = 47;
      break;
    default: break;
  }
  if (armoured) {
    switch (s) {
      case 1:
      case 2:
      case 8:
      case 9:
      case 22: c.costume = 67; break;
      case 3:
      case 4:
      case 10:
      case 11: c.costume = 69; break;
      case 14:
      case 15:
      case 23:
      case 24: c.costume = 80; break;
      case 67:
      case 68:
      case 70:
      case 71:
      case 97:
      case 98:
      case 99:
      case 100: c.costume = 83; break;
      default: break;
    }
  }
  return c;
}

void PlFootSound(PlayerBase* p) {
  // The mark lasts one frame: it is dropped here and set again below when the cue is a footstep.
  StatFlagClear(PL_STAT_FOOTSTEP);
  MotFrameEntry& cue = p->motion.current;
  const uint8_t s = cue.soundCue;
  if (!s) return;
  // Used up at once, so a motion that stays on this entry does not sound again.
  cue.soundCue = 0;
  const SystemWorkGame& g = g_SystemWork->game;
  const bool armoured = g.playerKind == PL_KIND_PARTNER && g.costumeChoice == PL_COSTUME_SETTING_ARMOURED;
  const PlFootCue c = PlFootCueFor(s, cue.events & 7, armoured);
  // Cue 0 means no sound, so cues count from 1 and sound numbers from 0: cue 3 plays number 2.
  PlSound(p, c.category, s - 1, c.part);
  if (c.footstep) StatFlagSet(PL_STAT_FOOTSTEP);
  if (c.extra) PlSound(p, 1, c.extra, 0);
  if (c.costume) PlSound(p, 1, c.costume, 0);
}

// The effects' footsteps on surface 4 take the player's own pair of the step kind.
bool PlFootstepEffect(int stepKind, int* bank, int* number) {
  const PlayerBase* p = PlPlayer();
  if (!p || stepKind < 0 || stepKind > 1) return false;
  const int32_t* pair = p->footstepEffects[stepKind];
  // Both halves of the pair must name something; a half-filled pair counts as none and the outputs
  // stay untouched.
  if (pair[0] == PL_EFFECT_NONE || pair[1] == PL_EFFECT_NONE) return false;
  if (bank) *bank = pair[0];
  if (number) *number = pair[1];
  return true;
}

// ---- Side spot ---------------------------------------------------------------------------------------

namespace {

// The way from the hit point to the side point, and 1000 units from the side point back out from the
// wall, must both be clear.
bool PlSideSpotTest(const Vec4& hit, const Vec4& side, const Vec4& normal) {
  const Vec4 away{side.x + normal.x * 1000.0f, side.y, side.z + normal.z * 1000.0f, 1.0f};
  return !HitCheckLine(&HitSysSat, &hit, &side, nullptr, nullptr, 0, 0) &&
         !HitCheckLine(&HitSysSat, &side, &away, nullptr, nullptr, 0, 0);
}

}  // namespace

// Looks for an open spot beside the wall at joint 3's height, and returns 1 for the side along the
// wall, 2 for the opposite side, 0 without a wall within 500 units or a clear side.
int PlSideSpotCheck() {
  PlayerBase* p = PlPlayer();
  if (!p) return 0;
  const Vec4 from = PlPartPosition(p, 3);
  // Sub-state 13 searches behind the player, half a turn from the facing.
  const float yaw = p->routine[1] == 13 ? p->rotation.y + kMathPi : p->rotation.y;
  const Vec4 dir{std::sin(yaw), 0.0f, std::cos(yaw), 0.0f};
  const Vec4 to{from.x + dir.x * 500.0f, from.y, from.z + dir.z * 500.0f, 1.0f};
  Vec4 hit, normal;
  if (!HitCheckLine(&HitSysSat, &from, &to, &hit, &normal, 0, 0)) return 0;
  // Back off the wall a little so the side segments start in the open.
  const Vec4 start{hit.x + normal.x * 10.0f, hit.y, hit.z + normal.z * 10.0f, 1.0f};
  // The normal turned a quarter about the vertical runs along the wall: a normal of (0, 0, -1)
  // gives (-1, 0, 0).
  const Vec4 along{normal.z, 0.0f, -normal.x, 0.0f};
  // Near spots are tried before far ones, so a clear 500 on side 2 wins over a clear 1000 on side
  // 1; at equal distance side 1 wins.
  for (float d : {500.0f, -500.0f, 1000.0f, -1000.0f}) {
    const Vec4 side{start.x + along.x * d, start.y, start.z + along.z * d, 1.0f};
    if (PlSideSpotTest(start, side, normal)) return d > 0.0f ? 1 : 2;
  }
  return 0;
}
