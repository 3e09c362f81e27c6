/*
 * Passes viewport, clear and pixel read-back to GL, flipping top-left window rows into GL's
 * bottom-up rows; Viewport also remembers its rectangle, which Clear later uses as its bounds.
 */
#include "gfx.h"

#include <epoxy/gl.h>

#include "host.h"

namespace host::gfx {
namespace {

struct Rect {
  int x = 0, y = 0, width = -1, height = -1;
} g_viewport;  // GL rows; a negative width means the whole back buffer

int BackBufferHeight() {
  int w = 0, h = 0;
  Current().GetClientSize(w, h);
  return h;
}

}  // namespace

// With a back buffer 480 high, y = 10 and height = 100 give the GL row 480 - 110 = 370.
void Viewport(int x, int y, int width, int height, float minDepth, float maxDepth) {
  if (!Current().HasGL()) return;
  // GL counts rows from the bottom.
  g_viewport = {x, BackBufferHeight() - (y + height), width, height};
  glViewport(g_viewport.x, g_viewport.y, width, height);
  glDepthRangef(minDepth, maxDepth);
}

void Clear(uint32_t flags, uint32_t argb, float depth, int stencil) {
  if (!Current().HasGL()) return;
  GLbitfield mask = 0;
  if (flags & kClearTarget) {
    glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                 ((argb >> 24) & 0xFF) / 255.0f);
    // glClear obeys the write masks, so each buffer's mask is opened first; the masks stay open
    // afterwards.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & kClearDepth) {
    glClearDepthf(depth);
    glDepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & kClearStencil) {
    glClearStencil(stencil);
    glStencilMask(0xFF);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // A clear fills the viewport, as on the device it stands in for.
  if (g_viewport.width >= 0) {
    // glClear ignores the GL viewport, so the scissor box has to limit it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(g_viewport.x, g_viewport.y, g_viewport.width, g_viewport.height);
  }
  glClear(mask);
  glDisable(GL_SCISSOR_TEST);
}

uint32_t ReadPixel(int x, int y) {
  if (!Current().HasGL()) return 0;
  unsigned char rgba[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The top row, y = 0, is GL row height - 1.
  glReadPixels(x, BackBufferHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return (uint32_t{rgba[3]} << 24) | (uint32_t{rgba[0]} << 16) | (uint32_t{rgba[1]} << 8) | rgba[2];
}

}  // namespace host::gfx
