// The on-screen display during play: the health dial of the player and the escort's gauge, the
// partner's follow-state icons, the equipped weapon's icon and rounds, the action-prompt icon and the
// countdown, all screen-layout elements (HudLayoutPort) driven by one static record.
#pragma once

#include <cstdint>

#include "prog/world/hud/countdown.h"
#include "prog/world/seam/world_menu_port.h"
#include "prog/world/seam/world_player_port.h"

// Layout sets and core data slots.
enum : int {
  HUD_SET_PROMPT = 32, HUD_SET_GAUGES = 33, HUD_SET_COUNTDOWN = 35, HUD_SET_AUX = 47, HUD_SET_WEAPON = 50,
  HUD_SET_WEAPON_FRAME = 52,
};
enum : int {
  HUD_SLOT_TEXTURES = 28, HUD_SLOT_GAUGES = 30, HUD_SLOT_PROMPT = 31, HUD_SLOT_COUNTDOWN = 32, HUD_SLOT_AUX = 36,
  HUD_SLOT_WEAPON = 37, HUD_SLOT_WEAPON_FRAME = 39,
};
enum : int { HUD_TEXTURE_TAG = 4, HUD_ICON_NONE = 255, HUD_ICON_TIMER = 128 };
enum : uint8_t { HUD_PARTNER_ESCORT = 3 };
enum : int { HUD_BAND_FINE = 0, HUD_BAND_CAUTION = 1, HUD_BAND_DANGER = 2 };

struct HudWork {
  uint8_t gaugeState = 0;
  float playerHp = 0;
  int8_t playerExtension = 0;
  float playerColours[2][4] = {};
  float escortHp = 0;
  int8_t escortExtension = 0;
  float escortColours[2][4] = {};
  uint8_t bandColours[2][3][4] = {};  // first then second colour of the fine, caution and danger bands
  int32_t weaponIcon = -1;
  Countdown countdown;
  uint8_t promptRequested = 0;
  uint8_t promptShown = 0;
  uint8_t optionByte = 0;
};
extern HudWork g_HudWork;

void HudInit(HudWork& hud);
void HudUpdate(HudWork& hud);
// 1 shows (loading when needed), 0 hides; any other mode answers mode - 1.
int HudShow(HudWork& hud, int mode);
// The game's HUD: 1 shows it (loading it first when needed), 0 hides it.
int HudShow(int mode);
int HudSetVisible(int mode);
void HudShowNow();
void HudShowStill();
void HudFade(int out);
// The HUD shown with its tracks playing from their start (HudFade(0)).
void HudShowAnimated();
// The overlay element (the countdown, element 16 of set 35) saved and hidden around a screen, and
// restored (CountdownSaveState and CountdownRestore on the HUD's one kept record).
void HudOverlaySave();
void HudOverlayRestore();
void HudLayoutReset();
int HudAuxLayout(int mode);
int HudEscortBand();
// The prompt kind whose icon the next update shows (0 none); the action prompts ask it.
void HudPromptRequest(uint8_t kind);

// The weapon part of the update for the equipped weapon and the object the player holds (null none):
// the rounds counter, the icon, and the timer gauge in the weapon frame.
void HudWeaponUpdate(HudWork& hud, const HudWeaponInfo& weapon, const PlHeldWeapon* held);

// The rules, exposed for their tests.
int HudWeaponIcon(int weaponClass);
bool HudCounterShown(int weaponClass, int subClass);
int HudPromptElement(int kind);

// The on-screen display: reset with the HUD layout set 33, re-initialised while that set is loaded.
void HudInit();
void HudReload();
void HudFirstFlagClear();
