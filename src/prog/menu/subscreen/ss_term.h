// The communicator screen: one scripted radio conversation between the player's face and the caller's,
// a voice stream with subtitles at fixed frames of the call's timeline, skippable entry by entry or as
// a whole. The call chosen by SsCommCall selects the operator package's timeline and subtitle bank and
// the conversation file's talking motions.
#pragma once

#include <cstdint>

#include "prog/menu/subscreen/ss_node.h"

class ModelObject;
struct SsContext;

enum : uint32_t { SS_COMM_CALL_COUNT = 24 };
// The call's code in "SS/cmn/ss_oc%s.dat" (null past the calls), its face set, its voice stream, and
// the operator package's timeline and subtitle slots.
const char* SsCommCallCode(uint32_t call);
int SsCommCallerOf(uint32_t call);
uint32_t SsCommTimelineSlot(uint32_t call);
uint32_t SsCommBankSlot(uint32_t call);
enum : int { SS_COMM_VOICE_BASE = 140 };

// One timeline entry (16 bytes): the start frame at byte 4, the subtitle message at 8 (-1 clears it),
// its duration at 12 (-1 ends the conversation).
struct SsCommEntry {
  int32_t start, message, duration;
};
enum : uint32_t { SS_COMM_ENTRY_SIZE = 16 };
// Entry i of a timeline of `length` bytes; an entry past its bytes reads as the end.
SsCommEntry SsCommEntryAt(const uint8_t* timeline, uint32_t length, uint32_t i);

// Reads "ss_term.dat", the stage's operator package and the call's conversation file at once; link 0
// the screen.
class SsCommLoader : public SsNode {
 public:
  SsCommLoader() : SsNode(1) {}
  int Enter(SsContext* context) override;
  int Run(SsContext* context) override;
};

// Flag word bits.
enum : uint32_t { SS_COMM_VOICE_STARTING = 0x8000000, SS_COMM_SKIP_MODE = 0x10000000 };

// Link 0 the closing node.
class SsCommScreen : public SsNode {
 public:
  SsCommScreen() : SsNode(1) {}
  int Enter(SsContext* context) override;
  int Leave(SsContext* context) override;
  int Run(SsContext* context) override;

  uint8_t ready = 0, started = 0, voiceBegun = 0;
  uint32_t flags = 0;
  int32_t voice = -1;
  uint32_t index = 0;
  int32_t frame = 0;
  int32_t countdown = 0;    // the subtitle's
  int32_t startCountdown = 0;
  int32_t subtitle = -1;
  int32_t lastAnswer = 255;
  const uint8_t* timeline = nullptr;
  uint32_t timelineLength = 0;
  ModelObject* faces[2] = {};

 private:
  bool Step(SsContext* context);
  bool Play(SsContext* context, const SsCommEntry& entry);
  void Answers();
  void Talk(SsContext* context);
};

// The files the loader read, for the screen: "ss_term.dat", the operator package and the
// conversation file (a null pointer and size 0 for one that could not be read).
struct SsCommFiles {
  const uint8_t* term = nullptr;
  uint32_t termSize = 0;
  const uint8_t* op = nullptr;
  uint32_t opSize = 0;
  const uint8_t* talk = nullptr;
  uint32_t talkSize = 0;
};
extern SsCommFiles g_SsCommFiles;
