/*
 * Builds the playable characters and gives them their body nodes, hands, heads, motions, chains
 * and room effects. A factory constructs a class in a unit slot; the constructor loads the body
 * from the player's package, sets up the weapon where the kind carries one, registers the effects
 * and places the unit. After that the overrides serve hand changes, free-state actions and
 * per-frame work. In several kinds the costume in the system work picks the folders and files. One
 * kind adds an attack of its own, driven by the routine bytes, a cool-down and a global status
 * flag.
 */
#include "prog/player/kinds/pl_kinds.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "prog/enemy/seam/em_shot_port.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_effects.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/damage/pl_damage.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/partner/partner_base.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

// The creators below build these classes with placement new in a slot they are handed, so a class
// that outgrows ENEMY_UNIT_SIZE must fail the build instead of writing past its slot.
static_assert(sizeof(PlayerMain) <= ENEMY_UNIT_SIZE);
static_assert(sizeof(PlayerPartner) <= ENEMY_UNIT_SIZE);
static_assert(sizeof(PlayerKind2) <= ENEMY_UNIT_SIZE);
static_assert(sizeof(PlayerKind3) <= ENEMY_UNIT_SIZE);
static_assert(sizeof(PlayerKind4) <= ENEMY_UNIT_SIZE);
static_assert(sizeof(PlayerKind5) <= ENEMY_UNIT_SIZE);

namespace {

constexpr uint32_t kNodeMark40 = 0x40, kNodeMark20 = 0x20;
constexpr uint32_t kEffectFlagAttached = 0x800;
constexpr uint32_t kRoomFlagExtraModel = 0x20;
constexpr uint32_t kEffectGroupPlayer = 63;

// The buffer must hold PL_NODE_NAME characters; a longer path is cut, still terminated. Folder
// pl00 with file pl000a gives XFile\Em\pl00\pl000a.pmd.
void Name(char* out, const char* folder, const char* file) {
  std::snprintf(out, PL_NODE_NAME, "XFile\\Em\\%s\\%s.pmd", folder, file);
}

// The kind's 14 motions: entries 95 to 108 from package slots 49 to 62.
void BindKindMotions(PlayerBase* p) {
  if (!p->motionTable) return;
  for (uint32_t i = 0; i < PL_KIND_ENTRIES; ++i) {
    uint32_t length = 0;
    // The slot and the entry advance together: i = 0 binds slot 49 to entry 95, i = 13 binds slot
    // 62 to entry 108.
    const uint8_t* block = PlDataSlot(PL_KIND_PACKAGE_FIRST + i, &length);
    PlEntrySet(&p->motionTable->entries[PL_KIND_ENTRY_FIRST + i], block, length);
  }
}

// The construction of a weapon-carrying kind after its LoadBody.
void WeaponKindSetUp(PlayerBase* p) {
  const SystemWorkGame& g = g_SystemWork->game;
  // The old weapon is unloaded while its number is still the current one; only then is the new
  // number set and its weapon created. PlWeaponReplace keeps the same order.
  PlWeaponUnload(p);
  PlSetWeapon(g.weaponId, g.weaponVariant);
  PlWeaponCreate(p);
  PlInitBody(p);
  // Reaches the kind's own override, because this helper is called from the body of that kind's
  // constructor.
  p->BindMotions();
}

// The last step of a constructor. The effects registered before it are needed here, since
// RoomEffects may spawn from the player's bank.
void Finish(PlayerBase* p) {
  PlPlaceAtStart(p);
  p->RoomEffects();
}

// Adds one body node from a data slot and a texture slot and returns its index, which callers use
// for flags and visibility. A null file leaves the name empty, and role 0 leaves the node without
// a role, so the role removals cannot address it.
int Node(PlayerBase* p, uint32_t data, uint32_t texture, const char* folder, const char* file, uint8_t role = 0) {
  char name[PL_NODE_NAME] = {};
  if (file) Name(name, folder, file);
  const int i = PlBodyAddNode(p, data, texture, name);
  if (role) PlBodySetRole(p, i, role);
  return i;
}

void Body(PlayerBase* p, const char* folder, const char* file) {
  char name[PL_NODE_NAME];
  Name(name, folder, file);
  PlBodySetMain(p, PL_SLOT_BODY, PL_SLOT_BODY_TEXTURES, name);
}

// Binds a model to one of the two hand nodes. A null or empty file passes an empty name; a pose of
// -1 marks data handed in by a caller instead of a numbered pose.
void Hand(PlayerBase* p, PlNode* hand, const PlBlock& data, uint32_t texture, const char* folder, const char* file,
          int pose) {
  char name[PL_NODE_NAME] = {};
  if (file && *file) Name(name, folder, file);
  PlBodySetHand(p, hand, data, texture, name, pose);
}

// The face channel of the kinds that have one: 1 plays slot 97, 2 slot 98, 0 stops.
void FaceChannel(PlayerBase* p, int kind) {
  if (kind == 1)
    PlFaceChannelPlay(&p->bodyParts, PL_SLOT_FACE_SMILE);
  else if (kind == 2)
    PlFaceChannelPlay(&p->bodyParts, PL_SLOT_FACE_PAIN);
  else
    PlFaceChannelStop(&p->bodyParts);
}

// Replaces the face and head nodes by one node of the data (or of a package slot pair).
void HeadReplace(PlayerBase* p, const PlBlock& data, const PlBlock& texture, const char* folder, const char* file) {
  // The variant role is removed along with the original parts, so a second replacement takes the
  // place of the first instead of adding another head on top of it.
  PlBodyRemoveRole(p, PL_ROLE_FACE);
  PlBodyRemoveRole(p, PL_ROLE_HEAD);
  PlBodyRemoveRole(p, PL_ROLE_HEAD_PART);
  PlBodyRemoveRole(p, PL_ROLE_VARIANT);
  char name[PL_NODE_NAME];
  Name(name, folder, file);
  PlBodySetRole(p, PlBodyAddNodeData(p, data, texture, name), PL_ROLE_VARIANT);
}

// Returns the player's own field by reference, so the result is good only as long as the player
// object is.
const PlBlock& WeaponHand(const PlayerBase* p) { return p->bodyParts.weaponHand; }

bool InRoom(uint16_t room, std::initializer_list<uint16_t> rooms) {
  for (uint16_t r : rooms)
    if (r == room) return true;
  return false;
}

// The player is passed both as the first argument and as the later unit argument, with the
// attached flag set; no position or rotation is given.
void AttachEffect(PlayerBase* p, int bank, int number) {
  PlEffectPortGet().EffSpawn(p, -1, nullptr, nullptr, bank, number, kEffectFlagAttached, 0, p, nullptr);
}

}  // namespace

// Registers the package's effects under the player's bank. It must run before Finish, because
// RoomEffects spawns from that bank; a package without the slot registers nothing.
void PlRegisterEffects() {
  uint32_t length = 0;
  if (const uint8_t* effects = PlDataSlot(PL_SLOT_EFFECTS, &length))
    PlEffectPortGet().EffDataRegister(effects, length, PL_EFFECT_BANK_PLAYER, 0);
}

bool PlBreathRoom(uint16_t room) {
  return InRoom(room,
                {0x10c, 0x10f, 0x111, 0x112, 0x113, 0x118, 0x11a, 0x11b, 0x11c, 0x11d, 0x20e, 0x229, 0x325, 0x326});
}

