/*
 * Turns the surface row of a hit into effects and sounds and returns bits for what it asked for.
 * The normal becomes a rotation that faces the effects along the surface. Rows 0 and 1 use fixed
 * effect numbers, while row 2 and rows 4 to 7 look theirs up in the row's parameters by hit kind.
 */
#include "prog/effect/area/eff_hit.h"

#include <cmath>

#include "prog/effect/area/eff_area.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"

namespace {

constexpr uint32_t kRowPitchUp = 0x1;  // the row's lead word: pitch from the normal's horizontal length; sounds of rows 4 to 7
enum : int { ROW_ROOM = 0, ROW_DUST = 1, ROW_KEYED = 2, ROW_KEYED_FIRST = 4, ROW_KEYED_LAST = 7 };

int Spawn(const Vec4* at, const Vec4* rotation, int number) {
  EffSpawn(nullptr, -1, at, rotation, 0, number, 0, 0, nullptr, nullptr);
  return EFF_HIT_EFFECT;
}

int Sound(const Vec4* at, int index) {
  const float p[4] = {at->x, at->y, at->z, at->w};
  SndSeRequest(EFF_HIT_SOUND_CATEGORY, index, p, 0, 0, nullptr);
  return EFF_HIT_SOUND;
}

}  // namespace

int EffHitSurface(const Vec4* position, const Vec4* normal, int row, int hitKind) {
  const HitSurfaceRow* params = row >= 0 ? HitSysGetSlotParams(&HitSysEat, static_cast<uint32_t>(row)) : nullptr;
  const uint32_t lead = params ? params->lead : 0;
  const float flat = std::sqrt(normal->x * normal->x + normal->z * normal->z);
  // A floor normal (0, 1, 0) gives 0 with the row's bit and -pi/2 without it; a wall normal (1, 0,
  // 0) gives pi/2 and 0.
  const float pitch = (lead & kRowPitchUp) ? std::atan2(flat, normal->y) : -std::atan2(normal->y, flat);
  const Vec4 rotation{pitch, std::atan2(normal->x, normal->z), 0.0f, 0.0f};
  if (row == ROW_ROOM) {
    if (EffFloorIsWater(position, normal))
      return Spawn(position, nullptr, EFF_HIT_WATER_NUMBER) | Sound(position, EFF_HIT_SOUND_WATER);
    return Spawn(position, &rotation, EFF_HIT_DUST_NUMBER);
  }
  if (row == ROW_DUST) return Spawn(position, &rotation, EFF_HIT_DUST_NUMBER) | Spawn(position, &rotation, EFF_HIT_DUST2_NUMBER);
  const bool keyed = row == ROW_KEYED || (row >= ROW_KEYED_FIRST && row <= ROW_KEYED_LAST);
  if (!keyed || !params) return 0;
  int done = 0;
  int32_t bank = 0, number = 0;
  // Effect number 1 spawns nothing, just like the no-effect bank.
  if (HitRowGetEffect(params, static_cast<uint8_t>(hitKind), &bank, &number) && bank != HIT_ROW_NO_EFFECT_BANK &&
      number != 1) {
    EffSpawn(nullptr, -1, position, &rotation, bank, number, 0, 0, nullptr, nullptr);
    done |= EFF_HIT_EFFECT;
  }
  // The sound doesn't depend on a spawn, so a row without an effect can still be heard.
  if (row == ROW_KEYED || (lead & kRowPitchUp)) done |= Sound(position, EFF_HIT_SOUND_ROW);
  return done;
}
