// The process's one sound device and its primary buffer, over the audio stand-in (host/audio). Every
// operation of the sound layer that needs the device reports failure (0) while there is none, so the
// game runs silent without one.
#pragma once

#include <cstdint>
#include <memory>

#include "dwr/sound/dwr_sound_base.h"
#include "host/audio/audio_device.h"

// The creation record. The size field must hold sizeof(DwrSoundDeviceParams) (a version check).
struct DwrSoundDeviceParams {
  uint32_t size = sizeof(DwrSoundDeviceParams);
  uint32_t unused = 0;
  void* window = nullptr;
  uint32_t primary = 1;  // take the priority level and set the primary format
  uint32_t sampleRate = 44100;
  uint32_t bitsPerSample = 16;
};

class DwrSoundDevice : public DwrSoundBase {
 public:
  DwrSoundDevice() = default;
  DwrSoundDevice(const DwrSoundDevice&) = delete;
  DwrSoundDevice& operator=(const DwrSoundDevice&) = delete;
  ~DwrSoundDevice() override;

  // False unless the size field is right; copies window, primary flag, rate and bits, then
  // CreateDevice.
  virtual bool Create(const DwrSoundDeviceParams& params);
  virtual bool Create(void* window);
  // Releases any previous device; opens one; with the primary flag takes the priority level and
  // sets the primary format (falling back to the normal level when that fails). While a pad script
  // is installed the device is paced (and silent when no output can be had).
  virtual bool CreateDevice();
  // Releases the primary buffer, then the device.
  virtual void ReleaseDevice();

  void* GetWindow() const { return window_; }

 private:
  void* window_ = nullptr;
  uint32_t primary_ = 1;
  uint32_t sampleRate_ = 44100;
  uint32_t bitsPerSample_ = 16;
};

DwrSoundDevice& DwrTheSoundDevice();
// The device and the primary buffer, each null when absent.
host::AudioDevice* DwrSoundHost();
host::AudioBuffer* DwrSoundPrimary();