// ==== PlayerMain =========================================================================================

namespace {

const char* const kMainFolders[5] = {"pl00", "pl08", "pl09", "pl10", "pl19"};

}  // namespace

// The order matters: the body nodes exist before the weapon set-up works on the body, and the
// effects are registered before Finish spawns any.
PlayerMain::PlayerMain() {
  PlCreateCompanions(this);
  LoadBody();
  WeaponKindSetUp(this);
  PlRegisterEffects();
  Finish(this);
}

void PlayerMain::LoadBody() {
  const SystemWork& sw = *g_SystemWork;
  // The remainder keeps the index within the five-column tables: costume 3 stays column 3, and a
  // value of 7 would give column 2, folder pl09.
  const int c = sw.game.costume % 5;
  static const char* const kBody[5] = {"pl000a", "pl080a", "pl090a", "pl100a", "pl190a"};
  static const char* const kSecond[4] = {"pl000e", "pl080f", "pl090f", "pl100f"};
  static const char* const kHead[5] = {"pl000j", "pl080j", "pl090j", "pl100j", "pl190j"};
  static const char* const kLast[3] = {"pl080l", "pl090l", "pl100l"};
  // Columns 0 to 3 share the face parts of pl00; column 4 has its own set in pl19.
  const char* own = c == 4 ? "pl19" : "pl00";
  Body(this, kMainFolders[c], kBody[c]);
  // kSecond has four names, so the test also keeps the index in range: column 4 has no such node.
  if (c <= 3) Node(this, 9, 4, kMainFolders[c], kSecond[c]);
  const int head = Node(this, 12, 4, kMainFolders[c], kHead[c], PL_ROLE_HEAD);
  PlBodySetHidden(this, head, false);
  Node(this, 7, 6, own, c == 4 ? "pl190c" : "pl000c", PL_ROLE_FACE);
  Node(this, 5, 6, own, c == 4 ? "pl190b" : "pl000b", PL_ROLE_HEAD_PART);
  PlBodyNodeFlags(this, Node(this, 8, 6, own, c == 4 ? "pl190d" : "pl000d"), kNodeMark40);
  // kLast starts at column 1, hence c - 1: column 1 takes pl080l and column 3 takes pl100l.
  // Columns 0 and 4 have no such node.
  if (c >= 1 && c <= 3) Node(this, 15, 4, kMainFolders[c], kLast[c - 1]);
  if (sw.roomFlags & kRoomFlagExtraModel) ExtraModel();
  // Ends any face motion and gives both hands a starting model; the right hand starts empty,
  // whatever weapon is set up afterwards.
  SetFaceAnim(0);
  SetRightHand(PL_HAND_EMPTY);
  SetLeftHand(PL_HAND_WEAPON);
}

// The model number becomes two digits of the file name: 2 gives rh02. Costume 4 takes its hands
// from pl19, the others from pl00.
void PlayerMain::RightHand(const PlBlock& data, int pose, int model) {
  char file[16];
  std::snprintf(file, sizeof file, "rh%02d", model);
  Hand(this, &bodyParts.rightHand, data, 16, g_SystemWork->game.costume == 4 ? "pl19" : "pl00", file, pose);
}

// Poses other than empty and weapon leave the hand as it is. For a weapon the data comes from the
// weapon itself, and its pose modulo 12 names the file: weapon pose 14 gives rh02.
void PlayerMain::SetRightHand(int pose) {
  if (pose == PL_HAND_KEEP) return;
  if (pose == PL_HAND_EMPTY)
    RightHand(PlDataBlock(17), pose, 0);
  else if (pose == PL_HAND_WEAPON)
    RightHand(WeaponHand(this), pose, bodyParts.weaponPose % 12);
}

// The data is the caller's, but the file name still follows the weapon pose; -1 records that no
// numbered pose is shown.
void PlayerMain::SetRightHandData(const PlBlock& data) { RightHand(data, -1, bodyParts.weaponPose % 12); }

// Finds the file name by comparing the data's address with package slots 19 to 24: data from slot
// 22 gives lh03. Data from elsewhere, or a null block, keeps the default 6 and gives lh06.
void PlayerMain::LeftHand(const PlBlock& data, int pose) {
  int file = 6;
  for (int k = 0; k < 6; ++k)
    if (data.block && data.block == PlDataSlotQuiet(19 + k, nullptr)) file = k;
  char name[16];
  std::snprintf(name, sizeof name, "lh%02d", file);
  Hand(this, &bodyParts.leftHand, data, 16, g_SystemWork->game.costume == 4 ? "pl19" : "pl00", name, pose);
}

// Takes poses 0 to 5 from slots 19 to 24, so pose 3 is slot 22. The previous pose is resolved
// first and the range tested before storing, so a refused value never becomes the pose to return
// to.
void PlayerMain::SetLeftHand(int pose) {
  if (pose == PL_HAND_PREVIOUS) pose = bodyParts.leftPrevious;
  if (pose < 0 || pose > 5) return;
  bodyParts.leftPrevious = static_cast<int16_t>(pose);
  LeftHand(PlDataBlock(19 + pose), pose);
}

// Leaves leftPrevious alone, so a later request for the previous pose goes back to the last
// numbered one.
void PlayerMain::SetLeftHandData(const PlBlock& data) { LeftHand(data, -1); }

void PlayerMain::SetFaceAnim(int kind) { FaceChannel(this, kind); }

void PlayerMain::HeadVariant(const PlBlock& data, const PlBlock& texture) {
  HeadReplace(this, data, texture, "pl00", "pl000i");
}

// Only flag 0 has an effect: the head parts give way to the model in slot 10 with the textures in
// slot 6. Any other flag changes nothing and does not bring the old head back.
void PlayerMain::HeadVariant2(int flag) {
  if (flag == 0) HeadReplace(this, PlDataBlock(10), PlDataBlock(6), "pl00", "pl000g");
}

void PlayerMain::ExtraModel() { Node(this, 13, 14, "pl00", "pl000k"); }

void PlayerMain::BindMotions() { BindKindMotions(this); }

// Costume 2 has no chains. ChainMove must keep the same test, or it would step chains that were
// not set up here.
void PlayerMain::ChainInit() {
  const uint8_t costume = g_SystemWork->game.costume;
  if (costume != 2) ChainSetEscortInit(this, chains, costume);
}

void PlayerMain::ChainMove() {
  const uint8_t costume = g_SystemWork->game.costume;
  if (costume != 2) ChainSetEscortMove(this, chains, costume);
}

// Outside the breath rooms nothing is spawned. Within them effect 43 is attached for each costume
// and effect 42 for those other than 4.
void PlayerMain::RoomEffects() {
  const SystemWorkGame& g = g_SystemWork->game;
  if (!PlBreathRoom(g.currentRoom)) return;
  if (g.costume != 4) AttachEffect(this, PL_EFFECT_BANK_PLAYER, 42);
  AttachEffect(this, PL_EFFECT_BANK_PLAYER, 43);
}

