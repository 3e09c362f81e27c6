// What the enemy framework and the common family call of subsystems built above or beside it: the
// player and partner, the room objects, the object enemies, the item areas and taken flags, the
// inventory, the sub-screens and the shot. The enemy folder may not include those folders, so the
// calls are declared here under the names their owners give them; until an owner is built, its least
// body sits in prog/enemy/pending.cpp.
//
// Every least body forwards to the installed stand-in when one is set (tests record the calls and
// answer the queries there); without one it does the least that lets an enemy run.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"

struct MotionData;
struct MotFrameTable;

// A block of a data package with the bytes from it to the package's end.
struct EmBlock {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  uint16_t entry = 0;  // the byte offset of its offset word in the package
  explicit operator bool() const { return data != nullptr; }
};

// ---- The player and the partner ------------------------------------------------------------------

// Defined by the player (prog/player): the player's damage reaction of a kind with its damage, stagger
// and direction (123.0: none); the player and the partner handed to a routine of an enemy or object
// (routine bytes (4, 0, 0, 0), a no-hit timer of 10, the linked unit). The family calls them through
// the stand-in (EmServiceStandInGet), whose own operations forward here, so tests can record them.
void PlDamage(EnemyBase* player, uint8_t kind, int damage, int unused, uint8_t stagger, float direction);
void PlSetExtRoutine(EnemyBase* unit, EmRoutine routine);
void PartnerSetExtRoutine(EnemyBase* unit, EmRoutine routine);
// The player's weapon-mode word (1 while the held weapon object is in its alternative mode).
uint32_t PlWeaponMode();
// Player kind 0 with system flag 0x20 clear holding item 254 (the inventory's count; the stand-in's own
// body, as the player has none of its own).
bool PlHasDamageCutItem();

// Defined by the player, for the victim routines: the release of an external routine (the player back
// to his normal state, the partner to her own routines); the weapons shown (mode 0) or hidden (mode 1);
// the player's own effects ended; a voice of the player; whether he may use a weapon action; his face
// animation.
void PlClearExtRoutine();
void PartnerClearExtRoutine();
void PlShowWeapon(int mode, int force);
void PlKillOwnEffects();
uint32_t PlPlayVoice(int n);
bool PlCanUseWeaponAction();
void PlSetFaceAnim(int n);
// Defined by the player, for the grab holds: the button-mash counter cleared, counted this frame, read.
void PlMashReset();
void PlMashCount();
int32_t PlMashGet();
// The player's hand poses (right, left; 1 and 99 the held weapon's own) and second head variant,
// through the stand-in to the player's port (em_player_port.h).
void PlSetHands(int right, int left);
void PlHeadVariantSecond(int n);

// ---- Room objects --------------------------------------------------------------------------------

// Defined by the room objects (prog/object); the family calls them through the stand-in, whose own
// operations forward here. A kind-18 bar from the blocks at the local offset with the rotation; the
// object follows part `part` of the unit (flag: without normalising its axes); a kind-22 prop carried
// by the owner on the holder's part, of the variant and the drawing-model choice; the prop's eleven
// motions (1 to 11).
ModelObject* ObjCreateDoorBar(const EmBlock& model, const EmBlock& texture, const Vec4* offset, const Vec4* rotation);
void ObjSetFollow(ModelObject* object, ModelObject* unit, int part, int flag);
ModelObject* ObjCreateEnemyProp(const EmBlock& model, const EmBlock& texture, EnemyBase* owner, ModelObject* holder,
                                int part, int variant, int modelChoice, const Vec4* position, const Vec4* rotation);
