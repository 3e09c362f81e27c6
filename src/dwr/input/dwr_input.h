// The keyboard and the first game controller as input devices with snapshot rings. The timer thread
// pushes one snapshot per tick (under the global lock), the frame pacer pops one per frame; the game
// reads the current snapshot, and the one before it to tell newly pressed keys.
//
// Keyboard snapshots hold 256 bytes indexed by scan code (DIK_*, dwr_dik.h), bit 0x80 = held. Joystick
// snapshots hold the extended joystick state; the host's game controller fills it: left stick X and Y,
// right stick Z and rotation Z, left and right trigger rotation X and Y (0 to 1000), axes scaled to
// -1000 ... 1000 with Y and rotation Z positive downwards, the d-pad as hat 0, and the buttons
//   0 west, 1 north, 2 south, 3 east, 4 left shoulder, 5 right shoulder, 6 left trigger, 7 right
//   trigger, 8 left stick, 9 right stick, 10 back, 11 start, 12 guide, 13 misc, 14-17 paddles,
//   18 touchpad,
// so that the configuration file's buttons 1 to 12 meet the console pad's square, triangle, cross,
// circle, L1, R1, L2, R2, L3, R3, select and start in that order.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dwr/thread/dwr_clock.h"

namespace host {
struct ControllerState;
}

enum : uint32_t { DWR_POV_CENTRED = 0xFFFFFFFFu };

struct DwrJoyState {
  int32_t x, y, z, rx, ry, rz;
  int32_t slider[2];
  uint32_t pov[4];        // hundredths of a degree clockwise from up; DWR_POV_CENTRED when centred
  uint8_t buttons[128];   // bit 0x80 held
  int32_t velocity[8];    // axes, then sliders; not used
  int32_t acceleration[8];
  int32_t force[8];
};
static_assert(sizeof(DwrJoyState) == 272);
static_assert(offsetof(DwrJoyState, pov) == 32 && offsetof(DwrJoyState, buttons) == 48);

// A left trigger pressed this far (of 32767) also holds button 6; the right one button 7.
enum : int { DWR_TRIGGER_BUTTON_THRESHOLD = 8000 };

void DwrJoyStateFromController(const host::ControllerState& in, DwrJoyState& out);

// The ring and the two snapshots shared by both devices. Push runs on the timer thread, Pop on the
// main thread, both under the global lock, which every change of the ring's storage takes too; the
// readers run on the main thread and touch only the two snapshots (which Push never does) and the
// valid flag (which a read sets once, when it is over).
class DwrInputDevice : public DwrRingBuffer {
 public:
  explicit DwrInputDevice(size_t snapshotSize);
  ~DwrInputDevice() override;
  DwrInputDevice(const DwrInputDevice&) = delete;
  DwrInputDevice& operator=(const DwrInputDevice&) = delete;

  void Reset() override { Release(); }
  // Unacquires, frees the ring storage, lets the device go and resets the ring to 64 snapshots.
  virtual void Release();
  int SetCapacity(int capacity) override;
  int Allocate() override;
  void Clear() override;
  // Reads the device into the next slot, or repeats the previous slot when the read fails; 0 when the
  // ring is full (the sample is dropped) or has no storage.
  int Push() override;
  // Takes the oldest snapshot as the current one; on an empty ring the state stays as it was (0).
  // Presses carried from discarded snapshots are held in it.
  int Pop() override;
  // Drops the oldest snapshot without making it current; what was pressed in it is carried into the
  // next Pop's snapshot, so a press is never dropped with it. 0 on an empty ring.
  int Discard() override;

  virtual int Acquire() = 0;
  // Reads the device straight into the current snapshot (the previous one is kept); 0 on failure.
  virtual int Update();
  // Reads the device, acquiring it when needed and retrying once; the valid flag becomes the result
  // when the read is over (it keeps the last read's result meanwhile).
  virtual int ReadState(uint8_t* destination);
  virtual int Create(void* instance, void* window) = 0;
  // The last read of the device succeeded.
  virtual int IsValid() const { return valid_.load(); }

