// The room's form of the range targets' port: it forwards to room 0x22c's range game.
#include "prog/objem/seam/objem_range_port.h"
#include "prog/room/st2/r22c_range.h"

namespace {

class RangeRoom final : public ObjemRangePort {
 public:
  void R22cScoreHit(int kind, int result, const Vec4& point, int final, int32_t up) override {
    ::R22cScoreHit(kind, result, point, final, up);
  }
  void R22cSpecialEvent(int n) override { ::R22cSpecialEvent(n); }
};

}  // namespace

void R22cRangePortInstall() {
  static RangeRoom form;
  ObjemRangePortInstall(&form);
}
