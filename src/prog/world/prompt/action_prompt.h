// The action prompts: whatever offers the player an action registers a prompt for the current frame;
// once a frame, after the task pass, the list picks the one prompt that applies (the highest bucket,
// the latest registered first), shows its caption, asks the HUD for its icon and, when its button
// rule fires, runs its callback: directly, as an event task or as a trigger area's callback. The list
// is then emptied.
#pragma once

#include <cstdint>

using ActionPromptCallback = void (*)(void* target, int32_t user);

enum : int { PROMPT_ENTRIES = 8, PROMPT_BUCKETS = 16, PROMPT_CAPTION_MAX = 80, PROMPT_MESSAGE_BASE = 22 };

// Entry flags.
enum : uint32_t {
  PROMPT_WEAPON_OK = 0x1,     // kinds 1, 2, 4, 14: sets status flag 10, qualifies with the weapon ready
  PROMPT_ANY_STATE = 0x2,     // qualifies outside the action-ready states; kinds 1, 2, 14: fresh press
  PROMPT_EVENT_ATTR2 = 0x4,   // mode 1: event task attribute 2
  PROMPT_NO_CAPTION = 0x8,
  PROMPT_HELD = 0x10,         // kinds 1, 2, 14: fires while A is held
  PROMPT_CANCEL = 0x20,       // reached first: no prompt this frame
  PROMPT_EXCLUSIVE = 0x40,    // no other watched button held or pressed
  PROMPT_COLOUR7 = 0x80,
  PROMPT_COLOUR11 = 0x100,
};
// Dispatch modes.
enum : uint8_t { PROMPT_CALL = 0, PROMPT_EVENT = 1, PROMPT_AREA = 2 };

// The watched buttons of the 64-bit pad words.
enum : uint64_t {
  PROMPT_BUTTON_A = 0x100ull << 32,
  PROMPT_BUTTON_B = 0x400ull << 32,
  PROMPT_BUTTON_C = 0x200ull,
  PROMPT_BUTTON_D = 0x400000ull,
  PROMPT_BUTTON_E = 0x800000ull,
  PROMPT_BUTTONS = PROMPT_BUTTON_A | PROMPT_BUTTON_B | PROMPT_BUTTON_C | PROMPT_BUTTON_D | PROMPT_BUTTON_E,
};

// Status flags (numbered from the top bit of the first status word) and the other flags it reads.
enum : uint32_t {
  PROMPT_STATUS_WEAPON_PROMPT = 10,  // a weapon-ready prompt was registered or chosen
  PROMPT_STATUS_BLOCK = 11,
  PROMPT_STATUS_ACTION = 17,         // kinds 1, 2, 14 fire on it without flags 0x2 and 0x10
  PROMPT_GAME_FLAG_BLOCK = 23,
  PROMPT_STOP_FLAG_NO_CAPTION = 19,
};

struct ActionPromptEntry {
  ActionPromptCallback callback = nullptr;
  void* target = nullptr;
  uint8_t caption = 0;
  uint8_t bucket = 0;
  uint8_t mode = 0;
  uint8_t kind = 0;
  int32_t user = 0;
  uint32_t flags = 0;
};

struct ActionPromptList {
  uint8_t count = 0;
  uint8_t blocked = 0;  // game flag 23 at the last clearing
  uint8_t shown = 0;    // 1 when a prompt was chosen this frame
  ActionPromptEntry entries[PROMPT_ENTRIES];
};
extern ActionPromptList g_ActionPrompts;

// The dispatch reaches the scenario engine (the event tasks, the trigger areas) through WorldScenarioPort
// and asks the player whether he accepts a prompt through WorldPlayerPort.

void ActionPromptReset(ActionPromptList& list);
void ActionPromptAdd(ActionPromptList& list, int caption, int bucket, ActionPromptCallback callback, void* target,
                     uint32_t flags, int kind, int mode, int32_t user);
void ActionPromptUpdate(ActionPromptList& list);
// The game's list (g_ActionPrompts) reset at a room load and updated once a room frame.
void ActionPromptReset();
void ActionPromptUpdate();

// Whether a kind's button rule fires on the pad words (held, newly pressed).
bool ActionPromptFires(const ActionPromptEntry& entry, uint64_t on, uint64_t trg);
// The entry chosen by the last update (null when none).
const ActionPromptEntry* ActionPromptChosen();
