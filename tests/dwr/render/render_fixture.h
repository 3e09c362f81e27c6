// The program's device on the recording backend, and a growable memory stream, for the renderer's
// tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/files/dwr_stream.h"
#include "dwr/render/dwr_device.h"
#include "host/d3d/gl_context.h"
#include "host/d3d/recording_device.h"

// The lines of a log that start with the prefix.
inline int LogLines(const std::vector<std::string>& log, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : log) n += l.rfind(prefix, 0) == 0;
  return n;
}

// The shared device's log of what `draw` draws (its vertices too when asked), the logging off again.
inline std::vector<std::string> RecordedLog(const std::function<void()>& draw, bool vertices) {
  host::d3d::RecordingBackend& recorder = testing_d3d::Recorder(DwrSharedDevice);
  recorder.EnableLog(true);
  recorder.EnableVertexLog(vertices);
  recorder.ClearLog();
  draw();
  std::vector<std::string> log = testing_d3d::Take(DwrSharedDevice);
  recorder.EnableLog(false);
  recorder.EnableVertexLog(false);
  return log;
}

// The configured screen size, put back when the scope ends.
class ScreenConfigScope {
 public:
  ScreenConfigScope() : saved_(DwrScreenConfig) {}
  ~ScreenConfigScope() { DwrScreenConfig = saved_; }

 private:
  DwrScreenConfigValues saved_;
};

// DwrTheDevice created on a logging recording backend for the scope.
class RecordedDwrDevice {
 public:
  explicit RecordedDwrDevice(uint32_t width = 160, uint32_t height = 120, uint32_t stencil = 1) {
    DwrDeviceParams p;
    p.width = width;
    p.height = height;
    p.stencil = stencil;
    created_ = DwrTheDevice().SetParams(p) == 1;
  }
  ~RecordedDwrDevice() {
    DwrTheDevice().Release();
    host::d3d::Faults() = host::d3d::TestFaults{};
  }
  bool Created() const { return created_; }
  std::vector<std::string> Take() const { return testing_d3d::Take(DwrSharedDevice); }
  host::d3d::RecordingBackend& Backend() const { return testing_d3d::Recorder(DwrSharedDevice); }

 private:
  testing_d3d::RecordingFactory factory_;
  bool created_ = false;
};

// DwrTheDevice created on the GL backend of an offscreen window of the given size for the scope (the
// configured screen size too); Ready() is false when there is no offscreen GL context.
class GlDwrDevice {
 public:
  GlDwrDevice(int width, int height) {
    if (!testing_d3d::OpenGlWindow(width, height)) return;
    opened_ = true;
    DwrScreenConfig.SizeX = width;
    DwrScreenConfig.SizeY = height;
    DwrDeviceParams p;
    p.width = static_cast<uint32_t>(width);
    p.height = static_cast<uint32_t>(height);
    ready_ = DwrTheDevice().SetParams(p) == 1 && std::string(DwrSharedDevice->GetBackend().Name()) == "gl";
  }
  ~GlDwrDevice() {
    if (!opened_) return;
    DwrTheDevice().Release();
    testing_d3d::CloseGlWindow();
  }
  GlDwrDevice(const GlDwrDevice&) = delete;
  GlDwrDevice& operator=(const GlDwrDevice&) = delete;
  bool Ready() const { return ready_; }

 private:
  ScreenConfigScope config_;
  bool opened_ = false, ready_ = false;
};

// Reads what was written, from the start.
class BufferStream : public DwrStream {
 public:
  BufferStream() { state_ = 0; }
  explicit BufferStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) { state_ = 0; }
  uint32_t Read(void* destination, uint32_t count) override {
    const size_t n = std::min<size_t>(count, bytes_.size() - std::min(bytes_.size(), at_));
    if (n) std::memcpy(destination, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<uint32_t>(n);
  }
  uint32_t Write(const void* source, uint32_t count) override {
    bytes_.insert(bytes_.end(), static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + count);
    return count;
  }
  bool Seek(uint64_t position) override {
    if (position > bytes_.size()) return false;
    at_ = position;
    return true;
  }
  uint64_t Tell() override { return at_; }
  uint64_t GetSize() override { return bytes_.size(); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
};
