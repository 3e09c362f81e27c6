/*
 * Drives the game as a state machine inside one task: the byte gameState[0] picks a routine, which
 * runs once and then the task sleeps. A start step prepares the session, an entry step takes the
 * room-entry snapshot, and a load step builds the room. The room step then repeats until the state
 * changes, and the leave step copies the next room and place over the current ones and goes back
 * to entry. The reason for a transition travels in sysFlags, which the load step clears once the
 * room stands. The options state borrows the machine and puts the saved state word back.
 */
#include "prog/game/states/game.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/sys_assert.h"
#include "dwr/files/dwr_stream.h"
#include "prog/effect/area/eff_area.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/data/eff_system.h"
#include "prog/effect/fade/fade.h"
#include "prog/effect/filter/filter_passes.h"
#include "prog/effect/filter/filter_pipeline.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_sets.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/menu/subscreen/ss_open_delay.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/etc/etc_create.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/debug/debug_text.h"
#include "prog/runtime/draw/area_shading.h"
#include "prog/runtime/draw/display_suspend.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/draw/light.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/draw/room_item.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/reader/aram_queue.h"
#include "prog/runtime/reader/datactrl.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/game/states/gameover.h"
#include "prog/game/boot/main.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/runtime/states/rank.h"
#include "prog/runtime/states/snapshot.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/option/option_menu.h"
#include "prog/menu/subscreen/ss_shop_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/stage/stage.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_data.h"
#include "prog/world/cloth/cloth.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/hud/hud.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/sprite/sprite_slots.h"
#include "prog/world/target/render_tex.h"
#include "prog/world/view/camera_view.h"

#define GAME_SOURCE SYS_SOURCE_PROG("game")

// A step of the state machine: seen by the trace hook, then called.
#define GAME_CALL(fn, ...) (GameTrace(#fn), fn(__VA_ARGS__))

// A value from here counts only where the room's block has none for that index. The position is
// the index, so the order must match the ROOM_LIMIT constants.
const uint32_t kRoomLimitDefaults[ROOM_LIMITS] = {60, 160, 350, 256, 10, 50, 1200, 260, 655360, 10, 20, 30};
// What a room's block may ask at most: counts stay within 16-bit indices and the work size within a
// third of the work memory, so the pool sizes made from them (value + scenery + 100, times a unit's
// size) cannot wrap.
constexpr uint32_t kRoomLimitMaxCount = 0xFFFF;
// This is 16777216 bytes, so adding kRoomWorkExtra to a held value still fits 32 bits.
constexpr uint32_t kRoomLimitMaxWorkSize = 16u << 20;

uint32_t RoomLimitMax(uint32_t index) {
  return index == ROOM_LIMIT_WORK_SIZE ? kRoomLimitMaxWorkSize : kRoomLimitMaxCount;
}

namespace {

constexpr uint32_t kBonusOrSide = SYS_FLAG_BONUS | SYS_FLAG_TIMED | SYS_FLAG_SIDE_STORY;  // 0xC0001000
// Either flag means the room is not left through a door: no door sound, no exit callbacks and a
// black screen at once.
constexpr uint32_t kNoDoorFlags = SYS_FLAG_CHECKPOINT | SYS_FLAG_RESUME;                  // 0x80100
// Adds the new game to the set above, because the first room of a game is not entered through a
// door either and must stay without the door sound.
constexpr uint32_t kStageSwitchFlags = SYS_FLAG_CHECKPOINT | SYS_FLAG_NEW_GAME | SYS_FLAG_RESUME;  // 0x82100
constexpr uint64_t kPlentyOfMemory = 0x8000000ull;  // 128 MiB
// Added to the size a room asks for, so 100000 becomes 132768. In the kept mode it is the whole
// size.
constexpr uint32_t kRoomWorkExtra = 0x8000;
constexpr int kTextureIdLoading = 10;

GameTraceHook g_trace = nullptr;
// When set, it replaces the system's own figure for free memory in the load step's cache decision.
uint64_t (*g_freeMemoryQuery)() = nullptr;

// The registered "CNS" block.
const uint8_t* g_limits = nullptr;
uint32_t g_limitCount = 0;

// A failed sysconf query gives 0, which the load step takes as scarce memory, so it releases the
// whole model cache.
uint64_t SystemFreeMemory() {
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) : 0;
}

// A block of the room data file by tag and index (null when absent).
const uint8_t* RoomBlock(const char* tag, int n, uint32_t* length = nullptr) {
  // The length is forced to 0 for an absent block, so callers can pass the pointer and length on
  // together without a check of their own.
  uint32_t size = 0;
  const uint8_t* block = GetDataExt(g_SystemWork->roomData, tag, n, &size);
  if (length) *length = block ? size : 0;
  return block;
}

void FadeBlackAtOnce(int slot) { FadeSet(slot, FADE_OPAQUE_BLACK, FADE_OPAQUE_BLACK, 0, 0.0f, 0); }

// Writes the bit both ways, so a bit left over from an earlier session or room goes off when the
// condition no longer holds.
void SetFlag(uint32_t& word, uint32_t mask, bool on) {
  if (on)
    word |= mask;
  else
    word &= ~mask;
}

using StateRoutine = void (*)();
// Indexed by gameState[0], so the order must follow the GAME_STATE constants.
const StateRoutine kStates[GAME_STATES] = {GameStateStart, GameStateEnterRoom, GameStateLoadRoom,
                                           GameStateRoom,  GameStateLeaveRoom, GameStateEnding,
                                           GameStateOptions};

