// The shader assembler: vs_1_1, vs_2_0 and ps_2_0 assembly text to the instruction list. Anything
// outside the known subset fails with a message naming the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/d3d/d3d_types.h"
#include "host/d3d/shader_ir.h"

namespace host::d3d {

// Parses `length` bytes of text. On failure `error` reads "(line): error: what".
bool AssembleText(const char* text, size_t length, ShaderProgram& out, std::string& error);

// A block of bytes handed back by the assembler (the code, or the error text with its terminator).
class Blob {
 public:
  explicit Blob(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  void* GetBufferPointer() { return bytes_.data(); }
  size_t GetBufferSize() const { return bytes_.size(); }
  void Release() { delete this; }

 private:
  std::vector<uint8_t> bytes_;
};

// The assembler call of the renderer: on success *code holds the flat code; on failure *errors holds
// the message. Defines, include handler and flags are not supported and must be null / 0.
HRESULT AssembleShader(const char* text, uint32_t length, const void* defines, void* include, uint32_t flags,
                       Blob** code, Blob** errors);

}  // namespace host::d3d
