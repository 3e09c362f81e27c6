/*
 * Keeps the state of the room lights in one global manager and moves it on each light frame.
 * LightManagerSetTables checks the tables and sets up the pool; LightSetEnv then picks an
 * environment from the current table, swaps the environment lights in the pool and hands its
 * header to LightApplyEnv. That spreads the header over fog, glare, wind, texture detail and
 * render mode, and LightUpdate later steps the fog fade and runs the listed nodes. A sub-screen
 * borrows the same pool between LightSubScreenEnter and LightSubScreenLeave.
 */
#include "prog/effect/light/light_manager.h"

#include <cmath>
#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "prog/effect/light/light_services.h"
#include "prog/render/mode/render_mode.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/chain/chain.h"

LightManager g_LightManager;

namespace {

constexpr const char* kTableNames[3] = {"etc/core.dat LIT", "LIT", "second LIT"};
constexpr uint8_t kDefaultColourSets[LIGHT_COLOUR_SETS][4] = {{200, 192, 240, 128}, {0, 0, 0, 128}, {200, 192, 240, 128}};
constexpr float kWindDirectionUnit = 0.02473695f;  // 2 pi / 254
constexpr float kHundredth = 0.01f;
constexpr int kGlareLevelMax = 2;
constexpr uint8_t kDetailLevelMax = 2;

LightManager& M() { return g_LightManager; }

float EnvF(const uint8_t* e, uint32_t at) { return RoomBlockLoadF32(e + at); }
void PutF(uint8_t* e, uint32_t at, float v) { std::memcpy(e + at, &v, 4); }

void GroupsAll(uint32_t* words) {
  for (uint32_t k = 0; k < LIGHT_GROUPS / 32; ++k) words[k] = 0xFFFFFFFFu;
}

// Blends with a weight that shrinks as the frames run out, which makes the fade linear: from 100
// to 200 over four frames, left is 3, 2, 1, 0 and the channel reads 125, 150, 175, 200. With left
// 0 the old value drops out, so rounding on the way can't miss the target.
uint8_t FadeChannel(uint8_t c, uint8_t target, uint32_t left) {
  return static_cast<uint8_t>((static_cast<float>(left) * c + target) / static_cast<float>(left + 1));
}

// The fog fade's step: one frame closer to the targets; the last step lands on them.
void FogFadeStep() {
  LightManager& m = M();
  if (m.fadeCount == 0) return;
  // The count is lowered first, so c is the number of frames still to come after this one and c +
  // 1 is never 0.
  const uint32_t c = --m.fadeCount;
  const LightFogState& t = m.fadeTarget;
  PutF(m.applied, LIGHT_ENV_FOG_NEAR, (c * EnvF(m.applied, LIGHT_ENV_FOG_NEAR) + t.nearZ) / (c + 1));
  PutF(m.applied, LIGHT_ENV_FOG_FAR, (c * EnvF(m.applied, LIGHT_ENV_FOG_FAR) + t.farZ) / (c + 1));
  for (int i = 0; i < 4; ++i)
    m.applied[LIGHT_ENV_FOG_COLOUR + i] = FadeChannel(m.applied[LIGHT_ENV_FOG_COLOUR + i], t.colour[i], c);
  LightApplyFog();
}

const LightTableBlock& TableOfKind(int kind) {
  const LightManager& m = M();
  return kind == LIGHT_TABLE_ROOM ? m.tables[1] : kind == LIGHT_TABLE_ROOM2 ? m.tables[2] : m.tables[0];
}

// Every light of an environment as nodes from the front of the pool, with their record index; the first.
LightNode* LightNodesAddAll(const uint8_t* env, bool back) {
  LightNode* first = nullptr;
  const uint32_t count = LightEnvLightCount(env);
  for (uint32_t i = 0; i < count; ++i) {
    LightNode* n = LightNodeAdd(LightEnvRecord(env, i), static_cast<int32_t>(i), LIGHT_FLAGS_FROM_RECORD, back);
    if (!first) first = n;
  }
  return first;
}

// The flags argument matters only for a single light; whole environments take their flags from the
// records. A header-only request returns null even though the header was applied, so null alone
// doesn't mean failure.
LightNode* AddFrom(const LightTableBlock& table, int env, int light, uint32_t flags, bool back) {
  const uint8_t* e = LightTableEnv(table, env);
  if (!e) return nullptr;
  LightNode* node = nullptr;
  if (light >= 0) {
    if (static_cast<uint32_t>(light) >= LightEnvLightCount(e)) return nullptr;
    return LightNodeAdd(LightEnvRecord(e, static_cast<uint32_t>(light)), -1, (flags & 0xFFu) | LIGHT_NODE_LIVE | LIGHT_NODE_ON,
                        back);
  }
  if (light == LIGHT_ADD_ALL || light == LIGHT_ADD_ALL_AND_HEADER) node = LightNodesAddAll(e, back);
  // All bits of -1 are set, including LIGHT_FADE_OWN_FRAMES, so the fade length comes from the
  // environment.
  if (light == LIGHT_ADD_HEADER || light == LIGHT_ADD_ALL_AND_HEADER) LightApplyEnv(e, -1);
  return node;
}

// Visits the pool by index up to its limit, not along the list, so the callback may release the
// node it is given without breaking the walk.
template <typename F>
void PoolEach(F f) {
  LightPool& pool = M().pool;
  for (uint32_t i = 0; i < pool.limit; ++i)
    if (LightNode* n = LightPoolAt(pool, i)) f(n);
}

}  // namespace

