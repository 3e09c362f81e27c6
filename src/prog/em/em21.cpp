#include "prog/em/em21.h"

#include "prog/enemy/variants/em_variants.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/modules/read_module.h"

const char EM21_MODULE_FILE[] = "rel\\em21.rel";

int Em21Prolog(int, ModuleRecord*) {
  // No creator, never the one an earlier module left.
  EnemyCreateHook = nullptr;
  return 1;
}

void Em21Register() { ModuleRegister(EM21_MODULE_FILE, ModuleEntries{Em21Prolog, nullptr, nullptr}); }

namespace {
[[maybe_unused]] const bool g_added = EmTypeModuleAdd(Em21Register);
}  // namespace
