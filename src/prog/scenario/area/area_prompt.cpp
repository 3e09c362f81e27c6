/*
 * Links action prompts to trigger areas and event tasks. PromptEventStart parks a callback and its
 * arguments in a free g_promptTasks record and starts a task on that index, whose entry takes the
 * record out and calls it. An area prompt's callback runs the area's handler with the unit found
 * from its handle.
 */
#include "prog/scenario/area/area_prompt.h"

#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

// Prompt callbacks started as event tasks: the task argument is the index of their record.
struct PromptTask {
  ActionPromptCallback callback = nullptr;
  void* target = nullptr;
  int32_t user = 0;
};
PromptTask g_promptTasks[EVT_LEVELS];

void PromptTaskEntry(uint32_t index) {
  if (index < EVT_LEVELS) {
    const PromptTask task = g_promptTasks[index];
    // Emptied before the call, so the record is free again while the callback runs, for instance
    // for a prompt it starts.
    g_promptTasks[index] = PromptTask{};
    if (task.callback) task.callback(task.target, task.user);
  }
  EvtTaskEnd();
}

}  // namespace

void AreaPromptFire(void* target, int32_t user) {
  auto* a = static_cast<AreaRecord*>(target);
  if (!a || !a->bytes) return;
  AreaDispatchRun(a, AreaUnitFromHandle(static_cast<uint32_t>(user)), AreaDispatchKind(a));
}

uint8_t PromptAreaId(const void* target) { return static_cast<uint8_t>(AreaIdOf(static_cast<const AreaRecord*>(target))); }
uint8_t PromptAreaTrigger(const void* target) { return static_cast<const AreaRecord*>(target)->bytes[AREA_TRIGGER]; }

void PromptEventStart(ActionPromptCallback callback, void* target, uint8_t attribute, int bucket, int32_t user) {
  for (uint32_t i = 0; i < EVT_LEVELS; ++i) {
    if (g_promptTasks[i].callback) continue;
    g_promptTasks[i] = PromptTask{callback, target, user};
    if (!EvtTaskStart(EVT_LEVEL_HIGHEST_FREE, PromptTaskEntry, i, attribute, bucket, 0)) g_promptTasks[i] = PromptTask{};
    return;
  }
}
