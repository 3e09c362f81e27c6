/*
 * Gathers the prompts registered during a frame and settles on at most one. ActionPromptAdd fills
 * the list, then ActionPromptUpdate scans it with Qualifies, passes the winner to Show and, if
 * ActionPromptFires agrees, to Dispatch. Each way out of the update goes through
 * ActionPromptReset, which also clears two status flags, so prompts and the action flag must be
 * set before the update that is to see them.
 */
#include "prog/world/prompt/action_prompt.h"

#include <algorithm>

#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/flags/game_flags.h"
#include "prog/world/hud/hud.h"
#include "prog/world/seam/world_menu_port.h"
#include "prog/world/seam/world_player_port.h"
#include "prog/world/seam/world_scenario_port.h"

ActionPromptList g_ActionPrompts;

namespace {

// Trigger areas as the scenario engine keeps them: the id byte and the trigger-kind byte.
enum : uint32_t { AREA_ENTRY_ID = 0, AREA_ENTRY_KIND = 1 };
enum : uint8_t { AREA_KIND_ONCE = 0x80 };
enum : uint32_t { PLAYER_WEAPON_READY = 0x10 };
enum : int { PROMPT_WINDOW = 1, PROMPT_STYLE = 1, PROMPT_FONT = 4, PROMPT_LAYOUT_SET = 32 };
enum : uint32_t { PROMPT_WINDOW_FLAGS_NEAR = 0x200F1, PROMPT_WINDOW_FLAGS = 0xF1 };

// Points into the list's entries. A reset only zeroes the count, so the entry stays readable until
// a later ActionPromptAdd overwrites its slot.
const ActionPromptEntry* g_chosen = nullptr;

bool WeaponKind(int kind) { return kind == 1 || kind == 2 || kind == 4 || kind == 14; }

// With the ready bit set, weapon kinds need PROMPT_WEAPON_OK; other kinds ignore that bit. The
// status flag raised here lasts until the reset that ends the same update.
bool Qualifies(const ActionPromptEntry& e) {
  if (g_SystemWork->game.playerHp <= 0) return false;
  if (!(e.flags & PROMPT_ANY_STATE) && !WorldPlayerPortGet().PlPromptAllowed()) return false;
  if (WeaponKind(e.kind) && (WorldPlayerPortGet().PlGetStatus() & PLAYER_WEAPON_READY)) {
    if (!(e.flags & PROMPT_WEAPON_OK)) return false;
    StatFlagSet(PROMPT_STATUS_WEAPON_PROMPT);
  }
  return true;
}

void Show(const ActionPromptEntry& e) {
  WorldMenuPortGet().MesSetStyle(PROMPT_WINDOW, PROMPT_STYLE);
  const bool near = e.kind == 1 || e.kind == 6 || e.kind == 12 || e.kind == 15 || e.kind == 16;
  const LayoutPlace place = WorldMenuPortGet().LayoutElementPlaceGet(PROMPT_LAYOUT_SET, near ? 1 : 240);
  const int colour = (e.flags & PROMPT_COLOUR7) ? 7 : (e.flags & PROMPT_COLOUR11) ? 11 : 0;
  const int16_t ex = static_cast<int16_t>(place.x), ey = static_cast<int16_t>(place.y);
  // Layout places count from the screen centre with y upward, and are scaled by 0.8 to a top-left
  // origin: (0, 0) gives x 256 and y 192, less half a glyph's height.
  const int x = static_cast<int>((ex + 320) * 0.8f);
  const int y = static_cast<int>((240 - ey) * 0.8f) - WorldMenuPortGet().MesGlyphHeight(PROMPT_STYLE) / 2;
  WorldMenuPortGet().MesWindowOpen(e.caption + PROMPT_MESSAGE_BASE, x, y,
                                   near ? PROMPT_WINDOW_FLAGS_NEAR : PROMPT_WINDOW_FLAGS, PROMPT_WINDOW, colour,
                                   PROMPT_FONT);
  HudPromptRequest(e.kind);
}

void Dispatch(const ActionPromptEntry& e) {
  switch (e.mode) {
    case PROMPT_CALL: e.callback(e.target, e.user); break;
    case PROMPT_EVENT:
      WorldScenarioPortGet().PromptEventStart(e.callback, e.target, (e.flags & PROMPT_EVENT_ATTR2) ? 2 : 1, e.bucket,
                                              e.user);
      break;
    case PROMPT_AREA: {
      // The target is read again after the callback, so it must outlive it. The once bit is tested
      // only then.
      const int id = WorldScenarioPortGet().PromptAreaId(e.target);
      WorldScenarioPortGet().AreaMarkTriggered(id);
      e.callback(e.target, e.user);
      if (WorldScenarioPortGet().PromptAreaTrigger(e.target) & AREA_KIND_ONCE) WorldScenarioPortGet().AreaEnable(id, 0);
      break;
    }
    default: break;
  }
}

}  // namespace

const ActionPromptEntry* ActionPromptChosen() { return g_chosen; }

void ActionPromptReset(ActionPromptList& list) {
  list.count = 0;
  StatFlagClear(PROMPT_STATUS_ACTION);
  StatFlagClear(PROMPT_STATUS_WEAPON_PROMPT);
  // Sampled for the next update: if the game flag drops in between, that update still shows
  // nothing, and its own reset takes the new value.
  list.blocked = GameFlagTest(PROMPT_GAME_FLAG_BLOCK) ? 1 : 0;
}

