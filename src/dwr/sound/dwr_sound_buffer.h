// A static sound: the whole PCM data of a WAV or Ogg Vorbis file held in memory, copied into a
// sound buffer and its duplicates, which are played in turn so that one sound can overlap itself.
// Operations return 1 on success and 0 on failure (always 0 without a sound device).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dwr/sound/dwr_sound_base.h"
#include "host/audio/audio_device.h"

class DwrSoundBuffer : public DwrSoundBase {
 public:
  static constexpr uint32_t kFlags = host::kBufferCtrlFrequency | host::kBufferCtrlPan | host::kBufferCtrlVolume;  // 0xe0

  DwrSoundBuffer();
  DwrSoundBuffer(const DwrSoundBuffer&) = delete;
  DwrSoundBuffer& operator=(const DwrSoundBuffer&) = delete;
  ~DwrSoundBuffer() override;

  // Buffer 0 over the PCM data, the others duplicates of it, up to the buffer count.
  virtual int CreateBuffers();
  virtual void ReleaseBuffers();
  // Copies the PCM data into buffer 0 (the duplicates share its memory).
  virtual int Fill();
  virtual int Restore();
  virtual bool LoadOgg(const std::string& path);
  virtual void Unload();
  virtual bool LoadFile(const std::string& path);
  virtual int PlayOne(int i);
  // The next buffer in turn.
  virtual int Play();
  virtual int IsPlayingOne(int i);
  virtual int IsPlaying();
  virtual int Stop();
  virtual int Pause();
  virtual int Resume();
  virtual int SetPan(int32_t hundredths);
  virtual int SetVolume(int percent);
  virtual int SetFrequency(uint32_t hz);
  virtual void SetLoop(int loop) { loop_ = loop != 0; }
  virtual bool SetDuplicateCount(int count);

  // Percent 0..100 as hundredths of dB: -10,000 at 0 and below, 0 at 100 and above.
  static int32_t PercentToHundredths(int percent);

  int BufferCount() const { return static_cast<int>(buffers_.size()); }
  host::AudioBuffer* Buffer(int i) const;
  const host::WaveFormat& Format() const { return format_; }
  uint32_t PcmSize() const { return static_cast<uint32_t>(pcm_.size()); }
  bool Loops() const { return loop_; }
  int32_t LastPan() const { return pan_; }
  int32_t LastVolume() const { return volume_; }
  uint32_t LastFrequency() const { return frequency_; }
  // Why the last load failed, naming the file; empty after a good one. LastLoadRefused tells a file
  // that was read but whose content was refused from one that could not be read at all.
  const std::string& LastError() const { return lastError_; }
  bool LastLoadRefused() const { return contentRefused_; }

 protected:
  // Buffer 0 as a duplicate of another buffer's buffer 0, with its format (no PCM data of its own).
  bool DuplicateFrom(const DwrSoundBuffer& other);
  // Creates buffer 0 and the duplicates with the given flags.
  int CreateBuffersWith(uint32_t flags);
  bool Refuse(const std::string& path, const std::string& fault, bool content = true);
  // Applies a setting (a call answering a device result) to every buffer whose status can be read;
  // 0 at the first refusal.
  template <typename Apply>
  int ForEachReadableBuffer(Apply apply) {
    for (auto& b : buffers_) {
      uint32_t status = 0;
      if (!b || b->GetStatus(&status) != host::kAudioOk) continue;
      if (apply(*b) != host::kAudioOk) return 0;
    }
    return 1;
  }

  std::vector<std::shared_ptr<host::AudioBuffer>> buffers_;
  std::vector<int> pausedMarks_;
  host::WaveFormat format_;
  std::vector<uint8_t> pcm_;
  int nextBuffer_ = 0;
  bool loop_ = false;
  bool paused_ = false;
  int32_t pan_ = 0;
  int32_t volume_ = 0;
  uint32_t frequency_ = 0;
  std::string lastError_;
  bool contentRefused_ = false;
};
