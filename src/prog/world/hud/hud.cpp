/*
 * Draws the status display: health dials, the weapon icon with its round counter, a timer gauge, a
 * button prompt and the countdown. HudInit resets and loads the layout sets and seeds the values
 * in HudWork; HudUpdate then runs the parts in a fixed order and does nothing until the gauges set
 * is loaded. The dials and colours ease towards the game's values, while icons and prompts are
 * reloaded only when they differ from what HudWork remembers. The show and fade calls act on the
 * root element of the gauges set, and an overlay can put the countdown aside and bring it back.
 */
#include "prog/world/hud/hud.h"

#include <cmath>
#include <initializer_list>

#include "prog/render/idtex/idtex_keys.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/world/hud/hud_layout.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/seam/world_menu_port.h"
#include "prog/world/seam/world_player_port.h"
#include "prog/world/seam/world_scenario_port.h"

HudWork g_HudWork;

namespace {

// Elements of set 33.
enum : int {
  EL_ROOT = 0, EL_ESCORT_FRAME = 1, EL_ESCORT_EXTENSION = 2, EL_ESCORT_COLOUR = 3, EL_ESCORT_FIRST = 4,
  EL_ESCORT_SECOND = 5, EL_DIAL_FIRST = 7, EL_DIAL_SECOND = 8, EL_DIAL_THIRD = 9, EL_TENS = 10, EL_UNITS = 11,
  EL_BAND_DANGER = 15, EL_BAND_FINE = 17, EL_PLAYER_COLOUR = 18, EL_PLAYER_MARK_FIRST = 19, EL_HUNDREDS = 23,
  EL_ESCORT_MARK_FIRST = 24, EL_FOLLOW_FIRST = 26, EL_FOLLOW_LAST = 30, EL_WEAPON_PARENT = 48, EL_EMPTY_MARK = 63,
  EL_KIND_FIRST = 64, EL_KIND_LAST = 69, EL_PLAYER_EXTENSION = 254,
};
// Elements of set 52: the weapon frame, the timer gauge's stage marks (stages 2 to 4) and its three
// segments.
enum : int { EL_FRAME = 0, EL_TIMER_STAGE_FIRST = 17, EL_TIMER_SEGMENT_FIRST = 33, TIMER_SEGMENTS = 3 };
enum : int { DIGIT_BLANK = 13, PROMPT_ELEMENT_NEAR = 1, PROMPT_ELEMENT_FAR = 240 };
// The player's routine (main 0, sub-state 15) shows the icon of its own and no counter, but in two rooms.
enum : uint8_t { ROUTINE_OWN_ICON_MAIN = 0, ROUTINE_OWN_ICON_SUB = 15 };
enum : int { ROUTINE_ICON = 51 };
constexpr uint16_t kRoomsWithoutRoutineIcon[] = {0x333, 0x10E};
// The timer item in the equipped-item byte (SystemWork's first further equipment byte), and the held
// object's flags that give the gauge its stage.
enum : uint8_t { TIMER_ITEM = 46 };
constexpr int kEquippedItemByte = 0;  // of SystemWorkGame::equipment
enum : uint8_t { TIMER_STAGE4 = 0x4, TIMER_STAGE3 = 0x2, TIMER_STAGE2 = 0x10 };
enum : int { ESCORT_FINE_HP = 400, ESCORT_DANGER_HP = 200, NO_HUD_STAGE = 5 };
// Partner follow-state bits.
enum : uint32_t { FOLLOW_WAIT = 0x1, FOLLOW_HELD = 0x2, FOLLOW_EVENT = 0x8, FOLLOW_HIDING = 0x10, FOLLOW_SPECIAL = 0x24 };

HudLayoutPort& L() { return HudLayoutPortGet(); }
const SystemWorkGame& Game() { return g_SystemWork->game; }

bool EscortPresent() { return g_PartnerUnit && g_PartnerUnit->id == HUD_PARTNER_ESCORT; }

// The base maximum that scales the dial, not the current maximum, which an extension can raise
// above it.
int PlayerMax() { return Game().playerKind == 1 ? 600 : 1200; }

// Turns the maximum above the base into steps, with n steps for each full base. With n 20, base
// 1200 and a maximum of 1800 this gives 10.5, cut to 10.
int8_t Extension(int n, int base, int maxHp) {
  return static_cast<int8_t>(static_cast<int>(static_cast<float>(n) * static_cast<float>(maxHp - base) / base + 0.5f));
}

// Caution lights the first mark and danger the second; in the fine band both are off.
void Band(int band, int first) {
  L().Show(HUD_SET_GAUGES, first, band == HUD_BAND_CAUTION);
  L().Show(HUD_SET_GAUGES, first + 1, band == HUD_BAND_DANGER);
}

// Each call moves the pair a tenth of the way to the band's colour: from 100 towards 200 it goes
// to 110, then 119. The floats persist in HudWork, so small steps are not lost in rounding to
// bytes. Alpha is always sent as 255.
void Colour(float pair[2][4], const uint8_t (&target)[2][3][4], int band, int element) {
  uint8_t out[2][4];
  for (int k = 0; k < 2; ++k) {
    for (int c = 0; c < 4; ++c) {
      pair[k][c] = 0.9f * pair[k][c] + 0.1f * target[k][band][c];
      out[k][c] = static_cast<uint8_t>(std::lround(pair[k][c]));
    }
    out[k][3] = 255;
  }
  L().SetColours(HUD_SET_GAUGES, element, out);
  // The band elements lie in reverse order below EL_BAND_FINE, so the pattern switches at once
  // while the colour still eases.
  L().SetPattern(HUD_SET_GAUGES, element, L().Pattern(HUD_SET_GAUGES, EL_BAND_FINE - band));
}

void Gauges(HudWork& hud) {
  const SystemWorkGame& g = Game();
  const bool escort = EscortPresent();
  // The room number's high byte is the stage; on stage 5 the frame and colour stay off even with
  // the escort present.
  const bool frame = escort && (g.currentRoom >> 8) != NO_HUD_STAGE;
  L().Show(HUD_SET_GAUGES, EL_ESCORT_FRAME, frame);
  L().Show(HUD_SET_GAUGES, EL_ESCORT_COLOUR, frame);

  const int n = g.playerKind == 1 ? 5 : 20, base = g.playerKind == 1 ? 600 : 1200;
  hud.playerExtension = Extension(n, base, g.playerHpMax);
  hud.escortExtension = Extension(5, 600, g.partnerHpMax);
  // With 10 of 20 steps the player's part stands at -45 - 67.5 = -112.5 degrees; the full 20 steps
  // reach -180.
  L().SetRotation(HUD_SET_GAUGES, EL_PLAYER_EXTENSION, -45.0f - hud.playerExtension * 135.0f / n);
  L().SetRotation(HUD_SET_GAUGES, EL_ESCORT_EXTENSION, hud.escortExtension * 18.0f);

  // The displayed health closes a tenth of the gap each frame, so a sudden loss sweeps the dial
  // instead of jumping.
  hud.playerHp = 0.9f * hud.playerHp + 0.1f * g.playerHp;
  hud.escortHp = 0.9f * hud.escortHp + 0.1f * g.partnerHp;

  for (int e : {EL_DIAL_FIRST, EL_DIAL_SECOND, EL_DIAL_THIRD}) L().Show(HUD_SET_GAUGES, e, false);
  // f counts thirds of the base maximum, 400 health each or 200 for kind 1. Each segment covers
  // two of them at 45 degrees apiece, and the branches meet without a jump at 2 and 4. At 1200
  // health f is 3: the first segment is full at 90 and the second is at 45. The third is used
  // above 1600. A negative value shows no segment.
  const float f = hud.playerHp / (PlayerMax() / 3.0f);
  if (f > 4) {
    for (int e : {EL_DIAL_FIRST, EL_DIAL_SECOND, EL_DIAL_THIRD}) L().Show(HUD_SET_GAUGES, e, true);
    L().SetRotation(HUD_SET_GAUGES, EL_DIAL_FIRST, 90);
    L().SetRotation(HUD_SET_GAUGES, EL_DIAL_SECOND, 0);
    L().SetRotation(HUD_SET_GAUGES, EL_DIAL_THIRD, (f - 4) * -45);
  } else if (f > 2) {
    L().Show(HUD_SET_GAUGES, EL_DIAL_FIRST, true);
    L().Show(HUD_SET_GAUGES, EL_DIAL_SECOND, true);
    L().SetRotation(HUD_SET_GAUGES, EL_DIAL_FIRST, 90);
    L().SetRotation(HUD_SET_GAUGES, EL_DIAL_SECOND, 90 - (f - 2) * 45);
  } else if (f >= 0) {
    L().Show(HUD_SET_GAUGES, EL_DIAL_FIRST, true);
    L().SetRotation(HUD_SET_GAUGES, EL_DIAL_FIRST, 180 - f * 45);
  }

  L().Show(HUD_SET_GAUGES, EL_ESCORT_FIRST, false);
  L().Show(HUD_SET_GAUGES, EL_ESCORT_SECOND, false);
  // One unit is 200 health and turns 30 degrees, so the first segment covers up to 600. At 400
  // health e is 2 and the angle 148; at 1200 the second segment reaches -90.
  const float e = hud.escortHp * 0.005f;
  if (e > 3) {
    L().Show(HUD_SET_GAUGES, EL_ESCORT_FIRST, true);
    L().Show(HUD_SET_GAUGES, EL_ESCORT_SECOND, true);
    L().SetRotation(HUD_SET_GAUGES, EL_ESCORT_FIRST, 180);
    L().SetRotation(HUD_SET_GAUGES, EL_ESCORT_SECOND, (e - 3) * 30 - 180);
  } else if (e >= 0) {
    L().Show(HUD_SET_GAUGES, EL_ESCORT_FIRST, true);
    L().SetRotation(HUD_SET_GAUGES, EL_ESCORT_FIRST, e * 30 + 88);
  }

  const int playerBand = WorldPlayerPortGet().PlHealthClass(), escortBand = HudEscortBand();
  Colour(hud.playerColours, hud.bandColours, playerBand, EL_PLAYER_COLOUR);
  Colour(hud.escortColours, hud.bandColours, escortBand, EL_ESCORT_COLOUR);
  Band(playerBand, EL_PLAYER_MARK_FIRST);
  Band(escortBand, EL_ESCORT_MARK_FIRST);

  // The follow marks are cleared and chosen again each frame. The event mark excludes the others,
  // and waiting wins over held, but hiding and special can appear beside them. Either bit of
  // FOLLOW_SPECIAL is enough. A partner other than the escort gets no mark.
  if (g_PartnerUnit) {
    for (int i = EL_FOLLOW_FIRST; i <= EL_FOLLOW_LAST; ++i) L().Show(HUD_SET_GAUGES, i, false);
    if (escort) {
      const uint32_t s = WorldPlayerPortGet().PartnerGetFollowState();
      if (s & FOLLOW_EVENT) {
        L().Show(HUD_SET_GAUGES, 28, true);
      } else {
        if (s & FOLLOW_WAIT)
          L().Show(HUD_SET_GAUGES, 30, true);
        else if (s & FOLLOW_HELD)
          L().Show(HUD_SET_GAUGES, 26, true);
        if (s & FOLLOW_HIDING) L().Show(HUD_SET_GAUGES, 29, true);
        if (s & FOLLOW_SPECIAL) L().Show(HUD_SET_GAUGES, 27, true);
      }
    }
  }
}

// Languages 3 to 6 pick from the four entries and the rest use image 0. With {2, 1, 4, 3},
// language 5 gives 4.
int LanguageFrame(uint8_t language, const int (&frames)[4]) {
  return language >= 3 && language <= 6 ? frames[language - 3] : 0;
}

bool InOwnIconRoutine() {
  return g_PlayerUnit && g_PlayerUnit->routine[0] == ROUTINE_OWN_ICON_MAIN &&
         g_PlayerUnit->routine[1] == ROUTINE_OWN_ICON_SUB;
}

int RoutineIcon() {
  for (uint16_t room : kRoomsWithoutRoutineIcon)
    if (Game().currentRoom == room) return HUD_ICON_NONE;
  return ROUTINE_ICON;
}

// The flags are tested from the highest stage down, so the highest one set wins. A held object
// without a flag is stage 1, and 0 means there is nothing to time.
int TimerStage(const PlHeldWeapon* held) {
  if (!held) return 0;
  if (held->flags & TIMER_STAGE4) return 4;
  if (held->flags & TIMER_STAGE3) return 3;
  return held->flags & TIMER_STAGE2 ? 2 : 1;
}

// The share of a limit a timer has run; a limit of 0 counts as run.
float Run(float timer, float limit) { return limit > 0.0f ? timer / limit : 1.0f; }

// The timer gauge in the weapon frame: the stage mark and three segments turned from the two timers,
// each a quarter turn (the second timer's two halves the second and third segments).
void TimerGauge(const PlHeldWeapon* held) {
  const int stage = TimerStage(held);
  L().Show(HUD_SET_WEAPON_FRAME, EL_FRAME, true);
  // Stage 1 lights no mark, since the three marks belong to stages 2 to 4.
  for (int k = 0; k < 3; ++k) L().Show(HUD_SET_WEAPON_FRAME, EL_TIMER_STAGE_FIRST + k, stage == k + 2);
  for (int k = 0; k < TIMER_SEGMENTS; ++k) L().Show(HUD_SET_WEAPON_FRAME, EL_TIMER_SEGMENT_FIRST + k, stage != 0);
  if (stage == 0) return;
  const float t1 = static_cast<float>(held->timer[0]), limit1 = static_cast<float>(held->limit[0]);
  const float t2 = static_cast<float>(held->timer[1]), half2 = static_cast<float>(held->limit[1]) / 2.0f;
  auto turn = [](int segment, float degrees) {
    L().SetRotation(HUD_SET_WEAPON_FRAME, EL_TIMER_SEGMENT_FIRST + segment, degrees);
  };
  // The second timer matters only once the first has reached its limit. With limits 100 and 200, a
  // first timer of 25 puts the first segment at 157.5 degrees; with the first timer done and the
  // second at 150, the third segment stands at -45. A zero limit fails the comparison and goes on
  // to the next case, where Run avoids the division by zero.
  if (t1 < limit1) {
    turn(0, 180.0f - 90.0f * Run(t1, limit1));
  } else if (t2 < half2) {
    turn(0, 90.0f);
    turn(1, 90.0f - 90.0f * Run(t2, half2));
  } else {
    turn(0, 90.0f);
    turn(1, 0.0f);
    turn(2, -90.0f * Run(t2 - half2, half2));
  }
}

void Weapon(HudWork& hud) {
  PlHeldWeapon held;
  const bool holds = WorldPlayerPortGet().PlHeldWeaponGet(&held);
  HudWeaponUpdate(hud, WorldMenuPortGet().HudWeaponQuery(), holds ? &held : nullptr);
}

void LoadPromptBase() {
  L().Load(HUD_SLOT_PROMPT, PROMPT_ELEMENT_NEAR, HUD_SET_PROMPT);
  L().Load(HUD_SLOT_PROMPT, PROMPT_ELEMENT_FAR, HUD_SET_PROMPT);
}

void Prompt(HudWork& hud) {
  const uint8_t option = g_OptionWork->thirdByte;
  // The option byte is compared as well, so changing that setting rebuilds a prompt that is
  // already on screen.
  if (hud.promptRequested == hud.promptShown && option == hud.optionByte) return;
  // The unload clears the whole set, so the two base elements have to be loaded again even when no
  // prompt follows.
  L().Unload(HUD_LAYOUT_ALL, HUD_SET_PROMPT);
  LoadPromptBase();
  const int element = HudPromptElement(hud.promptRequested);
  if (hud.promptRequested != 0) {
    L().Load(HUD_SLOT_PROMPT, element, HUD_SET_PROMPT);
    const uint8_t language = g_OptionWork->language;
    // Each pair is a prompt element and the companion whose image depends on the language.
    // Elements outside the table have none.
    const int companions[][2] = {{5, 15}, {6, 16}, {13, 17}, {14, 18}, {22, 241}};
    for (const auto& c : companions) {
      if (c[0] != element) continue;
      L().SetImageFrame(HUD_SET_PROMPT, c[1], LanguageFrame(language, {2, 1, 4, 3}));
      // Two languages need the companion of element 14 shifted to the left; this comes right after
      // the fresh load.
      if (element == 14 && language == 5) L().MoveX(HUD_SET_PROMPT, c[1], -14);
      if (element == 14 && language == 6) L().MoveX(HUD_SET_PROMPT, c[1], -12);
    }
  }
  hud.promptShown = hud.promptRequested;
  hud.optionByte = option;
}

// The loaded layout itself supplies the band colours, so the gauges set must be loaded first. Band
// 0 reads EL_BAND_FINE and band 2 EL_BAND_DANGER.
void ReadBandColours(HudWork& hud) {
  for (int band = 0; band < 3; ++band) {
    uint8_t colours[2][4];
    L().GetColours(HUD_SET_GAUGES, EL_BAND_FINE - band, colours);
    for (int k = 0; k < 2; ++k)
      for (int c = 0; c < 4; ++c) hud.bandColours[k][band][c] = colours[k][c];
  }
}

}  // namespace