// The costume question of the first room of a new game or a replay start.
void CostumeQuestion() {
  // Holds the game task here, sleeping between polls, until an answer other than 0 arrives. The
  // entry step therefore takes its snapshot only after the choice is made.
  SystemWork& sw = *g_SystemWork;
  const uint32_t progress = g_OptionWork->progressBits;
  const bool three = progress & PROGRESS_THREE_COSTUMES;
  sw.stopFlags &= ~STOP_COSTUME_QUESTION;
  MesTextStyleSet(0);
  MesWindowOpen(three ? 182 : 165, 100, 335 - MesFontHeight(0) - MesFontHeight(1), 1, 0, 0, 4);
  uint8_t answer;
  while ((answer = MesAnswerGet()) == 0) TaskSleep(1);
  SndSysPlay(4);
  uint8_t costume;
  if (three) {
    // The same answer means different costumes in the two lists: answer 2 gives costume 2 here but
    // costume 0 in the two-way question, and here costume 0 is answer 3. Any other answer gives
    // costume 1 in both.
    costume = answer == 2 ? 2 : answer == 3 ? 0 : 1;
    sw.seenUnlocks |= SEEN_COSTUME_QUESTION | SEEN_THREE_COSTUMES;
  } else {
    costume = answer == 2 ? 0 : 1;
    sw.seenUnlocks |= SEEN_COSTUME_QUESTION;
  }
  // Stored before PlSelectCostume, which takes no argument and so can learn of the choice only
  // from stored state.
  sw.game.costumeChoice = costume;
  PlSelectCostume();
  TaskSleep(1);
}

}  // namespace

// ---- Helpers ----------------------------------------------------------------------------------

void GameTraceSet(GameTraceHook hook) { g_trace = hook; }

void GameTrace(const char* step) {
  if (g_trace) g_trace(step);
}

// Passing null goes back to the system query.
void GameFreeMemoryQuerySet(uint64_t (*query)()) { g_freeMemoryQuery = query; }

// Address and size are read anew at each call, here and in the two loaders below, so a reloaded
// option pack is picked up without registering it again.
const uint8_t* OptionDataSlot(uint32_t slot) {
  return DataPackSlot(g_SystemWork->optionData, OptionDataSize(), slot);
}

int IdTexLoadOptionPack(int tag) {
  return IdTexLoadPackSlot(g_SystemWork->optionData, OptionDataSize(), OPTION_DATA_TEXTURES, tag);
}

int LayoutLoadOptionSlot(uint32_t slot, int set, int bucket, int priority) {
  return LayoutLoadPackSlot(g_SystemWork->optionData, OptionDataSize(), slot, LAYOUT_ALL, set, bucket, priority);
}

// Drops the pointer without freeing the block. Use it only when the memory is given back some
// other way; otherwise call GameRoomWorkFree.
void GameRoomWorkClear() { g_SystemWork->room.roomWork = nullptr; }

// Clearing the pointer after the release makes a second call harmless.
void GameRoomWorkFree() {
  SystemWork& sw = *g_SystemWork;
  if (sw.room.roomWork) MemFree(sw.room.roomWork);
  sw.room.roomWork = nullptr;
}

// ---- Room limits ------------------------------------------------------------------------------

int RoomLimitsSet(const uint8_t* block, uint32_t length) {
  // The old block is forgotten before any check, so a missing or refused block leaves the defaults
  // in force and no pointer into the previous room's data. The result is 1 on every path.
  g_limits = nullptr;
  g_limitCount = 0;
  if (!block) return 1;
  if (length < 4) {
    RoomBlockRefuse("CNS", "%u bytes, too short for its count", length);
    return 1;
  }
  const uint32_t n = DwrLoadLE32(block);
  // The block is a count, then n / 32 + 1 words of presence bits, then n values. For n = 12 that
  // is 4 + 4 + 48 = 56 bytes; n = 32 already takes two presence words. The sum is made in 64 bits
  // because a huge count would wrap in 32 and pass the test.
  const uint64_t need = 4ull + 4ull * (n / 32 + 1) + 4ull * n;
  if (need > length) {
    RoomBlockRefuse("CNS", "%u values need %llu bytes, the block has %u", n,
                    static_cast<unsigned long long>(need), length);
    return 1;
  }
  // The block is not copied: the room data must stay loaded for as long as limits are read.
  g_limits = block;
  g_limitCount = n;
  // This loop only reports excessive values. The holding itself happens at each read in
  // RoomLimitGet, which is why the block has to be registered before the loop.
  for (uint32_t i = 0; i < n && i < ROOM_LIMITS; ++i) {
    const uint32_t asked = RoomLimitGet(i, false);
    if (asked > RoomLimitMax(i)) RoomBlockRefuse("CNS", "value %u asks %u, held to %u", i, asked, RoomLimitMax(i));
  }
  return 1;
}

// Gives the block's value if its presence bit is set, else the default, else 0 for an index beyond
// the table. With a count of 40 there are two presence words; index 35 is bit 3 of the second, at
// byte 8, and its value is at 4 + 8 + 140 = 152. With held false the value comes back uncapped, as
// RoomLimitsSet needs for its report.
uint32_t RoomLimitGet(uint32_t index, bool held) {
  if (g_limits && index < g_limitCount) {
    const uint32_t words = g_limitCount / 32 + 1;
    const uint32_t presence = DwrLoadLE32(g_limits + 4 + 4 * (index / 32));
    if (presence & (1u << (index % 32))) {
      const uint32_t value = DwrLoadLE32(g_limits + 4 + 4 * words + 4 * index);
      return held ? std::min(value, RoomLimitMax(index)) : value;
    }
  }
  return index < ROOM_LIMITS ? kRoomLimitDefaults[index] : 0;
}

