/*
 * Puts an enemy into its starting condition. The start kind is looked up in a table that gives the
 * first sub-state, step, argument and awake bit, while the variant and room decide the effects and
 * props. The work fields are cleared first, because the timers, prop references, sense flags and
 * hunting state set afterwards live in the fields that are wiped. The table's result is written
 * into the routine bytes near the end, once the start motion has been chosen. Running it again is
 * allowed: the props made by the earlier run are released before new ones are created.
 */
#include "prog/enemy/common/em_common_start.h"

#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"

namespace {

enum : uint32_t {
  kEntryPropModel = 0x89c,
  kEntryPropTexture = 0x8a0,
  kEntryPropMotionA = 0x8a4,
  kEntryPropMotionB = 0x8a8,
  kEntryCorpse = 0x19c,
};
enum : uint16_t { kRoomAware = 0x206 };
// The joined prop hangs on the enemy's part 36, is variant 4 and draws the second prop model.
constexpr int kPropPart = 36, kPropVariant = 4, kPropModel = 1;
enum : uint32_t { kEffectIdStart = 0x800 };
constexpr float kRouteFar = 100000000.0f;
constexpr float kTerritoryDefault = 20000.0f;

// Keeps the low byte, so a draw is 0 to 255 and a modulo above 256 leaves it unchanged.
uint32_t Draw() { return MathRand() & 0xFFu; }

// The variants listed here get walk gait 2; the others get 0 or 1 from the lowest bit of a draw.
bool WalksStiffly(uint8_t v) { return v == 2 || v == 5 || v == 7 || v == 8 || v == 9 || v == 10 || v == 13; }

// What the move start clears: the AI work, the state timers, the links and the handles. The props
// the enemy made itself go back to their pools (clearing their pointers alone would leave them
// standing, unowned).
void ClearWork(EmCommon* u) {
  u->aiFlags = 0;
  u->attackCooldown = 0;
  u->voiceHandles[0] = u->voiceHandles[1] = 0;
  u->lungeSoundHandle = u->engineSoundHandle = u->kind4Sound = u->loopSound = 0;
  u->stateTimer = u->stateCounter = u->stateCounter2 = u->stateWord4 = u->stateWord5 = u->stateWord = 0;
  u->stateFloat[0] = u->stateFloat[1] = 0.0f;
  u->heldThrowState = u->recentHitTimer = u->lyingTimer = u->burnOnHitTimer = u->burnSoundTimer = 0;
  u->attackDelay = 0, u->traceTimer = 0, u->linkTimer = 0, u->searchCounter = 0, u->fuseSoundGap = 0;
  u->areaGuardTimer = 0, u->blockedFrames = 0, u->unseenFrames = 0, u->reviveDelay = 0;
  u->splashTimer = u->turnCooldown = u->rideHitTimer = 0;
  // A distance far above the default territory radius of 20000 stands for no route measured yet.
  for (float& d : u->routeDist) d = kRouteFar;
  // 255 matches none of the hand poses 0 to 3, so no pose counts as already set.
  u->handPose = 255;
  // The object is released through the reference before the reference is cleared, since afterwards
  // there would be nothing left to reach it by. The links further down are only cleared, not
  // released.
  for (UnitRef<ModelObject>* ref : {&u->bodyLink.object, &u->hangingPropA.object, &u->hangingPropB.object}) {
    EmReleaseUnit(ref->Get());
    ref->Clear();
  }
  for (auto& prop : u->bodyLinkProps) prop.Clear();
  u->bodyLink2.Clear();
  u->boundUnit.Clear();
  u->gunObject = nullptr;
  u->cabinObject.Clear();
  u->scriptLink.Clear();
  u->usedObject.Clear();
  u->orderKind = 0;
  for (const MotionData*& m : u->specialMotion) m = nullptr;
  for (const MotFrameTable*& k : u->specialKeys) k = nullptr;
  u->hiddenFlag = u->ignoreAttackToken = u->huntedOnce = u->sharedCounted = 0;
  u->senseFlagA = u->senseFlagB = 0;
  u->handItems[0] = u->handItems[1] = 0;
  u->headlessGraceTimer = 0;
  u->unitFactor = 1.0f;
}

// A number of -1 means no effect. Variants 23 and 25 have their own, which win over the room's
// effect 53, so a variant 23 enemy in such a room still gets only 142.
void StartEffect(EmCommon* u) {
  int number = -1;
  if (u->variant == 23)
    number = 142;
  else if (u->variant == 25)
    number = 143;
  else if (RoomEnemyEffectOn(g_SystemWork->game.currentRoom))
    number = 53;
  if (number >= 0)
    EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, number, kEffectIdStart, u->effectGroups[1], u);
}

