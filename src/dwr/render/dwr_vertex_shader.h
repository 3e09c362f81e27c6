// The vertex shaders of PC meshes, generated as assembly text for every light count from 0 to
// DWR_MAX_LIGHTS, assembled once and shared by every instance of a class: the lit-mesh shader for
// unskinned meshes and the skinned-mesh shader that blends two bones per vertex. Before each mesh the
// constants (transforms, ambient and specular colours, camera, lights, world matrix or bone palette)
// are uploaded from the current environment and material. With vertex shaders off, a CPU routine
// transforms and lights the vertices into screen-space vertices instead.
//
// Constant layout for n lights: c0-c3 view x projection (transposed), c4 (0, 0.5, 1, 2), c5 ambient,
// c6 specular (w = power), c7 camera position, c8 texture offset, c10 + i light i position or
// direction, c10 + n + i its colour, c10 + 2n + i its attenuation, then the world matrix (lit) or the
// bone palette (skinned) at c10 + 3n, three registers each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dwr/render/dwr_mesh.h"
#include "host/d3d/device.h"

// The shader classes' shared objects.
struct DwrVertexShaderClass {
  int built = 0;
  int references = 0;
  host::d3d::VertexDeclaration* declaration = nullptr;
  std::vector<host::d3d::VertexShader*> table;
};

class DwrVertexShader {
 public:
  DwrVertexShader() = default;
  DwrVertexShader(const DwrVertexShader&) = delete;
  DwrVertexShader& operator=(const DwrVertexShader&) = delete;

  // The shader for the current light count; builds the class first when needed and throws
  // DwrException when that fails.
  virtual host::d3d::VertexShader* GetShader() = 0;
  virtual host::d3d::VertexDeclaration* GetDeclaration() = 0;
  virtual ~DwrVertexShader() = default;
  virtual void Release() = 0;
  // 1 built (or a reference taken), 0 failed; an assembly failure shows a box and throws.
  virtual int Create() = 0;
  virtual DwrSoftwareVertexFn GetSoftwareCallback() = 0;
  // Selects this shader (or, with shaders off, the CPU routine) on the device.
  virtual void Apply();
  virtual void SetConstants() {}

  int Created() const { return created_; }

 protected:
  int created_ = 0;
};

class DwrLitVertexShader : public DwrVertexShader {
 public:
  host::d3d::VertexShader* GetShader() override;
  host::d3d::VertexDeclaration* GetDeclaration() override { return Class().declaration; }
  ~DwrLitVertexShader() override;
  void Release() override;
  int Create() override;
  DwrSoftwareVertexFn GetSoftwareCallback() override;
  void SetConstants() override;

  static DwrVertexShaderClass& Class();
};

class DwrSkinVertexShader : public DwrVertexShader {
 public:
  host::d3d::VertexShader* GetShader() override;
  host::d3d::VertexDeclaration* GetDeclaration() override { return Class().declaration; }
  ~DwrSkinVertexShader() override;
  void Release() override;
  int Create() override;
  DwrSoftwareVertexFn GetSoftwareCallback() override;
  void SetConstants() override;

  static DwrVertexShaderClass& Class();
  // The bones a part may have so that its palette fits the device's constants with the most lights.
  static int MaxBones();
};

// The program-wide lit shader, built with the device; every mesh draw uploads its constants.
extern DwrLitVertexShader DwrGlobalLitShader;

// The generated texts; `version2` selects vs_2_0 (at most 10 lights coded) over vs_1_1 (4).
std::string DwrLitShaderText(int lights, bool version2);
std::string DwrSkinShaderText(int lights, bool version2);
// The light count the shaders and constants use: the current environment's, clamped to 0..15.
int DwrShaderLightCount();

void DwrLitSoftwareVertices(DwrTransformedVertex* out, const uint8_t* in, int count);
void DwrSkinSoftwareVertices(DwrTransformedVertex* out, const uint8_t* in, int count);