// ---- The task ---------------------------------------------------------------------------------

void GameTask(uint32_t) {
  SystemWork& sw = *g_SystemWork;
  // All zero selects GameStateStart as the first state and step 0 within it.
  std::memset(sw.gameState, 0, sizeof sw.gameState);
  for (;;) {
    uint32_t hours, minutes, seconds;
    SysSplitSeconds(sw.game.playTime, &hours, &minutes, &seconds);
    SysDbgPrint(20, 16, 7, 0, "%d:%02d:%02d %08X", static_cast<int>(hours), static_cast<int>(minutes),
                static_cast<int>(seconds), g_PadChannels[0].button);
    const uint8_t state = sw.gameState[0];
    // A state number outside the table runs nothing, but the loop still sleeps, so the other tasks
    // keep their turn.
    if (state < GAME_STATES) kStates[state]();
    TaskSleep(1);
  }
}

void GameStateStart() {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  GameTrace("state 0");
  GAME_CALL(WorldSpriteSlotsClear);
  SetFlag(sw.sysFlags, SYS_FLAG_MODE6, g.difficultyMode == 6);
  // Reset first, so a session that needs no extra weapon data finds null and not the address from
  // an earlier session.
  g_GameStatics.extraWeaponData = nullptr;
  if ((sw.sysFlags & SYS_FLAG_TIMED) || g.playerKind == 4)
    g_GameStatics.extraWeaponData =
        MemAlloc(GAME_EXTRA_WEAPON_DATA_SIZE, GAME_SOURCE, 0, 0, MEM_AREA_CURRENT, 16);
  // 0 stands for a difficulty not yet chosen. The values 5 and 3 fall on either side of the entry
  // step's test for more than 3, so normalDifficulty comes out there as it went in.
  if (g.difficultyMode == 0) g.difficultyMode = g.normalDifficulty ? 5 : 3;
  GAME_CALL(MesReload);
  GAME_CALL(SsGameInit);
  GAME_CALL(LayoutReset);
  ClothResetAll();
  GAME_CALL(LightManagerReset, LightRoutinesGet());
  {
    uint32_t curvesLength = 0;
    const uint8_t* curves = CoreDataLightCurves(&curvesLength);
    GAME_CALL(LightCurvePackSet, curves, curvesLength);
  }
  GAME_CALL(SceScriptStateClear, (sw.sysFlags & SYS_FLAG_SIDE_STORY) ? 1 : 0);
  if (sw.sysFlags & SYS_FLAG_NEW_GAME) {
    GAME_CALL(ItemInitNewGame);
    GAME_CALL(AreaDropTableClear);
  }
  sw.sysFlags &= ~SYS_FLAG_KEPT_RETURN;
  GAME_CALL(ShopStockReset);
  GAME_CALL(PlGameStartInit);
  // The partner's health and the counters below get their starting values before
  // GameResumeSnapshot, so whatever the snapshot restores wins over them.
  g.partnerHp = 600;
  sw.motionScale = 1.0f;
  GamePlayTimeMark();
  for (uint16_t& c : g.roomScriptCounters) c = 4000;
  if (sw.sysFlags & SYS_FLAG_RESUME) {
    // No room has been loaded in this session yet. With this mark the leave step does not compare
    // player kinds, until a finished load records the real one.
    g_GameStatics.loadedDataPlayerKind = GAME_PLAYER_KIND_NONE;
    GAME_CALL(GameResumeSnapshot);
  }
  GAME_CALL(BgmRoomSelect, g.currentRoom);
  // Done after the snapshot, so a restored difficulty cannot replace the fixed one, and before
  // GameRankInit, so the rank starts from the final value.
  if (sw.sysFlags & kBonusOrSide) g.difficultyMode = 5;
  GAME_CALL(GameRankInit);
  GAME_CALL(SysSetDisplaySuspend, 0);
  GameStateSet(GAME_STATE_ENTER_ROOM);
}

void GameStateEnterRoom() {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  GameTrace("state 1");
  // Modes above 3 count as normal or harder: 5 and 6 set it, 3 clears it.
  g.normalDifficulty = g.difficultyMode > 3;
  if (g_OptionWork->language == 0 && (sw.sysFlags & kBonusOrSide)) g.normalDifficulty = 0;
  if (g.difficultyMode == 6) sw.seenUnlocks |= SEEN_MODE6;
  SetFlag(sw.sysFlags, SYS_FLAG_NO_RANK_FLOOR, (sw.sysFlags & kNoDoorFlags) != 0);
  // Asked only outside the bonus, timed and side story modes, in room 0x120, on a new game or a
  // replay start. Entering the same room later in play asks nothing.
  if ((g_OptionWork->progressBits & PROGRESS_COSTUME_QUESTION) && !(sw.sysFlags & kBonusOrSide) &&
      g.currentRoom == 0x120 && ((sw.sysFlags & SYS_FLAG_NEW_GAME) || g.snapshotKind == SNAPSHOT_KIND_REPLAY)) {
    GameTrace("CostumeQuestion");
    CostumeQuestion();
  }
  GAME_CALL(GamePlayTimeUpdate);
  // Taken after the costume choice and the play time update, so the snapshot holds both. It is
  // skipped on a resume, which keeps the snapshot already stored.
  if (!(g.status4 & STATUS4_NO_SNAPSHOT) && !(sw.sysFlags & SYS_FLAG_RESUME))
    GAME_CALL(GameSnapshotSave, g_GameSnapshot, SNAPSHOT_KIND_ROOM);
  GAME_CALL(StageChange);
  GameStateSet(GAME_STATE_LOAD_ROOM);
}

