/*
 * Turns shader assembly text into a ShaderProgram and packs the result, or the error text, into
 * blobs. AssembleText cuts the text into lines, strips comments and hands the rest to an
 * Assembler, which must see the version line first because the register limits and allowed
 * instructions follow from it. Each later line becomes a constant, a declaration or an instruction
 * in one shared program. Sources are checked against the declarations read so far, so a dcl has to
 * come before the first use. The first error throws Fail, which AssembleText turns into a message
 * with the line number.
 */
#include "host/d3d/shader_asm.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/d3d/device.h"

namespace host::d3d {
namespace {

// Lines with def and dcl do not count toward this.
constexpr size_t kMaxInstructions = 1024;

// Thrown to abandon the whole text at the first error. It carries only the reason; AssembleText
// catches it and adds the line prefix.
struct Fail {
  std::string what;
};

// The casts are needed because isspace is undefined for negative values, which a plain char can
// hold for bytes above 127. A trailing '\r' counts as space, so text with CRLF line ends works.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// substr cuts the length to what is there, so an s shorter than p compares unequal instead of
// reading past its end.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string Quote(std::string_view s) { return "'" + std::string(s) + "'"; }

// A decimal number that fills the whole text.
bool ParseUInt(std::string_view s, uint32_t& out) {
  // Six digits at most, so v stays at or below 999999 and cannot overflow.
  if (s.empty() || s.size() > 6) return false;
  uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  // Written only on success, so a caller's preset value survives a failed parse.
  out = v;
  return true;
}

// Both letter sets map to the same indices, so r0.rgb and r0.xyz mean the same. Callers must test
// for -1 before they shift or index with the result.
int Component(char c) {
  switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
  }
}

struct Profile {
  ShaderKind kind;
  uint8_t major, minor;
  bool Vertex() const { return kind == ShaderKind::kVertex; }
};

// Register counts for one profile. A valid index is below its count, so a count of 0 means that
// the profile has no such registers.
struct Limits {
  uint32_t temps, inputs, consts, textures, samplers, colorOuts, texOuts, pixelOuts;
};

// The values follow the field order of Limits. The GLSL writer declares exactly r0 to r11, so
// raising the 12 here alone would produce GLSL that names undeclared variables.
Limits LimitsOf(const Profile& p) {
  if (p.Vertex()) return {12, 16, 256, 0, 0, 2, 8, 0};
  return {12, 2, 32, 8, 16, 0, 0, 4};
}

// A register name with its number, without modifiers: "r3", "c[a0.x + 4]", "oPos".
struct RegName {
  RegType type;
  // For a relative constant this is the fixed offset that is added to a0.
  uint32_t index;
  bool relative;
  // The a0 component, 0 to 3; it has a meaning only when relative is set.
  int relComponent;
};

// Keeps what lives across lines: profile, limits and current line number. Results go straight into
// the caller's program, which must outlive the assembler and stays partly filled if a line throws.
class Assembler {
 public:
  explicit Assembler(ShaderProgram& out) : out_(out) {}

  // Must run before Line: until then limits_ is all zero and Name refuses each numbered register.
  // The whole line has to match, so the case counts and nothing may follow the name.
  void Version(std::string_view s) {
    const struct { const char* name; ShaderKind kind; uint8_t major, minor; } kVersions[] = {
        {"vs_1_1", ShaderKind::kVertex, 1, 1},
        {"vs_2_0", ShaderKind::kVertex, 2, 0},
        {"ps_2_0", ShaderKind::kPixel, 2, 0},
    };
    for (const auto& v : kVersions)
      if (s == v.name) {
        profile_ = {v.kind, v.major, v.minor};
        out_.kind = v.kind;
        out_.major = v.major;
        out_.minor = v.minor;
        limits_ = LimitsOf(profile_);
        return;
      }
    throw Fail{"unsupported shader version " + Quote(s)};
  }

  // Splits at the first white space: "mad r0.xyz, r1, c[a0.x + 4], r2" gives the mnemonic mad and
  // four operands. The text must arrive trimmed and without comments, since a leading space would
  // leave the mnemonic empty.
  void Line(std::string_view text, uint16_t line) {
    line_ = line;
    size_t space = 0;
    while (space < text.size() && !std::isspace(static_cast<unsigned char>(text[space]))) ++space;
    std::string_view mnemonic = text.substr(0, space);
    std::vector<std::string_view> operands = SplitOperands(Trim(text.substr(space)));
    if (mnemonic == "def") return Def(operands);
    if (StartsWith(mnemonic, "dcl")) return Dcl(mnemonic, operands);
    Instr(mnemonic, operands);
  }