void HudWeaponUpdate(HudWork& hud, const HudWeaponInfo& w, const PlHeldWeapon* held) {
  const SystemWorkGame& g = Game();
  L().Show(HUD_SET_GAUGES, EL_EMPTY_MARK, false);
  // Units come first, matching the order of elements: 125 rounds give 5, 2, 1. Only the last three
  // digits of a larger count are shown.
  const int digits[3] = {w.rounds % 10, w.rounds / 10 % 10, w.rounds / 100 % 10};
  const int elements[3] = {EL_UNITS, EL_TENS, EL_HUNDREDS};
  for (int i = 0; i < 3; ++i) L().SetImageFrame(HUD_SET_GAUGES, elements[i], w.noCount ? DIGIT_BLANK : digits[i]);

  const bool ownIcon = InOwnIconRoutine();
  int icon = HudWeaponIcon(w.weaponClass);
  // The order decides: player kind 1 has no icon, but the routine's own icon replaces even that.
  if (g.playerKind == 1) icon = HUD_ICON_NONE;
  if (ownIcon) icon = RoutineIcon();
  if (icon != hud.weaponIcon) {
    hud.weaponIcon = icon;
    L().Unload(HUD_LAYOUT_ALL, HUD_SET_WEAPON);
    // The timer icon has no element in the weapon set because the weapon frame stands in for it.
    // The test for negative values covers class 0, which HudWeaponIcon maps to -1.
    if (icon != HUD_ICON_TIMER && icon != HUD_ICON_NONE && icon >= 0) {
      L().Load(HUD_SLOT_WEAPON, icon, HUD_SET_WEAPON);
      L().Attach(HUD_SET_WEAPON, icon, HUD_SET_GAUGES, EL_WEAPON_PARENT);
    }
  }
  const bool shown = g.playerKind != 1 && !ownIcon && HudCounterShown(w.weaponClass, w.subClass);
  // Out of ammo, the digits and the icon give way to one mark in the player's language; it was
  // hidden at the top, so it goes away once rounds return.
  if (shown && w.outOfAmmo) {
    for (int e : elements) L().Show(HUD_SET_GAUGES, e, false);
    L().Show(HUD_SET_GAUGES, EL_EMPTY_MARK, true);
    L().SetImageFrame(HUD_SET_GAUGES, EL_EMPTY_MARK, LanguageFrame(g_OptionWork->language, {3, 4, 1, 2}));
    L().Show(HUD_SET_WEAPON, icon, false);
  } else if (shown) {
    for (int e : elements) L().Show(HUD_SET_GAUGES, e, true);
    // Only the hundreds are dropped when 0, so 45 rounds show two digits and 5 rounds show 05.
    if (digits[2] == 0) L().Show(HUD_SET_GAUGES, EL_HUNDREDS, false);
    L().Show(HUD_SET_WEAPON, icon, true);
  } else {
    for (int e : elements) L().Show(HUD_SET_GAUGES, e, false);
  }
  if (icon == HUD_ICON_TIMER)
    TimerGauge(g.equipment[kEquippedItemByte] == TIMER_ITEM ? held : nullptr);
  else
    L().Show(HUD_SET_WEAPON_FRAME, EL_FRAME, false);
}

