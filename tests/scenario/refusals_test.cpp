// The room blocks and event files from outside, refused where they do not fit: one row a fault, each
// with what stays of the room and the line that names the block.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "prog/runtime/draw/room_block.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/setobj/set_object.h"
#include "scenario/scene_fixture.h"
#include "world/world_fixtures.h"

namespace scenario_refusals_test {

namespace {

using scene_test::AreaDef;
using scene_test::Bytes;
using scene_test::U16;
using scene_test::U8;

// Feeds damaged blocks to the area, set-object, sound-emitter and event loaders and checks what
// survives. A row of the table builds its block in block_, loads or starts it, and returns whether
// the expected state was left; the loop then searches RoomBlockLastError for the row's text. The
// rows run in order on one fixture, so a row starts with whatever the earlier ones left loaded. A
// second test overfills the actor registry of a running event.
class Refusals : public scene_test::SceneTest {
 public:
  Bytes block_;  // the block a row loads (kept: blocks are used in place)
};

TEST_F(Refusals, OneRowAFault) {
  struct Row {
    const char* what;
    std::function<bool(Refusals&)> refused;  // true when the fault was refused and the rest stayed
    const char* line;                         // in the refusal's line ("" none)
  };
  // A count of -1 leaves the entry count to AreaBlock; a row passes another number to make the
  // header disagree with the entries, as 3 does for a single def.
  auto areas = [](Refusals& t, std::vector<AreaDef> defs, bool items = false, int count = -1) {
    t.block_ = scene_test::AreaBlock(items, defs, count);
    // AreaBuild takes two blocks, the ordinary areas first and the item areas second, so the flag
    // that shaped the block must also pick the argument pair.
    if (items)
      AreaBuild(nullptr, 0, t.block_.data(), static_cast<uint32_t>(t.block_.size()));
    else
      AreaBuild(t.block_.data(), static_cast<uint32_t>(t.block_.size()), nullptr, 0);
  };
  auto def = [](uint8_t id, uint8_t kind = 0, uint8_t priority = 0) {
    AreaDef s;
    s.id = id, s.kind = kind, s.priority = priority;
    return s;
  };
  // The result covers only the setup call, which must return 0 even when a record was refused. The
  // row itself checks which objects exist.
  auto set = [](Refusals& t, const std::vector<scene_test::SetRecord>& records) {
    t.block_ = scene_test::SmdBlock(records, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()});
    SetObjLoad(t.block_.data(), static_cast<uint32_t>(t.block_.size()), nullptr, 0, nullptr, 0);
    return SetObjSetupAll(-1) == 0;
  };
  // In the area rows the comma operator runs the load first and then yields the check to its
  // right. Where a second def stands beside the bad one, finding area 2 proves that only the bad
  // entry was dropped.
  const std::vector<Row> rows = {
      {"an area count past the block",
       [&](Refusals& t) { return areas(t, {def(1)}, false, 3), AreaFirst() == nullptr; }, "AEV block: 3 entries"},
      {"an area of priority 16",
       [&](Refusals& t) { return areas(t, {def(1, 0, 16), def(2)}), !AreaFind(1) && AreaFind(2); }, "priority 16"},
      {"an area of kind 22",
       [&](Refusals& t) { return areas(t, {def(1, 22), def(2)}), !AreaFind(1) && AreaFind(2); }, "kind 22"},
      {"an item area among 160-byte entries",
       [&](Refusals& t) { return areas(t, {def(1, AREA_KIND_ITEM), def(2)}), !AreaFind(1) && AreaFind(2); },
       "an item area in 160-byte entries"},
      {"a door to a room not in the room table",
       [&](Refusals& t) {
         // A bad target leaves the door in the list but disabled, unlike a bad kind or priority,
         // which removes the area. The message joins stage and room in hex: stage 9 and room 200
         // (0xC8) give 9c8.
         AreaDef door = def(1, AREA_KIND_DOOR);
         door.data = {{AREA_DOOR_STAGE, U8(9)}, {AREA_DOOR_ROOM, U8(200)}};
         return areas(t, {door}), AreaFind(1) && !AreaIsEnabled(1);
       },
       "next room 9c8"},
      {"an item-use bit past 288",
       [&](Refusals& t) {
         // Bits run from 0 to 287, so 288 is the first one refused.
         AreaDef use = def(1, AREA_KIND_ITEM_USE);
         use.data = {{AREA_ITEM_USE_BIT, U16(288)}};
         return areas(t, {use}), AreaFind(1) && !AreaIsEnabled(1);
       },
       "item-use bit 288"},
      {"a global taken flag past the item flags",
       [&](Refusals& t) {
         // Flag 96 is the first past the end. The def has id 1, but an area of the item block is
         // looked up with 128 added, hence 129.
         AreaDef item = def(1, AREA_KIND_ITEM);
         item.data = {{AREA_ITEM_FLAG, U16(96)}};
         return areas(t, {item}, true), !AreaIsEnabled(129);
       },
       "taken flag 96"},
      {"a set-object table index of 251",
       [&](Refusals& t) {
         // The bad record comes first, so object 3 exists only if the setup goes on after a
         // refusal.
         scene_test::SetRecord bad, good;
         bad.index = 251, good.index = 3;
         return set(t, {bad, good}) && SetObjGet(3) && !SetObjGetRaw(251);
       },
       "table index 251"},
      {"a set-object motion past its table",
       [&](Refusals& t) {
         scene_test::SetRecord bad;
         bad.index = 2, bad.motion = 4;
         return set(t, {bad}) && !SetObjGet(2);
       },
       "motion index 4"},
      {"an \"SMX\" count past the block",
       [&](Refusals& t) {
         scene_test::SetRecord r;
         t.block_ = scene_test::SmdBlock({r}, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()});
         Bytes smx(16, 0);
         // The count says 2 while the block is only 16 bytes long. Object 0 must still be set up,
         // just without its extra data.
         smx[1] = 2;
         SetObjLoad(t.block_.data(), static_cast<uint32_t>(t.block_.size()), smx.data(), 16, nullptr, 0);
         return SetObjSetupAll(-1) == 0 && SetObjGet(0) && !SetObjExtraGet(0);
       },
       "SMX block"},
      {"an emitter count past the block",
       [&](Refusals& t) {
         // There is room for a 16-byte header and one 48-byte entry, but the count below says 2.
         // Emitter 1 would fit, yet it must not be found: a wrong count refuses the whole block,
         // not just the entries past its end.
         t.block_.assign(16 + 48, 0);
         scene_test::PutLE16(t.block_, 4, SND_EMITTER_VERSION);
         scene_test::PutLE16(t.block_, 6, 2);
         t.block_[16 + SND_EMITTER_ID] = 1;
         SndEmitterLoad(t.block_.data(), static_cast<uint32_t>(t.block_.size()));
         return SndEmitterFind(1) == nullptr;
       },
       "ESE block"},
      {"an embedded event table past the block",
       [&](Refusals& t) {
         t.block_.assign(8, 0);
         scene_test::PutLE32(t.block_, 0, 1);
         scene_test::PutLE32(t.block_, 4, 4);
         EvtRegisterEmbedded(t.block_.data(), static_cast<uint32_t>(t.block_.size()));
         // Nothing can be looked up afterwards, so the line in the table is the real check of this
         // row.
         return true;
       },
       "EVS block: 1 entries"},
      {"an event record of size 0",
       [&](Refusals& t) {
         t.block_ = scene_test::EventFile("event/evd/r105s30.evd", {scene_test::Cut(0, 5), {0, 0, 1, {}, 0, 0}});
         EventInstance* e = nullptr;
         return !EvtStart(t.block_.data(), static_cast<uint32_t>(t.block_.size()), &e);
       },
       "EVD block: event/evd/r105s30.evd: the command at offset"},
      {"an event file whose block table lies outside it",
       [&](Refusals& t) {
         t.block_ = scene_test::EventFile("event/evd/r105s34.evd", {scene_test::Cut(0, 5)}, {{"cam", {3, 0}}});
         // The file is built whole with a cam block, and then only the table's offset is moved
         // past the end. Registration must fail and leave no cam behind.
         scene_test::PutLE32(t.block_, EVT_FILE_BLOCKS, 1000);
         return !EvtRegisterData("event/evd/r105s34.evd", t.block_.data(), static_cast<uint32_t>(t.block_.size()), 0, 0) &&
                !EvtBlockFind("cam", nullptr);
       },
       "r105s34.evd: the named-block table lies outside the file"},
      {"an opcode of 33",
       [&](Refusals& t) {
         t.block_ = scene_test::EventFile("event/evd/r105s31.evd", {scene_test::Cut(0, 5), {33, 0, 1}});
         EventInstance* e = nullptr;
         // The start accepts this file, unlike the one with a zero-size record; the opcode is
         // refused only when the updates reach its command. The event must then be gone, not stuck
         // on it.
         if (!EvtStart(t.block_.data(), static_cast<uint32_t>(t.block_.size()), &e)) return false;
         for (int i = 0; i < 4; ++i) EvtUpdateAll();
         return EvtFindInstance("event/evd/r105s31.evd") == nullptr;
       },
       "r105s31.evd: the command at offset 100 has an unknown opcode"},
      {"commands naming missing blocks and actors, and a function past the table",
       [&](Refusals& t) {
         t.block_ = scene_test::EventFile(
             "event/evd/r105s32.evd",
             {scene_test::Cut(0, 5), {EVT_OP_CAMERA_CUT, 0, 0, scene_test::U32(0)}, {11, 0, 1, Bytes(48, 'x')},
              scene_test::Call(0, 2, 7), {14, 0, 3, Bytes(16, 0)}});
         EventInstance* e = nullptr;
         if (!EvtStart(t.block_.data(), static_cast<uint32_t>(t.block_.size()), &e)) return false;
         // No text is expected here, so the row asks only that the event starts and has ended
         // within ten updates despite the names it cannot resolve.
         for (int i = 0; i < 10; ++i) EvtUpdateAll();
         return EvtFindInstance("event/evd/r105s32.evd") == nullptr;
       },
       ""},
  };
  // EXPECT is used instead of ASSERT so that one failing row does not hide the rest. The error
  // text must be read right after its row, since a later refusal replaces it.
  for (const Row& row : rows) {
    EXPECT_TRUE(row.refused(*this)) << row.what;
    if (*row.line) {
      EXPECT_NE(std::string(RoomBlockLastError()).find(row.line), std::string::npos) << row.what << ": " << RoomBlockLastError();
    }
  }
}

