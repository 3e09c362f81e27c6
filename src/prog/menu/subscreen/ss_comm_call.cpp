/*
 * Plays one call from its ringing until the sub-screen request has been served, waiting frame by
 * frame inside the caller's event. SsCommCall locks events, starts the ringing, and then either
 * fades to black or has the player take out the device, depending on the mode. A skip or a missing
 * device leaves out the sub-screen, but the cleanup still runs. The music handle, the device and
 * the call number are kept in g_SsContext, so only one call can be in progress at a time.
 */
#include "prog/menu/subscreen/ss_comm_call.h"

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/iface/pl_subscreen.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/weapon/base/weapon_base.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/unit_refs.h"

namespace {

MenuHost& H() { return MenuHostGet(); }

// Calls whose ringing is stream 51; the others ring with stream 3.
constexpr uint32_t kLongRings[] = {2, 4, 7, 9, 10, 14, 19};
enum : int { RING_LONG = 51, RING_SHORT = 3 };
enum : uint32_t { MUSIC_EVENT = 1, MUSIC_OPEN_PLAY = 3 };
enum : int { CALL_FADE_MODE = 1, FADE_WAIT = 60, FADE_FRAMES = 10, DEVICE_WAIT = 21 };
enum : int { TEXTURE_OVERLAY = 7, SET_OVERLAY = 40 };
// The device: a held object of kind 11 from the room-object pool's end with the player package's model.
enum : uint32_t { OBJ_KIND_HELD = 11, PL_SLOT_DEVICE_MODEL = 118, PL_SLOT_DEVICE_TEXTURES = 119 };
enum : int { HAND_DEVICE = 2, HAND_PREVIOUS = 99, DEVICE_JOINT = 16 };
constexpr char kDeviceModel[] = "XFile\\Obj\\obm\\obm2c00.pmd";
enum : int { CLEANUP_FRAMES_0 = 3, CLEANUP_FRAMES_1 = 10 };
constexpr uint32_t kFadeEndOff = FADE_MODE_END_OFF;

void Wait(int frames) { EvtWait(frames); }

// Reads the pad as it stands at this moment, so a waiting loop has to ask before each one-frame
// wait or it can miss a press.
bool Skipped() { return (g_PadWork.TRG & PADW_SKIP) != 0; }

// The device in the player's hand: bound to the player package's slots; null (nothing left) when it
// cannot be made or bound.
ModelObject* DeviceCreate() {
  const SystemWork& sw = *g_SystemWork;
  const ModuleSlot& slot = ReadPlayerSlot();
  // The size used below belongs to the slot's data, so the player's package must be that same
  // block; otherwise the lookups would measure against the wrong length.
  if (!sw.playerData || sw.playerData != slot.data) return nullptr;
  auto* device = static_cast<ModelObject*>(g_ObjPool.CreateFromEnd(OBJ_KIND_HELD));
  if (!device) return nullptr;
  uint32_t modelLength = 0, textureLength = 0;
  auto* model = const_cast<uint8_t*>(DataPackSlotSized(slot.data, slot.dataSize, PL_SLOT_DEVICE_MODEL, &modelLength));
  auto* textures =
      const_cast<uint8_t*>(DataPackSlotSized(slot.data, slot.dataSize, PL_SLOT_DEVICE_TEXTURES, &textureLength));
  // Only the model is required here; the texture pointer is passed on as found. On failure the
  // object goes back to the pool, so nothing is left behind.
  if (!model || !ModelSetData(device, model, modelLength, textures, textureLength)) {
    ObjRelease(&g_ObjPool, device);
    return nullptr;
  }
  // The device is attached and the hand changed only after the model is bound, so the failure
  // paths above have neither to undo.
  SsCommDeviceHold(device, g_PlayerUnit);
  device->SetPauseRun(1);
  PlRightHandSet(HAND_DEVICE);
  ModelPmdAttach(kDeviceModel, device, nullptr, MODEL_PMD_CLASS_ROOM);
  return device;
}

// Reached on every path, also without a device. The handle becomes -1 and the pointer null so that
// neither can be used again after release. Slots 0 and 1 start from opaque black before slot 2,
// which the fade mode left black, is stopped.
void SsCommCallCleanup(SsContext& c) {
  H().MusicStop(c.callMusic);
  c.callMusic = -1;
  if (c.deviceUnit) ObjRelease(&g_ObjPool, static_cast<ModelObject*>(c.deviceUnit));
  c.deviceUnit = nullptr;
  PlRightHandSet(HAND_PREVIOUS);
  PlCommEnd();
  H().FadeSet(0, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, CLEANUP_FRAMES_0, kFadeEndOff);
  H().FadeSet(1, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, CLEANUP_FRAMES_1, kFadeEndOff);
  H().FadeStop(2);
}

}  // namespace

