/*
 * Loads a whole sound file into pcm_, copies it into device buffer 0 and has the device duplicate
 * that buffer. LoadFile sets pcm_ and format_ first, since CreateBuffers and Fill take their size,
 * format and bytes from them. pcm_ is kept afterwards because Restore and SetDuplicateCount copy
 * from it again. buffers_ and pausedMarks_ run in parallel and must keep the same length. Play
 * takes the buffers in turn, while Stop, Pause and Resume go over all of them.
 */
#include "dwr/sound/dwr_sound_buffer.h"

#include <cmath>
#include <cstring>

#include "dwr/files/dwr_file_stream.h"
#include "dwr/files/dwr_path.h"
#include "dwr/sound/dwr_ogg.h"
#include "dwr/sound/dwr_sound_device.h"
#include "dwr/sound/dwr_wav.h"

DwrSoundBuffer::DwrSoundBuffer() : buffers_(1), pausedMarks_(1, 0) {}

// A virtual call made in a destructor reaches this class's Unload, not an override, so a derived
// class has to free its own extras itself.
DwrSoundBuffer::~DwrSoundBuffer() { Unload(); }

host::AudioBuffer* DwrSoundBuffer::Buffer(int i) const {
  return i >= 0 && i < BufferCount() ? buffers_[static_cast<size_t>(i)].get() : nullptr;
}

bool DwrSoundBuffer::Refuse(const std::string& path, const std::string& fault, bool content) {
  lastError_ = path + ": " + fault;
  contentRefused_ = content;
  return false;
}

int DwrSoundBuffer::CreateBuffersWith(uint32_t flags) {
  host::AudioDevice* device = DwrSoundHost();
  if (!device || buffers_.empty()) return 0;
  host::BufferDesc desc;
  desc.flags = flags;
  desc.bytes = PcmSize();
  desc.format = format_;
  if (device->CreateBuffer(desc, &buffers_[0]) != host::kAudioOk) return 0;
  // The duplicates are made from buffer 0, so it has to exist before this loop. One refusal fails
  // the whole call.
  for (size_t i = 1; i < buffers_.size(); ++i)
    if (device->DuplicateBuffer(buffers_[0], &buffers_[i]) != host::kAudioOk) return 0;
  return 1;
}

int DwrSoundBuffer::CreateBuffers() { return CreateBuffersWith(kFlags); }

void DwrSoundBuffer::ReleaseBuffers() {
  for (auto& b : buffers_) {
    if (b) b->Stop();
    b.reset();
  }
}

int DwrSoundBuffer::Fill() {
  host::AudioBuffer* b = Buffer(0);
  if (!b || pcm_.empty()) return 0;
  void* p = nullptr;
  uint32_t n = 0;
  int32_t r = b->Lock(0, PcmSize(), &p, &n, nullptr, nullptr);
  // The memory of a lost buffer has to be restored before it can be locked, so the lock is tried
  // once more after that.
  if (r == host::kAudioBufferLost) {
    b->Restore();
    r = b->Lock(0, PcmSize(), &p, &n, nullptr, nullptr);
  }
  if (r != host::kAudioOk) return 0;
  std::memcpy(p, pcm_.data(), n);
  b->Unlock();
  return 1;
}

int DwrSoundBuffer::Restore() {
  host::AudioBuffer* b = Buffer(0);
  if (!b || b->Restore() != host::kAudioOk || !Fill()) return 0;
  // Only buffer 0 was refilled above. The duplicates share its memory and need no copy of their
  // own.
  for (int i = 1; i < BufferCount(); ++i)
    if (!Buffer(i) || Buffer(i)->Restore() != host::kAudioOk) return 0;
  return 1;
}

bool DwrSoundBuffer::LoadOgg(const std::string& path) {
  DwrFileStream file;
  if (!file.LoadWhole(path)) return Refuse(path, "cannot be read", false);
  const uint64_t size = file.GetFileSize();
  // The decoder takes a 32-bit length, so a larger file is refused before the cast below could cut
  // its size.
  if (size > 0xFFFFFFFFu) return Refuse(path, "too large");
  std::string fault;
  // Decoding goes into locals, so a refused file leaves pcm_ and format_ as they were.
  std::vector<uint8_t> pcm;
  host::WaveFormat format;
  if (!DwrOggDecode(file.GetBuffer(), static_cast<uint32_t>(size), &pcm, &format, &fault)) return Refuse(path, fault);
  pcm_ = std::move(pcm);
  format_ = format;
  return true;
}

void DwrSoundBuffer::Unload() {
  ReleaseBuffers();
  pcm_.clear();
  pcm_.shrink_to_fit();
}

bool DwrSoundBuffer::LoadFile(const std::string& name) {
  lastError_.clear();
  contentRefused_ = false;
  if (!DwrSoundHost()) return Refuse(name, "no sound device", false);
  const std::string path = DwrMakeAbsolutePath(name);
  if (DwrStringToLower(path) == "ogg") {
    if (!LoadOgg(path)) return false;
  } else {
    DwrFileStream file;
    if (!file.LoadWhole(path)) return Refuse(path, "cannot be read", false);
    DwrWavInfo info;
    std::string fault;
    if (!DwrWavParse(file.GetBuffer(), file.GetFileSize(), &info, &fault)) return Refuse(path, fault);
    format_ = info.format;
    // The samples are copied because the file object, which holds the buffer, is gone at the end
    // of this block.
    const uint8_t* data = file.GetBuffer() + info.dataOffset;
    pcm_.assign(data, data + info.dataSize);
  }
  if (!CreateBuffers() || !Fill()) return Refuse(path, "no sound buffer could be made");
  return true;
}

