// Exploration (temporary): EXPLORE_SCRIPT names a pad script.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sstream>
#include <vector>

#include "demo_files.h"
#include "demo_play/demo_play.h"
#include "dwr/dwr_temp_tree.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/player/base/player_base.h"
#include "prog/runtime/states/game.h"
#include "prog/runtime/states/title.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/prompt/action_prompt.h"
#include "console/c_task.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/runtime/input/pad.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/runtime/services/svc_enemy.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/runtime/states/ps2scheduler.h"

namespace {

// Plays a pad script headless through the demo run and prints the game's state as it goes, for
// finding out which frame does what. The test picks the script and its options from EXPLORE_
// environment variables, boots a run on a fresh data folder, and hands the run a callback that
// gets the frame number. That callback applies the requested changes first, then calls Show, which
// reads the game's globals and prints one line without changing the script or the run.
void Show(uint64_t f) {
  const TitleWork* t = TitleCurrentWork();
  const SystemWork& sw = *g_SystemWork;
  PlayerBase* p = PlPlayer();
  // A missing title work prints as -1/-1, so the same line format serves in and out of the title.
  std::printf("%5lu title=%d/%d game=%d/%d room=%x", (unsigned long)f, t ? t->state : -1, t ? t->step : -1,
              sw.gameState[0], sw.gameState[1], sw.game.currentRoom);
  if (p)
    std::printf(" pl=(%.0f %.0f %.0f y%.2f) r=%d/%d/%d hp=%d", p->position.x, p->position.y, p->position.z,
                p->rotation.y, p->routine[0], p->routine[1], p->routine[2], p->hp);
  std::printf(" on=%llx trg=%llx", (unsigned long long)g_PadWork.ON, (unsigned long long)g_PadWork.TRG);
  // Only the events that have an instance right now are printed, so a name's absence from the line
  // is itself information.
  for (const char* n : {"event/evd/r120s99.evd", "event/evd/r120s00.evd", "event/evd/r120s01.evd", "event/evd/r100s40.evd"})
    if (EventInstance* ev = EvtFindInstance(n)) std::printf(" %s=%x", n, ev->eventFlags);
  const ActionPromptEntry* pr = ActionPromptChosen();
  // The target is read as an AreaRecord only in this mode; the cast would not hold for a prompt of
  // another mode.
  if (pr && pr->mode == PROMPT_AREA) {
    const auto* a = static_cast<const AreaRecord*>(pr->target);
    std::printf(" area=%d/k%d", AreaIdOf(a), AreaKindOf(a));
  }
  std::printf(" lock=%d prompt=%d/k%d/m%d ss=%d/%d", SceEventLockDepth(), pr ? pr->caption : -1, pr ? pr->kind : -1, pr ? pr->mode : -1, g_SsContext.request,
              g_SsContext.running);
  for (int w = 0; w < 4; ++w)
    if (MesRunFlags(w) != 2) std::printf(" mes%d=%x", w, MesRunFlags(w));
  // Passing the last door found resumes the search behind it, and null starts it, so every live
  // match is listed.
  for (EnemyBase* d = g_EnemyPool.FindById(0x51, nullptr); d; d = g_EnemyPool.FindById(0x51, d))
    std::printf(" door=%d/%d", d->routine[0], d->routine[1]);
  if (EnemyBase* e = EmFindBySetNo(0)) {
    std::printf(" em=(%.0f %.0f) r=%d/%d/%d hp=%d", e->position.x, e->position.z, e->routine[0], e->routine[1], e->routine[2], e->hp);
    int n = 0;
    // The first shape is embedded in the enemy and the others hang off its next pointer, so the
    // count is at least 1.
    for (HitShape* h = &e->hitShape; h; h = h->next) ++n;
    const HitShape& h = e->hitShape;
    if (std::getenv("EXPLORE_HITS")) {
      // Zeroed so the print below has defined values even when the shape has no ends to give.
      Vec4 a{}, b{}; float r = 0;
      const bool ok = EmShapeEnds(e, &e->hitShape, &a, &b, &r);
      std::printf(" ends=%d a=(%.0f %.0f %.0f) b=(%.0f %.0f %.0f) r=%.0f", ok, a.x, a.y, a.z, b.x, b.y, b.z, r);
      // With EXPLORE_SHAPES, every damage shape's ends and radius.
      if (std::getenv("EXPLORE_SHAPES"))
        for (HitShape* s = &e->hitShape; s; s = s->next)
          if (EmShapeEnds(e, s, &a, &b, &r))
            std::printf(" [j%d (%.0f %.0f %.0f)-(%.0f %.0f %.0f) r%.0f]", s->joint, a.x, a.y, a.z, b.x, b.y, b.z, r);
    }
    if (std::getenv("EXPLORE_HITS")) std::printf(" hittable=%d shapes=%d k=%x j=%d r=%.0f len=%.0f off=(%.0f %.0f %.0f) rec=%x/%d", (e->flags & UNIT_FLAG_HITTABLE) ? 1 : 0, n, h.kind, h.joint, h.radius, h.length, h.offset[0], h.offset[1], h.offset[2], e->hitRecord.state, e->hitRecord.timer);
    if (PlayerBase* pl = PlPlayer(); pl && std::getenv("EXPLORE_HITS")) {
      Vec4 from = pl->position; from.y += 1200; Vec4 to = e->position; to.y += 1000;
      // Stretches the line to three times the horizontal distance so it runs on past the enemy,
      // while the end height stays put. With the player at x 0 and the enemy at x 500 it ends at x
      // 1500; with both at height 0 it falls from 1200 to 1000 and passes the enemy at about 1133.
      to.x = from.x + (to.x - from.x) * 3; to.z = from.z + (to.z - from.z) * 3;
      EmHit hits[8]; Vec4 pt, nm; uint32_t wall = 0;
      std::printf(" probe=%d", EmHitTestShot(&from, &to, hits, 2, 8, &pt, &nm, &wall, 1, 0));
    }
  }
  if (PlayerBase* pl = PlPlayer(); pl && pl->weaponHolder.mainWeapon && std::getenv("EXPLORE_HITS")) {
    const Vec4& m = pl->weaponHolder.mainWeapon->muzzle;
    std::printf(" muzzle=(%.0f %.0f %.0f) shot=(%.0f %.0f %.0f)", m.x, m.y, m.z, g_SystemWork->lastShotPoint[0], g_SystemWork->lastShotPoint[1], g_SystemWork->lastShotPoint[2]);
    if (const ModelPart* hand = ModelGetJoint(pl, 10)) {
      // Elements 12 to 14 hold the translation and 0 to 2 the local x axis, which is printed
      // negated.
      const Mtx44& w = hand->world;
      // The hand's place and its local -x axis (the shot's direction).
      std::printf(" hand=(%.0f %.0f %.0f) -x=(%.2f %.2f %.2f) aim=%.2f", w.m[12], w.m[13], w.m[14], -w.m[0], -w.m[1],
                  -w.m[2], g_PlAim.value);
    }
  }
  std::printf(" cam=%d/%d", g_CamController.areaId, g_CamController.settingId);
  std::printf(" item20=%u saves=%u", ItemCount(20), unsigned(sw.game.saveCount));
  std::printf(" st=%x shots=%u hits=%u/%u", PlGetStatus(), ItemEquippedShots(), (unsigned)sw.game.totalHits, (unsigned)sw.game.totalShots);
  std::printf("\n");
}

TEST(Explore, Run) {
  const char* path = std::getenv("EXPLORE_SCRIPT");
  // Without the variable the test is skipped, so an ordinary run of the suite doesn't pay for it.
  if (!path) GTEST_SKIP();
  demo_play::Script script;
  std::string error;
  // Two words select the built-in scripts with their checkpoints; any other value is a file path,
  // which fills only the pad and leaves the checkpoints empty.
  if (std::string(path) == "skipped" || std::string(path) == "played")
    script = demo_play::DemoPlayScript(std::string(path) == "skipped" ? demo_play::Scenes::Skipped : demo_play::Scenes::PlayedOut);
  else
    ASSERT_TRUE(script.pad.LoadFile(path, &error)) << error;
  DwrTempTree tree;
  for (const demo::File& f : demo::All()) tree.File(f.path, std::string(f.bytes.begin(), f.bytes.end()));
  host::MovieUseFfmpeg();
  demo_play::Run run;
  const bool gl = std::getenv("EXPLORE_GL") != nullptr;
  const int w = gl ? 640 : 320, h = gl ? 480 : 240;
  ASSERT_TRUE(run.Boot(tree.Root(), gl ? demo_play::Host::Gl : demo_play::Host::Null, w, h, script, &error)) << error;
  std::vector<uint64_t> shots;
  if (const char* t = std::getenv("EXPLORE_SHOTS")) {
    std::istringstream in(t);
    // Frame numbers separated by blanks, as in "120 480"; reading stops at the first thing that
    // isn't a number.
    for (uint64_t f; in >> f;) shots.push_back(f);
  }
  const int every = std::getenv("EXPLORE_EVERY") ? std::atoi(std::getenv("EXPLORE_EVERY")) : 30;
  uint64_t stepEnd = 0;
  size_t step = 0;
  uint64_t tf = 0;
  float tx = 0, tz = 0, tyaw = 0;
  // A frame, then x, z and yaw. Frame 0 stands for no teleport.
  if (const char* t = std::getenv("EXPLORE_TELEPORT")) std::sscanf(t, "%lu %f %f %f", &tf, &tx, &tz, &tyaw);
  // Goes 60 frames beyond the script's length, so what its last input sets off still shows.
  run.PlayTo(script.pad.Frames() + 60, [&](uint64_t f) {
    if (const char* k = std::getenv("EXPLORE_REMOVE_ENEMY"); k && f == uint64_t(std::atoi(k)))
      if (EnemyBase* e = EmFindBySetNo(0)) g_EnemyPool.Release(e);
    for (uint64_t at : shots)
      if (at == f && gl) {
        const std::vector<uint32_t> px = run.Picture();
        const std::string path = "/tmp/shot" + std::to_string(f) + ".ppm";
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fprintf(out, "P6 %d %d 255\n", w, h);
        // Each pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; a PPM wants
        // them as three bytes in that order, without the top byte.
        for (uint32_t p : px) { const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)}; std::fwrite(rgb, 1, 3, out); }
        std::fclose(out);
      }
    if (tf && f == tf) {
      PlayerBase* p = PlPlayer();
      // Height is left as it was. The change comes after the frame, so the game first acts on it
      // in the next one, though Show below already prints it.
      p->position.x = tx, p->position.z = tz, p->rotation.y = tyaw;
    }
    bool boundary = false;
    // Enters each step on the first frame past the previous one's end. With steps of 10 and 5
    // frames, frame 1 enters step 1 (end 10) and frame 11 enters step 2 (end 15). A step of 0
    // frames is passed within the same call, and only the last step entered is printed.
    while (step < script.pad.Steps().size() && f > stepEnd) {
      stepEnd += script.pad.Steps()[step].frames;
      ++step;
      boundary = true;
    }
    // The step is already counted, so its index is one less than the number printed. A script of
    // that single step is built to get its text, and the returned string lives until printf is
    // done.
    if (boundary) std::printf("-- step %zu: %s", step, [&] {
      DwrPadScript one;
      one.Add(script.pad.Steps()[step - 1]);
      return one.Text();
    }().c_str());
    if (f % every == 0 || boundary) Show(f);
  });
  // Ends the game while its data folder still exists; the tree removes it when the test returns.
  run.Shutdown();
}

}  // namespace