// Groups of weapon classes share one icon element. Class 0 and classes 49 to 255 map straight to
// the class less one, so 60 gives 59; the remaining classes have no icon.
int HudWeaponIcon(int c) {
  switch (c) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 11: case 12: case 15: case 17: return 49;
    case 7: case 8: case 33: return 55;
    case 9: case 10: case 29: return 54;
    case 13: return 56;
    case 14: return 57;
    case 16: return 52;
    case 19: case 22: case 23: return 50;
    case 21: return 51;
    case 25: case 31: case 32: return 58;
    case 28: case 48: return 59;
    case 46: return HUD_ICON_TIMER;
    default: break;
  }
  if (c == 0 || (c >= 49 && c <= 255)) return c - 1;
  return HUD_ICON_NONE;
}

bool HudCounterShown(int c, int sub) {
  if ((c >= 1 && c <= 12) || c == 14 || c == 15 || c == 17 || c == 19 || c == 22 || c == 23 || c == 25 || c == 28 ||
      c == 29 || c == 31 || c == 32 || c == 33 || c == 48)
    return true;
  // Class 13 has a counter only in its sub-class 2.
  return c == 13 && sub == 2;
}

// Kinds 0, 7 and 8 give element 0, as do numbers outside the table.
int HudPromptElement(int kind) {
  static constexpr int kElements[17] = {0, 20, 12, 3, 4, 7, 19, 0, 0, 10, 11, 6, 5, 2, 21, 22, 14};
  return kind >= 0 && kind < 17 ? kElements[kind] : 0;
}

