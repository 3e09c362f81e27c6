#include "prog/em/em2a.h"

#include "prog/enemy/variants/em_type_modules.h"
#include "prog/scenario/modules/read_module.h"

const char EM2A_MODULE_FILE[] = "rel\\em2a.rel";

int Em2aProlog(int, ModuleRecord*) {
  // No creator, never the one an earlier module left.
  EnemyCreateHook = nullptr;
  return 1;
}

// Registered with the module registry by the pool's set-up at each room.
EM_TYPE_MODULE(EM2A_MODULE_FILE, Em2aProlog, nullptr, nullptr);