void GameStateLoadRoom() {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  // In the kept mode a room is built while another one's memory is set aside. It gets the small
  // work size, creates no player and starts with the player frozen.
  const bool kept = sw.sysFlags & SYS_FLAG_KEPT_MODE;
  GameTrace("state 2");

  // 1 to 4: models, loading marks and the loading picture; the render-texture slots belong to a room.
  GAME_CALL(RenderTexReset);
  GAME_CALL(ModelPmdDestroy, nullptr);
  // A checkpoint reload keeps the model cache and the remembered chapter. Otherwise a partial
  // release is enough only when the chapter is unchanged and at least 128 MiB are free; every
  // other case empties the cache.
  if (!(sw.sysFlags & SYS_FLAG_CHECKPOINT)) {
    const uint64_t free = g_freeMemoryQuery ? g_freeMemoryQuery() : SystemFreeMemory();
    if (free >= kPlentyOfMemory && g.chapter == g_GameStatics.lastChapter) {
      GameTrace("ModelPmdCacheRelease tag 1");
      ModelPmdCacheRelease(1);
    } else {
      GameTrace("ModelPmdCacheRelease all");
      ModelPmdCacheRelease(0);
    }
    g_GameStatics.lastChapter = g.chapter;
  }
  g.status4 |= STATUS4_ROOM_BUILDING;
  sw.stopFlags &= ~STOP_ROOM_LOAD_CLEAR;
  // Stays set through the whole build and is cleared near the end of this step, so everything
  // between the two points runs under this stop bit.
  sw.stopFlags |= STOP_ROOM_BUILDING;
  GAME_CALL(HudInit);
  GAME_CALL(IdTexLoadOptionPack, kTextureIdLoading);
  GAME_CALL(LayoutLoadOptionSlot, OPTION_DATA_LOADING, LAYOUT_SET_LOADING, 15, 0);
  GAME_CALL(MesReset);
  GAME_CALL(DataCtrlRoomLoadingSet, 1);
  GAME_CALL(BgmStreamsStopAll);

  // 5 to 8: memory, then the data.
  GameRoomMemorySetup();
  g.status1 |= STATUS1_ROOM_LOADED;
  // Reading starts only now because GameRoomMemorySetup has just chosen the memory area and
  // cleared the room's work.
  GAME_CALL(ReadPlayerModulesLoad, g.playerKind, g.costume);
  GAME_CALL(ReadRoomData);
  RoomLoadHook();
  GAME_CALL(DataCtrlReset);
  GAME_CALL(ActionPromptReset);
  GAME_CALL(RoomSelect, g.currentRoom);

  // 9 to 11: limits, scenery and the pools.
  uint32_t length = 0;
  const uint8_t* cns = RoomBlock("CNS", 0, &length);
  // Must come before the pools below, whose sizes are read from these limits.
  GAME_CALL(RoomLimitsSet, cns, length);
  {
    uint32_t smd0 = 0, smx0 = 0, smd1 = 0;
    const uint8_t* a = RoomBlock("SMD", 0, &smd0);
    const uint8_t* b = RoomBlock("SMX", 0, &smx0);
    const uint8_t* c = RoomBlock("SMD", 1, &smd1);
    GAME_CALL(SetObjLoad, a, smd0, b, smx0, c, smd1);
  }
  // Counted after SetObjLoad, which has just taken in the scenery. The count enlarges the node
  // pools: a limit of 350 with 40 parts gives 350 + 40 + 100 = 490 nodes.
  const uint32_t setObjects = SetObjPartCount();
  GAME_CALL(ModelNodePoolInit, 0, RoomLimitGet(ROOM_LIMIT_MODEL_NODES1) + setObjects + 100);
  GAME_CALL(ModelNodePoolInit, 1, RoomLimitGet(ROOM_LIMIT_MODEL_NODES2) + setObjects + 100);
  GAME_CALL(EnemyPoolInit, RoomLimitGet(ROOM_LIMIT_CHARACTERS));
  GAME_CALL(ObjPoolInit, RoomLimitGet(ROOM_LIMIT_ROOM_OBJECTS) + 40);
  GAME_CALL(SetObjPoolInit, setObjects + 10);
  GAME_CALL(SetObjSetupAll, -1);
  GAME_CALL(EffSystemInit);
  GAME_CALL(EffPoolCreate, RoomLimitGet(ROOM_LIMIT_PARTICLES));
  GAME_CALL(EffTableCreate, RoomLimitGet(ROOM_LIMIT_EFFECTS));
  GAME_CALL(SupportPoolInit, RoomLimitGet(ROOM_LIMIT_SUPPORT));
  {
    LightTableBlock core{}, room{}, room2{};
    core.data = CoreDataLightBlock(&core.length);
    room.data = RoomBlock("LIT", 0, &room.length);
    room2.data = RoomBlock("LIT", 1, &room2.length);
    GAME_CALL(LightManagerSetTables, core, room, room2, RoomLimitGet(ROOM_LIMIT_LIGHTS));
  }
  GAME_CALL(AlertEventPoolInit, 20);

  // 12 to 16: screen, tables, work size, collision and areas.
  GameTrace("FadeBlack 2");
  FadeBlackAtOnce(2);
  GAME_CALL(FilterResetAll);
  GAME_CALL(PostProcessReset);
  GAME_CALL(RoomItmTableAlloc);
  GAME_CALL(EtcReset);
  GAME_CALL(SarAreaClear);
  // Only the size is settled here; the pointer starts as null and this step allocates nothing for
  // it.
  sw.room.roomWorkSize = kept ? kRoomWorkExtra : RoomLimitGet(ROOM_LIMIT_WORK_SIZE) + kRoomWorkExtra;
  sw.room.roomWork = nullptr;
  {
    uint32_t satLength = 0, eatLength = 0;
    const uint8_t* sat = RoomBlock("SAT", 0, &satLength);
    const uint8_t* eat = RoomBlock("EAT", 0, &eatLength);
    GAME_CALL(HitSystemInit, 0, RoomLimitGet(ROOM_LIMIT_HIT_MAIN), sat, satLength);
    GAME_CALL(HitSystemInit, 1, RoomLimitGet(ROOM_LIMIT_HIT_SECOND), eat, eatLength);
    GAME_CALL(HitSystemSlotParamsSet);
  }
  {
    uint32_t aevLength = 0, itaLength = 0;
    // Looked up directly because AreaBuild takes writable pointers, which RoomBlock does not give.
    // The length must then be set to 0 by hand when a block is absent.
    uint8_t* aev = GetDataExt(sw.roomData, "AEV", 0, &aevLength);
    uint8_t* ita = GetDataExt(sw.roomData, "ITA", 0, &itaLength);
    GAME_CALL(AreaBuild, aev, aev ? aevLength : 0, ita, ita ? itaLength : 0);
  }
  GAME_CALL(EvtSystemRoomInit, 2);
  ClothResetAll();

  // 17 to 19: the player, the placements and the optional blocks.
  if (!kept) {
    GAME_CALL(PlayerCreate);
    GAME_CALL(PlayerWaterEffectsSet);
  }
  GAME_CALL(EnemySetPrepare);
  (void)RoomBlock("SHD", 0);  // looked up; nothing reads it
  // In this group an absent block skips its call. The single length variable is shared, so each
  // lookup must directly precede the call that uses it.
  if (const uint8_t* eff = RoomBlock("EFF", 0, &length)) GAME_CALL(EffDataRegister, eff, length, 1, 0);
  if (const uint8_t* ear = RoomBlock("EAR", 0, &length)) GAME_CALL(EffAreaListSet, ear, length);
  if (const uint8_t* sar = RoomBlock("SAR", 0, &length)) GAME_CALL(SarAreaSet, sar, length);
  if (const uint8_t* itm = RoomBlock("ITM", 0, &length)) GAME_CALL(RoomItmTableFill, itm, length);
  if (const uint8_t* etm = RoomBlock("ETM", 0, &length)) GAME_CALL(EtcSetPackage, etm, length);
  GAME_CALL(WorldSpriteSlotsClear);
  if (const uint8_t* ets = RoomBlock("ETS", 0, &length)) GAME_CALL(EtcCreateAll, ets, length);

  // 20 to 23: lights, floor sounds, emitters, camera, events and the rest of the room set-up.
  GAME_CALL(LightSetEnv, 0, -1);
  {
    // Unlike the optional blocks above, the floor sounds and the emitters are set up even without
    // a block, with null and length 0.
    uint8_t* fse = GetDataExt(sw.roomData, "FSE", 0, &length);
    GAME_CALL(RoomFseInit, fse, fse ? length : 0);
  }
  {
    uint8_t* ese = GetDataExt(sw.roomData, "ESE", 0, &length);
    GAME_CALL(SndEmitterLoad, ese, ese ? length : 0);
  }
  {
    const uint8_t* cam = RoomBlock("CAM", 0, &length);
    sw.room.roomCamera = const_cast<uint8_t*>(cam);
    GAME_CALL(CamRoomDataSet, cam, length);
  }
  GAME_CALL(CamCoreDataSet, CoreDataCameraBlock());
  GAME_CALL(CamInitRoom);
  GAME_CALL(FrustumRebuild);
  if (const uint8_t* evs = RoomBlock("EVS", 0, &length)) GAME_CALL(EvtRegisterEmbedded, evs, length);
  GAME_CALL(EmSetEntriesResetCreated);
  GAME_CALL(SndRoomLoad);
  GAME_CALL(ItemResetOwner);
  GAME_CALL(SsRoomReset);
  GAME_CALL(LightAddRoomIndependent);
  GAME_CALL(EffAreaSpawnGroup, 1, 0xFFFFu, 1u, 0, 47, 1);  // the room-wide area effects, group 1, pre-run
  GAME_CALL(MesReset);
  GAME_CALL(SndRoomAmbienceLoad);

  // 24 to 28: the room comes alive.
  sw.stopFlags = STOP_ROOM_BUILDING;
  if (kept) {
    sw.stopFlags |= STOP_PLAYER;
    sw.room.gameFlags |= GAME_FLAG_FREEZE_PLAYER | GAME_FLAG_KEPT_ROOM;
  }
  sw.sysFlags |= SYS_FLAG_ROOM_BUILT;
  GAME_CALL(ShopStockRoomUpdate);
  GAME_CALL(FadeStop, 1);
  GAME_CALL(SceSetupRoom);
  GAME_CALL(SndRoomEnter, 0);
  GAME_CALL(BgmRoomResume);
  GAME_CALL(RoomSetBit, g.currentRoom, g.roomOption);
  // Has to stand before the transition flags are cleared below, since it tests them.
  if (!(sw.sysFlags & kStageSwitchFlags)) GAME_CALL(SndRoomDoorSound, 1);

  // 29 and 30: loading done.
  g.status4 &= ~STATUS4_ROOM_BUILDING;
  sw.stopFlags &= ~STOP_ROOM_BUILDING;
  GAME_CALL(IdTexRelease, kTextureIdLoading);
  GAME_CALL(LayoutUnload, LAYOUT_ALL, LAYOUT_SET_LOADING);
  // The reasons for this transition are used up. Left set, they would make the next ordinary door
  // count as a resume or checkpoint. The kept mode's own flag is not among them.
  sw.sysFlags &= ~(SYS_FLAG_NEW_GAME | SYS_FLAG_RESUME | SYS_FLAG_CHECKPOINT | SYS_FLAG_KEPT_RETURN);
  sw.scriptFlags &= ~SCRIPT_FLAG_BLACK_EXIT;
  GAME_CALL(FreezeSet, 0, 1);
  GAME_CALL(FadeStop, 2);
  GAME_CALL(FadeFromBlack, 0, 20, 0u);
  GAME_CALL(SsSetOpenDelay, 15);
  // The leave step turned drawing off. It comes back only after the fade from black has been
  // started, so the new room is not shown at full brightness first.
  sw.sysFlags &= ~SYS_FLAG_NO_DRAW;
  GAME_CALL(DataCtrlRoomLoadingSet, 0);
  GameStateSet(GAME_STATE_ROOM);
  g_GameStatics.loadedDataPlayerKind = g.playerKind;
  g.snapshotKind = 0;
  sw.roomFlags |= ROOM_FLAG_BUILT;
  GAME_CALL(RoomAmbientSet);
}

