// The OpenGL 3.3 core backend, in the host window's context (libepoxy). The back buffer is an
// off-screen framebuffer of the configured size that Present blits into the window, letterboxed to its
// aspect; every framebuffer keeps the top row first, so render targets, back-buffer copies and
// read-backs share the device's origin.
#pragma once

#include <cstdint>
#include <memory>

#include "host/d3d/backend.h"

namespace host::d3d {

// Null when the current host platform has no GL context.
std::unique_ptr<Backend> CreateGlBackend();

// Buffer data sent to GL since the start (vertex, index and constant buffers), for the frame counts.
uint64_t GlBufferUploads();

}  // namespace host::d3d
