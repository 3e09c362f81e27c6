// Fuzz target for the texture-id table: the first byte picks the input's form, the rest is it.
// Each is registered or refused, never read or written outside; what registered is released again.
//   even  a texture pack registered as set 1
//   odd   a texture-set block (the first word is forced to its form 11)
#include <cstdint>
#include <cstring>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "dwr/render/idtex/tex_convert.h"
#include "fuzz/fuzz_seeds.h"
#include "prog/render/idtex/idtex.h"
#include "render/idtex/tex_pack_builder.h"
#include "world/work_heap.h"

namespace {

std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + 37 * i);
  return b;
}

// Packs of every depth, with palettes, a swizzled 8-bit picture, a transposed one and a whole 4-bit
// page, alone and in a texture-set block.
void WriteSeeds(const char* folder) {
  using texpack::Picture;
  const std::vector<Picture> pictures = {
      {16, 8, TEX_DEPTH_4, 0, Bytes(64, 1), Bytes(64, 2)},
      {32, 16, TEX_DEPTH_8, TEX_FLAG_SWIZZLED, Bytes(512, 3), Bytes(1024, 4)},
      {8, 4, TEX_DEPTH_8, TEX_FLAG_TRANSPOSED, Bytes(32, 5), Bytes(1024, 6)},
      {4, 4, TEX_DEPTH_16, 0, Bytes(32, 7), {}},
      {2, 2, 0, 0, texpack::Words({0x80112233u, 0x7F445566u, 0x00778899u, 0xFFAABBCCu}), {}},
  };
  const std::vector<uint8_t> mixed = texpack::Build(pictures);
  const std::vector<uint8_t> page = texpack::Build(
      {{TEX_PAGE_SIDE, TEX_PAGE_SIDE, TEX_DEPTH_4, TEX_FLAG_SWIZZLED, Bytes(TEX_PAGE_BYTES, 8), Bytes(64, 9)}});
  auto seed = [&](const char* name, uint8_t selector, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> input(1, selector);
    input.insert(input.end(), body.begin(), body.end());
    FuzzWriteSeed(folder, name, input);
  };
  seed("pack", 0, mixed);
  seed("page", 0, page);
  seed("block", 1, texpack::Block11({{1, mixed}, {3, texpack::Build({pictures[3]})}}));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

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
