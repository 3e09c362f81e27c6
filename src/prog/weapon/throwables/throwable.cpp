/*
 * Builds and keeps up the pair of throwables a player carries, one in the hand and a spare on the
 * body. WepThrowableCreate makes both through Make, which loads and hangs each, then has the spare
 * set up the player's bindings and motions. The weapon number picks the row with model and item,
 * the player kind picks the Style with places and bindings. SetupOwnerMotions shows or hides the
 * pair by the stock, so the display follows a changed stock only when it runs again.
 */
#include "prog/weapon/throwables/throwable.h"

#include <iterator>

#include "prog/player/base/pl_flags.h"
#include "prog/player/base/player_base.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/weapon/base/weapon_data.h"
#include "prog/weapon/hold/hold.h"
#include "prog/weapon/modules/wep_modules.h"
#include "prog/weapon/seam/wep_item_port.h"

namespace {

enum : int { kSpareJoint = 17, kHandJoint = 10 };
enum : uint8_t { kKind = 60 };

// The module of the player kind: where the spare and the hand's hang, the bindings it leaves alone and
// its motion sets.
struct Style {
  Vec4 spareOffset, spareRotation, handOffset, handRotation;
  uint16_t emptySet;  // the player package's set without stock
  // Set numbers for a player with stock left, chosen by costume 3, costume 1 or any other.
  int32_t setCostume3, setCostume1, setOther;
  const uint8_t* skipped;
  size_t skippedCount;
  bool unlimitedSkipsStock;
};
constexpr float kHalfPi = 1.5707964f;
// Entries of kBind that a style leaves as they were; a number listed here but not in kBind has no
// effect.
constexpr uint8_t kSkip30[] = {1, 4, 5, 10, 18, 19};
constexpr uint8_t kSkip41[] = {57, 58, 63, 64, 65, 66, 87, 91};
constexpr uint8_t kSkip42[] = {4, 5, 10, 18, 19, 87, 91};
constexpr Vec4 kHand{-95.0f, -30.0f, 5.0f, 1.0f}, kHandTurn{kHalfPi, 0.0f, 0.0f, 0.0f};
constexpr Vec4 kSpareOthers{-120.0f, -80.0f, -130.0f, 1.0f}, kSpareOthersTurn{0.523599f, 1.22173f, 0.349066f, 0.0f};
const Style kStyles[] = {
    // wep19 (kinds 0 and 1)
    {{-145.0f, -75.0f, -120.0f, 1.0f},
     {2.79253f, 1.13446f, 2.61799f, 0.0f},
     kHand,
     kHandTurn,
     17,
     6,
     6,
     6,
     nullptr,
     0,
     false},
    // wep30 (kind 2)
    {{-170.0f, -60.0f, -40.0f, 1.0f},
     {-0.13439f, 2.49582f, -0.226893f, 0.0f},
     {-70.0f, 0.0f, 0.0f, 1.0f},
     kHandTurn,
     16,
     40,
     39,
     6,
     kSkip30,
     std::size(kSkip30),
     false},
    // wep41 (kind 3)
    {kSpareOthers, kSpareOthersTurn, kHand, kHandTurn, 17, 6, 6, 6, kSkip41, std::size(kSkip41), false},
    // wep42 (kind 4)
    {kSpareOthers, kSpareOthersTurn, kHand, kHandTurn, 17, 6, 6, 6, kSkip42, std::size(kSkip42), true},
    // wep45 (kind 5)
    {kSpareOthers, kSpareOthersTurn, kHand, kHandTurn, 17, 6, 6, 6, kSkip41, std::size(kSkip41), false},
};
const Style& StyleOf() {
  const uint8_t kind = g_SystemWork->game.playerKind;
  // Kinds 2 to 5 take rows 1 to 4; 0, 1 and any kind above 5 take row 0, so the index stays inside
  // the table.
  return kStyles[kind >= 2 && kind <= 5 ? kind - 1 : 0];
}

constexpr WepEntryBind kBind[] = {{0, 7},   {1, WEP_BIND_CLEAR},
                                  {2, 8},   {3, 25},
                                  {4, 8},   {5, 8},
                                  {6, 10},  {7, 27},
                                  {8, 9},   {9, 26},
                                  {10, 9},  {11, 11},
                                  {12, 28}, {13, 12},
                                  {14, 29}, {15, 13},
                                  {16, 30}, {18, 10},
                                  {19, 10}, {57, 33},
                                  {58, 34}, {63, 31},
                                  {64, 32}, {65, 35},
                                  {66, 36}, {87, 38},
                                  {91, 37}, {61, kWepBindP92}};

int Stock() { return static_cast<int>(WepItemPortGet().ItemEquippedShots()); }

// One of the pair from the end of the pool, loaded, hung at the joint and sized by the row.
WeaponBase* Make(PlayerBase* p, int joint, const Vec4& offset, const Vec4& rotation) {
  WeaponBase* w = WepCreateFromEnd(kKind);
  if (!w) return nullptr;
  if (!w->Load(p)) {
    // An object that failed to load is discarded here, so the caller has only null to test.
    WepDiscard(w);
    return nullptr;
  }
  WepAttach(w, p, joint, &offset, &rotation);
  if (WepThrowableRowOf(g_SystemWork->game.weaponId).half && w->parts) w->parts->scale = Vec4{0.5f, 0.5f, 0.5f, 1.0f};
  return w;
}

}  // namespace

