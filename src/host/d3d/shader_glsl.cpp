/*
 * Writes GLSL source for the vertex and fragment stages, either by translating a ShaderProgram or
 * by spelling out fixed pipeline steps. VertexGlsl and FragmentGlsl put a common header first,
 * then inputs, uniforms and helpers, then the body that Translator builds from the instructions.
 * PretransformedVertexGlsl takes the place of a vertex shader when positions are already in screen
 * space. Both vertex functions write the same varyings, so either can be linked with a fragment
 * shader from here. The code that uses the text has to match its uniform block layouts and
 * attribute locations.
 */
#include "host/d3d/shader_glsl.h"

#include <cstdio>

#include "host/d3d/d3d_types.h"

namespace host::d3d {
namespace {

// Has to open each shader, because GLSL wants #version before any other code. Under std140 the
// five vec4 members sit 16 bytes apart, 80 bytes in all, and the buffer behind the block must
// follow this order. dx_inf is built from its bits because GLSL has no literal for infinity.
const char* const kHeader =
    "#version 330 core\n"
    "layout(std140) uniform dx_Fixed {\n"
    "  vec4 dx_viewport;\n"
    "  vec4 dx_alpha;\n"
    "  vec4 dx_fogColor;\n"
    "  vec4 dx_fog;\n"  // start, end, density, 1 / (end - start)
    "  vec4 dx_tfactor;\n"
    "};\n"
    "const float dx_inf = uintBitsToFloat(0x7F800000u);\n";

const char kLetters[] = "xyzw";

// Nine significant digits are enough to give back the same float. A whole number prints without a
// point, so "1" becomes "1.0"; the n in the search set keeps "inf" from becoming "inf.0".
std::string Num(float v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  std::string s = buf;
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  if (s == "inf" || s == "-inf" || s == "nan") s = s[0] == '-' ? "-dx_inf" : (s == "nan" ? "0.0" : "dx_inf");
  return s;
}

// Mask 5 gives "xz". A mask of 0 would leave an empty suffix and invalid GLSL, so at least one bit
// must be set.
std::string MaskText(uint8_t mask) {
  std::string s;
  for (int i = 0; i < 4; ++i)
    if (mask & (1u << i)) s += kLetters[i];
  return s;
}

// Keeps only a reference, so the program must outlive it. The names it emits, such as r0, oPos, a0
// or dx_c, have to be declared by the code that surrounds Body().
class Translator {
 public:
  explicit Translator(const ShaderProgram& p) : p_(p) {}

  // One statement per instruction, indented.
  std::string Body() const {
    std::string out;
    for (const Instruction& in : p_.instructions) out += Statement(in);
    return out;
  }

 private:
  const ConstDef* Define(uint32_t index) const {
    for (const ConstDef& d : p_.defines)
      if (d.index == index) return &d;
    return nullptr;
  }

  // rowOffset steps through matrix rows: c4 with offset 2 reads c6. For a direct constant a def
  // comes before the uniform array and is written out as a literal. An index past the array reads
  // as zero, because GLSL leaves such an access undefined.
  std::string Register(const SrcReg& r, int rowOffset = 0) const {
    const uint32_t index = r.index + static_cast<uint32_t>(rowOffset);
    switch (r.type) {
      case RegType::kTemp: return "r" + std::to_string(index);
      case RegType::kInput:
        if (p_.kind == ShaderKind::kPixel) return index == 0 ? "dx_D0" : "dx_D1";
        return "dx_v" + std::to_string(index);
      case RegType::kTexture: return "dx_T[" + std::to_string(index) + "]";
      case RegType::kConst: {
        if (p_.kind == ShaderKind::kPixel) {
          if (const ConstDef* d = Define(index))
            return "vec4(" + Num(d->value[0]) + ", " + Num(d->value[1]) + ", " + Num(d->value[2]) + ", " +
                   Num(d->value[3]) + ")";
          return index < 32 ? "dx_pc[" + std::to_string(index) + "]" : "vec4(0.0)";
        }
        // The final index is known only when the shader runs, so the read goes through dx_const
        // and its bounds test: c[a0.x + 4] becomes dx_const(a0.x + 4).
        if (r.relative)
          return std::string("dx_const(a0.") + kLetters[r.relComponent] + " + " + std::to_string(index) + ")";
        if (const ConstDef* d = Define(index))
          return "vec4(" + Num(d->value[0]) + ", " + Num(d->value[1]) + ", " + Num(d->value[2]) + ", " +
                 Num(d->value[3]) + ")";
        return index < 256 ? "dx_c[" + std::to_string(index) + "]" : "vec4(0.0)";
      }
      default: return "vec4(0.0)";
    }
  }

