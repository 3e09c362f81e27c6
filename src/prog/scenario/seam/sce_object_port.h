// What the scenario engine asks of the room objects: the pickup models, breakable props, event models
// and held props the areas and the event player make, their release, the pool's event states, the
// placed objects ("etc" instances) and the set-object pool with its builder's parameters. The room
// objects install their form at start-up (ObjScenarioPortInstall); tests bind their own. The least
// form makes and finds nothing.
#pragma once

#include <cstdint>

class BaseObject;
class ModelObject;
struct Vec4;

// A set object's motion modes (SetObjSetParams): only a turning or swaying object is moved every
// frame, and a swaying one takes its base rotation at its next step.
enum : uint8_t { SET_OBJ_STILL = 0, SET_OBJ_TURN = 1, SET_OBJ_SWAY = 2 };

class SceObjectPort {
 public:
  virtual ~SceObjectPort() = default;
  // ---- Objects the areas and the event player make, each block with its length (null when the pool is
  // full or the data are refused) ----
  // An item's pickup model (kind 25).
  virtual ModelObject* ObjCreatePickupModel(uint16_t item, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                                            uint32_t textureLength, const Vec4* position, const Vec4* rotation) = 0;
  // The breakable prop an item hides in, with the item's model data.
  virtual ModelObject* ObjCreateItemProp(uint16_t item, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                                         uint32_t textureLength, const Vec4* position, const Vec4* rotation) = 0;
  // An event model (kind 24) of the variant, and its end (its companion released).
  virtual ModelObject* ObjCreateEventModel(uint8_t* model, uint32_t modelLength, uint8_t* textures,
                                           uint32_t textureLength, const Vec4* position, const Vec4* rotation,
                                           int variant) = 0;
  virtual void ObjEventModelEnd(ModelObject* model) = 0;
  // A prop held on a joint of its owner (kind 11, from the pool's end).
  virtual ModelObject* ObjCreateHeld(uint8_t* model, uint32_t modelLength, uint8_t* texture, uint32_t textureLength,
                                     const char* drawingModel, ModelObject* owner, int joint) = 0;
  // A live room object released through the pool that holds it.
  virtual void ObjReleaseOwn(BaseObject* object) = 0;
  // Every live room object enters (begin) or leaves (end) its event state.
  virtual void ObjPoolEventBegin() = 0;
  virtual void ObjPoolEventEnd() = 0;
  // ---- Placed objects ----
  // The object placed as instance n: 1 with its unit, else 0 with null.
  virtual int EtcGetAnyUnit(int n, ModelObject** out) = 0;
  // Whether instance n was placed and its unit still lives (of any type).
  virtual bool EtcInstanceLive(int n) = 0;
  virtual bool EtcUnitDead(int n) = 0;
  virtual void EtcUnitFlagClear(int n, uint32_t mask) = 0;
  // ---- Set objects ----
  // A unit of the set-object pool (null when full), and one given back to it.
  virtual ModelObject* SetObjPoolCreate() = 0;
  virtual void SetObjPoolRelease(ModelObject* object) = 0;
  // The builder's parameters of a set object: the little-endian words of the block (as many as its
  // length holds, the rest 0) and its motion mode.
  virtual void SetObjSetParams(ModelObject* object, const uint8_t* words, uint32_t length, int mode) = 0;
};

// No room object is made or placed.
class SceObjectLeast : public SceObjectPort {
 public:
  ModelObject* ObjCreatePickupModel(uint16_t, uint8_t*, uint32_t, uint8_t*, uint32_t, const Vec4*,
                                    const Vec4*) override {
    return nullptr;
  }
  ModelObject* ObjCreateItemProp(uint16_t, uint8_t*, uint32_t, uint8_t*, uint32_t, const Vec4*, const Vec4*) override {
    return nullptr;
  }
  ModelObject* ObjCreateEventModel(uint8_t*, uint32_t, uint8_t*, uint32_t, const Vec4*, const Vec4*, int) override {
    return nullptr;
  }
  void ObjEventModelEnd(ModelObject*) override {}
  ModelObject* ObjCreateHeld(uint8_t*, uint32_t, uint8_t*, uint32_t, const char*, ModelObject*, int) override {
    return nullptr;
  }
  void ObjReleaseOwn(BaseObject*) override {}
  void ObjPoolEventBegin() override {}
  void ObjPoolEventEnd() override {}
  bool EtcInstanceLive(int) override { return false; }
  int EtcGetAnyUnit(int, ModelObject** out) override {
    if (out) *out = nullptr;
    return 0;
  }
  bool EtcUnitDead(int) override { return false; }
  void EtcUnitFlagClear(int, uint32_t) override {}
  ModelObject* SetObjPoolCreate() override { return nullptr; }
  void SetObjPoolRelease(ModelObject*) override {}
  void SetObjSetParams(ModelObject*, const uint8_t*, uint32_t, int) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SceObjectPort& SceObjectPortGet();
// The owner's form beneath any bound one (the least until one is installed).
SceObjectPort& SceObjectPortInstalled();
void SceObjectPortInstall(SceObjectPort* owner);
// A test's form; null: the installed one again.
void SceObjectPortBind(SceObjectPort* port);