enum : uint32_t { OBJ_ENEMY_PROP_MOTIONS = 11 };
void ObjEnemyPropSetMotions(ModelObject* prop, const MotionData* const motions[OBJ_ENEMY_PROP_MOTIONS]);
// The prop's flag A, and its state set (the lying enemy's prop let go).
bool ObjEnemyPropFlagA(ModelObject* prop);
void ObjEnemyPropSetState(ModelObject* prop, int argument);
// Defined by the room objects (prog/object/props/obj_swing.cpp): a kind-29 swinging object of the
// blocks at the place (null: the origin, unturned), or null; held on one joint of its holder, or
// between two, at the offsets (keep: the holder's joint matrices used as they are); its chain (null:
// none), given as the solver's record or as the family's record below. The family reaches them
// through the stand-in (ObjCreateSwing with the owner's place; ObjSwingSetMotion as the chain and
// ObjSwingAttach with the record's owner).
ModelObject* ObjCreateSwing(const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation);
void ObjSwingAttach(ModelObject* object, ModelObject* holder, int joint, const Vec4* offset, int keep);
void ObjSwingAttachPair(ModelObject* object, ModelObject* holder, int jointA, const Vec4* offsetA, int jointB,
                        const Vec4* offsetB, int keep);
struct ChainDesc;
void ObjSwingSetChain(ModelObject* object, ChainDesc* chain);
// The chain record a swinging object hangs by (the object's own chain format): per joint its index,
// parent and child (255 none), optional weights and flags.
struct ObjSwingChain {
  uint32_t count = 0;
  const uint8_t* joints = nullptr;
  const uint8_t* parents = nullptr;
  const uint8_t* children = nullptr;
  const float* weights = nullptr;
  const uint8_t* flags = nullptr;
  uint32_t flagCount = 0;
  float lengthScale = 0.0f;
  float coefficientA = 0.0f;
  float coefficientB = 0.0f;
  ModelObject* owner = nullptr;  // the record's back pointer
};
// The family's record as the object's chain (its tables kept by the caller).
void ObjSwingSetChainRecord(ModelObject* object, const ObjSwingChain* record);
// Hangs the object from the record owner's joint with its chain.
void ObjSwingSetMotion(ModelObject* object, ObjSwingChain* chain, int joint, const Vec4* offset, int hold);
// The rooms where the common enemies wear their start effect.
bool RoomEnemyEffectOn(uint16_t room);
// Defined by the room objects (prog/object/rides): the first live room object of the kind (59 the ride
// cars, 62 the vehicle) that takes a dropped item at the position, with the resting point in the
// frame of its part and that part as the slot; null when none takes it. The family calls it through
// the stand-in.
ModelObject* ObjTakesDrop(uint8_t kind, const Vec4* position, Vec4* restingPoint, int* slot);

// ---- Object enemies ------------------------------------------------------------------------------

// Least body here: the Em60 object held at the holder's joint (nothing). The mounted gun of kind 0, 1
// or 2 is assembled from the room's set objects (prog/enemy/common/gun; null when one is missing).
void Em60Attach(ModelObject* object, ModelObject* holder, int joint);
// The mounted gun's operations are the gun's slots 5 to 16.
struct MountedGun {
  virtual ~MountedGun() = default;
  virtual void Pivot(Vec4* out) = 0;                    // 5
  virtual void Matrix(Mtx44* out, int mountFrame) = 0;  // 6: 1 the mount frame, 0 the barrel frame
  virtual float Yaw() = 0;                              // 7
  virtual float SweepBase() = 0;                        // 8
  virtual void AimLateral(float input) = 0;             // 9
  virtual void AimVertical(float input) = 0;            // 10
  virtual void Turn(float yawStep) = 0;                 // 11
  virtual void Sweep(float angle) = 0;                  // 12
  virtual void Hold() = 0;                              // 13
  virtual void Start() = 0;                             // 14
  virtual bool Hits(const Vec4* point) = 0;             // 15
  virtual bool FiresNow() = 0;                          // 16
};
MountedGun* MountedGunCreate(int kind);
// The held object thrown: lobbed with a velocity, an attack row of the family's blow table and a fall
// step, or launched straight with the velocity and the row; least: nothing.
void EmHeldObjectLob(ModelObject* object, const Vec4* velocity, int attackRow, float fallStep);
void EmHeldObjectLaunchStraight(ModelObject* object, const Vec4* velocity, int attackRow);
// The held object launched as a self-propelled shot of its owner with the velocity and the row.
void EmHeldObjectShootFrom(ModelObject* object, EnemyBase* owner, const Vec4* velocity, int attackRow);
// Defined by the hanging cabin (prog/object/rides): the moving one and its motion frame, its shake, its
// fall and the jolt motion. The family calls them through the stand-in.
ModelObject* ObjCabinFindMoving();
float ObjCabinMotionFrame(ModelObject* cabin);
void ObjCabinShake(ModelObject* cabin);
void ObjCabinShakeFall(ModelObject* cabin);
void ObjCabinFallMotion(ModelObject* cabin);
// The kind-20 turret (the room objects' mounted gun, through EmObjectPort): its fire request set and
// cleared, spent, reloaded (40 shots) and wrecked.
void ObjKind20SetFlag(ModelObject* turret);
void ObjKind20ClearFlag(ModelObject* turret);
bool ObjKind20IsSpent(ModelObject* turret);
void ObjKind20Reload(ModelObject* turret);
bool ObjKind20IsWrecked(ModelObject* turret);
// The lever chain an order unit holds, let go; least: nothing.
void EmLeverReleaseChain(ModelObject* unit);

