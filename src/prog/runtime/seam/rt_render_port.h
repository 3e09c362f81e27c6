// What the runtime asks of the game's render side: texture sets registered from a package slot and released,
// and the current display mode the colour state scales by. The render side installs its form at start-up
// (RenderRuntimePortInstall); tests bind their own. The least form registers nothing.
#pragma once

#include <cstdint>

class RtRenderPort {
 public:
  virtual ~RtRenderPort() = default;
  // A texture set from a block of its length (1 when registered), a set released.
  virtual int IdTexLoadPack(const void* block, uint32_t length, int tag) = 0;
  virtual void IdTexRelease(int tag) = 0;
  // The display mode set last (15 until the first).
  virtual int32_t RenderModeCurrent() = 0;
};

// Without the render side no texture set is registered and the display mode is 15, as before the first mode
// is set.
class RtRenderLeast : public RtRenderPort {
 public:
  // Without the texture-id table (prog/render/idtex).
  int IdTexLoadPack(const void*, uint32_t, int) override { return 0; }
  void IdTexRelease(int) override {}
  // Without the display modes (prog/render/mode).
  int32_t RenderModeCurrent() override { return 15; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
RtRenderPort& RtRenderPortGet();
// The owner's form beneath any bound one (the least until one is installed).
RtRenderPort& RtRenderPortInstalled();
void RtRenderPortInstall(RtRenderPort* owner);
// A test's form; null: the installed one again.
void RtRenderPortBind(RtRenderPort* port);
