// The main player's cartridge guns: weapons 1, 3, 5, 10 and 11, weapons 2, 4, 6 and 15, and weapons 7,
// 8, 9, 12 and 17.
#include <iterator>

#include "prog/player/base/player_base.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/weapon/guns/guns.h"
#include "prog/world/motion/motion.h"

namespace {

// Sway for weapon 11 outside its steady variants. Def gives the second table to variant 1 and this
// one to any variant other than 1, 2 and 3. The two differ only in their first two values, so a
// change to the last two belongs in both.
constexpr float kSwayGun11First[4] = {0.122173f, 0.03665191f, 0.003499036f, 0.003499036f};
constexpr float kSwayGun11Second[4] = {0.07000516f, 0.03494149f, 0.003499036f, 0.003499036f};

// The handguns' binding (weapons 1, 4, 5, 6 and 15; weapon 3 without entry 10, weapon 2 with its own
// 87 and 91).
constexpr WepEntryBind kBindHandgun[] = {{0, 10},  {1, 11},  {2, 16},  {3, 17},           {6, 20},  {7, 21},  {8, 18},
                                         {9, 19},  {10, 18}, {11, 22}, {12, 23},          {13, 12}, {14, 13}, {15, 14},
                                         {16, 15}, {57, 24}, {58, 25}, {61, kWepBindP92}, {63, 28}, {64, 29}, {65, 26},
                                         {66, 27}, {87, 48}, {91, 47}, {93, 30},          {94, 31}};
constexpr WepEntryBind kBindGun03[] = {{0, 10},  {1, 11},  {2, 16},           {3, 17},  {6, 20},  {7, 21},  {8, 18},
                                       {9, 19},  {11, 22}, {12, 23},          {13, 12}, {14, 13}, {15, 14}, {16, 15},
                                       {57, 24}, {58, 25}, {61, kWepBindP92}, {63, 28}, {64, 29}, {65, 26}, {66, 27},
                                       {87, 48}, {91, 47}, {93, 30},          {94, 31}};
constexpr WepEntryBind kBindGun02[] = {{0, 10},  {1, 11},  {2, 16},           {3, 17},  {6, 20},  {7, 21},  {8, 18},
                                       {9, 19},  {11, 22}, {12, 23},          {13, 12}, {14, 13}, {15, 14}, {16, 15},
                                       {57, 24}, {58, 25}, {61, kWepBindP92}, {63, 28}, {64, 29}, {65, 26}, {66, 27},
                                       {87, 50}, {91, 49}, {93, 30},          {94, 31}};
// Matches weapon 9's table entry for entry except for 12, which is 43 here and 44 there, though
// the order of the rows differs. A renumbering of one table usually needs the same edit in the
// other.
constexpr WepEntryBind kBindGun10[] = {{0, 13},  {2, 16},  {3, 40},  {6, 18},           {7, 42},  {8, 17},
                                       {9, 41},  {11, 23}, {12, 43}, {13, 14},          {14, 38}, {15, 15},
                                       {16, 39}, {57, 57}, {58, 58}, {61, kWepBindP92}, {63, 55}, {64, 56},
                                       {65, 59}, {66, 60}, {87, 31}, {91, 30}};
// Weapon 12 reaches these same numbers through kBindGun12 plus kBindGun12Plain, and adds entry 82
// and clears for 1, 93 and 94.
constexpr WepEntryBind kBindGun11[] = {{0, 12},  {2, 17},  {3, 18},  {6, 21},           {7, 22},  {8, 19},
                                       {9, 20},  {11, 23}, {12, 24}, {13, 13},          {14, 14}, {15, 15},
                                       {16, 16}, {57, 53}, {58, 54}, {61, kWepBindP92}, {63, 51}, {64, 52},
                                       {65, 55}, {66, 56}, {87, 37}, {91, 36}};
// Several entries share one number: 4 and 5 repeat entry 2's 15, 10 repeats entry 8's 17, and 18
// and 19 repeat entry 6's 19. When one of those numbers changes, its repeats have to follow.
constexpr WepEntryBind kBindGun07[] = {
    {0, 9},   {1, 10},  {2, 15},  {3, 16},           {4, 15},  {5, 15},  {6, 19},  {7, 20},  {8, 17},  {9, 18},
    {10, 17}, {11, 21}, {12, 22}, {13, 11},          {14, 12}, {15, 13}, {16, 14}, {18, 19}, {19, 19}, {91, 50},
    {87, 51}, {57, 37}, {58, 38}, {61, kWepBindP92}, {65, 39}, {66, 40}, {63, 35}, {64, 36}, {93, 27}, {94, 28}};
// The entries it shares with weapon 7 carry the same numbers, except that 1 is cleared instead of
// bound to 10. Entries 4, 5, 10, 18, 19, 93 and 94 are left out, so binding this table does not
// touch them.
constexpr WepEntryBind kBindGun08[] = {{0, 9},
                                       {1, WEP_BIND_CLEAR},
                                       {2, 15},
                                       {3, 16},
                                       {6, 19},
                                       {7, 20},
                                       {8, 17},
                                       {9, 18},
                                       {11, 21},
                                       {12, 22},
                                       {13, 11},
                                       {14, 12},
                                       {15, 13},
                                       {16, 14},
                                       {91, 50},
                                       {87, 51},
                                       {57, 37},
                                       {58, 38},
                                       {61, kWepBindP92},
                                       {65, 39},
                                       {66, 40},
                                       {63, 35},
                                       {64, 36}};
constexpr WepEntryBind kBindGun09[] = {{0, 13},  {2, 16},  {3, 40},  {6, 18},  {7, 42},  {8, 17},
                                       {9, 41},  {11, 23}, {12, 44}, {13, 14}, {14, 38}, {15, 15},
                                       {16, 39}, {91, 30}, {87, 31}, {57, 57}, {58, 58}, {61, kWepBindP92},
                                       {65, 59}, {66, 60}, {63, 55}, {64, 56}};
constexpr WepEntryBind kBindGun12[] = {{0, 12},
                                       {1, WEP_BIND_CLEAR},
                                       {2, 17},
                                       {3, 18},
                                       {6, 21},
                                       {7, 22},
                                       {8, 19},
                                       {9, 20},
                                       {11, 23},
                                       {12, 24},
                                       {13, 13},
                                       {14, 14},
                                       {15, 15},
                                       {16, 16},
                                       {93, WEP_BIND_CLEAR},
                                       {94, WEP_BIND_CLEAR},
                                       {91, 36},
                                       {87, 37},
                                       {82, 40}};
// Covers the same seven entries as kBindGun12Plain, cleared instead of numbered. Keep the two
// lists on the same entries, so that whichever one Def picks settles all seven.
constexpr WepEntryBind kBindGun12Voiced[] = {{57, WEP_BIND_CLEAR}, {58, WEP_BIND_CLEAR}, {61, WEP_BIND_CLEAR},
                                             {63, WEP_BIND_CLEAR}, {64, WEP_BIND_CLEAR}, {65, WEP_BIND_CLEAR},
                                             {66, WEP_BIND_CLEAR}};
constexpr WepEntryBind kBindGun12Plain[] = {{57, 53}, {58, 54}, {61, kWepBindP92}, {65, 55},
                                            {66, 56}, {63, 51}, {64, 52}};
constexpr WepEntryBind kBindGun17[] = {{0, 9},
                                       {1, WEP_BIND_CLEAR},
                                       {2, 12},
                                       {3, 28},
                                       {6, 14},
                                       {7, 30},
                                       {8, 13},
                                       {9, 29},
                                       {11, 15},
                                       {12, 31},
                                       {13, 10},
                                       {14, 26},
                                       {15, 11},
                                       {16, 27},
                                       {91, 64},
                                       {87, 65},
                                       {57, 68},
                                       {58, 69},
                                       {61, kWepBindP92},
                                       {65, 70},
                                       {66, 71},
                                       {63, 66},
                                       {64, 67}};

// The first three numbers are the reload motions for levels 0 to 2, the last three those for
// reloading from empty. Weapon 1's 53, 59, 60, 50, 57, 58 gives motion 59 at level 1, or 57 when
// empty. Guns without a separate empty reload pass the same triple twice.
void Reload(GunDef& s, uint16_t a, uint16_t b, uint16_t c, uint16_t ea, uint16_t eb, uint16_t ec) {
  GunLevels(s.reloadMotion, a, b, c);
  GunLevels(s.reloadEmptyMotion, ea, eb, ec);
}
void ReloadSounds(GunDef& s, int16_t a, int16_t b, int16_t c) { GunLevels(s.reloadSound, a, b, c); }
// These are motion frames, not amounts: ReloadFrame passes the value for the current level to
// Passed. A smaller number therefore refills the gun earlier in its reload motion.
void Refill(GunDef& s, float a, float b, float c) { GunLevels(s.refill, a, b, c); }
// Raises the flag together with the bytes, because a byte of 0 is a real value (weapon 10's third)
// and cannot stand for unset. Guns that do not call this leave both at GunDef's defaults.
void AimBytes(GunDef& s, uint8_t a, uint8_t b, uint8_t c) {
  s.aimBytes[0] = a, s.aimBytes[1] = b, s.aimBytes[2] = c;
  s.setsAimBytes = true;
}

}  // namespace

