/*
 * Feeds keyboard and controller samples through a ring into a pair of snapshots, which the query
 * methods compare. Push reads the device into a ring slot; Pop flips the pair and copies the
 * oldest slot into the new current snapshot, while Update reads the device there directly. Discard
 * skips a slot but keeps its press marks for the next Pop. Create must succeed in allocating
 * storage before the ring does anything, and empty storage is what marks a device as released.
 * Storage changes take the global lock, and nested calls take it again on the same thread, so it
 * has to be re-entrant.
 */
#include "dwr/input/dwr_input.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "dwr/entry/dwr_window.h"
#include "dwr/input/dwr_dik.h"
#include "dwr/thread/dwr_lock.h"
#include "host/host.h"

namespace {

// -32768 ... 32767 onto -1000 ... 1000, 0 staying 0.
int32_t ScaleAxis(int16_t v) { return v >= 0 ? v * 1000 / 32767 : v * 1000 / 32768; }
// A trigger rests at 0 and has no negative half: 8000 gives 244, 32767 gives 1000.
int32_t ScaleTrigger(int16_t v) { return v <= 0 ? 0 : v * 1000 / 32767; }

// Opposite directions cancel before the angle is chosen, so up, down and right together give 9000,
// as right alone does.
uint32_t HatFromDpad(bool up, bool down, bool left, bool right) {
  if (up && down) up = down = false;
  if (left && right) left = right = false;
  if (up) return right ? 4500 : left ? 31500 : 0;
  if (down) return right ? 13500 : left ? 22500 : 18000;
  if (right) return 9000;
  if (left) return 27000;
  return DWR_POV_CENTRED;
}

// The window handler carries no object of its own, so this names the joystick it serves; Create
// sets it and Release clears it.
DwrJoystick* g_deviceChangeTarget = nullptr;

int OnDeviceChange(DwrWindow*, uint32_t, uintptr_t, intptr_t) {
  if (g_deviceChangeTarget) g_deviceChangeTarget->DeviceChanged();
  return 0;
}

}  // namespace

void DwrJoyStateFromController(const host::ControllerState& in, DwrJoyState& out) {
  std::memset(&out, 0, sizeof out);
  out.x = ScaleAxis(in.axes[host::kAxisLeftX]);
  out.y = ScaleAxis(in.axes[host::kAxisLeftY]);
  out.z = ScaleAxis(in.axes[host::kAxisRightX]);
  out.rz = ScaleAxis(in.axes[host::kAxisRightY]);
  out.rx = ScaleTrigger(in.axes[host::kAxisTriggerLeft]);
  out.ry = ScaleTrigger(in.axes[host::kAxisTriggerRight]);
  const uint8_t* b = in.buttons;
  out.pov[0] = HatFromDpad(b[host::kButtonDpadUp], b[host::kButtonDpadDown], b[host::kButtonDpadLeft],
                           b[host::kButtonDpadRight]);
  // Zero would mean "up", so the hats without a source need the centred value explicitly.
  out.pov[1] = out.pov[2] = out.pov[3] = DWR_POV_CENTRED;
  // The host's button behind each joystick button; the triggers are axes, read by their threshold.
  constexpr int kTrigger = -1;
  // The position in this list is the joystick button number. The loop tells the left trigger from
  // the right by index 6, so the trigger entries cannot move without changing that test.
  static constexpr int kHostButton[] = {
      host::kButtonWest,      host::kButtonNorth,        host::kButtonSouth,     host::kButtonEast,
      host::kButtonLeftShoulder, host::kButtonRightShoulder, kTrigger,            kTrigger,
      host::kButtonLeftStick, host::kButtonRightStick,   host::kButtonBack,      host::kButtonStart,
      host::kButtonGuide,     host::kButtonMisc,         host::kButtonPaddle1,   host::kButtonPaddle2,
      host::kButtonPaddle3,   host::kButtonPaddle4,      host::kButtonTouchpad,
  };
  for (size_t i = 0; i < sizeof kHostButton / sizeof kHostButton[0]; ++i) {
    const int h = kHostButton[i];
    if (h == kTrigger) {
      const int axis = i == 6 ? host::kAxisTriggerLeft : host::kAxisTriggerRight;
      // The comparison is strict: 8000 is not held, 8001 is. Triggers set only the held bit, so
      // they leave no press mark for Discard to carry.
      out.buttons[i] = in.axes[axis] > DWR_TRIGGER_BUTTON_THRESHOLD ? DIK_STATE_HELD : 0;
      continue;
    }
    // A button pressed and let go between two reads is still reported as held once.
    if (b[h] || in.pressed[h]) out.buttons[i] = DIK_STATE_HELD;
    if (in.pressed[h]) out.buttons[i] |= DIK_STATE_PRESSED;
  }
}

