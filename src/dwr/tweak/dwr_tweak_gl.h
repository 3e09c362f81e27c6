// The tweak panel's renderer: the immediate-mode UI's draw lists drawn with OpenGL 3.3 core through
// the platform's GL loader. It changes no GL state that it does not put back. Used by the view only.
#pragma once

struct ImDrawData;

// Needs a current GL context; false when the shaders or the font texture cannot be made.
bool DwrTweakGlInit();
// Without a live context the objects are only forgotten (they went with the context).
void DwrTweakGlShutdown(bool contextAlive = true);
void DwrTweakGlRender(const ImDrawData* data);