void SsCommDeviceHold(ModelObject* device, ModelObject* holder) {
  const Vec4 offset{111.0f, -22.0f, 66.0f, 1.0f}, turn{-0.48869f, 0.31416f, -0.73304f, 0.0f};
  // WepAttach needs the weapon part of the object, so the device must really be a HeldWeapon; for
  // another type the dynamic_cast yields null.
  WepAttach(WepBase(dynamic_cast<HeldWeapon*>(device)), holder, DEVICE_JOINT, &offset, &turn);
}

// Call 7 is listed and gives 51; call 8 is not and gives 3, as does a number that belongs to no
// call.
int SsCommMusic(uint32_t call) {
  for (uint32_t n : kLongRings)
    if (n == call) return RING_LONG;
  return RING_SHORT;
}

void SsCommCall(uint32_t call, int mode, float x, float y, float z, float yaw) {
  SsContext& c = g_SsContext;
  SystemWork& sw = *g_SystemWork;
  // Outside the fade mode the call waits, without a time limit, until the player's current routine
  // is over.
  if (mode != CALL_FADE_MODE)
    while (!PlRoutineIdle()) Wait(1);
  // Paired with the unlock on the last line. The code between has no early return, and one added
  // there would leave the events locked.
  SceEventLock(0);
  sw.sysFlags |= SYS_FLAG_QUICK_DOOR;
  SsCommMarkHeard(call);
  SsCommSetLast(call);
  c.currentCall = call;
  c.deviceUnit = nullptr;
  c.callMusic = H().MusicPlay(MUSIC_EVENT, SsCommMusic(call), MUSIC_OPEN_PLAY);

  // Only x is tested: exactly 0 means that no placement was asked for, whatever y, z and yaw hold.
  const bool moved = x != 0.0f;
  float saved[4] = {};
  float savedYaw = 0.0f;
  bool request = true;
  if (mode == CALL_FADE_MODE) {
    sw.sysFlags &= ~SYS_FLAG_QUICK_DOOR;
    Wait(FADE_WAIT);
    H().FadeSet(2, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, FADE_FRAMES, 0);
    while (H().FadeRunning(2)) Wait(1);
    IdTexRelease(TEXTURE_OVERLAY);
    LayoutUnload(LAYOUT_ALL, SET_OVERLAY);
  } else {
    PlCommBegin();
    if (moved) {
      // Has to come before PlPlacementSet, which overwrites the placement that is put back when
      // the call ends.
      PlayerPlacementGet(saved, &savedYaw);
      const float to[4] = {x, y, z, 1.0f};
      PlPlacementSet(to, yaw);
    }
    PlCommMotionStart();
    Wait(1);
    sw.sysFlags &= ~SYS_FLAG_QUICK_DOOR;
    // Waits up to 21 frames before the device appears. A skip still waits out its own frame and
    // then ends the loop.
    for (int i = 0; i < DEVICE_WAIT && request; ++i) {
      if (Skipped()) request = false;
      Wait(1);
    }
    if (request) {
      c.deviceUnit = DeviceCreate();
      // A device that cannot be made counts as a skip: the sub-screen stays closed and the cleanup
      // follows.
      if (!c.deviceUnit) request = false;
    }
    while (request && PlMotionFrameGet() == 0) {
      if (Skipped()) request = false;
      Wait(1);
    }
  }
  // The fade mode always gets here with the request standing, since only the other branch can
  // withdraw it.
  if (request) {
    SsRequest(SS_REQUEST_COMM, 0);
    // Cleared after the request, so a delay set while requesting would not last; the wait then
    // gives the request a frame to be taken up before the cleanup.
    c.openDelay = 0;
    Wait(1);
  }
  SsCommCallCleanup(c);
  if (moved) PlPlacementSet(saved, savedYaw);
  sw.sysFlags &= ~SYS_FLAG_QUICK_DOOR;
  SceEventUnlock(0);
}
