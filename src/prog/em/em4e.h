// Enemy type 0x4E, module "rel\em4e.rel": a fixed emplacement of its own class (not a member of the
// common family). Sub-type 0 is a gun that fires bursts of shots, sub-type 1 a cannon that fires one
// shell at a time, which blasts where it ends. It never moves; it turns its turret (joint 4, yaw) and
// barrel (joint 5, pitch) toward the player, or toward a point a room script gives. Rooms drive it
// through the seven operations below (through the enemy code's type port).
//
// Its package: 3 and 4 the gun's model and textures, 5 and 6 the cannon's, 9 and 10 the effect data of
// banks 53 (the gun) and 54 (the cannon), 11 to 19 the motions (11 and 16 the aim, 12 and 17 the rest,
// 14 the burst, 15 its end, 19 the cannon's shot); the shell is the core package's debris model
// (entries 7 and 8).
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/base/unit_ref.h"
#include "prog/enemy/lib/em_damage.h"

struct ModuleRecord;

enum : uint8_t { EM4E_GUN = 0, EM4E_CANNON = 1 };
// Sub-states of main routine 1.
enum : uint8_t { EM4E_IDLE = 0, EM4E_FIRE = 1, EM4E_SCRIPT_MOTION = 2, EM4E_STATES = 3 };
// The placement flags the unit reads (a room sets them after the set-up cleared them).
enum : uint32_t { EM4E_AWAKE = 0x1, EM4E_UNBREAKABLE = 0x10, EM4E_AUTO_FIRE = 0x20 };
// scriptMotion: a package motion's number, none, or the room's motion kept in roomMotion.
enum : int { EM4E_GUN_BANK = 53, EM4E_CANNON_BANK = 54, EM4E_NO_MOTION = -1, EM4E_ROOM_MOTION = -2 };
enum : int { EM4E_GUN_SOUND = 9, EM4E_GUN_SOUND_B = 13 };
// The shell's end: the status bits it raises, the blast's kind and reach and the lift of its point.
enum : uint32_t { EM4E_STATUS1_SHELL_BLAST = 0x800000u };
enum : int { EM4E_BLAST_KIND = 18 };
constexpr float EM4E_BLAST_REACH = 5000.0f, EM4E_BLAST_LIFT = 800.0f;
extern const char EM4E_MODULE_FILE[];
extern const EmAttackParam EM4E_GUN_HIT;
extern const EmAttackParam EM4E_SHELL_HIT;

class Em4e : public EmType {
 public:
  static constexpr uint8_t kType = 0x4E;
  void Move() override;

  int16_t smokeThreshold = 0;
  int32_t scriptMotion = EM4E_NO_MOTION;
  MotionData roomMotion{};
  int32_t fireInterval = 150;
  int32_t aimFrames = 150;  // the low byte: the frames the idle state aims
  uint8_t shotNow = 0;
  uint8_t scriptTarget = 0;
  Vec4 targetPoint{};
  int32_t aimLeft = 0;
  float aimYawStep = 0.0f, aimPitchStep = 0.0f;
  float turretYaw = 0.0f, barrelPitch = 0.0f;
  UnitRef<ModelObject> shell;
  Vec4 shellLast{};
  uint32_t shellSound = 0, loopSound = 0, startSound = 0;
  uint8_t loopPlaying = 0;
  uint8_t startSoundDone = 0, stopStartOnWake = 0;
  int gunSound = EM4E_GUN_SOUND;
  uint8_t fireCounter = 0;
  uint8_t effectGroup = 0;
  uint16_t motionStatus = 0;  // this frame's motion step
  Vec4 home{};
  HitShape shapes[2];
};

// ---- The room's operations (nothing on a dying unit; most also nothing at 0 hit points) ----
// Killed at once (0 hit points, the kill recorded, main routine 3).
void Em4eKill(Em4e* unit);
// A motion block of the package played in sub-state 2 (-1: none stored).
void Em4ePlayMotion(Em4e* unit, int32_t motion);
// A room block's motion (bound by the room) played the same way; null stores none.
void Em4ePlayRoomMotion(Em4e* unit, const MotionData* motion);
// The fire interval and the aim frames; the next idle cycle fires without aiming.
void Em4eSetFireTiming(Em4e* unit, int32_t interval, int32_t aimFrames);
// Continuous fire (placement flag 0x20) with its motion and loop sound, and its end.
void Em4eStartAutoFire(Em4e* unit);
void Em4eStopAutoFire(Em4e* unit);
// The target: the point (null: the player); turned at once with 0 frames, else over the frames.
void Em4eAimOrder(Em4e* unit, const Vec4* point, int frames);
// The gun's shot sound: 13 with the flag, else 9 (the gun only).
void Em4eSetGunSound(Em4e* unit, int flag);

// ---- What the states use ----
// The point aimed at: the script's point, else the player's position raised by 1400.
Vec4 Em4eTarget(const Em4e* unit);
// One frame of aim tracking (the timed aim's steps while it runs, else the turret's limited turn; the
// barrel smoothed toward the target within its limits); the aim at once.
void Em4eTrack(Em4e* unit);
void Em4eAimNow(Em4e* unit);
// The barrel's limits: up (negative pitch) and down, by sub-type.
float Em4ePitchUp(const Em4e* unit);
float Em4ePitchDown(const Em4e* unit);
// The turret's largest turn a frame toward a target at the horizontal distance.
float Em4eTurnRate(float distance);
void Em4eGunShot(Em4e* unit);
void Em4eFireShell(Em4e* unit);
// The damage a hit of the kind deals (a tenth for kind 15, ten times for kind 13).
int Em4eHitDamage(const Em4e* unit, uint8_t kind, bool near);

Em4e* Em4eConstruct(void* slot);
int Em4eCreate(void* slot);
int Em4eProlog(int argument, ModuleRecord* record);
void Em4eRegister();