void ActionPromptAdd(ActionPromptList& list, int caption, int bucket, ActionPromptCallback callback, void* target,
                     uint32_t flags, int kind, int mode, int32_t user) {
  // A ninth registration is dropped, whatever its bucket.
  if (list.count >= PROMPT_ENTRIES) return;
  ActionPromptEntry& e = list.entries[list.count++];
  e.callback = callback;
  e.target = target;
  e.caption = static_cast<uint8_t>(std::clamp(caption, 0, int{PROMPT_CAPTION_MAX}));
  // The ordering list has 16 buckets; a bucket past them is taken as the last.
  e.bucket = static_cast<uint8_t>(std::clamp(bucket, 0, PROMPT_BUCKETS - 1));
  e.flags = flags;
  e.kind = static_cast<uint8_t>(kind);
  e.mode = static_cast<uint8_t>(mode);
  e.user = user;
  if (WeaponKind(e.kind) && (flags & PROMPT_WEAPON_OK)) StatFlagSet(PROMPT_STATUS_WEAPON_PROMPT);
}

bool ActionPromptFires(const ActionPromptEntry& e, uint64_t on, uint64_t trg) {
  on &= PROMPT_BUTTONS;
  trg &= PROMPT_BUTTONS;
  const bool exclusive = e.flags & PROMPT_EXCLUSIVE;
  const auto both = [](uint64_t word, uint64_t a, uint64_t b) { return (word & a) && (word & b); };
  switch (e.kind) {
    case 1: case 2: case 14: {
      const uint64_t others = PROMPT_BUTTONS & ~PROMPT_BUTTON_A;
      // Held is tested first, so it wins when PROMPT_ANY_STATE is set too. With neither, the
      // status flag stands in for button A.
      if (e.flags & PROMPT_HELD) return (on & PROMPT_BUTTON_A) && !(exclusive && (on & others));
      if (e.flags & PROMPT_ANY_STATE) return (trg & PROMPT_BUTTON_A) && !(exclusive && (trg & others));
      return StatFlagTest(PROMPT_STATUS_ACTION) && !(exclusive && (trg & others));
    }
    case 3:
      // Both must be down and at least one new: D held earlier and E pressed now fires, but not
      // again while both stay held. Exclusive objects only to the whole opposite pair, not to one
      // of its buttons.
      return both(on, PROMPT_BUTTON_D, PROMPT_BUTTON_E) && (trg & (PROMPT_BUTTON_D | PROMPT_BUTTON_E)) &&
             !(exclusive && both(on, PROMPT_BUTTON_A, PROMPT_BUTTON_B));
    case 4:
      return both(on, PROMPT_BUTTON_A, PROMPT_BUTTON_B) && (trg & (PROMPT_BUTTON_A | PROMPT_BUTTON_B)) &&
             !(exclusive && both(on, PROMPT_BUTTON_D, PROMPT_BUTTON_E));
    // Exclusive looks at held buttons here, so one pressed frames ago still blocks; the press
    // rules of kinds 1, 2 and 14 look only at new presses.
    case 5: return (trg & PROMPT_BUTTON_B) && !(exclusive && (on & (PROMPT_BUTTONS & ~PROMPT_BUTTON_B)));
    case 6: return (trg & PROMPT_BUTTON_C) && !(exclusive && (on & (PROMPT_BUTTONS & ~PROMPT_BUTTON_C)));
    default: return false;  // the prompt only shows
  }
}

void ActionPromptUpdate(ActionPromptList& list) {
  list.shown = 0;
  g_chosen = nullptr;
  HudPromptRequest(0);
  if (GameFlagTest(PROMPT_GAME_FLAG_BLOCK) || StatFlagTest(PROMPT_STATUS_BLOCK) || list.blocked == 1) {
    ActionPromptReset(list);
    return;
  }
  const ActionPromptEntry* chosen = nullptr;
  // Entries added with buckets 3, 5, 5 are tried third, second, first.
  for (int bucket = PROMPT_BUCKETS - 1; bucket >= 0 && !chosen; --bucket)
    for (int i = list.count - 1; i >= 0; --i) {
      const ActionPromptEntry& e = list.entries[i];
      if (e.bucket != bucket) continue;
      // Needs no qualifying, but counts only when reached: a qualifying entry in a higher bucket,
      // or added later in the same one, is chosen before it.
      if (e.flags & PROMPT_CANCEL) {
        ActionPromptReset(list);
        return;
      }
      if (Qualifies(e)) {
        chosen = &e;
        break;
      }
    }
  if (!chosen) {
    ActionPromptReset(list);
    return;
  }
  g_chosen = chosen;
  list.shown = 1;
  // Show also makes the HUD request, so skipping it drops the icon with the caption; the button
  // rule still applies.
  if (!SysFlag2Test(PROMPT_STOP_FLAG_NO_CAPTION) && !(chosen->flags & PROMPT_NO_CAPTION)) Show(*chosen);
  if (chosen->callback && ActionPromptFires(*chosen, g_PadWork.ON, g_PadWork.TRG)) Dispatch(*chosen);
  // Comes after the dispatch, so prompts a directly called callback adds to this list are
  // discarded.
  ActionPromptReset(list);
}

void ActionPromptReset() { ActionPromptReset(g_ActionPrompts); }
void ActionPromptUpdate() { ActionPromptUpdate(g_ActionPrompts); }
