// A room as the trigger areas, the scenario commands and the event player see it: the work memory and
// task levels of the scenario fixture, the room states with room 0x105 selected, a character pool with a
// stand-in player (and, on request, a partner and other characters), the model and set-object pools,
// the event system, and a recorder bound over the scenario ports for the calls the tests read; frames
// as the room state runs them. The blocks the tests load are built with scene_builders.h.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/item/case_board.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/item/item_service.h"
#include "prog/menu/item/item_use.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/menu/option/report_viewer.h"
#include "prog/menu/option/results.h"
#include "prog/menu/subscreen/ss_open_delay.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/areas/area_shape.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "scenario/sce_ports_bind.h"
#include "scenario/scenario_fixtures.h"
#include "scenario/scene_builders.h"
#include "scenario/scene_room.h"

namespace scene_test {

// What the recorder recorded.
struct Calls {
  std::vector<int> messages;                 // the opened windows' message numbers
  std::vector<std::pair<int, int>> effects;  // (bank, number) of EffSpawn
  std::vector<uint32_t> killedGroups;        // the groups of EffKill
  std::vector<std::pair<int, int>> sounds;   // (category, index) of SndSeRequest
  std::vector<int> fades;                    // slot * 1000 + frames: to black, negative from black
  std::vector<int> playerDamage, partnerDamage;  // damage values
  std::vector<std::pair<int, int>> added;        // (item, count) of ItemAdd
  std::vector<uint32_t> cards;               // card screen modes
  std::vector<std::string> movies;
  std::map<int, int> itemClasses;            // item -> class (0 when not listed)
  std::map<int, int> stackLimits;
  uint8_t answer = 1;  // what MesAnswerGet answers
  int busyFrames = 0;  // MesWindowBusy answers 1 this many times after an open
  int traversals = 0;
  uint32_t nextHandle = 1;
  bool looping = false;
  std::vector<int> reports;       // the viewer's chapters, -1 for each close
  std::vector<int> reportDelays;  // the sub-screens' open delay at each viewer step
  int reportSteps = 3;            // viewer steps until it answers 0; below 0 no start
  size_t messagesAtReport = 0;    // the windows opened before the viewer's start
};
inline Calls& Recorded() {
  static Calls c;
  return c;
}

// The recorder: a form of the scenario ports that records and answers the calls above and passes every
// other call on to the owners' forms.
class Recorder : public ScePortsBind {
 public:
  void MesWindowOpen(int message, int, int, uint32_t, int, int, int) override {
    Recorded().messages.push_back(message);
    Recorded().busyFrames = Recorded().busyFrames > 0 ? Recorded().busyFrames : 0;
  }
  void MesClose(int) override {}
  int MesWindowBusy(int) override { return Recorded().busyFrames > 0 ? (--Recorded().busyFrames, 1) : 0; }
  uint8_t MesAnswerGet() override { return Recorded().answer; }
  uint32_t SndSeRequest(int category, int index, const float*, int, int32_t, const uint32_t*) override {
    Recorded().sounds.emplace_back(category, index);
    return Recorded().nextHandle++;
  }
  int SndSeIsLooping(uint32_t) override { return Recorded().looping ? 1 : 0; }
  int SndSeStop(uint32_t) override { return 1; }
  int ItemClassGet(int item) override {
    auto it = Recorded().itemClasses.find(item);
    return it == Recorded().itemClasses.end() ? 0 : it->second;
  }
  bool ItemGetParam(int item, int* count, int* limit) override {
    *count = 1;
    auto it = Recorded().stackLimits.find(item);
    *limit = it == Recorded().stackLimits.end() ? 1 : it->second;
    return true;
  }
  int ItemAdd(int item, int count) override {
    Recorded().added.emplace_back(item, count);
    return 1;
  }
  int CaseAutoPlace(int item, int count, int) override {
    Recorded().added.emplace_back(item, count);
    return 1;
  }
  bool SsPickupRequest(uint32_t, uint16_t, uint16_t) override { return false; }
  int SsPickupResult() override { return 0; }
  void ItemUse(int, int) override {}
  void ItemUseBitSet(uint32_t) override {}
  bool MovieStart(const char* name, uint32_t) override {
    Recorded().movies.emplace_back(name);
    return false;
  }
  void EffSpawn(ModelObject*, int, const Vec4*, const Vec4*, int bank, int number, uint32_t, uint32_t, const void*,
                const void*) override {
    Recorded().effects.emplace_back(bank, number);
  }
  void EffKill(uint32_t, uint32_t group, const void*) override { Recorded().killedGroups.push_back(group); }
  uint32_t EffIdAlloc() override { return 7u; }
  // A fade between two colours is recorded in place of running; a held colour is set.
  int FadeSet(int slot, uint32_t from, uint32_t to, int frames, uint32_t mode) override {
    if (from == to) return SceEffectPortInstalled().FadeSet(slot, from, to, frames, mode);
    Recorded().fades.push_back((to ? 1 : -1) * (slot * 1000 + frames));
    return 1;
  }
  void PlStartTraversal(const Vec4*, float, int) override { ++Recorded().traversals; }
  void PlEnterSubState17() override {}
  bool PlTryAreaAction() override { return false; }
  void PlDamage(int, int damage, int, int, float) override { Recorded().playerDamage.push_back(damage); }
  int PlSideSpotCheck() override { return 0; }
  void PartnerHideAt(const Vec4*, int) override {}
  bool PartnerIsFree() override { return true; }
  void PartnerDamage(int, int damage, int, int, float) override { Recorded().partnerDamage.push_back(damage); }
  void CardScreenStartOpt(uint32_t mode, uint32_t) override { Recorded().cards.push_back(mode); }
  bool ResultsScreenStart(const void*, uint32_t, int) override { return true; }
  void ResultsScreenSetFrame(int) override {}
  void ResultsScreenEnd() override {}
  bool ReportViewerChapterStart(int chapter) override {
    Recorded().reports.push_back(chapter);
    Recorded().messagesAtReport = Recorded().messages.size();
    return Recorded().reportSteps >= 0;
  }
  int ReportViewerStep() override {
    Recorded().reportDelays.push_back(SsOpenDelay());
    return --Recorded().reportSteps > 0 ? 1 : 0;
  }
  void ReportViewerClose() override { Recorded().reports.push_back(-1); }
};

inline void InstallRecorder() {
  Recorded() = Calls{};
  static Recorder recorder;
  ScePortsBindAll(&recorder);
}

// ---- The fixture ----------------------------------------------------------------------------------------

class SceneTest : public scenario_test::ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    RoomPools(40, 40, 400, 32);
    ActionPromptReset(g_ActionPrompts);
    InstallRecorder();
    player_ = Character(0, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    g_PlayerUnit = player_;
    Build();
  }
  void TearDown() override {
    // The modules a room loaded go with the room, as the room change frees them: a later suite's room
    // change would otherwise run the epilogs of records this test's memory no longer holds.
    RunInTask(ReadModuleFreeAll);
    EvtTaskKillAll();
    SceRoomLeave();
    ScePortsBindAll(nullptr);
    g_PlayerUnit = g_PartnerUnit = nullptr;
    // A test that set up the inventory took its blocks from this test's memory, which goes now: the
    // next test's areas would clear its usable bits there.
    g_ItemInventory = ItemInventory{};
    ScenarioTest::TearDown();
  }

