// fuzz-link: dwr
// The ".pmd" model reader on arbitrary bytes. Whatever loads is instanced, posed and given its
// palettes, then saved again: the saved bytes must load and save to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dwr/render/dwr_render_env.h"
#include "dwr/render/model/dwr_model.h"
#include "dwr/render/model/x_fixture.h"
#include "fuzz/fuzz_seeds.h"
#include "fuzz/model_fuzz.h"

namespace {

// Created and made current once, before the first input, and kept for the life of the process.
DwrRenderEnv* g_env = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("FUZZ_WRITE_SEEDS")) {
    int n = 0;
    for (const std::string& x : {xfix::SkinnedTube(3, 3, 4, 0.5f, 0.2f, "skin.argb"), xfix::SkinnedTube(1, 2, 3, 1, 1)}) {
      DwrModel m;
      // The last argument is 1 for ".x" text and 0 for ".pmd" bytes. The seed number advances only
      // when a load succeeds, so the numbering has no gaps.
      if (m.LoadFromMemory(reinterpret_cast<const uint8_t*>(x.data()), static_cast<uint32_t>(x.size()), 1)) {
        const std::vector<uint8_t> bytes = PmdBytes(m);
        FuzzWriteSeed(folder, n++, bytes.data(), bytes.size());
      }
    }
    std::exit(0);
  }
  g_env = new DwrRenderEnv();
  g_env->MakeCurrent();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  DwrModel m;
  if (!m.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 0)) return 0;
  // Declared after m, so it is destroyed first and the model it was made from outlives it.
  DwrModel instance;
  instance.MakeInstance(&m);
  instance.SetMeshVisible("Tube", 0);
  instance.SetAllPartsVisible(1);
  for (DwrModel* model : {&m, &instance}) {
    model->UpdatePose();
    // Both models are walked with the part count of m, so the instance has to accept the same part
    // indices.
    for (int i = 0; i < m.PartCount(); ++i) {
      model->SetPartMatrices(i);
      model->IsPartVisible(i);
      model->SetPartTexture(i, 0, nullptr);
    }
    // Numbers 0 to 3 are tried whatever bones the file holds, so numbers without a bone are tried
    // too.
    for (int n = 0; n < 4; ++n) model->SetBoneMatrixByNumber(n, DwrMatrixIdentity().m);
  }
  const std::vector<uint8_t> first = PmdBytes(m);
  DwrModel back;
  if (!back.LoadFromMemory(first.data(), static_cast<uint32_t>(first.size()), 0)) std::abort();
  // The second model is saved straight after loading, without posing, so the bytes must match
  // although the first was posed and given matrices before its save.
  if (PmdBytes(back) != first) std::abort();
  return 0;
}
