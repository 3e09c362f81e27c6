/*
 * Runs one visit to the subscreens, from module prolog to hand-back. The request's low byte picks
 * a graph of nodes: a shop or comm loader and screen pair, or the pause graph of case, item, map,
 * file and cap screens linked to one another. Each frame, SsVisitFrame runs the current node,
 * draws the models and returns the node for the next frame. Leaving passes through the close node,
 * which fades out and releases shared resources, then the exit node, which clears the context's
 * running flag and so ends the loop. The weapon swap steps beside the graph, in its own task or
 * inside the loop.
 */
#include "prog/menu/subscreen/ss_main.h"

#include "console/sys_assert.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/menu/seam/menu_layout.h"
#include "prog/menu/subscreen/ss_cap.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_draw_queue.h"
#include "prog/menu/subscreen/ss_figure.h"
#include "prog/menu/subscreen/ss_file.h"
#include "prog/menu/subscreen/ss_item.h"
#include "prog/menu/subscreen/ss_map.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/menu/subscreen/ss_pzzl.h"
#include "prog/menu/subscreen/ss_shop.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/menu/subscreen/ss_term.h"
#include "prog/menu/subscreen/ss_weapon_swap.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/event/evt_task.h"

namespace {

enum : int { TEXTURE_COMMON = 8, DIM_STEPS = 10 };
constexpr float kDimStep = 0.1f;

// Only nodes that were really created are counted, so a failed creation shows up as a short count
// in SsGraphBuild. The close and exit nodes are not added here and are held in their own fields.
template <typename T>
T* Add(SsGraph* g) {
  T* node = SsNodeCreate<T>();
  if (node) g->nodes[g->count++] = node;
  return node;
}

// A loader and its screen that closes through the close node.
template <typename Loader, typename Screen>
bool Single(SsGraph* g) {
  SsNode* loader = Add<Loader>(g);
  SsNode* screen = Add<Screen>(g);
  SsNodeLink(loader, 0, screen);
  SsNodeLink(screen, 0, g->close);
  g->first = loader;
  return loader && screen;
}

// False for the close and exit nodes even in a pause graph, as they are not in the node array;
// dimming and character updates therefore stop once closing begins.
bool InPauseGraph(const SsGraph& g, const SsNode* node) {
  if (!g.pause) return false;
  for (int k = 0; k < g.count; ++k)
    if (g.nodes[k] == node) return true;
  return false;
}

// With a region present, the weapon data takes its tail, from SS_WEAPON_DATA_AT to the end;
// otherwise the context's existing buffer is used. Nothing is read without a buffer, for player
// kind 1, or when the equipped weapon gives an empty file name.
void LoadWeaponData(SsContext* c) {
  if (c->regionBase) {
    c->weaponData = c->regionBase + SS_WEAPON_DATA_AT;
    c->weaponDataCapacity = SS_REGION_SIZE - SS_WEAPON_DATA_AT;
  }
  if (!c->weaponData || g_SystemWork->game.playerKind == 1) return;
  char name[SS_PATH_SIZE] = {};
  SsWeaponDataName(name, sizeof name, WeaponGetNumber(g_ItemInventory.equippedId));
  if (!name[0]) return;
  const int id = DvdReadName(name, c->weaponData, c->weaponDataCapacity, 0, 0, 0, DVD_READ_NOW);
  if (id > 0) SsPollFile(id, name, c->weaponDataCapacity, nullptr);
}

}  // namespace

int SsCloseNode::Run(SsContext* c) {
  MenuHost& host = MenuHostGet();
  switch (state) {
    case 0:
      host.FadeToBlack(0, 3, 0);
      state = 1;
      return 0;
    case 1:
      // Called on every visit in this state, so it can run many times before the fade and any
      // pending weapon swap are done.
      if (c->closeCallback) c->closeCallback(c);
      if (host.FadeRunning(0) || SsWeaponSwapPending()) return 0;
      state = 2;
      return 0;
    case 2:
      // Released only after state 1 has seen the fade end and no swap pending, since the screen
      // models are still drawn during the fade.
      SsPoolsRelease(c);
      SsLightsRelease(c);
      IdTexRelease(TEXTURE_COMMON);
      SsUnloadScreenSets();
      SsUnloadPanelSets();
      SsOpenHook();
      MenuLayoutGet().Reset(MENU_LAYOUT_SCREEN);
      MenuLayoutGet().Reset(MENU_LAYOUT_PANEL);
      state = 3;
      return 0;
    default:
      SsNodeGoTo(this, 0, c);
      return 0;
  }
}

