/*
 * Answers the rest of the game's questions about the current player and partner, and carries out
 * its orders to them. Queries turn routine bytes, flags and pad state into simple answers, while
 * many commands work by writing a character's four routine bytes, which select what it does when
 * it next runs. The characters are looked up anew on each call, and a missing one gives a neutral
 * answer or no action. An external routine takes a character over until the matching clear call
 * restores its data block, hit body and idle routine.
 */
#include "prog/player/iface/pl_iface.h"

#include <cmath>

#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/base/player_base.h"
#include "prog/player/damage/pl_damage.h"
#include "prog/player/kinds/pl_kinds.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/ally/ally_unit.h"
#include "prog/player/partner/partner_base.h"
#include "prog/player/partner/partner_variants.h"
#include "prog/player/ride/ride_common.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/player/seam/pl_menu_port.h"
#include "prog/player/seam/pl_object_port.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/flags/game_flags.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

// One of these bits is enough to make PlSelectCostume keep the costume already stored.
constexpr uint32_t kSysCostumeLocked = 0x80000000u | 0x40000000u | PL_SYS_NO_PARTNER;
constexpr uint32_t kSpecialItem = 254;
constexpr uint32_t kProgressCostume = 10;
constexpr uint8_t kWeaponObjectId = 95;
// Covers the kinds PlThrownKind can return (26, 41, 42, 58) and also 35; a kind left out would
// survive PlReleaseWeaponObjects.
constexpr int kWeaponObjectKinds[] = {26, 35, 41, 42, 58};
constexpr int kMashPrompt = 43, kMashText = 11;
// Both limits are squared, since MathDistSq gives a squared distance: 300 * 300 = 90000 and 5000 *
// 5000 = 2.5e7.
constexpr float kSpawnNear2 = 90000.0f;  // 300 units
constexpr float kReach2 = 2.5e7f;        // 5000 units
constexpr int32_t kWaterRippleEvery = 13;

// The bytes run from the main routine down to the sub-step. Writing all four at once keeps a step
// of the old routine from being read under the new one.
void SetRoutine(EnemyBase* u, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  u->routine[0] = a, u->routine[1] = b, u->routine[2] = c, u->routine[3] = d;
}

bool NoPartnerRule() { return g_SystemWork->sysFlags & PL_SYS_NO_PARTNER; }
bool SecondControls() { return g_OptionWork->optionBits & PL_OPTION_SECOND_CONTROLS; }
uint8_t Kind() { return g_SystemWork->game.playerKind; }
// The kinds that carry the knife: 0 and 4, and 2 under the no-partner rule.
bool KnifeKind() {
  const uint8_t k = Kind();
  return k == PL_KIND_MAIN || k == PL_KIND_4 || (k == PL_KIND_2 && NoPartnerRule());
}

// A blocked fire test: the first word's 0x200000 (flag 10) or the third word's bit 31 (flag 64).
bool FireBlocked() {
  if (!StatFlagTest(PL_STAT_FIRE_BLOCKED) && !StatFlagTest(PL_STAT_FLOOR_MARK)) return false;
  // Raised on each blocked call whether or not the button is down, so even asking PlFireReleased
  // has this side effect.
  StatFlagSet(PL_STAT_ACTION_PRESS);
  return true;
}

// The partner unit as a character: null when absent, gone, or a plain model (a test's stand-in).
EnemyBase* PartnerUnitOrNull() {
  ModelObject* u = g_PartnerUnit;
  return u && UnitIsLive(u) ? dynamic_cast<EnemyBase*>(u) : nullptr;
}

void HitBits(EnemyBase* u, bool on) {
  if (on)
    u->body.flags |= HIT_BODY_ON;
  else
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}

// The one-frame byte PlReloadPressed clears.
uint8_t g_reloadFrameByte = 0;

}  // namespace

// ---- Placement ---------------------------------------------------------------------------------------

void ModelSetPosRotY(ModelObject* unit, const Vec4* point, float yaw) {
  if (!unit) return;
  ModelSetPos(unit, point);
  // Pitch and roll are cleared along with the new yaw.
  const Vec4 rotation{0.0f, yaw, 0.0f, 0.0f};
  ModelSetRot(unit, &rotation);
}

// ---- Player queries ----------------------------------------------------------------------------------