// --- DwrInputDevice ----------------------------------------------------------------------------------

DwrInputDevice::DwrInputDevice(size_t snapshotSize) : size_(snapshotSize), snapshots_(2 * snapshotSize) {
  // The lock and the host slot are static too: built first, they outlive the devices' destructors.
  DwrGlobalLock();
  host::Current();
}

// Releasing is left to the derived destructors: ReleaseDevice is pure virtual here, and their
// overrides no longer exist by the time this runs.
DwrInputDevice::~DwrInputDevice() = default;

void DwrInputDevice::Blank(uint8_t* snapshot) const { std::memset(snapshot, 0, size_); }

int DwrInputDevice::SetCapacity(int capacity) {
  // The timer thread's Push indexes the storage by the capacity: both change under its lock.
  std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
  return DwrRingBuffer::SetCapacity(capacity);
}

int DwrInputDevice::Allocate() {
  std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
  try {
    storage_.assign(static_cast<size_t>(capacity_) * size_, 0);
  } catch (const std::bad_alloc&) {
    // Empty storage makes Push, Pop and Discard treat the ring as absent instead of indexing it.
    storage_.clear();
    return 0;
  }
  Clear();
  return 1;
}

void DwrInputDevice::Clear() {
  std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
  if (storage_.empty()) return;
  read_ = write_ = 0;
  carried_.clear();
  // Slots are blanked through the virtual Blank because a joystick at rest is not all zeros: its
  // hats are centred. Push may also repeat a slot that has never been written.
  for (int i = 0; i < capacity_; ++i) Blank(storage_.data() + static_cast<size_t>(i) * size_);
}

// Both Create methods call this with the global lock held.
int DwrInputDevice::CreateStorage(void* instance, void* window) {
  if (!Allocate()) return 0;
  instance_ = instance;
  window_ = window;
  Blank(snapshots_.data());
  Blank(snapshots_.data() + size_);
  current_ = 0;
  return 1;
}

// Under the lock, a Push that also holds it either finishes first or finds the storage empty. The
// device is closed through ReleaseDevice before the ring itself is reset.
void DwrInputDevice::Release() {
  std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
  acquired_ = 0;
  valid_ = 0;
  storage_.clear();
  storage_.shrink_to_fit();
  carried_.clear();
  ReleaseDevice();
  DwrRingBuffer::Reset();
}

int DwrInputDevice::ReadState(uint8_t* destination) {
  // The flag takes this read's result once, at its end: the main thread reads it without the lock
  // while the timer thread reads the device, and must not see a working device as invalid meanwhile.
  int ok = 0;
  if (HasDevice()) {
    Poll();
    if (acquired_ || Acquire()) {
      ok = GetDeviceState(destination);
      if (!ok) {
        // Acquire's result is not tested here; the second read alone decides the outcome.
        Acquire();
        ok = GetDeviceState(destination);
      }
    }
  }
  ok = ok ? 1 : 0;
  valid_ = ok;
  return ok;
}

int DwrInputDevice::Push() {
  if (storage_.empty()) return 0;
  const int slot = NextWriteSlot();
  // A full ring returns before the device is read at all.
  if (slot < 0) return 0;
  uint8_t* at = storage_.data() + static_cast<size_t>(slot) * size_;
  if (!ReadState(at)) {
    // Adding capacity_ - 1 steps back one slot without going negative: with 64 slots, slot 0 goes
    // to 63.
    const int previous = (slot + capacity_ - 1) % capacity_;
    std::memcpy(at, storage_.data() + static_cast<size_t>(previous) * size_, size_);
  }
  CommitWrite();
  return 1;
}

int DwrInputDevice::Pop() {
  // Taken before the flip, since CurrentSnapshot follows current_.
  const uint8_t* old = CurrentSnapshot();
  current_ ^= 1;
  uint8_t* now = snapshots_.data() + static_cast<size_t>(current_) * size_;
  const int slot = storage_.empty() ? -1 : NextReadSlot();
  if (slot < 0) {
    // Copying the old state makes both snapshots equal, so a held key does not look newly pressed
    // on a frame without a sample; only carried presses can still alter it.
    std::memcpy(now, old, size_);
    ApplyCarried(now);
    return 0;
  }
  std::memcpy(now, storage_.data() + static_cast<size_t>(slot) * size_, size_);
  CommitRead();
  ApplyCarried(now);
  return 1;
}

