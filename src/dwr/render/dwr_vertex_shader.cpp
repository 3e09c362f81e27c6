/*
 * Turns the current environment, material and lights into what a mesh needs from the vertex stage:
 * a Direct3D 9 shader with its constants, or a CPU callback. Build assembles one generated text
 * per light count into a class's table, and GetShader picks from that table by the current count.
 * Each created instance holds one counted reference; the class's objects go with the last one, and
 * are built again when the shared device pointer changes. The generated texts and the SetConstants
 * uploads use the same register arithmetic, so a change to one needs the matching change in the
 * other.
 */
#include "dwr/render/dwr_vertex_shader.h"

#include <cstring>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_exception.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_material.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_render_state.h"
#include "dwr/shell/dwr_api.h"
#include "dwr/text/dwr_string.h"
#include "host/d3d/shader_asm.h"

using namespace host::d3d;

DwrLitVertexShader DwrGlobalLitShader;

namespace {

// Says that assembling a vertex shader failed; Build throws it after showing the assembler's
// message.
const char* const kAssembleFailed = "頂点シェーダのアセンブルに失敗";
// Says that getting the vertex shader handle failed; both GetShader methods throw it when Create
// returns 0.
const char* const kHandleFailed = "頂点シェーダのハンドルの取得に失敗";
// Registers below this hold the constants that do not depend on the light count.
constexpr int kFirstLightRegister = 10;
// Position or direction, colour and attenuation. The palette arithmetic in SetConstants and
// MaxBones uses the same 3 as the registers per matrix, so the two meanings must stay equal.
constexpr int kRegistersPerLight = 3;
// One more than the light limit, because the table also has a shader for no lights at index 0.
constexpr int kShaderCount = DWR_MAX_LIGHTS + 1;

// Which of the two shader families a class state belongs to.
struct Family {
  DwrVertexShaderClass& cls;
  std::string (*text)(int lights, bool version2);
  const char* caption;
  const D3DVERTEXELEMENT9* elements;
};

// Where each class's objects were built; a new device builds them again.
DwrD3DDevice* g_builtOn[2] = {nullptr, nullptr};

// Each offset is the sum of the sizes before it, giving a 48-byte vertex (32 + 16). The usages
// must match the dcl_ lines in DwrLitShaderText.
const D3DVERTEXELEMENT9 kLitElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END(),
};