uint32_t PlStatusOf(const PlayerBase* p) {
  if (!p) return 0;
  uint32_t bits = 0;
  const uint8_t main = p->routine[0], sub = p->routine[1], step = p->routine[2];
  switch (main) {
    case PL_MAIN_NORMAL:
      switch (sub) {
        case PL_NORMAL_IDLE: bits = PL_STATUS_IDLE; break;
        case PL_NORMAL_WALK:
        case PL_NORMAL_TURN:
        case PL_NORMAL_QUICK_TURN: bits = PL_STATUS_WALK; break;
        case PL_NORMAL_WALK_BACK: bits = PL_STATUS_WALK_BACK; break;
        case PL_NORMAL_RUN: bits = PL_STATUS_RUN; break;
        case PL_NORMAL_WEAPON_READY:
        case PL_NORMAL_KNIFE:
          // Step 0, the aim in, does not count as ready: it gives only the OTHER bit, while step 1
          // gives READY with AIM_HOLD and step 3 gives READY with OTHER.
          if (step != 0) bits = PL_STATUS_READY;
          switch (step) {
            case 1: bits |= PL_STATUS_AIM_HOLD; break;
            case 2: bits |= PL_STATUS_FIRE; break;
            case 4: bits |= PL_STATUS_RELOAD; break;
            case 6: bits |= PL_STATUS_READY_STEP6; break;
            default: bits |= PL_STATUS_OTHER; break;
          }
          break;
        case PL_NORMAL_WALL_A: bits = PL_STATUS_WALL_A; break;
        case PL_NORMAL_WALL_B: bits = PL_STATUS_WALL_B; break;
        case PL_NORMAL_PUSH: bits = PL_STATUS_PUSH; break;
        case PL_NORMAL_WINDOW_JUMP: bits = PL_STATUS_WINDOW; break;
        case PL_NORMAL_LADDER: bits = PL_STATUS_LADDER; break;
        case PL_NORMAL_CROUCH_LOOK: bits = PL_STATUS_CROUCH_LOOK; break;
        case PL_NORMAL_EMPTY_18: bits = PL_STATUS_SUB18; break;
        default: bits = PL_STATUS_OTHER; break;
      }
      break;
    case PL_MAIN_DAMAGE:
    case PL_MAIN_EXTERNAL: bits = PL_STATUS_DAMAGE; break;
    case PL_MAIN_DIE: bits = PL_STATUS_DEAD; break;
    default: bits = PL_STATUS_OTHER; break;
  }
  if (p->playerFlags & PL_FLAG_EVENT) bits |= PL_STATUS_EVENT;
  return bits;
}

uint32_t PlGetStatus() { return PlStatusOf(PlPlayer()); }

bool PlKnifeButton() {
  if (!KnifeKind()) return false;
  const PlayerBase* p = PlPlayer();
  // Under the second control scheme the knife has no button of its own: the player's knife flag
  // selects it and the ready button brings it out.
  if (SecondControls()) return p && (p->playerFlags & PL_FLAG_KNIFE) && (g_PadWork.ON & PL_PAD_READY);
  return g_PadWork.ON & PL_PAD_KNIFE;
}

bool PlCanUseWeaponAction() {
  const PlayerBase* p = PlPlayer();
  const uint8_t k = Kind();
  if (!p || k == PL_KIND_PARTNER || k > PL_KIND_5) return false;
  // The knife excludes the weapon action: by the player's flag under the second controls,
  // otherwise by the held knife button. What passes is still decided by the main weapon.
  if (SecondControls()) {
    if (p->playerFlags & PL_FLAG_KNIFE) return false;
  } else if (PlKnifeButton() && k != PL_KIND_3 && k != PL_KIND_5) {
    return false;
  }
  return WeaponActionAllowed(p->weaponHolder.mainWeapon);
}

uint32_t PlEffectiveWeapon() {
  const PlayerBase* p = PlPlayer();
  // The knife replaces the equipped weapon through its whole stance except step 3, and also while
  // its button is down before the stance has begun.
  if ((p && p->routine[0] == PL_MAIN_NORMAL && p->routine[1] == PL_NORMAL_KNIFE && p->routine[2] != 3) ||
      PlKnifeButton())
    return WEAPON_KNIFE;
  return g_SystemWork->game.weaponId;
}

float PlGetBodyTwist() {
  const PlayerBase* p = PlPlayer();
  return p ? p->twistSource.twist : 0.0f;
}
float PlGetBodyYaw() {
  const PlayerBase* p = PlPlayer();
  return p ? p->rotation.y + p->twistSource.twist : 0.0f;
}
int32_t PlGetStateWord() {
  const PlayerBase* p = PlPlayer();
  return p ? p->stateWork[0] : 0;
}

bool PlOwnsSpecialItem() {
  if ((g_SystemWork->sysFlags & PL_SYS_NO_SPECIAL_ITEM) || Kind() != PL_KIND_MAIN) return false;
  return PlMenuPortGet().ItemCountOf(0, kSpecialItem) > 0;
}

bool PlFireHeld() {
  const SystemWork& sw = *g_SystemWork;
  if (FireBlocked()) {
    // Happens on any blocked call in that room while the floor mark is set, without a look at the
    // button.
    if (sw.game.currentRoom == PL_ROOM_FIRE_FLAG && StatFlagTest(PL_STAT_FLOOR_MARK)) GameFlagSet(2);
    return false;
  }
  return g_PadWork.ON & PL_PAD_FIRE;
}
// Not the opposite of PlFireHeld: while fire is blocked, both return false.
bool PlFireReleased() { return !FireBlocked() && !(g_PadWork.ON & PL_PAD_FIRE); }
bool PlFirePressed() { return !FireBlocked() && (g_PadWork.TRG & PL_PAD_FIRE); }

bool PlReloadPressed() {
  g_reloadFrameByte = 0;
  // The ready button must be held and the reload button newly pressed, so holding reload gives one
  // reload only.
  return (g_PadWork.ON & PL_PAD_READY) && (g_PadWork.TRG & PL_PAD_RELOAD);
}

