// Linked into the game in sanitizer builds only: the software GL driver stays loaded until the process
// ends. The driver keeps a few blocks of its own for the life of the display; unloaded with it, they
// would be reported as leaks from code that is no longer mapped (so that no suppression could name it).
// Held, they stay reachable, and what the leak checker reports is the program's own.
#include <dlfcn.h>

namespace {

[[gnu::constructor]] void KeepGlDriverLoaded() { dlopen(GAME_GL_DRIVER, RTLD_NOW | RTLD_NODELETE); }

}  // namespace