 private:
  // Splits at commas outside square brackets. The loop runs one step past the end so that the last
  // operand is stored too. Empty operands are kept: "r0," gives two parts, the second empty, which
  // then fails the operand count or the parsing instead of being dropped silently.
  static std::vector<std::string_view> SplitOperands(std::string_view s) {
    std::vector<std::string_view> parts;
    if (s.empty()) return parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i < s.size() && s[i] == '[') ++depth;
      if (i < s.size() && s[i] == ']') --depth;
      if (i == s.size() || (s[i] == ',' && depth == 0)) {
        parts.push_back(Trim(s.substr(start, i - start)));
        start = i + 1;
      }
    }
    return parts;
  }

  void Def(const std::vector<std::string_view>& ops) {
    if (ops.size() != 5) throw Fail{"def takes a constant register and four numbers"};
    RegName r = Name(ops[0]);
    // Name also accepts c[5], which is a direct address, so only an a0 address is refused here.
    if (r.type != RegType::kConst || r.relative) throw Fail{"def needs a constant register, not " + Quote(ops[0])};
    ConstDef d;
    d.index = static_cast<uint16_t>(r.index);
    for (int i = 0; i < 4; ++i) {
      std::string number(ops[1 + i]);
      // strtof would stop at the f suffix, and the full-length test below would then refuse
      // "1.0f".
      if (!number.empty() && (number.back() == 'f' || number.back() == 'F')) number.pop_back();
      char* end = nullptr;
      d.value[i] = std::strtof(number.c_str(), &end);
      if (number.empty() || end != number.c_str() + number.size()) throw Fail{"bad number " + Quote(ops[1 + i])};
    }
    // A repeated def replaces the earlier value. That keeps one entry per constant, so a search
    // that stops at the first match finds the latest value.
    for (ConstDef& old : out_.defines)
      if (old.index == d.index) {
        old = d;
        return;
      }
    out_.defines.push_back(d);
  }

  // A vertex shader declares only v#, with the usage in the mnemonic. A pixel shader declares
  // samplers with dcl_2d, and v# or t# with plain dcl. The optional suffix goes through Mask:
  // v0.xyz gives 7, and no suffix gives 15.
  void Dcl(std::string_view mnemonic, const std::vector<std::string_view>& ops) {
    if (ops.size() != 1) throw Fail{Quote(mnemonic) + " takes one register"};
    Declaration d;
    std::string_view reg = ops[0];
    uint8_t mask = 0xF;
    if (const size_t dot = reg.find('.'); dot != std::string_view::npos) {
      mask = Mask(reg.substr(dot + 1));
      reg = reg.substr(0, dot);
    }
    const RegName r = Name(reg);
    if (r.relative) throw Fail{"dcl of a relative register"};
    d.type = r.type;
    d.index = static_cast<uint16_t>(r.index);
    d.mask = mask;
    if (profile_.Vertex()) {
      if (r.type != RegType::kInput) throw Fail{"only input registers are declared here, not " + Quote(reg)};
      if (!StartsWith(mnemonic, "dcl_")) throw Fail{"a vertex input needs its usage: " + Quote(mnemonic)};
      std::string_view usage = mnemonic.substr(4);
      // Walks back over the digits at the end: texcoord1 splits into texcoord and index 1, while a
      // usage without digits keeps index 0.
      size_t digits = usage.size();
      while (digits > 0 && std::isdigit(static_cast<unsigned char>(usage[digits - 1]))) --digits;
      uint32_t usageIndex = 0;
      if (digits < usage.size() && (!ParseUInt(usage.substr(digits), usageIndex) || usageIndex > 15))
        throw Fail{"bad usage index in " + Quote(mnemonic)};
      const struct { const char* name; uint8_t usage; } kUsages[] = {
          {"position", D3DDECLUSAGE_POSITION},       {"blendweight", D3DDECLUSAGE_BLENDWEIGHT},
          {"blendindices", D3DDECLUSAGE_BLENDINDICES}, {"normal", D3DDECLUSAGE_NORMAL},
          {"psize", D3DDECLUSAGE_PSIZE},             {"texcoord", D3DDECLUSAGE_TEXCOORD},
          {"tangent", D3DDECLUSAGE_TANGENT},         {"binormal", D3DDECLUSAGE_BINORMAL},
          {"color", D3DDECLUSAGE_COLOR},             {"fog", D3DDECLUSAGE_FOG},
          {"depth", D3DDECLUSAGE_DEPTH},
      };
      bool known = false;
      for (const auto& u : kUsages)
        if (usage.substr(0, digits) == u.name) {
          d.usage = u.usage;
          known = true;
        }
      if (!known) throw Fail{"unknown usage in " + Quote(mnemonic)};
      d.usageIndex = static_cast<uint8_t>(usageIndex);
    } else {
      if (mnemonic == "dcl_2d") {
        if (r.type != RegType::kSampler) throw Fail{"dcl_2d needs a sampler, not " + Quote(reg)};
        d.sampler2d = 1;
      } else if (mnemonic == "dcl") {
        if (r.type != RegType::kInput && r.type != RegType::kTexture)
          throw Fail{"dcl needs a colour or texture input, not " + Quote(reg)};
      } else {
        throw Fail{"unknown declaration " + Quote(mnemonic)};
      }
    }
    // The GLSL writer emits one variable for each vertex input or sampler declared, so a repeat
    // would define the same name twice.
    for (const Declaration& old : out_.declarations)
      if (old.type == d.type && old.index == d.index) throw Fail{"register declared twice: " + Quote(reg)};
    out_.declarations.push_back(d);
  }

  // Mnemonic, profile and operand count are checked before the operands are parsed, and nothing is
  // stored until the whole instruction has passed.
  void Instr(std::string_view mnemonic, const std::vector<std::string_view>& ops) {
    bool saturate = false;
    if (mnemonic.size() > 4 && mnemonic.substr(mnemonic.size() - 4) == "_sat") {
      if (profile_.Vertex()) throw Fail{"_sat is not available in vertex shaders"};
      saturate = true;
      mnemonic.remove_suffix(4);
    }
    // kCount doubles as the mark for "not found". The scan needs a distinct OpcodeName for each
    // value below it; with equal names the last would win.
    Opcode op = Opcode::kCount;
    for (int i = 0; i < static_cast<int>(Opcode::kCount); ++i)
      if (mnemonic == OpcodeName(static_cast<Opcode>(i))) op = static_cast<Opcode>(i);
    if (op == Opcode::kCount) throw Fail{"unknown instruction " + Quote(mnemonic)};
    if (op == Opcode::kTexld && profile_.Vertex()) throw Fail{"texld is a pixel shader instruction"};
    // In vs_1_1 a plain mov writes a0 instead; Check holds that half of the rule.
    if (op == Opcode::kMova && !(profile_.Vertex() && profile_.major >= 2))
      throw Fail{"mova needs vs_2_0"};
    // A new opcode stays refused in pixel shaders until it is listed here.
    const bool pixelArith = op == Opcode::kMov || op == Opcode::kAdd || op == Opcode::kSub || op == Opcode::kMul ||
                            op == Opcode::kMad || op == Opcode::kDp3 || op == Opcode::kRsq || op == Opcode::kRcp ||
                            op == Opcode::kTexld;
    if (!profile_.Vertex() && !pixelArith) throw Fail{Quote(mnemonic) + " is not available in pixel shaders"};

    Instruction in;
    in.op = op;
    in.line = line_;
    // The matrix instructions count two sources, because the second names only the first row. A
    // new opcode also gets two unless it is added to this choice.
    in.srcCount = static_cast<uint8_t>(op == Opcode::kMov || op == Opcode::kMova || op == Opcode::kRsq ||
                                               op == Opcode::kRcp || op == Opcode::kLit
                                           ? 1
                                           : op == Opcode::kMad ? 3 : 2);
    if (ops.size() != 1u + in.srcCount)
      throw Fail{Quote(mnemonic) + " takes " + std::to_string(1 + in.srcCount) + " operands"};
    in.dst = Dst(ops[0]);
    // Dst sees only the operand text, so the flag from the mnemonic is added after it returns.
    in.dst.saturate = saturate;
    for (uint32_t s = 0; s < in.srcCount; ++s) in.src[s] = Src(ops[1 + s]);
    Check(in, mnemonic, ops);
    if (out_.instructions.size() >= kMaxInstructions) throw Fail{"too many instructions"};
    out_.instructions.push_back(in);
  }

  // Holds the rules that need opcode and parsed registers together. The raw operands come along
  // because one rule depends on how the source was written.
  void Check(const Instruction& in, std::string_view mnemonic, const std::vector<std::string_view>& ops) {
    const bool toAddr = in.dst.type == RegType::kAddr;
    if (toAddr) {
      const bool ok = (in.op == Opcode::kMova) || (in.op == Opcode::kMov && profile_.major == 1);
      if (!ok) throw Fail{profile_.major == 1 ? "only mov writes a0" : "a0 is written by mova"};
      // Without a suffix the mask is 15, so the text has to say a0.x and not just a0.
      if (in.dst.mask != 1) throw Fail{"a0 takes the x component only"};
    } else if (in.op == Opcode::kMova) {
      throw Fail{"mova writes a0"};
    }
    if (in.op == Opcode::kRsq || in.op == Opcode::kRcp) {
      // Src repeats the last swizzle letter, so the parsed form cannot tell r0.w from r0.wwww. The
      // text is examined instead: exactly one character must follow the last dot.
      const std::string_view src = ops[1];
      const size_t dot = src.rfind('.');
      if (dot == std::string_view::npos || src.size() - dot != 2 || src.find(']', dot) != std::string_view::npos)
        throw Fail{Quote(mnemonic) + " needs one source component (as in r0.w)"};
    }
    // Three rows give only x, y and z, so the mask must be exactly those bits.
    if (in.op == Opcode::kM4x3 || in.op == Opcode::kM3x3) {
      if (in.dst.mask != 0x7) throw Fail{Quote(mnemonic) + " writes .xyz"};
    }
    if (in.op == Opcode::kM4x4 && in.dst.mask != 0xF) throw Fail{"m4x4 writes all four components"};
    if (in.op == Opcode::kM4x4 || in.op == Opcode::kM4x3 || in.op == Opcode::kM3x3) {
      if (in.src[1].type != RegType::kConst) throw Fail{Quote(mnemonic) + " takes its matrix from constants"};
      // The rows are consecutive constants. With 256 of them m4x4 accepts c252 (252 + 4 = 256) and
      // refuses c253. A relative address is known only when the shader runs, so it is left to the
      // bounds test in the generated GLSL.
      const uint32_t rows = in.op == Opcode::kM4x4 ? 4 : 3;
      if (!in.src[1].relative && in.src[1].index + rows > limits_.consts)
        throw Fail{"matrix rows run past the constants"};
    }
    if (in.op == Opcode::kTexld) {
      if (in.src[1].type != RegType::kSampler) throw Fail{"texld samples a declared sampler"};
      if (in.src[0].type != RegType::kTexture && in.src[0].type != RegType::kTemp)
        throw Fail{"texld reads its coordinate from t# or r#"};
    } else {
      for (uint32_t s = 0; s < in.srcCount; ++s)
        if (in.src[s].type == RegType::kSampler) throw Fail{"a sampler is read only by texld"};
    }
  }

  // Makes x bit 0 and w bit 3, so "xz" gives 1 + 4 = 5. The letters must rise in that order, which
  // also rules out repeats; "zx" fails. The result is never 0, and the GLSL writer depends on
  // that.
  static uint8_t Mask(std::string_view s) {
    if (s.empty() || s.size() > 4) throw Fail{"bad write mask " + Quote(s)};
    uint8_t mask = 0;
    int last = -1;
    for (char c : s) {
      const int comp = Component(c);
      if (comp < 0 || comp <= last) throw Fail{"bad write mask " + Quote(s)};
      mask |= static_cast<uint8_t>(1u << comp);
      last = comp;
    }
    return mask;
  }

  // Resolves a bare name; callers strip sign and suffix first. The lambda returns false when the
  // text is not its prefix plus a number, so the next prefix gets a try, but it throws once the
  // form fits and the number is too high. So r12 is reported as out of range, not as unknown.
  RegName Name(std::string_view s) {
    RegName r{RegType::kTemp, 0, false, 0};
    auto numbered = [&](std::string_view prefix, RegType type, uint32_t limit) {
      if (!StartsWith(s, prefix)) return false;
      uint32_t n = 0;
      if (!ParseUInt(s.substr(prefix.size()), n)) return false;
      if (n >= limit) throw Fail{"register out of range: " + Quote(s)};
      r.type = type;
      r.index = n;
      return true;
    };
    if (s == "a0" && profile_.Vertex()) return {RegType::kAddr, 0, false, 0};
    if (s == "oPos" && profile_.Vertex()) return {RegType::kPosition, 0, false, 0};
    // The prefix test fails on an empty name, so back() is not reached for one.
    if (StartsWith(s, "c[") && s.back() == ']') return Relative(s.substr(2, s.size() - 3));
    if (numbered("r", RegType::kTemp, limits_.temps) || numbered("v", RegType::kInput, limits_.inputs) ||
        numbered("c", RegType::kConst, limits_.consts))
      return r;
    // Names that belong to the other shader kind are not tried, so t0 in a vertex shader ends as
    // an unknown register.
    if (profile_.Vertex()) {
      if (numbered("oD", RegType::kColorOut, limits_.colorOuts) || numbered("oT", RegType::kTexOut, limits_.texOuts))
        return r;
    } else {
      if (numbered("t", RegType::kTexture, limits_.textures) || numbered("s", RegType::kSampler, limits_.samplers) ||
          numbered("oC", RegType::kPixelOut, limits_.pixelOuts))
        return r;
    }
    throw Fail{"unknown register " + Quote(s)};
  }

  // The inside of c[...]: numbers and at most one a0 component, joined by '+'.
  RegName Relative(std::string_view s) {
    RegName r{RegType::kConst, 0, false, 0};
    uint32_t offset = 0;
    size_t start = 0;
    // Numbers are summed and the a0 term is noted: "4 + a0.x + 2" gives index 6, relative,
    // component 0. An empty term, as in c[] or c[1+], fits neither form and fails.
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i < s.size() && s[i] != '+') continue;
      const std::string_view term = Trim(s.substr(start, i - start));
      start = i + 1;
      uint32_t n = 0;
      if (ParseUInt(term, n)) {
        offset += n;
      } else if (term.size() == 4 && StartsWith(term, "a0.") && Component(term[3]) >= 0 && !r.relative &&
                 profile_.Vertex()) {
        r.relative = true;
        r.relComponent = Component(term[3]);
      } else {
        throw Fail{"bad constant address " + Quote(s)};
      }
      // Tested after each term, so the sum cannot wrap however many terms follow. For a relative
      // address this covers only the fixed part.
      if (offset >= limits_.consts) throw Fail{"constant address out of range: " + Quote(s)};
    }
    r.index = offset;
    return r;
  }

  DstReg Dst(std::string_view s) {
    DstReg d;
    uint8_t mask = 0xF;
    std::string_view reg = s;
    // A dot with a ']' after it lies inside c[...] and starts no suffix.
    if (const size_t dot = s.rfind('.'); dot != std::string_view::npos && s.find(']', dot) == std::string_view::npos) {
      mask = Mask(s.substr(dot + 1));
      reg = s.substr(0, dot);
    }
    const RegName r = Name(reg);
    switch (r.type) {
      case RegType::kTemp: case RegType::kAddr: case RegType::kPosition: case RegType::kColorOut:
      case RegType::kTexOut: case RegType::kPixelOut:
        break;
      default: throw Fail{"not a writable register: " + Quote(s)};
    }
    d.type = r.type;
    d.index = static_cast<uint16_t>(r.index);
    d.mask = mask;
    return d;
  }

  SrcReg Src(std::string_view s) {
    SrcReg src;
    if (!s.empty() && s.front() == '-') {
      src.negate = 1;
      s = Trim(s.substr(1));
    }
    std::string_view reg = s;
    if (const size_t dot = s.rfind('.'); dot != std::string_view::npos && s.find(']', dot) == std::string_view::npos) {
      const std::string_view swz = s.substr(dot + 1);
      if (swz.empty() || swz.size() > 4) throw Fail{"bad swizzle " + Quote(s)};
      for (size_t i = 0; i < 4; ++i) {
        // A short swizzle repeats its last letter: .xy becomes 0, 1, 1, 1 and .w becomes 3, 3, 3,
        // 3.
        const int c = Component(swz[i < swz.size() ? i : swz.size() - 1]);
        if (c < 0) throw Fail{"bad swizzle " + Quote(s)};
        src.swizzle[i] = static_cast<uint8_t>(c);
      }
      reg = s.substr(0, dot);
    }
    const RegName r = Name(reg);
    switch (r.type) {
      case RegType::kTemp: case RegType::kInput: case RegType::kConst: case RegType::kTexture:
      case RegType::kSampler:
        break;
      case RegType::kAddr:
        throw Fail{"a0 is read only inside c[...]"};
      default:
        throw Fail{"an output register cannot be read: " + Quote(s)};
    }
    // Temporaries and constants need no dcl and skip this test.
    if ((r.type == RegType::kInput || r.type == RegType::kTexture || r.type == RegType::kSampler) &&
        !Declared(r.type, r.index))
      throw Fail{"register used before its dcl: " + Quote(reg)};
    src.type = r.type;
    src.index = static_cast<uint16_t>(r.index);
    src.relative = r.relative;
    src.relComponent = static_cast<uint8_t>(r.relComponent);
    return src;
  }

  bool Declared(RegType type, uint32_t index) const {
    for (const Declaration& d : out_.declarations)
      if (d.type == type && d.index == index) return true;
    return false;
  }

  ShaderProgram& out_;
  Profile profile_{ShaderKind::kVertex, 0, 0};
  Limits limits_{};
  uint16_t line_ = 0;
};

}  // namespace