int32_t PlMashGet() {
  const PlayerBase* p = PlPlayer();
  const int32_t n = p ? p->mashCounter : 0;
  // At rank 2 or below the count is worth half as much again, rounded down: 5 presses read as 7.
  // The stored counter is not changed.
  return g_SystemWork->game.rank <= 2 ? n + n / 2 : n;
}

bool PlIsAiming(const ModelObject* unit) {
  const PlayerBase* p = dynamic_cast<const PlayerBase*>(unit);
  if (!p || p->routine[0] != PL_MAIN_NORMAL) return false;
  const uint8_t sub = p->routine[1], step = p->routine[2];
  // The very first moment of the stance, step 0 with sub-step 0, is not aiming yet, and neither
  // are steps 3 and 6.
  if (sub == PL_NORMAL_WEAPON_READY) return (step != 0 || p->routine[3] != 0) && step != 3 && step != 6;
  if (sub == PL_NORMAL_KNIFE) return step != 3 || PlCanUseWeaponAction();
  return false;
}

// ---- The world core's and the runtime's names of these -----------------------------------------------

bool PlPromptAllowed() {
  const PlayerBase* p = PlPlayer();
  // Calls the overload that takes a player; without one, prompts are allowed.
  return p ? PlPromptAllowed(p) : true;
}

// ---- Player commands ---------------------------------------------------------------------------------

void PlSetExtRoutine(EnemyBase* unit, EmRoutine routine) {
  PlayerBase* p = PlPlayer();
  if (!p) return;
  // The running action is cancelled while the routine bytes still describe it; they are
  // overwritten just below.
  PlCancelAction(p);
  // The routine is kept in the shared main-state table, not in the player, so a later call
  // replaces the one set here.
  PlMainStateTable[PL_MAIN_EXTERNAL] = routine;
  SetRoutine(p, PL_MAIN_EXTERNAL, 0, 0, 0);
  EmHitSetTimer(&p->hitRecord, 0, 10);
  p->linkedUnit.Set(unit);
}

void PlClearExtRoutine() {
  PlayerBase* p = PlPlayer();
  if (!p) return;
  // The external routine may have run on another data block, so the player's own one is put back
  // before idle starts.
  p->dataBlock = p->ownDataBlock;
  EmHitClear(&p->hitRecord);
  SetRoutine(p, PL_MAIN_NORMAL, PL_NORMAL_IDLE, 0, 0);
  HitBits(p, true);
  HitBodySetMode(&p->body, 0);
  // The partner kind is left out of the weapon steps. For the others the weapons are shown again
  // and the main weapon's motions set up anew on the owner.
  if (Kind() != PL_KIND_PARTNER) {
    PlWeaponsSetShow(&p->weaponHolder, 1, 0);
    WeaponSetupOwnerMotions(p->weaponHolder.mainWeapon);
  }
  HitBodySetSize(&p->body, kPlBodyRadius, kPlBodyPush, PL_BODY_SIZE_FRAMES);
  PlFaceReset(p);
}

void PlForceIdle() {
  PlayerBase* p = PlPlayer();
  if (!p) return;
  // The motion speed is reset even when the checks below leave the routine alone.
  p->motion.speed = 1.0f;
  const uint8_t sub = p->routine[1];
  if (p->routine[0] != PL_MAIN_NORMAL || sub == PL_NORMAL_WEAPON_READY || sub == PL_NORMAL_RIDE ||
      sub == PL_NORMAL_CROUCH_LOOK)
    return;
  // Only kinds that carry the knife put their weapons away here; kind 2 among them also gets its
  // right hand pose reset.
  if (KnifeKind()) {
    if (Kind() == PL_KIND_2) p->SetRightHand(1);
    PlBodySetHidden(p, p->bodyParts.attached, true);
    WeaponPutAway(p->weaponHolder.subWeapon);
    WeaponPutAway(p->weaponHolder.mainWeapon);
  }
  // With start and blend frames at zero and sub-step 1, idle begins at once; PlRebuildBody enters
  // it the same way.
  p->idleStartFrame = p->idleBlendFrames = 0;
  SetRoutine(p, PL_MAIN_NORMAL, PL_NORMAL_IDLE, 0, 1);
}

void PlCancelAim() {
  PlayerBase* p = PlPlayer();
  // The scope view is ended before the status is looked at, so that happens even when no aim is
  // cancelled. An aim in still at step 0 lacks the READY bit and goes on.
  if (!p || !PlScopeViewEnd(p) || !(PlStatusOf(p) & PL_STATUS_READY)) return;
  WeaponPutAway(p->weaponHolder.mainWeapon);
  SetRoutine(p, PL_MAIN_NORMAL, PL_NORMAL_IDLE, 0, 0);
}

void PlWeaponRebind() {
  PlayerBase* p = PlPlayer();
  if (!p || Kind() == PL_KIND_PARTNER || !p->weaponHolder.mainWeapon) return;
  // Only these weapons are set up on their owner again; any other id leaves the held weapon as it
  // is.
  switch (g_SystemWork->game.weaponId) {
    case 13:
    case 19:
    case 22:
    case 23:
    case 25:
    case 28:
    case 31:
    case 32: WeaponSetupOwner(p->weaponHolder.mainWeapon, p); break;
    default: break;
  }
}

