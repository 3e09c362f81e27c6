#include "prog/enemy/variants/em_type_modules.h"

namespace {

struct TypeModule {
  const char* name;
  ModuleEntries entries;
};

// Constant-initialized, so that a module's static initializer in another file finds it ready.
constinit TypeModule g_modules[EM_TYPE_MODULES_MAX] = {};
constinit int g_count = 0;

}  // namespace

bool EmTypeModuleAdd(const char* name, const ModuleEntries& entries) {
  if (!name || g_count >= EM_TYPE_MODULES_MAX) return false;
  g_modules[g_count++] = TypeModule{name, entries};
  return true;
}

void EmTypeModulesRegister() {
  for (int i = 0; i < g_count; ++i) ModuleRegister(g_modules[i].name, g_modules[i].entries);
}
