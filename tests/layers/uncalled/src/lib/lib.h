// The fixture library's header: what the sources below reach, and what they leave.
#pragma once

int FixtureCalled(int value);
// The planted fault: declared and defined, named by no caller.
int FixtureNoCaller(int value);
// Named only by a tool.
int FixtureToolOnly();
// Allowed by name, and a name an entry takes by pattern.
int FixtureAllowed();
void FixtureDebugDump();

class FixtureBase {
 public:
  virtual ~FixtureBase() = default;
  virtual int Step() = 0;
};
class FixtureLeaf : public FixtureBase {
 public:
  // Reached by the call through the base.
  int Step() override;
};

// A pair a macro declares, and a table row that names it.
#define FIXTURE_DECLARE(n) \
  void Fx##n##Init();      \
  void Fx##n##Frame();
#define FIXTURE_ROW(n) {Fx##n##Init, Fx##n##Frame},
#define FIXTURE_ROOMS(X) X(10) X(11)
FIXTURE_ROOMS(FIXTURE_DECLARE)
// Declared by the macro, in no table.
FIXTURE_DECLARE(12)
