// The tweak panel's view: an immediate-mode overlay window in the game's GL window, drawn from the
// panel's model. Used by dwr_tweak.cpp only.
#pragma once

// Draws one frame of the panel into the current GL context (set up on first use); false when there
// is no GL window to draw into. Tells the model whether the keyboard focus is inside the panel.
bool DwrTweakViewDraw(int width, int height);
bool DwrTweakViewActive();
void DwrTweakViewShutdown();
