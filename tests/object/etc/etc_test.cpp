// Scenery placements: the named package's lookups and checks, the "ETS" records' bound, the set-ups of
// the placement types (as the object enemies' least bodies recorded them), the slots with their
// serials and accessors, and the room tints.
#include <gtest/gtest.h>

#include "object/etc/etc_fixtures.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/em61/em61.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/itembox/em_item_box.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/etc/named_pack.h"
#include "prog/object/etc/room_tint.h"
#include "prog/runtime/draw/room_block.h"

namespace object_etc_etc_test {

namespace {

using etctest::Bytes;
using etctest::NamedEntry;
using etctest::Placement;

// Adds a walk over the character pool to the placement fixture, so a test can count what a block
// really made. The EtcGet... lookups go by slot and give at most one unit for an instance, so they
// cannot show a second unit made for the same instance.
class Placements : public etctest::PlacementTest {
 protected:
  // The live units of an id, in pool order.
  static std::vector<EnemyBase*> Units(uint8_t id) {
    std::vector<EnemyBase*> out;
    // Walks by slot index, so the result follows pool position and not creation time. Doors are
    // taken from the end of the pool, so for them the two orders can differ.
    for (uint32_t i = 0; i < g_EnemyPool.Capacity(); ++i) {
      BaseObject* b = g_EnemyPool.UnitAt(i);
      if (!b || !UnitIsLive(b)) continue;  // a free slot holds no character
      auto* u = static_cast<EnemyBase*>(b);
      if (u->id == id) out.push_back(u);
    }
    return out;
  }
};

// Entry 0 starts at 32 and is 64 + 3 = 67 bytes long, entry 1 starts at 99 with no data, and entry
// 2 starts at 163 with one byte.
TEST(NamedPack, FindsExactNamesWithTheirDataAndLength) {
  const Bytes pack = etctest::NamedPack({{"et0300.bin", {1, 2, 3}}, {"et03.eff", {}}, {"pl00017.fcv", {9}}});
  const uint32_t length = static_cast<uint32_t>(pack.size());
  // Starts at a value no entry has, so the checks below show that the lookup wrote the size
  // itself.
  uint32_t size = 99;
  const uint8_t* found = PackFindEntry(pack.data(), length, "et0300.bin", &size);
  // 32 bytes of package header and 64 of entry header put the first data at offset 96. The result
  // points into the package, so it lives only as long as those bytes.
  EXPECT_EQ(found, pack.data() + 32 + 64);
  EXPECT_EQ(size, 3u);
  found = PackFindEntry(pack.data(), length, "pl00017.fcv", &size);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found[0], 9);
  EXPECT_EQ(size, 1u);
  // An entry without data is still found: the pointer is not null and the size is 0. A caller has
  // to tell a miss by the pointer, as the size is 0 in both cases.
  EXPECT_NE(PackFindEntry(pack.data(), length, "et03.eff", &size), nullptr);
  EXPECT_EQ(size, 0u);
  // A name must match in case and in full length: a changed case, a missing last letter, a
  // trailing space and an empty name all miss, and each miss sets the size to 0.
  for (const char* miss : {"ET0300.BIN", "et0300.bi", "et0300.bin ", ""}) {
    EXPECT_EQ(PackFindEntry(pack.data(), length, miss, &size), nullptr) << miss;
    EXPECT_EQ(size, 0u);
  }
  EXPECT_EQ(PackFindEntry(pack.data(), length, nullptr), nullptr);
}

// Each fault: the package's check names it, the room refuses the block with a line, and a lookup reads
// nothing past it (the entries before it are still found).
TEST_F(Placements, BrokenPackagesAreRefusedWithALineAndNeverReadPastTheirEnd) {
  const Bytes good = etctest::NamedPack({{"a.bin", {1, 2, 3, 4}}, {"b.bin", {5}}});
  // The second entry's offset: the 32-byte header, then entry 0 with its 64-byte header and 4 data
  // bytes, makes 100. It has to stay a constant expression, because the lambdas below use it
  // without a capture and could not convert to plain function pointers with one.
  const uint32_t second = 32 + 64 + 4;
  // The whole package is 165 bytes: entry 1 starts at 100 and takes 64 + 1. A count of 3 therefore
  // puts a third entry at 165, right at the end, and a size of 66 reaches 166, one byte too far.
  // The bad name in entry 0 stops the lookup before entry 1, so neither is found.
  struct Case {
    const char* fault;
    void (*mutate)(Bytes& b);
    int found;  // how many of the two entries a lookup still finds
  } cases[] = {
      {"its 32-byte header needs 32 bytes, the package has 20", [](Bytes& b) { b.resize(20); }, 0},
      {"entry 2 at offset 165: its 64-byte header passes the package's 165 bytes",
       [](Bytes& b) { DwrStoreLE32(b.data(), 3); }, 2},
      {"entry 1 at offset 100: size 40 is below 64", [](Bytes& b) { DwrStoreLE32(b.data() + second, 40); }, 1},
      {"entry 1 at offset 100: size 66 passes the package's 165 bytes",
       [](Bytes& b) { DwrStoreLE32(b.data() + second, 66); }, 1},
      {"entry 0 at offset 32: its name has no NUL within 32 bytes",
       [](Bytes& b) { std::memset(b.data() + 64, 'x', 32); }, 0},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so faults do not add up and the good bytes remain for the
    // check after the loop.
    Bytes b = good;
    c.mutate(b);
    const uint32_t length = static_cast<uint32_t>(b.size());
    char fault[160] = {};
    EXPECT_FALSE(NamedPackCheck(b.data(), length, fault, sizeof fault));
    EXPECT_STREQ(fault, c.fault);
    EXPECT_EQ(EtcSetPackage(b.data(), length), 0) << c.fault;
    EXPECT_EQ(std::string(RoomBlockLastError()), std::string("ETM block: ") + c.fault);
    const uint8_t* out = nullptr;
    EXPECT_EQ(EtcGetPackage(0, &out), 0);
    EXPECT_EQ(out, nullptr);
    // The lookup gets the damaged bytes directly, not through the room, which has refused them. It
    // has to keep its own bounds while it walks.
    EXPECT_EQ(PackFindEntry(b.data(), length, "a.bin") != nullptr, c.found >= 1) << c.fault;
    EXPECT_EQ(PackFindEntry(b.data(), length, "b.bin") != nullptr, c.found >= 2) << c.fault;
  }
  char fault[160];
  // The undamaged bytes pass the same check, so each refusal above comes from its one change.
  EXPECT_TRUE(NamedPackCheck(good.data(), static_cast<uint32_t>(good.size()), fault, sizeof fault));
  EXPECT_EQ(EtcSetPackage(good.data(), static_cast<uint32_t>(good.size())), 1);
  const uint8_t* out = nullptr;
  EXPECT_EQ(EtcGetPackage(0, &out), 1);
  // The room hands back the caller's own pointer, not a copy. The bytes must outlive their use,
  // which is why the fixture keeps its package in a member.
  EXPECT_EQ(out, good.data());
}

// The count in the header is not believed beyond the block's length: the call reports the shortage
// but still makes what is there, and returns 1.
TEST_F(Placements, ARecordCountBeyondTheBlockReadsOnlyTheRecordsItHolds) {
  std::vector<NamedEntry> entries = etctest::TypeEntries(20);
  SetPackage(entries);
  // Five records would need 16 + 5 * 64 = 336 bytes. The block has 16 + 2 * 64 = 144, which leaves
  // room for two.
  EXPECT_EQ(CreateAll({{20, 1}, {20, 2}}, 5), 1);
  EXPECT_STREQ(RoomBlockLastError(), "ETS block: 5 records of 64 bytes from offset 16 need 336 bytes, the block has 144; 2 read");
  EXPECT_EQ(Units(OBJEM_57).size(), 2u);
  // A block too short for its own header is refused with 0, unlike one that only lacks records. A
  // null block also gives 0.
  const Bytes shortBlock(10, 0);
  EXPECT_EQ(EtcCreateAll(shortBlock.data(), 10), 0);
  EXPECT_STREQ(RoomBlockLastError(), "ETS block: its 16-byte header needs 16 bytes, the block has 10");
  EXPECT_EQ(EtcCreateAll(nullptr, 0), 0);
}

TEST_F(Placements, ADoorTakesItsNamesBanksAndDrawingModel) {
  // The drawing model has to be in the data folder before the door is created, since creation is
  // what attaches it.
  DrawingModels({"XFile\\EtcModel\\Et0d00.pmd"});
  std::vector<NamedEntry> entries = {{"et0d00.bin", worldtest::ModelBin({{255, 0, 0, 0}})},
                                     {"et0d00.tpl", worldtest::TexturePack()},
                                     {"et0d.eff", efftest::EffBlock(efftest::Block{})},
                                     {"obm2b.eff", efftest::EffBlock(efftest::Block{})}};
  SetPackage(entries);
  // Type 13, instance 5, turned by 1.5 about y. The instance is the number the accessors below
  // look up, and the turn comes back both as the door's rotation and as its closed yaw.
  const Placement door{13, 5, {100, 0, 200, 1}, {0, 1.5f, 0, 0}};
  ASSERT_EQ(CreateAll({door}), 1);
  // The door class made from the record: its variant, record index, place and turn, its data bound.
  EnemyBase* unit = nullptr;
  ASSERT_EQ(EtcGetDoor(5, &unit), 1);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->id, OBJEM_DOOR);
  const auto* d = static_cast<const EmDoor*>(unit);
  EXPECT_EQ(d->variant, 1);
  EXPECT_EQ(d->record, 5);
  EXPECT_EQ(d->position.z, 200.0f);
  EXPECT_EQ(d->rotation.y, 1.5f);
  EXPECT_EQ(d->closedYaw, 1.5f);
  EXPECT_EQ(d->hp, 1000);
  ASSERT_NE(d->dataList, nullptr);
  // Its own effect data as bank 88 + 13, told to the door, and the doors' "obm2b.eff" as bank 205.
  EXPECT_EQ(d->effectBank, 101);
  EXPECT_EQ(g_EffWork->useCounts[101], 1);
  EXPECT_EQ(g_EffWork->useCounts[205], 1);
  for (const HitShape& panel : d->panelShapes) EXPECT_EQ(panel.kind, 0);  // type 13 has no part shapes
  EXPECT_NE(unit->drawModel, nullptr);             // attached: also the main drawing model
  EXPECT_EQ(unit->modelKind, 6);
  EXPECT_TRUE(unit->flags & UNIT_PAUSE_RUNNER);
  EnemyBase* found = nullptr;
  EXPECT_EQ(EtcGetDoor(5, &found), 1);
  EXPECT_EQ(found, unit);
  // The variable still holds the door from the lookup before, so the null check that follows shows
  // that a failed lookup clears its output.
  EXPECT_EQ(EtcGetItemBox(5, &found), 0);  // the slot is used, but by a door
  EXPECT_EQ(found, nullptr);
  ModelObject* any = nullptr;
  EXPECT_EQ(EtcGetAnyUnit(5, &any), 1);
  EXPECT_EQ(any, unit);
  // A door comes from the end of the character pool.
  EXPECT_EQ(unit, g_EnemyPool.UnitAt(g_EnemyPool.Capacity() - 1));
}