// ---- Reset and tables -------------------------------------------------------------------------------

const LightRoutineTable* LightRoutinesGet() { return &LightRoutineTableDefault(); }

void LightManagerReset(const LightRoutineTable* routines) {
  LightManager& m = M();
  m.routines = routines;
  MemOwnedFree(&m.pool.memory);  // unless it went with its area
  LightPoolForget(m.pool);
  for (MemOwnedBlock& copy : m.copies) MemOwnedFree(&copy);
  // The tables may point into the copies just freed, so they are cleared with them, and current
  // below for the same reason.
  for (LightTableBlock& t : m.tables) t = LightTableBlock{};
  m.pool.releaseMode = LIGHT_RELEASE_AT_ONCE;
  m.current = LightTableBlock{};
  std::memset(m.applied, 0, sizeof m.applied);
  m.curvePack = nullptr;
  m.curvePackLength = 0;
  m.fadeCount = 0;
  m.level = 1.0f;
  GroupsAll(m.groups);
}

// Only the pointer is kept, so the pack has to stay in memory while curves play. LightManagerReset
// drops it, so it must be set after a reset.
void LightCurvePackSet(const uint8_t* pack, uint32_t length) {
  M().curvePack = pack;
  M().curvePackLength = pack ? length : 0;
}

void LightManagerSetTables(LightTableBlock core, LightTableBlock room, LightTableBlock room2, uint32_t poolCount) {
  LightManager& m = M();
  const LightTableBlock given[3] = {core, room, room2};
  // Only the first two tables can be upgraded. The upgrade writes in place, so it works on an
  // owned copy and leaves the caller's data as it was; a table of the current version is used
  // directly. If the copy can't be allocated, the checked table set above stays in use.
  for (int k = 0; k < 2; ++k) {
    MemOwnedFree(&m.copies[k]);
    const LightTableBlock checked = LightTableCheck(kTableNames[k], given[k]);
    m.tables[k] = checked;
    if (!checked.data || LightTableVersion(checked) >= LIGHT_TABLE_VERSION) continue;
    auto* copy = static_cast<uint8_t*>(MemOwnedAlloc(&m.copies[k], checked.length, nullptr, false));
    if (!copy) {
      RoomBlockRefuse(kTableNames[k], "no memory for the upgrade of a version %u table; used as stored",
                      LightTableVersion(checked));
      continue;
    }
    std::memcpy(copy, checked.data, checked.length);
    LightTableUpgrade(copy, checked.length);
    m.tables[k] = LightTableBlock{copy, checked.length};
  }
  m.tables[2] = LightTableCheck(kTableNames[2], room2);
  m.current = m.tables[1];
  std::memcpy(m.colourSets, kDefaultColourSets, sizeof m.colourSets);
  GroupsAll(m.groups);
  LightPoolInit(m.pool, poolCount);
}

void LightUseTable(LightTableBlock table) {
  M().current = table.data ? LightTableCheck("event light table", table) : M().tables[1];
}

// Compares addresses, not contents. After an upgrade the room table's address is that of the copy,
// not of the block first given.
bool LightTableIsRoom() { return M().current.data == M().tables[1].data; }

// ---- Environments -----------------------------------------------------------------------------------

void LightReleaseEnvLights() {
  PoolEach([](LightNode* n) {
    if (LightNodeIsEnvLight(n)) LightListRelease(n);
  });
}

