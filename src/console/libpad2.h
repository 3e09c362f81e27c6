// The console pad library and the pad port layer above it. The library's entries are inert here and
// answer fixed values, except its read, which fills port 0's 32-byte console pad record from the
// platform's pad emulation (DwrPadRead). The port layer brings each port up through its sequence of
// mode requests, reads the record and turns it into the game's PadStatus records.
#pragma once

#include <cstddef>
#include <cstdint>

// The record as the library's read fills it: buttons active low, sticks centred on 128.
struct ConsolePadRecord {
  uint8_t bytes[32];
};
static_assert(sizeof(ConsolePadRecord) == 32);

enum : int {
  PAD_RECORD_BUTTONS_HIGH = 2,  // 0x01 select, 0x02 L3, 0x04 R3, 0x08 start, 0x10 up, 0x20 right, 0x40 down, 0x80 left
  PAD_RECORD_BUTTONS_LOW = 3,   // 0x01 L2, 0x02 R2, 0x04 L1, 0x08 R1, 0x10 triangle, 0x20 circle, 0x40 cross, 0x80 square
  PAD_RECORD_SUB_X = 4,         // 0 left ... 255 right
  PAD_RECORD_SUB_Y = 5,         // 0 up ... 255 down
  PAD_RECORD_MAIN_X = 6,
  PAD_RECORD_MAIN_Y = 7,
  PAD_RECORD_TRIGGER_LEFT = 16,
  PAD_RECORD_TRIGGER_RIGHT = 17,
};

// One channel's input as the game reads it; buttons active high (PAD_* of prog/runtime/pad.h).
struct PadStatus {
  uint16_t buttons;
  int8_t STICK_X;      // right positive
  int8_t STICK_Y;      // up positive
  int8_t SUB_STICK_X;
  int8_t SUB_STICK_Y;
  uint8_t TRIGGER_LEFT;
  uint8_t TRIGGER_RIGHT;
  uint8_t analogA;     // never written
  uint8_t analogB;
  int8_t status;       // 0 ready, -1 no controller, -2 not ready yet
};

enum : uint32_t {
  PAD_PORT_READY = 0x1,
  PAD_PORT_IDENTIFIED = 0x2,
  PAD_PORT_ANALOG = 0x4,       // controller id 7
  PAD_PORT_EXTENDED_ID = 0x8,  // extended id 4 seen
  PAD_PORT_MAIN_MODE = 0x10,
  PAD_PORT_ACTUATOR_ALIGN = 0x20,
  PAD_PORT_PRESSURE = 0x40,
};

struct PadPortState {
  uint16_t phase;         // 0 ... 9 of the bring-up sequence
  uint16_t controllerId;  // remembered when the port became ready
  uint32_t flags;
  uint8_t actuatorAlign[6];
};

// --- Library entries ---------------------------------------------------------------------------------

int PadLibInit(int mode);
int scePadPortOpen(int port, int slot, void* buffer);
int PadLibGetState(int port, int slot);  // 6: stable
int PadLibInfoMode(int port, int slot, int term, int index);
int PadLibSetMainMode(int port, int slot, int mode, int lock);
int PadLibGetRequestState(int port, int slot);  // 0: complete
int PadLibSetActuatorAlign(int port, int slot, const uint8_t* alignment);
int PadLibInfoPressure(int port, int slot);
int PadLibEnterPressure(int port, int slot);
// data[0] is the motor state (0 off, 1 on, 2 reset); port 0's reaches the controller's motors.
int PadLibSetActuator(int port, int slot, const uint8_t* data);
// Presets the record (all 0, buttons 0xFF, sticks 128); port 0 is then filled by the pad emulation
// (result 18), other ports keep the preset (32).
int PadLibRead(int port, int slot, ConsolePadRecord* record);

// --- Port layer ----------------------------------------------------------------------------------------

// Opens ports 0 and 1 and restarts their bring-up. Returns 1.
int PadStatusInit();
// One step of each port; fills records 0 and 1 (2 and 3 are not touched). Returns 1.
int PadStatusRead(PadStatus* records);
// The dead band of records 0 and 1: sticks within -64 ... 64 become 0, the rest move 64 towards 0.
int PadStatusClamp(PadStatus* records);
int PadPortReset(uint32_t mask);
void PadAnalogModeSet(int mode);
void PadActuatorSet(int port, int state);
// 0 for 0x80, else 127 - value, or 127 - (255 - value) when inverted. Nothing calls it.
int PadAxisConvert(uint8_t value, bool invert);

// Inverts bytes 2 to 7 of the record in place and converts it into s (status untouched).
void PadRecordConvert(ConsolePadRecord& record, PadStatus& s);

const PadPortState& PadPortStateGet(int port);