// Types 104 and 105 have model and texture files of their own but use type 13's effect bank, so
// their bank is not 88 plus the type number.
TEST_F(Placements, TypesOneHundredFourAndFiveShareBankOneHundredOneWithThirteen) {
  std::vector<NamedEntry> entries = etctest::TypeEntries(13);
  for (uint32_t t : {104u, 105u}) {
    auto more = etctest::TypeEntries(t);
    // The last entry of each list is the effect block, so stopping one before the end leaves it
    // out.
    entries.insert(entries.end(), more.begin(), more.end() - 1);  // their model and texture data
  }
  entries.push_back({"et0d.eff", efftest::EffBlock(efftest::Block{})});
  SetPackage(entries);
  ASSERT_EQ(CreateAll({{13, 0}, {104, 1}, {105, 2}}), 1);
  // Each door counts as one use of the bank, though all three share it.
  EXPECT_EQ(g_EffWork->useCounts[101], 3);
  for (int n = 0; n < 3; ++n) {
    EnemyBase* door = nullptr;
    ASSERT_EQ(EtcGetDoor(n, &door), 1) << n;
    EXPECT_EQ(static_cast<const EmDoor*>(door)->effectBank, 101) << n;
  }
}

TEST_F(Placements, NamesAreCaseSensitiveAndMissingDataMakeNothing) {
  std::vector<NamedEntry> entries = etctest::TypeEntries(13);
  // Only the case of the model's name changes. The lookup compares exactly, so the entry counts as
  // absent.
  entries[0].name = "ET0D00.BIN";
  SetPackage(entries);
  // The line reported below names the room's data file, so the current room shows up in it: 0x227
  // becomes "st2/r227.dat".
  g_SystemWork->game.currentRoom = 0x227;
  // The call returns 1 although no door is made: the result tells that the block was read, not
  // that its objects exist.
  ASSERT_EQ(CreateAll({{13, 3}}), 1);
  EXPECT_EQ(g_EnemyPool.FindById(OBJEM_DOOR, nullptr), nullptr);  // no model data: nothing is made
  EXPECT_STREQ(RoomBlockLastError(),
               "ETM block: st2/r227.dat: entry et0d00.bin (type 0x0d, instance 3) is absent: the object is skipped");
  EXPECT_EQ(EtcSlotGet(3)->used, 0u);
  EnemyBase* found = nullptr;
  EXPECT_EQ(EtcGetDoor(3, &found), 0);
}

