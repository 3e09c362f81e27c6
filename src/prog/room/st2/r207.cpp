// Room 0x207, the swapped items: items 128 and 196 belong in slots A and B and start swapped; set in
// their slots, set object 24 rises with item 196 riding on it and lock 68 opens. A squad of up to nine
// is steered between five points by the player's way through four presence areas; 301 frames in a row
// above height 4100 bring the ambush scene (entries 211 to 213) and two reinforcement pairs. Two
// one-shot double doors, music while enemies are about, and call 13 with a checkpoint on the first
// visit.
#include <utility>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/effect/fade/fade.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/object/model/obj_static_model.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/draw/room_item.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flags.
enum : uint32_t { kFlagVisited = 0, kFlagSolved = 1, kFlagDoor3 = 2, kFlagDoor4 = 3, kFlagA128 = 4, kFlagB128 = 5,
                  kFlagA196 = 6, kFlagB196 = 7, kFlagCall13 = 10, kFlagAmbush = 11 };
// Mixed number spaces: kGlobalAmbushSkipped goes to FlagArrayTest, kLock68 to RoomDoorUnlockOn,
// and the two kShopTaken values are bits of the game's shopFlags words, so 11 there has nothing to
// do with room flag 11.
enum : uint32_t { kGlobalAmbushSkipped = 1, kLock68 = 68, kShopTaken128 = 11, kShopTaken196 = 12 };
enum : uint16_t { kItem128 = 128, kItem196 = 196 };
// Ten indices but nine steered members: index 2 is the ambush's leader, and CountActive,
// FarthestFree and Presence all skip it.
enum : int { kSlotA = 2, kSlotB = 3, kMembers = 10, kLeader = 2, kAreas = 4, kObjLift = 24 };
enum : int { kItemArea128 = 128, kItemArea196 = 135, kRoutes = 15, kRouteToPlayer = 14, kCooldown = 150 };
enum : uint32_t { kPlStatusBusyA = 0x80, kPlStatusBusyB = 0x1000 };
// The index is the member number used everywhere else: 2 to 4 are the ambush group, 5 and 6 the
// first reinforcement pair, 0 and 1 the second, and 7 to 9 are bound on entry.
constexpr int kMemberEntries[kMembers] = {208, 209, 211, 212, 213, 214, 215, 216, 217, 218};
// The order is a contract: this index also selects the areaBits element and the case in RouteFor,
// so 8 stands before 7 in all three places.
constexpr int kPresenceAreas[kAreas] = {5, 6, 8, 7};
constexpr float kHigh = 4100.0f, kLiftTop = -9500.0f, kLiftStep = 30.0f;
constexpr int kAmbushFrames = 301;
constexpr Vec4 kPoints[5] = {{-7120.0f, 4149.0f, -1240.0f, 1.0f}, {-8910.0f, 4149.0f, -11320.0f, 1.0f},
                             {342.0f, 4149.0f, -935.0f, 1.0f}, {1110.0f, 4149.0f, -11430.0f, 1.0f},
                             {-5230.0f, 4149.0f, -12065.0f, 1.0f}};
constexpr Vec4 kAmbushPoint{-1834.0f, 4149.0f, -11795.0f, 1.0f}, kSoundPoint{800.0f, 1200.0f, 700.0f, 1.0f};
constexpr Vec4 kSlotAAt{890.0f, 2050.0f, -8194.0f, 1.0f}, kSlotBAt{-10600.0f, 5200.0f, -10950.0f, 1.0f};
constexpr Vec4 kSlotBTurn{0.0f, -1.570796f, 0.0f, 0.0f};
// Each route's points (-1 ends it); route 14 is the player's position.
constexpr int8_t kRoutePoints[kRoutes][3] = {{2, 0, -1}, {2, 3, -1}, {3, 2, -1}, {3, 1, -1}, {1, 0, -1},
                                             {1, 3, -1}, {0, 2, -1}, {0, 1, 4},  {1, 4, -1}, {0, -1, -1},
                                             {1, -1, -1}, {2, -1, -1}, {3, -1, -1}, {4, -1, -1}, {-1, -1, -1}};