void PlSetLeftHand(int pose) {
  if (PlayerBase* p = PlPlayer()) p->SetLeftHand(pose);
}

void PlEnterSubState17() {
  if (PlayerBase* p = PlPlayer()) SetRoutine(p, PL_MAIN_NORMAL, PL_NORMAL_CROUCH_LOOK, 0, 0);
}

void PlSetCustomRoutine(EmRoutine routine) {
  if (PlayerBase* p = PlPlayer()) p->sub10Routine = routine;
}

void PlStartTraversal(const Vec4* point, float yaw, int kind) {
  PlayerBase* p = PlPlayer();
  if (!p || !point) return;
  // The hit body goes off before the player is placed at the start point, and this function does
  // not switch it on again.
  HitBits(p, false);
  EmHitSetTimer(&p->hitRecord, 0, 128);
  ModelSetPosRotY(p, point, yaw);
  // The sign picks the entry step and the size is stored less 2: kind 5 starts at step 0 with 3,
  // and kind -5 at step 10 with 3. Kind 0 goes with the negative ones and stores -2.
  if (kind > 0) {
    SetRoutine(p, PL_MAIN_NORMAL, PL_NORMAL_LADDER, 0, 0);
    p->stateWork[0] = kind - 2;
  } else {
    SetRoutine(p, PL_MAIN_NORMAL, PL_NORMAL_LADDER, 10, 0);
    p->stateWork[0] = -kind - 2;
  }
}

void PlEventMoveTo(const Vec4* point, float turnRate) {
  PlayerBase* p = PlPlayer();
  if (!p || !point) return;
  p->stateWork[0] = 0;
  // The target fills float words 9 to 12 and the turn rate word 8. They are written before the
  // routine is set, which leaves them ready for the walk.
  PlWordSetFloat(p, 9, point->x);
  PlWordSetFloat(p, 10, point->y);
  PlWordSetFloat(p, 11, point->z);
  PlWordSetFloat(p, 12, point->w);
  PlWordSetFloat(p, 8, turnRate);
  SetRoutine(p, PL_MAIN_EVENT, PL_EVENT_WALK_TO, 0, 0);
}

bool PlTryAreaAction() {
  PlayerBase* p = PlPlayer();
  if (!p || !(g_PadWork.TRG & PL_PAD_AREA_ACTION)) return false;
  if (StatFlagTest(PL_STAT_AREA_BUSY) || !StatFlagTest(PL_STAT_ESCORT_NEAR)) return false;
  const uint8_t sub = p->routine[1], step = p->routine[2];
  // Relies on the order of the sub-routine numbers: everything from WALL_A upward refuses the
  // action, so a new number below it would allow it.
  if (sub >= PL_NORMAL_WALL_A) return false;
  // Steps 2 and 4 are firing and reloading, which must not be cut short; step 6 is refused as
  // well.
  if (sub == PL_NORMAL_WEAPON_READY && (step == 2 || step == 4 || step == 6)) return false;
  PlStopAction(p);
  SetRoutine(p, PL_MAIN_NORMAL, PL_NORMAL_NOISE, 0, 0);
  return true;
}

void PlMashReset() {
  if (PlayerBase* p = PlPlayer()) p->mashCounter = 0;
}

namespace {

// Counts button groups, not buttons: two face buttons pressed in one frame give 1, and a direction
// with a face button gives 2. The result runs from 0 to 3.
int MashGroups(uint64_t trg) {
  return ((trg & PL_PAD_MASH_DIRECTIONS) ? 1 : 0) + ((trg & PL_PAD_MASH_FACE) ? 1 : 0) +
         ((trg & PL_PAD_MASH_SHOULDERS) ? 1 : 0);
}

}  // namespace

void PlMashCount() {
  PlayerBase* p = PlPlayer();
  if (!p) return;
  ActionPromptAdd(g_ActionPrompts, kMashText, kMashPrompt, nullptr, nullptr, 0, 5, 2, 0);
  p->mashCounter += MashGroups(g_PadWork.TRG);
}

void PlMashCountFast() {
  PlayerBase* p = PlPlayer();
  if (!p) return;
  // Each call adds 1 even without a press, and 6 more for each group, so one call adds 1, 7, 13 or
  // 19. Unlike PlMashCount it puts up no prompt.
  p->mashCounter += 1 + 6 * MashGroups(g_PadWork.TRG);
}

uint32_t PlPlayVoice(int n) {
  PlayerBase* p = PlPlayer();
  if (!p) return 0;
  // Number 0 asks for a random voice from 9 to 11; any other number is played as given.
  const int number = n == 0 ? 9 + static_cast<int>(MathRand() % 3) : n;
  return PlSound(p, 1, number, 4);
}

void PlShowWeapon(int mode, int force) {
  // Only mode 1 hides the weapons; every other value shows them.
  if (PlayerBase* p = PlPlayer()) PlWeaponsSetShow(&p->weaponHolder, mode != 1, force);
}

