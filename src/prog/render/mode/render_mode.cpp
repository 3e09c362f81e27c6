#include "prog/render/mode/render_mode.h"

#include "console/libdma.h"
#include "console/libgraph.h"
#include "prog/render/frame/render_frame.h"
#include "prog/runtime/memory/work.h"

int32_t RenderModeCurrent = RENDER_MODE_NONE;
int32_t RenderModeSaved = 0;
int32_t RenderModeLastType = 0;
uint8_t RenderModeSpecular = 0;

namespace {

// Zero-filled: nothing fills the registers in on this platform.
uint8_t g_blocks[RENDER_MODE_BLOCKS][RENDER_MODE_BLOCK_SIZE];
constexpr uint8_t kModeBlock[RENDER_MODES] = {0, 1, 2, 3, 4, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// The channel the console sends register blocks through.
constexpr int kGraphicsChannel = 2;

const uint8_t* g_lastBlock = nullptr;
uint32_t g_sends = 0;

}  // namespace

const uint8_t* RenderModeBlock(int mode) {
  return mode >= 0 && mode < RENDER_MODES ? g_blocks[kModeBlock[mode]] : nullptr;
}

void ConsoleDmaSend(const uint8_t* block) {
  g_lastBlock = block;
  ++g_sends;
  // The block's place in the register table stands for its address.
  const auto offset = static_cast<uint32_t>(block - &g_blocks[0][0]);
  DmaSend(DmaChannelGet(kGraphicsChannel), offset);
}

int ConsoleDmaWait() { return 0; }

const uint8_t* ConsoleDmaLastBlock() { return g_lastBlock; }
uint32_t ConsoleDmaSendCount() { return g_sends; }

int RenderModeSet(int mode, int type) {
  if (mode >= RENDER_MODES) mode = 0;
  if (mode < 0) mode = 0;
  if (type != RENDER_MODE_RETURN && mode == RenderModeCurrent) return RenderModeCurrent;
  if (RenderModeLastType == RENDER_MODE_REMEMBER && type != RENDER_MODE_RETURN) return RenderModeCurrent;
  // Mode 0 only while none is set; a return is not refused for it (its mode argument is not used),
  // or a remembered mode would block every later call.
  if (type != RENDER_MODE_RETURN && RenderModeCurrent != RENDER_MODE_NONE && mode == 0) return RenderModeCurrent;
  if (type == RENDER_MODE_SET) {
    RenderModeCurrent = mode;
  } else if (type == RENDER_MODE_REMEMBER) {
    RenderModeSaved = RenderModeCurrent;
    RenderModeCurrent = mode;
  } else if (type == RENDER_MODE_RETURN) {
    RenderModeCurrent = RenderModeSaved;
  }
  RenderModeLastType = type;
  ++g_RenderFrame.modeSets;
  RenderModeSpecular = RenderModeCurrent >= 10 && RenderModeCurrent <= 13 ? 1 : 0;
  const uint8_t* block = RenderModeBlock(RenderModeCurrent);
  ConsoleDmaSend(block ? block : g_blocks[0]);
  return ConsoleDmaWait();
}

void RenderStartup() {
  PacketBufferCreate();
  ConsoleDmaSend(RenderModeBlock(0));
  g_SystemWork->frameParity = 0;
}

void RenderBuffersSelect(uint32_t) { PacketBufferBegin(); }