// A member's steering state. The route is written by Dispatch before the Route task starts, and
// busy is held by that task until its last leg ends.
struct R207Member {
  int32_t busy;
  int32_t route;
  ActorHandle handle;
};
// Presence masks for one area: bit 0 is the player and bit 4 + m is member m, so member 9 uses bit
// 13 and the masks fit 16 bits.
struct R207AreaBits {
  uint16_t now, before, entered, left;
};

struct R207Work {
  R207Member squad[kMembers];
  R207AreaBits areaBits[kAreas];
  int32_t cooldown;
  uint32_t liftSe;
  RoomUnitRef item128Obj, item196Obj;
  // Slot B's place relative to object 24, measured in R207Init before the lift is moved; Reveal
  // needs it to hang item 196 on the lift.
  Vec4 slotBOffset;
  RoomUnitRef savedPartner;
  uint32_t effectGroup;
  uint8_t musicOn;
};
// Null until R207Init takes the block; the helpers below use it unchecked, so they may run only
// after that.
R207Work* g_work = nullptr;

ActorHandle* Member(int m) { return &g_work->squad[m].handle; }
bool Bind(int m) { return ActorBindEnemy(Member(m), kMemberEntries[m], -1, 0, 1, 1); }
// The mode is also the action number that the waiting loops read back through ActorGetAction: 13
// for routes and engaging members, 8 for the leader's entrance.
void Send(int m, const Vec4& at, uint32_t mode) {
  RoomTrace("Send member %d mode %u", m, mode);
  ActorCallOp16(Member(m), &at, mode);
}
bool HintsShown() { return g_OptionWork->language == 0; }

// ---- The squad's routing ----------------------------------------------------------------------------

int CountActive() {
  int n = 0;
  for (int m = 0; m < kMembers; ++m) n += m != kLeader && ActorIsActive(Member(m));
  return n;
}