// Uses the real health, not the eased value, so the band can change before the dial arrives: 400
// is fine, 399 and 200 are caution, 199 is danger.
int HudEscortBand() {
  const int hp = Game().partnerHp;
  if (hp >= ESCORT_FINE_HP) return HUD_BAND_FINE;
  return hp < ESCORT_DANGER_HP ? HUD_BAND_DANGER : HUD_BAND_CAUTION;
}

// Only records the wish; the layout changes when Prompt next runs in HudUpdate.
void HudPromptRequest(uint8_t kind) { g_HudWork.promptRequested = kind; }

void HudInit(HudWork& hud) {
  // The reset comes first because everything below loads into the layout system it clears.
  L().Reset();
  IdTexReset();
  IdTexLoadPackSlot(g_SystemWork->coreData, WorldScenarioPortGet().CoreDataSize(), HUD_SLOT_TEXTURES,
                    HUD_TEXTURE_TAG);
  IdTexLoadHudKeyIcons();
  L().Unload(HUD_LAYOUT_ALL, HUD_SET_AUX);

  LoadPromptBase();
  hud.promptRequested = hud.promptShown = 0;
  hud.optionByte = g_OptionWork->thirdByte;

  const SystemWorkGame& g = Game();
  L().Load(HUD_SLOT_GAUGES, HUD_LAYOUT_ALL, HUD_SET_GAUGES);
  // All six kind marks are hidden before one is shown; the bound of 5 keeps the index on elements
  // 64 to 69.
  for (int e = EL_KIND_FIRST; e <= EL_KIND_LAST; ++e) L().Show(HUD_SET_GAUGES, e, false);
  if (g.playerKind <= 5) L().Show(HUD_SET_GAUGES, EL_KIND_FIRST + g.playerKind, true);
  L().Show(HUD_SET_GAUGES, EL_ROOT, true);
  L().SetTracks(HUD_SET_GAUGES, EL_ROOT, HUD_TRACKS_ALL);
  // The eased values start at the real health, so the dials do not sweep up from old figures. The
  // band colours must be read before Gauges, which eases towards them.
  hud.playerHp = g.playerHp;
  hud.escortHp = g.partnerHp;
  ReadBandColours(hud);
  hud.gaugeState = 0;
  Gauges(hud);

  // -1 stands for an empty weapon set, so the next HudWeaponUpdate loads the first real icon.
  hud.weaponIcon = -1;
  L().Unload(HUD_LAYOUT_ALL, HUD_SET_WEAPON);
  L().Load(HUD_SLOT_WEAPON_FRAME, HUD_LAYOUT_ALL, HUD_SET_WEAPON_FRAME);
  L().Attach(HUD_SET_WEAPON_FRAME, 0, HUD_SET_GAUGES, EL_WEAPON_PARENT);
  L().Show(HUD_SET_WEAPON_FRAME, 0, false);

  CountdownLayoutInit(hud.countdown);
}