int DwrSoundBuffer::PlayOne(int i) {
  if (!DwrSoundHost()) return 0;
  host::AudioBuffer* b = Buffer(i);
  if (!b) return 0;
  uint32_t status = 0;
  // When the turn comes round to a buffer that is still sounding, it is cut off and rewound so
  // that the sound starts from its beginning.
  if (b->GetStatus(&status) == host::kAudioOk && (status & (host::kStatusPlaying | host::kStatusLooping))) {
    b->Stop();
    b->SetCurrentPosition(0);
  }
  int32_t r = b->Play(loop_);
  if (r == host::kAudioBufferLost) {
    if (!Restore()) return 0;
    r = b->Play(loop_);
  }
  return r == host::kAudioOk ? 1 : 0;
}

int DwrSoundBuffer::Play() {
  if (!DwrSoundHost()) return 0;
  // With 3 buffers the turns go 0, 1, 2, 0. nextBuffer_ may stand one past the last after a call,
  // so the wrap comes before the use.
  if (nextBuffer_ >= BufferCount()) nextBuffer_ = 0;
  return PlayOne(nextBuffer_++);
}

int DwrSoundBuffer::IsPlayingOne(int i) {
  host::AudioBuffer* b = Buffer(i);
  uint32_t status = 0;
  if (!b || b->GetStatus(&status) != host::kAudioOk) return 0;
  return (status & host::kStatusPlaying) ? 1 : 0;
}

int DwrSoundBuffer::IsPlaying() {
  for (int i = 0; i < BufferCount(); ++i)
    if (IsPlayingOne(i)) return 1;
  return 0;
}

int DwrSoundBuffer::Stop() {
  for (int i = 0; i < BufferCount(); ++i) {
    if (host::AudioBuffer* b = Buffer(i)) {
      b->Stop();
      b->SetCurrentPosition(0);
    }
    // Without this, a later Resume would start a sound that had been stopped while paused.
    pausedMarks_[static_cast<size_t>(i)] = 0;
  }
  return 1;
}

int DwrSoundBuffer::Pause() {
  for (int i = 0; i < BufferCount(); ++i) {
    host::AudioBuffer* b = Buffer(i);
    if (!b || pausedMarks_[static_cast<size_t>(i)]) continue;
    // A looping buffer is marked when it is playing, a one-shot buffer when its cursor has left 0.
    // Neither is rewound, so Resume goes on from the same place.
    if (loop_) {
      if (IsPlayingOne(i)) {
        pausedMarks_[static_cast<size_t>(i)] = 1;
        b->Stop();
      }
    } else {
      uint32_t position = 0;
      if (b->GetCurrentPosition(&position, nullptr) != host::kAudioOk) return 0;
      b->Stop();
      if (position != 0) pausedMarks_[static_cast<size_t>(i)] = 1;
    }
  }
  paused_ = true;
  return 1;
}

int DwrSoundBuffer::Resume() {
  for (int i = 0; i < BufferCount(); ++i) {
    if (pausedMarks_[static_cast<size_t>(i)]) {
      pausedMarks_[static_cast<size_t>(i)] = 0;
      if (host::AudioBuffer* b = Buffer(i)) b->Play(loop_);
    }
  }
  paused_ = false;
  return 1;
}

int DwrSoundBuffer::SetPan(int32_t hundredths) {
  pan_ = hundredths;
  return ForEachReadableBuffer([&](host::AudioBuffer& b) { return b.SetPan(hundredths); });
}

int32_t DwrSoundBuffer::PercentToHundredths(int percent) {
  if (percent <= 0) return host::kVolumeSilent;
  if (percent >= 100) return host::kVolumeFull;
  // 50 percent gives 2000 * log10(0.5) = -602.06, cut to -602, about 6 dB down. Zero is handled
  // above because its logarithm is not finite.
  return static_cast<int32_t>(std::trunc(2000.0 * std::log10(percent * 0.01)));
}

int DwrSoundBuffer::SetVolume(int percent) {
  volume_ = PercentToHundredths(percent);
  return ForEachReadableBuffer([&](host::AudioBuffer& b) { return b.SetVolume(volume_); });
}

int DwrSoundBuffer::SetFrequency(uint32_t hz) {
  frequency_ = hz;
  return ForEachReadableBuffer([&](host::AudioBuffer& b) { return b.SetFrequency(hz); });
}

// The count includes buffer 0, so 1 means no duplicates. Every buffer is released and made anew
// from the kept PCM data, which cuts off what is playing. With nothing loaded the new count is
// kept but the answer is false, as Fill has no data.
bool DwrSoundBuffer::SetDuplicateCount(int count) {
  if (!DwrSoundHost()) return false;
  if (count == BufferCount()) return true;
  if (count <= 0) return false;
  ReleaseBuffers();
  buffers_.resize(static_cast<size_t>(count));
  pausedMarks_.assign(static_cast<size_t>(count), 0);
  nextBuffer_ = 0;
  return CreateBuffers() && Fill();
}

bool DwrSoundBuffer::DuplicateFrom(const DwrSoundBuffer& other) {
  host::AudioDevice* device = DwrSoundHost();
  format_ = other.format_;
  if (!device || buffers_.empty() || !other.Buffer(0)) return false;
  return device->DuplicateBuffer(other.buffers_[0], &buffers_[0]) == host::kAudioOk;
}
