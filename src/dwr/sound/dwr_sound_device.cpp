/*
 * Opens the audio device and keeps it, with its primary buffer, in function-local statics that the
 * rest of the sound layer reaches through DwrSoundHost and DwrSoundPrimary. The settings live in
 * the DwrSoundDevice object, but the device itself is shared by the process, so a second Create
 * replaces it for everyone. Callers should ask for the pointer each time, since it is null after a
 * release.
 */
#include "dwr/sound/dwr_sound_device.h"

#include "dwr/input/dwr_pad_script.h"

namespace {

std::shared_ptr<host::AudioDevice>& Device() {
  static std::shared_ptr<host::AudioDevice> device;
  return device;
}
std::shared_ptr<host::AudioBuffer>& Primary() {
  static std::shared_ptr<host::AudioBuffer> primary;
  return primary;
}

}  // namespace

host::AudioDevice* DwrSoundHost() { return Device().get(); }
host::AudioBuffer* DwrSoundPrimary() { return Primary().get(); }

DwrSoundDevice& DwrTheSoundDevice() {
  static DwrSoundDevice device;
  return device;
}

DwrSoundDevice::~DwrSoundDevice() { ReleaseDevice(); }

bool DwrSoundDevice::Create(const DwrSoundDeviceParams& params) {
  if (params.size != sizeof(DwrSoundDeviceParams)) return false;
  window_ = params.window;
  primary_ = params.primary;
  sampleRate_ = params.sampleRate;
  bitsPerSample_ = params.bitsPerSample;
  return CreateDevice();
}

// Keeps the primary flag, rate and bits from an earlier Create, or the defaults: primary, 44100
// Hz, 16 bits.
bool DwrSoundDevice::Create(void* window) {
  window_ = window;
  return CreateDevice();
}

bool DwrSoundDevice::CreateDevice() {
  ReleaseDevice();
  std::shared_ptr<host::AudioDevice> device = host::AudioDevice::Open();
  // A scripted run answers the same with or without an output: it gets a silent one, paced.
  if (!device && DwrPadScripted()) device = host::AudioDevice::OpenSilent();
  if (!device) return false;
  device->SetPaced(DwrPadScripted());
  Device() = device;
  if (primary_ && device->SetCooperativeLevel(window_, host::kCooperativePriority) == host::kAudioOk) {
    host::BufferDesc desc;
    desc.flags = host::kBufferPrimary | host::kBufferCtrlVolume;
    std::shared_ptr<host::AudioBuffer> primary;
    if (device->CreateBuffer(desc, &primary) == host::kAudioOk) {
      host::WaveFormat f;
      f.formatTag = 1;
      f.channels = 2;
      f.samplesPerSec = sampleRate_ ? sampleRate_ : 44100;
      f.bitsPerSample = static_cast<uint16_t>(bitsPerSample_ ? bitsPerSample_ : 16);
      // For 2 channels of 16 bits this is 4 bytes a frame, so 44100 Hz gives 176400 bytes a
      // second.
      f.blockAlign = static_cast<uint16_t>(2 * f.bitsPerSample / 8);
      f.avgBytesPerSec = f.blockAlign * f.samplesPerSec;
      f.extraSize = 18;
      if (primary->SetFormat(f) == host::kAudioOk) {
        Primary() = primary;
        return true;
      }
    }
  }
  // Reached without the primary flag or when a primary step failed; Primary() is then still null.
  return device->SetCooperativeLevel(window_, host::kCooperativeNormal) == host::kAudioOk;
}

void DwrSoundDevice::ReleaseDevice() {
  Primary().reset();
  if (Device()) Device()->Close();
  Device().reset();
}
