/*
 * Turns raw controller records into signed stick values and button bits for two ports. After
 * PadStatusInit, each PadStatusRead advances every port by one step: a port that is not ready goes
 * through one phase of its bring-up, and a ready one is read. PadRecordConvert then translates the
 * port's record into the caller's status. PadStatusClamp is a separate later step that applies the
 * dead zone to those results. The library calls at the bottom of this chain give fixed answers,
 * except for reading port 0 and driving its motor.
 */
#include "libpad2.h"

#include <cstring>

#include "dwr/input/dwr_input.h"
#include "dwr/input/dwr_keyconfig.h"
#include "sys_assert.h"

namespace {

enum : int { kPorts = 2, kStateStable = 6, kStateFindCtp1 = 2, kStateDisconnected = 0 };

struct Port {
  PadPortState state;
  int32_t libraryState;
  ConsolePadRecord record;
  alignas(64) uint8_t buffer[256];
};

Port g_ports[kPorts];

const uint8_t kAlignment[6] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Raw button bits are inverted, a clear bit meaning pressed, so 0xFF is a byte with nothing held.
void SetNothingPressed(ConsolePadRecord& r) {
  r.bytes[PAD_RECORD_BUTTONS_HIGH] = 0xFF;
  r.bytes[PAD_RECORD_BUTTONS_LOW] = 0xFF;
}

// One pass of the bring-up sequence.
void RunPhase(int p, PadPortState& st) {
  // Each call handles one phase, so nothing here waits in a loop. With the fixed library answers
  // below, phases 0 to 9 take one call each, and the port is first read on the eleventh step.
  switch (st.phase) {
    case 0: {
      const int id = PadLibInfoMode(p, 0, 1, 0);
      if (id == 4 || id == 7) {
        st.flags |= PAD_PORT_IDENTIFIED | (id == 7 ? PAD_PORT_ANALOG : 0u);
        st.phase = 1;
      }
      break;
    }
    case 1:
      if (PadLibInfoMode(p, 0, 2, 0) == 4) {
        st.flags |= PAD_PORT_EXTENDED_ID;
        st.phase = 2;
      } else {
        st.phase = 0;
      }
      break;
    case 2:
      if (PadLibSetMainMode(p, 0, 1, 3) == 1) st.phase = 3;
      break;
    case 3: {
      // 0 moves on, 1 goes back to send the request again, and any other answer keeps the phase
      // for the next call. Phases 5 and 8 follow the same rule.
      const int r = PadLibGetRequestState(p, 0);
      if (r == 0) {
        st.flags |= PAD_PORT_MAIN_MODE;
        st.phase = 4;
      } else if (r == 1) {
        st.phase = 2;
      }
      break;
    }
    case 4:
      if (PadLibSetActuatorAlign(p, 0, st.actuatorAlign) != 0) st.phase = 5;
      break;
    case 5: {
      const int r = PadLibGetRequestState(p, 0);
      if (r == 0) {
        st.flags |= PAD_PORT_ACTUATOR_ALIGN;
        st.phase = 6;
      } else if (r == 1) {
        st.phase = 4;
      }
      break;
    }
    case 6:
      if (PadLibInfoMode(p, 0, 1, 0) == 7) st.flags |= PAD_PORT_ANALOG;
      st.phase = 7;
      break;
    case 7:
      if (PadLibInfoPressure(p, 0) == 0) {
        st.phase = 9;
      } else if (PadLibEnterPressure(p, 0) != 0) {
        st.flags |= PAD_PORT_PRESSURE;
        st.phase = 8;
      }
      break;
    case 8: {
      const int r = PadLibGetRequestState(p, 0);
      if (r == 0)
        st.phase = 9;
      else if (r == 1)
        st.phase = 7;
      break;
    }
    case 9:
      st.flags |= PAD_PORT_READY;
      // Remembered so that PortStep can notice a different controller. The phase returns to 0,
      // ready for another bring-up.
      st.controllerId = static_cast<uint16_t>(PadLibInfoMode(p, 0, 1, 0));
      st.phase = 0;
      break;
    default:
      st.phase = 0;
      break;
  }
}

void PortStep(int p, PadStatus& s) {
  Port& port = g_ports[p];
  PadPortState& st = port.state;
  ConsolePadRecord& rec = port.record;
  const int state = PadLibGetState(p, 0);
  port.libraryState = state;
  if (state != kStateStable && state != kStateFindCtp1) {
    SetNothingPressed(rec);
    std::memset(rec.bytes + PAD_RECORD_SUB_X, 0x80, 4);
    // Only a disconnect throws away the bring-up progress; in the other unstable states the phase,
    // the flags and the caller's previous status stay.
    if (state == kStateDisconnected) {
      st.phase = 0;
      st.flags = 0;
      s.status = -1;
    }
  } else if (st.flags & PAD_PORT_READY) {
    // A changed controller loses its ready flag, so the bring-up starts over on the next step,
    // while this step still reads the record.
    if (PadLibInfoMode(p, 0, 1, 0) != st.controllerId) st.flags = st.phase = 0;
    PadLibRead(p, 0, &rec);
    s.status = 0;
  } else {
    s.status = -2;
    RunPhase(p, st);
    SetNothingPressed(rec);
  }
  PadRecordConvert(rec, s);
}

// Takes 64 off either side, so the output starts from 0 at the edge of the dead zone instead of
// jumping: 64 gives 0, 100 gives 36, 127 gives 63 and -128 gives -64.
int8_t Clamp(int8_t v) {
  if (v >= 0) return v <= 64 ? 0 : static_cast<int8_t>(v - 64);
  return v >= -64 ? 0 : static_cast<int8_t>(v + 64);
}

}  // namespace