// One frame of play. Deaths and areas come first, then the room's code, enemies, player, objects,
// camera and effects, with the collision sweeps after everything has moved. The freeze flags
// switch off single groups.
void GameStateRoom() {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  // Every step reads the flags as they stand: the room's per-frame function and the characters may
  // freeze a group or start slow motion within the frame.
  const auto frozen = [&sw](uint32_t mask) { return (sw.room.gameFlags & mask) != 0; };
  const auto slow = [&g] { return (g.status4 & STATUS4_SLOW_MOTION) != 0; };
  // In slow motion the gated groups run only on every divisor-th frame: with 4, on counters 0, 4,
  // 8 and so on. A divisor of 0 is taken as 1, which avoids a division by zero.
  const auto gated = [&g, &slow] {
    const uint32_t divisor = g_GameStatics.slowDivisor ? g_GameStatics.slowDivisor : 1;
    return !slow() || g.frameCounter % divisor == 0;
  };

  g.status3 &= ~STATUS3_ROOM_FRAME;
  // The near plane returns to 100 each frame unless the keep bit is set. That bit is cleared at
  // once, so whoever wants another distance must set it again every frame.
  if (!(g.status2 & STATUS2_KEEP_NEAR)) g_ViewNear = 100.0f;
  g.status2 &= ~STATUS2_KEEP_NEAR;
  GAME_CALL(GameRankEvent, RANK_EVENT_FRAME);
  for (int i = 0; i < 3; ++i) sw.room.hitSummary[i] = 0;
  GAME_CALL(GameCheckDeath);
  GAME_CALL(AreaUpdate);
  GAME_CALL(ActionPromptUpdate);
  if (!frozen(GAME_FLAG_FREEZE_ROOM_CODE)) GAME_CALL(SceUpdateRoom);
  // The scale is set on each slow frame, but the normal speed is restored just once, on the first
  // frame after slow motion. A speed set elsewhere is not overwritten in ordinary play.
  if (slow()) {
    PlSetMotionSpeed(g_GameStatics.slowScale);
    g_GameStatics.slowActive = 1;
  } else if (g_GameStatics.slowActive) {
    PlSetMotionSpeed(1.0f);
    g_GameStatics.slowActive = 0;
  }
  if (gated()) {
    GAME_CALL(EnemyPoolMoveAll);
    // Cleared only when the enemies have really moved, so the bit stays up over the frames that
    // slow motion skips.
    g.status2 &= ~STATUS2_MOVES_PENDING;
  }
  // The player is not gated by the divisor and moves on every frame; slow motion reaches this unit
  // through the motion speed set above. During a system pause it moves only if its flags allow
  // that.
  if (!frozen(GAME_FLAG_FREEZE_PLAYER) && PlayerExists()) {
    const uint32_t player = PlayerFlagsGet();
    if ((player & UNIT_FLAG_HITTABLE) && (!(g.status2 & STATUS2_SYSTEM_PAUSE) || (player & UNIT_FLAG_RUNS_PAUSED)))
      GAME_CALL(PlayerMove);
  }
  if (gated() && !frozen(GAME_FLAG_FREEZE_ROOM_OBJECTS)) {
    GAME_CALL(ObjPoolUpdate);
    GAME_CALL(SetObjPoolUpdate);
  }
  if (gated() && !frozen(GAME_FLAG_FREEZE_SUPPORT)) GAME_CALL(SupportPoolUpdate);
  GAME_CALL(CamUpdate);
  if (gated()) {
    if (!frozen(GAME_FLAG_FREEZE_EFFECTS)) GAME_CALL(EffFrame);
    if (!frozen(GAME_FLAG_FREEZE_LIGHTS)) GAME_CALL(LightUpdate);
    GAME_CALL(AlertEventPoolTick);
    GAME_CALL(HitSystemSweep, 0);
    GAME_CALL(HitSystemSweep, 1);
  }
  GAME_CALL(SarAreaUpdate);
  GAME_CALL(HudReload);
  GAME_CALL(SsFrameCheck);
  if ((static_cast<uint32_t>(g_PadWork.TRG) & PADW_SELECT) && OptionScreenOpenCheck() == 1) {
    // Must be saved before GameStateSet replaces it, because GameStateOptions returns to exactly
    // this word.
    g_GameStatics.savedStateWord = GameStateWordGet();
    GameStateSet(GAME_STATE_OPTIONS);
  }
  if ((sw.sysFlags & SYS_FLAG_KEEP_RESET_MARK_OFF) || sw.resetMarker == 0) sw.persistentFlags &= ~PERSISTENT_FLAG_RESET;
}

