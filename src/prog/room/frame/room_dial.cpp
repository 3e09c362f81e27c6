/*
 * Runs a dial puzzle and slides two gates. RoomDialSetUp must come first, because it makes the
 * effect groups that the turns use. RoomDialAsk then loops over question and turn, keeping the
 * lamps' state in global flags that RoomDialSolved compares with the table after each turn. It
 * does not move the gates: the caller does that with RoomDialGates or RoomDialGatesAt.
 */
#include "prog/room/frame/room_dial.h"

#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kPi = 3.14159265f;
constexpr float kGateTravel = 220.0f;
enum : uint32_t { kWelcomeStyle = 0x30, kQuestionStyle = 0x2b0 };

// The table: the lamp (a global flag), its effect (bank 1, id 1) and whether the solution wants it on.
struct Lamp {
  uint32_t flag;
  int effect;
  bool on;
};
// A row's index is the stop it belongs to, so reordering the rows changes which lamp a stop
// toggles.
constexpr Lamp kLamps[ROOM_DIAL_POSITIONS] = {{0, 9, true},   {1, 10, false}, {2, 11, true}, {3, 12, true},
                                              {4, 13, false}, {5, 14, false}, {6, 15, false}};

float Wrap(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  return a;
}
float StopAngle(int position) { return static_cast<float>(position) * 51.42857f * kDegree; }

// The position may pass 6 while turning and is reduced only at the end: from 5, three stops give
// 8, which becomes 1. Only the stop where the turn ends toggles its lamp.
void Turn(RoomDial* d, int steps) {
  ModelPart* part = RoomSetObjPart(d->dial);
  for (int s = 0; s < steps; ++s) {
    RoomSound(3);
    const float from = StopAngle(d->position);
    ++d->position;
    const float to = StopAngle(d->position);
    // Wrap keeps the remaining angle signed, so the loop ends once a passes the stop. Offsets of 0
    // to 48 degrees take nine frames, then the exact stop angle is set.
    for (float a = from; Wrap(to - a) > 0.0f; a += 6.0f * kDegree) {
      if (part) part->rotation.y = -Wrap(a);
      EvtWait(1);
    }
    if (part) part->rotation.y = -Wrap(to);
    EvtWait(2);
  }
  d->position %= ROOM_DIAL_POSITIONS;
  const Lamp& lamp = kLamps[d->position];
  if (FlagArrayTest(lamp.flag)) {
    RoomGlobalOff(lamp.flag);
    RoomEffectsEnd(d->groups[d->position]);
  } else {
    RoomGlobalOn(lamp.flag);
    RoomEffect(nullptr, 1, lamp.effect, 1, d->groups[d->position]);
  }
  RoomTrace("Dial at %d", d->position);
  EvtWait(15);
}

}  // namespace

void RoomDialSetUp(RoomDial* d, int dial, int gateA, int gateB, int message) {
  *d = RoomDial{};
  d->dial = dial, d->gateA = gateA, d->gateB = gateB, d->message = message;
  for (uint32_t& group : d->groups) group = RoomEffectGroup();
  for (int n : {dial, gateA, gateB}) RoomSetObjMoved(n);
}

bool RoomDialSolved() {
  for (const Lamp& l : kLamps)
    if ((FlagArrayTest(l.flag) != 0) != l.on) return false;
  return true;
}

bool RoomDialAsk(RoomDial* d, int camera) {
  // This clears the flags but ends no effects; RoomDialRest ends the effects and leaves the flags
  // alone.
  for (const Lamp& l : kLamps) RoomGlobalOff(l.flag);
  d->position = 0;
  d->lastAnswer = 1;
  RoomCamera(camera);
  EvtWait(1);
  SceMessage(d->message, kWelcomeStyle, 1, SCE_MESSAGE_X, RoomMessageY());
  SceWaitMessage();
  for (;;) {
    SceMessage(d->message + 1, kQuestionStyle, d->lastAnswer, SCE_MESSAGE_X, RoomMessageY());
    SceWaitMessage();
    const int answer = static_cast<int8_t>(SceWaitAnswer());
    RoomTrace("Dial answer %d", answer);
    if (answer == 3 || answer == -1) return false;
    if (answer == 1 || answer == 2) {
      d->lastAnswer = static_cast<uint8_t>(answer);
      // From the cleared start, answers 1, 1, 1, 2, 2, 2, 1 land on 3, 6, 2, 6, 3, 0, 3 and solve
      // it, since a second landing puts a lamp out.
      Turn(d, answer == 1 ? 3 : 4);
      if (RoomDialSolved()) return true;
    }
    EvtWait(1);
  }
}

void RoomDialRest(RoomDial* d) {
  if (ModelPart* part = RoomSetObjPart(d->dial)) part->rotation.y = 0.0f;
  d->position = 0;
  for (uint32_t group : d->groups) RoomEffectsEnd(group);
}

void RoomDialGates(const RoomDial& d, float sign) {
  EvtWait(15);
  RoomSound(4);
  ModelObject* a = RoomSetObjMoved(d.gateA);
  ModelObject* b = RoomSetObjMoved(d.gateB);
  // Each frame's place is worked out from these starting values, so the steps do not accumulate.
  const float ax = a ? a->position.x : 0.0f, bx = b ? b->position.x : 0.0f;
  for (float step = 10.0f;; step += 10.0f) {
    const float by = sign * (step < kGateTravel ? step : kGateTravel);
    if (a) a->position.x = ax + by;
    if (b) b->position.x = bx - by;
    if (step >= kGateTravel) break;
    EvtWait(1);
  }
  RoomTrace("Gates %s", sign > 0.0f ? "open" : "closed");
  EvtWait(15);
}

void RoomDialGatesAt(const RoomDial& d, float by) {
  // The shift is added to the current place, so a second call doubles it.
  if (ModelObject* a = SetObjGet(d.gateA)) a->position.x += by;
  if (ModelObject* b = SetObjGet(d.gateB)) b->position.x -= by;
}
