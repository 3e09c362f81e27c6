// fuzz-link: dwr
// The ".x" model reader on arbitrary text. Whatever loads is posed, then saved in the ".pmd" form,
// which must load again and save to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dwr/render/model/dwr_model.h"
#include "dwr/render/model/x_fixture.h"
#include "fuzz/fuzz_seeds.h"
#include "fuzz/model_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("FUZZ_WRITE_SEEDS")) {
    // The second text is written by hand for what a plain tube may lack: a template block, a
    // material used by reference beside an inline one, vertex colours, skin weights naming a
    // frame, and a mesh outside any frame. Its quad has 4 vertices and 2 triangles, so the
    // material list holds 2 face entries, 0 and 1.
    const std::string seeds[] = {
        xfix::SkinnedTube(3, 3, 4, 0.5f, 0.2f, "skin.argb"),
        std::string(xfix::Header()) +
            "template Frame { <3D82AB46> [...] }\nMaterial Red { 1;0;0;1;; 5; 0.5;0.5;0.5;; 0;0;0;; "
            "TextureFilename { \"tex\\a b.tga\"; } }\nFrame A { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1;; }\n"
            "Mesh Quad {\n4;0;0;0;,1;0;0;,1;1;0;,0;1;0;;\n2;3;0,1,2;,3;0,2,3;;\n"
            "MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;,3;0,0,0;; }\nMeshTextureCoords { 4; 0;0;,1;0;,1;1;,0;1;; }\n"
            "MeshVertexColors { 4; 0;1;0;0;1;;,1;0;1;0;1;;,2;0;0;1;1;;,3;1;1;1;1;; }\n"
            "MeshMaterialList { 2; 2; 0,1;; { Red } Material { 0;1;0;1;; 1; 0;0;0;; 0;0;0;; } }\n"
            "XSkinMeshHeader { 1; 2; 1; }\nSkinWeights { \"A\"; 2; 0,1; 0.5,1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n"
            "} }\nMesh {\n3;0;0;0;,1;0;0;,0;1;0;;\n1;3;0,1,2;;\n}\n",
    };
    int n = 0;
    for (const std::string& s : seeds) FuzzWriteSeed(folder, n++, s.data(), s.size());
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  std::vector<uint8_t> text(data, data + size);  // exact, so a read past it shows
  // The copy has no terminating zero, so the reader must stop by the length it is given.
  DwrModel m;
  if (!m.LoadFromMemory(text.data(), static_cast<uint32_t>(text.size()), 1)) return 0;
  m.UpdatePose();
  // The count is dropped; the call is there to make the model's mesh data be walked.
  m.CountTriangles();
  const std::vector<uint8_t> first = PmdBytes(m);
  DwrModel back;
  // The input was read as text (1), but its saved form is read as binary (0). A failure here means
  // the writer produced bytes its own reader refuses, so it aborts, while a refused input simply
  // returns.
  if (!back.LoadFromMemory(first.data(), static_cast<uint32_t>(first.size()), 0)) std::abort();
  if (PmdBytes(back) != first) std::abort();
  return 0;
}