// Defined by the object enemies (prog/objem); the family calls them through the stand-in, whose own
// operations forward here.
// The held object removed (drawing off, hit points 0, released in its vanishing state); an effect on
// it now, and the effect it shows when it tumbles.
void EmHeldObjectRemove(ModelObject* object);
void EmHeldObjectEffect(ModelObject* object, int bank, int number);
void EmHeldObjectSetStateEffect(ModelObject* object, int bank, int number);

// Doors (id 0x51): the state (in this order: destroyed 1, held 3, in use 1, barricaded 3, blocked by a
// toppler 2, locked 3, else free 0); the frame (the middle of the closed leaf, the closed yaw, the
// half-width); opened from a point (a bash, silent, forced to fall over), struck from a point (a
// blow, a kick or only a shake) and broken from a point.
enum : int { EM_DOOR_FREE = 0, EM_DOOR_GONE = 1, EM_DOOR_PROPPED = 2, EM_DOOR_LOCKED = 3 };
enum : int { EM_DOOR_STRIKE_BLOW = 0, EM_DOOR_STRIKE_KICK = 1, EM_DOOR_STRIKE_SHAKE = 2 };
int EmDoorGetState(EnemyBase* door);
void EmDoorGetFrame(EnemyBase* door, Vec4* position, float* yaw, float* halfWidth);
void EmDoorOpenFrom(EnemyBase* door, const Vec4* position, int bash, int silent, int forced);
void EmDoorStrike(EnemyBase* door, int mode, const Vec4* position, int silent);
void EmDoorBreak(EnemyBase* door, const Vec4* position);
// A usable door within the unit's reach (null: none), and the partner's use of it (she opens it as the
// player's companion does).
EnemyBase* EmDoorFindNear(const EnemyBase* unit);
void EmDoorPartnerUse(EnemyBase* door);
// Topplers (id 0x55): pushed from a point (a kind-1 toppler pushed from behind topples, any other
// push breaks it), shaken; whether no standing toppler's footprint reaches the point.
void EmTopplerPushFrom(EnemyBase* toppler, const Vec4* position);
void EmTopplerShake(EnemyBase* toppler);
bool EmPointClearOfTopplers(const Vec4* point);
// Vault panels (id 0x56): a blow that shakes the panel without breaking it (50 hit points, 25 with a
// toppler against it, never below 1). The family calls it through the stand-in (EmVaultPanelStrike).
void EmVaultPanelBang(EnemyBase* panel);
// The held object (id 0x52): made from a model and its textures at a position and rotation with a
// variant and a kind (its drawing model; null when the pool is full or the model is refused),
// attached to a joint of its holder (keeping the joint's scale), shown or hidden, launched with a
// velocity for a number of frames, hung on a swinging chain (gravity, damping, length) that collides
// with the anchor, its hold flags, a repeating effect and a repeating sound (category, index, the
// owner's id as sub-bank, the interval).
ModelObject* EmHeldObjectCreate(const EmBlock& model, const EmBlock& companion, const Vec4* position,
                                const Vec4* rotation, int variant, int kind);