// ---- Weapons 1, 3, 5, 10 and 11 ----------------------------------------------------------------------

GunDef WepGun01::Def() const {
  GunDef s;
  // The variant is tested in three ways below: the model slot wants exactly 1, the file any odd
  // value, the muzzle number any nonzero value. Variants 0 and 1 agree in all three, giving slot
  // 5, wep0100 and 0, or slot 6, wep0101 and 1. Check each test when adding a variant.
  const uint8_t v = GunVariant();
  s.modelSlot = v == 1 ? 6 : 5;
  s.file = (v & 1) ? "XFile\\Em\\wep\\wep0101.pmd" : "XFile\\Em\\wep\\wep0100.pmd";
  s.itemId = 33;
  s.body = true;
  s.idle = 51, s.emptyIdle = 56;
  AimBytes(s, 14, 12, 10);
  GunBinds(s, kBindHandgun);
  s.motionSet = 9, s.holdKind = 1, s.left = 1, s.right = 4;
  s.handsInSetupOwner = true;
  s.fireMotion = 49, s.fireEmptyMotion = 54;
  GunSounds(s, {{0}, {2}});
  s.muzzleBank = 56, s.muzzleNumber = v != 0 ? 1 : 0;
  s.casingFrame = 0;
  s.casing = GunHandCasing(kGunEjectHandgun, 7, 30, 2);
  s.vibration = 0;
  Reload(s, 53, 59, 60, 50, 57, 58);
  ReloadSounds(s, 22, 32, 33);
  Refill(s, 31, 26, 17);
  return s;
}

