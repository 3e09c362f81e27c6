// What the range targets ask of the shooting room above them (room 0x22c): a hit scored and a special
// event started. The room installs its form at start-up (R22cRangePortInstall); tests bind their own.
// The least form is a room without a range game: nothing is scored or started.
#pragma once

#include <cstdint>

struct Vec4;

class ObjemRangePort {
 public:
  virtual ~ObjemRangePort() = default;
  // A hit on a target of the kind: result 0 shot down, 1 shot down by a zone hit, 2 hit, 3 zone hit;
  // the struck point, final (1: it took the last hit point) and the frames the target has been up.
  virtual void R22cScoreHit(int kind, int result, const Vec4& point, int final, int32_t upFrames) = 0;
  // Special event n (0 to 6) of the range game.
  virtual void R22cSpecialEvent(int n) = 0;
};

class ObjemRangeLeast : public ObjemRangePort {
 public:
  void R22cScoreHit(int, int, const Vec4&, int, int32_t) override {}
  void R22cSpecialEvent(int) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
ObjemRangePort& ObjemRangePortGet();
// The owner's form beneath any bound one (the least until one is installed).
ObjemRangePort& ObjemRangePortInstalled();
void ObjemRangePortInstall(ObjemRangePort* owner);
// A test's form; null: the installed one again.
void ObjemRangePortBind(ObjemRangePort* port);
