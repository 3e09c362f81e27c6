// Enemy type 0x2F, module "rel\em2f.rel": the lake beast, a huge creature of a lake room fought from the
// water's surface. It swims between the room's kind-2 marker points (four spots of its own when the
// room has none), surfaces and dives, roars, charges from far away, rams the lake boat (character 0x0F)
// that carries the player, shoves the floating props aside and grows spikes while it attacks. The
// placement byte (startKind) chooses its life: 0 waits, 1 lurks hidden until status flag 42 and then
// fights, 2 is the shore's trap that swallows the player.
//
// Every frame the move dispatcher clears bits 2 to 8 of the placement flag word and sets them again
// from the motion's key and the states: the boat reads them (EM2F_EVENT_*). The beast never enters its
// damage or die routine by itself; at 0 hit points it only records its kill.
//
// Its package: 3 and 4 the model data and textures (5 and 6 for variant 1), 7 the effect data (bank
// 39), motions 8 (approach, flinch, the charge's roar), 9 (wait, swim, lurk), 12 to 15 and 18 to 27 (the
// turns, dives, roars, rams, charge and swallow) with their key tables 28 to 32, 35 to 44, 50 and 51, 45
// the death, 46 to 48 the spike prop's model data, textures and motion, 49 the charge's rise.
//
// The states are em2f_states.cpp (em2f_states.h).
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/base/unit_ref.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_shape.h"

struct ModuleRecord;

enum : uint8_t {
  EM2F_WAIT = 0, EM2F_APPROACH = 1, EM2F_LURK = 2, EM2F_SWIM = 3, EM2F_VEER = 4, EM2F_DIVE = 5, EM2F_ROAR = 6,
  EM2F_RAM_A = 7, EM2F_RAM_B = 8, EM2F_CHARGE = 9, EM2F_TRAP = 10, EM2F_MOVE_STATES = 11,
};
// The damage routine's sub-states (the die routine's 0 is the death too).
enum : uint8_t { EM2F_FLINCH = 0, EM2F_DEATH = 1 };
// The placement byte (startKind).
enum : uint8_t { EM2F_START_WAIT = 0, EM2F_START_HIDDEN = 1, EM2F_START_TRAP = 2 };

// typeFlags (the status word). The frame's bits (0 to 3, 7, 8 and 10) are cleared at every step's
// start; bit 3 is the dispatchers' EM_TYPE_STATUS_DAMAGED.
enum : uint32_t {
  EM2F_FRAME_BITS = 0x58F,
  EM2F_UNDER_WATER = 0x10,
  EM2F_MIRRORED = 0x20,       // motions start mirrored (play flag 0x40); the veer turns the other way
  EM2F_HIT = 0x40,            // a hit was taken this frame
  EM2F_SPIKES_ALLOWED = 0x80,
  EM2F_WAKE_ALT = 0x100,      // the wake is effect 20, not 6
  EM2F_MUSIC_STOPPED = 0x200,
  EM2F_ROAR_LOOP = 0x400,
};
// The motion key's event bits the beast reads.
enum : uint8_t {
  EM2F_KEY_STRIKE = 0x1, EM2F_KEY_TURN = 0x2, EM2F_KEY_BITE = 0x4, EM2F_KEY_CLOSE = 0x8, EM2F_KEY_LOOPS = 0x10,
  EM2F_KEY_SPIKES = 0x20, EM2F_KEY_MIRROR = 0x40, EM2F_KEY_SLACK = 0x80,
};
// The event bits of the placement flag word (bits 2 to 8), as the boat reads them: its contact knocks
// the boat straight back (key bit 0), the rope slackens (key bit 7), the beast is close (key bit 3), the
// boat's step, the knock that throws the player, the view from above, the rope let go.
enum : uint32_t {
  EM2F_EVENT_BITS = 0x1FC,
  EM2F_EVENT_PUSH = 0x4,
  EM2F_EVENT_SLACK = 0x8,
  EM2F_EVENT_CLOSE = 0x10,
  EM2F_EVENT_STEP = 0x20,
  EM2F_EVENT_KNOCK = 0x40,
  EM2F_EVENT_TOP = 0x80,
  EM2F_EVENT_ROPE_OFF = 0x100,
};
// The status flags it reads: the trap's, the rams' and the fight's.
enum : uint32_t { EM2F_STAT_TRAP = 8, EM2F_STAT_RAMS = 41, EM2F_STAT_FIGHT = 42 };
// The boat's character id and the player routine bytes the beast writes (the boat rider's steps).
enum : uint8_t { EM2F_BOAT_ID = 0x0F, EM2F_PLAYER_RIDE = 15, EM2F_PLAYER_CAUGHT = 9, EM2F_PLAYER_STAND = 12 };
enum : int { EM2F_BANK = 39, EM2F_SPIKES = 6, EM2F_BUILT_IN_SPOTS = 4 };
// The marker points' kind of the spots; a spot's kind byte: surface, dive, attack.
enum : uint8_t { EM2F_SPOT_POINT = 2, EM2F_SPOT_SURFACE = 0, EM2F_SPOT_DIVE = 1, EM2F_SPOT_ATTACK = 2 };
extern const char EM2F_MODULE_FILE[];