void PlKillOwnEffects() {
  PlayerBase* p = PlPlayer();
  if (!p) return;
  PlEffectPortGet().EffKillObjects(0, 63, p);
  PlEffectPortGet().EffKill(0, 63, p);
  PlEffectPortGet().EffKillParticles(0, 63, p, p);
}

void PlSetFaceAnim(int n) {
  if (PlayerBase* p = PlPlayer()) p->SetFaceAnim(n == 1 ? 1 : n == 2 ? 2 : 0);
}

void PlSetHeadLookMode(uint8_t state) {
  if (PlayerBase* p = PlPlayer()) PlHeadLookStateSet(&p->headLook, state);
}

void PlSetIdleAnimMode(uint8_t mode) {
  if (PlayerBase* p = PlPlayer()) p->idleAnimMode = mode;
}

void PlSetEventHooks(const PlBlock values[12]) {
  PlayerBase* p = PlPlayer();
  if (!p || !p->eventHooks || !values) return;
  // Entries without a block are skipped, so the hook set earlier in that place stays.
  for (uint32_t i = 0; i < PL_EVENT_HOOK_WORDS; ++i)
    if (values[i].block) PlEntrySet(&p->eventHooks->words[i], values[i].block, values[i].length);
}

void PlSetWaterEffects(const int32_t* table) {
  PlayerBase* p = PlPlayer();
  if (!p) return;
  if (!table) {
    p->waterEffects = nullptr;
    return;
  }
  // The six values are copied as three pairs into the player, so the caller's array need not
  // outlive the call. A null table switches the effects off.
  for (int i = 0; i < 3; ++i) p->waterTable.pairs[i][0] = table[2 * i], p->waterTable.pairs[i][1] = table[2 * i + 1];
  p->waterEffects = &p->waterTable;
}

void PlSetLinkedActor(EnemyBase* unit, int32_t value) {
  PlayerBase* p = PlPlayer();
  if (!p) return;
  p->linkedActor.unit.Set(unit);
  p->linkedActor.value = value;
}

int PlSelectCostume() {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  // When locked, neither the costume nor playerSet is touched, and the stored costume is returned.
  if (!(sw.sysFlags & kSysCostumeLocked)) {
    const uint8_t setting = g.costumeChoice;
    switch (g.playerKind) {
      case PL_KIND_MAIN:
        // The player's choice comes first (1 gives costume 3, 2 gives 4). Without one, owning the
        // special item gives 2, and only then does the progress flag decide between 1 and 0.
        if (setting == 1)
          g.costume = 3;
        else if (setting == 2)
          g.costume = 4;
        else if (PlMenuPortGet().ItemCountOf(0, kSpecialItem) > 0)
          g.costume = 2;
        else
          g.costume = GameProgressFlagTest(kProgressCostume) ? 1 : 0;
        break;
      case PL_KIND_2: g.costume = setting == 1 ? 1 : setting == 2 ? 3 : 0; break;
      default: g.costume = setting; break;
    }
    g.playerSet |= 1u;
  }
  return g.costume;
}

void PlSetKind(uint8_t kind) {
  SystemWorkGame& g = g_SystemWork->game;
  // Swaps the two characters' maximum health and money only on a real change; repeating the call
  // with the same kind must not swap them back. With maxima of 1200 and 800, the new character
  // starts with 800 of 800.
  if (kind != g.playerKind) {
    const int16_t max = g.playerHpMax;
    g.playerHpMax = g.partnerHpMax;
    g.partnerHpMax = max;
    g.playerHp = g.playerHpMax;
    // The other character's health is refilled only when the main kind takes over; in other
    // changes it stays as it was.
    if (kind == PL_KIND_MAIN) g.partnerHp = g.partnerHpMax;
    ReadWeaponModuleFree();
    const uint32_t money = g.money;
    g.money = g.otherMoney;
    g.otherMoney = money;
  }
  g.playerKind = kind;
  // Must follow the new kind, since the costume is chosen by playerKind.
  PlSelectCostume();
  g.playerSet |= 1u;
}

void PlReleaseWeaponObjects() {
  for (int kind : kWeaponObjectKinds) PlObjectPortGet().ObjReleaseByKind(kind);
  for (BaseObject* u = g_EnemyPool.LiveHead(); u;) {
    // The next unit is fetched before the release, which may relink or clear the unit just given
    // up.
    BaseObject* next = u->next;
    if (static_cast<EnemyBase*>(u)->id == kWeaponObjectId) g_EnemyPool.Release(u);
    u = next;
  }
}

// Rebuilds the player in place from the stored kind and costume, so a caller changes those first.
// The order matters: weapon, thrown objects, effects and model of the old body go before the new
// modules are loaded, and the new weapon is made only once the body and its motions are there.
void PlRebuildBody() {
  PlayerBase* p = PlPlayer();
  if (!p) return;
  const SystemWorkGame& g = g_SystemWork->game;
  PlWeaponUnload(p);
  PlReleaseWeaponObjects();
  PlEffectPortGet().EffDataRelease(3, 1);
  ModelRelease(p);
  PlBodyPartsInit(&p->bodyParts, p);
  g_SystemWork->game.playerSet |= 1u;
  ReadPlayerModulesLoad(g.playerKind, g.costume);
  PlDataReset();
  // Both pointers move to the newly loaded data; one left behind would still lead to the old block
  // when PlClearExtRoutine restores it.
  p->dataBlock = p->ownDataBlock = static_cast<uint8_t*>(g_SystemWork->playerData);
  p->LoadBody();
  p->BindMotions();
  PlRegisterEffects();
  PlWeaponCreate(p);
  p->flags |= UNIT_ACTIVE;
  p->idleStartFrame = p->idleBlendFrames = 0;
  SetRoutine(p, PL_MAIN_NORMAL, PL_NORMAL_IDLE, 0, 1);
  p->ChainInit();
}