const WepThrowableRow& WepThrowableRowOf(uint8_t weapon) {
  static constexpr WepThrowableRow kRows[] = {{19, 1, 105, 106, "XFile\\Em\\wep\\wep1900.pmd", false},
                                              {22, 2, 105, 108, "XFile\\Em\\wep\\wep2200.pmd", false},
                                              {23, 14, 105, 110, "XFile\\Em\\wep\\wep2300.pmd", false},
                                              {25, 8, 124, 125, "XFile\\Obj\\obm\\obm2900.pmd", true},
                                              {31, 9, 124, 126, "XFile\\Obj\\obm\\obm2901.pmd", true},
                                              {32, 10, 124, 127, "XFile\\Obj\\obm\\obm2902.pmd", true}};
  for (const WepThrowableRow& r : kRows)
    if (r.weapon == weapon) return r;
  return kRows[0];
}

void WepThrowableCreate(PlayerBase* p) {
  PlWeaponHolder& h = p->weaponHolder;
  // Cleared first, so that an early return leaves the holder without either object rather than
  // with one of a pair.
  h.mainWeapon = h.subWeapon = nullptr;
  const Style& s = StyleOf();
  WeaponBase* spare = Make(p, kSpareJoint, s.spareOffset, s.spareRotation);
  if (!spare) return;
  WeaponBase* hand = Make(p, kHandJoint, s.handOffset, s.handRotation);
  if (!hand) {
    WepDiscard(spare);
    return;
  }
  const int stock = Stock();
  if (stock < 2) WepSetShowFlag(spare, 0, 0);
  if (stock == 0) WepSetShowFlag(hand, 0, 0);
  // Both pointers must stand before SetupOwner runs, since SetupOwnerMotions reaches the hand's
  // object through the holder's subWeapon.
  h.subWeapon = hand;
  h.mainWeapon = spare;
  spare->SetupOwner(p);
  WepEffectDataRegister(3, 80);
}

bool WepThrowable::Load(PlayerBase*) {
  const WepThrowableRow& row = WepThrowableRowOf(g_SystemWork->game.weaponId);
  itemId = row.item;
  return WepBindModel(this, WepPlayerSlot(row.mesh), WepPlayerSlot(row.texture), row.file);
}

void WepThrowable::SetupOwner(PlayerBase* p) {
  const Style& s = StyleOf();
  // Rows are bound one at a time so that single entries can be left out: kind 2 lists 4 and 5, so
  // these keep what they had, while kind 3 binds both to slot 8.
  for (const WepEntryBind& b : kBind) {
    bool skipped = false;
    for (size_t i = 0; i < s.skippedCount; ++i) skipped |= s.skipped[i] == b.entry;
    if (!skipped) WepBindEntries(p, &b, 1);
  }
  SetupOwnerMotions();
}

// Works on the spare: this object is shown from a stock of two, the holder's second one from a
// stock of one. With stock the costume picks the set, so kind 2 in costume 1 takes 39; without it
// kind 2 uses slot 16 of the player package.
void WepThrowable::SetupOwnerMotions() {
  PlayerBase* p = OwnerPlayer();
  const int stock = Stock();
  WepSetShowFlag(this, 0, stock > 1 ? 1 : 0);
  if (p) WepSetShowFlag(p->weaponHolder.subWeapon, 0, stock > 0 ? 1 : 0);
  const Style& s = StyleOf();
  const uint8_t costume = g_SystemWork->game.costume;
  if (stock > 0)
    WepOwnerMotionSet(p, costume == 3 ? s.setCostume3 : costume == 1 ? s.setCostume1 : s.setOther, 7);
  else
    WepOwnerMotionSet(p, WepPlayerSlot(s.emptySet), 0);
  WepOwnerHands(p, 1, 0);
}

// The ready button must be held. After that one in stock is enough; only kind 4 may go on with
// none, and only while WEP_STAT_UNLIMITED_THROW is set.
bool WepThrowable::ActionAllowed() {
  if (!(g_PadWork.ON & PL_PAD_READY)) return false;
  return (StyleOf().unlimitedSkipsStock && StatFlagTest(WEP_STAT_UNLIMITED_THROW)) || Stock() > 0;
}