  size_t SnapshotSize() const { return size_; }

 protected:
  virtual bool HasDevice() const = 0;
  virtual int GetDeviceState(uint8_t* destination) = 0;
  virtual void Poll() {}
  virtual void ReleaseDevice() = 0;
  // A snapshot with nothing held.
  virtual void Blank(uint8_t* snapshot) const;
  // The bytes of a snapshot that hold press marks (DIK_STATE_PRESSED with DIK_STATE_HELD); none here.
  virtual void PressBytes(size_t& offset, size_t& count) const {
    offset = 0;
    count = 0;
  }
  // Allocates the ring and blanks both snapshots; 0 when the storage cannot be had.
  int CreateStorage(void* instance, void* window);

  const uint8_t* CurrentSnapshot() const { return snapshots_.data() + static_cast<size_t>(current_) * size_; }
  const uint8_t* PreviousSnapshot() const {
    return snapshots_.data() + static_cast<size_t>(current_ ^ 1) * size_;
  }

  size_t size_;
  void* instance_ = nullptr;
  void* window_ = nullptr;
  std::atomic<int> valid_{0};
  std::atomic<int> acquired_{0};
  int current_ = 0;
  std::vector<uint8_t> snapshots_;  // current and previous
  std::vector<uint8_t> storage_;    // capacity snapshots
  std::vector<uint8_t> carried_;    // presses of discarded snapshots, one byte per press byte

 private:
  void ApplyCarried(uint8_t* snapshot);
};

class DwrKeyboard final : public DwrInputDevice {
 public:
  DwrKeyboard() : DwrInputDevice(256) {}
  ~DwrKeyboard() override { Release(); }

  int Acquire() override;
  int Create(void* instance, void* window) override;

  int IsKeyDown(int code) const;
  int IsKeyPressed(int code) const;

 protected:
  bool HasDevice() const override { return created_.load(); }
  void PressBytes(size_t& offset, size_t& count) const override {
    offset = 0;
    count = 256;
  }
  int GetDeviceState(uint8_t* destination) override;
  void ReleaseDevice() override { created_ = false; }

 private:
  std::atomic<bool> created_{false};
};

class DwrJoystick final : public DwrInputDevice {
 public:
  DwrJoystick() : DwrInputDevice(sizeof(DwrJoyState)) {}
  ~DwrJoystick() override { Release(); }

  int Acquire() override;
  // Opens the host's first game controller. Whether one is found or not, a controller added later
  // is picked up: the window's device-change message reopens it (DeviceChanged).
  int Create(void* instance, void* window) override;
  void Release() override;

  int IsButtonDown(int n) const;
  int IsButtonPressed(int n) const;
  // X, Y, Z, rotation X, Y, Z for n = 0 ... 5; else 0.
  int32_t GetAxis(int n) const;
  int32_t GetSlider(int n) const;
  int32_t GetPov(int n) const;
  DwrJoyState Current() const;

  // A controller came or went (main thread): the open one is kept while it is attached; otherwise
  // the first attached one is opened, with a fresh ring, or the device is closed.
  void DeviceChanged();

  // The motor on or off: sent to the controller when it changes and renewed every frame by
  // RefreshMotor while on, so that it stops by itself when nothing renews it.
  void SetMotor(int on);
  void RefreshMotor();
  int Motor() const { return motor_; }

 protected:
  bool HasDevice() const override { return open_.load(); }
  int GetDeviceState(uint8_t* destination) override;
  void ReleaseDevice() override;
  void Blank(uint8_t* snapshot) const override;
  void PressBytes(size_t& offset, size_t& count) const override {
    offset = offsetof(DwrJoyState, buttons);
    count = sizeof DwrJoyState::buttons;
  }

 private:
  std::atomic<bool> open_{false};
  int motor_ = 0;
};

// The renewal span of a running motor, in milliseconds.
inline constexpr uint32_t DWR_MOTOR_MS = 100;

DwrKeyboard& DwrTheKeyboard();
DwrJoystick& DwrTheJoystick();