// The partner call: a countdown of 8 frames after a call; the escorted partner's presence marked
// every frame; on the area button, wait or follow by her state.
int PlayerMain::FreeStateHook() {
  // Counted down before the early returns, so it also runs out while there is no partner.
  if (partnerCallCountdown) --partnerCallCountdown;
  const EnemyBase* partner = static_cast<const EnemyBase*>(g_PartnerUnit);
  // Only a live partner with the escorted id can be called; a partner of another type ends the
  // hook here.
  if (!partner || !UnitIsLive(partner) || partner->id != PARTNER_ID_ESCORTED) return 0;
  StatFlagSet(PL_STAT_ESCORT_NEAR);
  if (partnerCallCountdown || !PartnerIsAvailable() || !(g_PadWork.TRG & PL_PAD_AREA_ACTION)) return 0;
  // Read once before the command, so the voice and the command agree: a waiting partner gets sound
  // 55 and command 1, one not waiting gets 54 and command 0.
  const bool waiting = PartnerGetStateBits() & PARTNER_STATE_WAITING;
  voiceHandle = PlSound(this, 1, waiting ? 55 : 54, 0);
  PartnerCommand(waiting ? 1 : 0, 0);
  // With 8 set here, the next seven runs of the hook count 7 down to 1 and refuse a call; the
  // eighth reaches 0 and accepts one. The result 1 tells the caller that the button was used.
  partnerCallCountdown = 8;
  StatFlagSet(PL_STAT_NOISE);
  return 1;
}

// ==== PlayerPartner ======================================================================================

namespace {

const char* const kPartnerFolders[3] = {"pl01", "pl05", "pl17"};
// The order matters to Move, which rebuilds the matrix of the third one, joint 26, by its index
// here.
constexpr int kBreathJoints[3] = {29, 30, 26};
// The partner's own table: entries 0 to 94 from this slot on (another set in room 0x20e).
constexpr uint32_t kPartnerTableSlot = 40, kPartnerCarriedTableSlot = 70;

}  // namespace

// Unlike the other kinds this one skips WeaponKindSetUp: no weapon is set or created, and the
// motion table is filled by BindTable instead.
PlayerPartner::PlayerPartner() {
  PlCreateCompanions(this);
  LoadBody();
  Update();
  // The rest positions are taken once, before any bobbing. Move writes them back plus an offset
  // each frame, so the offset never adds up; a joint that is missing here is skipped there too.
  for (int i = 0; i < 3; ++i)
    if (const ModelPart* part = ModelGetJoint(this, kBreathJoints[i])) restPositions[i] = part->position;
  BindTable();
  ReadWeaponModuleFree();
  PlInitBody(this);
  PlRegisterEffects();
  Finish(this);
}

// The folder also starts the file names: costume 1 loads pl0500 as the body and pl0501 as the
// second node.
void PlayerPartner::LoadBody() {
  const int c = g_SystemWork->game.costume % 3;
  const char* folder = kPartnerFolders[c];
  char body[16], second[16];
  std::snprintf(body, sizeof body, "%s00", folder);
  std::snprintf(second, sizeof second, "%s01", folder);
  Body(this, folder, body);
  PlBodyNodeFlags(this, Node(this, 7, 10, folder, second), kNodeMark40);
  SetRightHand(PL_HAND_EMPTY);
  SetLeftHand(PL_HAND_EMPTY);
}

// The texture slot is a parameter because the carried room uses another one. Folder pl01 with
// model 2 gives pl01rh02.
void PlayerPartner::RightHand(const PlBlock& data, uint32_t textureSlot, int model, int pose) {
  const char* folder = kPartnerFolders[g_SystemWork->game.costume % 3];
  char file[16];
  std::snprintf(file, sizeof file, "%srh%02d", folder, model);
  Hand(this, &bodyParts.rightHand, data, textureSlot, folder, file, pose);
}

// The weapon pose is tested first and so wins even in the carried room. Each other pose shows the
// empty hand: slot 167 with textures 168 in that room, slot 16 with textures 166 elsewhere.
void PlayerPartner::SetRightHand(int pose) {
  if (pose == PL_HAND_WEAPON)
    RightHand(WeaponHand(this), 166, bodyParts.weaponPose % 4, pose);
  else if (g_SystemWork->game.currentRoom == PL_ROOM_CARRIED)
    RightHand(PlDataBlock(167), 168, 2, pose);
  else
    RightHand(PlDataBlock(16), 166, 0, pose);
}

void PlayerPartner::SetRightHandData(const PlBlock& data) { RightHand(data, 166, bodyParts.weaponPose % 4, -1); }

// Only slot 19 is named lh00; any other slot is named lh01.
void PlayerPartner::LeftHand(uint32_t slot, int pose) {
  const char* folder = kPartnerFolders[g_SystemWork->game.costume % 3];
  char file[16];
  std::snprintf(file, sizeof file, "%slh%02d", folder, slot == 19 ? 0 : 1);
  Hand(this, &bodyParts.leftHand, PlDataBlock(slot), 166, folder, file, pose);
}

// No pose is refused here: the weapon pose shows slot 20 and each other value slot 19. The value
// is stored as given, after the previous pose has been resolved.
void PlayerPartner::SetLeftHand(int pose) {
  if (pose == PL_HAND_PREVIOUS) pose = bodyParts.leftPrevious;
  bodyParts.leftPrevious = static_cast<int16_t>(pose);
  LeftHand(pose == PL_HAND_WEAPON ? 20 : 19, pose);
}

void PlayerPartner::SetLeftHandData(const PlBlock& data) {
  const char* folder = kPartnerFolders[g_SystemWork->game.costume % 3];
  char file[16];
  std::snprintf(file, sizeof file, "%slh01", folder);
  Hand(this, &bodyParts.leftHand, data, 166, folder, file, -1);
}

void PlayerPartner::BindTable() {
  if (!motionTable) return;
  // All entries are cleared first, so that one not filled below cannot keep a motion from an
  // earlier binding.
  for (PlMotionEntry& e : motionTable->entries) PlEntryClear(&e);
  // The room shifts the whole range: entry 5 comes from slot 45, or from slot 75 in the carried
  // room.
  const uint32_t first =
      g_SystemWork->game.currentRoom == PL_ROOM_CARRIED ? kPartnerCarriedTableSlot : kPartnerTableSlot;
  for (uint32_t i = 0; i < PL_WEAPON_ENTRIES; ++i) {
    uint32_t length = 0;
    const uint8_t* block = PlDataSlotQuiet(first + i, &length);
    PlEntrySet(&motionTable->entries[i], block, length);
  }
  // The kind's own motions go to entries 95 to 108, above the range filled by the loop, so neither
  // overwrites the other.
  BindKindMotions(this);
}

