// GLSL 3.30 core programs for the OpenGL backend: translated assembled shaders, and the generated
// variants of what the fixed pipeline did (pre-transformed vertices; stage-0 blending, specular add,
// fog and alpha test), each chosen by a key of the states that select it.
//
// Conventions shared by every program:
// - vertex inputs of an assembled shader live at the location of their register (v3 at 3); the
//   pre-transformed format uses 0 position, 1 diffuse, 2 specular, 3 texture coordinate;
// - uniform blocks: dx_VsConst (256 vec4, binding 0), dx_PsConst (32 vec4, binding 1), dx_Fixed
//   (binding 2: viewport x, y, width, height; alpha reference; fog colour; fog start, end, density;
//   texture factor);
// - samplers dx_s0 ... dx_s7 on texture units 0 ... 7;
// - clip space arrives in the device's convention (y up, depth 0..w, pixel centres on integers) and
//   is turned into GL's on the way out: y flipped (every framebuffer stores the top row first),
//   depth 2z - w, and half a pixel added.
#pragma once

#include <cstdint>
#include <string>

#include "host/d3d/shader_ir.h"

namespace host::d3d {

// What selects a fragment program.
struct FragmentKey {
  uint8_t alphaFunc = 0;     // 0 no alpha test, else the compare function
  uint8_t fogMode = 0;       // 0 none, else the table fog mode
  uint8_t specular = 0;      // fixed pipeline only: add the specular colour
  uint8_t texture0 = 0;      // fixed pipeline only: a texture is bound on stage 0
  uint8_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
  uint8_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
  bool operator==(const FragmentKey&) const = default;
};

// The vertex program of an assembled vertex shader.
std::string VertexGlsl(const ShaderProgram& vs);
// The vertex program of a pre-transformed vertex format (position x, y, z, 1/w in pixels).
std::string PretransformedVertexGlsl(uint32_t fvf);
// The fragment program: the assembled pixel shader when given (its stage-0 fields of the key are not
// used), else the stage-0 blend of the key; then fog and alpha test.
std::string FragmentGlsl(const ShaderProgram* ps, const FragmentKey& key);

}  // namespace host::d3d
