/*
 * Checks the shader assembler and the GLSL generator as plain text and data work, without a device
 * or a GL context. Source text goes through AssembleText into a ShaderProgram, whose registers,
 * masks and swizzles are compared one by one, or has to fail with an exact message. AssembleShader
 * packs the same kind of text into code words, which ParseCode must read back and must refuse when
 * they are damaged. The GLSL tests search the generated source for the fragments that matter, so a
 * change in its wording breaks them even if the meaning stays the same.
 */
#include "host/d3d/shader_asm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/d3d/shader_glsl.h"

namespace host_d3d_shader_asm_test {

namespace {

using namespace host::d3d;

// Reports a failed assembly but still returns the program, so callers assert the element counts
// before they index into it.
ShaderProgram Assemble(const std::string& text) {
  ShaderProgram p;
  std::string error;
  EXPECT_TRUE(AssembleText(text.data(), text.size(), p, error)) << error;
  return p;
}

TEST(ShaderAssembler, ReadsTheGeneratorsSubsetIntoInstructions) {
  // The uneven spacing is deliberate input, and so are the several ways to write a constant:
  // relative c[a0.x + 16], bracketed c[6], the sum c[0 + 19] and plain c8.
  const ShaderProgram p = Assemble(
      "vs_2_0 \n"
      "dcl_position     v0\n"
      "dcl_blendindices v3\n"
      "mova  a0.x, v3.y\n"
      "m4x3 r1.xyz, v0, c[a0.x + 16]\n"
      "mad  r2,     r2.xyz, -v3.x, r1.xyz\n"
      "mov  r8.w,   c[6].w          \n"
      "m4x4 oPos,   r2, c[0 + 19]\n"
      "add  oT0.xy, v0, c8\n");
  ASSERT_EQ(p.kind, ShaderKind::kVertex);
  EXPECT_EQ(p.major, 2);
  ASSERT_EQ(p.declarations.size(), 2u);
  EXPECT_EQ(p.declarations[1].usage, D3DDECLUSAGE_BLENDINDICES);
  // Declarations are kept apart: nine lines of text less the version and two dcl lines leave six
  // instructions.
  ASSERT_EQ(p.instructions.size(), 6u);

  const Instruction& mova = p.instructions[0];
  EXPECT_EQ(mova.op, Opcode::kMova);
  EXPECT_EQ(mova.dst.type, RegType::kAddr);
  EXPECT_EQ(mova.src[0].swizzle[0], 1);  // .y replicated
  EXPECT_EQ(mova.src[0].swizzle[3], 1);
  EXPECT_EQ(mova.line, 4);

  // A relative operand keeps its fixed offset in index and marks the address register with a flag.
  const SrcReg& rel = p.instructions[1].src[1];
  EXPECT_TRUE(rel.relative);
  EXPECT_EQ(rel.index, 16);
  // One bit for each component, x being 1, y 2, z 4 and w 8, so .xyz is 7.
  EXPECT_EQ(p.instructions[1].dst.mask, 0x7);

  const Instruction& mad = p.instructions[2];
  EXPECT_EQ(mad.src[0].swizzle[3], 2);  // .xyz reads .xyzz
  EXPECT_TRUE(mad.src[1].negate);
  EXPECT_EQ(p.instructions[3].src[0].index, 6);
  EXPECT_EQ(p.instructions[3].src[0].swizzle[0], 3);
  // The sum 0 + 19 is folded while assembling and leaves an ordinary c19.
  EXPECT_FALSE(p.instructions[4].src[1].relative);
  EXPECT_EQ(p.instructions[4].src[1].index, 19);
  EXPECT_EQ(p.instructions[5].dst.type, RegType::kTexOut);
  EXPECT_EQ(p.instructions[5].dst.mask, 0x3);
}

TEST(ShaderAssembler, PixelShadersKeepTheirDefinitionsSamplersAndSaturation) {
  const ShaderProgram p = Assemble(
      "ps_2_0\n"
      "def c1, 0.998f, 0.0f, 0.0f, 1.0f\n"
      "dcl v0.rgba\n"
      "dcl t0.xy\n"
      "dcl_2d s0\n"
      "texld r0, t0, s0\n"
      "sub_sat r2, r0, c1\n"
      "mov   r0.r, r0.g\n"
      "mov   oC0, r0\n");
  ASSERT_EQ(p.defines.size(), 1u);
  EXPECT_FLOAT_EQ(p.defines[0].value[0], 0.998f);
  EXPECT_TRUE(p.instructions[1].dst.saturate);
  // The letters r, g, b, a mean the same as x, y, z, w, so writing .r sets bit 0 and reading .g
  // selects component 1.
  EXPECT_EQ(p.instructions[2].dst.mask, 0x1);
  EXPECT_EQ(p.instructions[2].src[0].swizzle[0], 1);
  const std::string glsl = FragmentGlsl(&p, FragmentKey{});
  // Nine significant digits are enough to give back exactly the same float, hence 0.998000026 for
  // 0.998.
  EXPECT_NE(glsl.find("vec4(0.998000026, 0.0, 0.0, 1.0)"), std::string::npos) << glsl;
  EXPECT_NE(glsl.find("texture(dx_s0, (dx_T[0]).xy)"), std::string::npos) << glsl;
}

TEST(ShaderAssembler, RefusesAnythingOutsideTheSubsetNamingTheLine) {
  using namespace std::string_literals;
  // The text is a std::string because the last case has a zero byte in it, which would end a C
  // string early. Among the limits tried, m4x4 from c254 needs rows 254 to 257, while the
  // constants stop at 255.
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "(0): error: no shader version"},
      {"vs_3_0\n", "(1): error: unsupported shader version 'vs_3_0'"},
      {"vs_2_0\nnrm r0, r1\n", "(2): error: unknown instruction 'nrm'"},
      {"vs_2_0\n\nmov r12, c0\n", "(3): error: register out of range: 'r12'"},
      {"vs_2_0\nmov r0, v0\n", "(2): error: register used before its dcl: 'v0'"},
      {"vs_2_0\nmov r0.zx, c0\n", "(2): error: bad write mask 'zx'"},
      {"vs_1_1\ndcl_position v0\nmova a0.x, v0.x\n", "(3): error: mova needs vs_2_0"},
      {"vs_2_0\ndcl_position v0\nmov a0.x, v0.x\n", "(3): error: a0 is written by mova"},
      {"vs_2_0\nrsq r0, c1\n", "(2): error: 'rsq' needs one source component (as in r0.w)"},
      {"vs_2_0\nmov r0, c[a0.x + 300]\n", "(2): error: constant address out of range: 'a0.x + 300'"},
      {"vs_2_0\nmov oPos, oD0\n", "(2): error: an output register cannot be read: 'oD0'"},
      {"vs_2_0\nm4x4 r0, r1, c254\n", "(2): error: matrix rows run past the constants"},
      {"vs_2_0\nmov r0, c0, c1\n", "(2): error: 'mov' takes 2 operands"},
      {"vs_2_0\ntexld r0, r1, s0\n", "(2): error: texld is a pixel shader instruction"},
      {"ps_2_0\nlit r0, r1\n", "(2): error: 'lit' is not available in pixel shaders"},
      {"ps_2_0\ndef c40, 1, 2, 3, 4\n", "(2): error: register out of range: 'c40'"},
      {"ps_2_0\ndef c1, 1, 2, x, 4\n", "(2): error: bad number 'x'"},
      {"vs_2_0\nmov r0, c0\0\n"s, "(2): error: zero byte in the text"},
  };
  for (const auto& c : cases) {
    ShaderProgram p;
    std::string error;
    EXPECT_FALSE(AssembleText(c.text.data(), c.text.size(), p, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ShaderAssembler, CodeRoundTripsAndRefusesDamagedBlocks) {
  const std::string text = "vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\n";
  Blob* code = nullptr;
  Blob* errors = nullptr;
  ASSERT_EQ(AssembleShader(text.data(), static_cast<uint32_t>(text.size()), nullptr, nullptr, 0, &code, &errors),
            D3D_OK);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(errors, nullptr);
  const auto* words = static_cast<const uint32_t*>(code->GetBufferPointer());
  // CodeBytes finds the length from the words alone, so it has to agree with the size the blob
  // reports.
  EXPECT_EQ(CodeBytes(words), code->GetBufferSize());
  ShaderProgram p;
  EXPECT_TRUE(ParseCode(words, code->GetBufferSize(), p));
  EXPECT_EQ(p.instructions.size(), 1u);
  EXPECT_FALSE(ParseCode(words, code->GetBufferSize() - 4, p));  // cut short
  // Damages a copy, so the blob itself stays as it was assembled.
  std::string bytes(static_cast<const char*>(code->GetBufferPointer()), code->GetBufferSize());
  bytes[20] = 0x7F;  // the first declaration's register type
  EXPECT_FALSE(ParseCode(bytes.data(), bytes.size(), p));
  code->Release();

  // The 6 is the length of the text without its terminator. Here code still holds the pointer
  // released above, so finding it null afterwards proves that a failing call resets it.
  ASSERT_EQ(AssembleShader("ps_9_9", 6, nullptr, nullptr, 0, &code, &errors), E_FAIL);
  EXPECT_EQ(code, nullptr);
  ASSERT_NE(errors, nullptr);
  EXPECT_STREQ(static_cast<const char*>(errors->GetBufferPointer()), "(1): error: unsupported shader version 'ps_9_9'");
  errors->Release();
}

TEST(ShaderGlsl, FragmentProgramsFollowTheirKey) {
  FragmentKey key;
  key.colorOp = D3DTOP_MODULATE, key.colorArg1 = D3DTA_TEXTURE, key.colorArg2 = D3DTA_DIFFUSE;
  key.alphaOp = D3DTOP_MODULATE, key.alphaArg1 = D3DTA_TEXTURE, key.alphaArg2 = D3DTA_DIFFUSE;
  // A null program asks for the fixed-function stages described by the key. This key sets neither
  // an alpha test nor fog, so the source may contain neither discard nor gl_FragCoord.
  std::string s = FragmentGlsl(nullptr, key);
  EXPECT_NE(s.find("vec4 tex = vec4(1.0);"), std::string::npos);  // nothing bound on stage 0: white
  EXPECT_EQ(s.find("discard"), std::string::npos);
  EXPECT_EQ(s.find("gl_FragCoord"), std::string::npos);
  // Turns on four features in the same key, and the searches below look for the line or expression
  // each one adds.
  key.texture0 = 1, key.specular = 1, key.alphaFunc = D3DCMP_GREATEREQUAL, key.fogMode = D3DFOG_EXP2;
  s = FragmentGlsl(nullptr, key);
  EXPECT_NE(s.find("texture(dx_s0, dx_T[0].xy)"), std::string::npos);
  EXPECT_NE(s.find("col.rgb = col.rgb + dx_D1.rgb;"), std::string::npos);
  EXPECT_NE(s.find("if (!(a8 >= dx_alpha.x)) discard;"), std::string::npos);
  // EXP2 fog squares the product of density and distance, so the whole product has to appear
  // twice.
  EXPECT_NE(s.find("exp(-(dx_fog.z * d) * (dx_fog.z * d))"), std::string::npos);
  EXPECT_NE(s.find("float d = 1.0 / gl_FragCoord.w;"), std::string::npos);  // fog on view-space w
}

}  // namespace

}  // namespace host_d3d_shader_asm_test
