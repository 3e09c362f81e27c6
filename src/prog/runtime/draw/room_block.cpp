/*
 * Keeps the last refusal message and a replaceable area test, both shared by all callers.
 */
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/seam/rt_world_port.h"

#include <cstdarg>
#include <cstdio>

#include "console/sys_assert.h"

namespace {
char g_lastError[256] = "";
// Null selects the world port's test, so setting null undoes a replacement.
AreaContainsFn g_areaTest = nullptr;
}  // namespace

const char* RoomBlockLastError() { return g_lastError; }

int RoomBlockRefuse(const char* tag, const char* format, ...) {
  char detail[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(detail, sizeof detail, format, args);
  va_end(args);
  std::snprintf(g_lastError, sizeof g_lastError, "%s block: %s", tag, detail);
  SysWarnPrint("%s\n", g_lastError);
  return ROOM_BLOCK_REFUSED;
}

bool RoomBlockFits(uint32_t length, uint32_t offset, uint64_t count, uint32_t entrySize) {
  // The offset test guards the subtraction: length 300 and offset 16 leave 284, too few for 3 *
  // 132 = 396.
  return offset <= length && count * entrySize <= length - offset;
}

void RoomAreaTestSet(AreaContainsFn test) { g_areaTest = test; }

int RoomAreaContains(const uint8_t* shape, const Vec4* point) {
  return g_areaTest ? g_areaTest(shape, point) : RtWorldPortGet().AreaShapeContains(shape, point);
}
