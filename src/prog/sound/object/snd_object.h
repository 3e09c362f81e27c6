// The game's sound object, one line of a sound list: a static sound buffer with the game's 0..127
// volume and pan laws, a pitch in cents, its duplicate objects (voices that share its PCM data) and an
// embedded stream used instead of the buffer when the list asks for streaming.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dwr/sound/dwr_sound_buffer.h"
#include "prog/sound/object/snd_stream.h"

class SndObject : public DwrSoundBuffer {
 public:
  static constexpr uint32_t kFlags =
      DwrSoundBuffer::kFlags | host::kBufferCtrlNotify | host::kBufferSoftware | host::kBufferAccurateCursor;  // 0x101e8
  enum : int { kLoadDuplicates = 5, kMaxDuplicates = 10 };
  // Modes of a list entry.
  enum : int { kModeOneShot = 0, kModeLoop = 1 };

  SndObject() = default;
  ~SndObject() override;

  int CreateBuffers() override;
  // Loads the file (a failed load keeps the object, silent), stores the name and makes five
  // duplicates.
  bool LoadFile(const std::string& path) override;
  int Play() override;
  int IsPlaying() override;
  int Stop() override;
  // Game pan 0..127 and game volume 0..127.
  int SetPan(int32_t pan) override;
  int SetVolume(int volume) override;

  // 0 nothing; 1 loops the object and its duplicates; any other n streams the file, looping back to
  // sample frame n, and replaces each duplicate by a streamed one.
  void SndSetMode(int mode);
  // A new duplicate appended to the list (the caller keeps the count at 10 or below).
  SndObject* SndObjAddDuplicate();
  // frequency = trunc(sample rate x 2^(cents / 1200)).
  bool SndObjSetPitch(int cents);
  void SndObjStopAll();

  bool Streamed() const { return streamed_; }
  bool PlayedFlag() const { return played_; }
  const std::string& Name() const { return name_; }
  size_t DuplicateCount() const { return duplicates_.size(); }
  SndObject* Duplicate(size_t i) const { return i < duplicates_.size() ? duplicates_[i].get() : nullptr; }
  SndStream& Stream() { return stream_; }
  uint32_t SampleRate() const;

 private:
  bool OpenStream(const std::string& name, int loopStart);

  int streamMode_ = 0;
  bool streamed_ = false;
  bool played_ = false;
  std::string name_;
  SndStream stream_;
  int gameVolume_ = 0;
  int gamePan_ = 0;
  std::vector<std::unique_ptr<SndObject>> duplicates_;
};
