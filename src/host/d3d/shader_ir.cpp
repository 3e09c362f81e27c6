/*
 * Turns a ShaderProgram into one flat block of 32-bit words and back. SerializeProgram writes a
 * five-word header (magic, kind and version, three counts) and then appends declarations, defines
 * and instructions as raw structs. ParseCode takes them back in the same order and checks
 * registers, masks and swizzles before it hands over a program. CodeBytes works out a block's
 * length from its header alone. The structs travel in their memory layout, so changing a field of
 * one changes the format.
 */
#include "host/d3d/shader_ir.h"

#include <cstring>
#include <type_traits>

namespace host::d3d {
namespace {

constexpr uint32_t kMagic = 0x48535844u;  // "DXSH"
constexpr uint32_t kHeaderWords = 5;
constexpr uint32_t kMaxEntries = 4096;

// Append and Take copy these structs with memcpy, which is defined only for trivially copyable
// types; a string or vector member would break both.
static_assert(std::is_trivially_copyable_v<Instruction> && std::is_trivially_copyable_v<Declaration> &&
              std::is_trivially_copyable_v<ConstDef>);

// Rounds each array up to whole words with zero fill, so the next one starts on a word: 6 bytes
// take (6 + 3) / 4 = 2 words.
template <typename T>
void Append(std::vector<uint32_t>& words, const std::vector<T>& items) {
  const size_t bytes = items.size() * sizeof(T);
  const size_t start = words.size();
  words.resize(start + (bytes + 3) / 4, 0);
  if (bytes) std::memcpy(words.data() + start, items.data(), bytes);
}

// Mirror of Append: copies count items and moves p past their padding too. When too few bytes
// remain it returns false and leaves p and out alone.
template <typename T>
bool Take(const uint8_t*& p, const uint8_t* end, uint32_t count, std::vector<T>& out) {
  const size_t bytes = size_t{count} * sizeof(T);
  const size_t padded = (bytes + 3) / 4 * 4;
  if (static_cast<size_t>(end - p) < padded) return false;
  out.resize(count);
  if (bytes) std::memcpy(out.data(), p, bytes);
  p += padded;
  return true;
}

bool ValidReg(RegType t) { return static_cast<uint8_t>(t) <= static_cast<uint8_t>(RegType::kPixelOut); }

// The register file of each type, as the assembler allows it.
uint32_t RegisterCount(RegType t, uint32_t constants) {
  switch (t) {
    case RegType::kTemp: return 12;
    case RegType::kInput: return 16;
    case RegType::kConst: return constants;
    case RegType::kAddr: case RegType::kPosition: return 1;
    case RegType::kTexture: case RegType::kTexOut: return 8;
    case RegType::kSampler: return 16;
    case RegType::kColorOut: return 2;
    case RegType::kPixelOut: return 4;
  }
  // A type outside the enum has no registers, so every index fails the callers' range check.
  return 0;
}

uint32_t SourceCount(Opcode op) {
  switch (op) {
    case Opcode::kMov: case Opcode::kMova: case Opcode::kRsq: case Opcode::kRcp: case Opcode::kLit: return 1;
    case Opcode::kMad: return 3;
    default: return 2;
  }
}

}  // namespace

const char* OpcodeName(Opcode op) {
  static const char* const kNames[] = {"mov", "mova", "add", "sub", "mul", "mad", "dp3", "rsq",
                                       "rcp", "dst", "lit", "m4x4", "m4x3", "m3x3", "texld"};
  // Checks only the number of names; their order must be kept in step with Opcode by hand.
  static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(Opcode::kCount));
  const auto i = static_cast<size_t>(op);
  return i < static_cast<size_t>(Opcode::kCount) ? kNames[i] : "?";
}

std::vector<uint32_t> SerializeProgram(const ShaderProgram& program) {
  std::vector<uint32_t> words = {kMagic,
                                 (uint32_t{static_cast<uint8_t>(program.kind)} << 16) |
                                     (uint32_t{program.major} << 8) | program.minor,
                                 static_cast<uint32_t>(program.declarations.size()),
                                 static_cast<uint32_t>(program.defines.size()),
                                 static_cast<uint32_t>(program.instructions.size())};
  Append(words, program.declarations);
  Append(words, program.defines);
  Append(words, program.instructions);
  return words;
}

// Has no length to check against, so the caller must provide five readable words once the magic
// matches. The entry limit keeps the sum small.
size_t CodeBytes(const uint32_t* code) {
  if (!code || code[0] != kMagic || code[2] > kMaxEntries || code[3] > kMaxEntries || code[4] > kMaxEntries)
    return 0;
  auto padded = [](size_t bytes) { return (bytes + 3) / 4 * 4; };
  return kHeaderWords * 4 + padded(code[2] * sizeof(Declaration)) + padded(code[3] * sizeof(ConstDef)) +
         padded(code[4] * sizeof(Instruction));
}

bool ParseCode(const void* code, size_t bytes, ShaderProgram& out) {
  if (!code || bytes < kHeaderWords * 4) return false;
  const auto* p = static_cast<const uint8_t*>(code);
  const uint8_t* end = p + bytes;
  uint32_t h[kHeaderWords];
  // Copied out rather than read in place, so the code pointer needs no alignment.
  std::memcpy(h, p, sizeof h);
  p += sizeof h;
  if (h[0] != kMagic || h[2] > kMaxEntries || h[3] > kMaxEntries || h[4] > kMaxEntries) return false;
  const uint32_t kind = h[1] >> 16;
  if (kind > 1) return false;
  ShaderProgram prog;
  prog.kind = static_cast<ShaderKind>(kind);
  prog.major = static_cast<uint8_t>(h[1] >> 8);
  prog.minor = static_cast<uint8_t>(h[1]);
  // Ending exactly at end is part of the check: trailing bytes are refused just as a short block
  // is.
  if (!Take(p, end, h[2], prog.declarations) || !Take(p, end, h[3], prog.defines) ||
      !Take(p, end, h[4], prog.instructions) || p != end)
    return false;
  // Depends on the kind set above: c40 passes in a vertex shader (256 constants) but not in a
  // pixel shader (32).
  const uint32_t constCount = prog.ConstCount();
  for (const Declaration& d : prog.declarations)
    if (!ValidReg(d.type) || d.index >= RegisterCount(d.type, constCount) || d.mask > 0xF) return false;
  for (const ConstDef& d : prog.defines)
    if (d.index >= constCount) return false;
  for (const Instruction& in : prog.instructions) {
    // The opcode is checked first, then srcCount must equal SourceCount, which is at most 3; that
    // keeps the loop below inside in.src.
    if (in.op >= Opcode::kCount || in.srcCount != SourceCount(in.op) || !ValidReg(in.dst.type) ||
        in.dst.mask == 0 || in.dst.mask > 0xF || in.dst.index >= RegisterCount(in.dst.type, constCount))
      return false;
    for (uint32_t s = 0; s < in.srcCount; ++s) {
      const SrcReg& r = in.src[s];
      if (!ValidReg(r.type) || r.index >= RegisterCount(r.type, constCount) || r.relComponent > 3) return false;
      for (uint8_t c : r.swizzle)
        if (c > 3) return false;
    }
  }
  // Reached only after every check, so a refused block leaves the caller's program unchanged.
  out = std::move(prog);
  return true;
}

}  // namespace host::d3d
