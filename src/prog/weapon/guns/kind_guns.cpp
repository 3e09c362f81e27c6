// The cartridge guns of player kinds 2 and 5 (and of wep33 and wep27 for the main player).
#include <iterator>

#include "prog/weapon/guns/guns.h"

namespace {

// MachineGun picks among these: steady for variants 2 and 3, second for variant 1, first for the
// others.
constexpr float kSwayMachineFirst[4] = {0.122173f, 0.0366519f, 0.00349904f, 0.00349904f};
constexpr float kSwayMachineSecond[4] = {0.0700052f, 0.0349415f, 0.00349904f, 0.00349904f};
constexpr float kSwayMachineSteady[4] = {0.0200015f, 0.00998328f, 0.00249931f, 0.00249931f};

// The handguns' binding (entry 61 from player slot 92, or 93 for wep38's), and the same with the
// entries wep54 leaves empty.
#define HANDGUN_BINDS(p61)                                                                                           \
  {0, 10}, {1, 11}, {2, 16}, {3, 17}, {6, 20}, {7, 21}, {8, 18}, {9, 19}, {10, 18}, {11, 22}, {12, 23}, {13, 12},    \
      {14, 13}, {15, 14}, {16, 15}, {57, 24}, {58, 25}, {61, p61}, {63, 28}, {64, 29}, {65, 26}, {66, 27}, {87, 48}, \
      {91, 47}, {93, 30}, {                                                                                          \
    94, 31                                                                                                           \
  }
// The macro keeps the two handgun tables alike except for entry 61, which is 0x105D (player entry
// 93) here and 0x105C (player entry 92) in the next table.
constexpr WepEntryBind kBindWep38[] = {HANDGUN_BINDS(WepPlayerSlot(93))};
constexpr WepEntryBind kBindWep44[] = {HANDGUN_BINDS(kWepBindP92)};
#undef HANDGUN_BINDS
// Meant as the second list: SetupOwner binds it after the main one, so it empties entries the main
// list has just filled.
constexpr WepEntryBind kClearSecondHand[] = {{57, WEP_BIND_CLEAR}, {58, WEP_BIND_CLEAR}, {61, WEP_BIND_CLEAR},
                                             {63, WEP_BIND_CLEAR}, {64, WEP_BIND_CLEAR}, {65, WEP_BIND_CLEAR},
                                             {66, WEP_BIND_CLEAR}};
// Several entries may share a slot: 2, 4 and 5 use slot 15, while 6, 18 and 19 use slot 19.
// Entries 59 and 60 are cleared outright.
constexpr WepEntryBind kBindShotgun[] = {{0, 9},
                                         {1, 10},
                                         {2, 15},
                                         {3, 16},
                                         {4, 15},
                                         {5, 15},
                                         {6, 19},
                                         {7, 20},
                                         {8, 17},
                                         {9, 18},
                                         {10, 17},
                                         {11, 21},
                                         {12, 22},
                                         {13, 11},
                                         {14, 12},
                                         {15, 13},
                                         {16, 14},
                                         {18, 19},
                                         {19, 19},
                                         {57, 37},
                                         {58, 38},
                                         {59, WEP_BIND_CLEAR},
                                         {60, WEP_BIND_CLEAR},
                                         {61, kWepBindP92},
                                         {63, 35},
                                         {64, 36},
                                         {65, 39},
                                         {66, 40},
                                         {87, 64},
                                         {91, 63},
                                         {93, 27},
                                         {94, 28}};
// Entries not listed, such as 1, 10, 93 and 94, are not touched and keep whatever the owner's
// table held.
constexpr WepEntryBind kBindRifle[] = {{0, 13},  {2, 16},  {3, 40},  {6, 18},           {7, 42},  {8, 17},
                                       {9, 41},  {11, 23}, {12, 43}, {13, 14},          {14, 38}, {15, 15},
                                       {16, 39}, {57, 57}, {58, 58}, {61, kWepBindP92}, {63, 55}, {64, 56},
                                       {65, 59}, {66, 60}, {87, 31}, {91, 30}};
// Covers the same entries as the rifle table, with slots numbered for the machine guns' packages.
constexpr WepEntryBind kBindMachine[] = {{0, 12},  {2, 17},  {3, 18},  {6, 21},           {7, 22},  {8, 19},
                                         {9, 20},  {11, 23}, {12, 24}, {13, 13},          {14, 14}, {15, 15},
                                         {16, 16}, {57, 53}, {58, 54}, {61, kWepBindP92}, {63, 51}, {64, 52},
                                         {65, 55}, {66, 56}, {87, 37}, {91, 36}};
// Uses the machine guns' slots for the entries they share, but clears 1, 93 and 94 instead of
// leaving them as they were. Entries 57 to 66 are left to the second list.
constexpr WepEntryBind kBindAuto[] = {{0, 12},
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
                                      {87, 37}};

// Takes the definition's only second list, so a gun that calls this cannot add another one there.
void ClearSecondHand(GunDef& s) {
  s.binds2 = kClearSecondHand;
  s.bindCount2 = std::size(kClearSecondHand);
}
// The motion set of the costume (3, then 1, then the others).
int32_t ByCostume(int32_t costume3, int32_t costume1, int32_t other) {
  const uint8_t c = GunCostume();
  // ByCostume(70, 69, 9) gives 70 for costume 3, 69 for costume 1 and 9 for costumes such as 0 or
  // 2.
  return c == 3 ? costume3 : c == 1 ? costume1 : other;
}
constexpr Vec4 kOffsetHandgun{22.5f, 0.0f, -5.0f, 1.0f};

// The 8.121 model set-up: mesh and texture slots, the file, the offset on the owner's joint 10, the
// volume on part 0.
void Model(GunDef& s, uint16_t mesh, uint16_t texture, const char* file, Vec4 offset) {
  s.modelSlot = mesh, s.textureSlot = texture;
  s.file = file;
  s.attachOffset = offset;
  // Replaces the default of part 1, so Load measures the volume on part 0.
  s.volumePart = 0;
}

// The two shotguns: the fire motion, shell and pump sound at frame 20, the reload played once.
GunDef Shotgun(const char* file) {
  // A base to be completed: the motion set, the right hand, the reload sounds and the cues are
  // left to the two callers.
  GunDef s;
  Model(s, 4, 5, file, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  s.idle = 48;
  GunBinds(s, kBindShotgun);
  s.holdKind = 2, s.left = 1;
  s.fireMotion = 47, s.fireEmptyMotion = 49;
  GunSounds(s, {{0}});
  s.vibration = 0;
  s.muzzleBank = 62;
  // The shell waits for frame 20 of the fire motion, and StateFire asks for casingSound in the
  // same call, so the two stay together.
  s.casingFrame = 20;
  s.casingSound = GunSound{2, GUN_AT_PART};
  s.casing = GunHandCasing(kGunEjectShotgun, 7, 40, 7);
  // Both tables hold the same slots, so the reload looks alike whether or not shots are left; only
  // the level changes it.
  GunLevels<uint16_t>(s.reloadMotion, 42, 44, 46);
  GunLevels<uint16_t>(s.reloadEmptyMotion, 42, 44, 46);
  s.reloadFlags = 0;
  // Higher levels refill sooner: frame 30 at level 0, 26 at level 1 and 17 at level 2.
  GunLevels(s.refill, 30.0f, 26.0f, 17.0f);
  // StateReload itself goes back to state 0 when the motion stops running, unlike for guns that
  // keep the default.
  s.reloadEnds = true;
  return s;
}

// The two rifles: no fire motion of their own, never over by themselves.
GunDef Rifle(uint16_t mesh, const char* file, Vec4 offset) {
  // The fire motions, muzzle bank and casing frame keep their defaults, so StateFire clears the
  // gun's motion, spawns no muzzle effect and ejects no casing.
  GunDef s;
  Model(s, mesh, 8, file, offset);
  s.idle = 33;
  // If the model cannot be bound, Load hands the object back to the pool before returning false.
  s.releaseOnFail = true;
  GunBinds(s, kBindRifle);
  s.left = 1, s.right = 2;
  GunSounds(s, {{0, GUN_AT_PART}, {4, GUN_AT_PART}});
  s.vibration = 0;
  // The reload keeps its default of not ending as well, so neither state returns to 0 through
  // StateFire or StateReload.
  s.fireEnds = false;
  s.reloadFlags = 0;
  GunLevels(s.refill, 34.0f, 34.0f, 34.0f);
  return s;
}

// The two machine guns (wep39's and wep27's): variants 1 and 3 silenced.
GunDef MachineGun(const char* file, Vec4 offset) {
  GunDef s;
  const uint8_t v = GunVariant();
  // The two traits overlap: variant 1 is only silenced, variant 2 only steady, variant 3 both, and
  // variant 0 neither.
  const bool silenced = v == 1 || v == 3, steady = v == 2 || v == 3;
  Model(s, 5, 4, file, offset);
  s.idle = steady ? 42 : 41, s.emptyIdle = 46;
  // Steady is tested first, so variant 3 gets the steady sway although it is silenced like variant
  // 1.
  s.sway = steady ? kSwayMachineSteady : v == 1 ? kSwayMachineSecond : kSwayMachineFirst;
  s.releaseOnFail = true;
  GunBinds(s, kBindMachine);
  // Variant 0 fires with slot 38, or 44 when no shots are left; variant 1 uses 43 and 45.
  s.fireMotion = silenced ? 43 : 38, s.fireEmptyMotion = silenced ? 45 : 44;
  // When false, StateFire does not raise the shot-noise flag, so this must stay in step with the
  // silenced motions and sounds.
  s.noise = !silenced;
  s.vibration = 10;
  s.muzzleBank = 72, s.muzzleNumber = silenced ? 1 : 0;
  s.casingFrame = 0;
  // Model slot 9 implies texture slot 10; the casing leaves from the owner's joint 10 on the first
  // frame of fire.
  s.casing = GunHandCasing(kGunEjectHandgun, 9, 30, 0);
  GunLevels<int16_t>(s.reloadSound, 2, 2, 2);
  // ReloadFrame asks for sound 4 just before it refills, on top of sound 2 at the start of the
  // reload.
  s.refillSound = true;
  return s;
}

}  // namespace

GunDef Wep38Handgun::Def() const {
  GunDef s;
  const uint8_t v = GunVariant();
  Model(s, 5, 4, "XFile\\Em\\wep\\wep3800.pmd", kOffsetHandgun);
  // The only definition here that asks for a collision body; Load sets it up with the default push
  // of 100 and then clears its on flag.
  s.body = true;
  s.idle = 53, s.emptyIdle = 58;
  GunBinds(s, kBindWep38);
  s.motionSet = ByCostume(70, 69, 9), s.holdKind = 1, s.left = 1, s.right = 4;
  s.fireMotion = 51, s.fireEmptyMotion = 56;
  // Variant 1 fills all seven fire sounds, each at the first part's position. GunSounds would drop
  // an eighth, so another sound needs a larger GUN_FIRE_SOUNDS.
  if (v == 1)
    GunSounds(s, {{21, GUN_AT_PART},
                  {26, GUN_AT_PART},
                  {28, GUN_AT_PART},
                  {25, GUN_AT_PART},
                  {27, GUN_AT_PART},
                  {29, GUN_AT_PART},
                  {24, GUN_AT_PART}});
  else
    GunSounds(s, {{0}, {2}});
  // Variant 1 leaves the shot-noise flag unset, in line with its separate set of fire sounds.
  s.noise = v != 1;
  s.vibration = 0;
  // The variant doubles as the effect number in bank 56: variant 0 spawns number 0 and variant 1
  // number 1. From variant 2 on the bank stays -1 and no effect is spawned.
  if (v <= 1) s.muzzleBank = 56, s.muzzleNumber = v;
  s.casingFrame = 0;
  s.casing = GunHandCasing(kGunEjectHandgun, 7, 30, 2);
  GunLevels<uint16_t>(s.reloadMotion, 60, 60, 60);
  // Only level 1 has a separate empty reload, slot 59; the other levels use slot 60 with or
  // without shots.
  GunLevels<uint16_t>(s.reloadEmptyMotion, 60, 59, 60);
  GunLevels<int16_t>(s.reloadSound, 22, 32, 33);
  GunLevels(s.refill, 31.0f, 26.0f, 17.0f);
  return s;
}

GunDef Wep54Handgun::Def() const {
  GunDef s;
  // Variant 1 changes the idle-independent parts only: the fire motions and the muzzle effect
  // number. All other variants share the first set.
  const bool second = GunVariant() == 1;
  Model(s, 5, 4, "XFile\\Em\\wep\\wep5400.pmd", kOffsetHandgun);
  s.idle = 51, s.emptyIdle = 56;
  GunBinds(s, kBindWep44);
  // Undoes part of the table bound just above: entry 61, for instance, first receives player entry
  // 92 and is then cleared.
  ClearSecondHand(s);
  s.motionSet = ByCostume(62, 61, 9), s.holdKind = 1, s.left = 1, s.right = 4;
  s.fireMotion = second ? 52 : 49, s.fireEmptyMotion = second ? 55 : 54;
  GunSounds(s, {{2}, {4}, {0}});
  s.vibration = 0;
  s.muzzleBank = 59, s.muzzleNumber = second ? 1 : 0;
  s.casingFrame = 0;
  s.casing = GunHandCasing(kGunEjectHandgun, 7, 30, 2);
  // Motion depends on both level and shots: level 2 plays slot 60 with shots left and slot 58
  // without.
  GunLevels<uint16_t>(s.reloadMotion, 53, 59, 60);
  GunLevels<uint16_t>(s.reloadEmptyMotion, 50, 57, 58);
  GunLevels<int16_t>(s.reloadSound, 22, 32, 33);
  GunLevels(s.refill, 32.0f, 27.0f, 17.0f);
  return s;
}

GunDef Wep44Handgun::Def() const {
  GunDef s;
  Model(s, 5, 4, "XFile\\Em\\wep\\wep0600.pmd", Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  s.idle = 51, s.emptyIdle = 57;
  GunBinds(s, kBindWep44);
  // The motion set is fixed at 7, so the costume has no effect on this gun, unlike the other two
  // handguns.
  s.motionSet = 7, s.holdKind = 1, s.left = 1, s.right = 4;
  s.fireMotion = 49, s.fireEmptyMotion = 52;
  GunSounds(s, {{2}, {0}});
  s.vibration = 0;
  s.muzzleBank = 61;
  s.casingFrame = 0;
  // Ejects from the side point, with model slot 62 and therefore texture slot 63.
  s.casing = GunHandCasing(kGunEjectSide, 62, 30, 2);
  // The fire state outlasts its motion, so whatever wrote state 3 also has to move the gun out of
  // it.
  s.fireEnds = false;
  GunLevels<uint16_t>(s.reloadMotion, 53, 60, 61);
  GunLevels<uint16_t>(s.reloadEmptyMotion, 50, 58, 59);
  GunLevels<int16_t>(s.reloadSound, 22, 32, 33);
  GunLevels(s.refill, 44.0f, 37.0f, 22.0f);
  return s;
}

GunDef Wep33Shotgun::Def() const {
  GunDef s = Shotgun("XFile\\Em\\wep\\wep3300.pmd");
  s.motionSet = 6, s.right = 2;
  GunLevels<int16_t>(s.reloadSound, 7, 7, 7);
  // Sound 2 follows the refill at each level: at level 0 the magazine fills at frame 30 and the
  // sound comes at frame 66.
  GunLevels(s.cues[0].frame, 66.0f, 60.0f, 40.0f);
  GunLevels<int16_t>(s.cues[0].sound, 2, 2, 2);
  return s;
}

GunDef Wep48Shotgun::Def() const {
  GunDef s = Shotgun("XFile\\Em\\wep\\wep4800.pmd");
  ClearSecondHand(s);
  // Only costume 3 has its own motion set, 52; costume 1 shares 6 with the rest.
  s.motionSet = ByCostume(52, 6, 6), s.right = 5;
  // reloadSound stays at -1, so the reload starts without a sound. These two cues ask for it at
  // frames 20 and 36 instead, and keep makes stateSound follow the later handle.
  for (int i = 0; i < 2; ++i) {
    const float at = i == 0 ? 20.0f : 36.0f;
    GunLevels(s.cues[i].frame, at, at, at);
    GunLevels<int16_t>(s.cues[i].sound, 7, 32, 33);
    s.cues[i].keep = true;
  }
  // The third cue does not set keep, so stateSound still holds the handle from the loop's cues.
  GunLevels(s.cues[2].frame, 59.0f, 57.0f, 40.0f);
  GunLevels<int16_t>(s.cues[2].sound, 2, 2, 2);
  return s;
}

GunDef Wep40Rifle::Def() const {
  const bool first = GunVariant() == 0;
  // Mesh slot and file must change together: variant 0 pairs slot 9 with wep4000, the others slot
  // 10 with wep4001. The texture slot is 8 in both cases.
  GunDef s = Rifle(first ? 9 : 10, first ? "XFile\\Em\\wep\\wep4000.pmd" : "XFile\\Em\\wep\\wep4001.pmd",
                    Vec4{0.5f, -5.0f, -3.0f, 1.0f});
  s.motionSet = ByCostume(62, 61, 12), s.holdKind = 6;
  // Motion, sound and the refill at frame 34 are equal at all three levels, so the reload level
  // makes no difference to this rifle.
  GunLevels<uint16_t>(s.reloadMotion, 36, 36, 36);
  GunLevels<uint16_t>(s.reloadEmptyMotion, 36, 36, 36);
  GunLevels<int16_t>(s.reloadSound, 32, 32, 32);
  return s;
}

GunDef Wep47Rifle::Def() const {
  GunDef s = Rifle(9, "XFile\\Em\\wep\\wep1000.pmd", Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  s.motionSet = 12, s.holdKind = 4;
  // Each level has its own motion, but the refill frame remains the 34 that Rifle set for all of
  // them.
  GunLevels<uint16_t>(s.reloadMotion, 36, 32, 37);
  GunLevels<uint16_t>(s.reloadEmptyMotion, 36, 32, 37);
  GunLevels<int16_t>(s.reloadSound, 2, 32, 33);
  return s;
}

GunDef Wep39MachineGun::Def() const {
  GunDef s = MachineGun("XFile\\Em\\wep\\wep3900.pmd", Vec4{35.0f, -25.0f, 4.0f, 1.0f});
  const uint8_t v = GunVariant();
  // Worked out again because MachineGun does not return it; the test must match the one there, or
  // sounds and motions would disagree.
  const bool silenced = v == 1 || v == 3;
  s.motionSet = ByCostume(58, 57, 11), s.holdKind = 3, s.left = 1, s.right = 1;
  // The cast is required: narrowing a run-time int to int16_t inside braces does not compile.
  // Sound 21 goes with either first sound.
  GunSounds(s, {{static_cast<int16_t>(silenced ? 24 : 0)}, {21}});
  GunLevels<uint16_t>(s.reloadMotion, 49, 49, 49);
  GunLevels<uint16_t>(s.reloadEmptyMotion, 47, 47, 47);
  // The motion is the same at each level, but the refill comes earlier in it: frame 40, then 33,
  // then 19.
  GunLevels(s.refill, 40.0f, 33.0f, 19.0f);
  return s;
}

GunDef Wep27MachineGun::Def() const {
  GunDef s = MachineGun("XFile\\Em\\wep\\wep2700.pmd", Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  const uint8_t v = GunVariant();
  // Here sound 21 belongs to the silenced variants only, whereas wep39 asks for it in every
  // variant.
  if (v == 1 || v == 3)
    GunSounds(s, {{24}, {21}});
  else
    GunSounds(s, {{0}});
  s.motionSet = 11, s.holdKind = 2, s.left = 1, s.right = 2;
  // SetupOwner sets the motion set and hands itself, and SetupOwnerMotions does nothing for this
  // gun.
  s.handsInSetupOwner = true;
  GunLevels<uint16_t>(s.reloadMotion, 40, 49, 50);
  GunLevels<uint16_t>(s.reloadEmptyMotion, 39, 47, 48);
  // Variants 0 and 1 refill at frame 40, later ones at 52. The level changes the motion but not
  // this frame.
  const float refill = v >= 2 ? 52.0f : 40.0f;
  GunLevels(s.refill, refill, refill, refill);
  return s;
}

GunDef Wep49AutoGun::Def() const {
  GunDef s;
  Model(s, 5, 4, "XFile\\Em\\wep\\wep4900.pmd", Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  s.idle = 40;
  GunBinds(s, kBindAuto);
  // kBindAuto has no entries from 57 to 66, so this list clears seven of them without overriding
  // anything bound before it.
  ClearSecondHand(s);
  s.motionSet = ByCostume(58, 57, 11), s.holdKind = 4, s.left = 1, s.right = 8;
  s.handsInSetupOwner = true;
  s.fireMotion = 38, s.fireEmptyMotion = 41;
  GunSounds(s, {{0, GUN_AT_PART}, {21}});
  s.vibration = 10;
  // Group 0 replaces the default 10, and tagging makes WepMuzzleEffect pass the weapon pointer
  // along with the spawn.
  s.muzzleBank = 73, s.muzzleGroup = 0, s.muzzleTagged = true;
  s.casingFrame = 0;
  s.casing = GunHandCasing(kGunEjectAuto, 9, 40, 0);
  // The fire state does not end with its motion, so it holds until state is changed from
  // elsewhere.
  s.fireEnds = false;
  // AmmoQuery returns false for this class, yet the reload data are complete, so StateReload still
  // works if state 5 is set another way.
  GunLevels<uint16_t>(s.reloadMotion, 39, 42, 43);
  GunLevels<uint16_t>(s.reloadEmptyMotion, 39, 42, 43);
  GunLevels<int16_t>(s.reloadSound, 2, 32, 33);
  GunLevels(s.refill, 40.0f, 34.0f, 28.0f);
  return s;
}
