/*
 * Starts a grab by working out for both units the turn still to make (linkYaw) and the ground
 * still to cover (linkSlide), then joins them and hands the victim a routine through the player
 * port. Later EmMoveWithLinked calls spend a share of both remainders, so the pair eases into
 * place instead of jumping.
 */
#include "prog/enemy/lib/em_link.h"

#include "prog/enemy/seam/em_player_port.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi = 3.1415927f;

// The joining common to both grabs: bodies in mode 1, previous positions, links both ways.
void Join(EnemyBase* a, EnemyBase* b) {
  HitBodySetMode(&a->body, 1);
  HitBodySetMode(&b->body, 1);
  // Starting linkPos at the present position makes the first EmMoveWithLinked find no movement to
  // carry over.
  a->linkPos = a->position;
  b->linkPos = b->position;
  a->linkedUnit.Set(b);
  b->linkedUnit.Set(a);
}

void SetSlide(EnemyBase* u, const Vec4& offset, float weight) {
  u->linkSlide = Vec4{offset.x, offset.y, offset.z, weight};
}

Vec4 Scaled(const Vec4& v, float s) { return Vec4{v.x * s, v.y * s, v.z * s, 1.0f}; }

// The offset turned about y by the yaw and added to the origin.
Vec4 Placed(const Vec4& origin, float yaw, float x, float y, float z) {
  const Vec4 local{x, y, z, 1.0f};
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  Vec4 t;
  VecRotateXYZ(&local, &turn, &t);
  return Vec4{origin.x + t.x, origin.y + t.y, origin.z + t.z, 1.0f};
}

}  // namespace

void EmCatchPlayer(EnemyBase* enemy, float angleOffset, int mode, float x, float y, float z, EmRoutine routine) {
  auto* player = static_cast<EnemyBase*>(g_PlayerUnit);
  if (!enemy || !player) return;
  enemy->linkYaw = MathAngleStep(enemy->rotation.y, MathYawTo(&enemy->position, &player->position), kPi);
  player->linkYaw = MathAngleStep(player->rotation.y,
                                  MathWrapAngle(MathYawTo(&player->position, &enemy->position) + angleOffset), kPi);
  const Vec4 p = Placed(player->position, player->rotation.y + player->linkYaw, x, y, z);
  // d is the enemy's way to its spot in the player's final facing. Moving the player by -d closes
  // the same gap: with d = (4, 0, 2), mode 2 slides the player (-2, 0, -1) and the enemy (2, 0,
  // 1).
  const Vec4 d{p.x - enemy->position.x, p.y - enemy->position.y, p.z - enemy->position.z, 1.0f};
  if (mode == EM_CATCH_VICTIM_SLIDES) {
    SetSlide(player, Scaled(d, -1.0f), -1.0f);
    SetSlide(enemy, Vec4{}, 0.0f);
  } else if (mode == EM_CATCH_BOTH_SLIDE) {
    SetSlide(player, Scaled(d, -0.5f), -0.5f);
    SetSlide(enemy, Scaled(d, 0.5f), 0.5f);
  } else {
    SetSlide(player, Vec4{}, 0.0f);
    SetSlide(enemy, d, 1.0f);
  }
  Join(enemy, player);
  player->dataBlock = enemy->dataBlock;
  EmPlayerPortGet().PlSetExtRoutine(enemy, routine);
}

void PartnerCatch(EnemyBase* enemy, EnemyBase* partner, float angleOffset, int mode, float x, float y, float z,
                  EmRoutine routine) {
  if (!enemy || !partner) return;
  enemy->linkYaw = MathAngleStep(enemy->rotation.y, MathYawTo(&enemy->position, &partner->position), kPi);
  partner->linkYaw = MathAngleStep(
      partner->rotation.y, MathWrapAngle(MathYawTo(&partner->position, &enemy->position) + angleOffset), kPi);
  const Vec4 p = Placed(enemy->position, enemy->rotation.y + enemy->linkYaw, x, y, z);
  // The spot is the partner's here, so the enemy closes the gap by moving b and the partner by
  // moving -b. The weights in w have the opposite signs to those in EmCatchPlayer.
  const Vec4 b{partner->position.x - p.x, partner->position.y - p.y, partner->position.z - p.z, 1.0f};
  if (mode == EM_CATCH_VICTIM_SLIDES) {
    SetSlide(partner, Scaled(b, -1.0f), 1.0f);
    SetSlide(enemy, Vec4{}, 0.0f);
  } else if (mode == EM_CATCH_BOTH_SLIDE) {
    SetSlide(partner, Scaled(b, -0.5f), 0.5f);
    SetSlide(enemy, Scaled(b, 0.5f), -0.5f);
  } else {
    SetSlide(partner, Vec4{}, 0.0f);
    SetSlide(enemy, b, -1.0f);
  }
  Join(enemy, partner);
  EmPlayerPortGet().PartnerSetExtRoutine(enemy, routine);
}

uint16_t EmMoveWithLinked(EnemyBase* unit, float turnRate, float slideRate) {
  if (EnemyBase* l = unit->linkedUnit.Get()) {
    // The linked unit stores linkPos at the end of its own call, so the difference holds what has
    // moved it since, not that call's slide and motion.
    unit->position.x += l->position.x - l->linkPos.x;
    unit->position.z += l->position.z - l->linkPos.z;
  }
  // With slideRate 0.25 a remaining 8 moves 2 and leaves 6, so the steps shrink; height is not
  // slid.
  const float m = slideRate * unit->linkSlide.x, n = slideRate * unit->linkSlide.z;
  unit->position.x += m, unit->position.z += n;
  unit->linkSlide.x -= m, unit->linkSlide.z -= n;
  unit->linkSlide.w = 1.0f;
  const float yaw = unit->rotation.y;
  // The motion step runs in the final facing; the saved yaw then comes back with only this frame's
  // share of the turn. That share leaves linkYaw, so yaw plus linkYaw keeps naming the same final
  // facing.
  unit->rotation.y = yaw + unit->linkYaw;
  const uint16_t result = MotUpdate(unit);
  const float turn = turnRate * unit->linkYaw;
  unit->rotation.y = MathWrapAngle(yaw + turn);
  unit->linkYaw -= turn;
  unit->CalcMatrix();
  unit->linkPos = unit->position;
  return result;
}

void EmRoutineMotionOnly(EnemyBase* unit) { MotUpdate(unit); }

void EmRunOwnRoutine(EnemyBase* unit) {
  if (unit->ownRoutine) unit->ownRoutine(unit);
}
