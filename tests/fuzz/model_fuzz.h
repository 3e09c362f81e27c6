// Shared by the model fuzz targets: a model's ".pmd" bytes, written in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "dwr/render/model/dwr_model.h"
#include "dwr/sound/dwr_memory_stream.h"

inline std::vector<uint8_t> PmdBytes(const DwrModel& m) {
  DwrMemoryStream out;
  out.Allocate(0);
  out.WriteString(DwrPmdLayout);
  m.WriteBinary(out);
  return std::vector<uint8_t>(out.Data(), out.Data() + out.Tell());
}
