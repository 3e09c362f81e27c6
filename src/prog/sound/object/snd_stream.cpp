/*
 * Puts a game volume on the stream's buffer and records it for the music fades.
 */
#include "prog/sound/object/snd_stream.h"

#include "prog/sound/object/snd_volume.h"

SndStream::~SndStream() { Close(); }

bool SndStream::CreateBuffer() { return CreateBufferWith(kFlags | host::kBufferSoftware); }

bool SndStream::SndStreamSetVolume(int volume) {
  if (!buffer_) return false;
  if (volume < 0) volume = 0;
  if (volume > 127) volume = 127;
  const int32_t value = SndVolumeHundredths(volume);
  uint32_t status = 0;
  if (buffer_->GetStatus(&status) != host::kAudioOk) return false;
  // The neighbouring value makes the second call a change; currentVolume moves only if that call
  // succeeds.
  buffer_->SetVolume(value == host::kVolumeSilent ? value + 1 : value - 1);
  if (buffer_->SetVolume(value) != host::kAudioOk) return false;
  music.currentVolume = volume;
  return true;
}
