/*
 * Forwards each call made through the world's scenario port to the scenario engine's global
 * function of the same name. WorldForm overrides the port's virtual methods with plain
 * pass-through calls that neither check arguments nor change results, and SceWorldPortInstall
 * hands one instance of it to the world side.
 */
#include "prog/scenario/port/sce_world_port.h"

#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_prompt.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/key_stream.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/seam/world_scenario_port.h"

namespace {

class WorldForm final : public WorldScenarioLeast {
 public:
  // The leading :: picks the global function; without it the name would resolve to this member,
  // which would call itself without end.
  uint32_t CoreDataSize() override { return ::CoreDataSize(); }
  uint8_t PromptAreaId(const void* area) override { return ::PromptAreaId(area); }
  uint8_t PromptAreaTrigger(const void* area) override { return ::PromptAreaTrigger(area); }
  void AreaMarkTriggered(int id) override { ::AreaMarkTriggered(id); }
  void AreaEnable(int id, int on) override { ::AreaEnable(id, on); }
  void PromptEventStart(void (*callback)(void* target, int32_t user), void* target, uint8_t attribute, int bucket,
                        int32_t user) override {
    ::PromptEventStart(callback, target, attribute, bucket, user);
  }
  void KeyStreamResetMorph(ModelData* node) override { ::KeyStreamResetMorph(node); }
  void KeyStreamApplyMorph(ModelData* node, float frame, const void* channel) override {
    ::KeyStreamApplyMorph(node, frame, channel);
  }
  ModelObject* SetObjGet(int n) override { return ::SetObjGet(n); }
  const uint8_t* RoomHitMeshTable(uint32_t* length) override { return ::RoomHitMeshTable(length); }
};

}  // namespace

void SceWorldPortInstall() {
  // Static, so the pointer handed over stays valid after the return, and a second call installs
  // the same object.
  static WorldForm form;
  WorldScenarioPortInstall(&form);
}