// Builds into a local program and moves it out at the end, so out is untouched on failure. Only
// Fail is caught; std::bad_alloc, for example, passes on to the caller.
bool AssembleText(const char* text, size_t length, ShaderProgram& out, std::string& error) {
  ShaderProgram prog;
  Assembler asmr(prog);
  bool haveVersion = false;
  uint32_t line = 0;
  size_t pos = 0;
  try {
    if (!text) throw Fail{"no text"};
    while (pos < length) {
      size_t end = pos;
      while (end < length && text[end] != '\n') ++end;
      // Counted before this line can throw, and for blank and comment lines too, so messages match
      // the numbering of the text.
      ++line;
      std::string_view content(text + pos, end - pos);
      pos = end + 1;
      // Line numbers are kept in 16 bits; stopping here keeps the cast below from wrapping.
      if (line > 0xFFFF) throw Fail{"text too long"};
      // Runs before comments are cut, so a zero byte inside a comment fails as well. It also means
      // that strtof in Def sees each number to its full length.
      for (char c : content)
        if (c == '\0') throw Fail{"zero byte in the text"};
      if (const size_t c = content.find("//"); c != std::string_view::npos) content = content.substr(0, c);
      if (const size_t c = content.find(';'); c != std::string_view::npos) content = content.substr(0, c);
      content = Trim(content);
      if (content.empty()) continue;
      if (!haveVersion) {
        asmr.Version(content);
        haveVersion = true;
        continue;
      }
      asmr.Line(content, static_cast<uint16_t>(line));
    }
    // Reached when the text is empty or holds only blanks and comments.
    if (!haveVersion) throw Fail{"no shader version"};
  } catch (const Fail& f) {
    char prefix[32];
    // Even a ten-digit line number needs only 21 characters and the terminator, so the prefix
    // fits.
    std::snprintf(prefix, sizeof prefix, "(%u): error: ", line);
    error = prefix + f.what;
    return false;
  }
  out = std::move(prog);
  error.clear();
  return true;
}