void EmHeldObjectAttach(ModelObject* object, ModelObject* holder, int joint, int keepScale);
void EmHeldObjectShow(ModelObject* object, int show);
void EmHeldObjectLaunch(ModelObject* object, const Vec4* velocity, int frames);
void EmHeldObjectChain(ModelObject* object, ModelObject* anchor, float gravity, float damping, int length);
void EmHeldObjectSetFlags(ModelObject* object, uint32_t flags);
void EmHeldObjectEffectLoop(ModelObject* object, int bank, int number);
void EmHeldObjectSoundRecord(ModelObject* object, int category, int number, ModelObject* owner, int interval);
// Units of ids 0x25 and 0x3B: whether a 0x25 unit is free and idle, takes a holder at a joint, throws
// it off and resets; a 0x3B unit's link (least: none free, nothing happens).
bool Em25IsFree(EnemyBase* unit);
bool Em25IsIdle(EnemyBase* unit);
void Em25Attach(EnemyBase* unit, EnemyBase* holder, int joint);
void Em25ThrowOff(EnemyBase* unit, int flag);
void Em25Reset(EnemyBase* unit);
void Em3BLink(EnemyBase* unit, EnemyBase* holder);
// Room objects: a kind-19 ladder's use from below (0) or the top (1) and its reservation; the
// kind-62 railing's test of a point; the kind-53 ready query; a prop detached or dropped; a body part
// thrown from a data block with its four parameters, and its flags byte and third parameter (-1 leaves
// one unchanged). The room objects answer through EmObjectPort (em_object_port.h).
bool ObjLadderUsable(ModelObject* ladder, int fromTop);
void ObjLadderReserve(ModelObject* ladder, int fromTop, EnemyBase* user);
void ObjLadderRelease(ModelObject* ladder);
bool ObjRailingTest(ModelObject* railing, const Vec4* point);
bool ObjKind53Ready(ModelObject* object);
// The head prop's release: at once, or falling on its own (the room objects').
void ObjDetach(ModelObject* prop);
void ObjEnemyPropFall(ModelObject* prop);
// Defined by the room objects: a carried prop thrown off with a velocity in one of its scatter modes.
void ObjScatter(ModelObject* prop, const Vec4* velocity, int mode);
// The guard object (Em60) scattered, with a direction (null none) and a speed; least: nothing.
void Em60Scatter(EnemyBase* object, const Vec4* direction, float speed);
ModelObject* ObjCreateBodyPart(const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation,
                               const Vec4* velocity, const float parameters[4]);
void ObjBodyPartSetParams(ModelObject* part, int flags, int parameter3);

// ---- The shot's place ----------------------------------------------------------------------------

// Where the last shot was fired (the weapons mark status word 2 with it and record the place in the
// system work); false before any shot.
bool WepLastShotPoint(Vec4* out);

// ---- Item areas, taken flags and the carried-item display -----------------------------------------

// A pickup area for a dropped item, recorded in the dropped-item table.
void AreaDropItem(const Vec4* position, int item, int count, int kind, int value, ModelObject* attach, int slot);  // the areas' own
// The item's taken flags (a global and a per-room number, 0 none): test, set both (the taken flag and
// the second flag). The item areas' own.
bool ItemTakenTest(int globalFlag, int roomFlag);
void ItemTakenSet(int globalFlag, int roomFlag);
// The item areas' taken flags by their two numbers (the first and the second flag) and their pseudo
// item ids (1 with the item and count that result), as the scenario declares them; its header cannot
// be included beside AreaDropItem above.
int AreaItemTestTaken(int flag, int roomBit);
void AreaItemMarkTaken(int flag, int roomBit);
void AreaItemMarkFlag2(int flag, int roomBit);
int AreaItemResolveId(int id, int* outId, int* outCount, const Vec4* position, const Vec4* rotation);
// The item areas' unit-drop pairs: a carried item's dropped-item record taken (or renewed) and paired
// with its unit, and the pair with its record cleared.
int AreaItemDropRecord(ModelObject* unit, const Vec4* position, int item, int count, int display, int record);
void AreaItemForget(const ModelObject* unit);
// The carried-item registration of a character: its item kept in a unit-drop pair of the item areas,
// so that a persistent item survives a room change; released before the item is dropped.
void CarriedItemRegister(ModelObject* unit, const Vec4* position, int item, int count, int kind);
void CarriedItemRelease(ModelObject* unit);

