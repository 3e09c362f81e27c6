// What the weapon objects ask of the object enemies above them: the flying shot unit (id 0x5F) that
// weapon 14, wep28 and wep50 launch. The object enemies install their form at start-up; tests bind a
// form that records the launches.
#pragma once

#include <cstdint>

class EnemyBase;
struct Vec4;

class WepObjemPort {
 public:
  virtual ~WepObjemPort() = default;
  // The shot unit at the position with the launch vector and model kind; null when none is made.
  virtual EnemyBase* Em5fCreate(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                const Vec4* position, const Vec4* velocity, int kind) = 0;
};

class WepObjemLeast : public WepObjemPort {
 public:
  // Without the object enemies' shot unit (0x5F): none is made; the callers test the result, so a
  // shot goes on without its flying unit.
  EnemyBase* Em5fCreate(uint8_t*, uint32_t, uint8_t*, uint32_t, const Vec4*, const Vec4*, int) override {
    return nullptr;
  }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
WepObjemPort& WepObjemPortGet();
// The owner's form beneath any bound one (the least until one is installed).
WepObjemPort& WepObjemPortInstalled();
void WepObjemPortInstall(WepObjemPort* owner);
// A test's form; null: the installed one again.
void WepObjemPortBind(WepObjemPort* port);