int SsExitNode::Run(SsContext* c) {
  c->running = 0;
  return 0;
}

// Shop is tested before comm, and both before the pause screens. On false, the nodes made so far
// stay in the graph, so the caller must still destroy it.
bool SsGraphBuild(SsContext* c, SsGraph* g) {
  *g = SsGraph{};
  g->close = SsNodeCreate<SsCloseNode>();
  g->exit = SsNodeCreate<SsExitNode>();
  if (!g->close || !g->exit) return false;
  SsNodeLink(g->close, 0, g->exit);
  const uint32_t low = c->request & 0xFF;
  if (low & SS_REQUEST_SHOP) return Single<SsShopLoader, SsShopScreen>(g);
  if (low & SS_REQUEST_COMM) return Single<SsCommLoader, SsCommScreen>(g);
  g->pause = true;
  SsNode* caseLoader = Add<SsCaseLoader>(g);
  SsNode* caseScreen = Add<SsCaseScreen>(g);
  SsNode* itemLoader = Add<SsItemLoader>(g);
  SsNode* itemScreen = Add<SsItemScreen>(g);
  SsNode* mapLoader = Add<SsMapLoader>(g);
  SsNode* mapScreen = Add<SsMapScreen>(g);
  SsNode* fileLoader = Add<SsFileLoader>(g);
  SsNode* fileScreen = Add<SsFileScreen>(g);
  SsNode* capLoader = Add<SsCapLoader>(g);
  SsNode* capScreen = Add<SsCapScreen>(g);
  if (g->count != 10) return false;
  SsNodeLink(caseLoader, 0, caseScreen);
  SsNodeLink(itemLoader, 0, itemScreen);
  SsNodeLink(mapLoader, 0, mapScreen);
  SsNodeLink(fileLoader, 0, fileScreen);
  SsNodeLink(capLoader, 0, capScreen);
  // The array index is the link number a screen uses to leave. The numbering differs by screen:
  // the map is link 2 from the case and item screens but link 3 from the file screen. A null entry
  // leaves that number without a target.
  SsNode* const caseLinks[] = {itemLoader, nullptr, mapLoader, fileLoader, g->close};
  SsNode* const itemLinks[] = {caseLoader, nullptr, mapLoader, fileLoader, capLoader, g->close};
  SsNode* const mapLinks[] = {caseLoader, itemLoader, nullptr, fileLoader, g->close};
  SsNode* const fileLinks[] = {caseLoader, itemLoader, nullptr, mapLoader, g->close};
  for (int k = 0; k < 5; ++k) SsNodeLink(caseScreen, k, caseLinks[k]);
  for (int k = 0; k < 6; ++k) SsNodeLink(itemScreen, k, itemLinks[k]);
  for (int k = 0; k < 5; ++k) SsNodeLink(mapScreen, k, mapLinks[k]);
  for (int k = 0; k < 5; ++k) SsNodeLink(fileScreen, k, fileLinks[k]);
  SsNodeLink(capScreen, 0, itemLoader);
  SsNodeLink(capScreen, 1, g->close);
  // When several bits are set the first match wins: map, case, items, file. The case screen starts
  // directly, without its loader, and is also the default; the others start at their loaders.
  if (low & SS_REQUEST_MAP)
    g->first = mapLoader;
  else if (low & SS_REQUEST_CASE)
    g->first = caseScreen;
  else if (low & SS_REQUEST_ITEMS)
    g->first = itemLoader;
  else if (low & SS_REQUEST_FILE)
    g->first = fileLoader;
  else
    g->first = caseScreen;
  return true;
}

void SsGraphDestroy(SsGraph* g) {
  for (int k = 0; k < g->count; ++k) SsNodeDestroy(g->nodes[k]);
  SsNodeDestroy(g->close);
  SsNodeDestroy(g->exit);
  *g = SsGraph{};
}

