/*
 * Chooses the item a character leaves behind and places it in the world. EmDropItem acts once per
 * unit on the id in its dropItem: a plain item, a special id that EmDropResolve turns into one, or
 * a random pick. EmUpdateDropItem settles the same id beforehand and registers the item as
 * carried. Random picks go through Choose, which decides by character id and one roll, then mostly
 * through Common, which weighs ammunition, healing and money against what is already held. Two
 * counters persist between calls and characters, so a result also depends on the drops before it.
 */
#include "prog/enemy/lib/em_drop.h"

#include <cstring>
#include <initializer_list>

#include "prog/enemy/seam/em_item_port.h"
#include "prog/enemy/seam/em_object_port.h"
#include "dwr/files/dwr_stream.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"

namespace {

// Counts the picks that Choose turned away in a row. It goes back to 0 whenever Choose passes on
// to Common, even if Common then yields nothing.
uint32_t g_runCounter = 0;
// Counts the Common calls made with a heal score of 0 since the last healing item was given. At 3
// the next healing item is certain.
uint32_t g_noHealCounter = 0;
Vec4 g_dropOffset{0.0f, 0.0f, 0.0f, 0.0f};

enum : uint16_t { kRoomObjectA = 0x21b, kRoomObjectB1 = 0x30f, kRoomObjectB2 = 0x334, kRoomAmmo = 0x11c };
enum : uint8_t { kKindObjectA = 0x3b, kKindObjectB = 0x3e };
enum : int { kDropKindRandom = 255 };

SystemWorkGame& Game() { return g_SystemWork->game; }
uint32_t Sys() { return g_SystemWork->sysFlags; }
uint8_t Mode() { return Game().difficultyMode; }
bool EasyMode() { return Mode() == 1 || Mode() == 3; }
// The high byte of the room number is the stage: room 0x21b lies in stage 2, room 0x30f in stage
// 3.
int Stage() { return Game().currentRoom >> 8; }
uint16_t Room() { return Game().currentRoom; }
// A value from 0 to 255, so a remainder by 100 is uneven: 0 to 55 come up three times in 256, 56
// to 99 twice. A test such as Draw() % 100 > 60 therefore passes 78 times in 256, about 30
// percent, not 39.
uint32_t Draw() { return MathRand() & 0xFFu; }
// The inventory's count of an item, through the services' stand-in.
int Held(int id) { return EmItemPortGet().ItemCount(id); }

bool Owns(std::initializer_list<int> ids) {
  for (int id : ids)
    if (Held(id) > 0) return true;
  return false;
}
bool GroupS() { return Owns({44, 71, 45, 148}); }
bool GroupR() { return Owns({48, 50, 83, 62}); }
bool GroupM() { return Owns({46, 47}); }
bool GroupX() { return Owns({41, 42}); }
bool GroupY() { return Owns({54, 171}); }
// True while none of the listed items is held. Read then lifts the item 4 limit and Item4 may give
// its largest count.
bool BasicOnly() {
  return !Owns({55, 44, 71, 83, 16, 45, 148, 46, 47, 48, 50, 62, 52, 41, 42, 54, 171});
}

bool MoneyId(uint8_t id) {
  return (id >= 0x10 && id <= 0x20) || id == 0x22 || id == 0x36 || (id >= 0x40 && id <= 0x4A) || id == 0x4C ||
         id == 0x4D || id == 0x4F;
}
// Each id here also passes MoneyId, which the callers test first; an id added only here would
// never reach the large range.
bool LargeMoneyId(uint8_t id) {
  return id == 0x11 || id == 0x14 || (id >= 0x19 && id <= 0x20) || id == 0x22 || id == 0x36;
}

struct Choice {
  int item = 0;
  int count = 0;
};

// Money: four draws mod 6 summed, + 20 (large) or + 10, x 5, down to a multiple of 10; one time in 64
// instead 330, or one in 16 of those the top prize.
Choice Money(bool large, int topPrize) {
  if ((Draw() & 63u) == 30u) return {EM_ITEM_MONEY, (Draw() & 15u) == 0 ? topPrize : 330};
  int sum = 0;
  for (int i = 0; i < 4; ++i) sum += static_cast<int>(Draw() % 6);
  // The sum runs from 0 to 20, so large gives 100 to 200 and small 50 to 150. With a sum of 7 and
  // small, 17 * 5 = 85, which the next line cuts to 80.
  const int amount = (sum + (large ? 20 : 10)) * 5;
  return {EM_ITEM_MONEY, amount / 10 * 10};
}

Choice IdMoney(uint8_t id) { return Money(LargeMoneyId(id), LargeMoneyId(id) ? 1980 : 990); }

int Count23(bool even, int a, int b) { return even ? a : b; }
Choice Item7() { return {7, Draw() % 10 > 8 ? 3 : 2}; }
Choice Item0() { return {0, Draw() % 10 > 8 ? 5 : 3}; }

// A snapshot of what decides an ammunition pick: t fields are the totals held for the item id in
// their name, l fields the limits under which more is given, u the column (0 to 2) of the Item24
// tables.
struct Supplies {
  int t4, t24, t32, t70, t0;
  int l4, l24, l32;
  int u;
  bool low24;
};

Supplies Read(bool room) {
  Supplies s{};
  s.t4 = EmItemPortGet().ItemAmmoTotal(4), s.t24 = EmItemPortGet().ItemAmmoTotal(24), s.t32 = EmItemPortGet().ItemAmmoTotal(32), s.t70 = EmItemPortGet().ItemAmmoTotal(70);
  s.t0 = EmItemPortGet().ItemAmmoTotal(0);
  s.l4 = Mode() == 1 ? 200 : Mode() == 3 ? 100 : 70;
  s.l24 = Mode() == 1 ? 60 : Mode() == 3 ? 30 : 25;
  s.l32 = Mode() == 1 ? 400 : 200;
  // The side story's limits replace those of the mode, but not for the room rule.
  if (!room && (Sys() & SYS_FLAG_SIDE_STORY)) s.l4 = 100, s.l24 = 30, s.l32 = 200;
  // Has to follow the side story line, or 999 would be overwritten by 100.
  if (BasicOnly()) s.l4 = 999;
  const int stage = Stage();
  if (EasyMode())
    s.u = 0;
  else if (room)
    s.u = stage == 3 ? 2 : stage == 2 ? 1 : 0;
  else
    s.u = (stage == 3 || stage > 4) ? 2 : stage == 2 ? 1 : 0;
  s.low24 = s.t24 < s.l24;
  return s;
}

Choice Item24(const Supplies& s) {
  const uint32_t c = Draw() % 32;
  static const uint32_t kHigh[3] = {31, 26, 22}, kLow[3] = {12, 7, 3};
  const int u = s.u;
  // With u = 2 and fewer than 10 held, 22 to 31 give 5, 4 to 21 give 3 and 0 to 3 give 2. With 10
  // or more held, the high rolls give 3 instead.
  if (c >= kHigh[u] && s.t24 < 10) return {24, 5};
  return {24, c > kLow[u] ? 3 : 2};
}

Choice Item4() {
  if (Stage() > 1) {
    int n = Count23(Draw() & 1u, 15, 10);
    if (BasicOnly() && (Draw() & 1u)) n = 20;
    return {4, n};
  }
  return {4, 10};
}

// Under either rule 50 comes only from a roll of 5 or more while the total is below 150; otherwise
// the count is 30.
Choice Item32(const Supplies& s, bool roomRule) {
  const uint32_t v = Draw() % 10;
  if (roomRule) return {32, (v < 5 || s.t32 >= 150) ? 30 : 50};
  return {32, (v > 4 && s.t32 < 150) ? 50 : 30};
}

Choice Item70(uint32_t sevenOrEight) { return {70, Draw() % 10 < sevenOrEight ? 3 : 5}; }

// The modes-1-and-3 item 24 test and the item 4 test (step 1 of the normal game).
bool FirstStep(const Supplies& s, Choice* out) {
  if (EasyMode() && s.low24 && GroupS() && (Draw() & 15u) > 11) return *out = Item24(s), true;
  // Below half the limit item 4 is certain, between half and the limit about an even chance. With
  // a limit of 70, a total of 34 always gets it and 35 to 69 must roll.
  if (s.t4 < s.l4 / 2 || (s.t4 < s.l4 && Draw() % 10 > 4)) return *out = Item4(), true;
  return false;
}

// A limit test that fails draws one further value, which changes nothing.
bool Limit(bool holds) {
  // The value is thrown away, but it moves the random sequence on, so later rolls differ. For the
  // same reason the order of the tests around each Limit call matters.
  if (!holds) Draw();
  return holds;
}

// Tries an early item 4 or 24, then one roll b against separate bands, then a second pass of
// single chances. A band whose item group is not held or whose limit is reached falls through to
// that second pass, and the end may yield nothing.
bool AmmoNormal(Choice* out) {
  const Supplies s = Read(false);
  if (Draw() % 100 > 60 && FirstStep(s, out)) return true;
  if (Held(55) > 0 && Draw() % 100 > 79) return *out = {26, Draw() % 10 < 8 ? 5 : 0}, true;
  const uint32_t b = Draw() % 100;
  // The lowest roll of 0 to 9 that passes in the second pass: about one in two in modes 1 and 3,
  // one in ten otherwise.
  const uint32_t threshold = EasyMode() ? 5 : 9;
  if (Limit(s.low24) && b < 20 && GroupS()) return *out = Item24(s), true;
  if (b >= 25 && b <= 32 && GroupM()) return *out = Item7(), true;
  if (Limit(s.t32 < s.l32) && b >= 35 && b <= 54 && GroupR()) return *out = Item32(s, false), true;
  if (b >= 67 && b <= 69 && GroupX() && (s.t0 < (Mode() == 1 ? 30 : 15) || (Draw() & 63u) == 0))
    return *out = Item0(), true;
  if (Limit(s.t70 < (Mode() == 1 ? 20 : 10)) && b >= 70 && b <= 79 && GroupY()) return *out = Item70(7), true;
  // This band needs no held group and no limit, so a b of 90 to 92 always ends here.
  if (b >= 90 && b <= 92) {
    if ((Sys() & SYS_FLAG_SIDE_STORY) && Held(16) > 0 && Draw() % 100 < 75) return *out = {17, 1}, true;
    const uint32_t v = Draw() % 5;
    return *out = {v < 2 ? 1 : v < 4 ? 2 : 14, 0}, true;
  }
  if (Limit(s.low24) && GroupS() && Draw() % 10 >= threshold) return *out = Item24(s), true;
  if (Limit(s.t32 < s.l32) && GroupR() && Draw() % 10 >= threshold) return *out = Item32(s, false), true;
  if (Held(54) > 0 && Limit(s.t70 < (Mode() == 1 ? 20 : 10)) && Draw() % 10 > 7) return *out = Item70(8), true;
  if (GroupM() && Draw() % 100 > 91) return *out = Item7(), true;
  if (GroupX() && Draw() % 100 > 96) return *out = Item0(), true;
  // About seven times in ten the pick ends here with nothing; the rest get a last try at item 24
  // or at item 4 below its full limit.
  if (Draw() % 100 <= 60) return false;
  if (EasyMode() && s.low24 && GroupS() && (Draw() & 15u) > 11) return *out = Item24(s), true;
  if (s.t4 < s.l4) return *out = Item4(), true;
  return false;
}

bool AmmoRoom(Choice* out) {
  const Supplies s = Read(true);
  if (FirstStep(s, out)) return true;
  // The bands overlap, so their order decides. A b of 30 gives item 24 when it is low and its
  // group is held, otherwise item 7 if that group is held.
  const uint32_t b = Draw() % 100;
  if (s.low24 && b < 40 && GroupS()) return *out = Item24(s), true;
  if (b >= 25 && b <= 32 && GroupM()) return *out = Item7(), true;
  if (s.t32 < s.l32 && b >= 35 && b <= 74 && GroupR()) return *out = Item32(s, true), true;
  return false;
}

// With the bonus or the timed flag set, this always fills out, bonus first. The stock and limit
// rules of AmmoNormal count only when neither is set.
bool AmmoChoose(Choice* out) {
  if (Sys() & SYS_FLAG_BONUS) {
    const uint32_t r = Draw() % 100;
    if (r < 50) return *out = {4, Draw() % 10 < 7 ? 10 : 15}, true;
    if (r < 90) return *out = {32, (Draw() & 1u) ? 50 : 30}, true;
    if (r < 95) return *out = {7, Draw() % 10 >= 8 ? 3 : 2}, true;
    return *out = {1, 0}, true;
  }
  if (Sys() & SYS_FLAG_TIMED) {
    const uint32_t r = Draw() % 100;
    const auto c3050 = [] { return (Draw() & 1u) ? 50 : 30; };
    switch (Game().playerKind) {
      case 2:
        if (r < 30) return *out = {4, 0}, true;
        if (r < 65) return *out = {32, c3050()}, true;
        if (r < 85) return *out = {2, 0}, true;
        return *out = Item7(), true;
      case 3:
        if (r < 75) return *out = {32, c3050()}, true;
        return *out = {1, 0}, true;
      case 4:
        if (r < 75) return *out = {114, Draw() % 10 < 6 ? 5 : 10}, true;
        return *out = {14, 0}, true;
      case 5:
        if (r < 25) return *out = {4, 0}, true;
        if (r < 70) return *out = {0, Draw() % 10 < 8 ? 3 : 5}, true;
        if (r < 80) return *out = Item7(), true;
        if (r < 90) return *out = {1, 0}, true;
        if (r < 95) return *out = {14, 0}, true;
        return *out = {2, 0}, true;
      default:
        if (r < 55) return *out = {4, 0}, true;
        if (r < 90) {
          if ((Draw() & 15u) == 5) return *out = {24, 0}, true;
          return *out = {24, (Draw() & 1u) ? 5 : 3}, true;
        }
        return *out = {1, 0}, true;
    }
  }
  return AmmoNormal(out);
}

// The highest heal score at which a healing item may still drop; it falls as the rank rises, until
// at rank 7 and above only a score of 0 qualifies.
int HealLimit() {
  const uint8_t rank = Game().rank;
  return rank <= 1 ? 5 : rank <= 3 ? 3 : rank <= 6 ? 1 : 0;
}

// Tries each source in turn and stops at the first that yields; a and h are the ammunition and
// heal scores, already halved in mode 1. For player kind 1 only the ammunition room and the
// healing step apply.
bool Common(uint8_t id, uint32_t flags, int a, int h, Choice* out) {
  const bool partnerKind = Game().playerKind == 1;
  // An additional ammunition chance ahead of healing for a low score; when it fails, the later
  // AmmoChoose call still gets its turn.
  if (!partnerKind && a < 30 && Draw() % 10 >= 5 && AmmoChoose(out)) return true;
  if (Room() == kRoomAmmo && AmmoRoom(out)) return true;
  if (h <= HealLimit()) {
    // Only a score of 0 counts up, but the test below applies the counter to any score within the
    // limit.
    if (h == 0) ++g_noHealCounter;
    if (Draw() % 10 >= 8 || g_noHealCounter >= 3) {
      int item = 6;
      if (Game().playerHp <= 500) item = Draw() % 100 >= 25 ? 6 : 5;
      // Overrides either choice above: with item 6 already held, rolls of 75 to 99 give item 25.
      if (Held(6) > 0 && Draw() % 100 >= 75) item = 25;
      g_noHealCounter = 0;
      return *out = {item, 0}, true;
    }
  }
  if (partnerKind) return false;
  if (AmmoChoose(out)) return true;
  if (Sys() & (SYS_FLAG_BONUS | SYS_FLAG_TIMED)) return false;
  if (id == 0x2D) {
    if (Draw() % 4 != 0) return *out = {185, 1}, true;
    return *out = {Draw() % 4 != 0 ? 186 : 187, 1}, true;
  }
  if (flags & EM_CHOOSE_ALWAYS) {
    int item = 0, count = 0;
    // Calls back into Choose with the flag cleared, so the nesting ends after one level. If that
    // yields nothing, money from the large range is given.
    if (EmChooseDrop(id, &item, &count, 0)) return *out = {item, count}, true;
    return *out = Money(true, 990), true;
  }
  if (MoneyId(id)) return *out = IdMoney(id), true;
  return false;
}

bool Choose(uint8_t id, uint32_t flags, Choice* out) {
  // One roll serves several tests below, so their chances are not independent. For a money id in
  // stage 2 with a score of 150 and no special mode, 0 to 19 give money, 20 to 49 go to Common and
  // 50 to 99 meet the run counter.
  const uint32_t d = Draw() % 100;
  int a = EmAmmoScore(), h = EmHealScore();
  if (Mode() == 1) a /= 2, h /= 2;
  if (id < 0x10 || id > 0x4F) return false;
  bool asId25 = id == 0x25;
  if (MoneyId(id)) {
    const uint32_t t = (EasyMode() || Stage() < 2 || (Sys() & SYS_FLAG_SIDE_STORY)) ? 17 : 20;
    if (d < t) {
      if (Sys() & (SYS_FLAG_BONUS | SYS_FLAG_TIMED)) return false;
      return *out = IdMoney(id), true;
    }
    // A money id that missed its money roll goes on under the thresholds of id 0x25, though not
    // its additional chance below 75.
    asId25 = true;
  }
  if (asId25) {
    uint32_t t;
    if (Sys() & (SYS_FLAG_BONUS | SYS_FLAG_SIDE_STORY))
      t = 47;
    else if (EasyMode())
      t = 47;
    else if (a > 175)
      t = Stage() < 2 ? 30 : 35;
    else if (a < 125 && Stage() >= 2)
      t = 65;
    else
      t = Stage() < 2 ? 40 : 50;
    if (d < t || (id == 0x25 && a < 100 && d < 75)) {
      g_runCounter = 0;
      return Common(id, flags, a, h, out);
    }
    // After three refusals in a row each further pick has about an even chance to pass. At the
    // limit, 4 with a score below 80 and otherwise 6, it passes for certain.
    if (g_runCounter >= 3 && Draw() % 10 >= 5) {
      g_runCounter = 0;
      return Common(id, flags, a, h, out);
    }
    const uint32_t limit = a < 80 ? 4 : 6;
    if (g_runCounter < limit && !(flags & EM_CHOOSE_ALWAYS)) {
      ++g_runCounter;
      return false;
    }
    g_runCounter = 0;
    return Common(id, flags, a, h, out);
  }
  switch (id) {
    case 0x23: {
      // One time in four the amount is 10, 20, 40 or 50; otherwise 20, 30 or 40.
      if ((Draw() & 3u) == 0) {
        const bool low = Draw() & 1u;
        const bool second = Draw() & 1u;
        return *out = {EM_ITEM_MONEY, low ? (second ? 20 : 10) : (second ? 50 : 40)}, true;
      }
      return *out = {EM_ITEM_MONEY, 10 * static_cast<int>(Draw() % 3 + 2)}, true;
    }
    case 0x2D:
      if (d > 60) {
        const uint32_t r = Draw() % 100;
        return *out = {r >= 50 ? 185 : r >= 13 ? 186 : 187, 1}, true;
      }
      return Common(id, flags, a, h, out);
    case 0x3A: return Common(id, flags, a, h, out);
    case 0x3C: return d <= 40 ? Common(id, flags, a, h, out) : false;
    default: return false;
  }
}

// Read as unsigned, so that an id with its top bit set compares equal to the EM_DROP constants
// instead of turning negative.
uint16_t ItemId(const EnemyBase* unit) { return static_cast<uint16_t>(unit->dropItem[0]); }

// The room objects that take dropped items in their rooms: the kind of the current room, or 0.
uint8_t RoomObjectKind() {
  if (Room() == kRoomObjectA) return kKindObjectA;
  if (Room() == kRoomObjectB1 || Room() == kRoomObjectB2) return kKindObjectB;
  return 0;
}

// Returns 0, with nothing placed, when the kind does not belong to the current room or no object
// takes the item. The rest point and slot are used only once a taker is found.
int DropAtRoomObject(uint8_t kind, const Vec4* position, int item, int count) {
  if (RoomObjectKind() != kind) return 0;
  Vec4 rest{};
  int slot = -1;
  ModelObject* taker = EmObjectPortGet().ObjTakesDrop(kind, position, &rest, &slot);
  if (!taker) return 0;
  EmItemPortGet().AreaDropItem(&rest, item, count, kDropKindRandom, -1, taker, slot);
  return 1;
}

// The item placed: on a room object that takes it, else as an item area at the position.
void Place(EnemyBase* unit, int item, int count, int kind) {
  const uint8_t objectKind = RoomObjectKind();
  if (objectKind && DropAtRoomObject(objectKind, &unit->position, item, count)) return;
  EmItemPortGet().CarriedItemRelease(unit);
  EmItemPortGet().AreaDropItem(&unit->position, item, count, kind, -1, nullptr, -1);
}

}  // namespace

