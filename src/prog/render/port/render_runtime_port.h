// The render side's answers to the runtime's render port: the texture-id table and the display mode.
#pragma once

// Installs the owner's form of RtRenderPort (prog/runtime/seam/rt_render_port.h).
void RenderRuntimePortInstall();