  // The swizzle applies before the sign. Brackets keep a negated source one operand wherever Value
  // puts it, as in (-r2.xxxx).
  std::string Src(const SrcReg& r, int rowOffset = 0) const {
    std::string s = Register(r, rowOffset);
    const bool identity = r.swizzle[0] == 0 && r.swizzle[1] == 1 && r.swizzle[2] == 2 && r.swizzle[3] == 3;
    if (!identity) {
      s += '.';
      for (uint8_t c : r.swizzle) s += kLetters[c & 3];
    }
    return r.negate ? "(-" + s + ")" : s;
  }

  std::string Dst(const DstReg& d) const {
    switch (d.type) {
      case RegType::kTemp: return "r" + std::to_string(d.index);
      case RegType::kPosition: return "oPos";
      case RegType::kColorOut: return "oD" + std::to_string(d.index);
      case RegType::kTexOut: return "oT" + std::to_string(d.index);
      case RegType::kPixelOut: return "oC" + std::to_string(d.index);
      default: return "r0";
    }
  }

  // Each case gives a vec4 expression, since Statement stores it in a vec4 and picks components by
  // mask; scalar results are spread over all four. Sums and products have no outer brackets, so
  // the caller must wrap them before adding a suffix or another operator.
  std::string Value(const Instruction& in) const {
    const std::string a = in.srcCount > 0 ? Src(in.src[0]) : "";
    const std::string b = in.srcCount > 1 ? Src(in.src[1]) : "";
    const std::string c = in.srcCount > 2 ? Src(in.src[2]) : "";
    // Makes one dot product per row, with row k taken k constants after the named one. Rows from n
    // on are 0.0 and only fill up the vec4. With three set, w is left out on both sides.
    auto rows = [&](int n, bool three) {
      std::string s = "vec4(";
      for (int k = 0; k < 4; ++k) {
        if (k) s += ", ";
        if (k >= n) {
          s += "0.0";
        } else if (three) {
          s += "dot((" + a + ").xyz, (" + Src(in.src[1], k) + ").xyz)";
        } else {
          s += "dot(" + a + ", " + Src(in.src[1], k) + ")";
        }
      }
      return s + ")";
    };
    switch (in.op) {
      case Opcode::kMov: case Opcode::kMova: return a;
      case Opcode::kAdd: return a + " + " + b;
      case Opcode::kSub: return a + " - " + b;
      case Opcode::kMul: return a + " * " + b;
      case Opcode::kMad: return a + " * " + b + " + " + c;
      case Opcode::kDp3: return "vec4(dot((" + a + ").xyz, (" + b + ").xyz))";
      case Opcode::kRsq: return "vec4(dx_rsq((" + a + ").x))";
      case Opcode::kRcp: return "vec4(dx_rcp((" + a + ").x))";
      case Opcode::kDst: return "dx_dst(" + a + ", " + b + ")";
      case Opcode::kLit: return "dx_lit(" + a + ")";
      case Opcode::kM4x4: return rows(4, false);
      case Opcode::kM4x3: return rows(3, false);
      case Opcode::kM3x3: return rows(3, true);
      case Opcode::kTexld:
        return "texture(dx_s" + std::to_string(in.src[1].index) + ", (" + a + ").xy)";
      default: return "vec4(0.0)";
    }
  }