// The second model belongs to variant 2 here, while weapons 2, 4 and 6 look for variant 1. It
// changes the model slot, file, item and sway; motions, sounds and reload timing are common to
// both.
GunDef WepGun03::Def() const {
  GunDef s;
  const bool second = GunVariant() == 2;
  s.modelSlot = second ? 6 : 5;
  s.file = second ? "XFile\\Em\\wep\\wep0301.pmd" : "XFile\\Em\\wep\\wep0300.pmd";
  s.itemId = second ? 38 : 37;
  s.body = true, s.bodyPush = 1.0f;
  s.idle = 51, s.emptyIdle = 55;
  s.sway = second ? kWepSwaySteady : kWepSwayDefault;
  AimBytes(s, 14, 12, 10);
  GunBinds(s, kBindGun03);
  s.motionSet = 9, s.holdKind = 1, s.left = 1, s.right = 4;
  s.fireMotion = 49, s.fireEmptyMotion = 54;
  GunSounds(s, {{0}, {2}});
  s.muzzleBank = 57;
  s.casingFrame = 0;
  s.casing = GunHandCasing(kGunEjectHandgun, 7, 30, 2);
  s.vibration = 0;
  Reload(s, 53, 64, 65, 50, 62, 63);
  ReloadSounds(s, 22, 32, 33);
  Refill(s, 44, 34, 24);
  return s;
}

