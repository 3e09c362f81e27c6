#include "prog/scenario/area/area_etc.h"

#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_object_port.h"

namespace {

constexpr uint16_t kUsedUp = 0x1;  // the persistent word's bit every scenery class sets at its end

bool UsedUp(int instance) {
  const uint16_t* word = RoomGetEtcWord(instance, g_SystemWork->game.currentRoom);
  return word && (*word & kUsedUp);
}

// The switch of an area whose instance is used up (on for mode 1), or still stands.
void Apply(int id, int mode, bool usedUp) { AreaEnable(id, (mode == 1) == usedUp ? 1 : 0); }

}  // namespace

void AreaLinkEtc(int area, int instance, int mode) {
  AreaRecord* a = AreaFind(area);
  if (!a || !SceObjectPortGet().EtcInstanceLive(instance)) return;
  const bool usedUp = UsedUp(instance);
  a->etcLink = usedUp ? -1 : static_cast<int16_t>(instance);
  a->etcLinkMode = static_cast<uint8_t>(mode);
  Apply(area, mode, usedUp);
}

void AreaEtcLinksStep() {
  for (AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) {
    if (a->etcLink < 0 || !UsedUp(a->etcLink)) continue;
    a->etcLink = -1;
    Apply(AreaId(a), a->etcLinkMode, true);
  }
}
