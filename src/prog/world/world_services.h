// What the world core's camera, areas and first-person views use of other subsystems, grouped by
// owner. The random numbers are the scenario engine's (prog/runtime/maths/random.h, which the world may
// not include); the screen layouts and message windows are the menu subsystem's (prog/menu/layout and
// mes); the effects' are built. The rest are defined by their owners: the player and partner, the
// character pool, the weapon package and the items.
#pragma once

#include <cstdint>

struct Vec4;
class ModelObject;

// ---- Player and partner ------------------------------------------------------------------------
// Player status bits (the player's routine bytes as bits; 0x20000 in an event). Defined in prog/player.
uint32_t PlGetStatus();
// Whether the player aims (the weapon-ready and knife states past their first steps).
bool PlIsAiming(const ModelObject* player);
// The aim value (the aim pitch as a fraction of a right angle) while aiming, else 0.0.
float PlAimValue();
// The weapon in use: 16 (the knife) in the knife state or while the knife button holds, else the
// equipped weapon id.
uint32_t PlEffectiveWeapon();
// The partner's state bits (0x20000000: she follows free); defined in prog/player.
uint32_t PartnerGetStateBits();
// The player's and the partner's operations that trigger areas and room scripts call.
// The player's traversal move to a point with a yaw and a jump kind.
void PlStartTraversal(const Vec4* point, float yaw, int kind);
// Sub-state 17 of the player's normal routine (the player action).
void PlEnterSubState17();
// True when the area-action button started the player's area action this frame.
bool PlTryAreaAction();
// The player's damage reaction: kind, damage, the heavy bit, the stagger value and the direction
// (123.0: none).
// The player unit's damage from a room's damage area (the player's PlDamage on its own unit).
void PlDamage(int kind, int damage, int heavy, int stagger, float direction);
// The player's left-hand pose (7 the traversal grip, 99 back to the pose before).
void PlSetLeftHand(int pose);
// The held weapon told that its ammunition or the weapon item changed.
void PlWeaponRebind();
// The side-spot check of the look target: 1 a free spot on the positive side, 2 on the negative, 0 none.
int PlSideSpotCheck();
// Kind 1 sends the partner to hide at the place (point and facing), 0 orders it to come out.
void PartnerHideAt(const Vec4* place, int kind);
// The escorted partner stands free for an order.
bool PartnerIsFree();
// The partner's reaction to a damage area: the damage with the direction (123.0: none), the heavy bit
// choosing the heavy reaction; nothing without a live partner. Defined in prog/player.
void PartnerDamage(int kind, int damage, int heavy, int stagger, float direction);

// ---- Character pool ----------------------------------------------------------------------------
// Whether a live character of the pool has state bit 0 (the alert set); defined by the pool.
bool EmPoolAnyStateBit0();
// The stored facing direction of a door character (id 0x51): its closed yaw's forward axis, false for a
// unit that is no door (defined by the object enemies).
bool EmDoorDirection(const ModelObject* door, Vec4* out);
// True with the character's explicit chain-movement vector while bit 0 of its chain-override byte is
// set (its swinging chains follow that vector, not the model's movement); false for a unit that is no
// character. Defined by the enemy framework.
bool EmChainMovement(const ModelObject* unit, Vec4* movement);

// ---- Scenario: random numbers and the weapon package ---------------------------------------------
// A random float in [0, 1) and in [-1, 1).
float MathRandF();
float MathRandSF();
// Slot n of the loaded weapon data package, checked against its size (null when absent), with the
// bytes from it to the package's end. Defined by the player (prog/player/weapon).
const uint8_t* WeaponDataSlot(uint32_t slot, uint32_t* length = nullptr);

// The room's live set object n (0 to 249), or null; least body null.
ModelObject* SetObjGet(int n);
// The room data file's collision-mesh table (its header word at +20), checked against the file, with
// the bytes from it to the file's end; null when the room has none.
const uint8_t* RoomHitMeshTable(uint32_t* length);

// ---- Effects and screen filters ----------------------------------------------------------------
// True with the height of a water surface below the point; least body false.
bool EffWaterHeight(const Vec4* point, float* height);
// Starts an effect of registered effect data (bank, number) with its id, group and tag; least body
// nothing.
void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
              uint32_t effectId, uint32_t group, const void* tag, const void* block);
// The first free effect id (0 none), and the live effects of an id, group and tag (0 or null: any)
// killed; least bodies 0 and nothing.
uint32_t EffIdAlloc();
void EffKill(uint32_t effectId, uint32_t group, const void* tag);
// Arms the lightning filter (screen filter type 2) with a value, level, count and state.
void LightningSet(int value, float level, int count, int state);