// The same record is placed twice, before and after effect model slot 4 is filled. The package is
// complete both times, so only the slot decides whether the box is made.
TEST_F(Placements, TypesTakingAnEffectModelSlotWaitForIt) {
  std::vector<NamedEntry> entries = etctest::TypeEntries(1);
  SetPackage(entries);
  ASSERT_EQ(CreateAll({{1, 0}}), 1);
  EXPECT_TRUE(Units(OBJEM_ITEM_BOX).empty());  // slot 4 is empty: nothing is created
  // Static, because the registration keeps pointers to these bytes, as the texture comparison
  // below shows, and they have to outlast this function's locals.
  static Bytes model = worldtest::ModelBin({{255, 0, 0, 0}}), textures = worldtest::TexturePack();
  ASSERT_EQ(EffModelRegister(4, 7, model.data(), uint32_t(model.size()), textures.data(), uint32_t(textures.size()),
                             nullptr, 0, nullptr, 0),
            1);
  ASSERT_EQ(CreateAll({{1, 0}}), 1);
  ASSERT_EQ(Units(OBJEM_ITEM_BOX).size(), 1u);
  const EmItemBox* box = ItemBoxOf(Units(OBJEM_ITEM_BOX)[0]);
  ASSERT_NE(box, nullptr);
  // The textures are those registered in the slot, not the "tpl" entry that the package also
  // holds.
  EXPECT_EQ(box->dataList->textures, textures.data());
  EXPECT_EQ(box->variant, 0);
  EXPECT_EQ(box->effectBank, 89);
  EnemyBase* found = nullptr;
  EXPECT_EQ(EtcGetItemBox(0, &found), 1);
  EXPECT_EQ(EtcGetDoor(0, &found), 0);  // an item box is no door
  EXPECT_EQ(found, nullptr);
}