// ---- Water -------------------------------------------------------------------------------------------

namespace {

int32_t g_waterCalls = 0;
int32_t g_waterCountdown = 0;

}  // namespace

void PlWaterStep(PlayerBase* p) {
  if (StatFlagTest(PL_STAT_NO_WATER)) return;
  const PlWaterEffects* table = p->waterEffects;
  const auto spawn = [p, table](int pair) {
    // Without a table the counters below keep running but nothing is spawned.
    if (table)
      PlEffectPortGet().EffSpawn(p, -1, nullptr, nullptr, table->pairs[pair][0], table->pairs[pair][1], 0, 0, p,
                                 nullptr);
  };
  // Pair 0 comes on every thirteenth call, whether or not the player moves.
  if (++g_waterCalls % kWaterRippleEvery == 0) spawn(0);
  // Squared movement since the last call: above 6000 (about 77 units) gives pair 2 and a pause of
  // 10 calls, above 1000 (about 32 units) gives pair 1 and a pause of 16.
  const float d = MathDistSq(&p->position, &p->waterPrevious);
  if (g_waterCountdown > 0) {
    --g_waterCountdown;
  } else if (d > 6000.0f) {
    spawn(2);
    g_waterCountdown = 10;
  } else if (d > 1000.0f) {
    spawn(1);
    g_waterCountdown = 16;
  }
  // Updated during the pause too, so the distance is that of one call and does not pile up until
  // the next splash.
  p->waterPrevious = p->position;
}

// ---- The runtime's player and partner ----------------------------------------------------------------

void PlayerCreate() {
  // The companion and ride modules known to the registry before the room's characters are made (a
  // registration already in place, a test's stand-in, is kept).
  PartnerModulesRegister(false);
  AllyModulesRegister(false);
  RideModulesRegister(false);
  g_EnemyPool.CreateAt(EM_ID_PLAYER, 0);
}

// The room load gives no table: the player starts every room without water effects until the room
// hands its own (PlSetWaterEffects).
void PlayerWaterEffectsSet() { PlSetWaterEffects(nullptr); }

// ---- Partner commands --------------------------------------------------------------------------------

PartnerBase* PartnerCurrent() { return PartnerOf(PartnerUnitOrNull()); }

void PartnerSpawn(int type, const float point[4], float yaw) {
  // A live partner is never replaced; it has to be released first, as command 2 does.
  if (PartnerUnitOrNull() || !point) return;
  uint8_t id = PARTNER_ID_NO_COMMANDS;
  if (type == PARTNER_SPAWN_ESCORT) {
    const uint8_t setting = g_SystemWork->game.costumeChoice;
    // The costume choice picks which id the pool creates: 5, 12 or the plain escorted one. The id
    // is set back to the escorted one after creation, because the checks elsewhere here know only
    // that number.
    id = setting == 1 ? 5 : setting == 2 ? 12 : PARTNER_ID_ESCORTED;
  } else if (type == PARTNER_SPAWN_ARMED_ALLY) {
    id = PARTNER_ID_ARMED_ALLY;
  }
  EnemyBase* unit = static_cast<EnemyBase*>(g_EnemyPool.CreateFromEnd(id));
  if (!unit) return;
  if (type == PARTNER_SPAWN_ESCORT) unit->id = PARTNER_ID_ESCORTED;
  const Vec4 at{point[0], point[1], point[2], 1.0f};
  PlayerBase* p = PlPlayer();
  if (p && MathDistSq(&at, &p->position) < kSpawnNear2) {
    // Near the player, the given point is dropped and the two are set 400 units apart, 200 behind
    // and 200 ahead of where he stood. Both points are worked out before either unit moves, since
    // they depend on his position.
    const Vec4 behind = PlFramePoint(p, 0.0f, 0.0f, -200.0f), ahead = PlFramePoint(p, 0.0f, 0.0f, 200.0f);
    ModelSetPosRotY(unit, &behind, yaw);
    ModelSetPosRotY(p, &ahead, yaw);
  } else {
    ModelSetPosRotY(unit, &at, yaw);
  }
  unit->stateBits |= 1u;
  g_PartnerUnit = unit;
}