// An environment number the table lacks falls back to environment 0, while remembered keeps the
// number asked for. That number is stored before the test of LIGHT_STAT_SPECIAL, so a request
// refused there can still be applied later under the lock.
int LightSetEnv(int n, int fadeFlags) {
  LightManager& m = M();
  if (StatFlagTest(LIGHT_STAT_ENV_LOCK))
    n = m.remembered;
  else
    m.remembered = n;
  if (StatFlagTest(LIGHT_STAT_SPECIAL)) return 0;
  const uint8_t* env = LightTableEnv(m.current, n);
  if (!env) env = LightTableEnv(m.current, 0);
  if (!env) return 0;  // no environment 0 either: nothing changes
  // The old environment's lights go before the new ones are added; otherwise both sets would share
  // the pool.
  LightReleaseEnvLights();
  LightApplyEnv(env, fadeFlags);
  LightNodesAddAll(env, false);
  // This light frame already takes one step of the fade: with fade flags 30, fadeCount is 29 on
  // return. During an event the count is still 30.
  if (!StatFlagTest(LIGHT_STAT_EVENT)) LightUpdate();
  return 1;
}

void LightApplyEnv(const uint8_t* env, int fadeFlags) {
  LightManager& m = M();
  LightFogState& t = m.fadeTarget;
  t.mode = DwrLoadLE32(env + LIGHT_ENV_FOG_MODE);
  t.nearZ = EnvF(env, LIGHT_ENV_FOG_NEAR);
  t.farZ = EnvF(env, LIGHT_ENV_FOG_FAR);
  std::memcpy(t.colour, env + LIGHT_ENV_FOG_COLOUR, 4);
  const uint32_t flags = static_cast<uint32_t>(fadeFlags);
  // Without the 0x80 bit the low byte is at most 127 frames. A count of 0 means no fade, and the
  // new fog applies at once.
  m.fadeCount = (flags & LIGHT_FADE_OWN_FRAMES) ? env[LIGHT_ENV_FADE_FRAMES] : static_cast<uint8_t>(flags & 0xFFu);

  uint8_t keep[12];
  // Near, far and colour lie next to each other in the header, so one 12-byte copy saves them.
  // During a fade they are put back as its starting point, while the rest of the header, fog mode
  // included, changes at once.
  std::memcpy(keep, m.applied + LIGHT_ENV_FOG_NEAR, sizeof keep);  // near, far, colour
  std::memcpy(m.applied, env, LIGHT_ENV_HEADER);
  if (m.fadeCount != 0) std::memcpy(m.applied + LIGHT_ENV_FOG_NEAR, keep, sizeof keep);
  LightApplyFog();

  GlareSetEnabled(env[LIGHT_ENV_GLARE_ON]);
  GlareSetSecond(env[LIGHT_ENV_GLARE_SECOND]);
  // A level above 2 is ignored and the glare keeps the one it had.
  if (env[LIGHT_ENV_GLARE_LEVEL] <= kGlareLevelMax) GlareSetLevel(env[LIGHT_ENV_GLARE_LEVEL]);
  GlareSetColour(env + LIGHT_ENV_GLARE_COLOUR);

  m.detail[0] = env[LIGHT_ENV_DETAIL];
  m.detail[1] = env[LIGHT_ENV_DETAIL + 1] > kDetailLevelMax ? kDetailLevelMax : env[LIGHT_ENV_DETAIL + 1];
  const uint8_t d2 = env[LIGHT_ENV_DETAIL + 2];
  m.detail[2] = d2 == 1 ? 4 : d2 == 2 ? 5 : 3;
  const float distance = EnvF(env, LIGHT_ENV_DETAIL_DISTANCE);
  // Each doubling of the distance lowers the constant by 1000: 2000 gives -1000, 1000 gives 0 and
  // 500 gives 1000. The test keeps zero and negative distances away from the logarithm.
  m.detailConstant = distance > 0.0f ? -(kLightDetailDistance * std::log2(distance / kLightDetailDistance)) : 0.0f;

  if (DwrLoadLE32(env + LIGHT_ENV_FLAGS) & LIGHT_ENV_OWN_COLOURS)
    std::memcpy(m.colourSets, env + LIGHT_ENV_COLOURS, sizeof m.colourSets);
  else
    std::memcpy(m.colourSets, kDefaultColourSets, sizeof m.colourSets);

  // The direction byte is signed, so 127 becomes about pi and -127 about -pi. Strength and speed
  // are unsigned hundredths: 50 means 0.5.
  ChainSetWind(static_cast<int8_t>(env[LIGHT_ENV_WIND_DIRECTION]) * kWindDirectionUnit,
               env[LIGHT_ENV_WIND_STRENGTH] * kHundredth, env[LIGHT_ENV_WIND_SPEED] * kHundredth);
  const bool roomMode = g_SystemWork->game.currentRoom == LIGHT_ROOM_MODE_14;
  RenderModeSet(roomMode ? int{LIGHT_RENDER_MODE_ROOM} : int{env[LIGHT_ENV_RENDER_MODE]}, RENDER_MODE_SET);
}

