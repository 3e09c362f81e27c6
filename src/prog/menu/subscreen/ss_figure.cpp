/*
 * Works out which data, textures, drawing models and pose make up a figure, then binds them to
 * models. SsCharacterModelSetup reads the equipped item, gets a plan from SsFigurePlanFor,
 * collects the packs, releases the three models and lets Apply bind the plan through Bind and
 * Pose. The communicator faces take a shorter path: a plan of body parts goes through BuildFace to
 * the same Bind. A plan holds only slot numbers and paths, so a table row fits only the data file
 * that SsWeaponDataName names for that weapon. The playing poses and the shown flags are kept in
 * globals.
 */
#include "prog/menu/subscreen/ss_figure.h"

#include <cstdio>
#include <cstring>

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"

namespace {

// Throwables share one weapon data file per scenario kind.
constexpr uint8_t kThrowables[] = {19, 22, 23, 25, 31, 32};
// Both weapon builders test this before they search their tables. These numbers have no row there,
// so without the test a throwable would be built from the fallback row.
bool Throwable(int n) {
  for (uint8_t t : kThrowables)
    if (t == n) return true;
  return false;
}

// Kind and number are matched together: number 0 is file 34 for kind 2 but file 37 for kind 5.
struct FileRow {
  uint8_t kind, number, file;
};
// The exceptions of every kind (kind 0: a number of its own file unless listed; other kinds: only
// the listed numbers and the throwables have a file).
constexpr FileRow kFiles[] = {
    {0, 29, 10}, {0, 46, 51},
    {2, 0, 34}, {2, 1, 38}, {2, 4, 54}, {2, 7, 48}, {2, 10, 40}, {2, 11, 39}, {2, 12, 49}, {2, 48, 50},
    {3, 0, 35}, {3, 11, 29},
    {4, 0, 36}, {4, 28, 28},
    {5, 0, 37}, {5, 2, 43}, {5, 6, 44}, {5, 10, 47},
};
// The index is the scenario kind, so it must be checked to be at most 5 first. The 0 at kind 1 is
// a filler that SsWeaponDataName skips, because file 0 is a real one, used by kind 0.
constexpr uint8_t kThrowableFiles[6] = {19, 0, 30, 41, 42, 45};  // by kind; kind 1 has none
// Weapon 12 changes with costume 4 in two places: data file 55 here and the wep4900 drawing model
// in WeaponMain. Keep the two in step.
constexpr uint8_t kCostumeWeapon = 12, kCostumeWeaponFile = 55, kDefaultFile = 2;

// ---- Plan building ----------------------------------------------------------------------------------

constexpr SsFigureSlot Pl(uint16_t n) { return {SS_PACK_PLAYER, n}; }
constexpr SsFigureSlot Wp(uint16_t n) { return {SS_PACK_WEAPON, n}; }
// Used only for the pose of kind 1, which holds no weapon and has no weapon data file to take a
// pose from.
constexpr SsFigureSlot Cm(uint16_t n) { return {SS_PACK_COMMON, n}; }
constexpr SsFigureSlot Tm(uint16_t n) { return {SS_PACK_TERM, n}; }

// The drawing model's path of a file stem: "plXX..." in its folder of XFile\Em, "rh"/"lh" hand files
// in the costume's hand folder, "wep", "bal", "obm" and "tel" files in theirs; a full path as it is.
void PathOf(const char* stem, bool costume4, char* out) {
  // An empty path is a valid result: Bind then binds the part's data and textures without
  // attaching a drawing model.
  if (!stem || !*stem) {
    out[0] = '\0';
    return;
  }
  // Tested before the prefixes, so a full path keeps its own folder whatever it begins with. Each
  // branch writes up to SS_FIGURE_FILE bytes, so the out buffer must be that large.
  if (std::strchr(stem, '\\')) {
    std::snprintf(out, SS_FIGURE_FILE, "%s", stem);
  } else if (std::strncmp(stem, "rh", 2) == 0 || std::strncmp(stem, "lh", 2) == 0) {
    // Only the bare hand stems of kind 0 come here. A stem such as "pl01rh00" starts with "pl" and
    // takes the next branch.
    std::snprintf(out, SS_FIGURE_FILE, "XFile\\Em\\%s\\%s.pmd", costume4 ? "pl19" : "pl00", stem);
  } else if (std::strncmp(stem, "pl", 2) == 0) {
    // The first four characters are the folder: "pl0b0a" becomes XFile\Em\pl0b\pl0b0a.pmd.
    std::snprintf(out, SS_FIGURE_FILE, "XFile\\Em\\%.4s\\%s.pmd", stem, stem);
  } else if (std::strncmp(stem, "obm", 3) == 0) {
    std::snprintf(out, SS_FIGURE_FILE, "XFile\\Obj\\obm\\%s.pmd", stem);
  } else if (std::strncmp(stem, "tel", 3) == 0) {
    std::snprintf(out, SS_FIGURE_FILE, "XFile\\Sub\\tel\\%s.pmd", stem);
  } else {
    // Here the folder is the first three characters: "wep0200" gives XFile\Em\wep\wep0200.pmd and
    // "bal04" goes to the bal folder.
    std::snprintf(out, SS_FIGURE_FILE, "XFile\\Em\\%.3s\\%s.pmd", stem, stem);
  }
}

// The costume4 argument matters only for stems starting with "rh" or "lh", so the other callers
// leave it out. The part has no face until a communicator plan sets one.
SsFigurePart Part(SsFigureSlot data, SsFigureSlot texture, const char* stem, bool costume4 = false) {
  SsFigurePart p;
  p.data = data;
  p.texture = texture;
  PathOf(stem, costume4, p.file);
  return p;
}

// Order matters: the first part added becomes the model's own data and the later ones are further
// nodes. A part beyond the limit is dropped without notice, and costumes 1 to 3 of kind 0 already
// use all six places.
void AddBody(SsFigurePlan* plan, const SsFigurePart& part) {
  if (plan->bodyParts < static_cast<int>(SS_FIGURE_BODY_PARTS)) plan->body[plan->bodyParts++] = part;
}
void AddHand(SsFigurePlan* plan, const SsFigurePart& part) {
  if (plan->handCount < static_cast<int>(SS_FIGURE_HANDS)) plan->hands[plan->handCount++] = part;
}

// ---- Bodies -----------------------------------------------------------------------------------------

constexpr const char* kMainFolders[5] = {"pl00", "pl08", "pl09", "pl10", "pl19"};

// Builds five or six parts from two sets: the costume's own files with texture slot 4, and the c,
// b and d files with texture slot 6. Costume 2, for example, gives pl090a, pl090f and pl090l, then
// pl000c, pl000b and pl000d.
void SsBodyMain(SsFigurePlan* plan, uint8_t costume) {
  const int c = costume % 5;
  const char* f = kMainFolders[c];
  char stem[16];
  std::snprintf(stem, sizeof stem, "%s0a", f);
  AddBody(plan, Part(Pl(3), Pl(4), stem));
  std::snprintf(stem, sizeof stem, "%s%s", f, c == 0 ? "0e" : "0f");
  AddBody(plan, Part(Pl(9), Pl(4), stem));
  if (c >= 1 && c <= 3) {
    std::snprintf(stem, sizeof stem, "%s0l", f);
    AddBody(plan, Part(Pl(15), Pl(4), stem));
  }
  // Costumes 1 to 3 share these three files with costume 0; only costume 4 has its own.
  const char* own = c == 4 ? "pl190" : "pl000";
  std::snprintf(stem, sizeof stem, "%sc", own);
  AddBody(plan, Part(Pl(7), Pl(6), stem));
  std::snprintf(stem, sizeof stem, "%sb", own);
  AddBody(plan, Part(Pl(5), Pl(6), stem));
  std::snprintf(stem, sizeof stem, "%sd", own);
  AddBody(plan, Part(Pl(8), Pl(6), stem));
}

// This kind gets its hands here because no weapon builder runs for it. Costume 2 uses the 01 hand
// files with slots 18 and 21, the others the 00 files with slots 17 and 20, so stem and slot must
// change together.
void SsBodyKind1(SsFigurePlan* plan, uint8_t costume) {
  static constexpr const char* kFolders[3] = {"pl01", "pl05", "pl17"};
  const int c = costume % 3;
  char stem[16];
  std::snprintf(stem, sizeof stem, "%s00", kFolders[c]);
  AddBody(plan, Part(Pl(3), Pl(4), stem));
  std::snprintf(stem, sizeof stem, "%s01", kFolders[c]);
  AddBody(plan, Part(Pl(7), Pl(10), stem));
  std::snprintf(stem, sizeof stem, "%srh0%d", kFolders[c], c == 2 ? 1 : 0);
  AddHand(plan, Part(Pl(c == 2 ? 18 : 17), Pl(4), stem));
  std::snprintf(stem, sizeof stem, "%slh0%d", kFolders[c], c == 2 ? 1 : 0);
  AddHand(plan, Part(Pl(c == 2 ? 21 : 20), Pl(4), stem));
}

// Costume 2 is put together differently: its two middle parts are bound without a drawing model,
// and its last part is pl0101 instead of the shared pl0b0d.
void SsBodyKind2(SsFigurePlan* plan, uint8_t costume) {
  static constexpr const char* kBodies[4] = {"pl0b0a", "pl0c0a", "pl0100", "pl160a"};
  const int c = costume % 4;
  AddBody(plan, Part(Pl(3), Pl(4), kBodies[c]));
  AddBody(plan, Part(Pl(5), Pl(6), c == 2 ? "" : "pl0b0b"));
  AddBody(plan, Part(Pl(7), Pl(6), c == 2 ? "" : "pl0b0c"));
  AddBody(plan, Part(Pl(8), Pl(9), c == 2 ? "pl0101" : "pl0b0d"));
}

// The left hand is a fixed body part, because no weapon or throwable entry of kind 3 supplies one.
void SsBodyKind3(SsFigurePlan* plan) {
  AddBody(plan, Part(Pl(3), Pl(4), "pl060a"));
  AddBody(plan, Part(Pl(5), Pl(6), "pl060b"));
  AddBody(plan, Part(Pl(19), Pl(16), "pl06lh00"));
}

// The left hand is a body part here too; the left entry pl0a0j of this kind's fallback weapon row
// is bound in addition to it.
void SsBodyKind4(SsFigurePlan* plan) {
  AddBody(plan, Part(Pl(3), Pl(4), "pl0a0a"));
  AddBody(plan, Part(Pl(5), Pl(6), "pl0a0b"));
  AddBody(plan, Part(Pl(7), Pl(8), "pl0a0e"));
  AddBody(plan, Part(Pl(13), Pl(14), "pl0a0i"));
  AddBody(plan, Part(Pl(19), Pl(16), "pl0alh00"));
}

// No hand is included: each weapon and throwable entry of kind 5 supplies both.
void SsBodyKind5(SsFigurePlan* plan) {
  AddBody(plan, Part(Pl(3), Pl(4), "pl0d0a"));
  AddBody(plan, Part(Pl(9), Pl(4), "pl0d0e"));
  AddBody(plan, Part(Pl(7), Pl(6), "pl0d0c"));
  AddBody(plan, Part(Pl(5), Pl(6), "pl0d0b"));
}

// ---- Weapons of kind 0 ----------------------------------------------------------------------------------

struct HandStep {
  // The data may come from either pack: kRh01 takes it from the weapon file, kLh04 from the player
  // package.
  SsFigureSlot data, texture;
  const char* stem;
};
struct MainWeapon {
  uint8_t number;
  HandStep right, left;
  uint8_t models;                  // weapon model slots W4, W5, ... by variant
  // Entries past the models count are null, and the test of the variant against that count in
  // WeaponMain keeps them from being read.
  const char* files[4];
  uint8_t pose;                    // W slot of the holding pose (0: none)
};
// Except in rows 0 and 13, the right hand's slot follows the weapon models, which start at slot 4:
// two models put the hand in slot 6, three in slot 7, four in slot 8. A change to a row's model
// count therefore moves its hand slot.
constexpr HandStep kRh01{Wp(6), Pl(18), "rh01"}, kLh04{Pl(23), Pl(16), "lh04"}, kLh02{Pl(21), Pl(16), "lh02"};
constexpr MainWeapon kMainWeapons[] = {
    {0, {Pl(17), Pl(16), "rh00"}, {Pl(19), Pl(16), "lh00"}, 1, {"wep0200"}, 7},
    {1, kRh01, kLh04, 2, {"wep0100", "wep0101"}, 7},
    {2, kRh01, kLh04, 2, {"wep0200", "wep0201"}, 7},
    {3, kRh01, kLh04, 2, {"wep0300", "wep0301"}, 7},
    {4, kRh01, kLh04, 2, {"wep0400", "wep0401"}, 7},
    {5, {Wp(5), Pl(18), "rh01"}, {Wp(6), Pl(18), "lh06"}, 1, {"wep0500"}, 7},
    {6, kRh01, {Wp(7), Pl(18), "lh06"}, 2, {"wep0600", "wep0601"}, 8},
    {7, {Wp(5), Pl(18), "rh02"}, kLh02, 1, {"wep0700"}, 6},
    {8, {Wp(5), Pl(18), "rh01"}, {Pl(24), Pl(16), "lh05"}, 1, {"wep0800"}, 6},
    {9, {Wp(7), Pl(18), "rh06"}, kLh02, 3, {"wep0900", "wep0901", "wep0902"}, 8},
    {10, {Wp(7), Pl(18), "rh04"}, kLh02, 3, {"wep1000", "wep1001", "wep1002"}, 8},
    {11, {Wp(8), Pl(18), "rh01"}, {Pl(20), Pl(16), "lh01"}, 4, {"wep1100", "wep1101", "wep1102", "wep1103"}, 10},
    {12, {Wp(5), Pl(18), "rh04"}, kLh02, 1, {"wep1200"}, 6},
    {13, {Wp(3), Pl(18), "rh08"}, kLh04, 0, {}, 5},
    {14, {Wp(6), Pl(18), "rh10"}, kLh04, 2, {"wep1400", "wep1401"}, 7},
    {15, {Wp(5), Pl(18), "rh01"}, {Wp(6), Pl(18), "lh06"}, 1, {"wep1500"}, 7},
    {16, {Wp(5), Pl(18), "rh05"}, {Pl(19), Pl(16), "lh00"}, 1, {""}, 6},
    {17, {Wp(5), Pl(18), "rh01"}, kLh04, 1, {"wep1700"}, 6},
    {33, {Wp(5), Pl(18), "rh02"}, kLh02, 1, {"wep3300"}, 6},
    {46, {Wp(5), Pl(18), "rh10"}, kLh04, 1, {"wep5100"}, 6},
};
// A number without a row is built as weapon 2. Number 40, for example, also gets data file 2 from
// SsWeaponDataName, so the slots fit the file. This must name an existing row, since WeaponMain
// uses the result without a further null test.
constexpr uint8_t kMainDefault = 2;

// The model comes from the player package and only the pose from the shared throwables file. That
// is why six weapons can do with one file; 25, 31 and 32 even share pose slot 7.
struct ThrowableRow {
  uint8_t number;
  uint16_t slot;   // the player package's model slot
  const char* stem;
  uint8_t pose;
};
constexpr ThrowableRow kThrowableRows[] = {{19, 106, "wep1900", 4}, {22, 108, "wep2200", 5}, {23, 110, "wep2300", 6},
                                           {25, 125, "obm2900", 7}, {31, 126, "obm2901", 7}, {32, 127, "obm2902", 7}};

// Decides only whether a throwable is shown. When none is left the plan still contains its model,
// and drawWeapon is false.
bool Carried(uint8_t number, uint8_t variant) {
  const uint16_t item = WeaponItemFromNumber(number, variant);
  return item != ITEM_NO_ID && ItemCount(item) > 0;
}

// Every number in kThrowables needs a row in kThrowableRows; without one the plan would keep its
// hands but get neither weapon nor pose.
void ThrowableWeapon(SsFigurePlan* plan, uint8_t number, SsFigureSlot texture) {
  for (const ThrowableRow& t : kThrowableRows) {
    if (t.number != number) continue;
    plan->hasWeapon = true;
    plan->weapon = Part(Pl(t.slot), texture, t.stem);
    plan->pose = Wp(t.pose);
  }
}

// Fills in hands, weapon model and pose for kind 0. Throwables and weapon 13 return early because
// their models are in the player package; the rest take model and pose from the weapon file by
// variant.
void WeaponMain(SsFigurePlan* plan, uint8_t costume, uint8_t number, uint8_t variant, uint32_t random) {
  const bool c4 = costume % 5 == 4;
  if (Throwable(number)) {
    const bool late = number == 25 || number == 31 || number == 32;
    AddHand(plan, Part(Wp(3), Pl(18), "rh07", c4));
    AddHand(plan, late ? Part(Pl(20), Pl(16), "lh01", c4) : Part(Pl(19), Pl(16), "lh00", c4));
    ThrowableWeapon(plan, number, Wp(3));
    plan->drawWeapon = Carried(number, variant);
    return;
  }
  const MainWeapon* row = nullptr;
  for (const MainWeapon& w : kMainWeapons)
    if (w.number == number) row = &w;
  if (!row)
    for (const MainWeapon& w : kMainWeapons)
      if (w.number == kMainDefault) row = &w;
  AddHand(plan, Part(row->right.data, row->right.texture, row->right.stem, c4));
  AddHand(plan, Part(row->left.data, row->left.texture, row->left.stem, c4));
  // Number 0 keeps its row's model bound but hidden, as hasWeapon is set and drawWeapon is not.
  plan->drawWeapon = number != 0;
  // Weapon 13 has a model count of 0 in its row, so both of its pieces are set here. The second
  // piece has no drawing model file and plays a pose of its own.
  if (number == 13) {
    plan->hasWeapon = true;
    plan->weapon = Part(Pl(111), Pl(112), "bal04");
    plan->hasSecond = true;
    plan->second = Part(Pl(117), Pl(116), "");
    plan->pose = Wp(5);
    plan->secondPose = Wp(4);
    return;
  }
  uint8_t models = row->models;
  uint8_t first = 4;
  uint8_t pose = row->pose;
  // The variant is added to first below, so 6 gives slot 7 for variant 1 and slot 8 for variant 2.
  // Variant 0 keeps the row's slot 4 and pose 6.
  if (number == 46 && variant > 0) {
    first = 6;  // the later variants' models W7 and W8, with pose W12
    models = 3;
    pose = 12;
  }
  // A variant past the count gets no weapon model, but hands and pose are still set: weapon 3 has
  // two models, and its variant 2 only changes the pose to slot 8.
  if (variant < models) {
    // Weapon 46 has one file name for all its variants, so indexing by variant would read a null
    // entry.
    const char* file = number == 46 ? row->files[0] : row->files[variant];
    if (number == kCostumeWeapon && c4) file = "wep4900";
    plan->hasWeapon = true;
    plan->weapon = Part(Wp(static_cast<uint16_t>(first + variant)), Wp(3), file);
  }
  switch (number) {
    // Variant 1 ends up with 0, which leaves the plan's pose at pack none, so Pose starts no
    // motion.
    case 3: pose = variant == 0 ? 7 : variant == 2 ? 8 : 0; break;
    case 11: pose = variant == 0 ? 10 : 11; break;
    // Only costume 4 has the alternative: a random value of 16 gives slot 7, 17 gives slot 6.
    case 12: pose = c4 && random % 8 == 0 ? 7 : 6; break;
    case 14: pose = variant == 0 ? 7 : 8; break;
    default: break;
  }
  if (pose) plan->pose = Wp(pose);
}

// ---- Weapons of kinds 2 to 5 ------------------------------------------------------------------------

struct OtherWeapon {
  uint8_t kind, number;  // number 255: any other
  const char* right;
  const char* left;
  const char* files[2];
  // Rows that leave this out get 17. In kind 2 the same stem pl0blh04 goes with slot 18, 19 or 20
  // depending on the weapon.
  uint16_t leftData = 17;  // the left hand's data slot of the player package
};
// Marks the fallback row of a kind. Such a row also takes its weapon model from the player package
// instead of the weapon file.
constexpr uint8_t kAny = 255;
constexpr OtherWeapon kOtherWeapons[] = {
    {2, 1, "pl0brh01", "pl0blh04", {"wep3800"}, 18},
    {2, 4, "pl0brh01", "pl0blh04", {"wep5400"}, 20},
    {2, 7, "pl16rh00", "pl16lh05", {"wep4800"}},
    {2, 10, "pl0brh01", "pl0blh04", {"wep4000", "wep4001"}, 19},
    {2, 11, "pl16rh03", "", {"wep3900"}},
    {2, 12, "pl0crh04", "pl16lh08", {"wep4900"}},
    {2, 48, "pl16rh03", "pl16lh02", {"wep5000"}},
    {3, 11, "pl06rh03", "", {"wep2900"}},
    {4, 28, "pl0arh10", "", {"wep2800"}},
    {5, 2, "pl0drh01", "pl0dlh02", {"wep0200", "wep0201"}},
    {5, 6, "pl0drh00", "pl0dlh04", {"wep0600"}},
    {5, 10, "pl0drh04", "pl0dlh02", {"wep1000"}},
    {2, kAny, "pl0brh00", "", {"wep1900"}},
    {3, kAny, "pl06rh00", "", {"wep1900"}},
    {4, kAny, "pl0arh00", "pl0a0j", {"wep1900"}},
    {5, kAny, "pl0drh00", "pl0dlh00", {"wep1900"}},
};
// Indexed by kind. The entries of kinds 0 and 1 are null pointers, and WeaponOther dereferences
// the left one, so it may be called only for kinds 2 to 5.
constexpr const char* kOtherThrowHands[6][2] = {
    {}, {}, {"pl0brh07", ""}, {"pl06rh07", ""}, {"pl0arh07", ""}, {"pl0drh07", "pl0dlh00"}};

// The counterpart of WeaponMain for kinds 2 to 5. The pose slot is fixed, so neither costume nor
// random value is needed.
void WeaponOther(SsFigurePlan* plan, uint8_t kind, uint8_t number, uint8_t variant) {
  if (Throwable(number)) {
    AddHand(plan, Part(Wp(3), Pl(18), kOtherThrowHands[kind][0]));
    if (*kOtherThrowHands[kind][1]) AddHand(plan, Part(Pl(17), Pl(16), kOtherThrowHands[kind][1]));
    ThrowableWeapon(plan, number, Wp(3));
    plan->drawWeapon = Carried(number, variant);
    return;
  }
  // An exact match replaces a fallback row found earlier, and a fallback is taken only while
  // nothing is found, so the order of the rows does not matter.
  const OtherWeapon* row = nullptr;
  for (const OtherWeapon& w : kOtherWeapons)
    if (w.kind == kind && (w.number == number || (w.number == kAny && !row))) row = &w;
  if (!row) return;
  AddHand(plan, Part(Wp(5), Pl(15), row->right));
  // The second character's hands both take their textures from slot 15 (slot 16 holds her right hand).
  if (*row->left) AddHand(plan, Part(Pl(row->leftData), Pl(kind == 2 ? 15 : 16), row->left));
  plan->drawWeapon = true;
  // Tests the row's number, not the weapon's: for a fallback row the variant is ignored and
  // wep1900 is used.
  if (row->number == kAny) {
    plan->hasWeapon = true;
    plan->weapon = Part(Pl(105), Pl(106), row->files[0]);
  } else if (variant < 2 && row->files[variant]) {
    plan->hasWeapon = true;
    plan->weapon = Part(Wp(static_cast<uint16_t>(4 + variant)), Wp(3), row->files[variant]);
  }
  plan->pose = Wp(6);
}

// ---- Binding ----------------------------------------------------------------------------------------

struct Pack {
  // The pack only points at data owned elsewhere, which must stay loaded while a plan is being
  // bound.
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

struct Packs {
  Pack player, weapon, common, term;
  // A slot of pack none gives null and length 0, so callers need no separate test for it.
  const uint8_t* Slot(const SsFigureSlot& s, uint32_t* length) const {
    *length = 0;
    const Pack* p = s.pack == SS_PACK_PLAYER ? &player : s.pack == SS_PACK_WEAPON ? &weapon
                  : s.pack == SS_PACK_COMMON ? &common : s.pack == SS_PACK_TERM ? &term : nullptr;
    return p ? DataPackSlotSized(p->data, p->size, s.slot, length) : nullptr;
  }
};

Pack PlayerPack() {
  const SystemWork& sw = *g_SystemWork;
  const ModuleSlot& slot = ReadPlayerSlot();
  // The size is known only from the module slot, so it is used only when that slot holds the very
  // data the system work points to. Otherwise the pack is empty, rather than paired with the size
  // of other data.
  if (!sw.playerData || sw.playerData != slot.data) return {};
  return {static_cast<const uint8_t*>(sw.playerData), slot.dataSize};
}

Pack WeaponPack() {
  const SsContext& c = g_SsContext;
  // The size is the capacity of the region, not the length of the file in it, so it limits slot
  // lookups to the buffer only.
  return {c.weaponData, c.weaponData ? c.weaponDataCapacity : 0};
}

// Binds one part: as the model's own data (a body's first part, a weapon model) or as a further data
// node, with its drawing model. False when the data could not be bound.
bool Bind(ModelObject* model, const Packs& packs, const SsFigurePart& part, bool own) {
  uint32_t dataLength = 0, textureLength = 0;
  auto* data = const_cast<uint8_t*>(packs.Slot(part.data, &dataLength));
  auto* textures = const_cast<uint8_t*>(packs.Slot(part.texture, &textureLength));
  // Missing data ends the binding here, while missing textures are passed on as they are.
  if (!data) return false;
  ModelData* node = nullptr;
  // Own data is set on the model directly; a further part needs a node from the data pool, which
  // is then added to the model.
  if (own) {
    node = ModelSetData(model, data, dataLength, textures, textureLength);
  } else {
    node = ModelDataCreate(g_DataPool, data, dataLength, textures, textureLength);
    if (node) ModelAddData(model, node);
  }
  if (!node) return false;
  // A face takes precedence over a file, and its drawing model is stored in the node directly.
  if (part.face == SS_FACE_PLAYER)
    node->drawModel = ModelPortraitA(part.faceKind, model);
  else if (part.face == SS_FACE_CALLER)
    node->drawModel = ModelPortraitB(part.faceKind, model);
  else if (part.file[0])
    ModelPmdAttach(part.file, model, own ? nullptr : node, MODEL_PMD_CLASS_ROOM);
  // True means only that the data was bound; the outcome of attaching the drawing model is not
  // looked at.
  return true;
}

constexpr float kVolume = 1000.0f;
enum : uint8_t { VOLUME_FIGURE = 16, VOLUME_WEAPON = 1 };
enum : uint32_t { POSE_PLAY_FLAGS = 4 };
// Both the weapon and the second piece follow this part of the figure, so they move with the
// holding pose.
enum : int { WEAPON_HAND_PART = 10 };

void Volume(ModelObject* model, uint8_t type) {
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{kVolume, kVolume, 0.0f, 0.0f};
  ModelVolumeSet(&model->volume, type, 0, &centre, &size, 0);
}

// The poses of the character and the second piece, bound (checked) while they play.
MotionData g_poses[2];

// The motion is cleared before any test, so a plan without a pose, or a block that fails to bind,
// leaves nothing of the previous pose behind.
void Pose(ModelObject* model, const Packs& packs, const SsFigureSlot& slot, MotionData* bound) {
  *bound = MotionData{};
  if (!model || slot.pack == SS_PACK_NONE) return;
  uint32_t length = 0;
  const uint8_t* block = packs.Slot(slot, &length);
  if (block && MotionDataBind(bound, block, length, "sub-screen pose"))
    ModelMotSet(model, bound, 0, 0, POSE_PLAY_FLAGS, nullptr);
}

// The plan onto a model (its body and hands) and the weapon models.
void Apply(const SsFigurePlan& plan, const Packs& packs, ModelObject* figure, ModelObject* weapon, ModelObject* second) {
  // Without a live figure nothing is bound, not even the weapon, which needs the figure as its
  // parent.
  if (!figure || !UnitIsLive(figure)) return;
  for (int i = 0; i < plan.bodyParts; ++i) Bind(figure, packs, plan.body[i], i == 0);
  for (int i = 0; i < plan.handCount; ++i) Bind(figure, packs, plan.hands[i], false);
  Volume(figure, VOLUME_FIGURE);
  const Vec4 zero{0.0f, 0.0f, 0.0f, 0.0f};
  figure->position = plan.position;
  figure->rotation = Vec4{0.0f, plan.yaw, 0.0f, 0.0f};
  figure->scale = Vec4{1.0f, 1.0f, 1.0f, 0.0f};
  // Binds a held piece as its model's own data, then attaches it to the figure's hand part. It
  // gets no position of its own, and if the data fails to bind the model is left without frame and
  // volume.
  auto held = [&](ModelObject* m, const SsFigurePart& part) {
    if (!m || !UnitIsLive(m) || !Bind(m, packs, part, true)) return;
    ModelSetPartFrame(m, figure, WEAPON_HAND_PART, &zero, &zero);
    m->scale = Vec4{1.0f, 1.0f, 1.0f, 0.0f};
    Volume(m, VOLUME_WEAPON);
  };
  if (plan.hasWeapon) held(weapon, plan.weapon);
  if (plan.hasSecond) held(second, plan.second);
  Pose(figure, packs, plan.pose, &g_poses[0]);
  Pose(second, packs, plan.secondPose, &g_poses[1]);
  figure->Update();
}

}  // namespace

// Looks in three steps: throwables, then the table, which overrides them, then the defaults of
// kind 0. Kind 3 with number 22 gives file 41, kind 0 with 29 gives 10, and kind 0 with 20 gives
// 2. Kind 3 with 5 finds nothing and writes nothing.
void SsWeaponDataName(char* buffer, uint32_t size, int n) {
  if (!buffer || size == 0) return;
  const SystemWorkGame& g = g_SystemWork->game;
  const uint8_t kind = g.playerKind;
  int file = -1;
  // The checks on kind come first because they guard the array index.
  if (kind <= 5 && kind != 1 && Throwable(n)) file = kThrowableFiles[kind];
  for (const FileRow& r : kFiles)
    if (r.kind == kind && r.number == n) file = r.file;
  // Only a negative value means that nothing was found, since 0 is a valid file number.
  if (kind == 0 && file < 0) {
    if (n == kCostumeWeapon)
      file = g.costume == 4 ? kCostumeWeaponFile : kCostumeWeapon;
    else if ((n >= 0 && n <= 17) || n == 33)
      file = n;
    else
      file = kDefaultFile;
  }
  if (file >= 0) std::snprintf(buffer, size, "SS/cmn/ss_wep%02d.dat", file);
}

SsFigurePlan SsFigurePlanFor(uint8_t kind, uint8_t costume, uint8_t number, uint8_t variant, uint32_t random) {
  SsFigurePlan plan;
  plan.position = Vec4{850.0f, kind == 0 ? -1370.0f : -1300.0f, 0.0f, 1.0f};
  plan.yaw = kind == 0 ? -0.3f : -0.5f;
  switch (kind) {
    case 0:
      SsBodyMain(&plan, costume);
      WeaponMain(&plan, costume, number, variant, random);
      break;
    case 1:
      SsBodyKind1(&plan, costume);
      // The random alternative goes before the costume: costume 2 gets slot 23 for a random value
      // of 16 and slot 22 for 17.
      plan.pose = Cm(random % 8 == 0 ? 23 : costume % 3 == 2 ? 22 : 21);
      break;
    case 2: SsBodyKind2(&plan, costume), WeaponOther(&plan, kind, number, variant); break;
    case 3: SsBodyKind3(&plan), WeaponOther(&plan, kind, number, variant); break;
    case 4: SsBodyKind4(&plan), WeaponOther(&plan, kind, number, variant); break;
    case 5: SsBodyKind5(&plan), WeaponOther(&plan, kind, number, variant); break;
    default: break;
  }
  // The second piece of weapon 13 is thus bound and posed but never marked as shown by
  // SsCharacterModelSetup.
  plan.drawSecond = false;
  return plan;
}

void SsCharacterModelSetup() {
  const SystemWorkGame& g = g_SystemWork->game;
  const uint16_t equipped = g_ItemInventory.equippedId;
  const uint8_t number = WeaponGetNumber(equipped), variant = WeaponGetVariant(equipped);
  g_SsFigures.model[0] = ScreenModelAt(SS_SLOT_PLAYER);
  g_SsFigures.model[1] = ScreenModelAt(SS_SLOT_SECOND);
  g_SsFigures.model[2] = ScreenModelAt(SS_SLOT_WEAPON);
  // Cleared before the early return below, so a kind without a plan shows no figure.
  for (uint8_t& shown : g_SsFigures.shown) shown = 0;
  ModelObject* figure = g_SsFigures.model[0];
  ModelObject* weapon = g_SsFigures.model[1];
  ModelObject* second = g_SsFigures.model[2];
  if (second) second->flags &= ~UNIT_DATA_BOUND;
  // Returns before the models are released, so they keep the parts they had.
  if (g.playerKind > 5) return;
  const SsFigurePlan plan = SsFigurePlanFor(g.playerKind, g.costume, number, variant, MathRand());
  Packs packs;
  packs.player = PlayerPack();
  packs.weapon = WeaponPack();
  // The term pack stays empty here, as no plan of SsFigurePlanFor uses a slot from it.
  packs.common = {g_SsContext.commonData, g_SsContext.commonDataSize};
  // The release has to come before Apply, which adds parts to a model and does not remove earlier
  // ones. Absent or dead models are skipped here and again in Apply.
  for (ModelObject* m : {figure, weapon, second}) {
    if (!m || !UnitIsLive(m)) continue;
    ModelRelease(m);
    m->flags |= UNIT_ACTIVE;
  }
  Apply(plan, packs, figure, weapon, second);
  g_SsFigures.shown[0] = figure != nullptr;
  g_SsFigures.shown[1] = plan.hasWeapon && plan.drawWeapon;
  g_SsFigures.shown[2] = plan.hasSecond && plan.drawSecond;
  // Covers a weapon that is in the plan but hidden, such as a throwable with none left. It comes
  // after Apply because Apply does the binding.
  if (weapon && !g_SsFigures.shown[1]) weapon->flags &= ~UNIT_DATA_BOUND;
}

// ---- The communicator's faces -------------------------------------------------------------------------

SsFigurePlan SsCommPlayerPlan(uint8_t costume, uint32_t roomFlags2) {
  SsFigurePlan plan;
  const int c = costume % 5;
  const char* f = kMainFolders[c];
  char stem[16];
  std::snprintf(stem, sizeof stem, "%s0a", f);
  AddBody(&plan, Part(Pl(3), Pl(4), stem));
  std::snprintf(stem, sizeof stem, "%s%s", f, c == 0 ? "0e" : "0f");
  AddBody(&plan, Part(Pl(9), Pl(4), stem));
  AddBody(&plan, Part(Tm(9), Tm(10), "tel0002"));
  SsFigurePart face = Part(Tm(11), Tm(15), "");
  face.face = SS_FACE_PLAYER;
  // Compares the whole value, so flags of 3 give face kind 0. The caller's plan tests a single bit
  // instead.
  face.faceKind = roomFlags2 == 1 ? 1 : 0;
  AddBody(&plan, face);
  std::snprintf(stem, sizeof stem, "%sd", c == 4 ? "pl190" : "pl000");
  AddBody(&plan, Part(Pl(8), Pl(6), stem));
  return plan;
}

SsFigurePlan SsCommCallerPlan(int caller, uint32_t roomFlags2) {
  static constexpr const char* kStems[3][5] = {{"tel0100", "tel0105", "tel0102", "tel0103", "tel0104"},
                                               {"tel0200", "tel0204", "tel0202", "tel0203", ""},
                                               {"tel0300", "tel0305", "tel0302", "tel0303", "tel0304a"}};
  SsFigurePlan plan;
  // Only callers 1 and 2 keep their own set; 0, 3 and anything out of range use set 0. This also
  // keeps the index inside kStems.
  const int k = caller == 3 || caller < 0 || caller > 3 ? 0 : caller;
  const char* const* s = kStems[k];
  AddBody(&plan, Part(Tm(5), Tm(4), s[0]));
  AddBody(&plan, Part(Tm(6), Tm(4), s[1]));
  AddBody(&plan, Part(Tm(7), Tm(4), s[2]));
  SsFigurePart face = Part(Tm(8), Tm(4), "");
  face.face = SS_FACE_CALLER;
  face.faceKind = static_cast<uint8_t>(k);
  AddBody(&plan, face);
  AddBody(&plan, Part(Tm(9), Tm(4), s[3]));
  // For set 2 bit 0x20 picks the last part and the table's fifth stem is not read. Set 1 has an
  // empty fifth stem and ends with five parts instead of six.
  if (k == 2)
    AddBody(&plan, Part(Tm(10), Tm(4), (roomFlags2 & 0x20) ? "tel0304b" : "tel0304a"));
  else if (*s[4])
    AddBody(&plan, Part(Tm(10), Tm(4), s[4]));
  return plan;
}

namespace {

// Unlike SsCharacterModelSetup this does not release the model first, and it uses only the plan's
// body parts: hands, position and pose are ignored. The player pack is needed for the player's
// face alone, as the caller's slots are all in the term pack.
void BuildFace(ModelObject* model, const SsFigurePlan& plan, const uint8_t* term, uint32_t termSize) {
  if (!model || !UnitIsLive(model)) return;
  Packs packs;
  packs.player = PlayerPack();
  packs.term = {term, termSize};
  for (int i = 0; i < plan.bodyParts; ++i) Bind(model, packs, plan.body[i], i == 0);
  Volume(model, VOLUME_FIGURE);
}

}  // namespace

// The flags are read when the face is built, so a later change shows only after another build.
void SsCommPlayerBuild(ModelObject* model, const uint8_t* term, uint32_t termSize) {
  const SystemWork& sw = *g_SystemWork;
  BuildFace(model, SsCommPlayerPlan(sw.game.costume, sw.roomFlags2), term, termSize);
}

void SsCommCallerBuild(ModelObject* model, const uint8_t* term, uint32_t termSize, int caller) {
  BuildFace(model, SsCommCallerPlan(caller, g_SystemWork->roomFlags2), term, termSize);
}
