/*
 * Carries the menus' requests to the sound, fade, pad, light, sprite, showcase, HUD and scenario
 * services, filling in the arguments that menus do not choose. Callers reach it through
 * MenuHostGet, which answers the bound host if there is one and otherwise the static ServiceHost.
 * Most methods make one call, while HudRebuild and ScreenFrame run several in a fixed order. The
 * only variable state kept here is the bound pointer.
 */
#include "prog/menu/seam/menu_host.h"

#include "prog/effect/data/eff_system.h"
#include "prog/effect/fade/fade.h"
#include "prog/effect/frame/display_mode.h"
#include "prog/effect/light/light_select.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/menu/layout/layout_mgr.h"
#include "prog/effect/light/light_manager.h"
#include "prog/menu/option/report_viewer.h"
#include "prog/menu/seam/menu_game_port.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/runtime/card/card.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_replay.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/showcase/showcase.h"
#include "prog/sound/list/snd_list.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/draw/model_draw.h"
#include "prog/world/hud/hud.h"
#include "prog/world/view/camera_view.h"

namespace {

enum : uint16_t { PAD_PORT_FIRST = 0x1 };
enum : int { MUSIC_FADE_TIME = 200, RETRY_FROM_OPTIONS = 1 };

class ServiceHost final : public MenuHost {
 public:
  uint32_t Sound(int index) override { return SndSeRequest(SND_CATEGORY_SYSTEM, index, nullptr, 0, 0, nullptr); }
  // Only the low byte of the answer counts and it must be exactly 1: 0x101 gives true, 0 and 2
  // give false.
  bool SoundEnded(uint32_t handle) override { return (SndSeIsPlaying(handle) & 0xFF) == 1; }
  void SoundStopCategory(int category) override { SndStopCategory(category); }
  int MusicPlay(int type, int index, uint32_t flags) override { return BgmPlay(type, index, flags, 0, 0); }
  void MusicFadeOut(int handle) override { BgmControl(handle, BGM_CONTROL_FADE, MUSIC_FADE_TIME, 0); }
  void MusicStop(int handle) override { BgmStop(handle); }
  void FadeToBlack(int slot, int frames, uint32_t mode) override { ::FadeToBlack(slot, frames, mode); }
  void FadeFromBlack(int slot, int frames, uint32_t mode) override { ::FadeFromBlack(slot, frames, mode); }
  void FadeSet(int slot, uint32_t from, uint32_t to, int frames, uint32_t mode) override {
    ::FadeSet(slot, from, to, frames, 0.0f, mode);
  }
  void FadeStop(int slot) override { ::FadeStop(slot); }
  // Bit 0 of the slot's flags is the running mark; screens poll this once per run instead of
  // blocking until a fade is over.
  bool FadeRunning(int slot) override { return (FadeSlotFlags(slot) & 0x1) != 0; }
  // The casts would turn a negative frame count or level into a huge unsigned number, so both must
  // be zero or more.
  void Vibrate(int frames, int level) override {
    PadVibrateConst(static_cast<uint32_t>(frames), static_cast<uint32_t>(level), 0, PAD_PORT_FIRST);
  }
  // The table travels with its length in one block. The result leaves as void* and LightRelease
  // casts it back to LightNode*, so only pointers obtained here belong there.
  void* LightFromTable(const void* table, uint32_t length, int light) override {
    return LightAddFromTable(LightTableBlock{static_cast<const uint8_t*>(table), length}, 0, light, 0);
  }
  void LightRelease(void* node) override { LightListRelease(static_cast<LightNode*>(node)); }
  void LightGroupOff(int group) override { LightGroupDisable(static_cast<uint32_t>(group)); }
  void LightUpdate() override { ::LightUpdate(); }
  void LightSelect(ModelObject* model) override { LightSelectForModel(model); }
  void SpriteQuad(int slot, float x, float y, float width, float height) override {
    Sprite2DQuad(static_cast<uint32_t>(slot), x, y, 0.0f, width, height);
  }
  void SpriteLoadPack(void* pack, uint32_t length) override { Sprite2DLoadTpl(pack, length); }
  void SpriteLoadFile(int slot, const char* name) override { Sprite2DLoadFile(slot, name); }
  void ShowcaseBegin(uint16_t item, ModelObject* model, int mode) override { ::ShowcaseBegin(item, model, mode); }
  void ShowcaseFrame() override { ::ShowcaseFrame(); }
  void ShowcaseDraw() override { ::ShowcaseDraw(); }
  void ShowcaseEnd() override { ::ShowcaseEnd(); }
  void ShowcaseParams(const uint8_t params[4]) override { ShowcaseSetParams(params[0], params[1], params[2], params[3]); }
  void HudFade(int out) override { ::HudFade(out); }
  void HudShowNow() override { ::HudShowNow(); }
  void HudShowAnimated() override { ::HudShowAnimated(); }
  void HudRebuild() override {
    HudInit();
    HudReload();
  }
  void HudOverlaySave() override { ::HudOverlaySave(); }
  void HudOverlayRestore() override { ::HudOverlayRestore(); }
  // Both layouts are updated before the camera and the effects, and drawn after them, the screen
  // layout ahead of the panel each time. Drawing a layout before its update would show the state
  // of the preceding frame. The main layout is not handled here.
  void ScreenFrame() override {
    HudReload();
    LayoutMgrUpdate(MENU_LAYOUT_SCREEN);
    LayoutMgrUpdate(MENU_LAYOUT_PANEL);
    CamUpdate();
    EffFrame();
    LayoutMgrDraw(MENU_LAYOUT_SCREEN);
    LayoutMgrDraw(MENU_LAYOUT_PANEL);
  }
  void ModelDraw(ModelObject* model) override { ModelDrawRegister(model); }
  // Goes through the port's current form, so a test's bound port receives the call, and with the
  // least form nothing restarts.
  void RestartRoom() override { MenuGamePortGet().GameContinue(RETRY_FROM_OPTIONS); }
  bool LoadScreen() override { return CardScreenStart() != 0; }
  void DisplayMode(int width, int height) override { SysSetDisplayMode(width, height); }
  void EventReplay(int row) override { EvtReplay(row); }
  void SceneMessage(int message, uint32_t style, int answer, int x, int y) override {
    ::SceMessage(message, style, answer, x, y);
  }
  int ReportList() override { return ReportViewerList(); }
  int ReportReplay() override { return ReportViewerReplay(); }
  int ReportPages() override { return ReportViewerPages(); }
};

ServiceHost g_services;
MenuHost* g_bound = nullptr;

}  // namespace

// The choice is made anew on each call, so a bind takes effect from the next one. A reference kept
// across a bind still names the earlier host, which is why callers should fetch it each time.
MenuHost& MenuHostGet() { return g_bound ? *g_bound : g_services; }
// Null brings the services' host back. The pointer is not owned, so a bound host must outlive its
// binding.
void MenuHostBind(MenuHost* host) { g_bound = host; }