void PlayerPartner::Move() {
  // The base move runs first: the bobbing is laid over the pose and the joint positions it leaves.
  PlayerBase::Move();
  const uint32_t still = StatFlagTest(PL_STAT_NO_WATER) || StatFlagTest(PL_STAT_STILL_BREATH);
  // The distance the first part's joint covered since its previous position; a unit without parts
  // counts as standing still.
  const float moved = parts ? MathDistance(&parts->jointWorld, &parts->jointPrev) : 0.0f;
  if (still) {
    // The phase is a byte in which 256 is a full turn, so its wrap-around is seamless. Steps of 18
    // give a cycle of about 14 frames, the steps of 20 below one of about 13.
    bobPhase = static_cast<uint8_t>(bobPhase + 18);
    bobAmplitude = std::fmax(0.0f, bobAmplitude - 1.5f / 11.0f);
    // Movement lifts the amplitude to 1.5 only from below. A larger value left over from the other
    // branch is not cut off but fades by 1.5/11 each frame.
    if (bobAmplitude < 1.5f && moved > 5.0f) bobAmplitude = 1.5f;
  } else {
    bobPhase = static_cast<uint8_t>(bobPhase + 20);
    // More than 5 units in one frame sets the full amplitude of 7 at once. Standing still takes
    // 1.4 off each frame, so it reaches zero after about five frames; fmax keeps it from going
    // negative.
    if (moved > 5.0f)
      bobAmplitude = 7.0f;
    else
      bobAmplitude = std::fmax(0.0f, bobAmplitude - 7.0f / 5.0f);
  }
  // At phase 64, a quarter turn, the sine is 1 and the lift equals the amplitude; at 192 it is the
  // same distance downwards.
  const float lift = bobAmplitude * std::sin(bobPhase * kMathTwoPi / 256.0f);
  for (int i = 0; i < 3; ++i)
    if (ModelPart* part = ModelGetJoint(this, kBreathJoints[i])) {
      // Starts from the rest position, not from the current one, or the lifts of successive frames
      // would pile up.
      part->position = restPositions[i];
      part->position.y += lift;
    }
  // Joint 26's matrix is rebuilt from its parent (29 and 30 follow at the next frame's matrices).
  if (ModelPart* part = ModelGetJoint(this, kBreathJoints[2])) {
    part->CalcMatrix();
    if (part->parent) MtxMul(&part->local, &part->parent->world, &part->world);
  }
}

// These two read costumeChoice, while LoadBody and the hands of this kind read costume; both chain
// calls must use the same field, so that the set moved is the set initialised.
void PlayerPartner::ChainInit() { ChainSetPartnerInit(this, chains, g_SystemWork->game.costumeChoice, false); }
void PlayerPartner::ChainMove() { ChainSetPartnerMove(this, chains, g_SystemWork->game.costumeChoice, false); }

// ==== PlayerKind2 ========================================================================================

namespace {

const char* const kKind2Folders[4] = {"pl0b", "pl0c", "pl01", "pl16"};
// The slots alternate between 146 to 149 and 142 to 145; the position in this table is the
// position in the traversal set.
constexpr uint32_t kKind2Traverse[8] = {146, 142, 147, 143, 148, 144, 149, 145};

// The right-hand model of a row (the weapon pose modulo 8) and a costume column.
void Kind2RightName(char* file, size_t size, int row, int column) {
  static const int kFiles[8] = {0, 1, 2, 3, 4, -1, 6, 7};
  const int f = kFiles[row];
  // Row 5 has no file of its own: the name is left empty, and Hand then passes an empty node name.
  if (f < 0) {
    file[0] = 0;
    return;
  }
  // Column 2 has no files of its own for rows 4, 6 and 7 and falls back to model 0: row 6 gives
  // pl0brh06 in column 0 but pl01rh00 in column 2.
  const int n = (column == 2 && (row == 4 || row == 6 || row == 7)) ? 0 : f;
  std::snprintf(file, size, "%srh%02d", kKind2Folders[column], n);
}

}  // namespace

PlayerKind2::PlayerKind2() {
  PlCreateCompanions(this);
  LoadBody();
  WeaponKindSetUp(this);
  uint32_t modelLength = 0, textureLength = 0;
  // The package lies in the player's writable data buffer; the traversal model binds to it.
  auto* model = const_cast<uint8_t*>(PlDataSlot(140, &modelLength));
  auto* texture = const_cast<uint8_t*>(PlDataSlot(141, &textureLength));
  AreaSetTraverseModel(model, modelLength, texture, textureLength);
  const MotionData* row[AREA_TRAVERSE_MOTIONS];
  // The table has eight slots, so AREA_TRAVERSE_MOTIONS must not exceed eight.
  for (uint32_t i = 0; i < AREA_TRAVERSE_MOTIONS; ++i) row[i] = PlEntryMotion(PlDataEntry(kKind2Traverse[i]));
  AreaSetTraverseSet(0, row);
  AreaResetTraverseSets();
  PlRegisterEffects();
  Finish(this);
}

// Column 2 borrows the body of pl01. Its two face and head-part nodes are still added, from the
// same slots, but with empty names, and the marked node is pl0101 instead of pl0b0d.
void PlayerKind2::LoadBody() {
  const int c = g_SystemWork->game.costume % 4;
  static const char* const kBody[4] = {"pl0b0a", "pl0c0a", "pl0100", "pl160a"};
  Body(this, kKind2Folders[c], kBody[c]);
  const bool escorted = c == 2;
  Node(this, 5, 6, "pl0b", escorted ? nullptr : "pl0b0b", PL_ROLE_HEAD_PART);
  Node(this, 7, 6, "pl0b", escorted ? nullptr : "pl0b0c", PL_ROLE_FACE);
  PlBodyNodeFlags(this, escorted ? Node(this, 8, 9, "pl01", "pl0101") : Node(this, 8, 9, "pl0b", "pl0b0d"),
                  kNodeMark40);
  Node(this, 13, 4, "pl16", "pl160j", PL_ROLE_HEAD);
  SetFaceAnim(0);
  SetRightHand(PL_HAND_EMPTY);
  SetLeftHand(PL_HAND_EMPTY);
}

// Row is 0 to 7, the index into the file table. The costume column picks the folder, and column 3
// has its own texture slot, 15 instead of 4.
void PlayerKind2::RightHand(const PlBlock& data, int pose, int row) {
  const int column = g_SystemWork->game.costume % 4;
  char file[16];
  Kind2RightName(file, sizeof file, row, column);
  Hand(this, &bodyParts.rightHand, data, column == 3 ? 15 : 4, kKind2Folders[column], file, pose);
}

void PlayerKind2::SetRightHand(int pose) {
  if (pose == PL_HAND_WEAPON) {
    RightHand(WeaponHand(this), pose, bodyParts.weaponPose % 8);
  } else if (pose == PL_HAND_KEEP) {
    // Here the keep pose is not ignored as in the main kind: it shows a model of its own, slot 24
    // with pl16rh11, whatever the costume.
    const int column = g_SystemWork->game.costume % 4;
    // Poses 0 and 2 to 9 show the empty hand of slot 16; a value outside these and the two cases
    // above changes nothing.
    Hand(this, &bodyParts.rightHand, PlDataBlock(24), column == 3 ? 15 : 4, "pl16", "pl16rh11", pose);
  } else if (pose == 0 || (pose >= 2 && pose <= 9)) {
    RightHand(PlDataBlock(16), pose, 0);
  }
}

void PlayerKind2::SetRightHandData(const PlBlock& data) { RightHand(data, -1, 0); }

