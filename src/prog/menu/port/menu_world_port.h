// The menus' answers to the world's menu port: the layouts, the messages and the HUD's weapon.
#pragma once

// Installs the owner's form of WorldMenuPort (prog/world/seam/world_menu_port.h).
void MenuWorldPortInstall();
