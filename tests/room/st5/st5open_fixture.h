// Stage 5's opening rooms on the stage-3 rooms' fixture, with the recorder's message windows answered
// in turn: each window opened takes the next answer of a queue (a statement takes one too), and with
// the queue empty a question waits (answer 0) until the test gives more.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "prog/menu/item/item_inventory.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "room/st3/st3_fixture.h"

namespace room_test {

class AnswerQueue : public scene_test::Recorder {
 public:
  void MesWindowOpen(int message, int x, int y, uint32_t flags, int window, int colour, int style) override {
    Recorder::MesWindowOpen(message, x, y, flags, window, colour, style);
    waiting_ = queue_.empty();
    current_ = 0;
    if (!waiting_) current_ = queue_.front(), queue_.pop_front();
  }
  uint8_t MesAnswerGet() override { return current_; }
  void MesAnswerCursorSet(int cursor) override {
    Recorder::MesAnswerCursorSet(cursor);
    cursors.push_back(cursor);
  }
  std::vector<int> cursors;  // the answer cursor each message was opened with (0 the first answer)
  // The groups whose effects were ended (the last of the three kills).
  void EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) override {
    Recorder::EffKillObjects(effectId, group, tag);
    killed.push_back(group);
  }
  std::vector<uint32_t> killed;
  // Answers for the windows still to come; the one open now takes the first when it waits unanswered.
  void Give(std::initializer_list<uint8_t> answers) {
    queue_.insert(queue_.end(), answers.begin(), answers.end());
    if (waiting_ && !queue_.empty()) current_ = queue_.front(), queue_.pop_front(), waiting_ = false;
  }
  void Clear() { queue_.clear(), killed.clear(), cursors.clear(), current_ = 0, waiting_ = false; }

 private:
  std::deque<uint8_t> queue_;
  uint8_t current_ = 0;
  bool waiting_ = false;
};

class St5OpenTest : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    answers_.Clear();
    ScePortsBindAll(&answers_);
    ASSERT_TRUE(ItemInventoryInit());
  }
  // The case emptied and the flags the rooms set (shop, door-unlock, global) cleared for the next case.
  void TearDown() override {
    g_ItemInventory = ItemInventory{};
    for (uint32_t& w : g_SystemWork->game.shopFlags) w = 0;
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    for (uint32_t n = 0; n < 128; ++n) FlagArrayClear(n);
    St3Test::TearDown();
  }
  // The room's set objects at the table indices (object n at (1000 n, 0, 30000)), the ones a last case
  // made released first.
  void SetObjectsFresh(const std::vector<uint8_t>& indices) {
    while (BaseObject* made = g_SetObjPool.LiveHead()) ObjRelease(&g_SetObjPool, made);
    g_SetObjPool.Sweep();
    SetObjectsAt(indices);
  }
  // Room frames with the answers given to the windows in turn until a line is traced (at most `frames`).
  bool Answer(RoomFunction frame, std::initializer_list<uint8_t> answers, const std::string& line, int frames = 2000) {
    answers_.Give(answers);
    return FramesUntil(frame, line, frames);
  }
  AnswerQueue answers_;
};

}  // namespace room_test
