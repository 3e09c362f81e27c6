/*
 * Applies the player's item actions directly to inventory entries. ItemUse tries the kinds of item
 * in a fixed order and spends one when the action took effect; its healing goes to the character
 * named by g_ItemInventory.useTarget, with hit points in SystemWork. ItemCombine sorts a pair by
 * class: a firearm goes through FirearmWith to LoadRounds or ItemAttach, while other pairs are
 * mixed or stacked. It removes emptied entries at the very end, so the steps before may leave a
 * count of 0.
 */
#include "prog/menu/item/item_use.h"

#include <algorithm>
#include <cmath>

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/runtime/memory/work.h"

namespace {

struct Heal {
  uint16_t item;
  int amount;
};
// 2400 is also the highest maximum RaiseMaximum can give, so those items fill the hit points from
// any level up to it.
constexpr Heal kHeals[] = {{5, 2400}, {10, 2400}, {19, 2400}, {20, 2400}, {151, 2400}, {6, 600},
                           {8, 400},  {9, 800},   {18, 1300}, {149, 900}};
constexpr uint16_t kSpentByUse[] = {1, 2, 14, 23, 53};
constexpr uint16_t kItemMaxUpLarge = 21, kItemMaxUpSmall = 22;
constexpr int kMaxUpHealLarge = 2400, kMaxUpHealSmall = 600;
constexpr uint16_t kKeptKeyItems[] = {132, 146};

template <size_t N>
bool OneOf(uint16_t id, const uint16_t (&ids)[N]) {
  return std::find(ids, ids + N, id) != ids + N;
}

bool SecondCharacterPlays() { return g_SystemWork->game.playerKind == 1; }

// Raises a maximum by one step of its rule; true when it rose.
bool RaiseMaximum(int16_t& max, bool partnerRule) {
  if (partnerRule) {
    // Finds the nearest step of 120 above 600, so a value between steps is rounded: 840 is step 2
    // and rises to 960, while 700 counts as step 1 and rises to 840. Step 5, which is 1200, is the
    // end.
    const int steps = static_cast<int>(std::floor((max * 5.0 - 3000.0) / 600.0 + 0.5));
    if (steps > 4) return false;
    max = static_cast<int16_t>(600 + 120 * (steps + 1));
    return true;
  }
  // The same with steps of 60 above 1200: 1200 is step 0 and rises to 1260, and step 20, which is
  // 2400, is the end.
  const int steps = static_cast<int>(std::floor((max * 20.0 - 24000.0) / 1200.0 + 0.5));
  if (steps > 19) return false;
  max = static_cast<int16_t>(1200 + 60 * (steps + 1));
  return true;
}

// Rounds move from an ammunition entry into a firearm; non-zero when any moved.
int LoadRounds(ItemEntry* firearm, ItemEntry* ammo) {
  // The rounds field holds the number loaded times ITEM_ROUND_UNIT, with the ammunition kind in
  // its low bits; the kind is put back unchanged below.
  const uint8_t kind = firearm->rounds & ITEM_AMMO_KIND_MASK;
  if (ammo->id != WeaponAmmoItem(ItemEffectiveId(firearm), kind)) return 0;
  const uint32_t capacity = std::min<uint32_t>(ItemEntryCapacity(firearm), ITEM_ROUNDS_MAX);
  const uint32_t loaded = firearm->rounds / ITEM_ROUND_UNIT;
  // The test keeps the unsigned difference from wrapping when more is loaded than the capacity.
  // With capacity 10, 7 loaded and 20 in the stack, 3 move and 17 stay.
  const uint32_t n = std::min<uint32_t>(ammo->count, capacity > loaded ? capacity - loaded : 0);
  firearm->rounds = static_cast<uint16_t>((loaded + n) * ITEM_ROUND_UNIT | kind);
  ammo->count = static_cast<uint16_t>(ammo->count - n);
  return n ? 1 : 0;
}

int FirearmWith(ItemEntry* firearm, ItemEntry* other, bool useEffective) {
  const uint8_t cls = ItemGetClass(other->id);
  if (cls == ITEM_CLASS_AMMO) return useEffective ? LoadRounds(firearm, other) : 0;
  if (cls == ITEM_CLASS_ATTACHMENT) return ItemAttach(firearm, other) ? 1 : 0;
  return 0;
}

void RemoveIfEmpty(ItemEntry* e) {
  if (ItemEntryPresent(e) && e->count == 0) ItemRemove(e);
}

}  // namespace

bool ItemHeal(int amount) {
  SystemWorkGame& g = g_SystemWork->game;
  const uint8_t target = g_ItemInventory.useTarget;
  if (target > 1) return false;
  int16_t& hp = target == 0 ? g.playerHp : g.partnerHp;
  const int16_t max = target == 0 ? g.playerHpMax : g.partnerHpMax;
  if (hp >= max) return false;
  // The sum is made as an int and cut to the maximum before it is narrowed: 2000 plus 600 with a
  // maximum of 2400 gives 2400.
  hp = static_cast<int16_t>(std::min<int>(hp + amount, max));
  return true;
}