// --- Library -------------------------------------------------------------------------------------------

int PadLibInit(int) { return 1; }
int scePadPortOpen(int, int, void*) { return 1; }
int PadLibGetState(int, int) { return kStateStable; }
int PadLibInfoMode(int, int, int term, int index) {
  if (term == 1 || term == 2) return index == 0 ? 4 : 7;
  return 0;
}
int PadLibSetMainMode(int, int, int, int) { return 1; }
int PadLibGetRequestState(int, int) { return 0; }
int PadLibSetActuatorAlign(int, int, const uint8_t*) { return 1; }
int PadLibInfoPressure(int, int) { return 1; }
int PadLibEnterPressure(int, int) { return 1; }

// Only port 0 has a motor, and only a first byte of exactly 1 turns it on; other values turn it
// off.
int PadLibSetActuator(int port, int, const uint8_t* data) {
  if (port == 0 && data) DwrTheJoystick().SetMotor(data[0] == 1);
  return 0;
}

// The record is first filled as an idle pad, buttons released and sticks at 128. Port 1 keeps that
// state, since only port 0 is passed to DwrPadRead.
int PadLibRead(int port, int, ConsolePadRecord* record) {
  std::memset(record->bytes, 0, sizeof record->bytes);
  SetNothingPressed(*record);
  std::memset(record->bytes + PAD_RECORD_SUB_X, 128, 4);
  if (port != 0) return 32;
  DwrPadRead(record->bytes);
  return 18;
}

// --- Port layer ----------------------------------------------------------------------------------------

int PadStatusInit() {
  while (PadLibInit(0) == 0) {
  }
  for (int p = 0; p < kPorts; ++p) {
    Port& port = g_ports[p];
    if (scePadPortOpen(p, 0, port.buffer) == 0) SysLogPrint("ERROR : scePadPortOpen PAD%d\n", p + 1);
    port.state.phase = 0;
    port.state.controllerId = 0;
    port.state.flags = 0;
    std::memcpy(port.state.actuatorAlign, kAlignment, sizeof kAlignment);
  }
  return 1;
}

// The caller must supply two records, one per port.
int PadStatusRead(PadStatus* records) {
  for (int p = 0; p < kPorts; ++p) PortStep(p, records[p]);
  return 1;
}

