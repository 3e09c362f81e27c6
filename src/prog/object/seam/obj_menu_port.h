// What the room objects ask of the menus above them: the sub-screen open delay a ride sets. The menus
// install their form at start-up (MenuPortsInstall); tests bind their own. The least form keeps no
// delay.
#pragma once

class ObjMenuPort {
 public:
  virtual ~ObjMenuPort() = default;
  // The frames during which the pause buttons open no sub-screen.
  virtual void SsSetOpenDelay(int frames) = 0;
};

class ObjMenuLeast : public ObjMenuPort {
 public:
  // Without the sub-screens.
  void SsSetOpenDelay(int) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
ObjMenuPort& ObjMenuPortGet();
// The owner's form beneath any bound one (the least until one is installed).
ObjMenuPort& ObjMenuPortInstalled();
void ObjMenuPortInstall(ObjMenuPort* owner);
// A test's form; null: the installed one again.
void ObjMenuPortBind(ObjMenuPort* port);