// These motion numbers are not part of the GunDef, so renumbering weapon 3's motions means editing
// this pair as well as Def.
void WepGun03::StateRaise() { MotionState(58); }
void WepGun03::StateLower() { MotionState(59); }

// Runs the common reload step first, then throws out a magazine when the motion passes the drop
// frame for the level. The drop frames 55, 51 and 39 come 11, 17 and 15 frames after the refill
// frames 44, 34 and 24 in Def, so retiming one set means looking at the other. The level indexes
// the table directly and must stay below GUN_LEVELS.
void WepGun03::ReloadFrame(const GunDef& s, int level) {
  CartridgeGun::ReloadFrame(s, level);
  static constexpr float kDrop[GUN_LEVELS] = {55.0f, 51.0f, 39.0f};
  if (!Passed(kDrop[level])) return;
  WepCasing magazine;
  magazine.weaponFrame = true, magazine.part = 0;
  // The point has w 1 and the velocity and spread have w 0, the usual homogeneous form for a
  // position and for directions: a matrix's translation moves the first and leaves the others
  // alone.
  magazine.point = Vec4{-270.0f, 0.0f, 100.0f, 1.0f};
  magazine.velocity = Vec4{1.0f, 40.0f, 40.0f, 0.0f};
  magazine.spread = Vec4{5.0f, 5.0f, 5.0f, 0.0f};
  magazine.modelSlot = 66, magazine.textureSlot = 67;
  magazine.gravity = 8.0f;
  magazine.modelChoice = 1;
  WepEjectCasing(this, magazine);
}

// Empty and loaded share one fire motion and one reload triple, and emptyIdle, casingFrame and
// casing stay at GunDef's defaults.
GunDef WepGun05::Def() const {
  GunDef s;
  s.file = "XFile\\Em\\wep\\wep0500.pmd";
  s.itemId = 41;
  s.body = true;
  s.idle = 51;
  AimBytes(s, 20, 20, 20);
  GunBinds(s, kBindHandgun);
  // Weapons 5, 6 and 15 share this line. Motion set 7 goes with a right hand taken from
  // WepHandData(8), while the guns on motion set 9 use the plain number 4, so change the set and
  // the hand together.
  s.motionSet = 7, s.holdKind = 1, s.left = 1, s.right = WepHandData(8);
  s.fireMotion = s.fireEmptyMotion = 49;
  GunSounds(s, {{0}, {2}});
  s.muzzleBank = 60;
  s.vibration = 7;
  Reload(s, 50, 52, 53, 50, 52, 53);
  ReloadSounds(s, 22, 32, 33);
  Refill(s, 75, 48, 28);
  return s;
}

// No fire motion, muzzle bank or casing is given, so those fields keep GunDef's defaults. The
// reload level changes the motion and the sound but not the refill, which comes at frame 34 on
// each level.
GunDef WepGun10::Def() const {
  GunDef s;
  s.modelSlot = 9, s.textureSlot = 8;
  s.file = "XFile\\Em\\wep\\wep1000.pmd";
  s.idle = 33;
  AimBytes(s, 20, 10, 0);
  s.releaseOnFail = true;
  GunBinds(s, kBindGun10);
  s.motionSet = 12, s.holdKind = 4, s.left = 1, s.right = 2;
  GunSounds(s, {{0, GUN_AT_PART}, {4, GUN_AT_PART}});
  s.vibration = 0;
  s.fireEnds = false;
  Reload(s, 32, 36, 37, 32, 36, 37);
  s.reloadFlags = 0;
  ReloadSounds(s, 2, 32, 33);
  Refill(s, 34, 34, 34);
  return s;
}

