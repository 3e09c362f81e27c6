// Shared by the player's fuzz targets: the room's pools and the player of a kind built from a package,
// its frames under fuzzed pad bytes, and what it took from the room's area given back.
#pragma once

#include <cstdint>
#include <vector>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/kinds/pl_kinds.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace playerfuzz {

// The room's pools with its mesh, and a player of the kind from the package (null when none could be
// made).
inline PlayerBase* MakePlayer(uint8_t kind, const std::vector<uint8_t>& mesh, std::vector<uint8_t>& package) {
  ModelPoolsSelect(0);
  g_PartPools[0].Init(512);
  g_DataPools[0].Init(64);
  g_EnemyPool.InitRoom(8);  // the old array freed (the room load forgets it with its area)
  AlertEventPoolInit(4);
  HitSystemInit(0, 4, mesh.data(), static_cast<uint32_t>(mesh.size()));
  PlDataUse(package.empty() ? nullptr : package.data(), static_cast<uint32_t>(package.size()), "fuzz");
  static const PlayerKindCreator kCreators[6] = {nullptr,           nullptr,           PlayerKind2Create,
                                                 PlayerKind3Create, PlayerKind4Create, PlayerKind5Create};
  PlayerKindCreateHook = kCreators[kind % 6];
  PlayerCreate();
  return PlPlayer();
}

// Frames of the player, each frame's pad byte held as the pad bits its set bits name.
inline void Step(const uint8_t* pads, int frames, const uint64_t bits[8]) {
  for (int f = 0; f < frames; ++f) {
    uint64_t on = 0;
    for (int b = 0; b < 8; ++b)
      if (pads[f] & (1 << b)) on |= bits[b];
    g_PadWork.TRG = on & ~g_PadWork.ON;
    g_PadWork.ON = on;
    PlayerMove();
  }
}

// What the player took from the room's area goes back (the room would free the area whole).
inline void Done(PlayerBase* p) {
  if (p) {
    MemFree(p->motionTable);
    MemFree(p->eventHooks);
  }
  if (PlKind5Chain) MemFree(PlKind5Chain);
  PlKind5Chain = nullptr;
  PlDataUse(nullptr, 0, nullptr);
  g_PlayerUnit = nullptr;
  g_PartnerUnit = nullptr;
}

}  // namespace playerfuzz
