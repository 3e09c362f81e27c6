#include "prog/em/em2a.h"

#include "prog/enemy/variants/em_variants.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/modules/read_module.h"

const char EM2A_MODULE_FILE[] = "rel\\em2a.rel";

int Em2aProlog(int, ModuleRecord*) {
  // No creator, never the one an earlier module left.
  EnemyCreateHook = nullptr;
  return 1;
}

void Em2aRegister() { ModuleRegister(EM2A_MODULE_FILE, ModuleEntries{Em2aProlog, nullptr, nullptr}); }

namespace {
[[maybe_unused]] const bool g_added = EmTypeModuleAdd(Em2aRegister);
}  // namespace