int EmAmmoScore() {
  const int t4 = EmItemPortGet().ItemAmmoTotal(4), t24 = EmItemPortGet().ItemAmmoTotal(24), t32 = EmItemPortGet().ItemAmmoTotal(32);
  // The tests for above 0 keep an empty stock from earning the + 1. Totals of 30, 5 and 100 for
  // items 4, 24 and 32 give 16 + 20 + 34 + 5 = 75, or 70 without ammunition of item 114.
  int score = (t4 > 0 ? t4 / 2 + 1 : 0) + 4 * t24 + (t32 > 0 ? t32 / 3 + 1 : 0) + 5;
  if (EmItemPortGet().ItemAmmoTotal(114) == 0) score -= 5;
  return score;
}

int EmHealScore() {
  return Held(6) + Held(5) + Held(18) + Held(19) + Held(21) + Held(20) +
         2 * Held(22);
}

uint32_t EmDropRunCounter() { return g_runCounter; }
uint32_t EmDropNoHealCounter() { return g_noHealCounter; }
void EmDropCountersReset() { g_runCounter = g_noHealCounter = 0; }

// Returns 1 when something was chosen. On 0 the outputs keep their old values; either pointer may
// be null.
int EmChooseDrop(uint8_t id, int* outItem, int* outCount, uint32_t flags) {
  Choice c;
  if (!Choose(id, flags, &c)) return 0;
  if (outItem) *outItem = c.item;
  if (outCount) *outCount = c.count;
  return 1;
}