// By default the two digits are the type in hex, so 13 gives "0d". Some rows name other files: 105
// is 0x69 and has its own model but the effect of 0x0d, while 25 is 0x19 and takes its model from
// "et14" but keeps effect "et19".
TEST(PlacementNames, TypesNameTheirFilesByTwoLowerCaseHexDigitsOrTheirRows) {
  const struct {
    uint32_t type;
    const char *model, *texture, *effect;
  } cases[] = {
      {13, "et0d00.bin", "et0d00.tpl", "et0d.eff"}, {0, "et0000.bin", "et0000.tpl", "et00.eff"},
      {105, "et6900.bin", "et6900.tpl", "et0d.eff"}, {25, "et1400.bin", "et1400.tpl", "et19.eff"},
      {56, "et0c00.bin", "et0c00.tpl", "et38.eff"}, {30, "et1e00.bin", "et1e00.tpl", "et11.eff"},
  };
  for (const auto& c : cases) {
    const EtcNames n = EtcTypeNames(c.type);
    EXPECT_STREQ(n.model, c.model) << c.type;
    EXPECT_STREQ(n.texture, c.texture) << c.type;
    EXPECT_STREQ(n.effect, c.effect) << c.type;
  }
  EXPECT_STREQ(EtcTypeNames(75).draw, "XFile\\EtcModel\\Et4b00.pmd");
  EXPECT_STREQ(EtcTypeRowGet(75)->drawName, "XFile\\EtcModel\\Et4B00.pmd");  // its row's own, upper case
  EXPECT_EQ(EtcTypeRowGet(105)->effectBank, 101);
  // Type 105 has the last row, so 106 gives null, and a caller has to check for it before using
  // the row.
  EXPECT_EQ(EtcTypeRowGet(106), nullptr);
}

