#include "prog/em/em21.h"

#include "prog/enemy/variants/em_type_modules.h"
#include "prog/scenario/modules/read_module.h"

const char EM21_MODULE_FILE[] = "rel\\em21.rel";

int Em21Prolog(int, ModuleRecord*) {
  // No creator, never the one an earlier module left.
  EnemyCreateHook = nullptr;
  return 1;
}

// Registered with the module registry by the pool's set-up at each room.
EM_TYPE_MODULE(EM21_MODULE_FILE, Em21Prolog, nullptr, nullptr);
