// The menus' answers to the runtime's menu port: the layouts, the messages, the inventory and the
// sub-screens.
#pragma once

// Installs the owner's form of RtMenuPort (prog/runtime/seam/rt_menu_port.h).
void MenuRuntimePortInstall();