GunDef WepGun11::Def() const {
  GunDef s;
  const uint8_t v = GunVariant();
  s.modelSlot = v == 1 ? 6 : v == 2 ? 7 : v == 3 ? 8 : 5;
  // Player kind 3 replaces only the file. The slot, item, sway, muzzle number and refill frames
  // still follow the variant: kind 3 with variant 2 gives wep2900.pmd with model slot 7 and item
  // 50.
  s.file = GunPlayerKind() == 3 ? "XFile\\Em\\wep\\wep2900.pmd"
           : v == 1             ? "XFile\\Em\\wep\\wep1101.pmd"
           : v == 2             ? "XFile\\Em\\wep\\wep1102.pmd"
           : v == 3             ? "XFile\\Em\\wep\\wep1103.pmd"
                                : "XFile\\Em\\wep\\wep1100.pmd";
  // Variants 2 and 3 act as one gun for the item, idle motion, sway and refill frames, but keep
  // separate model slots and files.
  const bool steady = v == 2 || v == 3;
  s.itemId = steady ? 50 : 48;
  s.idle = steady ? 42 : 41, s.emptyIdle = 46;
  s.sway = steady ? kWepSwaySteady : v == 1 ? kSwayGun11Second : kSwayGun11First;
  s.releaseOnFail = true;
  GunBinds(s, kBindGun11);
  s.motionSet = 11, s.holdKind = 1, s.left = 1, s.right = 3;
  s.fireMotion = 38, s.fireEmptyMotion = 44;
  GunSounds(s, {{24}, {21}, {0}});
  // The muzzle number pairs the variants differently from steady: 1 and 3 take number 1, the rest
  // 0. Variant 3 thus has the steady handling of variant 2 with the muzzle number of variant 1.
  s.muzzleBank = 72, s.muzzleNumber = (v == 1 || v == 3) ? 1 : 0;
  s.casingFrame = 0;
  s.casing = GunHandCasing(kGunEjectHandgun, 9, 30, 0);
  s.vibration = 10;
  Reload(s, 40, 49, 50, 39, 47, 48);
  ReloadSounds(s, 2, 2, 2);
  // Variant 3 has no refill frames of its own: it takes variant 2's.
  if (steady)
    Refill(s, 54, 43, 25);
  else
    Refill(s, 40, 33, 19);
  s.refillSound = true;
  return s;
}

// ---- Weapons 2, 4, 6 and 15 ------------------------------------------------------------------------

GunDef WepGun02::Def() const {
  // Every motion number here is weapon 1's plus 2, from idle (53 for 51) to the last empty reload
  // (60 for 58), and so are the two entries bound apart, 87 and 91. Moving one number out of step
  // picks a neighbouring motion.
  GunDef s;
  const uint8_t v = GunVariant();
  s.modelSlot = v == 1 ? 6 : 5;
  s.file = v == 1 ? "XFile\\Em\\wep\\wep0201.pmd" : "XFile\\Em\\wep\\wep0200.pmd";
  s.itemId = v == 1 ? 36 : 35;
  s.body = true;
  s.idle = 53, s.emptyIdle = 58;
  GunBinds(s, kBindGun02);
  s.motionSet = 9, s.holdKind = 1, s.left = 1, s.right = 4;
  s.fireMotion = 51, s.fireEmptyMotion = 56;
  // Variant 1 has a single sound of its own in place of the usual three.
  if (v == 1)
    GunSounds(s, {{24}});
  else
    GunSounds(s, {{0}, {1}, {2}});
  // True for variant 0 alone, whereas the muzzle number below is 1 for any nonzero variant.
  s.noise = v == 0;
  s.muzzleBank = 57, s.muzzleNumber = v != 0 ? 1 : 0;
  s.casingFrame = 0;
  s.casing = GunHandCasing(kGunEjectHandgun, 7, 30, 2);
  s.vibration = 0;
  Reload(s, 55, 61, 62, 52, 59, 60);
  ReloadSounds(s, 22, 32, 33);
  Refill(s, 31, 26, 17);
  return s;
}

