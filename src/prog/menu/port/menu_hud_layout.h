// The menus' answers to the HUD's layout port: the layout manager's elements, and the HUD's sets loaded
// from the core package's slots.
#pragma once

// Installs the owner's form of HudLayoutPort (prog/world/hud/hud_layout.h).
void MenuHudLayoutInstall();
