// The recording backend: no GL. It logs every state piece, upload and draw as one text line (when
// its log is on) and counts them; colour surfaces are kept in memory so clears, fills, copies and
// read-backs behave, though draws are not rasterised.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/d3d/backend.h"

namespace host::d3d {

class RecordingBackend : public Backend {
 public:
  virtual void EnableLog(bool on) = 0;
  virtual const std::vector<std::string>& Log() const = 0;
  virtual void ClearLog() = 0;
  // The pixels of a colour surface (kBackBuffer or a render target), top row first; empty if none.
  virtual std::vector<uint32_t> Pixels(ResourceId surface) const = 0;
};

std::unique_ptr<RecordingBackend> CreateRecordingBackend();

}  // namespace host::d3d
