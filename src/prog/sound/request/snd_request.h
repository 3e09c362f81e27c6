// Sound-effect requests: a request by category and index becomes a play command for one of the loaded
// sound objects (a free duplicate voice when the sound already sounds), with volume, pan and pitch
// from its parameter record and from where its source stands; positional sounds are kept up to date
// frame by frame in the active table. Commands reach the device once per frame in SndFrameFlush.
#pragma once

#include <cstddef>
#include <cstdint>

class SndObject;

// Request flags: the internal ones say what to apply; the public ones (SndApplyToHandle) map onto them.
enum : uint32_t {
  SND_REQ_VOLUME = 0x100,
  SND_REQ_PAN = 0x800,
  SND_REQ_PITCH = 0x2000,
  SND_REQ_NORMAL = SND_REQ_VOLUME | SND_REQ_PAN | SND_REQ_PITCH,  // 0x2900
  SND_REQ_MARKED = SND_REQ_NORMAL | 0x68,                         // 0x2968
  SND_APPLY_VOLUME = 0x20,
  SND_APPLY_PAN = 0x40,
  SND_APPLY_PITCH = 0x80,
};

// A play command, also used to change a playing sound.
struct SndRequest {
  uint32_t flags = 0;
  uint8_t surround = 0;
  uint8_t priority = 0;
  uint8_t category = 0;
  uint8_t entry = 0;
  uint8_t flagsByte = 0;
  uint8_t extra = 0;
  int16_t volume = 0;
  int16_t pan = 0;
  int16_t pitch = 0;
  uint8_t exclusive = 0;
  uint8_t constants[2] = {127, 127};
  uint32_t handle = 0;
  SndObject* object = nullptr;
};

// Voice allocation: the handle of the object that will play, 0 when there is none.
uint32_t SndSePlay(SndRequest& request, int category, int subBankByte, int subBank);

uint32_t SndSeRequestSystem(int index, const float* position, int volume, int32_t flags, const uint32_t* tracked);
uint32_t SndSeRequestPlayer(int index, const float* position, int volume, int32_t flags, const uint32_t* tracked);
uint32_t SndSeRequestRoom(int index, const float* position, int volume, int32_t flags, const uint32_t* tracked);
uint32_t SndSeRequestFoot(int index, const float* position, int volume, int32_t flags);
uint32_t SndSeRequestEnemy(int index, const float* position, int enemyId, int volume, int32_t flags,
                           const uint32_t* tracked);

// 1 when the object exists and loops or streams.
int SndSeIsLooping(uint32_t handle);
// Volume 110 and pitch value - 200 cents on the playing object.
int SndSeSetVolumePitch(uint32_t handle, int value);
void SndApplyToHandle(uint32_t handle, const SndRequest& request);
void SndApplyRequest(const SndRequest& request);
// 1 mutes every active entry (volume 0, pitch -32,768 cents); 0 restores their volume and pitch.
void SndSeMuteAll(int on);
void SndSeMuteSwitch(int on);
void SndActiveUpdate();

// The exclusive sounds registered by category and sub-bank, released with the room lists.
void SndExclusiveClear();
uint32_t SndExclusiveHandle(uint32_t key);
// The next-frame commands.
size_t SndQueuedRequests();
void SndRequestQueueClear();

// Right after the previous frame is presented: the queued play commands and the music fades.
void SndFrameFlush();

// Before the task pass: tracked sounds, ambience fades, finished music entries.
void SndFrameUpdate();

// Every game sound effect stopped.
void SndStopGameSe();

// The active sound effects muted (volume 0) and back, around the option screen.
void SndSeMute();
void SndSeUnmute();

// Sound effects: a handle (0 none). The low byte of volumeAndFlags, as a signed byte, overrides the
// record's volumes when non-zero; a negative value follows the position as a live pointer. A tracked
// object (its flags word) is followed while it lives.
uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int32_t volumeAndFlags,
                      const uint32_t* trackedFlags);

// 1 when the sound has ended or no longer exists, 0 while it plays.
int SndSeIsPlaying(uint32_t handle);
int SndSeStop(uint32_t handle);

void SndSysPlay(int index);  // system sound n