bool ItemUse(ItemEntry* entry) {
  if (!entry || !ItemEntryPresent(entry) || entry->count == 0) return false;
  const uint16_t id = entry->id;
  if (ItemGetClass(id) == ITEM_CLASS_FIREARM) return false;
  if (OneOf(id, kSpentByUse)) return ItemSpendOneEntry(entry);
  for (const Heal& h : kHeals) {
    if (h.item != id) continue;
    // At full hit points the item is refused before it is spent.
    if (!ItemHeal(h.amount)) return false;
    return ItemSpendOneEntry(entry);
  }
  if (id == kItemMaxUpLarge || id == kItemMaxUpSmall) {
    SystemWorkGame& g = g_SystemWork->game;
    bool rose;
    // The partner's maximum is raised only while the main character plays; otherwise the player's
    // own is, by the partner's rule when the second character is the player.
    if (g_ItemInventory.useTarget == 1 && !SecondCharacterPlays())
      rose = RaiseMaximum(g.partnerHpMax, true);
    else
      rose = RaiseMaximum(g.playerHpMax, SecondCharacterPlays());
    // Healing follows the raise so that it can fill the new maximum: a partner at 600 of 600 goes
    // to 720 of 720. At the highest maximum the item still works as a plain heal.
    const bool healed = ItemHeal(id == kItemMaxUpLarge ? kMaxUpHealLarge : kMaxUpHealSmall);
    if (!rose && !healed) return false;
    return ItemSpendOneEntry(entry);
  }
  if (!ItemIsUsable(id)) return false;
  // One use answers the request: the bits are cleared and the id is left in used, so another use
  // needs its bit set again.
  ItemClearUsable();
  g_ItemInventory.used = static_cast<int16_t>(id);
  if (!OneOf(id, kKeptKeyItems)) ItemSpendOneEntry(entry);
  return true;
}

int ItemCombine(ItemEntry* p, ItemEntry* q, bool useEffective) {
  if (!p || !q || !ItemEntryPresent(p) || !ItemEntryPresent(q)) return 0;
  // An entry combined with itself gives up two of its own count, so it needs at least 2.
  if (p == q && p->count <= 1) return 0;
  const uint16_t a = useEffective ? ItemEffectiveId(p) : p->id;
  const uint16_t b = useEffective ? ItemEffectiveId(q) : q->id;
  const uint8_t classP = ItemGetClass(p->id), classQ = ItemGetClass(q->id);
  int result = 0;
  if (classP == ITEM_CLASS_FIREARM) {
    result = FirearmWith(p, q, useEffective);
  } else if (classQ == ITEM_CLASS_FIREARM) {
    result = FirearmWith(q, p, useEffective);
  } else if (classP != ITEM_CLASS_AMMO && classP != ITEM_CLASS_EXPENDABLE) {
    uint16_t made;
    if (ItemCombineFind(b, a, &made)) {
      result = 1;
      --p->count;
      --q->count;
      // If some of p remain, the result becomes an addition of its own; otherwise p turns into the
      // result and keeps its place. For p combined with itself, a count of 3 leaves 1 and adds the
      // result, while a count of 2 is converted.
      if (p->count > 0) {
        ItemAdd(made, 1);
      } else if (ItemGetClass(made) == ITEM_CLASS_VALUABLE && ItemFind(made)) {
        ItemAdd(made, 1);
      } else {
        p->id = made;
        p->count = 1;
      }
    }
  } else if (a == b && p != q) {
    const uint16_t limit = ItemGetLimit(p->id);
    if (p->count < limit) {
      // Moves what fits from q to p: with a limit of 50, 40 and 30 become 50 and 20. A full p
      // gives 0.
      const uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(q->count, limit - p->count));
      p->count = static_cast<uint16_t>(p->count + n);
      q->count = static_cast<uint16_t>(q->count - n);
      result = 1;
    }
  }
  RemoveIfEmpty(p);
  RemoveIfEmpty(q);
  return result;
}

bool ItemAttach(ItemEntry* firearm, ItemEntry* attachment) {
  if (!firearm || !attachment) return false;
  // The pair is checked before anything changes, so a refusal leaves both entries as they were.
  if (!ItemCombineFind(firearm->id, attachment->id, nullptr)) return false;
  ItemInventory& inv = g_ItemInventory;
  // On an attachment, upgradeA 1 means fitted and rounds holds the firearm's slot. It comes off
  // its old firearm first, and if that one is equipped its effective id is worked out again
  // without it.
  if (attachment->upgradeA == 1) {
    attachment->upgradeA = 0;
    ItemEntry* was = ItemEntryAt(attachment->rounds);
    if (was && was == inv.equipped) inv.equippedId = ItemEffectiveId(was);
  }
  attachment->rounds = ITEM_LOOSE;
  const int slot = ItemIndexOf(firearm);
  ItemEntry* fitted[ITEM_SLOTS];
  int n = 0;
  // The list is gathered before any flag changes, so the walk by index isn't disturbed by its own
  // edits.
  for (int k = 0; ItemEntry* on = ItemAttachmentAt(firearm, k); ++k) fitted[n++] = on;
  // A single attachment found on the firearm is switched off whatever its id; among several, only
  // those with the new one's id are.
  for (int k = 0; k < n; ++k)
    if (fitted[k]->id == attachment->id || n == 1) fitted[k]->upgradeA = 0;
  attachment->rounds = static_cast<uint16_t>(slot);
  attachment->upgradeA = 1;
  if (inv.equipped == firearm) inv.equippedId = ItemEffectiveId(firearm);
  return true;
}