void JoinProp(EmCommon* u) {
  const EmBlock model = EmPackNeed(u, kEntryPropModel), texture = EmPackNeed(u, kEntryPropTexture);
  // Both blocks are needed. With either missing the enemy goes on without the prop, and bodyLink
  // stays empty as ClearWork left it.
  if (!model || !texture) return;
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f}, still{0.0f, 0.0f, 0.0f, 0.0f};
  ModelObject* prop =
      EmObjectPortGet().ObjCreateEnemyProp(model, texture, u, u, kPropPart, kPropVariant, kPropModel, &zero, &still);
  if (!prop) return;
  u->bodyLink.object.Set(prop);
  EmPackMotion(u, kEntryPropMotionA, &u->propMotions[0]);
  EmPackMotion(u, kEntryPropMotionB, &u->propMotions[1]);
  const MotionData* motions[OBJ_ENEMY_PROP_MOTIONS];
  // The slots count from 0, so indexes 7 and 8 are motions 8 and 9. Each entry points into the
  // enemy's own propMotions, which is why both motions are loaded before the table is filled.
  for (uint32_t i = 0; i < OBJ_ENEMY_PROP_MOTIONS; ++i)
    motions[i] = (i == 7 || i == 8) ? &u->propMotions[1] : &u->propMotions[0];  // motions 8 and 9 the second
  EmObjectPortGet().ObjEnemyPropSetMotions(prop, motions);
}

void HeldEffects(EmCommon* u) {
  // Start kinds 20 and 21 begin without effects on the held object, whatever is held.
  if (u->startKind == 20 || u->startKind == 21) return;
  ModelObject* held = u->heldObject.Get();
  if (u->heldKind == 7 && held) {
    EmObjemPortGet().EmHeldObjectEffect(held, EM_EFFECT_BANK_ENEMY, 20);
    EmObjemPortGet().EmHeldObjectSetStateEffect(held, EM_EFFECT_BANK_ENEMY, 28);
  }
  if (u->heldKind == 8 && held) EmEffectSpawn(held, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 31, 0, u->effectGroups[3], held);
}

}  // namespace

EmStartChoice EmStartKindChoice(uint8_t k, uint8_t behaviour, uint8_t variant) {
  struct Row {
    uint8_t kind, sub, step, arg;
    bool awake;
  };
  // Each start kind from 2 to 65 except 18 has one row. Several kinds can share a sub-state and
  // differ by step or argument: 12 and 47 both give sub-state 10, but 47 enters at step 2, while
  // 36, 37 and 43 give sub-state 80 with arguments 0, 1 and 2.
  static const Row kRows[] = {
      {2, 6, 0, 0, true},    {3, 6, 0, 0, true},    {4, 6, 0, 0, true},    {5, 7, 0, 0, true},
      {6, 7, 0, 0, true},    {26, 7, 0, 0, true},   {7, 8, 0, 0, true},    {8, 8, 0, 0, true},
      {9, 8, 0, 0, true},    {10, 8, 0, 0, true},   {11, 9, 0, 0, true},   {12, 10, 0, 0, true},
      {13, 11, 0, 0, true},  {14, 16, 0, 0, true},  {29, 16, 0, 0, true},  {33, 16, 0, 0, true},
      {15, 24, 0, 0, true},  {16, 24, 0, 1, true},  {17, 26, 0, 1, true},  {19, 2, 0, 0, false},
      {20, 3, 0, 0, false},  {21, 4, 0, 0, false},  {22, 25, 0, 0, true},  {23, 25, 0, 1, true},
      {24, 71, 0, 0, true},  {25, 72, 0, 0, true},  {27, 5, 0, 0, true},   {28, 73, 0, 0, true},
      {30, 74, 0, 0, true},  {31, 76, 0, 0, true},  {32, 77, 0, 0, true},  {34, 78, 0, 0, true},
      {35, 79, 0, 0, true},  {36, 80, 0, 0, true},  {37, 80, 0, 1, true},  {38, 81, 0, 0, true},
      {39, 82, 0, 0, true},  {40, 83, 0, 0, true},  {41, 84, 0, 0, true},  {42, 85, 0, 0, true},
      {43, 80, 0, 2, true},  {44, 86, 0, 0, true},  {45, 87, 0, 0, true},  {46, 88, 0, 0, true},
      {47, 10, 2, 0, true},  {48, 75, 0, 0, true},  {49, 86, 0, 1, true},  {50, 90, 0, 0, true},
      {51, 91, 0, 0, true},  {52, 92, 0, 0, false}, {53, 94, 0, 0, false}, {54, 96, 0, 0, true},
      {55, 97, 0, 0, true},  {56, 98, 0, 0, true},  {57, 99, 0, 0, true},  {58, 100, 0, 0, true},
      {59, 102, 0, 0, true}, {60, 104, 0, 0, true}, {61, 105, 0, 0, true}, {62, 106, 0, 0, true},
      {63, 107, 0, 0, false}, {64, 108, 0, 0, true}, {65, 110, 0, 0, true},
  };
  for (const Row& r : kRows)
    if (r.kind == k) return EmStartChoice{r.sub, r.step, r.arg, r.awake};
  // 0, 1, 18, 66 and above.
  const bool patrol = (behaviour == 1 || behaviour == 3) && variant != 6;
  // Behaviours 1 and 3 start in sub-state 1, others in 0. Variant 6 gets 0 even with those
  // behaviours.
  return EmStartChoice{static_cast<uint8_t>(patrol ? 1 : 0), 0, 0, true};
}