// ---- The inventory and the sub-screens ------------------------------------------------------------

// The ammunition total (carried plus loaded in carried weapons). The carried count of an item is the
// inventory's ItemCount, which the family asks through the stand-in (EmServiceStandIn::ItemCount).
int ItemAmmoTotal(int id);
// The fixed item a drop id of 4099 to 4101 gives the player kind (the item areas' pseudo ids); false
// when refused.
bool ItemDropFixed(int id, uint8_t playerKind, int* item, int* count);
// Nonzero when the sub-screen request was accepted (flag 0x10 the shop).
enum : uint32_t { SS_REQUEST_SHOP = 0x10 };
int SsRequest(uint32_t flags, int mode);  // the menus' own (the family calls it through the stand-in)

// ---- The shot ------------------------------------------------------------------------------------

enum : int { WEP_SHOT_NO_IMPACT = 0x1, WEP_SHOT_NOT_COUNTED = 0x2, WEP_SHOT_SPREAD = 0x4 };
// Defined by the player (prog/player/weapon): one ray or blast shot of a damage kind from its shooter
// (null for none); the number of characters the target search found. The family calls it through the
// stand-in too.
int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach);
// Defined by the player too: hits of the kind posted on the characters within the reach of the point
// (at most `max`); the number hit.
int WepHitArea(const Vec4* point, int kind, float reach, int max);

// ---- Effects -------------------------------------------------------------------------------------

// Defined by the effects: a ray from the point along the direction.
void EffSpawnRay(const Vec4* origin, const Vec4* direction);

// ---- The carry's and the body link's calls --------------------------------------------------------

// The kind-22 prop let go toward the target and its strike-hit flag (the room objects' own); the
// id-0x25 unit's near attack (slot 12), far attack (slot 14), attack hit (slot 13) and whether the partner is nearer
// its owner than the player by more than 3000 (slot 24) (least: none, no hit, no). The screen filled
// with a colour (bytes r, g, b, a; the world's screen fill) and every effect of the room ended (the
// effects' own).
void ObjEnemyPropRelease(ModelObject* prop);
bool ObjEnemyPropFlagB(ModelObject* prop);
void Em25NearAttack(EnemyBase* unit);
void Em25FarAttack(EnemyBase* unit);
bool Em25AttackHit(EnemyBase* unit);
bool Em25PartnerNearer(EnemyBase* unit);
void EffKillAllRoom();
// Defined by the effects: every live instance, particle and effect object ended whatever its id, and
// status flag 58 cleared (the stand-in's EffKillAllRoom).
void EffKillEverything();

// ---- The stand-in --------------------------------------------------------------------------------

