// The SDL2 output: one audio device at 44,100 Hz, signed 16-bit stereo, opened without a window;
// its callback runs the mixer. SDL_AUDIODRIVER=dummy gives a device that plays nothing.
#include <SDL.h>

#include <cstdio>

#include "host/audio/audio_device.h"

namespace host {
namespace {

class SdlAudioOutput final : public AudioOutput {
 public:
  ~SdlAudioOutput() override { Stop(); }

  const char* Name() const override { return "sdl"; }

  bool Start(AudioDevice* device) override {
    if (id_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "host: no audio (%s); the game runs silent\n", SDL_GetError());
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kOutputRate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(kOutputChannels);
    want.samples = 1024;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = device;
    SDL_AudioSpec have{};
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!id_) {
      std::fprintf(stderr, "host: no audio device (%s); the game runs silent\n", SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
  static void Callback(void* userdata, Uint8* stream, int length) {
    static_cast<AudioDevice*>(userdata)->Mix(reinterpret_cast<int16_t*>(stream),
                                             static_cast<uint32_t>(length) / (2 * kOutputChannels));
  }

  SDL_AudioDeviceID id_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> CreateSdlAudioOutput() { return std::make_unique<SdlAudioOutput>(); }

}  // namespace host