void HudUpdate(HudWork& hud) {
  // This also holds back the countdown, which does not step while the gauges set is missing.
  if (!L().IsLoaded(HUD_SET_GAUGES)) return;
  Gauges(hud);
  Weapon(hud);
  Prompt(hud);
  CountdownUpdate(hud.countdown);
}

// Mode 1 builds the whole display if it is not loaded yet and otherwise only shows the root. Mode
// 0 hides the root but keeps the sets loaded. Other modes do nothing and return the mode less one.
int HudShow(HudWork& hud, int mode) {
  if (mode == 1) {
    if (!L().IsLoaded(HUD_SET_GAUGES)) {
      HudInit(hud);
    } else {
      L().Show(HUD_SET_GAUGES, EL_ROOT, true);
      L().SetTracks(HUD_SET_GAUGES, EL_ROOT, HUD_TRACKS_ALL);
    }
    return 0;
  }
  if (mode == 0) {
    if (L().IsLoaded(HUD_SET_GAUGES)) {
      L().Show(HUD_SET_GAUGES, EL_ROOT, false);
      L().SetTracks(HUD_SET_GAUGES, EL_ROOT, 0);
    }
    return 0;
  }
  return mode - 1;
}

int HudSetVisible(int mode) {
  if (mode == 1) {
    // Unlike HudShow, this never loads the display; asking for it before HudInit has no effect.
    if (L().IsLoaded(HUD_SET_GAUGES)) HudShowNow();
    return 0;
  }
  if (mode == 0) return HudShow(g_HudWork, 0);
  return mode - 1;
}