void LightApplyFog() {
  const LightManager& m = M();
  const uint8_t* a = m.applied;
  const int mode = static_cast<int>(DwrLoadLE32(a + LIGHT_ENV_FOG_MODE));
  const float nearZ = EnvF(a, LIGHT_ENV_FOG_NEAR), farZ = EnvF(a, LIGHT_ENV_FOG_FAR);
  const uint32_t colour = DwrLoadLE32(a + LIGHT_ENV_FOG_COLOUR);
  // Fog is switched off here without changing the applied header, so a later call can bring it
  // back. The early return also leaves the frustum's far plane where it was.
  if ((g_SystemWork->stopFlags & STOP_FOG) || StatFlagTest(LIGHT_STAT_SPECIAL)) {
    FogFilterSet(0, nearZ, farZ, 0, colour, m.level);
    return;
  }
  FogFilterSet(mode != 0, nearZ, farZ, mode, colour, m.level);
  FogFilterSetRange(static_cast<int32_t>(DwrLoadLE32(a + LIGHT_ENV_FOG_A)), static_cast<int32_t>(DwrLoadLE32(a + LIGHT_ENV_FOG_B)));
  // With fog on, the far plane is pulled in to match it: a start value of 0.25 and a far distance
  // of 8000 give 6001.
  FrustumSetFar(mode != 0 ? (1.0f - EnvF(a, LIGHT_ENV_FOG_START)) * farZ + 1.0f : g_ViewFar);
}

// Unlike LightSetEnv, this ignores the current table and the lock, leaves remembered alone and
// runs no light frame. If the default table has no such environment, the present lights stay.
void LightSetEnvSpecial() {
  const uint8_t* env = LightTableEnv(M().tables[0], LIGHT_ENV_SPECIAL);
  if (!env) return;
  LightReleaseEnvLights();
  LightApplyEnv(env, 0);
  LightNodesAddAll(env, false);
}

void LightAddRoomIndependent() {
  const LightTableBlock& t = M().tables[0];
  if (LightTableEnvCount(t) <= LIGHT_ENV_ROOM_INDEPENDENT) return;
  const uint8_t* env = LightTableEnv(t, LIGHT_ENV_ROOM_INDEPENDENT);
  if (!env || LightEnvLightCount(env) == 0) return;
  // Only the first record is used. Its group lets LightDisableGroup127 and LightEnableGroup127
  // switch this light by itself.
  if (LightNode* n = LightNodeAdd(LightEnvRecord(env, 0), -1, LIGHT_NODE_LIVE | LIGHT_NODE_ON, false))
    n->group = LIGHT_GROUP_ROOM_INDEPENDENT;
}

LightNode* LightAdd(int kind, int env, int light, uint32_t flags) { return AddFrom(TableOfKind(kind), env, light, flags, false); }
LightNode* LightAddBack(int kind, int env, int light, uint32_t flags) { return AddFrom(TableOfKind(kind), env, light, flags, true); }
LightNode* LightAddFromTable(LightTableBlock table, int env, int light, uint32_t flags) {
  return AddFrom(LightTableCheck("light table", table), env, light, flags, false);
}
LightNode* LightAddForUnit(ModelObject* unit, LightTableBlock table, int env, int light, uint32_t flags) {
  LightNode* n = AddFrom(LightTableCheck("light table", table), env, light, flags, false);
  // Only the returned node is handed to the unit, which is the first one when LIGHT_ADD_ALL made
  // several.
  if (n) LightAttachToUnit(n, unit);
  return n;
}
LightNode* LightAddBackForUnit(ModelObject* unit, LightTableBlock table, int env, int light, uint32_t flags) {
  LightNode* n = AddFrom(LightTableCheck("light table", table), env, light, flags, true);
  if (n) LightAttachToUnit(n, unit);
  return n;
}

