// The road from the wish for a sub-screen to play resuming as it was: the request that blocks further
// requests until its visit has ended, the per-frame check that turns the two pause buttons into
// requests and starts the visit task, the visit task that saves the game's state, freezes the world
// (task level 0 suspended), lays out the sub-screen memory and hands over to the graph runner of the
// code module ss_main, and the visit end that the runner hands back to, which reloads what the screens
// overwrote, applies a changed weapon or costume and restores everything.
#pragma once

#include <cstdint>

// Status flags (StatFlagTest's numbering) of the requests and visits.
enum : uint32_t {
  SS_STAT_MAY_OPEN = 6,            // sub-screens may open
  SS_STAT_COMM_RENDER = 9,         // the communicator's render mode is set
  SS_STAT_MENU_OPEN = 13,          // a visit holds the sub-screen memory
  SS_STAT_AREA_CAMERA = 21,        // an area-camera override runs
  SS_STAT_NO_VISIT = 23,           // cleared while a visit runs
  SS_STAT_EVENT_CAMERA = 25,       // an event camera runs
  SS_STAT_SYSTEM_PAUSE = 35,
  SS_STAT_EVENT_LIGHTS = 37,
  SS_STAT_NO_WEAPON_CHANGE = 42,
  SS_STAT_WORLD_HELD = 62,         // the visit holds the stop flags
  SS_STAT_REQUEST_PENDING = 69,
  SS_STAT_NO_MAP = 74,             // the map button opens nothing
};
enum : int { SS_VISIT_TASK_LEVEL = 1 };

// A request: false (nothing changed) while another is pending. Event mode (mode bit 0) takes the scene
// play lock; otherwise the game flags are saved, set to all ones and the pad locked, and mode bit 1 is
// added while status flag 42 is set.
int SsRequest(uint32_t flags, int mode);
// Withdraws a request whose visit could not start.
void SsRequestEnd();
// A pickup script's request of the case screen (4) or the file screen (0x40) with the item and count
// in the context; false while another request is pending. Then SsPickupResult answers -1 while the
// request is pending and its visit has not answered, else the result byte (the case screen's 1 when
// the item was placed); a withdrawn request answers 0.
bool SsPickupRequest(uint32_t flags, uint16_t item, uint16_t count);
int SsPickupResult();

// Per frame from the room state.
void SsFrameCheck();
// The visit task (task level 1), and the visit end the graph runner hands the task back to a frame
// after its loop (SsVisitHandBack); both run on the visit task's stack.
[[noreturn]] void SsSessionTask(uint32_t argument);
[[noreturn]] void SsVisitEnd(uint32_t argument);
[[noreturn]] void SsVisitHandBack();
