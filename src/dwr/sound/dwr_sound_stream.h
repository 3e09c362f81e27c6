// A long sound played from a source stream (a PCM WAV file or an Ogg Vorbis file) through a sound
// buffer of 32 segments of 1/8 s, refilled one segment at a time by a worker thread that the buffer's
// position notifications wake. A stream can loop back to a loop point at its end, pause and resume.
// The worker touches only the buffer, the source and the positions; Stop and Pause stop the buffer
// (whose stop notification ends the worker) and wait for it, so two threads never read the source.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dwr/files/dwr_stream.h"
#include "dwr/sound/dwr_sound_base.h"
#include "host/audio/audio_device.h"
#include "host/audio/audio_event.h"

class DwrSoundStream : public DwrSoundBase {
 public:
  static constexpr uint32_t kFlags = host::kBufferAccurateCursor | host::kBufferCtrlNotify | host::kBufferCtrlVolume |
                                     host::kBufferCtrlPan | host::kBufferCtrlFrequency;  // 0x101e0
  static constexpr uint32_t kSegments = 32;
  static constexpr uint32_t kNotifications = kSegments + 1;

  DwrSoundStream();
  DwrSoundStream(const DwrSoundStream&) = delete;
  DwrSoundStream& operator=(const DwrSoundStream&) = delete;
  ~DwrSoundStream() override;

  virtual bool Open(const std::string& path);
  virtual void Close();
  virtual bool Play();
  virtual bool IsPlaying() const { return playing_.load(); }
  virtual bool Stop();
  virtual bool Pause();
  virtual bool Resume();
  virtual void SetLoop(int loop) { loop_ = loop != 0; }
  virtual void SetLoopStart(uint32_t frame) { loopStart_ = frame; }

  int SetPan(int32_t hundredths);
  int SetVolume(int percent);
  int SetFrequency(uint32_t hz);

  host::AudioBuffer* Buffer() const { return buffer_.get(); }
  const host::WaveFormat& Format() const { return format_; }
  uint64_t DataSize() const { return dataSize_; }
  uint32_t SegmentSize() const { return segment_; }
  uint32_t BufferSize() const { return bufferSize_; }
  bool Loops() const { return loop_; }
  uint32_t LoopStart() const { return loopStart_; }
  bool Paused() const { return paused_; }
  bool WorkerRunning() const { return running_.load(); }
  uint64_t Played() const;
  uint32_t WritePosition() const;
  const std::string& LastError() const { return lastError_; }

 protected:
  virtual void ThreadMain();
  virtual bool CreateBuffer();
  virtual void ReleaseBuffer();
  virtual bool Prefill();
  virtual bool Restore();
  virtual bool SeekData(uint64_t offset);
  virtual bool SetPosition(uint64_t offset);
  // Bytes read from the source, cut to what is left of the data.
  virtual uint32_t ReadData(uint32_t size, uint8_t* destination);
  virtual bool FillData(uint8_t* destination, uint32_t size);
  virtual bool FillNext();
  virtual bool SetupNotifications();
  virtual void CloseEvents();
  virtual bool StartThread();
  virtual void UpdatePlayed();
  virtual uint64_t ResumePosition();

  bool CreateBufferWith(uint32_t flags);
  // Looping applies while the loop start lies inside the data.
  bool LoopActive() const;
  uint64_t LoopStartBytes() const;
  // Ends the worker (its stop event set) and waits for it; then frees the events.
  void JoinWorker();
  bool Refuse(const std::string& path, const std::string& fault);

  std::shared_ptr<host::AudioBuffer> buffer_;
  host::WaveFormat format_;
  uint64_t dataSize_ = 0;
  uint64_t dataStart_ = 0;
  bool loop_ = false;
  bool paused_ = false;
  int32_t pan_ = 0;
  int32_t volume_ = 0;
  uint32_t frequency_ = 0;
  uint32_t loopStart_ = 0;
  std::unique_ptr<DwrStream> source_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> playing_{false};
  std::unique_ptr<host::AudioEvent> notifyEvent_;
  std::unique_ptr<host::AudioEvent> stopEvent_;
  uint32_t segment_ = 0;
  uint32_t bufferSize_ = 0;
  uint32_t writePosition_ = 0;
  uint64_t played_ = 0;
  uint32_t lastPlayPosition_ = 0;
  bool ended_ = false;
  mutable std::mutex positions_;
  std::string lastError_;
};
