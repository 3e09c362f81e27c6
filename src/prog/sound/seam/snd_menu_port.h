// What the sound system asks of the menus above it: a message window closed when a movie starts, and
// the sub-screen open delay raised while the loader takes in a sound-set body. The menus install
// their form at start-up (MenuSoundPortInstall); tests bind their own. The least form does nothing.
#pragma once

class SndMenuPort {
 public:
  virtual ~SndMenuPort() = default;
  virtual void MesClose(int window) = 0;
  // The delay at least `frames` frames long.
  virtual void SsRaiseOpenDelay(int frames) = 0;
};

// No window and no sub-screen.
class SndMenuLeast : public SndMenuPort {
 public:
  // Without the menus' message windows.
  void MesClose(int) override {}
  // Without the sub-screens' open delay.
  void SsRaiseOpenDelay(int) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SndMenuPort& SndMenuPortGet();
// The owner's form beneath any bound one (the least until one is installed).
SndMenuPort& SndMenuPortInstalled();
void SndMenuPortInstall(SndMenuPort* owner);
// A test's form; null: the installed one again.
void SndMenuPortBind(SndMenuPort* port);
