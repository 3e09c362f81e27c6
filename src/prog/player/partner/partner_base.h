// PartnerBase: the class of every computer-controlled companion of the player, as far as the player
// and partner interface (iface/pl_iface.h) reads and writes it. The partner classes themselves (the
// escorted partner, her variants, the armed ally and the companion of player kind 2) derive from it
// and fill its virtual operations; until they are built the operations have least bodies
// (prog/player/pending.cpp). The interface reaches a partner only through PartnerOf, which answers
// null for a partner unit of any other class, so no field is ever written into a unit that lacks it.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/world/motion/motion_data.h"

// The partner's character id bytes.
enum : uint8_t {
  PARTNER_ID_NO_COMMANDS = 2,  // the companion of player kind 2 (or a variant that takes no commands)
  PARTNER_ID_ESCORTED = 3,     // the escorted partner, whatever id created her
  PARTNER_ID_ARMED_ALLY = 4,
};

// Mode word bits.
enum : uint16_t {
  PARTNER_MODE_FROZEN = 0x1,
  PARTNER_MODE_WAITING = 0x2,
  PARTNER_MODE_GO_TO = 0x8,
  PARTNER_MODE_WALK_ONLY = 0x10,
  PARTNER_MODE_ACTIVE = 0x40,
  PARTNER_MODE_COMMAND_FLAG = 0x80,
};
// Request word bits.
enum : uint16_t { PARTNER_REQUEST_ARRIVED = 0x40 };
// The partner's state bits (PartnerGetStateBits).
enum : uint32_t { PARTNER_STATE_WAITING = 0x40000000u };

constexpr float kPartnerNoPoint = 193.0f;  // a go-to yaw (or x) that means none

class PartnerBase : public EnemyBase {
 public:
  PartnerBase();
  // Stores the routine that main routine 4 runs (the escorted partner); the armed ally and the
  // companion of player kind 2 keep it in their own fields.
  virtual void SetExtRoutine(EmRoutine routine);
  // What a class restores after an external routine (the allies); nothing in the base.
  virtual void RestoreAfterExternal() {}
  virtual void SetFace(int expression);
  virtual void SetHands(int pose);

  uint16_t modeBits = 0;     // PARTNER_MODE_*
  uint16_t requestBits = 0;  // PARTNER_REQUEST_*
  Vec4 actionDestination{};  // the hiding place with its facing in w
  int32_t actionKind = 0;
  int32_t counters[2] = {};  // the first also carries the order to come out of a hiding place
  Vec4 waitPoint{};
  float waitYaw = 0.0f;
  EmRoutine partnerRoutine = nullptr;  // run in main routine 3 and sub-state 15
  EmRoutine damageOverride = nullptr;
  Vec4 goToPoint{kPartnerNoPoint, 0.0f, 0.0f, 1.0f};
  float goToYaw = kPartnerNoPoint;
  uint8_t waitCountdown = 0;
  MotionData dropMotion{};
  MotFrameTable dropTable{};
  uint32_t voiceHandle = 0;
  int32_t lookDelay = 0;
  EmRoutine extRoutine = nullptr;
};

// The partner pointer as a PartnerBase; null without a partner or for a unit of another class.
PartnerBase* PartnerOf(EnemyBase* unit);
PartnerBase* PartnerCurrent();