// The slot serves only to name the file, the data being passed separately. Slots 21, 150 and 22
// are named from pl16 for each costume, as 05, 07 and 08. The others use the costume's folder:
// slot 20 gives pl0blh04 in column 0, but pl01lh00 in column 2, which knows only 00 and 01.
void PlayerKind2::LeftHand(const PlBlock& data, uint32_t slot, int pose) {
  const int column = g_SystemWork->game.costume % 4;
  const char* folder = kKind2Folders[column];
  char file[16];
  if (slot == 21 || slot == 150 || slot == 22) {
    std::snprintf(file, sizeof file, "pl16lh%02d", slot == 21 ? 5 : slot == 150 ? 7 : 8);
    folder = "pl16";
  } else {
    const int n = slot == 18 ? 1 : slot == 19 ? 2 : slot == 20 ? 4 : 0;
    std::snprintf(file, sizeof file, "%slh%02d", folder, column == 2 ? (slot == 18 ? 1 : 0) : n);
  }
  Hand(this, &bodyParts.leftHand, data, column == 3 ? 15 : 4, folder, file, pose);
}

// Poses 3 and 6 are not in the table, so they leave both the hand and the remembered pose
// untouched. Pose 7 is the odd one, taken from slot 150, away from the others.
void PlayerKind2::SetLeftHand(int pose) {
  if (pose == PL_HAND_PREVIOUS) pose = bodyParts.leftPrevious;
  static const struct {
    int pose;
    uint32_t slot;
  } kPoses[] = {{0, 17}, {1, 18}, {2, 19}, {4, 20}, {5, 21}, {7, 150}, {8, 22}};
  for (const auto& p : kPoses)
    if (p.pose == pose) {
      bodyParts.leftPrevious = static_cast<int16_t>(pose);
      LeftHand(PlDataBlock(p.slot), p.slot, pose);
    }
}

// Slot 0 matches none of the named slots, so data handed in gets the file lh00 of the costume's
// folder.
void PlayerKind2::SetLeftHandData(const PlBlock& data) { LeftHand(data, 0, -1); }
void PlayerKind2::SetFaceAnim(int kind) { FaceChannel(this, kind); }

void PlayerKind2::HeadVariant(const PlBlock& data, const PlBlock& texture) {
  // Only the head node is exchanged; the face and head-part nodes stay. The new node takes the
  // same role, so a further variant replaces it in turn.
  PlBodyRemoveRole(this, PL_ROLE_HEAD);
  char name[PL_NODE_NAME];
  Name(name, "pl0b", "pl0b0h");
  PlBodySetRole(this, PlBodyAddNodeData(this, data, texture, name), PL_ROLE_HEAD);
}

void PlayerKind2::HeadVariant2(int flag) {
  if (flag == 0) HeadReplace(this, PlDataBlock(10), PlDataBlock(6), "pl00", "pl000g");
}

void PlayerKind2::BindMotions() { BindKindMotions(this); }

void PlayerKind2::RoomEffects() {
  const SystemWorkGame& g = g_SystemWork->game;
  // Costume 1 gets effect 89 of bank 0 in any room. The other costumes get effect 11 of the
  // player's bank, and only in the three rooms listed.
  if (g.costume == 1)
    AttachEffect(this, 0, 89);
  else if (InRoom(g.currentRoom, {0x508, 0x509, 0x50b}))
    AttachEffect(this, PL_EFFECT_BANK_PLAYER, 11);
}

void PlayerKind2::ChainInit() {
  // ChainMove steps each slot whatever the costume, so the slots a costume leaves unused must be
  // in their default state.
  for (PlChainSlot& s : chains) s = PlChainSlot{};
  const uint8_t costume = g_SystemWork->game.costume;
  if (costume == 1) return;
  if (costume == 3) {
    // Costume 3 uses one chain in the first slot; the costumes other than 1 and 3 use two, a long
    // and a short preset.
    ChainSetTailInit(this, &chains[0]);
    return;
  }
  PlChainSetup(this, ChainPresetKind2Long(), &chains[0], PL_CHAIN_UPDATE_B);
  PlChainSetup(this, ChainPresetKind2Short(), &chains[1], PL_CHAIN_UPDATE_B);
}

void PlayerKind2::ChainMove() {
  for (PlChainSlot& s : chains) PlChainStep(this, &s);
  // The model flags are cleared once, after the last chain has been stepped.
  PlChainClearModelFlags(this);
}

// ==== PlayerKind3 ========================================================================================

PlayerKind3::PlayerKind3() {
  PlCreateCompanions(this);
  LoadBody();
  WeaponKindSetUp(this);
  PlRegisterEffects();
  Finish(this);
}

void PlayerKind3::LoadBody() {
  Body(this, "pl06", "pl060a");
  Node(this, 5, 6, "pl06", "pl060b", PL_ROLE_HEAD);
  // Both hands get a model directly first; the pose setters called below ignore poses they do not
  // know and would then leave a hand without one.
  Hand(this, &bodyParts.rightHand, PlDataBlock(17), 16, "pl06", "pl06rh00", 0);
  Hand(this, &bodyParts.leftHand, PlDataBlock(19), 16, "pl06", "pl06lh00", 0);
  SetFaceAnim(0);
  SetRightHand(PL_HAND_EMPTY);
  SetLeftHand(PL_HAND_WEAPON);
}

void PlayerKind3::SetRightHand(int pose) {
  // Only weapon poses 3 and 7, modulo 8, have their own file: pose 11 gives 3 and so pl06rh03,
  // pose 4 gives pl06rh00.
  const int m = bodyParts.weaponPose % 8;
  const char* file = pose == PL_HAND_WEAPON && m == 3   ? "pl06rh03"
                     : pose == PL_HAND_WEAPON && m == 7 ? "pl06rh07"
                                                        : "pl06rh00";
  if (pose == PL_HAND_EMPTY)
    Hand(this, &bodyParts.rightHand, PlDataBlock(17), 16, "pl06", "pl06rh00", pose);
  else if (pose == PL_HAND_WEAPON)
    Hand(this, &bodyParts.rightHand, WeaponHand(this), 16, "pl06", file, pose);
}

void PlayerKind3::SetRightHandData(const PlBlock& data) {
  const int m = bodyParts.weaponPose % 8;
  Hand(this, &bodyParts.rightHand, data, 16, "pl06", m == 3 ? "pl06rh03" : m == 7 ? "pl06rh07" : "pl06rh00", -1);
}

// Poses 1 and 3 share slot 20; a pose other than 0, 1 and 3 leaves the hand as it is.
void PlayerKind3::SetLeftHand(int pose) {
  if (pose == 0)
    Hand(this, &bodyParts.leftHand, PlDataBlock(19), 16, "pl06", "pl06lh00", pose);
  else if (pose == 1 || pose == 3)
    Hand(this, &bodyParts.leftHand, PlDataBlock(20), 16, "pl06", "pl06lh01", pose);
}

void PlayerKind3::SetLeftHandData(const PlBlock& data) {
  Hand(this, &bodyParts.leftHand, data, 16, "pl06", "pl06lh01", -1);
}

void PlayerKind3::HeadVariant(const PlBlock& data, const PlBlock& texture) {
  HeadReplace(this, data, texture, "pl06", "pl060h");
}
void PlayerKind3::HeadVariant2(int flag) {
  if (flag == 0) HeadReplace(this, PlDataBlock(10), PlDataBlock(6), "pl06", "pl060g");
}
void PlayerKind3::BindMotions() { BindKindMotions(this); }

// ==== PlayerKind4 ========================================================================================

