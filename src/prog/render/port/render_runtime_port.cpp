/*
 * Forwards the runtime's render calls to the texture-id table and the render mode.
 */
#include "prog/render/port/render_runtime_port.h"

#include "prog/render/idtex/idtex_service.h"
#include "prog/render/mode/render_mode.h"
#include "prog/runtime/seam/rt_render_port.h"

namespace {

class RuntimeForm final : public RtRenderLeast {
 public:
  int IdTexLoadPack(const void* block, uint32_t length, int tag) override {
    // The leading :: reaches the global function; without it the member would call itself.
    return ::IdTexLoadPack(block, length, tag);
  }
  void IdTexRelease(int tag) override { ::IdTexRelease(tag); }
  int32_t RenderModeCurrent() override { return ::RenderModeCurrent; }
};

}  // namespace

void RenderRuntimePortInstall() {
  // Static, so the installed pointer stays valid after this function returns.
  static RuntimeForm form;
  RtRenderPortInstall(&form);
}