// The least bodies themselves, one operation each: every function above forwards to the installed
// stand-in, else to this class's own operations. Tests derive from it to record the calls and answer
// the queries.
class EmServiceStandIn {
 public:
  virtual ~EmServiceStandIn() = default;
  // The player's calls (and the shot): forwarded to the player's own functions.
  virtual void PlDamage(EnemyBase* player, uint8_t kind, int damage, int unused, uint8_t stagger, float direction);
  virtual void PlSetExtRoutine(EnemyBase* unit, EmRoutine routine);
  virtual void PartnerSetExtRoutine(EnemyBase* unit, EmRoutine routine);
  virtual bool PlHasDamageCutItem();
  virtual uint32_t PlWeaponMode();
  virtual ModelObject* ObjCreateDoorBar(const EmBlock& model, const EmBlock& texture, const Vec4* offset,
                                        const Vec4* rotation);
  virtual void ObjSetFollow(ModelObject* object, ModelObject* unit, int part, int flag);
  virtual ModelObject* ObjCreateEnemyProp(const EmBlock& model, const EmBlock& texture, EnemyBase* owner,
                                          ModelObject* holder, int part, int variant, int modelChoice,
                                          const Vec4* position, const Vec4* rotation);
  virtual void ObjEnemyPropSetMotions(ModelObject* prop, const MotionData* const motions[OBJ_ENEMY_PROP_MOTIONS]);
  virtual bool ObjEnemyPropFlagA(ModelObject* prop);
  virtual void ObjEnemyPropSetState(ModelObject* prop, int argument);
  virtual ModelObject* ObjCreateSwing(const EmBlock& model, const EmBlock& texture, ModelObject* owner);
  virtual void ObjSwingSetMotion(ModelObject* object, ObjSwingChain* chain, int joint, const Vec4* offset, int hold);
  virtual ModelObject* ObjTakesDrop(uint8_t kind, const Vec4* position, Vec4* restingPoint, int* slot);
  virtual void Em60Attach(ModelObject* object, ModelObject* holder, int joint);
  virtual void EmHeldObjectRemove(ModelObject* object);
  virtual void EmHeldObjectEffect(ModelObject* object, int bank, int number);
  virtual void EmHeldObjectSetStateEffect(ModelObject* object, int bank, int number);
  virtual MountedGun* MountedGunCreate(int kind);
  virtual void EmHeldObjectLob(ModelObject* object, const Vec4* velocity, int attackRow, float fallStep);
  virtual void EmHeldObjectLaunchStraight(ModelObject* object, const Vec4* velocity, int attackRow);
  virtual void EmHeldObjectShootFrom(ModelObject* object, EnemyBase* owner, const Vec4* velocity, int attackRow);
  virtual ModelObject* ObjCabinFindMoving();
  virtual float ObjCabinMotionFrame(ModelObject* cabin);
  virtual void ObjCabinShake(ModelObject* cabin);
  virtual void ObjCabinShakeFall(ModelObject* cabin);
  virtual void ObjCabinFallMotion(ModelObject* cabin);
  virtual void ObjKind20SetFlag(ModelObject* turret);
  virtual void ObjKind20ClearFlag(ModelObject* turret);
  virtual bool ObjKind20IsSpent(ModelObject* turret);
  virtual void ObjKind20Reload(ModelObject* turret);
  virtual bool ObjKind20IsWrecked(ModelObject* turret);
  virtual void EmLeverReleaseChain(ModelObject* unit);
  virtual void AreaDropItem(const Vec4* position, int item, int count, int kind, int value, ModelObject* attach,
                            int slot);
  virtual bool ItemTakenTest(int globalFlag, int roomFlag);
  virtual void ItemTakenSet(int globalFlag, int roomFlag);
  virtual void CarriedItemRegister(ModelObject* unit, const Vec4* position, int item, int count, int kind);
  virtual void CarriedItemRelease(ModelObject* unit);
  virtual int ItemCount(int id);
  virtual int ItemAmmoTotal(int id);
  virtual bool ItemDropFixed(int id, uint8_t playerKind, int* item, int* count);
  virtual int SsRequest(uint32_t flags, int mode);
  virtual int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach);
  // The victim routines' calls (the player's forwarded to his functions).
  virtual void PlClearExtRoutine();
  virtual void PartnerClearExtRoutine();
  virtual void PlShowWeapon(int mode, int force);
  virtual void PlKillOwnEffects();
  virtual uint32_t PlPlayVoice(int n);
  virtual bool PlCanUseWeaponAction();
  virtual void PlSetHands(int right, int left);
  virtual void PlHeadVariantSecond(int n);
  virtual int WepHitArea(const Vec4* point, int kind, float reach, int max);
  // Doors, topplers, the held object, units 0x25 and 0x3B, room objects and the shot's place.
  virtual int EmDoorGetState(EnemyBase* door);
  virtual void EmDoorGetFrame(EnemyBase* door, Vec4* position, float* yaw, float* halfWidth);
  virtual void EmDoorOpenFrom(EnemyBase* door, const Vec4* from);
  virtual void EmDoorStrike(EnemyBase* door, const Vec4* from);
  virtual void EmDoorBreak(EnemyBase* door, const Vec4* from);
  virtual void EmTopplerPushFrom(EnemyBase* prop, const Vec4* from);
  virtual void EmTopplerShake(EnemyBase* prop);
  virtual bool EmPointClearOfTopplers(const Vec4* point);
  virtual ModelObject* EmHeldObjectCreate(const EmBlock& model, const EmBlock& companion, const Vec4* offset,
                                          const Vec4* rotation, int flag, int kind);
  virtual void EmHeldObjectAttach(ModelObject* object, ModelObject* holder, int joint, int flag);
  virtual void EmHeldObjectShow(ModelObject* object, int show);
  virtual void EmHeldObjectLaunch(ModelObject* object, const Vec4* velocity, int frames);
  virtual void EmHeldObjectChain(ModelObject* object, ModelObject* anchor, float length, float stiffness, int weight);
  virtual void EmHeldObjectSetFlags(ModelObject* object, uint32_t flags);
  virtual void EmHeldObjectEffectLoop(ModelObject* object, int bank, int number);
  virtual void EmHeldObjectSoundRecord(ModelObject* object, int category, int number, ModelObject* owner, int parameter);
  virtual bool Em25IsFree(EnemyBase* unit);
  virtual bool Em25IsIdle(EnemyBase* unit);
  virtual void Em25Attach(EnemyBase* unit, EnemyBase* holder, int joint);
  virtual void Em25ThrowOff(EnemyBase* unit, int flag);
  virtual void Em25Reset(EnemyBase* unit);
  virtual void Em3BLink(EnemyBase* unit, EnemyBase* holder);
  virtual bool ObjLadderUsable(ModelObject* ladder, int fromTop);
  virtual void ObjLadderReserve(ModelObject* ladder, int fromTop, EnemyBase* user);
  virtual void ObjLadderRelease(ModelObject* ladder);
  virtual bool ObjRailingTest(ModelObject* railing, const Vec4* point);
  virtual bool ObjKind53Ready(ModelObject* object);
  virtual ModelObject* ObjCreateBodyPart(const EmBlock& model, const EmBlock& texture, const Vec4* position,
                                         const Vec4* rotation, const Vec4* velocity, const float parameters[4]);
  virtual void ObjBodyPartSetParams(ModelObject* part, int flags, int parameter3);
  virtual bool WepLastShotPoint(Vec4* out);
  // The noticing, order, obstacle and climbing states' calls. The held object's trail (bank, number,
  // joint, offset, count) and the lever chain of an order unit reset (least: nothing); a vault panel
  // struck (the panel's own EmVaultPanelBang); a kind-19 device's state word, variant (its sub-kind),
  // step count, and its motion set played (the device's own, through EmObjectPort).
  virtual void EmHeldObjectSetTrail(ModelObject* object, int bank, int number, int joint, const Vec4& offset,
                                    int count);
  virtual void EmLeverResetChain(ModelObject* unit);
  virtual void EmVaultPanelStrike(EnemyBase* panel);
  virtual int ObjDeviceGetState(ModelObject* device);
  virtual int ObjDeviceGetVariant(ModelObject* device);
  virtual int ObjDeviceGetSteps(ModelObject* device);
  virtual void ObjDevicePlay(ModelObject* device, int set);
  // The grab holds' and the throw-offs' calls (the player's and the room objects' forwarded).
  virtual void PlMashReset();
  virtual void PlMashCount();
  virtual int32_t PlMashGet();
  virtual void ObjScatter(ModelObject* prop, const Vec4* velocity, int mode);
  virtual void Em60Scatter(EnemyBase* object, const Vec4* direction, float speed);
  // The carry's and the body link's calls.
  virtual void ObjEnemyPropRelease(ModelObject* prop);
  virtual bool ObjEnemyPropFlagB(ModelObject* prop);
  virtual void Em25NearAttack(EnemyBase* unit);
  virtual void Em25FarAttack(EnemyBase* unit);
  virtual bool Em25AttackHit(EnemyBase* unit);
  virtual bool Em25PartnerNearer(EnemyBase* unit);
  virtual void ScreenFillSet(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  virtual void EffKillAllRoom();
};
// Installs the stand-in (null: the least bodies again), and the one in use.
void EmServiceStandInSet(EmServiceStandIn* standIn);
EmServiceStandIn& EmServiceStandInGet();