namespace {

// The arm goes 10, 11, 12 when raised and 20, 21, 0 when lowered. State 0 has no name: the default
// case of ArmLayerStep turns it into the hold, 1.
enum : int32_t { kArmHold = 1, kArmRaise = 10, kArmRaised = 11, kArmHeld = 12, kArmLower = 20, kArmLowered = 21 };
// FreeStateHook accepts an attack only at 0. Move counts positive values down, so a finished
// attack blocks for 1350 frames and a cancelled one until the next Move; -1 is not counted and
// blocks while the attack runs.
constexpr int32_t kCoolDownCancelled = 1, kCoolDownFinished = 1350, kCoolDownRunning = -1;
constexpr float kAttackReach = 3000.0f;
constexpr int kAttackShotKind = 45;

// Gives null for a player of another kind and for a null player, which the callers test.
PlayerKind4* Kind4Of(PlayerBase* p) { return dynamic_cast<PlayerKind4*>(p); }

// Relinks node i of the body at the end of the model's data list (the drawing order), unreleased.
void MoveToEnd(PlayerBase* p, int i) {
  if (i < 0 || i >= p->bodyParts.nodeCount) return;
  ModelData* node = p->bodyParts.nodes[i].node;
  if (!node) return;
  // Walks the links instead of the nodes, so that the first node of the list is unlinked like any
  // other.
  for (ModelData** link = &p->dataList; *link; link = &(*link)->nextNode)
    if (*link == node) {
      *link = node->nextNode;
      break;
    }
  // Cleared before the node is appended. With a list A, N, B, a node N still pointing to B would
  // close the loop B, N, B and the list would have no end.
  node->nextNode = nullptr;
  ModelData** end = &p->dataList;
  while (*end) end = &(*end)->nextNode;
  *end = node;
}

void KillGroup(PlayerBase* p) { PlKillEffectGroup(p, kEffectGroupPlayer, p); }

// Shared by the finished and the cancelled attack, which differ only in the cool-down: 1350 or 1.
// It undoes what step 0 of the attack began: the flag, the effect group, the hidden knife and the
// raised arm.
void EndAttack(PlayerKind4* k, int32_t coolDown) {
  k->armState = kArmLower;
  StatFlagClear(PL_STAT_KIND4_ATTACK);
  k->coolDown = coolDown;
  KillGroup(k);
  PlKnifeWeaponShow(k, true);
}

}  // namespace

PlayerKind4::PlayerKind4() {
  PlCreateCompanions(this);
  PlRegisterEffects();
  LoadBody();
  WeaponKindSetUp(this);
  Finish(this);
  // With 1 here the first Move takes the cool-down to 0 and spawns the two ready effects. Arm
  // state 0 likewise makes the first layer step start the hold motion.
  coolDown = kCoolDownCancelled;
  armState = 0;
  armWeight = 1.0f;
  // The flag is held outside the unit, so one set before this object was built would otherwise
  // count as an attack in progress.
  StatFlagClear(PL_STAT_KIND4_ATTACK);
}

void PlayerKind4::LoadBody() {
  Body(this, "pl0a", "pl0a0a");
  Node(this, 5, 6, "pl0a", "pl0a0b", PL_ROLE_HEAD_PART);
  // The indices are kept because both nodes share one role and FrameExtra has to address them
  // separately.
  armNodes[0] = static_cast<int8_t>(Node(this, 7, 8, "pl0a", "pl0a0e", PL_ROLE_ARM));
  armNodes[1] = static_cast<int8_t>(Node(this, 9, 15, "pl0a", "pl0a0f", PL_ROLE_ARM));
  PlBodyNodeFlags(this, armNodes[0], kNodeMark20);
  PlBodyNodeFlags(this, armNodes[1], kNodeMark20);
  armVisible[0] = 1, armVisible[1] = 0;
  const int head = Node(this, 12, 8, "pl0a", "pl0a0j", PL_ROLE_HEAD);
  const int extra = Node(this, 13, 14, "pl0a", "pl0a0i");
  PlBodySetHidden(this, head, false);
  PlBodySetHidden(this, extra, false);
  SetFaceAnim(0);
  SetRightHand(PL_HAND_EMPTY);
  SetLeftHand(PL_HAND_WEAPON);
}

namespace {

// Rows 1, 2, 7 and 10 have their own files, the others share rh00. Weapon pose 18 gives row 7; the
// pose must not be negative, since the remainder is used as an index.
const char* Kind4Right(int pose) {
  static const char* const kFiles[11] = {"pl0arh00", "pl0arh01", "pl0arh02", "pl0arh00", "pl0arh00", "pl0arh00",
                                         "pl0arh00", "pl0arh07", "pl0arh00", "pl0arh00", "pl0arh10"};
  return kFiles[pose % 11];
}

}  // namespace

// Keep and values outside 0 to 9 change nothing; each pose in the range other than the weapon's
// shows the empty hand of slot 17.
void PlayerKind4::SetRightHand(int pose) {
  if (pose == PL_HAND_KEEP || pose < 0 || pose > 9) return;
  if (pose == PL_HAND_WEAPON)
    Hand(this, &bodyParts.rightHand, WeaponHand(this), 16, "pl0a", Kind4Right(bodyParts.weaponPose), pose);
  else
    Hand(this, &bodyParts.rightHand, PlDataBlock(17), 16, "pl0a", "pl0arh00", pose);
}

void PlayerKind4::SetRightHandData(const PlBlock& data) {
  Hand(this, &bodyParts.rightHand, data, 16, "pl0a", Kind4Right(bodyParts.weaponPose), -1);
}

// Only pose 7 has its own model, from slot 20. The other poses up to 9 show slot 19 but are still
// remembered one by one as the previous pose.
void PlayerKind4::SetLeftHand(int pose) {
  if (pose == PL_HAND_PREVIOUS) pose = bodyParts.leftPrevious;
  if (pose < 0 || pose > 9) return;
  bodyParts.leftPrevious = static_cast<int16_t>(pose);
  if (pose == 7)
    Hand(this, &bodyParts.leftHand, PlDataBlock(20), 16, "pl0a", "pl0alh07", pose);
  else
    Hand(this, &bodyParts.leftHand, PlDataBlock(19), 16, "pl0a", "pl0alh00", pose);
}

void PlayerKind4::SetLeftHandData(const PlBlock& data) {
  Hand(this, &bodyParts.leftHand, data, 16, "pl0a", "pl0alh07", -1);
}

void PlayerKind4::HeadVariant(const PlBlock& data, const PlBlock& texture) {
  HeadReplace(this, data, texture, "pl0a", "pl0a0h");
}
void PlayerKind4::HeadVariant2(int flag) {
  if (flag == 0) HeadReplace(this, PlDataBlock(10), PlDataBlock(6), "pl0a", "pl0a0g");
}
void PlayerKind4::BindMotions() { BindKindMotions(this); }

void PlayerKind4::FrameExtra() {
  const bool attacking = StatFlagTest(PL_STAT_KIND4_ATTACK);
  // Run each frame, so the arm that belongs to the present state stays last in the list even if
  // nodes were added since.
  MoveToEnd(this, attacking ? armNodes[0] : armNodes[1]);
  for (int i = 0; i < 2; ++i) PlBodySetHidden(this, armNodes[i], armVisible[i] != 0);
}