void PartnerCommand(int command, int flags) {
  EnemyBase* unit = PartnerUnitOrNull();
  // Orders are refused for a partner without health and for the id that takes none.
  if (!unit || g_SystemWork->game.partnerHp <= 0 || unit->id == PARTNER_ID_NO_COMMANDS) return;
  PartnerBase* partner = PartnerOf(unit);
  // With the move flag the routine restarts and Move runs at once, so the new mode already takes
  // effect within this call.
  const auto mode = [partner, unit, flags](int m) {
    if (partner) PartnerSetMode(partner, m);
    if (flags & PARTNER_COMMAND_FLAG_MOVE) {
      SetRoutine(unit, 0, 0, 0, 1);
      unit->Move();
    }
  };
  switch (command) {
    case 0: mode(1); break;
    case 1: mode(2); break;
    case 2:
      g_EnemyPool.Release(unit);
      g_PartnerUnit = nullptr;
      // Leaves here because the unit is back in the pool and the code below would still write to
      // it.
      return;
    case 3:
      if (partner) PartnerSetMode(partner, 0);
      break;
    case 4:
      if (partner) PartnerSetMode(partner, 3);
      break;
    case 5:
      // A hit still waiting is dropped before main routine 5 begins.
      unit->hitRecord.state &= static_cast<uint8_t>(~EM_HIT_PENDING);
      SetRoutine(unit, 5, 0, 0, 0);
      break;
    case 6:
      if (partner) PartnerSetMode(partner, 5);
      break;
    case 7:
      if (partner) PartnerSetMode(partner, 6);
      break;
    default: break;
  }
  if (!partner) return;
  if (flags & PARTNER_COMMAND_FLAG_MARK)
    partner->modeBits |= PARTNER_MODE_COMMAND_FLAG;
  else
    partner->modeBits &= static_cast<uint16_t>(~PARTNER_MODE_COMMAND_FLAG);
  // Routine 0/15 is the one PartnerSetWaitPos starts, and it still needs its routine pointer. In
  // other states the pointer is cleared; the damage override goes in both cases.
  if (!(unit->routine[0] == 0 && unit->routine[1] == 15)) partner->partnerRoutine = nullptr;
  partner->damageOverride = nullptr;
}

namespace {

// The partner that takes orders (any class of PartnerBase but the one of id 2).
PartnerBase* Commandable() {
  PartnerBase* p = PartnerCurrent();
  return p && p->id != PARTNER_ID_NO_COMMANDS ? p : nullptr;
}

}  // namespace

void PartnerGoTo(float x, float y, float z, float yaw, int flags) {
  PartnerBase* p = Commandable();
  if (!p) return;
  // A repeat of the same target is ignored while the go-to mode is on, so a caller may ask every
  // frame without restarting the walk. The comparison is exact, and the slightest change counts as
  // a new order.
  if ((p->modeBits & PARTNER_MODE_GO_TO) && p->goToPoint.x == x && p->goToPoint.y == y && p->goToPoint.z == z &&
      p->goToYaw == yaw)
    return;
  p->goToPoint = Vec4{x, y, z, 1.0f};
  p->goToYaw = yaw;
  PartnerSetMode(p, 4);
  PartnerSense(p);
  p->Move();
  // Cleared after Move, so an arrival left from before or reported by this first move does not
  // count for the new order.
  p->requestBits &= static_cast<uint16_t>(~PARTNER_REQUEST_ARRIVED);
  if (flags & PARTNER_GOTO_WALK_ONLY) p->modeBits |= PARTNER_MODE_WALK_ONLY;
}

void PartnerSetWaitPos(EmRoutine routine, EmRoutine damageOverride) {
  PartnerBase* p = Commandable();
  if (!p) return;
  p->partnerRoutine = routine;
  p->damageOverride = damageOverride;
  // A pending hit is dropped so that it does not carry over into the wait. PartnerSetOwnRoutine,
  // which uses main routine 3, leaves such a hit in place.
  p->hitRecord.state &= static_cast<uint8_t>(~EM_HIT_PENDING);
  SetRoutine(p, 0, 15, 0, 0);
}

void PartnerSetOwnRoutine(EmRoutine routine, EmRoutine damageOverride) {
  PartnerBase* p = Commandable();
  if (!p) return;
  p->partnerRoutine = routine;
  p->damageOverride = damageOverride;
  SetRoutine(p, 3, 0, 0, 0);
}

void PartnerSetExtRoutine(EnemyBase* unit, EmRoutine routine) {
  // Takes the live unit itself and not Commandable, so the partner that accepts no orders can also
  // be put under an external routine.
  EnemyBase* u = PartnerUnitOrNull();
  if (!u) return;
  // The class keeps the routine where it runs it (dispatched on the class, not on the id byte).
  if (CompanionBase* c = CompanionOf(u)) c->SetExtRoutine(routine);
  SetRoutine(u, 4, 0, 0, 0);
  EmHitSetTimer(&u->hitRecord, 0, 10);
  u->body.flags |= HIT_BODY_PUSH;
  u->linkedUnit.Set(unit);
}