// Returns 1 when there is an item to place. A plain id leaves outCount alone, so callers load it
// with the stored count first. Position is read only for the spawning id, and rotation may be
// null.
int EmDropResolve(int id, int* outItem, int* outCount, const Vec4* position, const Vec4* rotation) {
  if (id >= 0 && id < EM_DROP_SPAWN_0x24) {
    *outItem = id;
    return 1;
  }
  if (id == EM_DROP_SPAWN_0x24) {
    // An ad-hoc placement of a character 0x24 at the point: its id, position and rotation.
    uint8_t entry[EM_SET_ENTRY_SIZE] = {};
    entry[EM_SET_ENTRY_ID] = 0x24;
    const float p[3] = {position->x, position->y, position->z};
    const float r[3] = {rotation ? rotation->x : 0.0f, rotation ? rotation->y : 0.0f, rotation ? rotation->z : 0.0f};
    for (int i = 0; i < 3; ++i) {
      // The quotient is cut toward zero and must fit a signed 16-bit value, so the point is kept
      // only in steps of EM_SET_POSITION_SCALE.
      DwrStoreLE16(entry + EM_SET_ENTRY_POSITION + 2 * i,
                   static_cast<uint16_t>(static_cast<int16_t>(p[i] / EM_SET_POSITION_SCALE)));
      DwrStoreLE16(entry + EM_SET_ENTRY_ROTATION + 2 * i,
                   static_cast<uint16_t>(static_cast<int16_t>(r[i] / EM_SET_ANGLE_SCALE)));
    }
    DwrStoreLE16(entry + EM_SET_ENTRY_ROOM, Room());
    EmSpawnFromEntry(entry);
    // The character stands in for the drop, so the caller is told that there is no item to place.
    return 0;
  }
  if (id == EM_DROP_CHOSEN || id == EM_DROP_CHOSEN_MONEY)
    return EmChooseDrop(0x10, outItem, outCount, id == EM_DROP_CHOSEN_MONEY ? uint32_t{EM_CHOOSE_ALWAYS} : 0u);
  if (id >= EM_DROP_FIXED_FIRST && id <= EM_DROP_FIXED_LAST) {
    const uint8_t kind = Game().playerKind;
    if (kind <= 1) return 0;
    return EmItemPortGet().ItemDropFixed(id, kind, outItem, outCount) ? 1 : 0;
  }
  return 0;
}