// The same bit in the persistent word acts differently by type: a panel is still created but with
// no hit points, while a lever is not created at all.
TEST_F(Placements, PersistentWordsBreakPanelsAndDropLevers) {
  DrawingModels({"XFile\\EtcModel\\Et0000.pmd", "XFile\\EtcModel\\Et0e00.pmd"});
  std::vector<NamedEntry> entries = etctest::TypeEntries(0);
  auto lever = etctest::TypeEntries(14);
  entries.insert(entries.end(), lever.begin(), lever.end());
  SetPackage(entries);
  // The words are indexed by instance, so these two belong to the panel {0, 7} and the lever {14,
  // 9}. They have to be set before the records are created, which is when they are read.
  Word(7) |= ETC_WORD_USED_UP;
  Word(9) |= ETC_WORD_USED_UP;
  ASSERT_EQ(CreateAll({{0, 6}, {0, 7}, {14, 8}, {14, 9}}), 1);
  ModelObject* intact = nullptr;
  ModelObject* broken = nullptr;
  ASSERT_EQ(EtcGetAnyUnit(6, &intact), 1);
  ASSERT_EQ(EtcGetAnyUnit(7, &broken), 1);
  ASSERT_EQ(intact->id, OBJEM_VAULT_PANEL);
  EXPECT_EQ(intact->variant, 0);  // panel number 0
  EXPECT_GT(static_cast<EnemyBase*>(intact)->hp, 0);
  EXPECT_EQ(static_cast<EnemyBase*>(broken)->hp, 0);  // destroyed at once by its word
  // The intact panel's drawing model hangs on its first node only; the broken one has none.
  ASSERT_NE(intact->dataList, nullptr);
  EXPECT_NE(intact->dataList->drawModel, nullptr);
  EXPECT_EQ(intact->drawModel, nullptr);
  EXPECT_EQ(broken->dataList->drawModel, nullptr);
  EXPECT_EQ(static_cast<const EmVaultPanel*>(intact)->effectBank, 88);
  // The used-up lever is not created; the other is, attached, with no effect data of its own.
  EnemyBase* found = nullptr;
  EXPECT_EQ(EtcGetLever(8, &found), 1);
  EXPECT_NE(found->drawModel, nullptr);
  EXPECT_EQ(EtcGetLever(9, &found), 0);
  EXPECT_EQ(found, nullptr);
  // The count stays 0 although the package holds an effect block under the lever's name.
  EXPECT_EQ(g_EffWork->useCounts[88 + 14], 0);
  ModelObject* any = nullptr;
  EXPECT_EQ(EtcGetAnyUnit(8, &any), 0);  // levers are not found by it
}