TEST_F(Refusals, TheActorRegistryAndListNeverOverflow) {
  std::vector<scene_test::EvtCmd> commands = {scene_test::Cut(0, 5)};
  for (int i = 0; i < 140; ++i) {
    Bytes name(12, 0);
    // The names must differ, or the commands could share an entry. They run from pl0000 to pl0139,
    // six characters and a terminator in 12 bytes.
    std::snprintf(reinterpret_cast<char*>(name.data()), name.size(), "pl%04d", i);
    commands.push_back({1, 0, 0, name});
  }
  commands.push_back({0, 0, 3});
  block_ = scene_test::EventFile("event/evd/r105s33.evd", commands);
  EventInstance* e = nullptr;
  ASSERT_TRUE(EvtStart(block_.data(), static_cast<uint32_t>(block_.size()), &e));
  EvtUpdateAll();
  uint32_t used = 0;
  for (uint32_t i = 0; i < e->actors.count; ++i) used += (e->actors.entries[i].flags & EVT_ENTRY_USED) ? 1 : 0;
  // The 140 names must fill the registry exactly: fewer would mean lost entries, and the surplus
  // must be dropped. This is read after one update, while the event still runs and e is valid.
  EXPECT_EQ(used, EVT_ACTOR_ENTRIES);
  for (int i = 0; i < 10; ++i) EvtUpdateAll();
  EXPECT_EQ(EvtFindInstance("event/evd/r105s33.evd"), nullptr);
}

}  // namespace

}  // namespace scenario_refusals_test
