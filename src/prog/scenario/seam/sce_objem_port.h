// What the scenario engine asks of the object enemies: a character module's event use taken when its
// event file is loaded (its effect data registered) and given back when it is unloaded, and the state
// of an item's breakable prop. The object enemies install their form at start-up
// (ObjemScenarioPortInstall); tests bind their own. The least form registers nothing.
#pragma once

class ModelObject;

class SceObjemPort {
 public:
  virtual ~SceObjemPort() = default;
  virtual void SceModuleEventRegister(int moduleType) = 0;
  virtual void SceModuleEventRelease(int moduleType) = 0;
  // The state byte of an item's breakable prop (3 hit, 1 released its content).
  virtual int SceBreakPropState(const ModelObject* prop) = 0;
};

class SceObjemLeast : public SceObjemPort {
 public:
  void SceModuleEventRegister(int) override {}
  void SceModuleEventRelease(int) override {}
  // The breakable prop's state reads 0 (neither hit nor opened), so an item in a prop stays inside.
  int SceBreakPropState(const ModelObject*) override { return 0; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SceObjemPort& SceObjemPortGet();
// The owner's form beneath any bound one (the least until one is installed).
SceObjemPort& SceObjemPortInstalled();
void SceObjemPortInstall(SceObjemPort* owner);
// A test's form; null: the installed one again.
void SceObjemPortBind(SceObjemPort* port);
