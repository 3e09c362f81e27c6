// The audio stand-in: one output device at 44,100 Hz, signed 16-bit stereo, and a mixer of our own.
// Sound buffers are voices over PCM memory that duplicates share; each voice keeps its own cursor,
// state, volume, pan and frequency, and sets notification events when its play cursor passes an
// offset or it stops. Every call is thread-safe; the mixer runs on the output's thread.
//
// Value laws: volume in hundredths of dB (-10,000 silence .. 0, gain 10^(v / 2000)); pan in hundredths
// of dB (-10,000 .. 10,000; negative attenuates the right channel, positive the left); frequency 100 ..
// 200,000 Hz, the voice advancing frequency / 44,100 source frames per output frame. A value outside
// its range is refused and the old one stays. Stop does not rewind. Results are 0 or the error codes
// below, which keep the numbers the platform layer tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

class AudioEvent;
class AudioOutput;
class AudioRecording;

enum : int32_t {
  kAudioOk = 0,
  kAudioBufferLost = static_cast<int32_t>(0x88780096u),
  kAudioInvalidCall = static_cast<int32_t>(0x88780032u),
  kAudioInvalidParam = static_cast<int32_t>(0x80070057u),
  kAudioOutOfMemory = static_cast<int32_t>(0x8007000Eu),
};

// Buffer description flags.
enum : uint32_t {
  kBufferPrimary = 0x1,
  kBufferSoftware = 0x8,
  kBufferCtrlFrequency = 0x20,
  kBufferCtrlPan = 0x40,
  kBufferCtrlVolume = 0x80,
  kBufferCtrlNotify = 0x100,
  kBufferAccurateCursor = 0x10000,
};
// Status bits.
enum : uint32_t { kStatusPlaying = 0x1, kStatusLost = 0x2, kStatusLooping = 0x4 };
// Cooperative levels.
enum : uint32_t { kCooperativeNormal = 1, kCooperativePriority = 2 };
// The notification offset that fires when the voice stops.
enum : uint32_t { kNotifyAtStop = 0xFFFFFFFFu };

enum : int32_t { kVolumeSilent = -10000, kVolumeFull = 0, kPanLeftOnly = -10000, kPanRightOnly = 10000 };
enum : uint32_t { kFrequencyMin = 100, kFrequencyMax = 200000, kOutputRate = 44100, kOutputChannels = 2 };

// The 18-byte PCM wave format (format tag 1 is PCM).
struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
};

struct BufferDesc {
  uint32_t flags = 0;
  uint32_t bytes = 0;
  WaveFormat format;
};

struct AudioNotify {
  uint32_t offset;  // a byte offset, or kNotifyAtStop
  AudioEvent* event;
};

class AudioDevice;

class AudioBuffer {
 public:
  ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  uint32_t Id() const { return id_; }
  uint32_t Bytes() const;
  WaveFormat Format() const;

  // The region [offset, offset + bytes) as up to two pieces (the second when it wraps); entire locks
  // the whole buffer. Unlock publishes what was written to the mixer.
  int32_t Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
               uint32_t* secondBytes, bool entire = false);
  int32_t Unlock();
  int32_t Play(bool loop);
  int32_t Stop();
  int32_t SetCurrentPosition(uint32_t byte);
  int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) const;
  // Output frames this voice has been mixed into since it was made (a clock that stands while the
  // voice is stopped).
  uint64_t PlayedFrames() const;
  int32_t GetStatus(uint32_t* status) const;
  int32_t SetVolume(int32_t hundredths);
  int32_t GetVolume(int32_t* hundredths) const;
  int32_t SetPan(int32_t hundredths);
  int32_t GetPan(int32_t* hundredths) const;
  int32_t SetFrequency(uint32_t hz);
  int32_t GetFrequency(uint32_t* hz) const;
  // Only while stopped; replaces the table.
  int32_t SetNotificationPositions(uint32_t count, const AudioNotify* table);
  // A lost buffer answers kAudioBufferLost to Play and Lock until restored; its memory is cleared. A
  // voice that was playing stops and sets its stop notifications.
  int32_t Restore();
  // The primary buffer's output format (the mixer keeps 44,100 Hz stereo).
  int32_t SetFormat(const WaveFormat& format);

  // As when the device loses its memory.
  void MarkLost();

 private:
  friend class AudioDevice;
  struct Memory;
  AudioBuffer(std::shared_ptr<AudioDevice> device, uint32_t id, uint32_t flags, const WaveFormat& format,
              std::shared_ptr<Memory> memory);
  // Mixes `frames` output frames into the accumulator; collects the events to set.
  void MixInto(float* accumulator, uint32_t frames, std::vector<AudioEvent*>& fire);
  void UpdateGains();
  void CollectCrossed(uint64_t fromByte, uint64_t toByte, std::vector<AudioEvent*>& fire) const;
  void CollectStop(std::vector<AudioEvent*>& fire) const;

  std::shared_ptr<AudioDevice> device_;
  uint32_t id_;
  uint32_t flags_;
  WaveFormat format_;
  std::shared_ptr<Memory> memory_;
  uint64_t position_ = 0;  // source frames, 32.32 fixed point
  uint64_t played_ = 0;    // output frames mixed
  bool playing_ = false;
  bool looping_ = false;
  bool lost_ = false;
  int32_t volume_ = kVolumeFull;
  int32_t pan_ = 0;
  uint32_t frequency_ = 0;
  float gainLeft_ = 1.0f, gainRight_ = 1.0f;
  std::vector<AudioNotify> notify_;
};

