// EmRangeTarget (character id 0x3E, module "rel\emmark.rel"): a target of the shooting-range game of
// room 0x22c. The room creates one in the pool and sets it up from a spawn record with a kind, a place
// and a command stream that makes it pop up, wait, move and fall. It counts hits in its hit points,
// reports every hit to the room and falls flat when it is shot down or retired. Kinds 0 to 9 are
// figures of its package's models (6 to 9 carry no shapes); kinds 10 to 15 are large scenery pieces of
// the room's set objects that only start the room's special events.
//
// Its package: 3 the effect data (bank 51); model data and textures 4 and 5 (kinds 0, 6 to 9), 8 and 9
// (kind 1), 12 and 13 (kinds 2 and 4), 20 and 21 (kind 3), 14 and 15 (kind 5); the broken models 6
// and 7, 10 and 11 (kind 1), 16 and 17 (kind 5); 18 and 19 the kind-5 figure without its arm.
//
// The spawn record: +0 u32 the room's spawn time, +4 u32 the kind (low byte), +8 s32 x, +12 y, +16 z,
// then the command stream, each command a u32 opcode (the main routine that runs it) and its words:
// 0 pop up, 1 fall flat and vanish, 2 wait (+4 s32 frames), 3 move (+4 x, +8 y, +12 z, +16 speed a
// frame, s32), 4 hold. The stream is read only within the record: past its end the target holds.
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"

struct ModuleRecord;

enum : uint8_t { EM_RANGE_TARGET_ID = 0x3E };
enum : uint8_t {
  RANGE_POP_UP = 0,
  RANGE_FALL = 1,
  RANGE_WAIT = 2,
  RANGE_MOVE = 3,
  RANGE_HOLD = 4,
  RANGE_UNKNOWN = 5,  // an opcode past 4: the target stays on it
};
enum : uint32_t { RANGE_RECORD_HEADER = 20 };
// Hit results reported to the room.
enum : int { RANGE_SHOT_DOWN = 0, RANGE_SHOT_DOWN_ZONE = 1, RANGE_HIT = 2, RANGE_ZONE_HIT = 3 };
enum : int { RANGE_BANK = 51 };
extern const char EM_RANGE_MODULE_FILE[];

class EmRangeTarget : public EmType {
 public:
  static constexpr uint8_t kType = EM_RANGE_TARGET_ID;
  EmRangeTarget();
  void Move() override;

  HitShape extraShapes[4]{};
  const uint8_t* command = nullptr;  // the current command
  const uint8_t* streamEnd = nullptr;
  int32_t waitCounter = 0;
  int32_t upCounter = 0;  // frames spent waiting or moving
  int32_t groupHold = 0;
  int32_t counter = 0;
};

// The full set-up: the place, the kind's model and shapes, the stream (its bytes); main routine 0, so it
// starts by popping up. A kind past 15 or a package without the kind's model: one line, and the unit
// leaves the pool at its next move.
void EmRangeTargetSetup(EmRangeTarget* target, int kind, float x, float y, float z, const uint8_t* stream,
                        uint32_t streamLength);
// The set-up from a spawn record of that many bytes (a record shorter than its header: one line, as a
// missing model).
void EmRangeTargetSetupFromRecord(EnemyBase* target, const uint8_t* record, uint32_t length);
// Retired (it falls flat and vanishes) while it has hit points and no hit is pending.
void EmRangeTargetReset(EnemyBase* target);
// The next command of the stream becomes the current one (a hold or an unknown opcode stays).
void EmRangeTargetNextCommand(EmRangeTarget* target);

EmRangeTarget* EmRangeTargetConstruct(void* slot);
int EmRangeTargetCreate(void* slot);
int EmRangeTargetProlog(int argument, ModuleRecord* record);
void EmRangeTargetRegister();