int DwrInputDevice::Discard() {
  const int slot = storage_.empty() ? -1 : NextReadSlot();
  if (slot < 0) return 0;
  size_t offset = 0, count = 0;
  PressBytes(offset, count);
  if (carried_.size() != count) carried_.assign(count, 0);
  const uint8_t* dropped = storage_.data() + static_cast<size_t>(slot) * size_ + offset;
  // Only the press mark is kept, not the held bit. A dropped byte of 0x81 leaves 1 here and turns
  // the same byte of the next popped snapshot into 0x81; a dropped 0x80 leaves nothing.
  for (size_t i = 0; i < count; ++i) carried_[i] |= dropped[i] & DIK_STATE_PRESSED;
  CommitRead();
  return 1;
}

void DwrInputDevice::ApplyCarried(uint8_t* snapshot) {
  size_t offset = 0, count = 0;
  PressBytes(offset, count);
  // The sizes differ when nothing has been discarded since Clear or Release emptied the carried
  // bytes.
  if (carried_.size() != count) return;
  for (size_t i = 0; i < count; ++i)
    if (carried_[i]) snapshot[offset + i] |= DIK_STATE_HELD | DIK_STATE_PRESSED;
  // Cleared after use, so each carried press shows up in one snapshot only.
  std::fill(carried_.begin(), carried_.end(), 0);
}

int DwrInputDevice::Update() {
  current_ ^= 1;
  if (!ReadState(snapshots_.data() + static_cast<size_t>(current_) * size_)) {
    // Flipping back keeps the last good snapshot current when the read fails.
    current_ ^= 1;
    return 0;
  }
  return 1;
}

// --- DwrKeyboard -------------------------------------------------------------------------------------

int DwrKeyboard::Acquire() {
  acquired_ = created_ ? 1 : 0;
  return acquired_;
}

int DwrKeyboard::Create(void* instance, void* window) {
  std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
  if (!CreateStorage(instance, window)) return 0;
  // Set before Acquire, which succeeds only on a created keyboard.
  created_ = true;
  Acquire();
  valid_ = 1;
  return 1;
}

int DwrKeyboard::GetDeviceState(uint8_t* destination) {
  uint8_t keys[host::kScancodeCount];
  host::Current().TakeKeyboardState(keys, host::kScancodeCount);
  DwrDikSnapshot(keys, host::kScancodeCount, destination);
  return 1;
}

int DwrKeyboard::IsKeyDown(int code) const {
  return code >= 0 && code <= 255 && (CurrentSnapshot()[code] & 0x80) ? 1 : 0;
}

// Compares two snapshots: 0x00 then 0x80 is a press, 0x80 twice is not. IsKeyDown comes first
// because its range check also protects the second index.
int DwrKeyboard::IsKeyPressed(int code) const {
  return IsKeyDown(code) && !(PreviousSnapshot()[code] & 0x80) ? 1 : 0;
}

// --- DwrJoystick -------------------------------------------------------------------------------------

void DwrJoystick::Blank(uint8_t* snapshot) const {
  DwrJoyState blank{};
  for (uint32_t& pov : blank.pov) pov = DWR_POV_CENTRED;
  std::memcpy(snapshot, &blank, sizeof blank);
}

int DwrJoystick::Acquire() {
  host::ControllerState state;
  acquired_ = open_ && host::Current().GetControllerState(state) ? 1 : 0;
  return acquired_;
}

int DwrJoystick::Create(void* instance, void* window) {
  std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
  if (!CreateStorage(instance, window)) return 0;
  if (auto* w = static_cast<DwrWindow*>(window)) {
    // Removing first keeps a repeated Create from leaving the handler registered twice.
    w->RemoveHandler(WM_DEVICECHANGE, OnDeviceChange);
    w->AddHandler(WM_DEVICECHANGE, OnDeviceChange);
    g_deviceChangeTarget = this;
  }
  open_ = host::Current().OpenController();
  // Storage and handler stay in place on this failure; DeviceChanged needs both to open a
  // controller that arrives later.
  if (!open_) return 0;
  Acquire();
  valid_ = 1;
  return 1;
}