class Em2f : public EmType {
 public:
  static constexpr uint8_t kType = 0x2F;
  void Move() override;

  float yawStep = 0.0f, yawStepAbs = 0.0f;  // toward the route point
  Vec4 routePoint{};
  Vec4 targetPoint{};
  Vec4 spot{};
  UnitRef<ModelObject> spikes[EM2F_SPIKES];
  float baseY = 0.0f;
  float depthOffset = 0.0f;
  float waterY = 0.0f;
  int32_t deepFxTimer = 0, crestFxTimer = 0, wakeFxTimer = 0;
  int32_t attacksLeft = 0;
  int32_t decisionDelay = 0;
  int32_t spotIndex = -1;
  int32_t loopTimerA = 0, loopTimerB = 0, roarTimer = 0;
  uint32_t loopSoundA = 0, loopSoundB = 0;
  int32_t spikeSoundTimer = 0;
  int32_t stateTimer = 0, stateTimer2 = 0;
  int32_t fadeCounter = 0;
  uint8_t fxGroup = 0;
  uint8_t prevSpotKind = 0, spotKind = 0;
  uint8_t hitDuringCharge = 0;
  uint8_t ramsOn = 0;
  uint8_t ramToggle = 0;
  HitShape shapes[7] = {};
  MotionData spikeMotion{};
  CamBlock camera{};
  Vec4 cameraEye{}, cameraTarget{};  // where the swallow's camera eases to
};

// The hit points a hit of the kind deals with the player at that squared distance: 1 for the light
// kinds, 1 or 3 (within 6000 or beyond) for kinds 7, 8 and 33, 100 for kind 21, 1000 for the rest.
int Em2fHitDamage(uint8_t kind, float playerDist2);
// The next kind-2 marker point after the current one (wrapping to the first), or a built-in spot with a
// drawn kind when the room has none; the spot's kind.
uint8_t Em2fNextSpot(Em2f* unit);
// The kind-2 point nearest the beast's heading whose way from the point before it runs within pi/4 of
// the heading, or a built-in spot.
void Em2fSpotAhead(Em2f* unit);
// The ripples, crest and wake near the surface, the deep effect below it.
void Em2fWaterEffects(Em2f* unit);
// While status flag 41 is set: ram A or B by the toggle (sub-state 7 or 8); whether it switched.
bool Em2fCheckRam(Em2f* unit);
// The spikes on joints 29 to 34 while key bit 5 and status bit 7 are both set, else detached and
// forgotten.
void Em2fSpikes(Em2f* unit);
// The floating props (room-object kind 28) within reach of joints 8, 3 and 25 are launched.
void Em2fShoveProps(Em2f* unit);
// The charge's emergence 100,000 from the player, deep below the surface, facing away.
void Em2fEmergeFar(Em2f* unit);
// The rams' places relative to the boat (nothing without a live one): behind the player and the
// boat, astern and abeam.
void Em2fPlaceBehindPair(Em2f* unit);
void Em2fPlaceAstern(Em2f* unit);
void Em2fPlaceAbeam(Em2f* unit);
// The swallow's camera eased toward its kept points, shaken, installed as the override.
void Em2fSwallowCamera(Em2f* unit);
void Em2fSetDeathSpot(Em2f* unit);
// Every effect of the beast's group ended (tagged with the beast: a group of 0 ends no other's).
void Em2fKillEffects(Em2f* unit);
// Effect n of the beast's bank in its group; sound n of its list at it (or at a point).
void Em2fEffect(Em2f* unit, int number);
uint32_t Em2fSound(Em2f* unit, int index, const Vec4* at = nullptr);
// The motion flags of the swim's family: looping, root motion, mirrored while status bit 5 is set.
uint32_t Em2fFlagsA(const Em2f* unit);
// The live lake boat (character 0x0F), null when there is none.
EnemyBase* Em2fBoat();
// The beast's body test the boat runs: nonzero with the contact when the sphere touches one of its active
// capsules; 0 for a unit that is no beast or has no hit points.
int Em2fBodyTest(EnemyBase* beast, const Vec4* point, float radius, Vec4* out);

Em2f* Em2fConstruct(void* slot);
int Em2fCreate(void* slot);
int Em2fProlog(int argument, ModuleRecord* record);
void Em2fRegister();