SsNode* SsVisitFrame(SsContext* c, const SsGraph& g, SsNode* current) {
  MenuHost& host = MenuHostGet();
  const uint8_t swap = g_SsWeaponSwap.state;
  if (InPauseGraph(g, current) && swap != SS_SWAP_REQUEST && swap != SS_SWAP_WAIT) {
    // The factor uses the count from before this frame's step: the first dimming frame still gives
    // 1.0 and moves the counter to 1, the next gives 0.9, down to 0 at count 10. Clearing dimFlag
    // walks it back the same way.
    const int16_t before = c->dimCounter;
    if (c->dimFlag && c->dimCounter < DIM_STEPS) ++c->dimCounter;
    if (!c->dimFlag && c->dimCounter > 0) --c->dimCounter;
    for (ScreenModel* m : g_SsFigures.model)
      if (m) m->factors[SS_MODEL_DIM] = 1.0f - kDimStep * before;
    SsCharacterModelsUpdate();
  }
  SsDrawBufFlip(&c->draw);
  SsDrawQueueFrame();
  current->Run(c);
  // Read after Run, which may have changed it; the rest of the frame is still drawn before the new
  // node takes over.
  SsNode* next = current->next;
  host.LightUpdate();
  SsMoneyShow();
  host.ScreenFrame();
  if (!c->hideModels) {
    const bool paused = g_SystemWork->game.status2 & STATUS2_SYSTEM_PAUSE;
    for (uint32_t i = 0; i < g_ScreenModelPool.Capacity(); ++i) {
      ScreenModel* m = ScreenModelAt(i);
      // Drawing needs a live model with both its data bound and a skeleton; having one flag alone
      // is not enough.
      if (!m || !UnitIsLive(m) || (m->flags & (UNIT_DATA_BOUND | UNIT_SKELETON)) != (UNIT_DATA_BOUND | UNIT_SKELETON)) continue;
      if (paused && !(m->flags & UNIT_PAUSE_RUNNER)) continue;
      host.ModelDraw(m);
    }
    // A separate pass after all drawing, covering every live model, including those skipped above.
    for (uint32_t i = 0; i < g_ScreenModelPool.Capacity(); ++i)
      if (ScreenModel* m = ScreenModelAt(i); m && UnitIsLive(m)) host.LightSelect(m);
  }
  return next;
}

void SsBuildGraph(SsContext* c) {
  SsGraph graph;
  const bool built = SsGraphBuild(c, &graph);
  if (built && graph.pause) {
    LoadWeaponData(c);
    SsPoolsCreate(c);
    SsCharacterModelSetup();
  }
  // If the build failed, the visit starts at the close node, so it still fades out and releases
  // what is shared.
  SsNode* current = built ? graph.first : graph.close;
  if (current) current->Enter(c);
  SsWeaponSwapReset();
  // The sound loader may hold level 4 (a creation there would overwrite it; its bodies are taken in
  // while the swap task holds the level): the swap then steps in this loop instead.
  const bool swapTask = TaskGetState(SS_SWAP_TASK_LEVEL) == TASK_STATE_FREE &&
                        TaskCreate(SS_SWAP_TASK_LEVEL, SsWeaponSwapTask, 0) != nullptr;
  while (c->running && current) {
    current = SsVisitFrame(c, graph, current);
    if (!swapTask) SsWeaponSwapStep();
    // The event tasks are the room frame's; while the room stands still the visit steps them (the
    // game flags a request sets hold them still unless the requester keeps the play lock).
    if (TaskGetState(0) & TASK_STATE_SUSPENDED) EvtRunTasks();
    TaskSleep(1);
  }
  // The level is killed only if it still runs the swap task, so another task that holds it is left
  // alone.
  if (TaskGetEntry(SS_SWAP_TASK_LEVEL) == SsWeaponSwapTask) TaskKill(SS_SWAP_TASK_LEVEL);
  SsGraphDestroy(&graph);
  SsVisitHandBack();
}

int SsMainProlog(int, ModuleRecord*) {
  SysLogPrint("prolog...\n");
  SsBuildGraph(&g_SsContext);
}

int SsMainEpilog(int, ModuleRecord*) {
  SysLogPrint("epilog...\n");
  return 0;
}

int SsMainUnresolved(int, ModuleRecord*) {
  SysLogPrint("unresolved...\n");
  SysHalt(__FILE__, __LINE__);
}

MODULE_REGISTER("rel\\sscrn.rel", SsMainProlog, SsMainEpilog, SsMainUnresolved);