  std::string Statement(const Instruction& in) const {
    const std::string mask = MaskText(in.dst.mask);
    std::string value = Value(in);
    // a0 is an integer vector, so it cannot take the masked vec4 write below. For 1.7, mova gives
    // floor(2.2) = 2 and mov gives 1.
    if (in.dst.type == RegType::kAddr) {
      // mova rounds to the nearest integer; the older mov to a0 truncates toward minus infinity.
      const char* bias = in.op == Opcode::kMova ? ").x + 0.5)" : ").x)";
      return "  a0.x = int(floor((" + value + bias + ");  // " + OpcodeName(in.op) + "\n";
    }
    if (in.dst.saturate) value = "clamp(" + value + ", 0.0, 1.0)";
    // The braces give each statement its own t. In a vertex shader without a def for c2, "mul
    // r0.xy, r1, c2" puts r1 * dx_c[2] in t and then copies t.xy to r0.xy.
    return "  { vec4 t = " + value + "; " + Dst(in.dst) + "." + mask + " = t." + mask + "; }  // " +
           OpcodeName(in.op) + "\n";
  }

  const ShaderProgram& p_;
};

// Must come after kHeader, which defines dx_inf. The zero tests avoid a division that GLSL leaves
// undefined, and dx_lit calls pow only for a positive s.y. For (0.5, 0.25, 0, 2) dx_lit returns
// (1, 0.5, 0.0625, 1).
const char* const kHelpers =
    "float dx_rsq(float x) { return x == 0.0 ? dx_inf : inversesqrt(abs(x)); }\n"
    "float dx_rcp(float x) { return x == 0.0 ? dx_inf : 1.0 / x; }\n"
    "vec4 dx_dst(vec4 a, vec4 b) { return vec4(1.0, a.y * b.y, a.z, b.w); }\n"
    "vec4 dx_lit(vec4 s) {\n"
    "  vec4 d = vec4(1.0, 0.0, 0.0, 1.0);\n"
    "  float p = clamp(s.w, -127.9961, 127.9961);\n"
    "  if (s.x > 0.0) { d.y = s.x; if (s.y > 0.0) d.z = pow(s.y, p); }\n"
    "  return d;\n"
    "}\n";

// GLSL locals start undefined, so each is set to zero. The count matches the assembler's limit of
// 12 temporaries.
std::string Temps() {
  std::string s;
  for (int i = 0; i < 12; ++i) s += "  vec4 r" + std::to_string(i) + " = vec4(0.0);\n";
  return s;
}

// Names, types and array size must agree with VaryingsIn, or the two stages will not link.
std::string VaryingsOut() { return "out vec4 dx_D0;\nout vec4 dx_D1;\nout vec4 dx_T[8];\n"; }
std::string VaryingsIn() { return "in vec4 dx_D0;\nin vec4 dx_D1;\nin vec4 dx_T[8];\n"; }

// Stage-0 argument of the fixed pipeline.
std::string Arg(uint8_t arg) {
  // The low four bits choose the source. No stage runs before stage 0, so the current colour is
  // the diffuse one.
  switch (arg & 0xF) {
    case D3DTA_DIFFUSE: case D3DTA_CURRENT: return "dx_D0";
    case D3DTA_TEXTURE: return "tex";
    case D3DTA_TFACTOR: return "dx_tfactor";
    case D3DTA_SPECULAR: return "dx_D1";
    default: return "vec4(1.0)";
  }
}

std::string Blend(uint8_t op, uint8_t arg1, uint8_t arg2) {
  const std::string a = Arg(arg1), b = Arg(arg2);
  switch (op) {
    case D3DTOP_SELECTARG1: return a;
    case D3DTOP_SELECTARG2: return b;
    case D3DTOP_MODULATE: return a + " * " + b;
    case D3DTOP_MODULATE2X: return "clamp(" + a + " * " + b + " * 2.0, 0.0, 1.0)";
    case D3DTOP_MODULATE4X: return "clamp(" + a + " * " + b + " * 4.0, 0.0, 1.0)";
    case D3DTOP_ADD: return "clamp(" + a + " + " + b + ", 0.0, 1.0)";
    default: return "dx_D0";  // disabled at stage 0: the diffuse colour
  }
}

// Gives the condition for keeping the pixel. a8 runs from 0 to 255, so dx_alpha.x must hold the
// reference on that scale.
std::string AlphaCompare(uint8_t func) {
  switch (func) {
    case D3DCMP_NEVER: return "false";
    case D3DCMP_LESS: return "a8 < dx_alpha.x";
    case D3DCMP_EQUAL: return "a8 == dx_alpha.x";
    case D3DCMP_LESSEQUAL: return "a8 <= dx_alpha.x";
    case D3DCMP_GREATER: return "a8 > dx_alpha.x";
    case D3DCMP_NOTEQUAL: return "a8 != dx_alpha.x";
    case D3DCMP_GREATEREQUAL: return "a8 >= dx_alpha.x";
    default: return "true";
  }
}

}  // namespace

std::string VertexGlsl(const ShaderProgram& vs) {
  std::string s = kHeader;
  s += "layout(std140) uniform dx_VsConst { vec4 dx_c[256]; };\n";
  // The location is the register number, so v3 reads attribute 3 whatever its usage. Matching
  // usages to vertex data is left to the code that sets up the attributes.
  for (const Declaration& d : vs.declarations)
    if (d.type == RegType::kInput)
      s += "layout(location = " + std::to_string(d.index) + ") in vec4 dx_v" + std::to_string(d.index) + ";\n";
  s += VaryingsOut();
  s += "ivec4 a0 = ivec4(0);\n";
  s += "vec4 dx_const(int i) { return i >= 0 && i < 256 ? dx_c[i] : vec4(0.0); }\n";
  s += kHelpers;
  s += "void main() {\n";
  s += Temps();
  // Defaults keep the varyings and the position defined when the shader writes only some outputs
  // or components.
  s += "  vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\n  vec4 oD0 = vec4(0.0);\n  vec4 oD1 = vec4(0.0);\n";
  for (int i = 0; i < 8; ++i) s += "  vec4 oT" + std::to_string(i) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
  s += Translator(vs).Body();
  // Half a pixel in clip space. A pixel is 2 / width wide after the divide, so half is 1 / width,
  // or 1 / 640 for 640 pixels; the factor w cancels the later division by w.
  s += "  vec2 dx_hp = oPos.w / dx_viewport.zw;\n";
  // Negating y puts the top of the picture at window row 0. Depth goes from 0..w to GL's -w..w: z
  // = 0 gives -w and z = w gives w.
  s += "  gl_Position = vec4(oPos.x + dx_hp.x, -oPos.y + dx_hp.y, 2.0 * oPos.z - oPos.w, oPos.w);\n";
  s += "  dx_D0 = clamp(oD0, 0.0, 1.0);\n  dx_D1 = clamp(oD1, 0.0, 1.0);\n";
  for (int i = 0; i < 8; ++i) s += "  dx_T[" + std::to_string(i) + "] = oT" + std::to_string(i) + ";\n";
  s += "}\n";
  return s;
}

std::string PretransformedVertexGlsl(uint32_t fvf) {
  std::string s = kHeader;
  s += "layout(location = 0) in vec4 dx_pos;\n";
  s += "layout(location = 1) in vec4 dx_diffuse;\n";
  s += "layout(location = 2) in vec4 dx_specular;\n";
  s += "layout(location = 3) in vec4 dx_tex0;\n";
  s += VaryingsOut();
  s += "void main() {\n";
  // dx_pos.w holds the reciprocal of w; a value of zero or less falls back to 1.0, which avoids
  // the division.
  s += "  float w = dx_pos.w > 0.0 ? 1.0 / dx_pos.w : 1.0;\n";
  // Pixel centres lie on integer coordinates: x + 0.5 in GL's window coordinates.
  s += "  vec2 ndc = (dx_pos.xy + 0.5 - dx_viewport.xy) / dx_viewport.zw * 2.0 - 1.0;\n";
  // GL divides by w again, so the screen position is unchanged, but w still drives
  // perspective-correct varyings and the fog distance.
  s += "  gl_Position = vec4(ndc * w, (2.0 * dx_pos.z - 1.0) * w, w);\n";
  // A vertex format without diffuse counts as white and one without specular as black, so neither
  // changes a product or a sum.
  s += std::string("  dx_D0 = ") + (fvf & D3DFVF_DIFFUSE ? "dx_diffuse" : "vec4(1.0)") + ";\n";
  s += std::string("  dx_D1 = ") + (fvf & D3DFVF_SPECULAR ? "dx_specular" : "vec4(0.0)") + ";\n";
  s += std::string("  dx_T[0] = ") + (fvf & D3DFVF_TEX1 ? "vec4(dx_tex0.xy, 0.0, 1.0)" : "vec4(0.0, 0.0, 0.0, 1.0)") +
       ";\n";
  for (int i = 1; i < 8; ++i) s += "  dx_T[" + std::to_string(i) + "] = vec4(0.0, 0.0, 0.0, 1.0);\n";
  s += "}\n";
  return s;
}

// Both branches define dx_color(), so main() applies fog and alpha test to either in the same way.
// A null ps selects the fixed pipeline; only then do the texture, blend and specular fields of key
// matter.
std::string FragmentGlsl(const ShaderProgram* ps, const FragmentKey& key) {
  std::string s = kHeader;
  s += VaryingsIn();
  s += "layout(location = 0) out vec4 dx_out;\n";
  if (ps) {
    s += "layout(std140) uniform dx_PsConst { vec4 dx_pc[32]; };\n";
    for (const Declaration& d : ps->declarations)
      if (d.type == RegType::kSampler) s += "uniform sampler2D dx_s" + std::to_string(d.index) + ";\n";
    s += kHelpers;
    s += "vec4 dx_color() {\n";
    s += Temps();
    // All four outputs exist so that writes to them compile; only oC0 is returned.
    s += "  vec4 oC0 = vec4(0.0);\n  vec4 oC1 = vec4(0.0);\n  vec4 oC2 = vec4(0.0);\n  vec4 oC3 = vec4(0.0);\n";
    s += Translator(*ps).Body();
    s += "  return oC0;\n}\n";
  } else {
    s += "uniform sampler2D dx_s0;\n";
    s += "vec4 dx_color() {\n";
    s += std::string("  vec4 tex = ") + (key.texture0 ? "texture(dx_s0, dx_T[0].xy)" : "vec4(1.0)") + ";\n";
    s += "  vec4 c = " + Blend(key.colorOp, key.colorArg1, key.colorArg2) + ";\n";
    s += "  vec4 a = " + Blend(key.alphaOp, key.alphaArg1, key.alphaArg2) + ";\n";
    s += "  vec4 col = vec4(c.rgb, a.a);\n";
    // The sum may pass 1.0; main() clamps it before fog.
    if (key.specular) s += "  col.rgb = col.rgb + dx_D1.rgb;\n";
    s += "  return col;\n}\n";
  }
  s += "void main() {\n";
  s += "  vec4 col = clamp(dx_color(), 0.0, 1.0);\n";
  if (key.fogMode) {
    // gl_FragCoord.w is 1 / w, so d is the w of the vertex stage, used as the fog distance.
    s += "  float d = 1.0 / gl_FragCoord.w;\n";
    switch (key.fogMode) {
      // f is the share of the pixel's own colour. With start 10, end 50 and d = 20 it is (50 - 20)
      // * 0.025 = 0.75.
      case D3DFOG_LINEAR: s += "  float f = (dx_fog.y - d) * dx_fog.w;\n"; break;
      case D3DFOG_EXP: s += "  float f = exp(-dx_fog.z * d);\n"; break;
      default: s += "  float f = exp(-(dx_fog.z * d) * (dx_fog.z * d));\n"; break;
    }
    // Only rgb is mixed, so the alpha test below sees the same alpha with or without fog.
    s += "  col.rgb = mix(dx_fogColor.rgb, col.rgb, clamp(f, 0.0, 1.0));\n";
  }
  if (key.alphaFunc) {
    // Rounds to the nearest of 256 steps, so equality tests work on whole numbers: 0.5 gives
    // floor(128.0) = 128.
    s += "  float a8 = floor(col.a * 255.0 + 0.5);\n";
    s += "  if (!(" + AlphaCompare(key.alphaFunc) + ")) discard;\n";
  }
  s += "  dx_out = col;\n}\n";
  return s;
}

}  // namespace host::d3d