int PlayerKind4::FreeStateHook() {
  // A fresh press, no attack flag and a cool-down of exactly 0 are all needed; the running value
  // -1 fails the last test as a positive one does.
  if (!(g_PadWork.TRG & PL_PAD_AREA_ACTION) || StatFlagTest(PL_STAT_KIND4_ATTACK) || coolDown != 0) return 0;
  sub10Routine = PlKind4Attack;
  // The custom routine runs the function stored just above. Clearing routine[2] matters:
  // PlKind4Attack uses it as its step and must begin at 0.
  routine[0] = PL_MAIN_NORMAL, routine[1] = PL_NORMAL_CUSTOM, routine[2] = 0, routine[3] = 0;
  return 1;
}

// Runs the arm's motion as a layer over the body. A raise or lower request, set from outside,
// starts its motion and moves on to a state that waits for the end: 148 then 151 for raising, 149
// and then, through state 0, 152 for lowering.
void PlayerKind4::ArmLayerStep() {
  const auto play = [this](uint32_t slot, int32_t next) {
    PlPlayPairOn(this, &armLayer, PlDataPair(slot, PL_PACKAGE_SLOTS), 5, 0, 0);
    armLayer.layerWeight = armWeight;
    armState = next;
  };
  // Stepped before the switch, so the result speaks of the motion started in an earlier frame and
  // not of one started below.
  const bool ended = PlMotionEnded(MotStepLayer(this, &armLayer));
  switch (armState) {
    case kArmHold:
    case kArmHeld: break;
    case kArmRaise: play(148, kArmRaised); break;
    case kArmRaised:
      if (ended) play(151, kArmHeld);
      break;
    case kArmLower: play(149, kArmLowered); break;
    case kArmLowered:
      if (ended) armState = 0;
      break;
    // Covers 0 and any unknown value, so the layer always finds its way back to the hold motion.
    default: play(152, kArmHold); break;
  }
}

void PlayerKind4::Move() {
  PlayerBase::Move();
  ArmLayerStep();
  // The test for a positive value leaves the running mark -1 alone. The effects appear only in the
  // frame that goes from 1 to 0, not while the value rests at 0.
  if (coolDown > 0 && --coolDown == 0) {
    PlEffectPortGet().EffSpawn(this, -1, nullptr, nullptr, PL_EFFECT_BANK_PLAYER, 0, 0, 0, this, nullptr);
    PlEffectPortGet().EffSpawn(this, -1, nullptr, nullptr, PL_EFFECT_BANK_PLAYER, 21, 0, 0, this, nullptr);
  }
}

void PlKind4StopAttack(PlayerBase* p) {
  PlayerKind4* k = Kind4Of(p);
  if (!k || !StatFlagTest(PL_STAT_KIND4_ATTACK)) return;
  StatFlagClear(PL_STAT_KIND4_ATTACK);
  // Goes straight to state 0 and so to the hold motion, without the lowering motion that EndAttack
  // would play.
  k->armState = 0;
  // Move does not count -1 down, so the running mark becomes 1, which the next Move takes to 0. A
  // value already counting is kept.
  if (k->coolDown == kCoolDownRunning) k->coolDown = kCoolDownCancelled;
}

// Runs the attack by steps kept in the routine bytes: 0 begins it, 10 and 11 hold the pose and let
// the player turn, 20 and 21 strike, 30 and 31 cancel. The even tens start a motion and fall
// through to their successor, so the motion is already updated in that same frame.
void PlKind4Attack(EnemyBase* unit) {
  PlayerKind4* k = Kind4Of(static_cast<PlayerBase*>(unit));
  if (!k) return;
  // A reference to the routine byte, so assigning step is what moves the attack on; toIdle resets
  // the same byte.
  uint8_t& step = k->routine[2];
  const auto playSlot = [k](uint32_t slot, uint32_t flags) {
    PlPlayPair(k, PlDataPair(slot, PL_PACKAGE_SLOTS), 5, 0, flags);
  };
  const auto toIdle = [k] {
    k->routine[0] = PL_MAIN_NORMAL, k->routine[1] = PL_NORMAL_IDLE, k->routine[2] = 0, k->routine[3] = 0;
  };
  switch (step) {
    case 0:
      playSlot(141, 1);
      k->armState = kArmRaise;
      StatFlagSet(PL_STAT_KIND4_ATTACK);
      // Blocks a new attack for as long as this one lasts; one of the endings replaces it with a
      // positive count.
      k->coolDown = kCoolDownRunning;
      AlertEventAdd(&g_AlertEventPool, 3, 30, k->position, 1000.0f, 2000.0f);
      // The old group is killed before the new effect is spawned into it; the other way round the
      // new effect would go too.
      KillGroup(k);
      PlEffectPortGet().EffSpawn(k, -1, nullptr, nullptr, PL_EFFECT_BANK_PLAYER, 10, 0, kEffectGroupPlayer, k, nullptr);
      PlSound(k, 1, 81, -1);
      PlSound(k, 1, 82, -1);
      PlKnifeWeaponShow(k, false);
      PlBodySetHidden(k, k->bodyParts.attached, false);
      step = 10;
      break;
    case 10:
      playSlot(142, MOT_PLAY_LOOP | MOT_PLAY_ROOT_MOTION);
      step = 11;
      [[fallthrough]];
    case 11: {
      ModelMotUpdate(k);
      const uint64_t on = g_PadWork.ON, trg = g_PadWork.TRG;
      // Two separate tests: with both directions held the turns cancel out.
      if (on & PL_PAD_TURN_DOWN) k->rotation.y -= kPlTurnRate;
      if (on & PL_PAD_TURN_UP) k->rotation.y += kPlTurnRate;
      // Fire is tested first and wins when it is pressed in the same frame as a cancelling button.
      if (trg & PL_PAD_FIRE)
        step = 20;
      else if (trg & (PL_PAD_RELOAD | PL_PAD_AREA_ACTION))
        step = 30;
      break;
    }
    case 20:
      playSlot(143, 1);
      // The body mode and the held hit timer last through the whole strike; they are undone at the
      // end of the motion in step 21.
      HitBodySetMode(&k->body, 2);
      EmHitSetTimer(&k->hitRecord, 0, EM_HIT_TIMER_HOLD);
      PlEffectPortGet().EffSpawn(k, -1, nullptr, nullptr, PL_EFFECT_BANK_PLAYER, 11, 0, kEffectGroupPlayer, k, nullptr);
      PlSound(k, 1, 53, -1);
      PlSound(k, 1, 83, -1);
      step = 21;
      [[fallthrough]];
    case 21: {
      const uint16_t status = ModelMotUpdate(k);
      // The shot is repeated in each frame up to motion position 15, not fired once, so a target
      // that comes into reach during that time can still be hit.
      if (k->motion.position <= 15.0f)
        EmShotPortGet().WepShoot(k, &k->position, &k->position, kAttackShotKind, 0, kAttackReach);
      // The arm begins to lower and the flag falls at frame 30, while the body's motion still
      // plays on; the cool-down is set only at its end.
      if (MotCheckFrame(&k->motion, 30.0f)) {
        k->armState = kArmLower;
        StatFlagClear(PL_STAT_KIND4_ATTACK);
      }
      if (PlMotionEnded(status)) {
        EmHitClear(&k->hitRecord);
        HitBodySetMode(&k->body, 0);
        EndAttack(k, kCoolDownFinished);
        toIdle();
      }
      break;
    }
    case 30:
      playSlot(140, 1);
      // The attack is over at once, before the lowering motion has played; step 31 only waits for
      // its end before going idle.
      EndAttack(k, kCoolDownCancelled);
      step = 31;
      [[fallthrough]];
    case 31:
      if (PlMotionEnded(ModelMotUpdate(k))) toIdle();
      break;
    // An unknown step drops back to idle instead of holding the player in the routine.
    default: toIdle(); break;
  }
}

