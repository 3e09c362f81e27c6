/*
 * Plays one entry of a sound list, either from static buffers or from the embedded stream, with
 * streamed_ choosing the path in each playback call. SndSetMode has to come after LoadFile,
 * because it opens the stream by the stored name and reworks the duplicates made there. Volume and
 * pan go through the laws in snd_volume on both paths.
 */
#include "prog/sound/object/snd_object.h"

#include <cmath>
#include <cstdio>

#include "console/sys_assert.h"
#include "dwr/files/dwr_path.h"
#include "prog/sound/object/snd_volume.h"

SndObject::~SndObject() {
  // The duplicates share this object's PCM data, so they go before the buffers are unloaded.
  duplicates_.clear();
  stream_.Close();
  Unload();
}

int SndObject::CreateBuffers() { return CreateBuffersWith(kFlags); }

bool SndObject::LoadFile(const std::string& path) {
  const bool ok = DwrSoundBuffer::LoadFile(path);
  if (!ok) {
    if (DwrStringToLower(path) == "ogg") SysLogPrint("ogg file read error: %s\n", path.c_str());
    // A file that is there but cannot be played is bad data, worth a line; a missing one is not.
    if (LastLoadRefused()) std::fprintf(stderr, "sound: %s\n", LastError().c_str());
  }
  // The name is kept and the duplicates are made even after a failed load, so SndSetMode can still
  // try the file as a stream.
  name_ = path;
  for (int i = 0; i < kLoadDuplicates; ++i) {
    auto duplicate = std::make_unique<SndObject>();
    if (Buffer(0)) duplicate->DuplicateFrom(*this);
    // SampleRate and the channel test in SetPan read format_, so it is copied even when there is
    // no buffer to share.
    duplicate->format_ = format_;
    duplicates_.push_back(std::move(duplicate));
  }
  return ok;
}

uint32_t SndObject::SampleRate() const {
  return streamed_ ? stream_.Format().samplesPerSec : format_.samplesPerSec;
}

bool SndObject::OpenStream(const std::string& name, int loopStart) {
  const bool ok = stream_.Open(name);
  stream_.SetLoop(1);
  stream_.SetLoopStart(static_cast<uint32_t>(loopStart));
  streamMode_ = loopStart;
  // Set even when the open fails, so later calls go to the stream and not to the buffers.
  streamed_ = true;
  return ok;
}

void SndObject::SndSetMode(int mode) {
  if (mode == kModeOneShot) return;
  if (mode == kModeLoop) {
    SetLoop(1);
    for (auto& d : duplicates_) d->SetLoop(1);
    return;
  }
  OpenStream(name_, mode);
  for (auto& d : duplicates_) {
    auto streamed = std::make_unique<SndObject>();
    streamed->name_ = name_;
    streamed->OpenStream(name_, mode);
    // The assignment destroys the old duplicate, so pointers taken earlier from Duplicate are no
    // longer valid.
    d = std::move(streamed);
  }
}

SndObject* SndObject::SndObjAddDuplicate() {
  auto duplicate = std::make_unique<SndObject>();
  duplicate->name_ = name_;
  if (streamed_) {
    duplicate->OpenStream(name_, streamMode_);
  } else {
    duplicate->DuplicateFrom(*this);
    duplicate->SetLoop(Loops() ? 1 : 0);
  }
  duplicates_.push_back(std::move(duplicate));
  return duplicates_.back().get();
}

int SndObject::Play() {
  if (streamed_) return stream_.Play() ? 1 : 0;
  if (BufferCount() == 0) return 0;
  // Repeated plays take the buffers in turn: with three buffers the order is 0, 1, 2, 0.
  if (nextBuffer_ >= BufferCount()) nextBuffer_ = 0;
  host::AudioBuffer* b = Buffer(nextBuffer_++);
  if (!b) return 0;
  played_ = true;
  b->SetCurrentPosition(0);
  int32_t r = b->Play(Loops());
  if (r == host::kAudioBufferLost) {
    if (!Restore()) return 0;
    r = b->Play(Loops());
  }
  return r == host::kAudioOk ? 1 : 0;
}

int SndObject::IsPlaying() {
  if (streamed_) return stream_.IsPlaying() ? 1 : 0;
  return DwrSoundBuffer::IsPlaying();
}

int SndObject::Stop() {
  played_ = false;
  if (streamed_) return stream_.Stop() ? 1 : 0;
  return DwrSoundBuffer::Stop();
}

int SndObject::SetVolume(int volume) {
  gameVolume_ = volume;
  if (streamed_) return stream_.SndStreamSetVolume(volume) ? 1 : 0;
  const int32_t value = volume >= 128 ? 0 : SndVolumeHundredths(volume);
  volume_ = value;
  return ForEachReadableBuffer([value](host::AudioBuffer& b) {
    // A neighbouring value goes first so that the final call is a change; at the silent floor the
    // step is up instead of down.
    b.SetVolume(value == host::kVolumeSilent ? value + 1 : value - 1);
    return b.SetVolume(value);
  });
}

int SndObject::SetPan(int32_t pan) {
  gamePan_ = pan;
  const int channels = streamed_ ? stream_.Format().channels : format_.channels;
  const int32_t d = SndPanHundredths(pan, channels);
  if (streamed_) return stream_.SetPan(d);
  pan_ = d;
  return ForEachReadableBuffer([d](host::AudioBuffer& b) {
    b.SetPan(d + 1);
    return b.SetPan(d);
  });
}

bool SndObject::SndObjSetPitch(int cents) {
  // At 44,100 Hz, 1200 cents give 88,200 and 100 cents give 46,722; a result that does not fit 32
  // bits becomes 0.
  const double hz = std::trunc(SampleRate() * std::pow(2.0, cents / 1200.0));
  const uint32_t frequency = hz > 0 && hz < 4294967296.0 ? static_cast<uint32_t>(hz) : 0;
  if (streamed_) {
    uint32_t status = 0;
    if (!stream_.Buffer() || stream_.Buffer()->GetStatus(&status) != host::kAudioOk) return false;
    return stream_.SetFrequency(frequency) != 0;
  }
  return SetFrequency(frequency) != 0;
}

void SndObject::SndObjStopAll() {
  Stop();
  for (auto& d : duplicates_) d->Stop();
}
