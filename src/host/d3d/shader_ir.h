// The instruction list of an assembled vertex or pixel shader, and its flat byte form (what the
// assembler hands out as "code" and shader creation reads back).
//
// Only the instructions the renderer's shader generators write are known: mov, mova, add, sub, mul,
// mad, dp3, rsq, rcp, dst, lit, m4x4, m4x3, m3x3 and texld, with the _sat modifier, dcl and def.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::d3d {

enum class ShaderKind : uint8_t { kVertex = 0, kPixel = 1 };

enum class Opcode : uint8_t {
  kMov, kMova, kAdd, kSub, kMul, kMad, kDp3, kRsq, kRcp, kDst, kLit, kM4x4, kM4x3, kM3x3, kTexld,
  kCount
};
const char* OpcodeName(Opcode op);

enum class RegType : uint8_t {
  kTemp,      // r#
  kInput,     // v#
  kConst,     // c#
  kAddr,      // a0
  kTexture,   // t# (pixel shader inputs)
  kSampler,   // s#
  kPosition,  // oPos
  kColorOut,  // oD# (vertex shader colour outputs)
  kTexOut,    // oT#
  kPixelOut,  // oC#
};

struct SrcReg {
  RegType type = RegType::kTemp;
  uint16_t index = 0;
  uint8_t relative = 0;          // 1: c[a0.<relComponent> + index]
  uint8_t relComponent = 0;
  uint8_t swizzle[4] = {0, 1, 2, 3};
  uint8_t negate = 0;
};

struct DstReg {
  RegType type = RegType::kTemp;
  uint16_t index = 0;
  uint8_t mask = 0xF;  // bit 0 x ... bit 3 w
  uint8_t saturate = 0;
};

struct Instruction {
  Opcode op = Opcode::kMov;
  uint8_t srcCount = 0;
  uint16_t line = 0;  // of the source text, from 1
  DstReg dst;
  SrcReg src[3];
};

// dcl: an input register with its usage (vertex shaders), or a pixel-shader input or sampler.
struct Declaration {
  RegType type = RegType::kInput;
  uint16_t index = 0;
  uint8_t usage = 0;       // vertex inputs: the declaration usage
  uint8_t usageIndex = 0;
  uint8_t mask = 0xF;
  uint8_t sampler2d = 0;   // samplers: 1 for dcl_2d
};

struct ConstDef {
  uint16_t index = 0;
  float value[4] = {};
};

struct ShaderProgram {
  ShaderKind kind = ShaderKind::kVertex;
  uint8_t major = 0, minor = 0;
  std::vector<Declaration> declarations;
  std::vector<ConstDef> defines;
  std::vector<Instruction> instructions;

  // Register file sizes of the profiles.
  uint32_t ConstCount() const { return kind == ShaderKind::kPixel ? 32u : 256u; }
};

// The flat form: a header of 32-bit words, then the three arrays. ParseCode refuses anything that is
// not exactly such a block, so code of unknown origin can be handed to shader creation safely.
std::vector<uint32_t> SerializeProgram(const ShaderProgram& program);
bool ParseCode(const void* code, size_t bytes, ShaderProgram& out);
// The byte size a flat block announces in its header; 0 when the header is not one.
size_t CodeBytes(const uint32_t* code);

}  // namespace host::d3d