  // A character of the pool with an id at a place (live, drawn, with hit points).
  static EnemyBase* Character(uint8_t id, const Vec4& at) {
    auto* e = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    EXPECT_NE(e, nullptr);
    if (!e) return nullptr;
    e->id = id;
    e->hp = 100;
    e->flags |= UNIT_LIVE | UNIT_DATA_BOUND | UNIT_ACTIVE;
    Place(e, at);
    return e;
  }
  static void Place(ModelObject* unit, const Vec4& at, float yaw = 0.0f) {
    ModelSetPos(unit, &at);
    const Vec4 r{0.0f, yaw, 0.0f, 0.0f};
    ModelSetRot(unit, &r);
    unit->Update();
  }
  EnemyBase* Partner(const Vec4& at) {
    EnemyBase* p = Character(3, at);
    g_PartnerUnit = p;
    return p;
  }

  // The room's blocks (kept alive: the areas are used in place).
  void Build(const std::vector<AreaDef>& aev = {}, const std::vector<AreaDef>& ita = {}) {
    aev_ = aev.empty() ? Bytes{} : AreaBlock(false, aev);
    ita_ = ita.empty() ? Bytes{} : AreaBlock(true, ita);
    AreaBuild(aev_.empty() ? nullptr : aev_.data(), static_cast<uint32_t>(aev_.size()),
              ita_.empty() ? nullptr : ita_.data(), static_cast<uint32_t>(ita_.size()));
  }
  // A room frame's area pass, prompts and event tasks; the level-1 tasks.
  static void Frame() {
    ++g_SystemWork->game.frameCounter;
    AreaUpdate();
    ActionPromptUpdate(g_ActionPrompts);
    EvtRunTasks();
    TaskRunFrame();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  static uint8_t* EntryOf(int id) { return AreaBytes(AreaFind(id)); }

  EnemyBase* player_ = nullptr;
  scenario_test::Bytes aev_, ita_;
};

}  // namespace scene_test