void DwrJoystick::Release() {
  // Must precede the base Release: once the controller is closed, SetMotor no longer sends the
  // stop.
  SetMotor(0);
  if (g_deviceChangeTarget == this) {
    if (window_) static_cast<DwrWindow*>(window_)->RemoveHandler(WM_DEVICECHANGE, OnDeviceChange);
    g_deviceChangeTarget = nullptr;
  }
  window_ = nullptr;
  DwrInputDevice::Release();
}

void DwrJoystick::ReleaseDevice() {
  if (open_) host::Current().CloseController();
  open_ = false;
}

void DwrJoystick::DeviceChanged() {
  host::ControllerState state;
  if (open_ && host::Current().GetControllerState(state)) return;
  std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
  if (open_) host::Current().CloseController();
  open_ = false;
  acquired_ = 0;
  valid_ = 0;
  // Forgetting the motor state makes the next SetMotor(1) count as a change, so it reaches the new
  // controller.
  motor_ = 0;
  // Empty storage means the joystick was never created or has been released, so no controller is
  // opened for it.
  if (storage_.empty() || !host::Current().OpenController()) return;
  // A fresh start: nothing the last controller left in the ring or the snapshots is read again.
  Clear();
  Blank(snapshots_.data());
  Blank(snapshots_.data() + size_);
  open_ = true;
  Acquire();
  valid_ = 1;
}

int DwrJoystick::GetDeviceState(uint8_t* destination) {
  host::ControllerState state;
  if (!host::Current().TakeControllerState(state)) return 0;
  DwrJoyState joy;
  DwrJoyStateFromController(state, joy);
  std::memcpy(destination, &joy, sizeof joy);
  return 1;
}

DwrJoyState DwrJoystick::Current() const {
  DwrJoyState s;
  std::memcpy(&s, CurrentSnapshot(), sizeof s);
  return s;
}

int DwrJoystick::IsButtonDown(int n) const {
  // Buttons begin at byte 48, so button 6 is byte 54.
  return n >= 0 && n <= 127 && (CurrentSnapshot()[offsetof(DwrJoyState, buttons) + n] & 0x80) ? 1 : 0;
}

int DwrJoystick::IsButtonPressed(int n) const {
  return IsButtonDown(n) && !(PreviousSnapshot()[offsetof(DwrJoyState, buttons) + n] & 0x80) ? 1 : 0;
}

int32_t DwrJoystick::GetAxis(int n) const {
  if (n < 0 || n > 5) return 0;
  int32_t v;
  // The six axes are the first fields, four bytes each: n = 5 reads bytes 20 to 23, rz. Copying
  // avoids reading an int32_t through a byte pointer.
  std::memcpy(&v, CurrentSnapshot() + 4 * n, sizeof v);
  return v;
}

int32_t DwrJoystick::GetSlider(int n) const {
  if (n < 0 || n > 1) return 0;
  int32_t v;
  std::memcpy(&v, CurrentSnapshot() + offsetof(DwrJoyState, slider) + 4 * n, sizeof v);
  return v;
}

// A centred hat comes back as -1, the signed reading of DWR_POV_CENTRED.
int32_t DwrJoystick::GetPov(int n) const {
  if (n < 0 || n > 3) return 0;
  int32_t v;
  std::memcpy(&v, CurrentSnapshot() + offsetof(DwrJoyState, pov) + 4 * n, sizeof v);
  return v;
}

void DwrJoystick::SetMotor(int on) {
  // Any nonzero value becomes 1, so SetMotor(5) after SetMotor(1) is no change and sends nothing.
  on = on ? 1 : 0;
  if (on == motor_) return;
  motor_ = on;
  if (open_) host::Current().RumbleController(on ? 0xFFFF : 0, on ? 0xFFFF : 0, on ? DWR_MOTOR_MS : 0);
}

void DwrJoystick::RefreshMotor() {
  // Each call starts another 100 ms span at full strength; without renewal the last one runs out.
  if (motor_ && open_) host::Current().RumbleController(0xFFFF, 0xFFFF, DWR_MOTOR_MS);
}

// Built on the first call and released by its destructor at program exit.
DwrKeyboard& DwrTheKeyboard() {
  static DwrKeyboard keyboard;
  return keyboard;
}

DwrJoystick& DwrTheJoystick() {
  static DwrJoystick joystick;
  return joystick;
}
