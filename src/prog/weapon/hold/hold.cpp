/*
 * Prepares the player for holding something other than a cartridge gun: bare hands, a default hold
 * chosen by player kind, or a model fixed to the hand. SetupOwner binds a table of action entries
 * to the player and then, in most cases, has SetupOwnerMotions choose the motion set and hands.
 * The second step is separate so that it can be repeated without binding again. For the default
 * hold, a callback given at creation sets the motions first, and both stages read the player kind
 * from the global game state.
 */
#include "prog/weapon/hold/hold.h"

#include <iterator>

#include "prog/player/base/pl_flags.h"
#include "prog/player/base/player_base.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/weapon/base/weapon_data.h"
#include "prog/weapon/modules/wep_modules.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : int { kOwnerHand = 10, kHeldMotion = 26 };
constexpr float kVolumeSize = 500.0f;

constexpr WepEntryBind kBindHands00[] = {
    {0, 3},   {2, 4},   {3, 10},  {6, 6},   {7, 12},  {8, 5},   {9, 11},  {11, 7},
    {12, 13}, {13, 8},  {14, 14}, {15, 9},  {16, 15}, {57, 18}, {58, 19}, {61, kWepBindP92},
    {65, 20}, {66, 21}, {63, 16}, {64, 17}, {91, 22}, {87, 23}};
// wep34's (wep36 leaves 87 and 91 alone) and wep35's (also wep37's).
constexpr WepEntryBind kBindHold34[] = {{0, 3},   {2, 4},
                                        {3, 10},  {6, 6},
                                        {7, 12},  {8, 5},
                                        {9, 11},  {11, 7},
                                        {12, 13}, {13, 8},
                                        {14, 14}, {15, 9},
                                        {16, 15}, {57, 18},
                                        {58, 19}, {61, kWepBindP92},
                                        {63, 16}, {64, 17},
                                        {65, 20}, {66, 21},
                                        {91, 22}, {87, WEP_BIND_CLEAR}};
// Drops the last two rows, 91 and 87, leaving 20 of 22. Those two must stay at the end of the
// table, or player kind 4 would lose other entries instead.
constexpr size_t kBindHold36Count = std::size(kBindHold34) - 2;
constexpr WepEntryBind kBindHold35[] = {{0, 3},  {2, 4},   {3, 10}, {4, 4},  {5, 4},           {6, 6},  {7, 12},
                                        {8, 5},  {9, 11},  {10, 5}, {11, 7}, {12, 13},         {13, 8}, {14, 14},
                                        {15, 9}, {16, 15}, {18, 6}, {19, 6}, {61, kWepBindP92}};
constexpr WepEntryBind kBindHeld16[] = {{0, 7},   {1, WEP_BIND_CLEAR},
                                        {2, 8},   {3, 26},
                                        {4, 8},   {5, 8},
                                        {6, 11},  {7, 28},
                                        {8, 9},   {9, 27},
                                        {10, 9},  {11, 12},
                                        {12, 29}, {13, 13},
                                        {14, 30}, {15, 14},
                                        {16, 31}, {18, 11},
                                        {19, 11}, {61, kWepBindP92}};
constexpr WepEntryBind kBindWep26[] = {{0, 7},           {1, WEP_BIND_CLEAR},
                                       {2, 8},           {3, WEP_BIND_CLEAR},
                                       {6, 11},          {7, 28},
                                       {8, 9},           {9, 26},
                                       {11, 12},         {12, 29},
                                       {13, 13},         {14, 30},
                                       {15, 14},         {16, 31},
                                       {61, kWepBindP92}};

}  // namespace

// Needs both the unlimited throw status and the ready bit in the pad's ON state; either one alone
// gives false.
bool WepEmptyActionAllowed() { return StatFlagTest(WEP_STAT_UNLIMITED_THROW) && (g_PadWork.ON & PL_PAD_READY); }

void WepHands00::SetupOwner(PlayerBase* p) {
  owner = p;
  WepBindEntries(p, kBindHands00);
  SetupOwnerMotions();
}

// Leaves the hands as they are while the keep-hands status is set; the entries have been bound by
// then regardless.
void WepHands00::SetupOwnerMotions() {
  if (!StatFlagTest(WEP_STAT_KEEP_HANDS)) WepOwnerHands(OwnerPlayer(), 1, 0);
}