void LightListRelease(LightNode* node) { LightPoolRelease(M().pool, node); }
void LightReleaseModeSet(uint8_t mode) { M().pool.releaseMode = mode; }

void LightSubScreenEnter() {
  LightManager& m = M();
  LightReleaseEnvLights();
  // There is one save slot, so enter and leave must come in pairs: a second enter would overwrite
  // the room's limit and head with the sub-screen's.
  m.savedLimit = m.pool.limit;
  m.savedHead = m.pool.head;
  if (m.pool.limit > LIGHT_SUBSCREEN_NODES) m.pool.limit = LIGHT_SUBSCREEN_NODES;
  m.pool.head = nullptr;
  LightDisableGroup127();
}

void LightSubScreenLeave(int mode) {
  LightManager& m = M();
  if (LightPoolReady(m.pool)) {
    // The room's list comes back before an environment is set, since the calls below release and
    // add lights in it. Nodes the sub-screen listed drop out with its head.
    m.pool.limit = m.savedLimit;
    m.pool.head = m.savedHead;
  }
  if (mode == 1) {
    const uint8_t group = g_CamController.group;
    LightSetEnv(group == CAM_NONE ? 0 : group, 0);
  } else if (mode == 2) {
    // The flag has to be set first, because LightApplyFog tests it while the environment is
    // applied.
    StatFlagSet(LIGHT_STAT_SPECIAL);
    LightSetEnvSpecial();
  } else {
    LightSetEnv(0, 0);
  }
  LightEnableGroup127();
}

// ---- Groups and queries -----------------------------------------------------------------------------

void LightGroupEnable(uint32_t g) { M().groups[(g >> 5) & 7] |= 1u << (g & 31); }
void LightGroupDisable(uint32_t g) { M().groups[(g >> 5) & 7] &= ~(1u << (g & 31)); }
bool LightGroupIsEnabled(uint32_t g) { return (M().groups[(g >> 5) & 7] >> (g & 31)) & 1u; }
void LightGroupSave() { std::memcpy(M().groupsSaved, M().groups, sizeof M().groups); }
void LightGroupRestore() { std::memcpy(M().groups, M().groupsSaved, sizeof M().groups); }
void LightEnableGroup127() { LightGroupEnable(LIGHT_GROUP_ROOM_INDEPENDENT); }
void LightDisableGroup127() { LightGroupDisable(LIGHT_GROUP_ROOM_INDEPENDENT); }
// Writes only the applied header; the filter gets the value at the next LightApplyFog. A running
// fade continues from it toward its own target.
void LightFogNearSet(float v) { PutF(M().applied, LIGHT_ENV_FOG_NEAR, v); }
void LightFogFarSet(float v) { PutF(M().applied, LIGHT_ENV_FOG_FAR, v); }

LightNode* LightFindByGroup(uint32_t g) {
  for (LightNode* n = LightPoolReady(M().pool) ? M().pool.head : nullptr; n; n = n->next)
    if (n->group == g) return n;
  return nullptr;
}

void LightMaskClear(uint8_t bits) {
  PoolEach([bits](LightNode* n) {
    if (LightNodeIsEnvLight(n)) n->lightMask &= static_cast<uint8_t>(~bits);
  });
}

// Numbers out of range are clamped, so -1 gives set 0 and 3 gives set 2.
const uint8_t* LightColourSet(int n) { return M().colourSets[n < 0 ? 0 : n >= int(LIGHT_COLOUR_SETS) ? 2 : n]; }

LightNode* LightPoolNode(uint32_t i) { return LightPoolAt(M().pool, i); }

const uint8_t* LightGetEnv() { return M().applied; }

int LightEnvClassByte(int lightClass) {
  const uint8_t b = M().applied[LIGHT_ENV_SHADING + (lightClass ? 1 : 0)];
  // Values above 5 are replaced by 3, which keeps the result within 0 to 5.
  return b > 5 ? 3 : b;
}

// ---- The light frame --------------------------------------------------------------------------------

int LightUpdate() {
  LightManager& m = M();
  FogFadeStep();
  LightPoolSweep(m.pool);
  StatFlagSet(LIGHT_STAT_UPDATED);
  if (!LightPoolReady(m.pool)) return 1;
  for (LightNode* n = m.pool.head; n;) {
    // The next link is read first because the update may release the node.
    LightNode* next = n->next;
    LightNodeUpdate(n);
    n = next;
  }
  return 1;
}
