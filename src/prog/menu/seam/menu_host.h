// What the menus and sub-screens ask of the rest of the game besides layouts and windows: menu sounds
// and music, fades, pad vibration, the lights of the screen models, the 2D sprite list, the item
// showcase, the HUD, the game's restart and load, the display mode, event replays and scene
// messages, and the chapter report viewer's screens. The game's form forwards to those services; tests
// bind one that records and answers as they script.
#pragma once

#include <cstdint>

class ModelObject;

class MenuHost {
 public:
  virtual ~MenuHost() = default;
  // ---- Sound (category 0, no position) and music ----
  virtual uint32_t Sound(int index) = 0;
  virtual bool SoundEnded(uint32_t handle) = 0;
  virtual void SoundStopCategory(int category) = 0;
  virtual int MusicPlay(int type, int index, uint32_t flags) = 0;
  virtual void MusicFadeOut(int handle) = 0;
  virtual void MusicStop(int handle) = 0;
  // ---- Fades ----
  virtual void FadeToBlack(int slot, int frames, uint32_t mode) = 0;
  virtual void FadeFromBlack(int slot, int frames, uint32_t mode) = 0;
  virtual void FadeSet(int slot, uint32_t from, uint32_t to, int frames, uint32_t mode) = 0;
  virtual void FadeStop(int slot) = 0;
  virtual bool FadeRunning(int slot) = 0;
  // ---- Pad ----
  virtual void Vibrate(int frames, int level) = 0;
  // ---- Lights ----
  virtual void* LightFromTable(const void* table, uint32_t length, int light) = 0;
  virtual void LightRelease(void* node) = 0;
  virtual void LightGroupOff(int group) = 0;
  virtual void LightUpdate() = 0;
  virtual void LightSelect(ModelObject* model) = 0;
  // ---- 2D sprites ----
  virtual void SpriteQuad(int slot, float x, float y, float width, float height) = 0;
  virtual void SpriteLoadPack(void* pack, uint32_t length) = 0;  // null releases every slot
  virtual void SpriteLoadFile(int slot, const char* name) = 0;
  // ---- The item showcase ----
  virtual void ShowcaseBegin(uint16_t item, ModelObject* model, int mode) = 0;
  virtual void ShowcaseFrame() = 0;
  virtual void ShowcaseDraw() = 0;
  virtual void ShowcaseEnd() = 0;
  virtual void ShowcaseParams(const uint8_t params[4]) = 0;
  // ---- HUD ----
  virtual void HudFade(int out) = 0;
  virtual void HudShowNow() = 0;
  virtual void HudShowAnimated() = 0;
  virtual void HudRebuild() = 0;  // HudInit and HudReload
  virtual void HudOverlaySave() = 0;
  virtual void HudOverlayRestore() = 0;
  // ---- A visit's frame: the HUD, the two screen layouts, the camera and the effects; screen models ----
  virtual void ScreenFrame() = 0;
  virtual void ModelDraw(ModelObject* model) = 0;
  // ---- The game ----
  virtual void RestartRoom() = 0;     // from the room-entry snapshot, counting no continue
  virtual bool LoadScreen() = 0;      // the memory card's load screen; true when a game was loaded
  virtual void DisplayMode(int width, int height) = 0;
  virtual void EventReplay(int row) = 0;
  virtual void SceneMessage(int message, uint32_t style, int answer, int x, int y) = 0;
  // ---- The chapter report viewer's screens: list 1 chosen, 2 left; replay and pages 1 done ----
  virtual int ReportList() = 0;
  virtual int ReportReplay() = 0;
  virtual int ReportPages() = 0;
};

MenuHost& MenuHostGet();
void MenuHostBind(MenuHost* host);