void EmDropItem(EnemyBase* unit) {
  if (!unit || ItemId(unit) == EM_DROP_NONE || (unit->flags & EM_FLAG_DROP_DONE)) return;
  // Set before anything is chosen, so a drop that yields nothing is not tried again.
  unit->flags |= EM_FLAG_DROP_DONE;
  if (ItemId(unit) == EM_DROP_RANDOM) {
    EmDropRandom(unit);
    return;
  }
  if (EmItemPortGet().ItemTakenTest(unit->dropItem[2], unit->dropItem[3])) return;
  // Marked before resolving, so a drop that spawns a character or comes to nothing also counts as
  // taken.
  EmItemPortGet().ItemTakenSet(unit->dropItem[2], unit->dropItem[3]);
  int item = ItemId(unit), count = unit->dropItem[1];
  if (!EmDropResolve(ItemId(unit), &item, &count, &unit->position, &unit->rotation)) return;
  if (item != ItemId(unit)) {
    unit->dropItem[0] = static_cast<int16_t>(item);
    unit->dropItem[1] = static_cast<int16_t>(count);
  }
  // The mask undoes the sign extension of the stored 16-bit id.
  Place(unit, unit->dropItem[0] & 0xFFFF, unit->dropItem[1], unit->dropExtra);
}