void HudShowNow() {
  L().Show(HUD_SET_GAUGES, EL_ROOT, true);
  L().SetTracks(HUD_SET_GAUGES, EL_ROOT, HUD_TRACKS_ALL);
}

// Shows the root with its tracks stopped, where HudShowNow lets them run.
void HudShowStill() {
  L().Show(HUD_SET_GAUGES, EL_ROOT, true);
  L().SetTracks(HUD_SET_GAUGES, EL_ROOT, 0);
}

// With out at 1 the root's tracks are stopped and its frame set to the end time; other values run
// them from frame 0. The root is left shown in both cases.
void HudFade(int out) {
  L().Show(HUD_SET_GAUGES, EL_ROOT, true);
  if (out == 1) {
    L().SetTracks(HUD_SET_GAUGES, EL_ROOT, 0);
    L().SetFrame(HUD_SET_GAUGES, EL_ROOT, L().EndTime(HUD_SET_GAUGES, EL_ROOT));
  } else {
    L().SetTracks(HUD_SET_GAUGES, EL_ROOT, HUD_TRACKS_ALL);
    L().SetFrame(HUD_SET_GAUGES, EL_ROOT, 0);
  }
}

void HudShowAnimated() { HudFade(0); }

namespace {
CountdownSave g_overlaySave;
bool g_overlaySaved = false;
}  // namespace

