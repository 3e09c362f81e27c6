// What the enemy code asks of the shot and the effects: one ray or blast shot through the weapons' one
// road, the hits posted around a point, the last shot's place, the screen fill, a ray effect and the
// end of every effect of the room. The player's weapons and the effects install their form at
// start-up (WepShotPortInstall, EffEnemyPortInstall); tests bind their own. The least form hits
// nothing and shows nothing; the last shot's place and the screen fill are below the enemy code and
// answer in it.
#pragma once

#include <cstdint>

class ModelObject;
struct Vec4;

class EmShotPort {
 public:
  virtual ~EmShotPort() = default;
  // One ray or blast shot of a damage kind from its shooter (null for none; WEP_SHOT_* flags); the number
  // of characters the target search found.
  virtual int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach) = 0;
  // Hits of the kind posted on the characters within the reach of the point (at most `max`); the number hit.
  virtual int WepHitArea(const Vec4* point, int kind, float reach, int max) = 0;
  // Where the last shot was fired; false before any shot.
  virtual bool WepLastShotPoint(Vec4* out) = 0;
};

class EmEffectPort {
 public:
  virtual ~EmEffectPort() = default;
  // The screen filled with a colour (bytes r, g, b, a).
  virtual void ScreenFillSet(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
  // A ray from the point along the direction.
  virtual void EffSpawnRay(const Vec4* origin, const Vec4* direction) = 0;
  // Every effect of the room ended (every live instance, particle and effect object, and status flag
  // 58 cleared).
  virtual void EffKillAllRoom() = 0;
};

class EmShotLeast : public EmShotPort {
 public:
  int WepShoot(ModelObject*, const Vec4*, const Vec4*, int, int, float) override { return 0; }
  int WepHitArea(const Vec4*, int, float, int) override { return 0; }
  // The place the weapons record in the system work.
  bool WepLastShotPoint(Vec4* out) override;
};

class EmEffectLeast : public EmEffectPort {
 public:
  // The world's screen fill.
  void ScreenFillSet(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
  void EffSpawnRay(const Vec4*, const Vec4*) override {}
  void EffKillAllRoom() override {}
};

// The forms in use: a test's bound one, else the installed owner's, else the least.
EmShotPort& EmShotPortGet();
EmEffectPort& EmEffectPortGet();
// The owners' forms beneath any bound one (the least until one is installed).
EmShotPort& EmShotPortInstalled();
EmEffectPort& EmEffectPortInstalled();
void EmShotPortInstall(EmShotPort* owner);
void EmEffectPortInstall(EmEffectPort* owner);
// A test's form; null: the installed one again.
void EmShotPortBind(EmShotPort* port);
void EmEffectPortBind(EmEffectPort* port);
