// A small lit scene drawn through the frame draw: a welded, textured cube lit by three lights, and a
// ribbon skinned to two bones, in the 16:9 letterbox of a 128 x 96 back buffer, with linear fog.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_material.h"
#include "dwr/render/dwr_mesh.h"
#include "dwr/render/dwr_node_list.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_render_state.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/dwr_vertex_shader.h"

namespace scene {

constexpr int kWidth = 128, kHeight = 96;

struct Vec {
  float x, y, z;
};

// Six faces, two triangles each, wound so that the faces turned toward the camera are kept.
inline std::vector<DwrLitVertex> Cube(float s) {
  // A face is its outward normal and two axes whose cross product e1 x e2 equals that normal.
  // Swapping the axes of one entry would flip its winding and get the face culled.
  const struct {
    Vec n, e1, e2;
  } faces[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
               {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  std::vector<DwrLitVertex> v;
  for (const auto& f : faces) {
    // a and b are -1 or 1 along the two axes, so s is half the edge: with s = 0.6, the first
    // corner of the +x face is (0.6, -0.6, -0.6).
    auto corner = [&](float a, float b, float u, float t) {
      return DwrLitVertex{s * (f.n.x + a * f.e1.x + b * f.e2.x), s * (f.n.y + a * f.e1.y + b * f.e2.y),
                          s * (f.n.z + a * f.e1.z + b * f.e2.z), f.n.x, f.n.y, f.n.z, u, t, 1, 1, 1, 1};
    };
    const DwrLitVertex p0 = corner(-1, -1, 0, 1), p1 = corner(1, -1, 0, 0), p2 = corner(1, 1, 1, 0), p3 = corner(-1, 1, 1, 1);
    // The two triangles share the diagonal p0 to p2. That makes 36 vertices, of which 24 are
    // distinct because the normals keep the faces apart; welding has the repeats to merge.
    for (const DwrLitVertex& c : {p0, p1, p2, p0, p2, p3}) v.push_back(c);
  }
  return v;
}

// A ribbon from x 0 to 2, 0.5 high, facing -z; bone 1 takes over around x = 1.
inline std::vector<DwrSkinVertex> Ribbon() {
  std::vector<DwrSkinVertex> v;
  auto at = [](float x, float y) {
    // Starts from a default vertex, so the fields not set below hold defined values.
    DwrSkinVertex s = DwrMakeSkinVertices(1)[0];
    s.x = x, s.y = y, s.z = 0;
    // The share of bone 1 rises from 0 at x = 0.75 through 0.5 at x = 1 to 1 at x = 1.25, and is
    // clamped outside that range.
    const float t = std::fmin(std::fmax((x - 0.75f) / 0.5f, 0.0f), 1.0f);
    // The heavier bone goes into the first slot; at x = 1 the shares are equal and bone 0 stays
    // first. The indices step by three per matrix, so 3 means the second palette entry.
    if (t > 0.5f) {
      s.w0 = t, s.w1 = 1 - t, s.i0 = 3, s.i1 = 0;
    } else {
      s.w0 = 1 - t, s.w1 = t, s.i0 = 0, s.i1 = 3;
    }
    s.nz = -1;
    s.r = 0.9f, s.g = 0.8f, s.b = 0.3f;
    return s;
  };
  for (int i = 0; i < 8; ++i) {
    // Eight strips of 0.25 make the length of 2. Multiples of 0.25 are exact in a float, so the
    // edges of neighbouring strips match bit for bit and can be welded.
    const float x0 = i * 0.25f, x1 = x0 + 0.25f;
    const DwrSkinVertex p0 = at(x0, 0), p1 = at(x0, 0.5f), p2 = at(x1, 0.5f), p3 = at(x1, 0);
    for (const DwrSkinVertex& c : {p0, p1, p2, p0, p2, p3}) v.push_back(c);
  }
  return v;
}

// A mesh drawn with its vertex shader and world matrices.
class MeshNode : public DwrNode {
 public:
  uint32_t Phase0(uint32_t) override { return 1; }
  uint32_t Phase1(uint32_t) override { return 1; }
  uint32_t Phase2(uint32_t) override { return 1; }
  uint32_t Phase3(uint32_t) override {
    // An environment must be current by now, as the pointer is used unchecked.
    DwrRenderEnv* env = DwrCurrentEnv;
    // The palette belongs to the environment and is shared by the nodes, so it is filled anew here
    // before the shader constants are set from it.
    for (size_t i = 0; i < palette.size(); ++i) env->GetPalette(static_cast<int>(i)) = palette[i];
    env->SetPaletteCount(static_cast<int>(palette.size()));
    state.Apply();
    shader->Apply();
    shader->SetConstants();
    // The result is kept until the state has been restored, so a failed draw does not leak its
    // state into the next node. The list then sees the failure through the return value.
    const int r = mesh.Draw(0);
    state.Restore();
    return static_cast<uint32_t>(r);
  }
  // Not owned, and null until the scene sets it; phase 3 uses it without a check.
  DwrVertexShader* shader = nullptr;
  std::vector<DwrMatrix> palette;
  DwrMesh mesh;
  DwrRenderState state;
};

// Builds the whole scene in its constructor, so a device must exist before it and outlive it. The
// environment and the lists point at other members, so a scene has to stay where it was built and
// must not be copied or moved.
class Scene {
 public:
  // The back buffer must be width x height.
  explicit Scene(int width = kWidth, int height = kHeight) {
    DwrPlatformSettings.vertexShaderEnable = 1;
    DwrScreenConfig.SizeX = width;
    DwrScreenConfig.SizeY = height;
    DwrFrameResetPacing();

    camera_.SetPosition(0, 1.5f, -4);
    // The camera looks slightly down at the origin, about 4.27 units away.
    camera_.SetTarget(0, 0, 0);
    camera_.SetFieldOfView(1.1519173f);
    env_.SetCamera(&camera_);
    env_.SetNearFar(1.0f, 100.0f);
    // The picture is width * 9 / 16 high and centred: 128 gives 72 rows and a margin of (96 - 72)
    // / 2 = 12. The height must be at least that of the picture, since a negative margin would
    // wrap to a huge value in the cast.
    env_.SetViewport(0, static_cast<uint32_t>((height - width * 9 / 16) / 2), static_cast<uint32_t>(width),
                     static_cast<uint32_t>(width * 9 / 16), 0.0f, 1.0f);
    const float ambient[4] = {0.25f, 0.25f, 0.3f, 1.0f};
    env_.SetGlobalColor(ambient);
    const float fog[3] = {0.05f, 0.05f, 0.2f};
    env_.SetFogMode(DWR_ENV_FOG_LINEAR);
    // Objects sit inside the fog range: at the origin, 4.27 away, the fog is (4.27 - 3) / 6, about
    // a fifth.
    env_.SetFogRange(3.0f, 9.0f);
    env_.SetFogColor(fog);
    sun_.SetDirection(0.3f, -1.0f, 0.5f)->SetColor(0.9f, 0.85f, 0.8f);
    lamp_.SetType(DWR_LIGHT_TYPE_POINT)->SetPosition(2, 1, -2)->SetColor(1.0f, 0.3f, 0.1f)->SetAttenuation(0.5f, 0.2f, 0.05f, 0);
    fill_.SetDirection(-1.0f, 0.0f, 0.2f)->SetColor(0.1f, 0.2f, 0.7f);
    // Lights are handed over by pointer, so they are members and last as long as the environment.
    env_.SetLight(0, &sun_);
    env_.SetLight(1, &lamp_);
    env_.SetLight(2, &fill_);
    // The mesh nodes find their palette through the current environment.
    env_.MakeCurrent();

    // A 4 x 4 checker, white and grey.
    DwrImage checker;
    checker.Create(4, 4, 32);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) checker.SetPixel(x, y, (x + y) % 2 ? 0xFF8090A0u : 0xFFFFFFFFu);
    cubeMaterial_.hasTexture = 1;
    cubeMaterial_.textureFile = "checker";
    cubeMaterial_.texture = new DwrTexture();
    cubeMaterial_.texture->CopyFromImage(checker);
    cubeMaterial_.SetDiffuse(0.85f, 0.85f, 0.85f, 1.0f);
    cubeMaterial_.SetSpecular(0.4f, 0.4f, 0.4f, 1.0f);
    cubeMaterial_.SetPower(16.0f);
    ribbonMaterial_.SetDiffuse(1.0f, 1.0f, 1.0f, 1.0f);

    lit_.Create();
    skin_.Create();
    const std::vector<DwrLitVertex> cube = Cube(0.6f);
    cube_.mesh.SetMaterial(&cubeMaterial_);
    cube_.mesh.WeldVertices(static_cast<int>(cube.size()), sizeof(DwrLitVertex), cube.data());
    cube_.mesh.CreateDeviceBuffers();
    cube_.shader = &lit_;
    DwrMatrix world = DwrMatrixIdentity(), t;
    // Both turns come before the shift, so the cube spins about its own centre and then moves to x
    // = 1.
    DwrMatrixRotateX(world, world, 0.4f);
    DwrMatrixRotateY(world, world, 0.6f);
    DwrMatrixTranslation(t, 1.0f, 0.0f, 0.0f);
    DwrMatrixMultiply(world, world, t);
    cube_.palette = {world};

    const std::vector<DwrSkinVertex> ribbon = Ribbon();
    ribbon_.mesh.SetMaterial(&ribbonMaterial_);
    ribbon_.mesh.Weld(static_cast<int>(ribbon.size()), sizeof(DwrSkinVertex), ribbon.data(), 12, ribbon.data());
    ribbon_.mesh.CreateDeviceBuffers();
    ribbon_.shader = &skin_;
    // The ribbon is a single sheet, so both of its sides are drawn however the bones turn it.
    ribbon_.state.SetCull(DWR_CULL_NONE);
    DwrMatrix bone0, bone1, r;
    DwrMatrixTranslation(bone0, -2.6f, -0.4f, 0.0f);
    // Moves the joint at x = 1 to the origin so that the turn by 0.7 leaves it in place. After the
    // shift back and bone 0, both bones take (1, 0, 0) to (-1.6, -0.4, 0), and the ribbon bends
    // there without tearing.
    DwrMatrixTranslation(bone1, -1.0f, 0.0f, 0.0f);
    DwrMatrixRotateZ(r, DwrMatrixIdentity(), 0.7f);
    DwrMatrixMultiply(bone1, bone1, r);
    DwrMatrixTranslation(t, 1.0f, 0.0f, 0.0f);
    DwrMatrixMultiply(bone1, bone1, t);
    DwrMatrixMultiply(bone1, bone1, bone0);
    // The order has to match the vertex indices: 0 picks the first matrix, 3 the second.
    ribbon_.palette = {bone0, bone1};

    // The environment is a node as well and is added first, so it runs ahead of the meshes; the
    // ribbon in layer 1 follows the cube.
    pass_.Add(0, &env_);
    pass_.Add(0, &cube_);
    pass_.Add(1, &ribbon_);
    root_.Add(0, &pass_);
  }

  ~Scene() {
    // The shaders are released here by hand, and the global switch that the constructor turned on
    // goes back to 0.
    lit_.Release();
    skin_.Release();
    DwrPlatformSettings.vertexShaderEnable = 0;
  }

  // One frame: cleared, drawn through the root list into the letterbox.
  void Draw() {
    DwrTheDevice().Clear();
    DwrFrameDraw(&root_);
  }

 private:
  DwrCamera camera_;
  DwrRenderEnv env_;
  DwrLight sun_, lamp_, fill_;
  DwrMaterial cubeMaterial_, ribbonMaterial_;
  DwrLitVertexShader lit_;
  DwrSkinVertexShader skin_;
  MeshNode cube_, ribbon_;
  DwrNodeList pass_, root_;
};

}  // namespace scene
