/*
 * Mixes PCM voices into 16-bit stereo blocks and wakes threads when a voice's cursor passes a
 * marked offset or the voice stops. An output calls AudioDevice::Mix, which sums the playing
 * voices through MixInto, clamps the sum and then sets the events collected on the way. Device and
 * voices share one recursive mutex, so a voice call falls before or after a block, not inside it.
 * A voice owns a reference to its device, while the device lists its voices by raw pointer; the
 * voice's destructor takes it off that list. Voice changes are passed to the output through Note,
 * and the recording output keeps them.
 */
#include "host/audio/audio_device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/audio/audio_event.h"

namespace host {

// Sized once in CreateBuffer and not resized afterwards, so pointers handed out by Lock stay valid
// as long as some voice holds this memory.
struct AudioBuffer::Memory {
  std::vector<uint8_t> bytes;
};

namespace {

// At the smallest frame of one byte this is 2^28 frames, which fits the upper 32 bits of a voice's
// fixed-point position.
constexpr uint32_t kMaxBufferBytes = 256u << 20;
// The longest a paced mix waits for the threads it woke.
constexpr int kPacedIdleWaitMs = 1000;

// The environment is read once, on the first call. SelectOutput also comes through here, so its
// choice is written after that read and wins over it.
AudioDevice::Output& Selected() {
  static AudioDevice::Output output = [] {
    const char* env = std::getenv("GAME_AUDIO");
    return env && std::strcmp(env, "none") == 0 ? AudioDevice::Output::kNone : AudioDevice::Output::kSdl;
  }();
  return output;
}

// blockAlign must agree with the other fields, for example 2 channels * 16 bits / 8 = 4. A format
// that passes therefore has a nonzero blockAlign, which later divisions rely on.
bool FormatUsable(const WaveFormat& f) {
  return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
         f.blockAlign == f.channels * f.bitsPerSample / 8 && f.samplesPerSec >= kFrequencyMin &&
         f.samplesPerSec <= kFrequencyMax;
}

// Brings both sample sizes to the 16-bit range: 8-bit samples are unsigned around 128, so 0
// becomes -32768 and 255 becomes 32512. Mono gives the same value to both sides.
inline void Fetch(const uint8_t* p, uint16_t channels, uint16_t bits, float& l, float& r) {
  if (bits == 16) {
    l = static_cast<int16_t>(p[0] | (p[1] << 8));
    r = channels > 1 ? static_cast<int16_t>(p[2] | (p[3] << 8)) : l;
  } else {
    l = (p[0] - 128) * 256.0f;
    r = channels > 1 ? (p[1] - 128) * 256.0f : l;
  }
}

}  // namespace

// For example -2000 gives 0.1 and -600 about 0.5. The lower bound returns an exact zero instead of
// the formula's 0.00001, and positive input does not amplify.
float AudioGain(int32_t hundredths) {
  if (hundredths <= kVolumeSilent) return 0.0f;
  if (hundredths >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

// ---- AudioBuffer -----------------------------------------------------------------------------------

AudioBuffer::AudioBuffer(std::shared_ptr<AudioDevice> device, uint32_t id, uint32_t flags, const WaveFormat& format,
                         std::shared_ptr<Memory> memory)
    : device_(std::move(device)), id_(id), flags_(flags), format_(format), memory_(std::move(memory)),
      frequency_(format.samplesPerSec) {}

// Leaving the list under the mutex keeps the mixer from meeting a dead pointer. The lock is
// released at the end of the body, before device_ is dropped, so the mutex still exists even if
// this was the last reference to the device.
AudioBuffer::~AudioBuffer() {
  std::lock_guard lock(device_->mutex_);
  auto& list = device_->buffers_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  device_->Note(id_, AudioOp::kRelease, 0);
}

uint32_t AudioBuffer::Bytes() const { return memory_ ? static_cast<uint32_t>(memory_->bytes.size()) : 0; }
WaveFormat AudioBuffer::Format() const { return format_; }

// The results are cleared before the checks, so a caller that ignores an early refusal finds null
// and 0. The pointers lead straight into the shared memory, so writes reach the duplicates too.
int32_t AudioBuffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                          uint32_t* secondBytes, bool entire) {
  std::lock_guard lock(device_->mutex_);
  if (first) *first = nullptr;
  if (firstBytes) *firstBytes = 0;
  if (second) *second = nullptr;
  if (secondBytes) *secondBytes = 0;
  if (!memory_ || !first || !firstBytes) return kAudioInvalidParam;
  if (lost_) return kAudioBufferLost;
  const uint32_t size = Bytes();
  if (entire) {
    offset = 0;
    bytes = size;
  }
  if (offset >= size || bytes == 0 || bytes > size) return kAudioInvalidParam;
  uint8_t* base = memory_->bytes.data();
  // With size 1000, offset 900 and 300 bytes, the first piece is 100 bytes at 900 and the second
  // 200 bytes at 0. Since bytes is at most size, two pieces are enough.
  const uint32_t head = std::min(bytes, size - offset);
  *first = base + offset;
  *firstBytes = head;
  if (head < bytes) {
    if (!second || !secondBytes) return kAudioInvalidParam;
    *second = base;
    *secondBytes = bytes - head;
  }
  return kAudioOk;
}

int32_t AudioBuffer::Unlock() {
  // Taking the mixer's lock orders the writes before the next mix.
  std::lock_guard lock(device_->mutex_);
  return kAudioOk;
}

// Starts from the present position, without rewinding. On a voice already playing it only changes
// whether it loops.
int32_t AudioBuffer::Play(bool loop) {
  std::lock_guard lock(device_->mutex_);
  if (lost_) return kAudioBufferLost;
  playing_ = true;
  looping_ = loop;
  device_->Note(id_, loop ? AudioOp::kPlayLooping : AudioOp::kPlay, static_cast<int64_t>(position_ >> 32));
  return kAudioOk;
}

int32_t AudioBuffer::Stop() {
  std::lock_guard lock(device_->mutex_);
  // Stop events are set only on the change from playing to stopped; a repeated Stop is logged but
  // wakes nobody. fire_ is the mixer's list too, and holding the mutex is what makes borrowing it
  // possible.
  if (playing_) {
    playing_ = false;
    device_->fire_.clear();
    CollectStop(device_->fire_);
    for (AudioEvent* e : device_->fire_) e->Set();
    device_->fire_.clear();
  }
  device_->Note(id_, AudioOp::kStop, static_cast<int64_t>(position_ >> 32));
  return kAudioOk;
}

int32_t AudioBuffer::SetCurrentPosition(uint32_t byte) {
  std::lock_guard lock(device_->mutex_);
  if (!memory_ || format_.blockAlign == 0) return kAudioInvalidCall;
  if (byte >= Bytes()) return kAudioInvalidParam;
  // Rounds down to a whole frame and drops the fraction: with blockAlign 4, byte 10 becomes frame
  // 2, which GetCurrentPosition reports as byte 8. The log keeps the byte as given.
  position_ = static_cast<uint64_t>(byte / format_.blockAlign) << 32;
  device_->Note(id_, AudioOp::kPosition, byte);
  return kAudioOk;
}

// Both cursors are the same because the mixer reads the memory directly at mix time, with no
// region queued ahead.
int32_t AudioBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
  std::lock_guard lock(device_->mutex_);
  const uint32_t at = static_cast<uint32_t>((position_ >> 32) * format_.blockAlign);
  if (play) *play = at;
  if (write) *write = at;
  return kAudioOk;
}

uint64_t AudioBuffer::PlayedFrames() const {
  std::lock_guard lock(device_->mutex_);
  return played_;
}

// looping_ keeps its last value after a stop, so the looping bit is reported only together with
// the playing bit.
int32_t AudioBuffer::GetStatus(uint32_t* status) const {
  std::lock_guard lock(device_->mutex_);
  if (!status) return kAudioInvalidParam;
  *status = (playing_ ? kStatusPlaying : 0u) | (playing_ && looping_ ? kStatusLooping : 0u) | (lost_ ? kStatusLost : 0u);
  return kAudioOk;
}

// The gains are worked out here rather than in the mix, which then needs no power function per
// block.
int32_t AudioBuffer::SetVolume(int32_t hundredths) {
  std::lock_guard lock(device_->mutex_);
  if (!(flags_ & kBufferCtrlVolume)) return kAudioInvalidCall;
  if (hundredths < kVolumeSilent || hundredths > kVolumeFull) return kAudioInvalidParam;
  volume_ = hundredths;
  UpdateGains();
  device_->Note(id_, AudioOp::kVolume, hundredths);
  return kAudioOk;
}

int32_t AudioBuffer::GetVolume(int32_t* hundredths) const {
  std::lock_guard lock(device_->mutex_);
  if (hundredths) *hundredths = volume_;
  return kAudioOk;
}

int32_t AudioBuffer::SetPan(int32_t hundredths) {
  std::lock_guard lock(device_->mutex_);
  if (!(flags_ & kBufferCtrlPan)) return kAudioInvalidCall;
  if (hundredths < kPanLeftOnly || hundredths > kPanRightOnly) return kAudioInvalidParam;
  pan_ = hundredths;
  UpdateGains();
  device_->Note(id_, AudioOp::kPan, hundredths);
  return kAudioOk;
}

int32_t AudioBuffer::GetPan(int32_t* hundredths) const {
  std::lock_guard lock(device_->mutex_);
  if (hundredths) *hundredths = pan_;
  return kAudioOk;
}

// MixInto derives its step from frequency_ at the start of each block, so a change during play
// takes effect with the next block and the position is kept.
int32_t AudioBuffer::SetFrequency(uint32_t hz) {
  std::lock_guard lock(device_->mutex_);
  if (!(flags_ & kBufferCtrlFrequency)) return kAudioInvalidCall;
  if (hz < kFrequencyMin || hz > kFrequencyMax) return kAudioInvalidParam;
  frequency_ = hz;
  device_->Note(id_, AudioOp::kFrequency, hz);
  return kAudioOk;
}

int32_t AudioBuffer::GetFrequency(uint32_t* hz) const {
  std::lock_guard lock(device_->mutex_);
  if (hz) *hz = frequency_;
  return kAudioOk;
}

// The whole table is checked before the old one is replaced, so a refused call changes nothing. A
// count of 0 removes all notifications. The events are kept as raw pointers and must outlive their
// place in the table.
int32_t AudioBuffer::SetNotificationPositions(uint32_t count, const AudioNotify* table) {
  std::lock_guard lock(device_->mutex_);
  if (!(flags_ & kBufferCtrlNotify)) return kAudioInvalidCall;
  if (playing_) return kAudioInvalidCall;
  if (count && !table) return kAudioInvalidParam;
  for (uint32_t i = 0; i < count; ++i)
    if (!table[i].event || (table[i].offset != kNotifyAtStop && table[i].offset >= Bytes())) return kAudioInvalidParam;
  notify_.assign(table, table + count);
  device_->Note(id_, AudioOp::kNotifications, count);
  return kAudioOk;
}

// Only lifts the lost mark. The samples stay cleared and the voice stays stopped, so the caller
// has to fill the memory and call Play again.
int32_t AudioBuffer::Restore() {
  std::lock_guard lock(device_->mutex_);
  lost_ = false;
  device_->Note(id_, AudioOp::kRestore, 0);
  return kAudioOk;
}

// Needs SetCooperativeLevel with the priority level first. It changes only what Format reports,
// since a primary buffer has no memory and is not mixed.
int32_t AudioBuffer::SetFormat(const WaveFormat& format) {
  std::lock_guard lock(device_->mutex_);
  if (!(flags_ & kBufferPrimary) || device_->cooperative_ != kCooperativePriority) return kAudioInvalidCall;
  if (!FormatUsable(format)) return kAudioInvalidParam;
  format_ = format;
  return kAudioOk;
}

void AudioBuffer::MarkLost() {
  std::lock_guard lock(device_->mutex_);
  lost_ = true;
  // A voice that played stops with its memory, and says so like any stop: a stream's worker waiting
  // on its notifications ends instead of waiting for ever.
  if (playing_) {
    playing_ = false;
    std::vector<AudioEvent*> fire;
    CollectStop(fire);
    for (AudioEvent* e : fire) e->Set();
  }
  if (memory_) std::fill(memory_->bytes.begin(), memory_->bytes.end(), uint8_t{0});
}

// Pan weakens the side it moves away from and leaves the other at the volume's gain: pan 2000
// gives left 0.1 * volume and right 1.0 * volume.
void AudioBuffer::UpdateGains() {
  const float volume = AudioGain(volume_);
  gainLeft_ = volume * (pan_ > 0 ? AudioGain(-pan_) : 1.0f);
  gainRight_ = volume * (pan_ < 0 ? AudioGain(pan_) : 1.0f);
}

// Takes the range [fromByte, toByte) in unwrapped bytes, so toByte may lie beyond the buffer's
// size. Each table entry is collected at most once per call, however many times the range passes
// it.
void AudioBuffer::CollectCrossed(uint64_t fromByte, uint64_t toByte, std::vector<AudioEvent*>& fire) const {
  const uint64_t size = Bytes();
  if (!size || toByte <= fromByte) return;
  for (const AudioNotify& n : notify_) {
    if (n.offset == kNotifyAtStop) continue;
    bool crossed = toByte - fromByte >= size;
    const uint64_t base = fromByte - fromByte % size;
    // Tries the offset in each pass over the buffer. With size 1000 and range 900 to 1200, offset
    // 100 is tried at 100, then at 1100, which counts; offset 200 reaches 1200, which is excluded
    // and left for the next block.
    for (uint64_t at = base + n.offset; !crossed && at < toByte; at += size) crossed = at >= fromByte;
    if (crossed) fire.push_back(n.event);
  }
}

void AudioBuffer::CollectStop(std::vector<AudioEvent*>& fire) const {
  for (const AudioNotify& n : notify_)
    if (n.offset == kNotifyAtStop) fire.push_back(n.event);
}

// Adds this voice on top of what acc already holds. The caller holds the mutex and sets the
// collected events afterwards.
void AudioBuffer::MixInto(float* acc, uint32_t frames, std::vector<AudioEvent*>& fire) {
  const uint32_t align = format_.blockAlign;
  const uint32_t total = align ? Bytes() / align : 0;
  if (!total) {
    playing_ = false;
    return;
  }
  const uint8_t* data = memory_->bytes.data();
  const uint16_t channels = format_.channels, bits = format_.bitsPerSample;
  // Source frames per output frame in 32.32 fixed point: 44100 Hz gives exactly 1.0, and 22050 Hz
  // gives 0.5, so each source frame spans two output frames.
  const uint64_t step = (static_cast<uint64_t>(frequency_) << 32) / kOutputRate;
  const uint64_t end = static_cast<uint64_t>(total) << 32;
  const uint64_t startByte = (position_ >> 32) * align;
  uint64_t wraps = 0;
  bool ended = false;
  for (uint32_t f = 0; f < frames; ++f) {
    const uint32_t index = static_cast<uint32_t>(position_ >> 32);
    const uint32_t frac = static_cast<uint32_t>(position_);
    float l, r;
    Fetch(data + static_cast<size_t>(index) * align, channels, bits, l, r);
    if (frac) {
      // Interpolation at the last frame needs a neighbour: a looping voice takes frame 0 so that
      // the seam is smooth, and a one-shot voice repeats its last frame.
      const uint32_t next = index + 1 < total ? index + 1 : (looping_ ? 0 : index);
      float l1, r1;
      Fetch(data + static_cast<size_t>(next) * align, channels, bits, l1, r1);
      const float t = frac * (1.0f / 4294967296.0f);
      l += (l1 - l) * t;
      r += (r1 - r) * t;
    }
    acc[2 * f] += l * gainLeft_;
    acc[2 * f + 1] += r * gainRight_;
    ++played_;
    position_ += step;
    if (position_ >= end) {
      if (!looping_) {
        ended = true;
        break;
      }
      // One step can pass a short buffer more than once: at 200000 Hz a step is about 4.5 frames,
      // so a 2-frame loop starting at 0 wraps twice.
      while (position_ >= end) {
        position_ -= end;
        ++wraps;
      }
    }
  }
  // A natural end counts as having passed everything up to the buffer's end, then sets the stop
  // events. Unlike Stop it rewinds, so the next Play starts at the beginning.
  if (ended) {
    CollectCrossed(startByte, static_cast<uint64_t>(total) * align, fire);
    playing_ = false;
    position_ = 0;
    CollectStop(fire);
    device_->Note(id_, AudioOp::kEnd, 0);
    return;
  }
  // Wraps are added back so the end lies after the start: 1000 frames of 4 bytes, started at frame
  // 900 and now at frame 50 after one wrap, give 3600 to 4200. The next block starts from this
  // same frame, so no offset is skipped or reported twice.
  const uint64_t endByte = (wraps * total + (position_ >> 32)) * align;
  CollectCrossed(startByte, endByte, fire);
}

// ---- AudioDevice -----------------------------------------------------------------------------------

void AudioDevice::SelectOutput(Output output) { Selected() = output; }
AudioDevice::Output AudioDevice::SelectedOutput() { return Selected(); }

// Nothing is heard: for a paced device that has no output to be had.
class AudioSilence final : public AudioOutput {
 public:
  const char* Name() const override { return "silent"; }
  bool Start(AudioDevice*) override { return true; }
  void Stop() override {}
};

// started_ is set only after the output has started, so destroying a device whose output failed
// does not call Stop on it. Ownership by shared_ptr from here on is what lets CreateBuffer use
// shared_from_this.
std::shared_ptr<AudioDevice> AudioDevice::Start(std::unique_ptr<AudioOutput> output) {
  std::shared_ptr<AudioDevice> device(new AudioDevice(std::move(output)));
  if (!device->output_->Start(device.get())) return nullptr;
  device->started_ = true;
  return device;
}

std::shared_ptr<AudioDevice> AudioDevice::Open() {
  switch (Selected()) {
    case Output::kNone:
      return nullptr;
    case Output::kSdl:
      return Start(CreateSdlAudioOutput());
    case Output::kRecording:
      return Start(std::make_unique<AudioRecording>());
  }
  return nullptr;
}

std::shared_ptr<AudioDevice> AudioDevice::OpenSilent() { return Start(std::make_unique<AudioSilence>()); }

AudioDevice::AudioDevice(std::unique_ptr<AudioOutput> output) : output_(std::move(output)) {}

// Voices hold references to the device, so none is left by now. The output has to stop before the
// members its thread uses are destroyed.
AudioDevice::~AudioDevice() { Close(); }

// Calling it again does nothing. output_ is kept, so its name and a recording's log can still be
// read.
void AudioDevice::Close() {
  // Not under the mixer's lock: stopping an output waits for its thread, which mixes under it.
  if (started_ && output_) output_->Stop();
  started_ = false;
}

const char* AudioDevice::OutputName() const { return output_ ? output_->Name() : "none"; }

// The window is not used. The level starts at 0, which is neither accepted value, until the first
// successful call.
int32_t AudioDevice::SetCooperativeLevel(const void*, uint32_t level) {
  if (level != kCooperativeNormal && level != kCooperativePriority) return kAudioInvalidParam;
  std::lock_guard lock(mutex_);
  cooperative_ = level;
  return kAudioOk;
}

uint32_t AudioDevice::CooperativeLevel() const {
  std::lock_guard lock(mutex_);
  return cooperative_;
}

// A primary buffer ignores the requested size and format and gets no memory. Other memory is
// allocated and filled before the mutex is taken, so a large buffer does not hold up the mixer.
int32_t AudioDevice::CreateBuffer(const BufferDesc& desc, std::shared_ptr<AudioBuffer>* out) {
  if (!out) return kAudioInvalidParam;
  out->reset();
  std::shared_ptr<AudioBuffer::Memory> memory;
  WaveFormat format = desc.format;
  if (desc.flags & kBufferPrimary) {
    format = WaveFormat{1, kOutputChannels, kOutputRate, kOutputRate * 4, 4, 16, 0};
  } else {
    // FormatUsable has to come first: it rules out a blockAlign of 0 before the remainder is
    // taken.
    if (!FormatUsable(desc.format) || desc.bytes == 0 || desc.bytes > kMaxBufferBytes ||
        desc.bytes % desc.format.blockAlign != 0)
      return kAudioInvalidParam;
    memory = std::make_shared<AudioBuffer::Memory>();
    try {
      memory->bytes.assign(desc.bytes, 0);
    } catch (const std::bad_alloc&) {
      return kAudioOutOfMemory;
    }
  }
  std::lock_guard lock(mutex_);
  std::shared_ptr<AudioBuffer> buffer(new AudioBuffer(shared_from_this(), nextId_++, desc.flags, format, memory));
  // The list must stay one of raw pointers: owning ones would form a cycle with device_, and
  // neither side would be freed.
  buffers_.push_back(buffer.get());
  Note(buffer->id_, AudioOp::kCreate, desc.bytes);
  *out = std::move(buffer);
  return kAudioOk;
}

int32_t AudioDevice::DuplicateBuffer(const std::shared_ptr<AudioBuffer>& original, std::shared_ptr<AudioBuffer>* out) {
  if (!out) return kAudioInvalidParam;
  out->reset();
  // A primary buffer has no memory to share, and a voice of another device is guarded by that
  // device's mutex, not this one.
  if (!original || (original->flags_ & kBufferPrimary) || original->device_.get() != this) return kAudioInvalidParam;
  std::lock_guard lock(mutex_);
  std::shared_ptr<AudioBuffer> buffer(
      new AudioBuffer(shared_from_this(), nextId_++, original->flags_, original->format_, original->memory_));
  buffer->volume_ = original->volume_;
  buffer->pan_ = original->pan_;
  buffer->frequency_ = original->frequency_;
  // The gains are derived values, so copying volume and pan alone would leave the new voice at
  // full gain. The notification table is not copied and starts empty.
  buffer->UpdateGains();
  buffers_.push_back(buffer.get());
  Note(buffer->id_, AudioOp::kDuplicate, original->id_);
  *out = std::move(buffer);
  return kAudioOk;
}

// The tap runs with the mutex held and also sees the silent blocks of a paced device, but not the
// blocks made by MixPaced.
void AudioDevice::Mix(int16_t* out, uint32_t frames) {
  std::lock_guard lock(mutex_);
  if (paced_)
    std::memset(out, 0, static_cast<size_t>(frames) * kOutputChannels * sizeof(int16_t));
  else
    MixVoices(out, frames);
  if (tap_) tap_(out, frames);
}

// The caller must hold the mutex, as the voice list, the accumulator and fire_ are shared.
void AudioDevice::MixVoices(int16_t* out, uint32_t frames) {
  accumulator_.assign(static_cast<size_t>(frames) * 2, 0.0f);
  fire_.clear();
  for (size_t i = 0; i < buffers_.size(); ++i) {
    AudioBuffer* b = buffers_[i];
    if (b->playing_ && b->memory_) b->MixInto(accumulator_.data(), frames, fire_);
  }
  for (size_t i = 0; i < accumulator_.size(); ++i) {
    const long v = std::lrintf(accumulator_[i]);
    // Clamping the finished sum, not each voice, lets voices cancel: 30000 + 10000 - 15000 stays
    // 25000, while 30000 + 10000 alone becomes 32767.
    out[i] = static_cast<int16_t>(std::clamp<long>(v, -32768, 32767));
  }
  // Events are set once the whole block is done. A woken thread that calls a voice waits for the
  // mutex and then sees each voice at the end of the block.
  for (AudioEvent* e : fire_) e->Set();
  fire_.clear();
}

void AudioDevice::SetPaced(bool on) {
  std::lock_guard lock(mutex_);
  paced_ = on;
}

bool AudioDevice::Paced() const {
  std::lock_guard lock(mutex_);
  return paced_;
}

// The samples are thrown away; what counts is the moved cursors and the events. Do not call it
// while keeping the lock from Hold: the recursive mutex would stay locked through the wait and
// block the woken workers.
void AudioDevice::MixPaced(uint32_t frames) {
  {
    std::lock_guard lock(mutex_);
    if (!paced_ || frames == 0) return;
    pacedBlock_.resize(static_cast<size_t>(frames) * kOutputChannels);
    MixVoices(pacedBlock_.data(), frames);
  }
  // Not under the mixer's lock: the woken workers lock their voices.
  AudioEvent::WaitIdle(kPacedIdleWaitMs);
}

std::unique_lock<std::recursive_mutex> AudioDevice::Hold() { return std::unique_lock(mutex_); }

// Once this returns to another thread, the old tap is no longer running and will not be called
// again, because Mix calls it under the same mutex.
void AudioDevice::SetTap(std::function<void(const int16_t*, uint32_t)> tap) {
  std::lock_guard lock(mutex_);
  tap_ = std::move(tap);
}

// Relies on the mutex being recursive, since MarkLost locks it again for each voice.
void AudioDevice::LoseAll() {
  std::lock_guard lock(mutex_);
  for (AudioBuffer* b : buffers_) b->MarkLost();
}

AudioRecording* AudioDevice::Recording() const { return dynamic_cast<AudioRecording*>(output_.get()); }

uint32_t AudioDevice::LiveBuffers() const {
  std::lock_guard lock(mutex_);
  return static_cast<uint32_t>(buffers_.size());
}

// Callers hold the mutex, so entries arrive in the order the changes took effect. The value's unit
// depends on the operation: play and stop give frames, a position gives bytes, a duplicate gives
// the original's id.
void AudioDevice::Note(uint32_t voice, AudioOp op, int64_t value) {
  if (output_) output_->Note(AudioLogEntry{voice, op, value});
}

// ---- AudioRecording --------------------------------------------------------------------------------

bool AudioRecording::Start(AudioDevice* device) {
  device_ = device;
  return true;
}

// Has a mutex of its own because Log and Frames are read without the device's. It is taken after
// the device's mutex, and that order must be kept.
void AudioRecording::Note(const AudioLogEntry& entry) {
  std::lock_guard lock(mutex_);
  log_.push_back(entry);
}

// Does nothing for 0 frames or once Stop has cleared device_.
void AudioRecording::Render(uint32_t frames) {
  if (!device_ || !frames) return;
  std::vector<int16_t> block(static_cast<size_t>(frames) * 2);
  device_->Mix(block.data(), frames);
  // Locked only after Mix: a voice that ends during the mix logs through Note, which takes this
  // same non-recursive mutex and would deadlock.
  std::lock_guard lock(mutex_);
  frames_.insert(frames_.end(), block.begin(), block.end());
}

std::vector<int16_t> AudioRecording::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

std::vector<AudioLogEntry> AudioRecording::Log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void AudioRecording::Clear() {
  std::lock_guard lock(mutex_);
  frames_.clear();
  log_.clear();
}

}  // namespace host