// A 64-byte vertex (48 + 16). The two weights are separate elements with usage indices 0 and 1,
// matching dcl_blendweight0 and dcl_blendweight1. The blend indices are floats because the shader
// loads them straight into a0.x as register offsets.
const D3DVERTEXELEMENT9 kSkinElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
    {0, 16, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 1},
    {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
    {0, 28, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 40, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 48, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END(),
};

// Fills in the placeholders and ends each line with a newline. The world offset is decimal text:
// with two lights it is 16, so the operand reads c[0 + 16].
std::string Lines(std::initializer_list<const char*> lines, const std::string& world, const char* mova) {
  std::string s;
  for (const char* line : lines) {
    std::string l = DwrStringReplaceAll(line, "<WorldMatrixOffset>", world);
    l = DwrStringReplaceAll(l, "<Command_mova>", mova);
    s += l + "\n";
  }
  return s;
}

// The eye vector, the lights and the specular product: the same for both families.
std::string LightingText(int n, int coded) {
  std::string s =
      "sub  r7,     c7,     r2     \n"
      "dp3  r8.w,   r7,     r7     \n"
      "rsq  r8.xyz, r8.w           \n"
      "mul  r9.xyz, r7.xyz, r8.xyz \n";
  for (int k = 0; k < coded; ++k) {
    // Lights are grouped by attribute, not by light: with n = 3, light 1 has c11, c14 and c17.
    const int p = kFirstLightRegister + k, c = kFirstLightRegister + n + k, a = kFirstLightRegister + 2 * n + k;
    // The w of the light register chooses the kind: 1 gives light position minus vertex position,
    // 0 leaves the stored direction as it is.
    s += DwrStringFormat("mad  r10.xyz,  c%d.w,  -r2,    c%d \n", p, p);
    s += "dp3  r11,      r10,     r10    \n";
    s += "rsq  r8.xyzw,  r11.w           \n";
    s += "mul  r10.xyz,  r10.xyz, r8.xyz \n";
    // With d² in r11 and 1/d in r8, dst yields (1, d, d², 1/d). The dp3 with the attenuation
    // register then gives a0 + a1·d + a2·d², and rcp turns that into the factor.
    s += "dst  r11,      r11,     r8     \n";
    s += DwrStringFormat("dp3  r11,      r11,     c%d    \n", a);
    s += "rcp  r11.xyzw, r11.w           \n";
    // r9 keeps the unit eye vector across the loop, since r7 is overwritten by the half vector
    // here and by the result of lit below.
    s += "add  r7.xyz, r9.xyz, r10.xyz \n";
    s += "dp3  r8.w,   r7,     r7      \n";
    s += "rsq  r8.xyz, r8.w            \n";
    s += "mul  r7.xyz, r7.xyz, r8.xyz  \n";
    s += "dp3  r8.x,   r4,     r10     \n";
    s += "dp3  r8.y,   r4,     r7      \n";
    s += "mov  r8.w,   c[6].w          \n";
    // lit takes N·L in x, N·H in y and the power in w, and returns the diffuse term in y and the
    // specular term in z, both zero for a surface facing away.
    s += "lit  r7,     r8              \n";
    s += "mul  r7.xyz, r7.xyz, r11.w   \n";
    s += DwrStringFormat("mad  r5.xyz, r7.y, c%d, r5.xyz \n", c);
    s += DwrStringFormat("mad  r6.xyz, r7.z, c%d, r6.xyz \n", c);
  }
  // The specular colour is the same for all lights, so it is applied once to the finished sum.
  s += "mul  r6.xyz, r6.xyz, c6.xyz \n";
  return s;
}

// Keeps the count a valid index into a table of kShaderCount entries; a negative count becomes 0.
int Clamp15(int n) { return n < 0 ? 0 : n > DWR_MAX_LIGHTS ? DWR_MAX_LIGHTS : n; }

// `count` is in registers of four floats, so v must point to 4 × count floats.
void Upload(DwrD3DDevice* device, int reg, const float* v, int count = 1) {
  device->SetVertexShaderConstantF(static_cast<uint32_t>(reg), v, static_cast<uint32_t>(count));
}

// Rows 0 to 2 of the transpose of m.
void UploadMatrix3(DwrD3DDevice* device, int reg, const DwrMatrix& m) {
  DwrMatrix t;
  DwrMatrixTranspose(t, m);
  Upload(device, reg, t.m, 3);
}

// c0 to c8 and the light registers.
void UploadShared(DwrD3DDevice* device, const DwrRenderEnv& env, int n) {
  DwrMatrix vp, t;
  DwrMatrixMultiply(vp, DwrSharedViewMatrix, DwrSharedProjectionMatrix);
  DwrMatrixTranspose(t, vp);
  Upload(device, 0, t.m, 4);
  // The shaders read x to clear the specular sum and z to set the position's w to 1.
  const float c4[4] = {0.0f, 0.5f, 1.0f, 2.0f};
  Upload(device, 4, c4);

  const DwrMaterial* material = env.GetCurrentMaterial();
  const float* g = env.GetGlobalColor();
  float ambient[4] = {g[0], g[1], g[2], g[3]};
  const float* colour = nullptr;
  // An override takes the place of the material's ambient instead of multiplying with it; with
  // neither, the global colour stands alone.
  if (env.AmbientOverride(colour)) {
    for (int i = 0; i < 4; ++i) ambient[i] *= colour[i];
  } else if (material) {
    for (int i = 0; i < 4; ++i) ambient[i] *= material->GetAmbient()[i];
  }
  // The lights add to xyz only, so this w, times the vertex alpha, becomes the alpha of the
  // diffuse output.
  ambient[3] *= env.GetAlphaScale();
  Upload(device, 5, ambient);

  // Stays zero without an override or a material, which makes the shader's highlight black.
  float specular[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t power = 0;
  if (env.SpecularOverride(colour, power)) {
    specular[0] = colour[0], specular[1] = colour[1], specular[2] = colour[2];
    specular[3] = static_cast<float>(power);
  } else if (material) {
    const float* s = material->GetSpecular();
    specular[0] = s[0], specular[1] = s[1], specular[2] = s[2], specular[3] = material->GetPower();
  }
  Upload(device, 6, specular);

  const float* eye = env.GetEyePosition();
  const float camera[4] = {-eye[0], -eye[1], -eye[2], -0.0f};
  Upload(device, 7, camera);
  const float* uv = env.GetUVOffset();
  const float offset[4] = {uv[0], uv[1], 0.0f, 0.0f};
  Upload(device, 8, offset);

  const float* diffuse = nullptr;
  const bool diffuseOverride = env.DiffuseOverride(diffuse) != 0;
  for (int i = 0; i < n; ++i) {
    const DwrLight* light = env.GetLight(i);
    // A missing light, or one of a type the shaders do not know, adds nothing.
    float where[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    // Black, so the light has no effect; the non-zero direction and the constant attenuation of 1
    // still keep rsq and rcp in the shader away from a zero input.
    float rgb[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float attenuation[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    if (light && (light->GetType() == DWR_LIGHT_TYPE_POINT || light->GetType() == DWR_LIGHT_TYPE_DIRECTIONAL)) {
      if (light->GetType() == DWR_LIGHT_TYPE_POINT) {
        const float* p = light->GetPosition();
        where[0] = p[0], where[1] = p[1], where[2] = p[2], where[3] = 1.0f;
      } else {
        // Negated to point from the surface towards the light, as the dot product with the normal
        // needs.
        const float* d = light->GetDirection();
        where[0] = -d[0], where[1] = -d[1], where[2] = -d[2], where[3] = 0.0f;
      }
      const float* c = light->GetColor();
      const float* m = diffuseOverride ? diffuse : material ? material->GetDiffuse() : nullptr;
      // The diffuse colour is folded in here, so the shader needs no register for it. The same
      // register also scales the specular term.
      for (int k = 0; k < 3; ++k) rgb[k] = c[k] * (m ? m[k] : 1.0f);
      std::memcpy(attenuation, light->GetAttenuation(), sizeof attenuation);
    }
    Upload(device, kFirstLightRegister + i, where);
    Upload(device, kFirstLightRegister + n + i, rgb);
    Upload(device, kFirstLightRegister + 2 * n + i, attenuation);
  }
}

// Leaves the reference count alone, so Build can replace the objects while instances still hold
// their references.
void ReleaseClass(DwrVertexShaderClass& cls, int which) {
  if (cls.declaration) cls.declaration->Release();
  cls.declaration = nullptr;
  for (VertexShader*& s : cls.table)
    if (s) s->Release(), s = nullptr;
  cls.table.clear();
  cls.built = 0;
  g_builtOn[which] = nullptr;
}

// Builds the class's declaration and sixteen shaders on the shared device.
int Build(const Family& f, int which) {
  DwrD3DDevice* device = DwrSharedDevice;
  if (!device) return 0;
  ReleaseClass(f.cls, which);
  if (FAILED(device->CreateVertexDeclaration(f.elements, &f.cls.declaration))) return 0;
  // Null entries let ReleaseClass clean up after a failure part way through the loop.
  f.cls.table.assign(kShaderCount, nullptr);
  D3DCAPS9 caps{};
  if (FAILED(device->GetDeviceCaps(&caps))) return ReleaseClass(f.cls, which), 0;
  const bool version2 = caps.VertexShaderVersion >= D3DVS_VERSION(2, 0);
  for (int n = 0; n < kShaderCount; ++n) {
    const std::string text = f.text(n, version2);
    Blob* code = nullptr;
    Blob* errors = nullptr;
    if (FAILED(AssembleShader(text.data(), static_cast<uint32_t>(text.size()), nullptr, nullptr, 0, &code, &errors))) {
      const std::string message = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
      DwrApiMessageBox(DwrStringFormat("Light %d, %s", n, message.c_str()), f.caption, MB_OK);
      if (code) code->Release();
      if (errors) errors->Release();
      ReleaseClass(f.cls, which);
      throw DwrException(0, 0, kAssembleFailed);
    }
    const HRESULT hr = device->CreateVertexShader(static_cast<const uint32_t*>(code->GetBufferPointer()),
                                                  &f.cls.table[static_cast<size_t>(n)]);
    // The device keeps its own copy of the code, so the blob can go before the result is checked.
    code->Release();
    if (errors) errors->Release();
    if (FAILED(hr)) return ReleaseClass(f.cls, which), 0;
  }
  f.cls.built = 1;
  g_builtOn[which] = device;
  return 1;
}

// The device comparison makes objects of a replaced device count as not built.
bool Current(const DwrVertexShaderClass& cls, int which) { return cls.built && g_builtOn[which] == DwrSharedDevice; }

// `created` limits an instance to one reference. When GetShader calls Create again after a device
// change, the class is rebuilt but the count stays the same.
int CreateInstance(const Family& f, int which, int& created) {
  if (!Current(f.cls, which) && !Build(f, which)) return 0;
  if (!created) {
    created = 1;
    ++f.cls.references;
  }
  return 1;
}

// A repeated call does nothing, so an explicit Release followed by the destructor gives up one
// reference, not two.
void ReleaseInstance(DwrVertexShaderClass& cls, int which, int& created) {
  if (!created) return;
  created = 0;
  if (--cls.references <= 0) {
    cls.references = 0;
    if (cls.built) ReleaseClass(cls, which);
  }
}

// Packs as 0xAARRGGBB, clamping each channel to 0..1 first so it cannot spill into its neighbour.
// The fraction is cut off: 0.5 gives 127.
uint32_t PackColour(float r, float g, float b, float a) {
  auto byte = [](float v) { return static_cast<uint32_t>((v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v) * 255.0f); };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The CPU routine's lighting: directional terms of the environment's lights and the ambient colour.
struct CpuLighting {
  int n = 0;
  float direction[DWR_MAX_LIGHTS][3] = {};
  float colour[DWR_MAX_LIGHTS][3] = {};
  float ambient[4] = {};
  float uv[2] = {};

  // Gathers the lights once per batch, so the vertex loop does not query the environment for them.
  // A null light keeps its zero direction and colour and adds nothing.
  explicit CpuLighting(DwrRenderEnv& env) {
    n = DwrShaderLightCount();
    for (int i = 0; i < n; ++i)
      if (const DwrLight* l = env.GetLight(i)) {
        for (int k = 0; k < 3; ++k) direction[i][k] = -l->GetDirection()[k], colour[i][k] = l->GetColor()[k];
      }
    const float* g = env.GetGlobalColor();
    for (int k = 0; k < 4; ++k) ambient[k] = g[k];
    ambient[3] *= env.GetAlphaScale();
    if (const DwrMaterial* m = env.GetCurrentMaterial())
      for (int k = 0; k < 4; ++k) ambient[k] *= m->GetAmbient()[k];
    uv[0] = env.GetUVOffset()[0], uv[1] = env.GetUVOffset()[1];
  }

  // Adds the clamped N·L terms to the ambient and multiplies by the vertex colour. Ambient 0.25
  // plus one light of 0.5 at N·L = 0.5 gives 0.5, stored as 127 for a white vertex. Alpha takes no
  // light.
  void Shade(DwrTransformedVertex& out, const float* normal, const float* rgba, const float* tex) const {
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; ++i) {
      float d = normal[0] * direction[i][0] + normal[1] * direction[i][1] + normal[2] * direction[i][2];
      d = d < 0.0f ? 0.0f : d > 1.0f ? 1.0f : d;
      for (int k = 0; k < 3; ++k) sum[k] += d * colour[i][k];
    }
    out.diffuse = PackColour((ambient[0] + sum[0]) * rgba[0], (ambient[1] + sum[1]) * rgba[1],
                             (ambient[2] + sum[2]) * rgba[2], ambient[3] * rgba[3]);
    out.specular = 0;
    out.u = tex[0] + uv[0];
    out.v = tex[1] + uv[1];
  }
};

// Row vector times matrix, with the translation in elements 12 to 14.
void TransformPoint(const DwrMatrix& m, const float* p, float* out) {
  for (int c = 0; c < 3; ++c) out[c] = p[0] * m.m[c] + p[1] * m.m[4 + c] + p[2] * m.m[8 + c] + m.m[12 + c];
}

// Leaves the translation out, since a normal is a direction.
void TransformNormal(const DwrMatrix& m, const float* n, float* out) {
  for (int c = 0; c < 3; ++c) out[c] = n[0] * m.m[c] + n[1] * m.m[4 + c] + n[2] * m.m[8 + c];
}

// Vertices store a bone as a register offset, three per matrix, so offset 6 is bone 2. Negative
// values and NaN fail the first test and give bone 0; the upper limit is checked before the cast,
// so a huge value is never converted to int.
int BoneOf(float offset) {
  if (!(offset >= 0.0f)) return 0;
  if (offset >= 3.0f * static_cast<float>(int{DWR_PALETTE_SIZE})) return DWR_PALETTE_SIZE - 1;
  return static_cast<int>(offset) / 3;
}

}  // namespace

// Lights past the coded limit give no light but keep their registers: with n = 12 under vs_1_1,
// four are coded and the world matrix is still at c46.
std::string DwrLitShaderText(int n, bool version2) {
  const int coded = n < (version2 ? 10 : 4) ? n : (version2 ? 10 : 4);
  const std::string world = std::to_string(kFirstLightRegister + kRegistersPerLight * n);
  std::string s = version2 ? "vs_2_0 \n" : "vs_1_1 \n";
  s += Lines({"dcl_position     v0", "dcl_normal       v4", "dcl_texcoord     v5", "dcl_color        v6",
              "m4x3 r2.xyz,  v0,   c[0 + <WorldMatrixOffset>]", "m3x3 r4.xyz,  v4,   c[0 + <WorldMatrixOffset>]",
              "mov  r2.w,    c4.z     ", "m4x4 oPos,    r2,   c0 ", "mov  r5,      c5       ",
              "mov  r6.xyzw, c4.x     "},
             world, "");
  s += LightingText(n, coded);
  s += Lines({"mul  r5,     r5,    v6", "mov  oD0,    r5", "mul  r6,     r6,    v6", "mov  oD1,    r6",
              "add  oT0.xy, v5, c8"},
             world, "");
  return s;
}

// Transforms position and normal by both bones, blends them by the two weights and normalises the
// blended normal. The address register is loaded with mova in vs_2_0 and with mov in vs_1_1.
std::string DwrSkinShaderText(int n, bool version2) {
  const int coded = n < (version2 ? 10 : 4) ? n : (version2 ? 10 : 4);
  const std::string world = std::to_string(kFirstLightRegister + kRegistersPerLight * n);
  const char* mova = version2 ? "mova" : "mov";
  std::string s = version2 ? "vs_2_0\n" : "vs_1_1\n";
  s += Lines({"dcl_position     v0",
              "dcl_blendweight0 v1",
              "dcl_blendweight1 v2",
              "dcl_blendindices v3",
              "dcl_normal       v4",
              "dcl_texcoord     v5",
              "dcl_color        v6",
              "<Command_mova>  a0.x, v3.x",
              "m4x3 r1.xyz, v0, c[a0.x + <WorldMatrixOffset>]",
              "m3x3 r3.xyz, v4, c[a0.x + <WorldMatrixOffset>]",
              "<Command_mova>  a0.x, v3.y",
              "m4x3 r2.xyz, v0, c[a0.x + <WorldMatrixOffset>]",
              "m3x3 r4.xyz, v4, c[a0.x + <WorldMatrixOffset>]",
              "mul  r1.xyz, r1.xyz, v1.x",
              "mad  r2,     r2.xyz, v2.x, r1.xyz",
              "mov  r2.w,   c4.z",
              "m4x4 oPos,   r2, c0",
              "mul  r3.xyz, r3.xyz, v1.x",
              "mad  r4,     r4.xyz, v2.x, r3.xyz",
              "dp3  r8.w,   r4,     r4",
              "rsq  r8.xyz, r8.w",
              "mul  r4.xyz, r4.xyz, r8.xyz",
              "mov  r5,      c5",
              "mov  r6.xyzw, c4.x"},
             world, mova);
  s += LightingText(n, coded);
  s += Lines({"mul  r5,  r5, v6", "mov  oD0, r5", "mul  r6,  r6, v6", "mov  oD1, r6", "add  oT0.xy, v5, c8"}, world,
             mova);
  return s;
}

// GetShader and SetConstants each ask for this count, so it must not change between the two;
// otherwise the shader would read its matrices from the wrong registers.
int DwrShaderLightCount() { return DwrCurrentEnv ? Clamp15(DwrCurrentEnv->GetLightCount()) : 0; }

void DwrVertexShader::Apply() {
  DwrD3DDevice* device = DwrSharedDevice;
  if (!device) return;
  if (DwrPlatformSettings.vertexShaderEnable) {
    VertexShader* shader = GetShader();  // builds the class, declaration included, when needed
    device->SetVertexDeclaration(GetDeclaration());
    device->SetVertexShader(shader);
    DwrSoftwareVertexCallback = nullptr;
  } else {
    // The CPU routine writes finished DwrTransformedVertex records, so the device gets their
    // format and no shader.
    device->SetVertexShader(nullptr);
    device->SetFVF(DWR_FVF_TRANSFORMED);
    DwrSoftwareVertexCallback = GetSoftwareCallback();
  }
}

// --- Lit -----------------------------------------------------------------------------------------

// The class states outlive every instance, the static ones included.
DwrVertexShaderClass& DwrLitVertexShader::Class() {
  static auto* cls = new DwrVertexShaderClass();
  return *cls;
}

namespace {
// The class index passed along with a family must match it: 0 for lit, 1 for skinned.
Family LitFamily() { return {DwrLitVertexShader::Class(), DwrLitShaderText, "0 Error", kLitElements}; }
Family SkinFamily() { return {DwrSkinVertexShader::Class(), DwrSkinShaderText, "IB Error", kSkinElements}; }
}  // namespace

DwrLitVertexShader::~DwrLitVertexShader() { DwrLitVertexShader::Release(); }

int DwrLitVertexShader::Create() { return CreateInstance(LitFamily(), 0, created_); }

void DwrLitVertexShader::Release() { ReleaseInstance(Class(), 0, created_); }

VertexShader* DwrLitVertexShader::GetShader() {
  if (!Current(Class(), 0) && !Create()) throw DwrException(0, 0, kHandleFailed);
  return Class().table[static_cast<size_t>(DwrShaderLightCount())];
}

DwrSoftwareVertexFn DwrLitVertexShader::GetSoftwareCallback() { return DwrLitSoftwareVertices; }

void DwrLitVertexShader::SetConstants() {
  DwrD3DDevice* device = DwrSharedDevice;
  DwrRenderEnv* env = DwrCurrentEnv;
  if (!device || !env) return;
  const int n = DwrShaderLightCount();
  // An unskinned mesh uses palette entry 0 as its world matrix, placed right after the registers
  // of n lights.
  UploadMatrix3(device, kFirstLightRegister + kRegistersPerLight * n, env->GetPalette(0));
  UploadShared(device, *env, n);
}

// --- Skinned -------------------------------------------------------------------------------------

DwrVertexShaderClass& DwrSkinVertexShader::Class() {
  // A state of its own, so the skinned shaders are built, counted and released apart from the lit
  // ones.
  static auto* cls = new DwrVertexShaderClass();
  return *cls;
}

DwrSkinVertexShader::~DwrSkinVertexShader() { DwrSkinVertexShader::Release(); }

int DwrSkinVertexShader::Create() { return CreateInstance(SkinFamily(), 1, created_); }

void DwrSkinVertexShader::Release() { ReleaseInstance(Class(), 1, created_); }

VertexShader* DwrSkinVertexShader::GetShader() {
  if (!Current(Class(), 1) && !Create()) throw DwrException(0, 0, kHandleFailed);
  return Class().table[static_cast<size_t>(DwrShaderLightCount())];
}

DwrSoftwareVertexFn DwrSkinVertexShader::GetSoftwareCallback() { return DwrSkinSoftwareVertices; }

int DwrSkinVertexShader::MaxBones() {
  // Assumed when there is no device or its caps cannot be read. With 256 constants and 15 lights,
  // 256 - 10 - 45 = 201 registers remain, room for 67 bones.
  uint32_t constants = 256;
  D3DCAPS9 caps{};
  if (DwrSharedDevice && SUCCEEDED(DwrSharedDevice->GetDeviceCaps(&caps))) constants = caps.MaxVertexShaderConst;
  const int room = static_cast<int>(constants) - kFirstLightRegister - kRegistersPerLight * DWR_MAX_LIGHTS;
  return room > 0 ? room / kRegistersPerLight : 0;
}

void DwrSkinVertexShader::SetConstants() {
  DwrD3DDevice* device = DwrSharedDevice;
  DwrRenderEnv* env = DwrCurrentEnv;
  if (!device || !env) return;
  const int n = DwrShaderLightCount();
  D3DCAPS9 caps{};
  device->GetDeviceCaps(&caps);
  const int base = kFirstLightRegister + kRegistersPerLight * n;
  // A palette never runs past the constants the device has.
  for (int k = 0; k < env->GetPaletteCount(); ++k) {
    const int reg = base + kRegistersPerLight * k;
    // With 256 constants and 15 lights, bone 66 takes c253 to c255 and still fits; bone 67 would
    // start at 256 and ends the loop.
    if (reg + kRegistersPerLight > static_cast<int>(caps.MaxVertexShaderConst)) break;
    UploadMatrix3(device, reg, env->GetPalette(k));
  }
  UploadShared(device, *env, n);
}

// --- CPU routines --------------------------------------------------------------------------------

void DwrLitSoftwareVertices(DwrTransformedVertex* out, const uint8_t* in, int count) {
  DwrRenderEnv* env = DwrCurrentEnv;
  if (!env || !out || !in) return;
  env->BuildScreenMatrix();
  const CpuLighting light(*env);
  const DwrMatrix& world = env->GetPalette(0);
  for (int i = 0; i < count; ++i) {
    DwrLitVertex v;
    // Copied out because the input is a plain byte stream with no promise of alignment.
    std::memcpy(&v, in + size_t(i) * sizeof v, sizeof v);
    float p[3], screen[4], n[3];
    // The helpers read on from the first member's address, so x, y, z must stay adjacent in the
    // struct, as must the normal, the colour and the texture coordinates.
    TransformPoint(world, &v.x, p);
    env->ProjectPoint4(p, screen);
    out[i].x = screen[0], out[i].y = screen[1], out[i].z = screen[2], out[i].rhw = screen[3];
    TransformNormal(world, &v.nx, n);
    light.Shade(out[i], n, &v.r, &v.u);
  }
}

void DwrSkinSoftwareVertices(DwrTransformedVertex* out, const uint8_t* in, int count) {
  DwrRenderEnv* env = DwrCurrentEnv;
  if (!env || !out || !in) return;
  env->BuildScreenMatrix();
  const CpuLighting light(*env);
  for (int i = 0; i < count; ++i) {
    DwrSkinVertex v;
    std::memcpy(&v, in + size_t(i) * sizeof v, sizeof v);
    const DwrMatrix& a = env->GetPalette(BoneOf(v.i0));
    const DwrMatrix& b = env->GetPalette(BoneOf(v.i1));
    float pa[3], pb[3], na[3], nb[3], p[3], n[3], screen[4];
    TransformPoint(a, &v.x, pa);
    TransformPoint(b, &v.x, pb);
    TransformNormal(a, &v.nx, na);
    TransformNormal(b, &v.nx, nb);
    // The weights are used as stored, not rescaled, so they should add up to 1: with 0.75 and
    // 0.25, bone results of 4 and 8 give 5.
    for (int k = 0; k < 3; ++k) p[k] = v.w0 * pa[k] + v.w1 * pb[k], n[k] = v.w0 * na[k] + v.w1 * nb[k];
    env->ProjectPoint4(p, screen);
    out[i].x = screen[0], out[i].y = screen[1], out[i].z = screen[2], out[i].rhw = screen[3];
    light.Shade(out[i], n, &v.r, &v.u);
  }
}