// The caller owns a returned blob and frees it with Release. Either output pointer may be null;
// that result is then dropped and the return value stays the same.
HRESULT AssembleShader(const char* text, uint32_t length, const void* defines, void* include, uint32_t flags,
                       Blob** code, Blob** errors) {
  if (code) *code = nullptr;
  if (errors) *errors = nullptr;
  ShaderProgram prog;
  std::string error;
  if (defines || include || flags) {
    error = "(0): error: defines, include handlers and flags are not supported";
  } else if (Faults().assemble > 0) {
    // Uses up one pending failure per call: a count of 2 fails two calls, and the third assembles
    // normally.
    --Faults().assemble;
    error = "(1): error: assembly failure injected";
  } else if (AssembleText(text, length, prog, error)) {
    if (code) {
      const std::vector<uint32_t> words = SerializeProgram(prog);
      // Four bytes per word, copied as they lie in memory, so the code is in the byte order of the
      // host.
      std::vector<uint8_t> bytes(words.size() * 4);
      std::memcpy(bytes.data(), words.data(), bytes.size());
      *code = new Blob(std::move(bytes));
    }
    return D3D_OK;
  }
  if (errors) {
    std::vector<uint8_t> bytes(error.begin(), error.end());
    bytes.push_back(0);
    *errors = new Blob(std::move(bytes));
  }
  return E_FAIL;
}

}  // namespace host::d3d