int PadStatusClamp(PadStatus* records) {
  for (int p = 0; p < kPorts; ++p) {
    PadStatus& s = records[p];
    s.STICK_X = Clamp(s.STICK_X);
    s.STICK_Y = Clamp(s.STICK_Y);
    s.SUB_STICK_X = Clamp(s.SUB_STICK_X);
    s.SUB_STICK_Y = Clamp(s.SUB_STICK_Y);
  }
  return 1;
}

int PadPortReset(uint32_t) { return 1; }

void PadAnalogModeSet(int) {}

void PadActuatorSet(int port, int state) {
  const uint8_t data[6] = {static_cast<uint8_t>(state), 0, 0, 0, 0, 0};
  PadLibSetActuator(port, 0, data);
}

// With value 32 the plain form gives 127 - 32 = 95 and the inverted one 127 - 223 = -96. The
// centre, 0x80, gives 0 in both.
int PadAxisConvert(uint8_t value, bool invert) {
  if (value == 0x80) return 0;
  return invert ? 127 - (255 - value) : 127 - value;
}

void PadRecordConvert(ConsolePadRecord& record, PadStatus& s) {
  uint8_t* r = record.bytes;
  // Inverts the record in place, so that a set bit means pressed. It must run once per fresh
  // record, as a second pass would flip the bytes back.
  for (int i = PAD_RECORD_BUTTONS_HIGH; i <= PAD_RECORD_MAIN_Y; ++i) r[i] = static_cast<uint8_t>(~r[i]);
  // Equals the raw byte minus 128, so that right is positive: raw 255 is inverted to 0 and gives
  // 127, and raw 0 gives -128.
  auto horizontal = [](uint8_t inverted) { return static_cast<int8_t>(inverted == 0x80 ? 0 : 127 - inverted); };
  // 127 - raw byte, so that up is positive.
  auto vertical = [](uint8_t inverted) { return static_cast<int8_t>(inverted == 0x80 ? 0 : inverted - 128); };
  s.STICK_X = horizontal(r[PAD_RECORD_MAIN_X]);
  s.SUB_STICK_X = horizontal(r[PAD_RECORD_SUB_X]);
  s.STICK_Y = vertical(r[PAD_RECORD_MAIN_Y]);
  s.SUB_STICK_Y = vertical(r[PAD_RECORD_SUB_Y]);
  s.TRIGGER_LEFT = r[PAD_RECORD_TRIGGER_LEFT];
  s.TRIGGER_RIGHT = r[PAD_RECORD_TRIGGER_RIGHT];

  struct Map {
    uint8_t bit;
    uint16_t button;
  };
  static const Map kHigh[] = {{0x80, 0x0001}, {0x40, 0x0004}, {0x20, 0x0002}, {0x10, 0x0008},
                              {0x08, 0x1000}, {0x04, 0x4000}, {0x02, 0x2000}, {0x01, 0x0010}};
  static const Map kLow[] = {{0x80, 0x0800}, {0x40, 0x0200}, {0x20, 0x0100}, {0x10, 0x0400},
                             {0x08, 0x0020}, {0x04, 0x0040}, {0x02, 0x8000}, {0x01, 0x0080}};
  uint16_t buttons = 0;
  // A raw high byte of 0x7F is 0x80 after the inversion and sets button 0x0001. Held buttons are
  // combined, so several can be set at once.
  for (const Map& m : kHigh)
    if (r[PAD_RECORD_BUTTONS_HIGH] & m.bit) buttons = static_cast<uint16_t>(buttons | m.button);
  for (const Map& m : kLow)
    if (r[PAD_RECORD_BUTTONS_LOW] & m.bit) buttons = static_cast<uint16_t>(buttons | m.button);
  s.buttons = buttons;
}

// A port outside 0 to 1 gets the state of port 0, so the reference is valid for any argument.
const PadPortState& PadPortStateGet(int port) { return g_ports[port < 0 || port >= kPorts ? 0 : port].state; }