// Squared distance, enough for comparing and cheaper without the root.
float Dist2(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// Picks the active, unoccupied member farthest from the player, or -1 when there is no player or
// nobody is free. The best distance starts at -1 so that a member at distance 0 still qualifies;
// on a tie the lower index stays.
int FarthestFree() {
  const ModelObject* player = g_PlayerUnit;
  if (!player) return -1;
  int best = -1;
  float bestD2 = -1.0f;
  for (int m = 0; m < kMembers; ++m) {
    if (m == kLeader || g_work->squad[m].busy || !ActorIsActive(Member(m))) continue;
    const ModelObject* u = ActorGet(Member(m));
    if (!u) continue;
    const float d2 = Dist2(u->position, player->position);
    if (d2 > bestD2) bestD2 = d2, best = m;
  }
  return best;
}

// The member's bit in area index a (5, 6, 8, 7 are 0 to 3).
bool MemberIn(int a, int m) { return (g_work->areaBits[a].now >> (4 + m)) & 1u; }

// The route for a member by the area the player entered (index into 5, 6, 8, 7) and where it stands.
int RouteFor(int entered, int m) {
  // Drawn before the switch, so a call uses up one random number even when the chosen case ignores
  // it.
  const bool coin = (MathRand() & 1u) != 0;
  enum { k5 = 0, k6 = 1, k8 = 2, k7 = 3 };
  // The tests run in order and the first area holding the member decides; a member in none of the
  // other three gets route 14, straight to the player. Example: the player enters area 5 and the
  // member stands in area 6, so route 1 sends it to point 2 and then to point 3.
  switch (entered) {
    case k5:
      if (MemberIn(k6, m)) return 1;
      if (MemberIn(k7, m)) return 0;
      if (!MemberIn(k8, m)) return 14;
      // From area 8 there are two single-point routes, 12 to point 3 or 9 to point 0, and the coin
      // picks one.
      return coin ? 12 : 9;
    case k6:
      if (MemberIn(k5, m)) return 2;
      if (MemberIn(k8, m)) return 3;
      if (MemberIn(k7, m)) return coin ? 11 : 10;
      return 14;
    case k8:
      if (MemberIn(k6, m)) return 5;
      if (MemberIn(k7, m)) return 4;
      if (MemberIn(k5, m)) return coin ? 9 : 12;
      return 14;
    // Area 7. A member in area 8 gets route 7, the one route with three points: 0, 1, then 4.
    default:
      if (MemberIn(k5, m)) return 6;
      if (MemberIn(k8, m)) return 7;
      if (MemberIn(k6, m)) return coin ? 8 : 11;
      return 14;
  }
}

// Task that walks one member along its route, leg by leg, and holds it busy so that FarthestFree
// passes it over meanwhile.
void Route(uint32_t m) {
  R207Member& member = g_work->squad[m % kMembers];
  member.busy = 1;
  for (int k = 0; k < 3; ++k) {
    const int point = kRoutePoints[member.route][k];
    Vec4 at;
    // Tested before the end marker because route 14's row is all -1 and would otherwise end
    // without a move. It has a single leg, aimed at where the player stands when the leg is sent;
    // it does not follow him afterwards.
    if (member.route == kRouteToPlayer) {
      if (k > 0 || !g_PlayerUnit) break;
      at = g_PlayerUnit->position;
    } else if (point < 0) {
      break;
    } else {
      at = kPoints[point];
    }
    ActorCallOp16(&member.handle, &at, 13);
    // A frame passes before the action is read, so the order just sent can take effect; the loop
    // then lasts as long as the member is still on action 13.
    EvtWait(1);
    while (ActorGetAction(&member.handle) == 13) EvtWait(1);
  }
  member.busy = 0;
  EvtTaskEnd();
}

// Answers the player's entry into an area by sending one member on a route. The entered bit lasts
// a single frame, so entries made during the cooldown or without a free member are dropped, not
// queued.
void Dispatch() {
  if (g_work->cooldown > 0) {
    --g_work->cooldown;
    return;
  }
  // With fewer than two active members, the leader not counted, nobody is steered.
  if (CountActive() < 2) return;
  int entered = -1;
  // Stops at the first area entered this frame, in index order, so area 5 wins over 6, 8 and 7.
  for (int a = 0; a < kAreas && entered < 0; ++a)
    if (g_work->areaBits[a].entered & 1u) entered = a;
  if (entered < 0) return;
  const int m = FarthestFree();
  if (m < 0) return;
  g_work->squad[m].route = RouteFor(entered, m);
  RoomTrace("Route member %d area %d route %d", m, kPresenceAreas[entered], g_work->squad[m].route);
  RoomStart(Route, static_cast<uint32_t>(m));
  // Started only when a route was really given; the early returns above leave the next entry free
  // to act at once.
  g_work->cooldown = kCooldown;
}

// Rebuilds the presence masks once a frame and derives the entered and left edges from the frame
// before.
void Presence() {
  for (int a = 0; a < kAreas; ++a) {
    R207AreaBits& bits = g_work->areaBits[a];
    uint16_t now = AreaHasObject(kPresenceAreas[a], g_PlayerUnit) ? 1u : 0u;
    for (int m = 0; m < kMembers; ++m)
      if (m != kLeader && ActorIsActive(Member(m)) && AreaHasObject(kPresenceAreas[a], ActorGet(Member(m))))
        now = static_cast<uint16_t>(now | (1u << (4 + m)));
    // Example: before is 0x10 (member 0 inside) and now is 0x11 (the player has joined), so
    // entered becomes 0x01 and left 0. Both edges must be taken before the old mask is overwritten
    // below.
    bits.entered = static_cast<uint16_t>(now & ~bits.before);
    bits.left = static_cast<uint16_t>(bits.before & ~now);
    bits.before = now;
    bits.now = now;
  }
}

// ---- The ambush --------------------------------------------------------------------------------------

void PartnerAside(bool aside) {
  if (aside) {
    auto* partner = static_cast<EnemyBase*>(g_PartnerUnit);
    if (!partner) return;
    partner->body.flags &= ~HIT_BODY_PUSH;
    RoomUnitSet(&g_work->savedPartner, partner);
    g_PartnerUnit = nullptr;
    return;
  }
  // Back only while the unit held aside is the same live partner.
  if (auto* partner = RoomUnit<EnemyBase>(g_work->savedPartner)) {
    g_PartnerUnit = partner;
    partner->body.flags |= HIT_BODY_PUSH;
  }
  // Emptied so that a second call with false finds nothing to restore.
  g_work->savedPartner = RoomUnitRef{};
}

// Binds two neighbouring members and sends them in; a member whose entry gives no unit is skipped.
void Reinforce(int first) {
  for (int m : {first, first + 1}) {
    if (!Bind(m)) continue;
    Send(m, kAmbushPoint, 13);
    ActorEngage(Member(m));
  }
}

// Common ending of the ambush: Ambush calls it directly and RoomSkipArm holds it as the skip
// routine. It then stays on as the task that watches for reinforcements.
void AmbushEnd(uint32_t) {
  // After a skip, Ambush may not have reached the orders for members 3 and 4, so they are given
  // here.
  if (FlagArrayTest(kGlobalAmbushSkipped))
    for (int m : {3, 4}) {
      Send(m, kAmbushPoint, 13);
      ActorEngage(Member(m));
    }
  CamReturnToArea(0);
  // Takes back the pause-run setting that Ambush gave these three.
  for (int m : {2, 3, 4}) ActorSetPauseRun(Member(m), 0);
  PartnerAside(false);
  SceEventUnlock(0);
  int pairs = 0;
  // Lasts while the leader is active and fewer than two pairs have come; once the leader is gone
  // no further pair is sent.
  while (ActorIsActive(Member(kLeader)) && pairs < 2) {
    const int others = CountActive();
    if (others <= 2 && g_PlayerUnit && g_PlayerUnit->position.y >= kHigh) {
      // The remainder is 0 to 2, so the delay is 150, 180 or 210 frames.
      EvtWait(30 * (5 + static_cast<int>(MathRand() % 3)));
      RoomSound(1, &kSoundPoint);
      EvtWait(50);
      RoomSound(2, &kSoundPoint);
      // Members 5 and 6 come first, then 0 and 1. The newcomers raise the active count, so the
      // second pair waits until it is back to two or fewer.
      Reinforce(pairs == 0 ? 5 : 0);
      ++pairs;
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

void Ambush(uint32_t) {
  // Counts consecutive frames: one frame at or below the height, or without a player, sets the
  // count back to 0. The 301st frame leaves the loop without another wait.
  for (int high = 0; high < kAmbushFrames;) {
    high = g_PlayerUnit && g_PlayerUnit->position.y > kHigh ? high + 1 : 0;
    if (high < kAmbushFrames) EvtWait(1);
  }
  // Holds the scene back while the player's status equals one of the two busy values; the whole
  // status is compared, not single bits.
  for (;;) {
    const uint32_t status = ScePlayerPortGet().PlGetStatus();
    if (status != kPlStatusBusyA && status != kPlStatusBusyB) break;
    EvtWait(1);
  }
  RoomSound(2, &kSoundPoint);
  // Set before the scene plays, so a later R207Init does not start the ambush again.
  RoomFlagOn(kFlagAmbush);
  SceEventLock(1);
  PartnerAside(true);
  for (int m : {2, 3, 4}) {
    Bind(m);
    ActorSetPauseRun(Member(m), 1);
  }
  EvtWait(1);
  RoomCamera(7);
  // From here a skip can end the scene through AmbushEnd, so what that routine undoes (event lock,
  // partner aside, pause-run) must already be set up.
  RoomSkipArm(AmbushEnd, kGlobalAmbushSkipped);
  Send(kLeader, kAmbushPoint, 8);
  EvtWait(30);
  for (int m : {3, 4}) {
    Send(m, kAmbushPoint, 13);
    ActorEngage(Member(m));
  }
  while (ActorGetAction(Member(kLeader)) == 8) EvtWait(1);
  RoomCameraWait();
  // Disarmed before the direct call, so the ending cannot run a second time through a skip.
  RoomSkipDisarm();
  AmbushEnd(0);
}

// Set object 24 at a depth, its matrix rebuilt.
void LiftZ(float z) {
  ModelObject* o = RoomSetObjMoved(kObjLift);
  if (!o) return;
  Vec4 at = o->position;
  // Only z changes; x and y stay as the object has them.
  at.z = z;
  ModelSetPos(o, &at);
}

// ---- The slots --------------------------------------------------------------------------------------

uint32_t SlotFlag(int slot, uint16_t item) {
  // Four separate flags, one for each pairing of slot and item. Anything but slot A counts as B,
  // and anything but item 128 as 196.
  if (slot == kSlotA) return item == kItem128 ? kFlagA128 : kFlagA196;
  return item == kItem128 ? kFlagB128 : kFlagB196;
}
bool SlotEmpty(int slot) { return !RoomFlagIs(SlotFlag(slot, kItem128)) && !RoomFlagIs(SlotFlag(slot, kItem196)); }
// Switches the areas that serve an empty slot: 15 or 2 to examine it, the other two for using an
// item there. They are off while the slot is filled.
void EmptyAreas(int slot, int on) {
  if (slot == kSlotA)
    RoomAreasEnable({15, 9, 10}, on);
  else
    RoomAreasEnable({2, 11, 12}, on);
}
int PickupArea(uint16_t item) { return item == kItem128 ? kItemArea128 : kItemArea196; }
void ShopTakenClear(uint16_t item) {
  FlagWordsClear(g_SystemWork->game.shopFlags, 16, item == kItem128 ? kShopTaken128 : kShopTaken196);
}

// Shows an item's pickup lying in a slot and turns on that slot's take area, 13 or 14. Without a
// unit neither happens.
void PutPickup(int slot, ModelObject* unit) {
  if (!unit) return;
  const Vec4 turn{};
  ModelSetPos(unit, slot == kSlotA ? &kSlotAAt : &kSlotBAt);
  ModelSetRot(unit, slot == kSlotA ? &turn : &kSlotBTurn);
  AreaEnable(slot == kSlotA ? 13 : 14, 1);
  unit->Update();
}

// An item's model (its room item data) at a point, with its drawing model; kept by reference.
ModelObject* ItemModel(uint16_t item, const Vec4& at, const Vec4& turn, const char* drawing, RoomUnitRef* ref) {
  const uint8_t *model = nullptr, *texture = nullptr;
  uint32_t modelLength = 0, textureLength = 0;
  // Null comes back if the item data or the object is refused, and the caller's reference then
  // stays as it was.
  if (!RoomItmGet(item, &model, &texture, &modelLength, &textureLength)) return nullptr;
  ModelObject* o = ROOM_CALL(ObjCreateModel, const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(texture),
                             textureLength, &at, &turn);
  if (!o) return nullptr;
  ModelPmdAttach(drawing, o, nullptr, MODEL_PMD_CLASS_ROOM);
  RoomUnitSet(ref, o);
  return o;
}

// Final state of the reveal, shared by the normal end and the skip: whatever height the lift has
// reached, it is set to its top, the sound and effects end, and area 1 and lock 68 open.
void RevealEnd(uint32_t) {
  RoomSoundStop(&g_work->liftSe);
  RoomEffectsEnd(g_work->effectGroup);
  LiftZ(kLiftTop);
  AreaEnable(1, 1);
  RoomDoorUnlockOn(kLock68);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Reveal(uint32_t) {
  SceEventLock(1);
  // The pickups and both take areas go off first, since fixed models replace the pickups from here
  // on.
  RoomAreasEnable({kItemArea128, kItemArea196, 13, 14}, 0);
  ModelObject* lift = SetObjGet(kObjLift);
  if (lift) {
    // Placed in the lift's frame: its position is the offset from the lift.
    if (ModelObject* o = ItemModel(kItem196, g_work->slotBOffset, kSlotBTurn, "XFile\\Obj\\id\\idm0c4.pmd",
                                   &g_work->item196Obj)) {
      // With the lift as owner the model moves along as LiftZ raises object 24, so its own
      // position needs no stepping.
      ObjSetOwner(o, lift, 0);
      RoomPauseRun(o, 1);
      EvtWait(1);
    }
  }
  if (ItemModel(kItem128, kSlotAAt, Vec4{}, "XFile\\Obj\\id\\idm080.pmd", &g_work->item128Obj)) EvtWait(1);
  // Set before the lift moves: it ends ItemWatch, and a later R207Init goes straight to the solved
  // layout.
  RoomFlagOn(kFlagSolved);
  RoomCamera(3);
  RoomSkipArm(RevealEnd, -1);
  const Vec4 at = lift ? lift->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  g_work->liftSe = RoomSound(0, &at, lift);
  g_work->effectGroup = RoomEffectGroup();
  RoomEffect(nullptr, 1, 0, 1, g_work->effectGroup);
  // The object is fetched again each frame and the loop ends if it is gone. The last step may
  // overshoot: from -9520 it goes to -9490, and RevealEnd then sets exactly -9500.
  while ((lift = SetObjGet(kObjLift)) && lift->position.z < kLiftTop) {
    LiftZ(lift->position.z + kLiftStep);
    EvtWait(1);
  }
  RoomCameraWait();
  RoomSoundStop(&g_work->liftSe);
  RoomSkipDisarm();
  RevealEnd(0);
}

// Puts a used item into a slot as a pickup that can be taken back. It waits for the fade to
// finish, so it has to run inside a task.
void PlaceItem(int slot, uint16_t item) {
  EmptyAreas(slot, 0);
  RoomFlagOn(SlotFlag(slot, item));
  ShopTakenClear(item);
  while (FadeSlotFlags(0) & FADE_RUNNING) EvtWait(1);
  // The pickup's area is enabled before its unit is asked for and moved into the slot.
  AreaEnable(PickupArea(item), 1);
  PutPickup(slot, AreaGetItemUnit(PickupArea(item)));
  ModelObject* lift = SetObjGet(kObjLift);
  RoomSound(3, lift ? &lift->position : nullptr);
  if (HintsShown()) RoomMessage(item == kItem128 ? 1 : 2, 0);
  // Checked after each placement: 128 in A together with 196 in B starts the reveal; other layouts
  // stay open to change.
  if (RoomFlagIs(kFlagA128) && RoomFlagIs(kFlagB196)) RoomStart(Reveal);
}

void ItemWatch(uint32_t) {
  while (!RoomFlagIs(kFlagSolved)) {
    const bool used196 = ItemTakeUsed(kItem196);
    // Item 128 is not asked about in a pass that found 196 used, so one pass places at most one
    // item.
    const bool used128 = !used196 && ItemTakeUsed(kItem128);
    if (used196) PlaceItem(AreaIsTouched(10) ? kSlotA : kSlotB, kItem196);
    if (used128) PlaceItem(AreaIsTouched(9) ? kSlotA : kSlotB, kItem128);
    EvtWait(1);
  }
  EvtTaskEnd();
}

// Asks whether to take the item out of a slot and, if so, runs its pickup and opens the slot for
// use again.
void SlotTake(uint32_t argument) {
  const int slot = static_cast<int>(argument);
  const bool has128 = RoomFlagIs(SlotFlag(slot, kItem128)), has196 = RoomFlagIs(SlotFlag(slot, kItem196));
  const int message = has128 ? (slot == kSlotA ? 3 : 5) : has196 ? (slot == kSlotA ? 4 : 6) : 0;
  RoomMessage(message, 0);
  // Answer 2 leaves the slot as it is, and a slot with no item flag has nothing to take.
  if (SceWaitAnswer() == 2 || (!has128 && !has196)) return EvtTaskEnd();
  const uint16_t item = has128 ? kItem128 : kItem196;
  AreaTrigger(PickupArea(item));
  while (!AreaIsItemTaken(PickupArea(item))) EvtWait(1);
  // Cleared only once the area reports the item taken, so until then the slot still counts as
  // filled.
  RoomFlagOff(SlotFlag(slot, item));
  AreaEnable(slot == kSlotA ? 13 : 14, 0);
  EmptyAreas(slot, 1);
  EvtTaskEnd();
}

void SlotExamine(uint32_t argument) {
  const int slot = static_cast<int>(argument);
  if (HintsShown()) SceMessageEx(slot == kSlotA ? 7 : 8, -1, -1, 4);
  // With neither item carried there is nothing to insert, so the view goes back instead of opening
  // the item screen.
  if (ItemCount(kItem128) == 0 && ItemCount(kItem196) == 0)
    CamReturnToArea(0);
  else
    St2ItemScreen();
  EvtTaskEnd();
}

// ---- Doors, music and call -----------------------------------------------------------------------------

void DoorMove(uint32_t door, int atOnce) {
  if (door == 0)
    SceDoorAnimate(0, atOnce, 26, 7, 8, -1);
  else
    SceDoorAnimate(0, atOnce, 26, 4, 5, -1);
}
// The moving version leaves the task running; DoorFinish below jumps to the end pose and ends it.
void DoorStep(uint32_t door) { DoorMove(door, 0); }
void DoorFinish(uint32_t door) {
  DoorMove(door, 1);
  EvtTaskEnd();
}

void Music(uint32_t) {
  // Runs for as long as the room does. Music starts when an actor is found near the player and
  // stops when the enemy count reaches 0; these are two different tests.
  for (;;) {
    while (!ActorNearestToPlayer(nullptr)) EvtWait(1);
    ROOM_CALL(BgmRoomPlay, 1, 0, 1);
    while (SceCountEnemies(0x11, -1) > 0) EvtWait(1);
    ROOM_CALL(BgmRoomStop, 2);
    // Needed for the case where an actor is found but the count is already 0: neither inner loop
    // would wait, and the task would spin without giving up the frame.
    EvtWait(1);
  }
}

void CommCall(uint32_t) {
  // Set before the call, so the checkpoint saved after it already contains the flag and the call
  // does not come again.
  RoomFlagOn(kFlagCall13);
  ROOM_CALL(SsCommCall, 13, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  RoomSnapshotSave();
  EvtTaskEnd();
}

}  // namespace

void R207Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  // First visit: 128 starts in B and 196 in A, the swapped layout that the player has to put
  // right.
  if (!RoomFlagIs(kFlagVisited)) {
    RoomFlagOn(kFlagVisited);
    RoomFlagOn(kFlagB128);
    RoomFlagOn(kFlagA196);
  }
  // Must come before LiftZ below, because the offset holds for the lift's starting place.
  if (const ModelObject* lift = SetObjGet(kObjLift))
    g_work->slotBOffset = Vec4{kSlotBAt.x - lift->position.x, kSlotBAt.y - lift->position.y,
                               kSlotBAt.z - lift->position.z, 1.0f};
  if (RoomFlagIs(kFlagSolved)) {
    LiftZ(kLiftTop);
    RoomAreasEnable({kItemArea128, kItemArea196}, 0);
    ItemModel(kItem128, kSlotAAt, Vec4{}, "XFile\\Obj\\id\\idm080.pmd", &g_work->item128Obj);
  } else {
    RoomStart(ItemWatch);
    for (const auto& [area, slot] : {std::pair{13, kSlotA}, std::pair{14, kSlotB}})
      AreaSetCallback(area, ROOM_TASK_LEVEL, 0, SlotTake, static_cast<uint32_t>(slot), ROOM_TASK_PLAIN);
    for (const auto& [area, slot] : {std::pair{15, kSlotA}, std::pair{2, kSlotB}})
      AreaSetCallback(area, ROOM_TASK_LEVEL, 0, SlotExamine, static_cast<uint32_t>(slot), ROOM_TASK_PLAIN);
    // All four off first; PutPickup and EmptyAreas below then turn on those that fit each slot's
    // contents.
    RoomAreasEnable({15, 2, 13, 14}, 0);
    for (uint16_t item : {kItem128, kItem196}) {
      if (ItemCount(item) > 0) continue;
      ShopTakenClear(item);
      AreaEnable(PickupArea(item), 1);
      // 0 means in neither slot, which works because the slots are numbered 2 and 3; the pickup is
      // then left where it is. First visit: 128 gives slot 3 and 196 gives slot 2.
      const int slot = RoomFlagIs(SlotFlag(kSlotA, item)) ? kSlotA : RoomFlagIs(SlotFlag(kSlotB, item)) ? kSlotB : 0;
      if (slot) PutPickup(slot, AreaGetItemUnit(PickupArea(item)));
    }
    EmptyAreas(kSlotA, SlotEmpty(kSlotA) ? 1 : 0);
    EmptyAreas(kSlotB, SlotEmpty(kSlotB) ? 1 : 0);
    AreaEnable(1, 0);
    if (!RoomFlagIs(kFlagAmbush)) RoomStart(Ambush);
  }
  for (int m : {7, 8, 9}) Bind(m);
  SceAreaOneShot(3, 131, kFlagDoor3, 5, DoorStep, DoorFinish, 0, 0);
  SceAreaOneShot(4, 132, kFlagDoor4, 6, DoorStep, DoorFinish, 1, 0);
  RoomStart(Music);
  if (!RoomFlagIs(kFlagCall13)) RoomStart(CommCall);
}

void R207Frame() {
  if (!g_work) return;
  // Must run before Dispatch, which acts on the entered bits of this same frame.
  Presence();
  Dispatch();
}