bool WepHands00::ActionAllowed() { return WepEmptyActionAllowed(); }

// Kinds 2 and 3 get only their entries here, since DefaultHoldBeforeStore has its own motion setup
// for them. Kind 4 and the default case set the motions as well.
void WepDefaultHold::SetupOwner(PlayerBase* p) {
  owner = p;
  switch (g_SystemWork->game.playerKind) {
    case 2:
      WepBindEntries(p, kBindHold34);
      break;
    case 3:
      WepBindEntries(p, kBindHold35);
      break;
    case 4:
      WepBindEntries(p, kBindHold34, kBindHold36Count);
      SetupOwnerMotions();
      break;
    default:
      WepBindEntries(p, kBindHold35);
      SetupOwnerMotions();
      break;
  }
}

void WepDefaultHold::SetupOwnerMotions() {
  PlayerBase* p = OwnerPlayer();
  switch (g_SystemWork->game.playerKind) {
    case 2:
      WepOwnerHands(p, 1, 0);
      break;
    case 3:
      WepOwnerMotionSet(p, WepPlayerSlot(17), 0);
      WepOwnerHands(p, 1, 0);
      break;
    case 4:
      WepOwnerMotionSet(p, WepPlayerSlot(17), 0);
      WepOwnerHands(p, 0, 0);
      break;
    default:
      WepOwnerHands(p, 0, 0);
      break;
  }
}

namespace {
// Kind 3 reuses SetupOwnerMotions, which works on OwnerPlayer(), so the owner has to be stored
// first. The other cases act on p directly and leave the weapon's owner alone.
void DefaultHoldBeforeStore(PlayerBase* p, WeaponBase* w) {
  switch (g_SystemWork->game.playerKind) {
    case 2:
      WepOwnerMotionSet(p, WepPlayerSlot(16), 0);
      WepOwnerHands(p, 1, 0);
      break;
    case 3:
      w->owner = p;
      w->SetupOwnerMotions();
      break;
    default:
      WepOwnerMotionSet(p, WepPlayerSlot(17), 0);
      WepOwnerHands(p, 1, 0);
      break;
  }
}
}  // namespace

void WepDefaultHoldCreate(PlayerBase* p) { WepCreateMain(p, 61, 0, 0, DefaultHoldBeforeStore); }

// Stops at once if the model cannot be bound, before anything else is changed. The global player
// unit is preferred over p, both as the parent of the model and as the owner.
bool WepHeldModel::Load(PlayerBase* p) {
  if (!WepBindModel(this, 5, 4, File())) return false;
  // The cast brings the mask back to 16 bits, since ~ works on an int.
  body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  ModelObject* player = g_PlayerUnit ? g_PlayerUnit : p;
  if (parts && player) parts->parent = ModelGetPart(player, kOwnerHand);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 0.0f}, size{kVolumeSize, 0.0f, 0.0f, 0.0f};
  ModelVolumeSet(&volume, 1, VolumePart(), &centre, &size, 1);
  owner = player;
  ReturnToIdle();
  const PlPair held = WepSlotMotion(WepPlayerSlot(kHeldMotion));
  // Comes after ReturnToIdle so that the held motion replaces the idle one. A missing motion is no
  // failure: the model stays idle and the load still succeeds.
  if (held.Valid()) ModelMotSet(this, held.motion, 0, 0, 0, nullptr);
  return true;
}

void WepHeldModel::SetupOwnerMotions() {
  PlayerBase* p = OwnerPlayer();
  WepOwnerMotionSet(p, 6, 5);
  WepOwnerHands(p, 1, 0);
}

// Does not store p, so the owner set in Load must be in place before SetupOwnerMotions uses it.
void WepHeld16::SetupOwner(PlayerBase* p) {
  WepBindEntries(p, kBindHeld16);
  SetupOwnerMotions();
}

void Wep26Weapon::SetupOwner(PlayerBase* p) {
  WepBindEntries(p, kBindWep26);
  WepOwnerMotionSet(p, 6, 1);
  WepOwnerHands(p, 1, 0);
}

// Empty so that a later request for the motions leaves the set 6, 1 chosen in SetupOwner, instead
// of switching to the 6, 5 of the held models.
void Wep26Weapon::SetupOwnerMotions() {}
