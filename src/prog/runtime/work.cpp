/*
 * Both records are static objects reached through global pointers, and each clear is a raw memset.
 */
#include "work.h"

#include <cstring>

namespace {
SystemWork g_systemWork;
OptionWork g_optionWork;
}  // namespace

SystemWork* g_SystemWork = &g_systemWork;
OptionWork* g_OptionWork = &g_optionWork;

void WorkRecordsClear() {
  std::memset(static_cast<void*>(g_SystemWork), 0, sizeof(SystemWork));
  std::memset(static_cast<void*>(g_OptionWork), 0, sizeof(OptionWork));
}

void SystemWorkClearReset() {
  auto* base = reinterpret_cast<uint8_t*>(g_SystemWork);
  // The fields before resetFirst, such as saveKind, survive a soft reset.
  const size_t from = offsetof(SystemWork, resetFirst);
  std::memset(base + from, 0, sizeof(SystemWork) - from);
}