// Both variants keep weapon 1's idle and reload motions and the same item. The second differs in
// its model, its muzzle number and its two fire motions, 52 and 55 in place of 49 and 54.
GunDef WepGun04::Def() const {
  GunDef s;
  const bool second = GunVariant() == 1;
  s.modelSlot = second ? 6 : 5;
  s.file = second ? "XFile\\Em\\wep\\wep0401.pmd" : "XFile\\Em\\wep\\wep0400.pmd";
  s.itemId = 39;
  s.volumeSize = 0.0f;
  s.idle = 51, s.emptyIdle = 56;
  GunBinds(s, kBindHandgun);
  s.motionSet = 9, s.holdKind = 1, s.left = 1, s.right = 4;
  s.fireMotion = second ? 52 : 49, s.fireEmptyMotion = second ? 55 : 54;
  GunSounds(s, {{2}, {4}, {0}});
  s.muzzleBank = 59, s.muzzleNumber = second ? 1 : 0;
  s.casingFrame = 0;
  s.casing = GunHandCasing(kGunEjectHandgun, 7, 30, 2);
  s.vibration = 0;
  Reload(s, 53, 59, 60, 50, 57, 58);
  ReloadSounds(s, 22, 32, 33);
  Refill(s, 32, 27, 17);
  return s;
}

GunDef WepGun06::Def() const {
  GunDef s;
  const bool second = GunVariant() == 1;
  s.modelSlot = second ? 6 : 5;
  s.file = second ? "XFile\\Em\\wep\\wep0601.pmd" : "XFile\\Em\\wep\\wep0600.pmd";
  s.itemId = 42;
  // Only the loaded idle motion depends on the variant; once empty, both models use 57.
  s.idle = second ? 56 : 51, s.emptyIdle = 57;
  GunBinds(s, kBindHandgun);
  s.motionSet = 7, s.holdKind = 1, s.left = 1, s.right = WepHandData(8);
  s.fireMotion = 49, s.fireEmptyMotion = 52;
  GunSounds(s, {{2}, {0}});
  s.muzzleBank = 61;
  s.casingFrame = 0;
  s.casing = GunHandCasing(kGunEjectSide, 7, 30, 2);
  s.vibration = 0;
  s.fireEnds = false;
  Reload(s, 53, 60, 61, 50, 58, 59);
  ReloadSounds(s, 22, 32, 33);
  Refill(s, 44, 37, 22);
  return s;
}

GunDef WepGun15::Def() const {
  GunDef s;
  s.file = "XFile\\Em\\wep\\wep1500.pmd";
  s.idle = 51;
  GunBinds(s, kBindHandgun);
  s.motionSet = 7, s.holdKind = 1, s.left = 1, s.right = WepHandData(8);
  s.fireMotion = s.fireEmptyMotion = 49;
  GunSounds(s, {{0}, {2}, {4}});
  s.muzzleBank = 76;
  s.vibration = 7;
  s.fireEnds = false;
  // Levels index the triple directly, so level 1 plays 53 and level 2 plays 52, with or without
  // rounds left.
  Reload(s, 50, 53, 52, 50, 53, 52);
  ReloadSounds(s, 22, 32, 24);
  Refill(s, 34, 34, 34);
  return s;
}

// ---- Weapons 7, 8, 9, 12 and 17 -----------------------------------------------------------------------

GunDef WepGun07::Def() const {
  GunDef s;
  s.modelSlot = 4, s.textureSlot = 5;
  s.file = "XFile\\Em\\wep\\wep0700.pmd";
  s.itemId = 44;
  s.idle = 48;
  GunBinds(s, kBindGun07);
  s.motionSet = 6, s.holdKind = 2, s.left = 1, s.right = 2;
  s.fireMotion = 47, s.fireEmptyMotion = 49;
  GunSounds(s, {{0}});
  s.muzzleBank = 62;
  s.vibration = 0;
  // The casing leaves at frame 20 of the fire motion, not at frame 0 as with the handguns, and has
  // its own sound placed at the part.
  s.casingFrame = 20;
  s.casingSound = GunSound{2, GUN_AT_PART};
  s.casing = GunHandCasing(kGunEjectShotgun, 7, 40, 7);
  Reload(s, 42, 44, 46, 42, 44, 46);
  s.reloadFlags = 0;
  ReloadSounds(s, 7, 32, 33);
  Refill(s, 30, 26, 17);
  // The cue comes well after the cartridges go in: frames 66, 57 and 40 against refills at 30, 26
  // and 17. Retiming a reload motion means moving both sets.
  GunLevels(s.cues[0].frame, 66.0f, 57.0f, 40.0f);
  // The type is spelled out because the bare literals are ints while the array holds int16_t; the
  // float call above needs no such help.
  GunLevels<int16_t>(s.cues[0].sound, 2, 2, 2);
  s.reloadEnds = true;
  return s;
}