TEST_F(Placements, RowsExtrasAndDeviations) {
  std::vector<NamedEntry> entries;
  for (uint32_t t : {9u, 40u, 46u, 66u, 27u}) {
    auto more = etctest::TypeEntries(t);
    entries.insert(entries.end(), more.begin(), more.end());
  }
  entries.push_back({"obm4c00.bin", worldtest::ModelBin({{255, 0, 0, 0}})});
  entries.push_back({"obm4c00.tpl", worldtest::TexturePack()});
  entries.push_back({"et2e01.bin", worldtest::ModelBin({{255, 0, 0, 0}})});
  entries.push_back({"pl00591.fcv", worldtest::Motion(10, {})});
  entries.push_back({"et0f.eff", efftest::EffBlock(efftest::Block{})});
  static Bytes model = worldtest::ModelBin({{255, 0, 0, 0}}), textures = worldtest::TexturePack();
  // Types here also take models from effect model slots. As with the item box earlier, these have
  // to be filled before the records are created.
  for (int slot : {69, 93})
    ASSERT_EQ(EffModelRegister(slot, 7, model.data(), uint32_t(model.size()), textures.data(), uint32_t(textures.size()),
                               nullptr, 0, nullptr, 0),
              1);
  SetPackage(entries);
  ASSERT_EQ(CreateAll({{9, 0}, {40, 1}, {46, 2}, {66, 3}, {27, 4}}), 1);
  const uint8_t* pack = package_.data();
  const uint32_t length = static_cast<uint32_t>(package_.size());
  // Type 9: the door bar, "obm4c.eff" as bank 207 (none there: nothing registered) beside its own bank 97.
  EnemyBase* unit = nullptr;
  ASSERT_EQ(EtcGetDoor(0, &unit), 1);
  const auto* door = static_cast<const EmDoor*>(unit);
  ModelObject* boards = door->boards.Get();
  ASSERT_NE(boards, nullptr);
  ASSERT_NE(boards->dataList, nullptr);
  // The boards use the model bytes inside the package itself, so the package has to stay alive as
  // long as the door does.
  EXPECT_EQ(boards->dataList->block, PackFindEntry(pack, length, "obm4c00.bin"));
  for (int count : door->boardCount) EXPECT_EQ(count, 2);
  EXPECT_EQ(door->effectBank, 97);
  EXPECT_EQ(door->variant, 3);
  // Types 40 and 27: gates keep running in a pause as their class says; 40 has no drawing model, 27
  // registers "et0f.eff" as bank 103.
  const auto gates = Units(OBJEM_GATE);
  ASSERT_EQ(gates.size(), 2u);
  EXPECT_TRUE(gates[0]->flags & UNIT_PAUSE_RUNNER);
  EXPECT_EQ(gates[0]->variant, 3);
  EXPECT_EQ(GateOf(gates[0])->effectBank, 103);
  EXPECT_EQ(GateOf(gates[1])->effectBank, 103);
  // One use for each of the two gates, which both take bank 103 in place of 88 plus their own
  // type.
  EXPECT_EQ(g_EffWork->useCounts[103], 2);
  // Type 46: the second model with the same texture data and its drawing model's name.
  ASSERT_EQ(Units(OBJEM_ITEM_BOX).size(), 1u);
  const EmItemBox* box = ItemBoxOf(Units(OBJEM_ITEM_BOX)[0]);
  // Type 46 is 0x2e, which gives the wreck's names. Its model comes from the package, but its
  // textures are the ones registered in the effect model slot.
  EXPECT_EQ(box->wreck.model, PackFindEntry(pack, length, "et2e01.bin"));
  EXPECT_EQ(box->wreck.texture, textures.data());
  EXPECT_STREQ(box->wreckDrawing, "XFile\\EtcModel\\Et2e01.pmd");
  EXPECT_EQ(box->variant, 6);
  // Type 66: object 0x61 with its motion.
  ASSERT_EQ(Units(OBJEM_61).size(), 1u);
  const Em61* trap = Em61Of(Units(OBJEM_61)[0]);
  EXPECT_EQ(trap->actionMotion.base, PackFindEntry(pack, length, "pl00591.fcv"));
  EXPECT_EQ(trap->effectBank, 88 + 66);
}