void EmCommonMoveStart(EmCommon* u) {
  u->route.planner = u->variant != 6 ? 1 : 0;
  u->walkGait = WalksStiffly(u->variant) ? 2 : static_cast<uint8_t>(Draw() & 1u);
  // Spreads enemies over 0 to 6 by their set number, so number 9 gives 2. Start kinds 14, 29 and
  // 33 replace this below with a random 0 to 10.
  u->actionPick = static_cast<uint8_t>(u->setNumber % 7);
  // A radius of zero or less counts as not given; a positive one is kept.
  if (u->territoryRadius <= 0.0f) u->territoryRadius = kTerritoryDefault;
  ClearWork(u);
  // With a draw of at most 255, this gives 150 to 405.
  u->pursuitTimer = 150 + static_cast<int32_t>(Draw() % 450);
  u->idleVoiceTimer = 90 + static_cast<int32_t>(Draw() % 90);
  u->grabCooldown = static_cast<int32_t>(Draw() % 150);
  // Gives 2, 3 or 4.
  u->flinchSkip = static_cast<uint8_t>(2 + Draw() % 3);
  u->staggerReserve = static_cast<int16_t>(150 + Draw() % 150);
  u->throwPause = 450;
  StartEffect(u);
  // Must follow ClearWork, which releases whatever bodyLink holds and would take the new prop with
  // it.
  if (u->variant == 10 || u->variant == 13) JoinProp(u);
  HeldEffects(u);
  if (u->startKind == 29) u->senseFlagA = 1;
  if (u->startKind == 33) u->senseFlagB = 1;
  // The placement flag starts the hunt here only in room 0x206. It comes after ClearWork because
  // that zeroes the AI flags.
  if ((u->placeFlags & EM_PLACE_ALWAYS_AWARE) && g_SystemWork->game.currentRoom == kRoomAware) u->StartHunting();

  const EmStartChoice c = EmStartKindChoice(u->startKind, u->behaviourKind, u->variant);
  switch (u->startKind) {
    case 11: {
      const EmBlock& lead = u->resources[EM_RES_LEAD];
      const EmBlock& texture = u->resources[EM_RES_LEAD_TEXTURE];
      if (lead && texture)
        if (ModelObject* bar = EmObjectPortGet().ObjCreateDoorBar(lead, texture, &u->position, &u->rotation)) {
          ModelPmdAttach("XFile\\Obj\\obm\\obm2300.pmd", bar, nullptr, MODEL_PMD_CLASS_ROOM);
          u->droppedObject.Set(bar);
        }
      break;
    }
    case 39: case 40: case 41:
      // Start kinds 39, 40 and 41 select guns 0, 1 and 2. ClearWork has set gunObject to null, so
      // this has to come later.
      u->gunObject = EmObjectPortGet().MountedGunCreate(u->startKind - 39);
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
      break;
    case 59:
      u->scale = u->scaleTarget = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
      break;
    default: break;
  }
  if (u->startKind == 63) {
    // A corpse from the start: the death pose at its last frame.
    if (EmPackMotion(u, kEntryCorpse, &u->corpseMotion)) {
      // Only the low 14 bits of the word are the frame count. A word of 0x401E gives 30, so the
      // pose is set at frame 29; a count of 0 falls back to frame 0.
      const int frames = MotDataFrameWord(&u->corpseMotion) & 0x3FFF;
      MotSet(u, &u->motion, &u->corpseMotion, nullptr, 0, MOT_PLAY_ROOT_MOTION, frames > 0 ? frames - 1 : 0);
    }
    // Health drops to zero even when the corpse motion could not be loaded.
    u->hp = 0;
  } else {
    if (u->startKind == 64) u->aiFlags |= EM_AI_HUNTING;
    if (u->startKind == 14 || u->startKind == 29 || u->startKind == 33)
      EmStartWalkMotion(u, 0);
    else
      EmStartStandMotion(u, 0);
  }
  // Both branches write the bit, so a value left from an earlier run cannot survive.
  if (c.awake)
    EmFlagSet(u, EM_STATE_AWAKE);
  else
    EmFlagClear(u, EM_STATE_AWAKE);
  // These three kinds share sub-state 16 and are the ones given the walk motion above instead of
  // the stand motion.
  if (u->startKind == 14 || u->startKind == 29 || u->startKind == 33) {
    u->StartHunting();
    u->actionPick = static_cast<uint8_t>(Draw() % 11);
  }
  u->routine[0] = EM_ROUTINE_NORMAL;
  u->routine[1] = c.subState, u->routine[2] = c.step, u->routine[3] = c.argument;
  // Overrides the table's awake value for variant 6, so it has to stay after the bit is set from
  // the table.
  if (u->variant == 6) EmFlagClear(u, EM_STATE_AWAKE);
  // The hanging props are made after ClearWork for the same reason as the joined one. Variants 10
  // and 13 get both a joined and a hanging prop.
  if (u->variant == 2) EmCreateHangingPropB(u);
  if (u->variant == 10 || u->variant == 13) EmCreateHangingPropA(u);
}
