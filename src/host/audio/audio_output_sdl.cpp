// The SDL2 output: one audio device at 44,100 Hz, signed 16-bit stereo, opened without a window;
// its callback runs the mixer. SDL_AUDIODRIVER=dummy gives a device that plays nothing.
#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/audio/audio_device.h"

namespace host {
namespace {

// The audio libraries that SDL tries on the way to a device (ALSA, JACK and the like) write lines of
// their own to standard error when there is none; while a device is looked for they go nowhere, so
// that the one line below says what came of it. GAME_DEBUG_OUTPUT lets them through.
class DriverLinesAside {
 public:
  DriverLinesAside() {
    const char* debug = std::getenv("GAME_DEBUG_OUTPUT");
    if (debug && *debug) return;
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) Restore();
    if (null >= 0) ::close(null);
  }
  ~DriverLinesAside() { Restore(); }
  DriverLinesAside(const DriverLinesAside&) = delete;
  DriverLinesAside& operator=(const DriverLinesAside&) = delete;

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
};

// Samples a callback mixes. SDL's dummy driver plays nothing and wakes its thread once per buffer, so
// there a buffer of about 0.19 s takes few wakes where no one hears the latency.
constexpr Uint16 kBufferSamples = 1024;
constexpr Uint16 kSilentDriverSamples = 8192;

class SdlAudioOutput final : public AudioOutput {
 public:
  ~SdlAudioOutput() override { Stop(); }

  const char* Name() const override { return "sdl"; }

  bool Start(AudioDevice* device) override {
    if (id_) return true;
    std::string error;
    {
      DriverLinesAside aside;
      id_ = Open(device, error);
    }
    if (!id_) {
      std::fprintf(stderr, "host: %s; the game runs silent\n", error.c_str());
      return false;
    }
    SDL_PauseAudioDevice(id_, 0);
    return true;
  }

  void Stop() override {
    if (!id_) return;
    SDL_CloseAudioDevice(id_);
    id_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

 private:
  // The device, or 0 with the reason.
  static SDL_AudioDeviceID Open(AudioDevice* device, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = std::string("no audio (") + SDL_GetError() + ")";
      return 0;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kOutputRate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(kOutputChannels);
    want.samples = driver && std::strcmp(driver, "dummy") == 0 ? kSilentDriverSamples : kBufferSamples;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = device;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!id) {
      error = std::string("no audio device (") + SDL_GetError() + ")";
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return id;
  }

  static void Callback(void* userdata, Uint8* stream, int length) {
    static_cast<AudioDevice*>(userdata)->Mix(reinterpret_cast<int16_t*>(stream),
                                             static_cast<uint32_t>(length) / (2 * kOutputChannels));
  }

  SDL_AudioDeviceID id_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> CreateSdlAudioOutput() { return std::make_unique<SdlAudioOutput>(); }

}  // namespace host