// What the recording output keeps of each voice change.
enum class AudioOp : uint8_t {
  kCreate, kDuplicate, kRelease, kPlay, kPlayLooping, kStop, kPosition, kVolume, kPan, kFrequency,
  kNotifications, kRestore, kEnd
};
struct AudioLogEntry {
  uint32_t voice;
  AudioOp op;
  int64_t value;
};

class AudioDevice : public std::enable_shared_from_this<AudioDevice> {
 public:
  enum class Output { kSdl, kRecording, kNone };
  // The output the next Open uses (kSdl unless changed; GAME_AUDIO=none selects kNone at start).
  static void SelectOutput(Output output);
  static Output SelectedOutput();
  // A device on the selected output, started; null when there is no output (no device, or kNone).
  static std::shared_ptr<AudioDevice> Open();
  // A device on no output at all: nothing is heard and only MixPaced moves its voices.
  static std::shared_ptr<AudioDevice> OpenSilent();

  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Stops the output; buffers stay valid and silent.
  void Close();
  const char* OutputName() const;

  int32_t SetCooperativeLevel(const void* window, uint32_t level);
  uint32_t CooperativeLevel() const;
  int32_t CreateBuffer(const BufferDesc& desc, std::shared_ptr<AudioBuffer>* out);
  // A new voice over the same memory and format, stopped at 0 with the original's volume, pan and
  // frequency.
  int32_t DuplicateBuffer(const std::shared_ptr<AudioBuffer>& original, std::shared_ptr<AudioBuffer>* out);

  // Mixes the next `frames` stereo frames into out (the output calls this); silence while paced.
  void Mix(int16_t* out, uint32_t frames);
  // Paced: the output plays silence and the voices move only by MixPaced, so that what they answer
  // (playing or not, positions, notifications) follows the caller's frames, not the output's clock.
  void SetPaced(bool on);
  bool Paced() const;
  // While paced: mixes `frames` frames unheard, then waits (a second at most) until every thread that
  // its notifications woke waits again or has ended, so that what they do belongs to this mix.
  void MixPaced(uint32_t frames);
  // Holds the mixer: no mixing happens while the lock is kept (voice calls still work).
  std::unique_lock<std::recursive_mutex> Hold();
  // Sees every mixed block (on the output's thread); empty to remove.
  void SetTap(std::function<void(const int16_t* frames, uint32_t count)> tap);
  // Every buffer lost, as when the device loses its memory.
  void LoseAll();
  // The recording output, or null for another.
  AudioRecording* Recording() const;
  uint32_t LiveBuffers() const;

 private:
  friend class AudioBuffer;
  explicit AudioDevice(std::unique_ptr<AudioOutput> output);
  static std::shared_ptr<AudioDevice> Start(std::unique_ptr<AudioOutput> output);
  void Note(uint32_t voice, AudioOp op, int64_t value);
  void MixVoices(int16_t* out, uint32_t frames);

  mutable std::recursive_mutex mutex_;
  std::unique_ptr<AudioOutput> output_;
  bool started_ = false;
  uint32_t cooperative_ = 0;
  uint32_t nextId_ = 1;
  std::vector<AudioBuffer*> buffers_;
  std::vector<float> accumulator_;
  std::vector<AudioEvent*> fire_;
  std::function<void(const int16_t*, uint32_t)> tap_;
  bool paced_ = false;
  std::vector<int16_t> pacedBlock_;
};

// Where mixed frames go.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual const char* Name() const = 0;
  virtual bool Start(AudioDevice* device) = 0;
  virtual void Stop() = 0;
  virtual void Note(const AudioLogEntry&) {}
};

// The output for tests: nothing is played; Render mixes on the caller's thread and keeps the
// frames, and every voice change is logged.
class AudioRecording : public AudioOutput {
 public:
  const char* Name() const override { return "recording"; }
  bool Start(AudioDevice* device) override;
  void Stop() override { device_ = nullptr; }
  void Note(const AudioLogEntry& entry) override;

  // Mixes frames and appends them to the recorded output.
  void Render(uint32_t frames);
  std::vector<int16_t> Frames() const;  // interleaved left, right
  std::vector<AudioLogEntry> Log() const;
  void Clear();

 private:
  AudioDevice* device_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<int16_t> frames_;
  std::vector<AudioLogEntry> log_;
};

// The gain of a volume or pan attenuation in hundredths of dB: 10^(v / 2000), 0 at -10,000 and below.
float AudioGain(int32_t hundredths);

std::unique_ptr<AudioOutput> CreateSdlAudioOutput();

}  // namespace host
