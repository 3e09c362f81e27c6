/*
 * Lets the runtime call scenario functions through an interface, by installing one stateless
 * object whose overrides forward to the global functions of the same names.
 */
#include "prog/scenario/port/sce_runtime_port.h"

#include "prog/runtime/seam/rt_scenario_port.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/stage/stage.h"

namespace {

class RuntimeForm final : public RtScenarioLeast {
 public:
  // The leading :: is needed here and in the overrides below: without it the name would find the
  // member itself, which would call itself without end.
  uint32_t RoomStateRowCount() override { return ::RoomStateRowCount(); }
  void RoomStateSaveAll(uint8_t* out, uint32_t rows) override { ::RoomStateSaveAll(out, rows); }
  void RoomStateLoadAll(const uint8_t* in, uint32_t rows) override { ::RoomStateLoadAll(in, rows); }
  void RoomStateReplayClear(const uint8_t* in, uint32_t rows) override { ::RoomStateReplayClear(in, rows); }
  void RoomStateRange(int sideStory, uint32_t* first, uint32_t* count) override {
    ::RoomStateRange(sideStory, first, count);
  }
  void RoomLastRoomReset() override { ::RoomLastRoomReset(); }
  int EnemySetListIndex(uint16_t room) override { return ::EnemySetListIndex(room); }
  void SceChapterNumber(int index, int* chapter, int* subChapter) override {
    ::SceChapterNumber(index, chapter, subChapter);
  }
  void LayoutNumberShow(int digits, uint32_t value, int hideLeadingZeros, int firstElement, int set,
                        int reverse) override {
    ::LayoutNumberShow(digits, value, hideLeadingZeros, firstElement, set, reverse);
  }
  // Clears only the loaded id, so the next weapon load passes its same-id early return and frees
  // the old slot before reading.
  void ReadWeaponModuleForget() override { ::ReadWeaponModuleForget(); }
};

}  // namespace

void SceRuntimePortInstall() {
  // Static, so the address handed to the port stays valid after this returns.
  static RuntimeForm form;
  RtScenarioPortInstall(&form);
}