GunDef WepGun08::Def() const {
  GunDef s;
  s.modelSlot = 4, s.textureSlot = 5;
  s.file = "XFile\\Em\\wep\\wep0800.pmd";
  s.itemId = 45;
  s.idle = 48;
  GunBinds(s, kBindGun08);
  s.motionSet = 6, s.holdKind = 1, s.left = 1, s.right = WepHandData(WepPlayerSlot(24));
  s.fireMotion = s.fireEmptyMotion = 47;
  GunSounds(s, {{0}, {4}});
  s.muzzleBank = 63;
  s.vibration = 0;
  s.casingFrame = 21;
  // The whole casing is assigned here, so the velocity and spread must be set afterwards or they
  // would be overwritten.
  s.casing = GunHandCasing(Vec4{-163.31f, -6.87f, 83.13f, 1.0f}, 7, 40, 7);
  s.casing.velocity = Vec4{3.0f, 30.0f, 20.0f, 0.0f};
  s.casing.spread = Vec4{3.0f, 5.0f, 5.0f, 0.0f};
  s.fireEnds = false;
  Reload(s, 42, 44, 46, 42, 44, 46);
  ReloadSounds(s, 2, 32, 33);
  Refill(s, 35, 35, 35);
  return s;
}

GunDef WepGun09::Def() const {
  GunDef s;
  s.modelSlot = 9, s.textureSlot = 8;
  s.file = "XFile\\Em\\wep\\wep0900.pmd";
  s.itemId = 46;
  s.idle = 34;
  s.releaseOnFail = true;
  GunBinds(s, kBindGun09);
  s.motionSet = 12, s.holdKind = 6, s.left = 1, s.right = 2;
  s.handsInSetupOwner = true;
  s.fireMotion = s.fireEmptyMotion = 32;
  GunSounds(s, {{4, GUN_AT_PART}});
  s.casingFrame = 14;
  // Filled in field by field instead of through GunHandCasing, because this casing is placed
  // relative to the weapon's part 1 and uses model and texture slots of its own.
  s.casing.weaponFrame = true, s.casing.part = 1;
  s.casing.point = Vec4{-240.0f, -20.0f, 70.0f, 1.0f};
  s.casing.modelSlot = 10, s.casing.textureSlot = 11;
  s.casing.lifetime = 40, s.casing.modelChoice = 3;
  Reload(s, 33, 36, 37, 33, 36, 37);
  s.reloadFlags = 0;
  ReloadSounds(s, 2, 32, 33);
  Refill(s, 10, 10, 10);
  return s;
}

// The flag is added only once the common load has succeeded; on failure the result is passed on
// and this method leaves the flags as they are.
bool WepGun09::Load(PlayerBase* owner) {
  if (!CartridgeGun::Load(owner)) return false;
  flags |= WEP_OBJECT_FIXED_BOUND;
  return true;
}

// Puts the motion back to normal speed as firing starts, so a rate left by an earlier motion does
// not carry into the shot.
void WepGun09::FireStarted() { motion.speed = 1.0f; }

// Shows the muzzle effect during the reload, at the refill frame, which Def sets to 10 on each
// level. The test comes before the common step, so it sees the motion as it stood before that step
// did its work.
void WepGun09::ReloadFrame(const GunDef& s, int level) {
  if (Passed(s.refill[level])) WepMuzzleEffect(this, 64, 0);
  CartridgeGun::ReloadFrame(s, level);
}