void GameStateLeaveRoom() {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  GameTrace("state 4");
  GAME_CALL(SndStopGameSe);
  sw.sysFlags |= SYS_FLAG_LEAVING;
  // Freezes every group for the rest of the room's life; the sleep after it lets the other tasks
  // see that before anything is taken down.
  sw.room.gameFlags = GAME_FLAGS_ALL;
  GAME_CALL(PadLock, GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  TaskSleep(1);
  if (!(sw.sysFlags & kNoDoorFlags)) GAME_CALL(SndRoomDoorSound, 0);
  // The exit is chosen in order: a black exit asked for by the script, then a checkpoint or
  // resume, and only then the door's own fade.
  if (sw.scriptFlags & SCRIPT_FLAG_BLACK_EXIT) {
    GameTrace("FadeBlack 0");
    FadeBlackAtOnce(0);
    TaskSleep(1);
  } else if (sw.sysFlags & kNoDoorFlags) {
    GameTrace("FadeBlack 0");
    FadeBlackAtOnce(0);
  } else {
    uint8_t kind = RoomDoorFadeKind();
    // Overrides the door's kind once and is then used up, so the next door fades as usual.
    if (sw.sysFlags & SYS_FLAG_QUICK_DOOR) {
      kind = 2;
      sw.sysFlags &= ~SYS_FLAG_QUICK_DOOR;
    }
    // Kind 1 waits until its fade of 15 has ended. Kind 2 is black at once. Any other kind freezes
    // the picture and starts a fade of 120 without waiting, so the leaving goes on underneath it.
    if (kind == 1) {
      GAME_CALL(FadeToBlack, 0, 15, 0u);
      while (GameFadeRunning(0)) TaskSleep(1);
    } else if (kind == 2) {
      GAME_CALL(FadeToBlack, 0, 0, 0u);
    } else {
      GAME_CALL(ScreenFilterShutdown);
      GAME_CALL(FreezeSet, 1, 1);
      GAME_CALL(FadeToBlack, 0, 120, 0u);
    }
  }
  if (!(sw.sysFlags & kNoDoorFlags)) GAME_CALL(RoomExitCallbacksRun);
  GAME_CALL(SceRoomLeave);
  GAME_CALL(ReadModuleFreeAll);
  GAME_CALL(CoreDataReload);
  TaskSleep(1);
  // Stopping comes first, then the end of drawing, each followed by a sleep of 2. Other tasks thus
  // get to run under the new flags before the reader, the transfers and the draw registers are
  // reset.
  sw.stopFlags = STOP_ALL;
  TaskSleep(2);
  sw.sysFlags |= SYS_FLAG_NO_DRAW;
  TaskSleep(2);
  GAME_CALL(DataCtrlReset);
  GAME_CALL(DvdStop);
  GAME_CALL(WorldTransferQueueStop);
  GAME_CALL(DrawRegisterReset);
  GAME_CALL(SndRoomLeave);
  // The current room changes only after all leave calls are done, so until here they still find
  // the old room and position.
  for (int i = 0; i < 4; ++i) g.playerPos[i] = sw.nextPos[i];
  g.playerAngle = sw.nextAngle;
  g.currentRoom = sw.nextRoom;
  g.roomOption = sw.nextRoomOption;
  if (!(sw.scriptFlags & SCRIPT_FLAG_BLACK_EXIT) && !(sw.sysFlags & SYS_FLAG_CHECKPOINT)) g.roomOption2 = 0;
  GameStateSet(GAME_STATE_ENTER_ROOM);
  const uint8_t loaded = g_GameStatics.loadedDataPlayerKind;
  // The shared data is loaded again only when a resume brings another player kind than the one
  // last loaded, for example 2 after 0.
  if ((sw.sysFlags & SYS_FLAG_RESUME) && loaded != GAME_PLAYER_KIND_NONE && loaded != g.playerKind)
    GAME_CALL(SsLoadCommon, 0);
}

// Step 0 loads the picture and starts the fade; step 1 draws it each frame until the confirm
// button requests the reset.
void GameStateEnding() {
  SystemWork& sw = *g_SystemWork;
  uint8_t& step = sw.gameState[1];
  if (step == 0) {
    GameRoomMemorySetup();
    sw.stopFlags = STOP_ALL;
    void* picture = nullptr;
    uint32_t bytes = 0;
    const int id = DvdReadName("Etc/Ending.tpl", nullptr, 0, 0, 0, 0, DVD_READ_NOW | DVD_READ_ALLOC);
    int result;
    while ((result = DvdPoll(id, &bytes, nullptr, &picture)) == DVD_PENDING) TaskSleep(1);
    // A failed read is not fatal: the picture becomes null and the step still advances, so the
    // confirm button can always lead on to the reset.
    if (result != DVD_DONE) {
      if (!DvdFailureReported(result))
        SysWarnPrint("Etc/Ending.tpl: the ending picture could not be read (%d)\n", result);
      picture = nullptr;
    }
    Sprite2DLoadTpl(picture, bytes);
    FadeFromBlack(0, 30);
    step = 1;
    return;
  }
  if (static_cast<uint32_t>(g_PadWork.TRG) & PADW_CONFIRM) {
    // The picture is dropped before the reset is requested, and the other branch does the drawing,
    // so it is not drawn again in this call.
    Sprite2DLoadTpl(nullptr, 0);
    sw.sysFlags |= SYS_FLAG_RESET_REQUEST;
  } else {
    Sprite2DDraw(512, 448);
  }
}

// Step 0 opens the screen and falls through to step 1 in the same call. When the screen reports 1,
// step 2 waits for the next call, then closes it and restores the room.
void GameStateOptions() {
  SystemWork& sw = *g_SystemWork;
  uint8_t& step = sw.gameState[1];
  if (step == 0) {
    GameTrace("state 6");
    // Time up to the opening is counted here and the mark is set anew on closing, which keeps the
    // time spent in the menu out of the play time.
    GamePlayTimeUpdate();
    DataCtrlPauseSet(0);
    g_GameStatics.loadedDataPlayerKind = sw.game.playerKind;
    // The room's freeze flags are replaced as a whole while the menu is open, so they are saved
    // here and put back in the last step.
    g_GameStatics.savedGameFlags = sw.room.gameFlags;
    sw.room.gameFlags = GAME_FLAGS_MENU;
    GAME_CALL(OptionScreenOpen, 0);
    GAME_CALL(SndSeMute);
    step = 1;
  }
  if (step == 1) {
    if (OptionScreenUpdate() != 1) return;
    GamePlayTimeMark();
    step = 2;
    return;
  }
  sw.room.gameFlags = g_GameStatics.savedGameFlags;
  GAME_CALL(OptionScreenClose);
  GAME_CALL(SndSeUnmute);
  DataCtrlPauseSet(1);
  GameStateWordSet(g_GameStatics.savedStateWord);
}

// Chooses the memory the next room is built in. Entering the kept mode swaps the running room's
// block out to a copy and builds in the emptied space; returning swaps it back; any other load
// starts afresh.
void GameRoomMemorySetup() {
  SystemWork& sw = *g_SystemWork;
  GameTrace("GameRoomMemorySetup");
  for (uint32_t first = 0; first < ROOM_TEXTURE_OBJECTS; first += 256) RoomTexturesRelease(first, 256);
  uint8_t* room = RoomKeptMemoryBlock(0);
  uint8_t* keptCopy = RoomKeptMemoryBlock(1);
  if (sw.sysFlags & SYS_FLAG_KEPT_MODE) {
    MemAreaMove(3, 4);
    if (room && keptCopy) {
      DvdSwapBlocks(room, keptCopy, ROOM_KEPT_MEMORY_SIZE);
      // After the swap the old room's bytes lie in the copy, so clearing this block loses nothing
      // and gives area 10 an empty space.
      std::memset(room, 0, ROOM_KEPT_MEMORY_SIZE);
      MemAreaDefine(10, static_cast<uint32_t>(room - g_WorkMemory), ROOM_KEPT_MEMORY_SIZE);
    }
    MemSetArea(10);
  } else if (sw.sysFlags & SYS_FLAG_KEPT_RETURN) {
    MemAreaFreeAll(10);
    // The same swap a second time brings the set-aside room back to its original addresses, so
    // pointers into that block hold again.
    if (room && keptCopy) DvdSwapBlocks(room, keptCopy, ROOM_KEPT_MEMORY_SIZE);
    MemSetArea(4);
  } else {
    MemAreaMove(3, 4);
    MemSetArea(4);
  }
  SystemWorkClearRoom();
  // Applied after SystemWorkClearRoom, since a freeze flag put into the room's work before the
  // clear would not last.
  if (sw.persistentFlags & PERSISTENT_FLAG_ROOM_MARKS) {
    sw.roomFlags |= ROOM_FLAG_PERSISTENT;
    sw.room.gameFlags |= GAME_FLAG_FREEZE_ROOM_CODE;
    sw.sysFlags |= SYS_FLAG_PERSISTENT;
  }
}

// Runs every room frame, so GameOverStart is called again for as long as a health value stays at 0
// or below. The partner is tested first, and if both are down the player's call follows in the
// same frame.
void GameCheckDeath() {
  SystemWork& sw = *g_SystemWork;
  if (PartnerExists() && sw.game.partnerHp <= 0) GameOverStart(90, GAME_OVER_KIND_AUTO);
  if (sw.game.playerHp <= 0)
    GameOverStart(90, (sw.sysFlags & SYS_FLAG_BONUS) ? GAME_OVER_KIND_PARTNER : GAME_OVER_KIND_AUTO);
}