// Call this once before each restore. Saving hides a running countdown, so a second save would
// record it as not shown and the restore would leave it hidden.
void HudOverlaySave() {
  CountdownSaveState(&g_overlaySave);
  g_overlaySaved = true;
}

// Only a held save is restored, once: a restore without one would put an empty countdown back.
void HudOverlayRestore() {
  if (!g_overlaySaved) return;
  g_overlaySaved = false;
  CountdownRestore(g_overlaySave);
}

void HudLayoutReset() { L().Reset(); }

int HudAuxLayout(int mode) {
  if (mode == 0) {
    L().Unload(HUD_LAYOUT_ALL, HUD_SET_AUX);
    return 0;
  }
  if (mode == 1) {
    // Asking again for a loaded set leaves it as it is, so its state is not started over.
    if (!L().IsLoaded(HUD_SET_AUX)) L().Load(HUD_SLOT_AUX, HUD_LAYOUT_ALL, HUD_SET_AUX);
    return 0;
  }
  return mode - 1;
}

// The game states' forms and the camera's.
void HudInit() { HudInit(g_HudWork); }
// Runs one ordinary frame step, so an extra call also eases the dials once more and takes a frame
// off a running countdown.
void HudReload() { HudUpdate(g_HudWork); }
void HudFirstFlagClear() { g_HudWork.gaugeState = 0; }
int HudShow(int mode) { return HudShow(g_HudWork, mode); }