TEST_F(Placements, TheFirstOfADuplicateInstanceStaysAndSkippedRecordsMakeNothing) {
  SetPackage(etctest::TypeEntries(20));
  // Four records, two units: instance 64 is skipped, and so is type 106, which has no row. The
  // skipped ones do not make the call fail.
  ASSERT_EQ(CreateAll({{20, 4}, {20, 4}, {20, 64}, {106, 5}}), 1);
  const auto made = Units(OBJEM_57);
  ASSERT_EQ(made.size(), 2u);  // both units of instance 4; instance 64 and type 106 are skipped
  EnemyBase* found = nullptr;
  EXPECT_EQ(EtcGetEm57(4, &found), 1);
  // The slot keeps the first unit made for its instance. The second one lives on in the pool but
  // cannot be reached through the slot.
  EXPECT_EQ(found, made[0]);
  EXPECT_EQ(made[1]->modelKind, 6);
  ModelObject* any = nullptr;
  EXPECT_EQ(EtcIsEm57(4, &any), 1);
  EXPECT_EQ(EtcGetUnitOfType(4, 20, &any), 1);
  // The right instance with the wrong type is a miss, and it clears the pointer that the lookup
  // before had filled.
  EXPECT_EQ(EtcGetUnitOfType(4, 12, &any), 0);
  EXPECT_EQ(any, nullptr);
  // Without a package nothing is made.
  EtcReset();
  // The pool is emptied and set up again at the fixture's size, so that the units made above are
  // not counted below.
  EnemyPoolClear();
  EnemyPoolInit(32);
  ASSERT_EQ(CreateAll({{20, 1}}), 1);
  EXPECT_TRUE(Units(OBJEM_57).empty());
  EXPECT_EQ(EtcGetEm57(4, &found), 0);
}

// A slot remembers more than its unit's address. Once the pool has built another unit at that
// address, the slot has to report nothing instead of handing out a stranger.
TEST_F(Placements, ASlotForgetsItsUnitOnceTheUnitsSlotIsBuiltAgain) {
  SetPackage(etctest::TypeEntries(20));
  ASSERT_EQ(CreateAll({{20, 2}}), 1);
  EnemyBase* unit = nullptr;
  ASSERT_EQ(EtcGetEm57(2, &unit), 1);
  EXPECT_FALSE(EtcUnitDead(2));
  EtcUnitFlagClear(2, UNIT_PAUSE_RUNNER);
  EXPECT_FALSE(unit->flags & UNIT_PAUSE_RUNNER);
  unit->hp = 0;
  EXPECT_TRUE(EtcUnitDead(2));
  // Released and swept; another unit is built in the same slot.
  g_EnemyPool.Release(unit);
  g_EnemyPool.Sweep();
  g_EnemyPool.Sweep();
  EnemyBase* other = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  // The test depends on the new unit landing at the same address. Comparing pointers alone would
  // then still match, and only the serial tells the two units apart.
  ASSERT_EQ(other, unit);
  EnemyBase* found = unit;
  EXPECT_EQ(EtcGetEm57(2, &found), 0);
  EXPECT_EQ(found, nullptr);
  // An empty slot is not a dead unit: the answer is true only while the slot still has its unit,
  // so false does not prove that the unit is alive.
  EXPECT_FALSE(EtcUnitDead(2));
}

TEST_F(Placements, TheDeviceTypesMakeRoomObjectsWithTheirMotionsAndSteps) {
  DrawingModels({"XFile\\EtcModel\\Et0600.pmd", "XFile\\EtcModel\\Et0800.pmd"});
  std::vector<NamedEntry> entries = etctest::TypeEntries(6);
  auto more = etctest::TypeEntries(8);
  entries.insert(entries.end(), more.begin(), more.end());
  entries.push_back({"et06000.fcv", worldtest::Motion(10, {})});
  // Two bytes are less than a motion header. The bad motion is refused alone, and the device is
  // still made with its other motions.
  entries.push_back({"et06001.fcv", {1, 0}});  // too short for a motion
  SetPackage(entries);
  // The word belongs to instance 3, the second record of type 6. Instance 1 has the same type and
  // is still created.
  Word(3) |= ETC_WORD_USED_UP;
  ASSERT_EQ(CreateAll({{6, 1}, {8, 2}, {6, 3}}), 1);
  ObjDevice* d = nullptr;
  ASSERT_EQ(EtcGetDevice(1, &d), 1);
  EXPECT_EQ(d->id, OBJ_KIND_DEVICE);
  // The steps and the sub kind follow from the type: type 6 gives 6 steps and sub kind 0, type 8
  // gives 8 steps and sub kind 1.
  EXPECT_EQ(ObjDeviceGetSteps(d), 6);
  EXPECT_EQ(ObjDeviceGetSubKind(d), 0);
  EXPECT_TRUE(d->control & DEVICE_MOTIONS_GIVEN);
  EXPECT_NE(d->Motion(DEVICE_SET2), nullptr);      // "et06000.fcv"
  EXPECT_EQ(d->Motion(DEVICE_PL_CLIMB_START), nullptr);  // "pl00017.fcv" is not there
  EXPECT_EQ(d->Motion(DEVICE_PUSH_SUB1), nullptr);       // refused, with a line naming it
  EXPECT_STREQ(RoomBlockLastError(), "et06001.fcv block: 2 bytes, shorter than a motion header");
  EXPECT_NE(d->drawModel, nullptr);
  EXPECT_EQ(d->drawModel, d->dataList->drawModel);
  EXPECT_EQ(d->modelKind, 6);
  ASSERT_EQ(EtcGetDevice(2, &d), 1);
  EXPECT_EQ(ObjDeviceGetSteps(d), 8);
  EXPECT_EQ(ObjDeviceGetSubKind(d), 1);
  EXPECT_EQ(EtcGetDevice(3, &d), 0);  // its persistent word says it is gone
  ModelObject* any = nullptr;
  // Devices live in the room-object pool and are reached only by their own accessor here: the
  // general unit lookup misses them, and the dead check answers false.
  EXPECT_EQ(EtcGetAnyUnit(1, &any), 0);
  EXPECT_FALSE(EtcUnitDead(1));
}

