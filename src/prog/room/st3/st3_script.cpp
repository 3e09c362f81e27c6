#include "prog/room/st3/st3_script.h"

#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/work.h"

namespace {
constexpr int kEntries = static_cast<int>(sizeof(SystemWorkGame::enemySet) / sizeof(SystemWorkGame::enemySet[0]));
constexpr float kYawStep = 6.2831855f / 32768.0f;

uint8_t* Entry(int n) {
  if (!g_SystemWork || n < 0 || n >= kEntries) return nullptr;
  return g_SystemWork->game.enemySet[n];
}
float Word(const uint8_t* e, int offset) {
  return static_cast<float>(static_cast<int16_t>(DwrLoadLE16(e + offset)));
}
}  // namespace

bool St3PlacementPlace(int entry, Vec4* at, float* yaw) {
  const uint8_t* e = Entry(entry);
  if (!e) return false;
  *at = Vec4{Word(e, EM_SET_ENTRY_POSITION) * 10.0f, Word(e, EM_SET_ENTRY_POSITION + 2) * 10.0f,
             Word(e, EM_SET_ENTRY_POSITION + 4) * 10.0f, 1.0f};
  *yaw = Word(e, EM_SET_ENTRY_ROTATION + 2) * kYawStep;
  return true;
}

bool St3PlacementCopy(int to, int from) {
  uint8_t* a = Entry(to);
  const uint8_t* b = Entry(from);
  if (!a || !b) return false;
  std::memmove(a, b, EM_SET_ENTRY_SIZE);
  return true;
}

int St3CountGet(uint32_t low, uint32_t full) {
  if (RoomFlagIs(full)) return 8;
  return (RoomFlagIs(low) ? 1 : 0) | (RoomFlagIs(low + 1) ? 2 : 0) | (RoomFlagIs(low + 2) ? 4 : 0);
}

void St3CountSet(uint32_t low, uint32_t full, int count) {
  const int bits = count >= 8 ? 0 : count < 0 ? 0 : count;
  for (uint32_t k = 0; k < 3; ++k) {
    if (bits & (1 << k))
      RoomFlagOn(low + k);
    else
      RoomFlagOff(low + k);
  }
  if (count >= 8)
    RoomFlagOn(full);
  else
    RoomFlagOff(full);
}
