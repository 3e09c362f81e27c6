// fuzz-link: dwr
// The shader assembler and its GLSL translation on arbitrary text, and the flat code parser on
// arbitrary bytes (the first byte chooses). What assembles must survive its flat form unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dwr/render/dwr_vertex_shader.h"
#include "host/d3d/shader_asm.h"
#include "host/d3d/shader_glsl.h"

namespace {

using namespace host::d3d;

void WriteSeed(const char* folder, int n, char kind, const std::string& text) {
  std::ofstream out(std::string(folder) + "/seed" + std::to_string(n), std::ios::binary);
  out.put(kind);
  out << text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("FUZZ_WRITE_SEEDS")) {
    int n = 0;
    for (int lights : {0, 1, 3, 11})
      for (bool v2 : {false, true}) {
        WriteSeed(folder, n++, 't', DwrLitShaderText(lights, v2));
        WriteSeed(folder, n++, 't', DwrSkinShaderText(lights, v2));
      }
    WriteSeed(folder, n++, 't',
              "ps_2_0\ndef c1, 0.998f, 0.0f, 0.0f, 1.0f\ndcl v0.rgba\ndcl t0.xy\ndcl_2d s0\ndcl_2d s1\n"
              "texld r0, t0, s0\nmul   r0, r0, v0\nmov   r0.r, r0.g\nmul   r0, r0, c1\ntexld r1, r0, s1\n"
              "mov   r1.a, r0.a\nmov   oC0, r1\n");
    WriteSeed(folder, n++, 't', "ps_2_0\ndcl v0.rgba\ndcl t0.xyzw\ndcl_2d s0\nmov     r0,   t0       \n"
                                "texld   r2,   r0,   s0 \nsub_sat r2,   r2,   c2 \nmul     r1,   r2,   c3 \n"
                                "add     r0,    r0,    c1        \nmad     r1,    r3,   c4,   r1 \nmov   oC0,  r1\n");
    const std::string text = DwrSkinShaderText(2, true);
    ShaderProgram p;
    std::string error;
    if (AssembleText(text.data(), text.size(), p, error)) {
      const std::vector<uint32_t> code = SerializeProgram(p);
      WriteSeed(folder, n++, 'c', std::string(reinterpret_cast<const char*>(code.data()), code.size() * 4));
    }
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const std::vector<char> body(data + 1, data + size);  // exactly sized: no terminator to lean on
  ShaderProgram p;
  if (data[0] == 'c') {
    // Flat code of unknown origin: either refused or safe to translate.
    if (ParseCode(body.data(), body.size(), p)) {
      (void)(p.kind == ShaderKind::kVertex ? VertexGlsl(p) : FragmentGlsl(&p, FragmentKey{}));
    }
    return 0;
  }
  std::string error;
  if (!AssembleText(body.data(), body.size(), p, error)) {
    if (error.empty() || error[0] != '(') std::abort();  // every refusal names its line
    return 0;
  }
  const std::string glsl = p.kind == ShaderKind::kVertex ? VertexGlsl(p) : FragmentGlsl(&p, FragmentKey{});
  if (glsl.empty()) std::abort();
  const std::vector<uint32_t> code = SerializeProgram(p);
  ShaderProgram back;
  if (!ParseCode(code.data(), code.size() * 4, back) || back.instructions.size() != p.instructions.size() ||
      CodeBytes(code.data()) != code.size() * 4)
    std::abort();
  return 0;
}