// ==== PlayerKind5 ========================================================================================

PlChainSlot* PlKind5Chain = nullptr;

PlayerKind5::PlayerKind5() {
  PlCreateCompanions(this);
  LoadBody();
  WeaponKindSetUp(this);
  PlRegisterEffects();
  Finish(this);
}

void PlayerKind5::LoadBody() {
  Body(this, "pl0d", "pl0d0a");
  Node(this, 9, 4, "pl0d", "pl0d0e");
  Node(this, 7, 6, "pl0d", "pl0d0c", PL_ROLE_FACE);
  Node(this, 5, 6, "pl0d", "pl0d0b", PL_ROLE_HEAD);
  SetFaceAnim(0);
  SetRightHand(PL_HAND_EMPTY);
  SetLeftHand(PL_HAND_EMPTY);
}

namespace {

// Rows 1, 4 and 7 have their own files: weapon pose 12 gives row 4 and pl0drh04.
const char* Kind5Right(int pose) {
  static const char* const kFiles[8] = {"pl0drh00", "pl0drh01", "pl0drh00", "pl0drh00",
                                        "pl0drh04", "pl0drh00", "pl0drh00", "pl0drh07"};
  return kFiles[pose % 8];
}

}  // namespace

void PlayerKind5::SetRightHand(int pose) {
  if (pose == PL_HAND_EMPTY)
    Hand(this, &bodyParts.rightHand, PlDataBlock(17), 16, "pl0d", "pl0drh00", pose);
  else if (pose == PL_HAND_WEAPON)
    Hand(this, &bodyParts.rightHand, WeaponHand(this), 16, "pl0d", Kind5Right(bodyParts.weaponPose), pose);
}

// Unlike the weapon pose, data handed in always goes under the name pl0drh00.
void PlayerKind5::SetRightHandData(const PlBlock& data) {
  Hand(this, &bodyParts.rightHand, data, 16, "pl0d", "pl0drh00", -1);
}

// The pose is added to slot 19, so 0, 2 and 4 take slots 19, 21 and 23 and the files lh00, lh02
// and lh04. Other values are refused before the pose is remembered.
void PlayerKind5::SetLeftHand(int pose) {
  if (pose == PL_HAND_PREVIOUS) pose = bodyParts.leftPrevious;
  if (pose != 0 && pose != 2 && pose != 4) return;
  bodyParts.leftPrevious = static_cast<int16_t>(pose);
  char file[16];
  std::snprintf(file, sizeof file, "pl0dlh%02d", pose);
  Hand(this, &bodyParts.leftHand, PlDataBlock(19 + static_cast<uint32_t>(pose)), 16, "pl0d", file, pose);
}

void PlayerKind5::SetLeftHandData(const PlBlock& data) {
  Hand(this, &bodyParts.leftHand, data, 16, "pl0d", "pl0dlh00", -1);
}
void PlayerKind5::SetFaceAnim(int kind) { FaceChannel(this, kind); }
void PlayerKind5::HeadVariant(const PlBlock& data, const PlBlock& texture) {
  HeadReplace(this, data, texture, "pl0d", "pl0d0h");
}
void PlayerKind5::HeadVariant2(int flag) {
  if (flag == 0) HeadReplace(this, PlDataBlock(10), PlDataBlock(6), "pl0d", "pl0d0g");
}
void PlayerKind5::BindMotions() { BindKindMotions(this); }

void PlayerKind5::ChainInit() {
  // The single chain lives outside the player in its own block, reached by a global pointer. If
  // the allocation fails the pointer is null and ChainMove does nothing.
  void* block = MemAllocClear(sizeof(PlChainSlot), "player chain", 0, 0, 13, 16);
  PlKind5Chain = block ? new (block) PlChainSlot() : nullptr;
  if (PlKind5Chain) PlChainSetup(this, ChainPresetKind5(), PlKind5Chain, PL_CHAIN_UPDATE);
}

void PlayerKind5::ChainMove() {
  if (!PlKind5Chain) return;
  PlChainStep(this, PlKind5Chain);
  PlChainClearModelFlags(this);
}

// ==== The factory and the modules ========================================================================

int PlayerClassConstruct(void* slot, uint8_t playerKind) {
  // The object is built in place, so the slot must have room for it, as the size checks at the top
  // ensure for ENEMY_UNIT_SIZE. Only two kinds are known here; the others return 0 and are built
  // by the creators that the modules store.
  if (!slot) return 0;
  if (playerKind == PL_KIND_MAIN)
    new (slot) PlayerMain();
  else if (playerKind == PL_KIND_PARTNER)
    new (slot) PlayerPartner();
  else
    return 0;
  return 1;
}

namespace {

// Initialised before main, which performs the registration; the value itself is not read.
[[maybe_unused]] const bool g_playerClassesRegistered =
    EnemyClassesRegister(ENEMY_CLASSES_PLAYER, PlayerClassConstruct);

}  // namespace

// Empty on purpose: a reference to it makes the linker take this object file out of a library, and
// the static registrations with it.
void PlKindsAnchor() {}

// The comma expression builds the player and then yields 1; a null slot yields 0 and builds
// nothing.
int PlayerKind2Create(void* slot) { return slot ? (new (slot) PlayerKind2(), 1) : 0; }
int PlayerKind3Create(void* slot) { return slot ? (new (slot) PlayerKind3(), 1) : 0; }
int PlayerKind4Create(void* slot) { return slot ? (new (slot) PlayerKind4(), 1) : 0; }
int PlayerKind5Create(void* slot) { return slot ? (new (slot) PlayerKind5(), 1) : 0; }

namespace {

// Fills the two module entries that have nothing to do, reporting success.
int NoEntry(int, ModuleRecord*) { return 1; }
// Stores the creator and returns 1. The hook holds one creator, so the kind module started last
// decides which player it builds.
int Kind2Start(int, ModuleRecord*) { return PlayerKindCreateHook = PlayerKind2Create, 1; }
int Kind3Start(int, ModuleRecord*) { return PlayerKindCreateHook = PlayerKind3Create, 1; }
int Kind4Start(int, ModuleRecord*) { return PlayerKindCreateHook = PlayerKind4Create, 1; }
int Kind5Start(int, ModuleRecord*) { return PlayerKindCreateHook = PlayerKind5Create, 1; }

}  // namespace

// The kind modules are linked in; their start routines store their creators.
MODULE_REGISTER("rel/pl02.rel", Kind2Start, NoEntry, NoEntry);
MODULE_REGISTER("rel/pl06.rel", Kind3Start, NoEntry, NoEntry);
MODULE_REGISTER("rel/pl0a.rel", Kind4Start, NoEntry, NoEntry);
MODULE_REGISTER("rel/pl0d.rel", Kind5Start, NoEntry, NoEntry);
