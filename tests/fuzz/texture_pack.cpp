// Fuzz target for the texture-id table: the first byte picks the input's form, the rest is it.
// Each is registered or refused, never read or written outside; what registered is released again.
//   even  a texture pack registered as set 1
//   odd   a texture-set block (the first word is forced to its form 11)
#include <cstdint>
#include <cstring>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "prog/render/idtex/idtex.h"
#include "world/work_heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  worldtest::WorkHeapOnce(4u << 20);
  static bool ready = [] {
    g_IdTex.Init("IdTex", IDTEX_CAPACITY);
    return true;
  }();
  (void)ready;
  if (size < 1 || size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  if (data[0] % 2 == 0) {
    g_IdTex.RegisterSet(bytes.empty() ? nullptr : bytes.data(), length, nullptr, 1, 1);
    g_IdTex.GetAlphaTexture(1, 0);
  } else if (length >= 4) {
    DwrStoreLE32(bytes.data(), IDTEX_BLOCK_SETS11);
    g_IdTex.LoadPack11(bytes.data(), length, 1);
  }
  g_IdTex.ReleaseTag(1);
  return 0;
}