// The two classes are independent of each other: 0x400 and 0x100 share tint 0 but differ in shade,
// while 0x402 and 0x200 share tint 3 and differ in shade as well.
TEST_F(Placements, RoomsGiveTheirTintAndShadeClasses) {
  const struct {
    uint16_t room;
    int tint, shade;
  } rooms[] = {
      {0x400, 0, 1}, {0x403, 0, 1}, {0x402, 3, 1}, {0x404, 1, 1}, {0x411, 1, 1}, {0x331, 2, 1}, {0x108, 1, 0},
      {0x502, 1, 0}, {0x106, 4, 0}, {0x507, 4, 0}, {0x102, 2, 0}, {0x119, 2, 0}, {0x10A, 2, 0}, {0x30F, 2, 1},
      {0x501, 2, 0}, {0x100, 0, 0}, {0x10B, 2, 0}, {0x10C, 1, 1}, {0x11E, 1, 1}, {0x509, 1, 1}, {0x508, 1, 1},
      {0x200, 3, 0}, {0x22A, 3, 0}, {0x50C, 3, 0}, {0x510, 3, 0}, {0x300, 1, 1}, {0x600, 1, 1}, {0x2FF, 0, 0},
      {0x050, 0, 0}, {0x505, 1, 0}, {0x4FF, 1, 1},
  };
  for (const auto& r : rooms) {
    g_SystemWork->game.currentRoom = r.room;
    EXPECT_EQ(RoomTintClass(), r.tint) << std::hex << r.room;
    EXPECT_EQ(RoomShadeClass(), r.shade) << std::hex << r.room;
  }
  // A plain local unit is enough, as the tint is written straight to the unit passed in and needs
  // no slot or pool.
  EnemyBase unit;
  g_SystemWork->game.currentRoom = 0x106;  // class 4
  EtcApplyTint(&unit, 11);
  EXPECT_TRUE(unit.flags & EM_FLAG_TINTED);
  EXPECT_EQ(unit.tint[0], 40);
  EXPECT_EQ(unit.tint[2], 40);
  // Black clears the flag that the call before had set, so a unit can be tinted again without
  // resetting it first.
  EtcApplyTint(&unit, 2);  // black
  EXPECT_FALSE(unit.flags & EM_FLAG_TINTED);
  EXPECT_EQ(unit.tint[1], 0);
  EXPECT_EQ(RoomTintLevel(0, 1), 150);
  EXPECT_EQ(RoomTintLevel(1, 3), 16);
  EXPECT_EQ(RoomTintLevel(4, 12), 20);
  // A class or an index outside the table gives 0 and reads nothing there: class 4 still has
  // levels and class 5 does not, and index 17 is out of range even for class 0.
  EXPECT_EQ(RoomTintLevel(5, 1), 0);
  EXPECT_EQ(RoomTintLevel(0, 17), 0);
  // A null unit is accepted and ignored. There is nothing to compare, so the test passes by not
  // crashing.
  EtcApplyTint(nullptr, 1);
}

}  // namespace

}  // namespace object_etc_etc_test
