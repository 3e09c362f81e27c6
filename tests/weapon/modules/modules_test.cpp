// The weapon modules: the weapon-number tables, every module loaded through the real loader from a
// data folder the test writes (its prolog's hooks and constructors, the object its create hook builds,
// the effect bank it registers and the unload gives back, the epilog's clearing), and every create form
// with a full pool, a failing Load and an absent package slot.
#include <map>
#include <type_traits>

#include "dwr/dwr_temp_tree.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/data/eff_system.h"
#include "prog/object/pool/obj_factory.h"
#include "prog/player/family/single.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/runtime/reader/read.h"
#include "prog/scenario/modules/module_tables.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/weapon/guns/guns.h"
#include "prog/weapon/launchers/launcher13.h"
#include "prog/weapon/launchers/launcher14.h"
#include "prog/weapon/launchers/launcher_shot.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/ready/pl_ready.h"
#include "prog/weapon/throwables/thrown_object.h"
#include "weapon/weapon_fixture.h"

namespace weptest {
namespace weapon_modules_modules_test {
namespace {

// ---- The tables --------------------------------------------------------------------------------------

const char* Name(uint16_t fileNumber) {
  // File number 0 and a number with no name both give an empty string, so a row without files
  // compares equal to "" in EXPECT_STREQ instead of passing on a null pointer.
  const char* n = fileNumber ? FileNumberName(fileNumber) : nullptr;
  return n ? n : "";
}

// The lookup has two steps: ReadWeaponRemap turns the setup into a row number, and ModuleWeaponRow
// finds that row in the table of the kind. Kind 0, weapon 3, variant 2 gives row 18, whose package
// is em/wep18.das while the module stays rel/wep02.rel, so variants can share code and differ in
// data.
TEST(WeaponTables, KindWeaponVariantAndCostumeSettingChooseTheRowAndItsFiles) {
  struct Case {
    uint8_t kind, weapon, variant, setting, row;
    const char *package, *module;
    // Compared with the row's preload value, and only for rows that have a package.
    uint32_t soundFirst;
  } const cases[] = {
      {0, 0, 0, 0, 0, "em/wep00.das", "rel/wep00.rel", 0},   {1, 1, 0, 0, 1, "em/wep01.das", "rel/wep01.rel", 1},
      {0, 3, 0, 0, 3, "em/wep03.das", "rel/wep02.rel", 1},   {0, 3, 2, 0, 18, "em/wep18.das", "rel/wep02.rel", 1},
      {0, 9, 1, 0, 21, "em/wep21.das", "rel/wep09.rel", 1},  {0, 9, 2, 0, 24, "em/wep24.das", "rel/wep09.rel", 1},
      {0, 10, 2, 0, 32, "em/wep32.das", "rel/wep10.rel", 1}, {0, 11, 3, 0, 20, "em/wep20.das", "rel/wep11.rel", 1},
      {0, 12, 0, 2, 45, "em/wep55.das", "rel/wep12.rel", 1}, {0, 12, 0, 1, 12, "em/wep12.das", "rel/wep12.rel", 1},
      {0, 13, 2, 0, 30, "em/wep46.das", "rel/wep13.rel", 1}, {0, 14, 1, 0, 25, "em/wep25.das", "rel/wep14.rel", 1},
      {0, 23, 0, 0, 19, "em/wep19.das", "rel/wep19.rel", 1}, {0, 46, 1, 0, 47, "em/wep52.das", "rel/wep51.rel", 0},
      {0, 33, 0, 0, 33, "em/wep33.das", "rel/wep33.rel", 1}, {2, 0, 0, 0, 0, "em/wep34.das", "rel/wep34.rel", 0},
      {2, 22, 0, 0, 19, "em/wep30.das", "rel/wep30.rel", 1}, {2, 48, 0, 0, 48, "em/wep50.das", "rel/wep50.rel", 1},
      {2, 12, 0, 2, 12, "em/wep49.das", "rel/wep49.rel", 1}, {3, 25, 0, 0, 19, "em/wep41.das", "rel/wep41.rel", 1},
      {3, 11, 0, 0, 11, "em/wep29.das", "rel/wep29.rel", 1}, {4, 31, 0, 0, 23, "em/wep42.das", "rel/wep42.rel", 1},
      {4, 28, 0, 0, 28, "em/wep28.das", "rel/wep28.rel", 1}, {5, 10, 1, 0, 5, "em/wep47.das", "rel/wep47.rel", 1},
      {5, 19, 0, 0, 4, "em/wep45.das", "rel/wep45.rel", 0},  {5, 4, 0, 0, 4, "em/wep45.das", "rel/wep45.rel", 0},
      {5, 2, 0, 0, 2, "em/wep43.das", "rel/wep43.rel", 1},   {3, 1, 0, 0, 1, "", "", 0},
      {4, 0, 0, 0, 0, "em/wep36.das", "rel/wep36.rel", 0},   {0, 16, 0, 0, 16, "em/wep16.das", "rel/wep16.rel", 1}};
  for (const Case& c : cases) {
    // The setting comes second in this call but fourth in Case. For kind 0 and weapon 12, setting
    // 2 moves the row from 12 to 45, while setting 1 leaves it at 12; kind 2 stays at row 12 even
    // with setting 2.
    const uint8_t row = ReadWeaponRemap(c.kind, c.setting, c.weapon, c.variant);
    EXPECT_EQ(row, c.row) << int{c.kind} << "/" << int{c.weapon};
    // Row numbers count within one kind's table: row 19 is wep19 for kind 0 but wep30 for kind 2.
    const ModuleDataRow* r = ModuleWeaponRow(c.kind, row);
    // Fatal because the row is dereferenced just below; the first missing row ends the whole test.
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(Name(r->data), c.package) << int{c.kind} << "/" << int{c.weapon};
    EXPECT_STREQ(Name(r->code), c.module) << int{c.kind} << "/" << int{c.weapon};
    // Kind 3 with weapon 1 has a row but no files: both names are empty and its preload is not
    // compared.
    if (r->data) {
      EXPECT_EQ(r->preload, c.soundFirst) << int{c.kind} << "/" << int{c.weapon};
    }
  }
  // A saved weapon number past the tables has no row at all.
  EXPECT_EQ(ModuleWeaponRow(0, ReadWeaponRemap(0, 0, 49, 0)), nullptr);
}

TEST_F(WeaponObjectTest, TheFactoryBuildsTheWeaponsBuiltInKindsWithoutAModule) {
  // The pointer argument is null and carries only the type to test for. The object must both be of
  // that class and hold the kind it was asked for as its id.
  const auto is = [](uint8_t kind, auto* type) {
    using T = std::remove_pointer_t<decltype(type)>;
    // A failed create gives null, which the cast keeps and the next line turns into false.
    auto* o = static_cast<RoomObject*>(g_ObjPool.CreateFromEnd(kind));
    return o && dynamic_cast<T*>(o) != nullptr && o->id == kind;
  };
  EXPECT_TRUE(is(WEP_KIND_HELD_PROP, static_cast<WeaponBase*>(nullptr)));
  EXPECT_TRUE(is(26, static_cast<ThrownGrenade19*>(nullptr)));
  EXPECT_TRUE(is(34, static_cast<ObjLauncherShot*>(nullptr)));
  EXPECT_TRUE(is(35, static_cast<WepLauncher13*>(nullptr)));
  EXPECT_TRUE(is(41, static_cast<ThrownGrenade22*>(nullptr)));
  EXPECT_TRUE(is(42, static_cast<ThrownGrenade23*>(nullptr)));
  EXPECT_TRUE(is(58, static_cast<ThrownImpact25*>(nullptr)));
  EXPECT_EQ(g_ObjPool.CreateFromEnd(45), nullptr);  // a run-time kind without its module
}

// ---- Every module through the loader ------------------------------------------------------------------

// What a module is loaded for and what it makes.
struct ModuleCase {
  const char* name;
  int kind, weapon, variant;  // kind -1: no row names it, the registry serves it by name
  // The slots ModulePackage fills with a model or a texture; both sets are empty for modules whose
  // case needs neither from the weapon package.
  std::set<uint32_t> models, textures;
  // Where ModulePackage puts the effect block: slot 3, 5 or 7 depending on the module.
  uint32_t effectSlot;
  uint8_t mainKind, secondKind;  // 0: nothing built
  // The hook expected after the prolog; null for modules that arm no family, such as wep00 and
  // wep03.
  PlWeaponFamilyFn ready;
  // The bank expected in WepEffectBankHeld once the weapon is built; 0 means none, and the use
  // counts are then not looked at.
  int bank;
  std::vector<uint8_t> kept;  // constructor entries its epilog leaves
};

// One row for each module, with what its load should leave behind. Rows with kind -1 still give a
// weapon number, because the player is set up with it. wep03 expects no hook and no object, yet
// its creator for kind 39 must outlive the epilog.
std::vector<ModuleCase> Modules() {
  const std::set<uint32_t> m5{5}, t4{4}, m4{4}, t5{5}, m9{9}, t8{8}, m7{7}, t6{6}, none{};
  return {
      {"rel\\wep00.rel", 0, 0, 0, none, none, 3, 61, 0, nullptr, 0, {}},
      {"rel\\wep01.rel", 0, 1, 0, m5, t4, 3, 50, 0, PlReady01, 56, {}},
      {"rel\\wep02.rel", 0, 2, 0, m5, t4, 3, 33, 0, PlReady01, 57, {}},
      {"rel\\wep03.rel", -1, 3, 0, m5, t4, 3, 0, 0, nullptr, 0, {39}},
      {"rel\\wep04.rel", 0, 4, 0, m5, t4, 3, 51, 0, PlReady01, 59, {}},
      {"rel\\wep05.rel", 0, 5, 0, m5, t4, 3, 46, 0, PlReady01, 60, {}},
      {"rel\\wep06.rel", 0, 6, 0, m5, t4, 3, 49, 0, PlReady01, 61, {}},
      {"rel\\wep07.rel", 0, 7, 0, m4, t5, 3, 43, 0, PlReady07, 62, {}},
      {"rel\\wep08.rel", 0, 8, 0, m4, t5, 3, 47, 0, PlReady07, 63, {}},
      {"rel\\wep09.rel", 0, 9, 0, m9, t8, 7, 40, 0, PlReady09, 64, {}},
      {"rel\\wep10.rel", 0, 10, 0, m9, t8, 7, 48, 0, PlReady09, 71, {}},
      {"rel\\wep11.rel", 0, 11, 0, m5, t4, 3, 45, 0, PlReady11, 72, {}},
      {"rel\\wep12.rel", 0, 12, 0, m5, t4, 3, 37, 0, PlReady11, 73, {}},
      {"rel\\wep13.rel", 0, 13, 0, none, none, 5, 35, 0, PlReady13, 74, {}},
      {"rel\\wep14.rel", 0, 14, 0, m7, t6, 5, 54, 0, PlReady14, 75, {54}},
      {"rel\\wep15.rel", 0, 15, 0, m5, t4, 3, 44, 0, PlReady01, 76, {}},
      {"rel\\wep16.rel", 0, 16, 0, m5, t4, 3, 36, 0, PlReady16, 77, {36}},
      {"rel\\wep17.rel", 0, 17, 0, m5, t4, 3, 52, 0, PlReady17, 78, {}},
      {"rel\\wep19.rel", 0, 19, 0, none, none, 3, 60, 60, PlReady19, 80, {}},
      {"rel\\wep26.rel", -1, 26, 0, m5, t4, 3, 36, 0, PlReady16, 81, {36}},
      {"rel\\wep27.rel", -1, 11, 0, m5, t4, 3, 45, 0, PlReady11, 72, {}},
      {"rel\\wep28.rel", 4, 28, 0, m4, t5, 3, 17, 16, PlReady28, 83, {}},
      {"rel\\wep29.rel", 3, 11, 0, m5, t4, 3, 45, 0, PlReady11, 72, {}},
      {"rel\\wep30.rel", 2, 22, 0, none, none, 3, 60, 60, PlReady19, 80, {}},
      {"rel\\wep33.rel", 0, 33, 0, m4, t5, 3, 43, 0, PlReady07, 62, {}},
      {"rel\\wep34.rel", 2, 0, 0, none, none, 3, 61, 0, nullptr, 0, {}},
      {"rel\\wep35.rel", 3, 0, 0, none, none, 3, 61, 0, nullptr, 0, {}},
      {"rel\\wep36.rel", 4, 0, 0, none, none, 3, 61, 0, nullptr, 0, {}},
      {"rel\\wep37.rel", 5, 0, 0, none, none, 3, 61, 0, nullptr, 0, {}},
      {"rel\\wep38.rel", 2, 1, 0, m5, t4, 3, 33, 0, PlReady01, 56, {}},
      {"rel\\wep39.rel", 2, 11, 0, m5, t4, 3, 45, 0, PlReady11, 72, {}},
      {"rel\\wep40.rel", 2, 10, 0, m9, t8, 7, 48, 0, PlReady09, 71, {}},
      {"rel\\wep41.rel", 3, 19, 0, none, none, 3, 60, 60, PlReady19, 80, {}},
      {"rel\\wep42.rel", 4, 22, 0, none, none, 3, 60, 60, PlReady19, 80, {}},
      {"rel\\wep43.rel", 5, 2, 0, m5, t4, 3, 33, 0, PlReady01, 57, {}},
      {"rel\\wep44.rel", 5, 6, 0, m5, t4, 3, 49, 0, PlReady01, 61, {}},
      {"rel\\wep45.rel", 5, 19, 0, none, none, 3, 60, 60, PlReady19, 80, {}},
      {"rel\\wep46.rel", -1, 13, 0, none, none, 5, 35, 0, PlReady13, 74, {}},
      {"rel\\wep47.rel", 5, 10, 0, m9, t8, 7, 48, 0, PlReady09, 71, {}},
      {"rel\\wep48.rel", 2, 7, 0, m4, t5, 3, 43, 0, PlReady07, 62, {}},
      {"rel\\wep49.rel", 2, 12, 0, m5, t4, 3, 37, 0, PlReady11, 73, {}},
      {"rel\\wep50.rel", 2, 48, 0, m4, t5, 3, 17, 16, PlReady48, 83, {}},
      {"rel\\wep51.rel", 0, 46, 0, m7, t6, 5, 66, 0, PlReady46, 87, {66}},
      {"rel\\wep54.rel", 2, 4, 0, m5, t4, 3, 51, 0, PlReady01, 59, {}},
  };
}

// The package of a module: its model and texture slots, an empty effect block at its effect slot.
Bytes ModulePackage(const ModuleCase& c) { return WeaponPackageOf(c.models, c.textures, {}, c.effectSlot); }

// Adds a working effect system to the weapon fixture, so the bank use counts in g_EffWork can be
// read, and frees the loaded module after each test.
class ModuleLoadTest : public WeaponObjectTest {
 public:
  void SetUp() override {
    WeaponObjectTest::SetUp();
    EffSoftReset();
    // Fatal, since the tests read g_EffWork->useCounts and could not go on without the system.
    ASSERT_EQ(EffSystemInit(), 1);
    log_.forwardEffectData = true;
  }
  // The module is freed first, while the effect work and the base fixture are still in place; only
  // then is the work pointer cleared and the base torn down.
  void TearDown() override {
    RunInTask([] { ReadWeaponModuleFree(); });
    g_EffWork = nullptr;
    WeaponObjectTest::TearDown();
  }
  // The module's package and sound set in the data folder under the row's names.
  void WriteFiles(const ModuleCase& c) {
    // Resolves the row through the same tables as the first test, with costume setting 0, so the
    // files get the names of the row the weapon maps to. The kind must not be -1: the cast would
    // make it 255.
    const uint8_t row = ReadWeaponRemap(static_cast<uint8_t>(c.kind), 0, static_cast<uint8_t>(c.weapon),
                                        static_cast<uint8_t>(c.variant));
    const ModuleDataRow* r = ModuleWeaponRow(static_cast<uint8_t>(c.kind), row);
    // A failed ASSERT leaves only this function; the calling test is marked as failed but carries
    // on.
    ASSERT_TRUE(r && r->data) << c.name;
    std::string name = Name(r->data);
    // Swaps the three letters of the extension: em/wep01.das is written as em/wep01.dat, then the
    // sound set as em/wep01.snd.
    name.replace(name.size() - 3, 3, "dat");
    Put(name, ModulePackage(c));
    name.replace(name.size() - 3, 3, "snd");
    Put(name, scenario_test::EmptyLinkFile());
  }
};

// Modules with a row are loaded by PlSetWeapon from files on disk; the others are looked up in the
// registry and their prolog is run by hand. Both ways then meet the same checks: hooks and
// creators, built objects, bank count, unload, epilog.
TEST_F(ModuleLoadTest, EveryModuleRegistersItsHooksBuildsItsObjectsAndItsEpilogClearsThem) {
  for (const ModuleCase& c : Modules()) {
    SCOPED_TRACE(c.name);
    // The parts and model data of the last module's player and weapons given back.
    g_PartPools[0].Init(512);
    g_DataPools[0].Init(128);
    // A module without a row gets a player of kind 0.
    PlayerBase* p = Player(static_cast<uint8_t>(c.weapon), static_cast<uint8_t>(c.variant),
                           static_cast<uint8_t>(c.kind < 0 ? 0 : c.kind));
    // Creators and hooks are wiped for each row, so whatever is found after the load was set by
    // this module. Without it, an entry that an earlier epilog keeps, such as wep14's kind 54,
    // would still be there.
    for (ObjKindCreator& k : ObjKindCreators) k = nullptr;
    WepCreateHook = nullptr;
    PlWeaponReadyHook = nullptr;
    // Stays null when the loader did the work, and so also decides further down which way the
    // module is unloaded.
    ModuleRecord* record = nullptr;
    if (c.kind >= 0) {
      WriteFiles(c);
      ASSERT_TRUE(RunInTask([&] { PlSetWeapon(static_cast<uint8_t>(c.weapon), static_cast<uint8_t>(c.variant)); }));
      ASSERT_NE(g_SystemWork->weaponData, nullptr);
    } else {
      // The player's own weapon load (an earlier module's files) undone: the module is run by name.
      PlWeaponUnload(p);
      ASSERT_TRUE(RunInTask([] { ReadWeaponModuleFree(); }));
      // With no row there is no file name to load from, so the package is handed over directly.
      UseWeaponPackage(ModulePackage(c));
      WeaponModulesRegister();
      void* out = nullptr;
      // The lookup goes by the request name made from the module's name, returns 1 when found and
      // hands the record back through out.
      ASSERT_EQ(DvdModuleLookup(DvdModuleRequestName(c.name, nullptr, 0), nullptr, nullptr, &out), 1);
      record = static_cast<ModuleRecord*>(out);
      ModuleProlog(record);
    }
    const WepModule* m = WeaponModuleNamed(c.name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(PlWeaponReadyHook, c.ready);
    // Entries without a create function are passed over, both here and in the check after the
    // epilog.
    for (const WepModuleKind& k : m->kinds)
      if (k.create) {
        EXPECT_EQ(ObjKindCreators[k.kind], k.create) << int{k.kind};
      }
    PlWeaponCreate(p);
    const WeaponBase* main = WepBase(p->weaponHolder.mainWeapon);
    const WeaponBase* second = WepBase(p->weaponHolder.subWeapon);
    // A missing object counts as 0, which is how the table writes "nothing built". The wep19 row
    // expects kind 60 in both places, the wep28 row 17 and 16.
    EXPECT_EQ(main ? main->id : 0, c.mainKind);
    EXPECT_EQ(second ? second->id : 0, c.secondKind);
    EXPECT_EQ(WepEffectBankHeld, c.bank);
    if (c.bank) {
      // Exactly one use: the bank is given back at the end of every row, so rows sharing a bank,
      // such as 72 for wep11 and wep27, each start from zero.
      EXPECT_EQ(g_EffWork->useCounts[c.bank], 1);
    }
    // The weapon goes before its module: the unload gives back the bank and empties the holder,
    // and only then does the epilog clear the hooks and creators.
    PlWeaponUnload(p);
    if (c.bank) {
      EXPECT_EQ(g_EffWork->useCounts[c.bank], 0);
    }
    EXPECT_EQ(p->weaponHolder.mainWeapon, nullptr);
    // The unload mirrors the load: a record taken from the registry gets its epilog and is freed
    // by the test, a loaded module goes through the loader's own free, in a task.
    if (record) {
      ModuleEpilog(record);
      MemFree(record);
    } else {
      ASSERT_TRUE(RunInTask([] { ReadWeaponModuleFree(); }));
    }
    EXPECT_EQ(PlWeaponReadyHook, nullptr);
    EXPECT_EQ(WepCreateHook, nullptr);
    for (const WepModuleKind& k : m->kinds) {
      if (!k.create) continue;
      // For wep14 the creator of kind 54 must still be set, while any other creator it registered
      // must be null again.
      const bool kept = std::find(c.kept.begin(), c.kept.end(), k.kind) != c.kept.end();
      EXPECT_EQ(ObjKindCreators[k.kind] != nullptr, kept) << int{k.kind};
    }
    WepDataUse(nullptr, 0);
  }
}

// Whether a load happened is read from the ready hook: the test clears it by hand, and only a
// prolog that runs again would set it.
TEST_F(ModuleLoadTest, TheSameRowTwiceLoadsNothingAndAnotherVariantItsOwnPackage) {
  const ModuleCase wep09{"rel\\wep09.rel", 0, 9, 0, {9}, {8}, 7, 40, 0, PlReady09, 64, {}};
  ModuleCase wep09b = wep09;
  wep09b.variant = 1;
  Player(9, 0);
  // Both packages are written up front: variant 0 maps to row 9 and variant 1 to row 21, so
  // em/wep09.dat and em/wep21.dat exist before the first load.
  WriteFiles(wep09);
  WriteFiles(wep09b);
  ASSERT_TRUE(RunInTask([] { PlSetWeapon(9, 0); }));
  // The loaded id is the row number, not the weapon number: weapon 9 reads 9 as variant 0 and 21
  // as variant 1.
  EXPECT_EQ(ReadWeaponLoadedId(), 9);
  EXPECT_EQ(PlWeaponReadyHook, PlReady09);
  PlWeaponReadyHook = nullptr;
  ASSERT_TRUE(RunInTask([] { PlSetWeapon(9, 0); }));
  EXPECT_EQ(PlWeaponReadyHook, nullptr);  // nothing loaded
  ASSERT_TRUE(RunInTask([] { PlSetWeapon(9, 1); }));
  EXPECT_EQ(ReadWeaponLoadedId(), 21);
  EXPECT_EQ(PlWeaponReadyHook, PlReady09);
  EXPECT_EQ(FileNumberName(ModuleWeaponRow(0, 21)->data), std::string("em/wep21.das"));
}

TEST_F(ModuleLoadTest, Weapon3ThroughWep02BuildsWepGun03AndKind54OutlivesWep14) {
  // Weapon 3 has its own row and package, em/wep03, but its code is wep02, the module that also
  // serves weapon 2.
  const ModuleCase wep02{"rel\\wep02.rel", 0, 3, 0, {5}, {4}, 3, 39, 0, PlReady01, 57, {}};
  PlayerBase* p = Player(3);
  WriteFiles(wep02);
  ASSERT_TRUE(RunInTask([] { PlSetWeapon(3, 0); }));
  PlWeaponCreate(p);
  EXPECT_NE(dynamic_cast<WepGun03*>(p->weaponHolder.mainWeapon), nullptr);
  PlWeaponUnload(p);
  // Only the saved weapon number changes, with no new load: the class built depends on weaponId at
  // the time of the create, so one loaded module gives both guns.
  g_SystemWork->game.weaponId = 2;
  PlWeaponCreate(p);
  EXPECT_NE(dynamic_cast<WepGun02*>(p->weaponHolder.mainWeapon), nullptr);
  PlWeaponUnload(p);
  const ModuleCase wep14{"rel\\wep14.rel", 0, 14, 0, {7}, {6}, 5, 54, 0, PlReady14, 75, {54}};
  WriteFiles(wep14);
  ASSERT_TRUE(RunInTask([] { PlSetWeapon(14, 0); }));
  ASSERT_TRUE(RunInTask([] { PlSetWeapon(3, 0); }));  // wep14's epilog
  EXPECT_EQ(PlWeaponReadyHook, PlReady01);
  // Built straight from the pool by kind, with wep02 now the loaded module, so the creator can
  // only be the one wep14 left in place.
  auto* launcher = static_cast<RoomObject*>(g_ObjPool.CreateFromEnd(54));
  EXPECT_NE(dynamic_cast<WepLauncher14*>(launcher), nullptr);
}

// The count of bank 72 goes from 1 for the first user to 2 with the weapon and back to 1 after the
// unload; a release that emptied the bank would show as 0.
TEST_F(ModuleLoadTest, AWeaponOnABankAlreadyInUseGivesBackTheUseItAdded) {
  const ModuleCase wep11{"rel\\wep11.rel", 0, 11, 0, {5}, {4}, 3, 45, 0, PlReady11, 72, {}};
  const Bytes other = efftest::EffBlock({});
  ASSERT_EQ(EffDataRegister(other.data(), static_cast<uint32_t>(other.size()), 72, 1), 1);
  PlayerBase* p = Player(11);
  WriteFiles(wep11);
  ASSERT_TRUE(RunInTask([] { PlSetWeapon(11, 0); }));
  PlWeaponCreate(p);
  // Without a weapon the counts below would prove nothing, so a failed create stops the test.
  ASSERT_NE(p->weaponHolder.mainWeapon, nullptr);
  EXPECT_EQ(g_EffWork->useCounts[72], 2);
  PlWeaponUnload(p);
  EXPECT_EQ(g_EffWork->useCounts[72], 1);  // the other user's use left alone
}

// ---- The create forms -------------------------------------------------------------------------------

class CreateFormTest : public WeaponObjectTest {
 public:
  // The pool filled with held props.
  void FillPool() {
    // The create is the loop condition itself and ends it by giving null once no slot is left.
    // Held props serve as filler because their kind needs no module.
    while (g_ObjPool.CreateFromEnd(WEP_KIND_HELD_PROP)) {
    }
  }
  // An entry is unbound when its block is null; one bound entry among the weapon's is enough to
  // fail.
  static bool EntriesEmpty(const PlayerBase* p) {
    for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e)
      if (p->motionTable->entries[e].block) return false;
    return true;
  }
};

// Every create form: the module, what it is loaded for, and the slot its Load needs.
struct FormCase {
  const char* module;
  uint8_t kind, weapon;
  std::set<uint32_t> models, textures;
  uint32_t loadSlot;  // left out of the package: the Load fails (or, with a player slot, nothing loads)
};
// One module for each way of creating a weapon. Where a load slot is given it is the package's one
// model slot; 0 marks forms that take no model from the weapon package, and the failing Load test
// skips those.
std::vector<FormCase> Forms() {
  return {{"rel\\wep01.rel", 0, 1, {5}, {4}, 5},     {"rel\\wep10.rel", 0, 10, {9}, {8}, 9},
          {"rel\\wep14.rel", 0, 14, {7}, {6}, 7},    {"rel\\wep51.rel", 0, 46, {7}, {6}, 7},
          {"rel\\wep17.rel", 0, 3, {5}, {4}, 5},     {"rel\\wep16.rel", 0, 16, {5}, {4}, 5},
          {"rel\\wep26.rel", 0, 26, {5}, {4}, 5},    {"rel\\wep28.rel", 4, 28, {4}, {5}, 4},
          {"rel\\wep50.rel", 2, 48, {4}, {5}, 4},    {"rel\\wep19.rel", 0, 19, {}, {}, 0},
          {"rel\\wep13.rel", 0, 13, {}, {}, 0},      {"rel\\wep46.rel", 0, 13, {}, {}, 0},
          {"rel\\wep00.rel", 0, 0, {}, {}, 0},       {"rel\\wep34.rel", 2, 0, {}, {}, 0},
          {"rel\\wep35.rel", 3, 0, {}, {}, 0}};
}

TEST_F(CreateFormTest, AFullPoolMakesNoWeaponAndRegistersNoEffectData) {
  for (const FormCase& c : Forms()) {
    SCOPED_TRACE(c.module);
    PlayerBase* p = Player(c.weapon, 0, c.kind);
    UseWeaponPackage(WeaponPackageOf(c.models, c.textures));
    // The log gathers over the rows, so it is emptied to leave only this module's registrations.
    log_.banks.clear();
    // The pool is made new and then filled, after the player is set up and before the create, so
    // the create finds no free slot.
    ObjPoolInit(kPoolSlots);
    FillPool();
    Create(c.module, p);
    EXPECT_EQ(p->weaponHolder.mainWeapon, nullptr);
    EXPECT_EQ(p->weaponHolder.subWeapon, nullptr);
    EXPECT_TRUE(EntriesEmpty(p));
    EXPECT_EQ(WepEffectBankHeld, 0);
    // A bank may appear in the log, but none may have a use left.
    for (const auto& [bank, uses] : log_.banks) EXPECT_EQ(uses, 0) << bank;
  }
}

TEST_F(CreateFormTest, AFailingLoadLeavesNoWeaponNothingDanglingAndNoEntriesBound) {
  for (const FormCase& c : Forms()) {
    if (!c.loadSlot) continue;
    SCOPED_TRACE(c.module);
    PlayerBase* p = Player(c.weapon, 0, c.kind);
    // The third argument leaves out the very slot that the models name, so the object can be made
    // but its Load has nothing to read.
    UseWeaponPackage(WeaponPackageOf(c.models, c.textures, {c.loadSlot}));
    log_.banks.clear();
    ObjPoolInit(kPoolSlots);
    Create(c.module, p);
    EXPECT_EQ(p->weaponHolder.mainWeapon, nullptr);
    EXPECT_EQ(p->weaponHolder.subWeapon, nullptr);
    EXPECT_TRUE(EntriesEmpty(p));  // no SetupOwner ran
    EXPECT_EQ(WepEffectBankHeld, 0);
    // Objects given up by a failed create are released later, not at once; the pool is walked only
    // after these steps.
    Steps(3);  // the deferred releases swept
    // Every object still alive adds a failure of its own, so the output shows how many were left.
    for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next) ADD_FAILURE() << "left in the pool";
  }
}

TEST_F(CreateFormTest, TheThrowablesAndLaunchersWithoutTheirPlayerSlotsMakeNoWeapon) {
  // The player package without the throwable's and the launcher's model slots.
  for (const char* module : {"rel\\wep19.rel", "rel\\wep13.rel"}) {
    SCOPED_TRACE(module);
    PlayerBase* p = Player(module[9] == '9' ? 19 : 13);
    // The weapon package is empty on purpose: the models in question come from the player's
    // package.
    UseWeaponPackage(WeaponPackageOf({}, {}));
    std::vector<Bytes> slots = pltest::PackageSlots(0);
    // Starts from the fixture's full set of player slots and empties just these six, so nothing
    // else can be the cause of a missing weapon.
    for (uint32_t n : {105u, 106u, 112u, 113u, 116u, 117u}) slots[n].clear();
    // Held in the fixture, not in a local, because the next call takes a pointer to these bytes.
    weaponPlayer_ = pltest::Package(slots);
    PlDataUse(weaponPlayer_.data(), static_cast<uint32_t>(weaponPlayer_.size()), "em/pl00.das");
    ObjPoolInit(kPoolSlots);
    Create(module, p);
    EXPECT_EQ(p->weaponHolder.mainWeapon, nullptr);
    EXPECT_EQ(p->weaponHolder.subWeapon, nullptr);
    Steps(3);
    EXPECT_EQ(g_ObjPool.LiveHead(), nullptr);
  }
}

TEST_F(CreateFormTest, AnAbsentSlotIsNamedOnceWithItsPackage) {
  PlayerBase* p = Player(1);
  // Slots 53 and 59 are left out, but model slot 5 is there, so the weapon is still built and the
  // gap only shows when a motion is asked for.
  UseWeaponPackage(WeaponPackageOf({5}, {4}, {53, 59}));
  testing::internal::CaptureStderr();
  WeaponBase* w = Create("rel\\wep01.rel", p);
  ASSERT_NE(w, nullptr);
  // The reload state is run twice with a return to idle between, so the absent slot is asked for
  // again and a second message would have its chance to appear.
  RunState(w, WEP_STATE_RELOAD, 3);
  w->ReturnToIdle();
  RunState(w, WEP_STATE_RELOAD, 3);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string line = "slot 53 is absent";
  // Fatal, because with no message at all find and rfind would both give npos and the comparison
  // below would pass.
  ASSERT_NE(err.find(line), std::string::npos) << err;
  // The first and last places found are the same only when the line occurs once.
  EXPECT_EQ(err.find(line), err.rfind(line));  // once
  EXPECT_NE(err.find("(weapon data)"), std::string::npos);
}

}  // namespace
}  // namespace weapon_modules_modules_test
}  // namespace weptest