void PartnerClearExtRoutine() {
  EnemyBase* u = PartnerUnitOrNull();
  if (!u) return;
  PartnerBase* p = PartnerOf(u);
  const uint8_t id = u->id;
  // What has to be restored depends on the id: these two restore through their companion class,
  // while the escorted one gets her face reset. The routine and hit body below are reset for every
  // id.
  if (id == PARTNER_ID_NO_COMMANDS || id == PARTNER_ID_ARMED_ALLY) {
    u->dataBlock = u->ownDataBlock;
    EmHitClear(&u->hitRecord);
    if (CompanionBase* c = CompanionOf(u)) c->RestoreAfterExternal();
  } else if (id == PARTNER_ID_ESCORTED) {
    u->dataBlock = u->ownDataBlock;
    EmHitClear(&u->hitRecord);
    if (p) p->SetFace(0);
  }
  SetRoutine(u, 0, 0, 0, 0);
  HitBits(u, true);
  HitBodySetMode(&u->body, 0);
  HitBodySetSize(&u->body, 400.0f, 200.0f, 10);
}

void PartnerHideAt(const Vec4* place, int kind) {
  PartnerBase* p = Commandable();
  if (!p) return;
  // Kind 1 needs a place and starts routine 0/16 there. Kind 0 only sets the first counter and
  // leaves the routine as it is; other kinds do nothing.
  if (kind == 1 && place) {
    p->actionDestination = *place;
    p->actionKind = 1;
    SetRoutine(p, 0, 16, 0, 0);
  } else if (kind == 0) {
    p->counters[0] = 1;
  }
}

void PartnerSetDropMotion(const PlBlock& motion, const PlBlock& keys) {
  PartnerBase* p = Commandable();
  if (!p) return;
  // The motion and its keys are bound separately, so a missing block keeps what was bound before.
  if (motion.block) MotionDataBind(&p->dropMotion, motion.block, motion.length, "partner drop motion");
  if (keys.block) MotFrameTableBind(&p->dropTable, keys.block, keys.length, "partner drop keys");
}

void PartnerSetFace(int n) {
  PartnerBase* p = PartnerCurrent();
  if (p && p->id == PARTNER_ID_ESCORTED) p->SetFace(n);
}

void PartnerSetHands(int n) {
  if (PartnerBase* p = Commandable()) p->SetHands(n);
}

void PartnerSetLookDelay(int32_t frames) {
  if (PartnerBase* p = Commandable()) p->lookDelay = frames;
}

void PartnerSetWaitPoint(const Vec4* point, float yaw) {
  PartnerBase* p = PartnerCurrent();
  if (!p || !point) return;
  p->waitPoint = *point;
  p->waitYaw = yaw;
  // Each call starts the countdown again from 240.
  p->waitCountdown = 240;
}

void PartnerStopVoice() {
  PartnerBase* p = PartnerCurrent();
  if (p && p->voiceHandle) SndSeStop(p->voiceHandle);
}

bool PartnerResetIfIdle() {
  EnemyBase* u = PartnerUnitOrNull();
  // Only sub-routines 0 and 1 of the normal routine count as idle; a partner doing something else
  // is left alone and the caller gets false.
  if (!u || u->routine[0] != 0 || u->routine[1] > 1) return false;
  SetRoutine(u, 0, 0, 0, 1);
  return true;
}

bool PartnerIsFree() {
  const EnemyBase* u = PartnerUnitOrNull();
  if (!u || u->id != PARTNER_ID_ESCORTED || u->routine[0] != 0) return false;
  const uint8_t s = u->routine[1];
  return s <= 2 || s == 5 || s == 6;
}

bool PartnerIsAvailable() {
  const PartnerBase* p = Commandable();
  if (!p) return false;
  // The command flag alone is enough and skips the tests on mode and routine below.
  if (p->modeBits & PARTNER_MODE_COMMAND_FLAG) return true;
  if (!(p->modeBits & PARTNER_MODE_ACTIVE) || (p->modeBits & (PARTNER_MODE_FROZEN | PARTNER_MODE_GO_TO))) return false;
  const uint8_t s = p->routine[1];
  // 15 and 16 are the wait and hide routines set by the functions above, so a partner in either
  // does not count as available.
  return p->routine[0] == 0 && s <= 19 && s != 3 && s != 15 && s != 16;
}

// Gives -1 when calling is switched off, 1 when the partner is within 5000 units with a clear
// line, and 0 otherwise.
int PartnerCanReach() {
  if (StatFlagTest(PL_STAT_PARTNER_NO_CALL)) return -1;
  EnemyBase* u = PartnerUnitOrNull();
  PlayerBase* player = PlPlayer();
  if (!u || !player) return 0;
  if (MathDistSq(&u->position, &player->position) > kReach2) return 0;
  if (!StatFlagTest(PL_STAT_NO_REACH_LINE)) {
    const Vec4 a = PlPartPosition(player, 4);
    // The line runs to joint 4 when the model has one; without it the unit's own position serves
    // as the end point.
    Vec4 b = u->position;
    if (const ModelPart* head = ModelGetJoint(u, 4)) b = head->jointWorld;
    if (HitCheckLine(&HitSysSat, &a, &b, nullptr, nullptr, 0, 0)) return 0;
    Vec4 hit, second;
    if (UnitsLineHitNearest(&hit, &second, &a, &b, 0x2)) return 0;
  }
  // A partner in routine 0/16, the one PartnerHideAt starts, gives 0 even with a clear line.
  return (u->routine[0] == 0 && u->routine[1] == 16) ? 0 : 1;
}