// ---- Screen layouts and message windows ----------------------------------------------------------
// Elements by (set, element id); an element that is not loaded takes and answers nothing (zeros).
struct LayoutPlace {
  float x, y;
  float extra[2];  // the two further position values
};
LayoutPlace LayoutElementPlaceGet(int set, int element);
void LayoutElementPlaceSet(int set, int element, const LayoutPlace& place);
// Sets the style flag (0x02) and the style byte.
void LayoutElementStyleSet(int set, int element, int style);
void LayoutElementRotationSet(int set, int element, float x, float y, float z);  // degrees
// Drops animation track n (0 to 5) of the element.
void LayoutElementTrackDrop(int set, int element, int track);
void LayoutElementScrollSet(int set, int element, float first, float second);
void LayoutElementScaleSet(int set, int element, float x, float y);
void LayoutElementSizeGet(int set, int element, float* width, float* height);
void LayoutElementSizeSet(int set, int element, float width, float height);
float LayoutElementReference(int set, int element);
uint8_t LayoutElementAlpha(int set, int element);
// The first (0) or second (1) track frame counter.
uint16_t LayoutElementTrackFrame(int set, int element, int which);
void LayoutElementTrackFrameSet(int set, int element, int which, uint16_t frame);
void MesSetStyle(int window, int style);
void MesSetCharSize(int window, int width, int height);
// The signed glyph-height byte of a text style.
int8_t MesGlyphHeight(int style);
// The message colour (four bytes r, g, b, a).
void MesColourGet(uint8_t rgba[4]);
void MesColourSet(const uint8_t rgba[4]);

// The HUD (prog/world/hud/hud.h): 1 shows it (loading it first when needed), 0 hides it.
int HudShow(int mode);

// The layout state the HUD reads and writes; an element that is not loaded takes and answers
// nothing (zeros, not loaded, hidden).
bool LayoutIsLoaded(int set);
bool LayoutElementShown(int set, int element);
void LayoutElementTracksSet(int set, int element, uint8_t bits);  // the low four bits
uint8_t LayoutElementTracks(int set, int element);
int LayoutElementEndTime(int set, int element);  // the last key time of the element's last track
void LayoutElementImageFrameSet(int set, int element, int frame);
void LayoutElementColoursGet(int set, int element, uint8_t colours[2][4]);
void LayoutElementColoursSet(int set, int element, const uint8_t colours[2][4]);
int LayoutElementPatternGet(int set, int element);
void LayoutElementPatternSet(int set, int element, int pattern);  // and the element's flag bit 0x4
void LayoutAttachChild(int childSet, int child, int parentSet, int parent);

// ---- Player, partner, scenario and items as the HUD and the action prompts read them -------------
// Whether the player accepts an action prompt now (true without a player).
bool PlPromptAllowed();
// The player's health class (0 fine, 1 caution, 2 danger) from SystemWork.
int PlHealthClass();
// The camera's crouched-look view: the low camera at once (prog/world/camera).
void CamCrouchViewStart();
// The partner's follow state (1 or 2, plus 0x8 lifted, 0x10 waiting at a place, 0x20 special);
// defined in prog/player.
uint32_t PartnerGetFollowState();
// The trigger areas: an area id's triggered bit, and its switch.
void AreaMarkTriggered(int id);
void AreaEnable(int id, int on);
// Starts an action prompt's callback as an event task on the highest free level.
void PromptEventStart(void (*callback)(void* target, int32_t user), void* target, uint8_t attribute, int bucket,
                      int32_t user);
// The equipped weapon as the HUD shows it: its class and sub-class, its rounds, and whether it counts
// rounds and has ammunition left in the case; no weapon is class 0. Defined by the items (prog/menu/
// item).
struct HudWeaponInfo {
  int weaponClass = 0, subClass = 0;
  int rounds = 0;
  bool noCount = false;
  bool outOfAmmo = false;
};
HudWeaponInfo HudWeaponQuery();
// The weapon object the player's weapon holder holds, as the HUD's timer gauge reads it: its flag byte
// and its two timers with their limits; false when it holds none. Defined by the player.
struct PlHeldWeapon {
  uint8_t flags = 0;
  int32_t timer[2] = {};
  int32_t limit[2] = {};
};
bool PlHeldWeaponGet(PlHeldWeapon* out);

// ---- The player as the sub-screens' visits and communicator calls use it (prog/player/iface/
// pl_subscreen.cpp) ------------------------------------------------------------------------------------
// Whether the player's routine bytes allow a pause menu now (true without a player).
bool PlMenuAllowed();
// Whether the player's main routine is 0 (true without a player).
bool PlRoutineIdle();
// The held weapon replaced by weapon number and variant: unloaded, set and created again.
void PlWeaponReplace(uint8_t number, uint8_t variant);
// The main weapon object's per-frame move run `frames` times (nothing without one).
void PlWeaponSettle(int frames);
// The held weapon's set-up of its owner again, for the weapon numbers whose weapon keeps the player
// (13, 19, 22, 23, 25, 28, 31 and 32; never in scenario kind 1).
void PlWeaponOwnerRefresh();
// The costume chosen again and the body reloaded.
void PlCostumeReload();
// The communicator call's hold of the player: script mode, running while the world is paused and the
// call's player flag (begin), and back (end); the communicator motion (slot 120 of the player's
// package, played once) and the player's current whole motion frame (0 without a motion).
void PlCommBegin();
void PlCommEnd();
void PlCommMotionStart();
int PlMotionFrameGet();
void PlRightHandSet(int pose);
// The player moved to a position with a yaw (nothing without a player).
void PlPlacementSet(const float position[4], float yaw);