GunDef WepGun12::Def() const {
  GunDef s;
  s.file = GunCostume() == 4 ? "XFile\\Em\\wep\\wep4900.pmd" : "XFile\\Em\\wep\\wep1200.pmd";
  s.itemId = 52;
  s.idle = 40;
  GunBinds(s, kBindGun12);
  // The second table is kept as a pointer and a count, which stay valid after the GunDef is
  // returned by value because both tables have static storage. The same setting also turns off
  // reloading in StateReload.
  if (GunCostumeSettingSpecial())
    s.binds2 = kBindGun12Voiced, s.bindCount2 = std::size(kBindGun12Voiced);
  else
    s.binds2 = kBindGun12Plain, s.bindCount2 = std::size(kBindGun12Plain);
  s.handsInSetupOwner = true;
  s.motionSet = 11, s.holdKind = 4, s.left = 1, s.right = 2;
  // Must follow the line above, whose values it replaces. The comma keeps both assignments under
  // the if: kind 2 with costume 3 gets set 58 and hand 8, kind 2 otherwise set 11 and hand 8, and
  // other kinds keep 11 and 2.
  if (GunPlayerKind() == 2) s.motionSet = GunCostume() == 3 ? 58 : 11, s.right = 8;
  s.fireMotion = 38, s.fireEmptyMotion = 41;
  GunSounds(s, {{0, GUN_AT_PART}, {21}});
  s.muzzleBank = 73, s.muzzleGroup = 0, s.muzzleTagged = true;
  s.casingFrame = 0;
  s.casing = GunHandCasing(kGunEjectAuto, 9, 40, 0);
  s.vibration = 10;
  s.fireEnds = false;
  Reload(s, 39, 42, 43, 39, 42, 43);
  ReloadSounds(s, 2, 32, 33);
  Refill(s, 40, 34, 28);
  return s;
}

bool WepGun12::Load(PlayerBase* owner) {
  // Cleared before the common load, so that PutAway finds -1, meaning no stream, even if loading
  // fails.
  streamHandle = -1;
  return CartridgeGun::Load(owner);
}

// With the special costume setting this state does nothing at all, so the gun never enters the
// common reload from here.
void WepGun12::StateReload() {
  if (!GunCostumeSettingSpecial()) CartridgeGun::StateReload();
}

// After the common work, undoes what belongs to the special costume setting. Part 69 exists only
// in a model with at least 70 parts, so smaller models leave early, before the stream is looked
// at.
void WepGun12::PutAway() {
  CartridgeGun::PutAway();
  PlayerBase* p = OwnerPlayer();
  enum : int { kCostumePart = 69 };
  if (!GunCostumeSettingSpecial() || !p || p->partCount <= kCostumePart) return;
  // The stream is stopped only if the player's routine is still at 4, but the handle is forgotten
  // either way, so a second call cannot stop it again.
  if (g_SystemWork->game.weaponId == 12 && streamHandle != -1) {
    if (p->routine[2] == 4) EvtBgmStop(streamHandle);
    streamHandle = -1;
  }
  // Puts the costume part back at a fixed place with no rotation, whether or not a stream was
  // playing.
  if (ModelPart* part = ModelGetJoint(p, kCostumePart)) {
    part->position = Vec4{0.0f, 112.07f, 36.29f, 1.0f};
    part->rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  }
}

GunDef WepGun17::Def() const {
  GunDef s;
  s.file = "XFile\\Em\\wep\\wep1700.pmd";
  s.itemId = 3;
  s.idle = 53, s.emptyIdle = 55;
  s.sway = kWepSwaySteady;
  GunBinds(s, kBindGun17);
  s.motionSet = 8, s.holdKind = 1, s.left = 1, s.right = 4;
  s.fireMotion = 52, s.fireEmptyMotion = 54;
  GunSounds(s, {{0}});
  s.muzzleBank = 78;
  s.casingFrame = 0;
  s.casing = GunHandCasing(kGunEjectHandgun, 6, 30, 2);
  s.vibration = 10;
  s.fireEnds = false;
  Reload(s, 37, 42, 43, 36, 39, 40);
  ReloadSounds(s, 22, 32, 33);
  Refill(s, 32, 27, 19);
  return s;
}

// As with weapon 3, the raise motion lives here and not in Def.
void WepGun17::StateRaise() { MotionState(56); }
