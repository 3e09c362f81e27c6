#include "prog/render/port/render_runtime_port.h"

#include "prog/runtime/seam/rt_render_port.h"
#include "prog/runtime/services/svc_menu.h"
#include "prog/runtime/services/svc_render.h"

namespace {

class RuntimeForm final : public RtRenderLeast {
 public:
  int IdTexLoadPack(const void* block, uint32_t length, int tag) override {
    return ::IdTexLoadPack(block, length, tag);
  }
  void IdTexRelease(int tag) override { ::IdTexRelease(tag); }
  int32_t RenderModeCurrent() override { return ::RenderModeCurrent; }
};

}  // namespace

void RenderRuntimePortInstall() {
  static RuntimeForm form;
  RtRenderPortInstall(&form);
}