// Chooses by the unit's own id and leaves its dropItem, its drop flag and the taken marks as they
// are.
void EmDropRandom(EnemyBase* unit) {
  int item = 0, count = 0;
  if (!unit || !EmChooseDrop(unit->id, &item, &count, 0)) return;
  Place(unit, item, count, kDropKindRandom);
}

void EmUpdateDropItem(EnemyBase* unit) {
  if (!unit || ItemId(unit) == EM_DROP_NONE || ItemId(unit) == EM_DROP_RANDOM || (unit->flags & EM_FLAG_DROP_DONE))
    return;
  // A drop that would create a character is kept as it is: this runs every frame.
  if (ItemId(unit) != EM_DROP_SPAWN_0x24) {
    int item = ItemId(unit), count = unit->dropItem[1];
    // Once a special id has been replaced by a plain one, later calls resolve it to itself, so the
    // choice stays fixed from frame to frame.
    if (EmDropResolve(ItemId(unit), &item, &count, &unit->position, &unit->rotation) && item != ItemId(unit)) {
      unit->dropItem[0] = static_cast<int16_t>(item);
      unit->dropItem[1] = static_cast<int16_t>(count);
    }
  }
  EmItemPortGet().ItemTakenSet(unit->dropItem[2], unit->dropItem[3]);
  EmItemPortGet().CarriedItemRegister(unit, &unit->position, ItemId(unit), unit->dropItem[1], unit->dropExtra);
}

int EmDropAtRoomObjectA(const Vec4* position, int item, int count) {
  return DropAtRoomObject(kKindObjectA, position, item, count);
}
int EmDropAtRoomObjectB(const Vec4* position, int item, int count) {
  return DropAtRoomObject(kKindObjectB, position, item, count);
}

// Returns 1 when a room object takes the drop and the position has become its rest point.
// Otherwise the shared offset is added to x, y and z; calling again on the same position adds it
// again.
int EmDropPosAdjust(Vec4* position) {
  if (const uint8_t kind = RoomObjectKind()) {
    Vec4 rest{};
    int slot = -1;
    if (EmObjectPortGet().ObjTakesDrop(kind, position, &rest, &slot)) {
      *position = rest;
      return 1;
    }
  }
  position->x += g_dropOffset.x, position->y += g_dropOffset.y, position->z += g_dropOffset.z;
  position->w = 1.0f;
  return 0;
}

// The offset stays in force for later EmDropPosAdjust calls until it is set again; the w given
// here is not used there.
void EmSetDropOffset(float x, float y, float z, float w) { g_dropOffset = Vec4{x, y, z, w}; }
