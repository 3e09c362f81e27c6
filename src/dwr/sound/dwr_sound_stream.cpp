/*
 * Streams a sound through a ring buffer that a worker thread keeps filled. Open picks the source,
 * makes the buffer and fills it; Play seeks to the resume position, fills it again, starts the
 * worker and then the buffer. Each position notification wakes ThreadMain, whose FillNext
 * overwrites the segment just played, while the stop notification ends it. The mutex positions_
 * guards the played count and the buffer positions. The worker must be joined before the source is
 * moved or replaced, and never while positions_ is held, because FillNext needs that lock to
 * finish.
 */
#include "dwr/sound/dwr_sound_stream.h"

#include <chrono>
#include <cstring>
#include <system_error>

#include "dwr/files/dwr_file_stream.h"
#include "dwr/files/dwr_path.h"
#include "dwr/sound/dwr_ogg.h"
#include "dwr/sound/dwr_sound_buffer.h"
#include "dwr/sound/dwr_sound_device.h"
#include "dwr/sound/dwr_wav.h"

namespace {

constexpr int kWorkerStartWaitMs = 1000;

}  // namespace

DwrSoundStream::DwrSoundStream() = default;

DwrSoundStream::~DwrSoundStream() { Close(); }

// Drops the source and the buffer, so a file refused halfway through Open leaves nothing to play.
bool DwrSoundStream::Refuse(const std::string& path, const std::string& fault) {
  lastError_ = path + ": " + fault;
  source_.reset();
  ReleaseBuffer();
  return false;
}

uint64_t DwrSoundStream::Played() const {
  std::lock_guard lock(positions_);
  return played_;
}

uint32_t DwrSoundStream::WritePosition() const {
  std::lock_guard lock(positions_);
  return writePosition_;
}

bool DwrSoundStream::Open(const std::string& name) {
  lastError_.clear();
  if (!DwrSoundHost()) {
    lastError_ = name + ": no sound device";
    return false;
  }
  const std::string path = DwrMakeAbsolutePath(name);
  // Close comes before the new source is set, so that no worker is still reading the old one.
  // Without a device this is not reached and the current sound stays open.
  Close();
  if (DwrStringToLower(path) == "ogg") {
    auto ogg = std::make_unique<DwrOggFileStream>();
    if (!ogg->OpenRead(path)) return Refuse(path, ogg->GetOggError());
    ogg->GetFormat(&format_, &dataStart_, &dataSize_);
    source_ = std::move(ogg);
  } else {
    auto file = std::make_unique<DwrFileStream>();
    if (!file->Open(path, DwrFileStream::kModeRead)) return Refuse(path, "cannot be read");
    DwrWavInfo info;
    std::string fault;
    if (!DwrWavParseStream(*file, &info, &fault)) return Refuse(path, fault);
    format_ = info.format;
    dataStart_ = info.dataOffset;
    dataSize_ = info.dataSize;
    source_ = std::move(file);
  }
  source_->Seek(0);
  if (format_.formatTag != 1) return Refuse(path, "not PCM");
  if (!DwrWavFormatPlayable(format_)) return Refuse(path, "unsupported PCM layout");
  if (dataSize_ == 0) return Refuse(path, "no sample data");
  if (!CreateBuffer() || !SetPosition(0)) return Refuse(path, "no sound buffer could be made");
  return true;
}

void DwrSoundStream::Close() {
  Stop();
  JoinWorker();
  source_.reset();
  ReleaseBuffer();
}

bool DwrSoundStream::CreateBufferWith(uint32_t flags) {
  host::AudioDevice* device = DwrSoundHost();
  if (!device) return false;
  // A segment is 1/8 s in whole frames: at 44100 Hz, 176400 >> 5 = 5512 frames, times 4 bytes =
  // 22048. The 32 segments make 705536 bytes, just under 4 s. Multiplying by blockAlign last keeps
  // a segment from splitting a frame.
  segment_ = format_.blockAlign * ((format_.samplesPerSec * 4) >> 5);
  bufferSize_ = segment_ * kSegments;
  host::BufferDesc desc;
  desc.flags = flags;
  desc.bytes = bufferSize_;
  desc.format = format_;
  return device->CreateBuffer(desc, &buffer_) == host::kAudioOk;
}

bool DwrSoundStream::CreateBuffer() { return CreateBufferWith(kFlags); }

void DwrSoundStream::ReleaseBuffer() {
  if (buffer_) buffer_->Stop();
  buffer_.reset();
}

bool DwrSoundStream::SeekData(uint64_t offset) { return source_ && source_->Seek(dataStart_ + offset); }

uint64_t DwrSoundStream::LoopStartBytes() const { return uint64_t{loopStart_} * format_.blockAlign; }

bool DwrSoundStream::LoopActive() const { return loop_ && LoopStartBytes() < dataSize_; }

// The offset counts from the start of the sample data, not of the file. played_ starts at the
// offset, so it goes on measuring from the start of the data after a resume. The lock is let go
// before Prefill, which takes the same non-recursive mutex.
bool DwrSoundStream::SetPosition(uint64_t offset) {
  if (!SeekData(offset)) return false;
  {
    std::lock_guard lock(positions_);
    played_ = offset;
    writePosition_ = 0;
    lastPlayPosition_ = 0;
    ended_ = false;
  }
  playing_ = false;
  return Prefill();
}

bool DwrSoundStream::Prefill() {
  if (!buffer_) return false;
  buffer_->SetCurrentPosition(0);
  void* p = nullptr;
  uint32_t n = 0;
  int32_t r = buffer_->Lock(0, 0, &p, &n, nullptr, nullptr, true);
  if (r == host::kAudioBufferLost) {
    buffer_->Restore();
    r = buffer_->Lock(0, 0, &p, &n, nullptr, nullptr, true);
  }
  if (r != host::kAudioOk) return false;
  std::lock_guard lock(positions_);
  const bool ok = FillData(static_cast<uint8_t*>(p), n);
  buffer_->Unlock();
  // A lock of the whole buffer gives 0 here: the first refill goes to segment 0, which has been
  // played by the time its notification comes.
  writePosition_ = n % bufferSize_;
  return ok;
}

bool DwrSoundStream::Restore() {
  if (!buffer_ || buffer_->Restore() != host::kAudioOk) return false;
  return Prefill();
}

uint32_t DwrSoundStream::ReadData(uint32_t size, uint8_t* destination) {
  if (!source_) return 0;
  const uint64_t at = source_->Tell();
  const uint64_t end = dataStart_ + dataSize_;
  if (at == DwrStream::kNoPosition || at >= end) return 0;
  // Stops at the end of the samples, so that whatever follows them in the file is not played. With
  // data ending at 1044 and the source at 1000, a request for 100 bytes reads 44.
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(size, end - at));
  return source_->Read(destination, n);
}

bool DwrSoundStream::FillData(uint8_t* destination, uint32_t size) {
  // 8-bit PCM is unsigned with its middle at 0x80; wider samples are signed around 0.
  const uint8_t silence = format_.bitsPerSample == 8 ? 0x80 : 0;
  if (ended_) {
    std::memset(destination, silence, size);
    return true;
  }
  if (!source_) return false;
  uint32_t done = ReadData(size, destination);
  if (done == size) return true;
  if (LoopActive()) {
    // Each pass must read something after the seek, or the data are taken as ended.
    while (done < size && SeekData(LoopStartBytes())) {
      const uint32_t n = ReadData(size - done, destination + done);
      if (n == 0) break;
      done += n;
    }
    if (done == size) return true;
  }
  // From here on each fill is pure silence until SetPosition clears the flag. The caller holds
  // positions_.
  ended_ = true;
  std::memset(destination + done, silence, size - done);
  return true;
}

void DwrSoundStream::UpdatePlayed() {
  uint32_t position = 0;
  if (!buffer_ || buffer_->GetCurrentPosition(&position, nullptr) != host::kAudioOk) return;
  // The cursor wraps at the buffer's end: in a buffer of 705536 bytes, going from 700000 to 1000
  // adds 6536. This holds only while calls come at least once a lap. The caller holds positions_.
  played_ += position >= lastPlayPosition_ ? position - lastPlayPosition_ : position + bufferSize_ - lastPlayPosition_;
  lastPlayPosition_ = position;
}

bool DwrSoundStream::FillNext() {
  std::lock_guard lock(positions_);
  UpdatePlayed();
  void *first = nullptr, *second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  int32_t r = buffer_->Lock(writePosition_, segment_, &first, &firstBytes, &second, &secondBytes);
  if (r == host::kAudioBufferLost) {
    buffer_->Restore();
    r = buffer_->Lock(writePosition_, segment_, &first, &firstBytes, &second, &secondBytes);
  }
  if (r != host::kAudioOk) return false;
  bool ok = FillData(static_cast<uint8_t*>(first), firstBytes);
  // The second part is set only when the locked range wraps past the end of the buffer.
  if (ok && second) ok = FillData(static_cast<uint8_t*>(second), secondBytes);
  buffer_->Unlock();
  // Once everything was played (the last segment too) the buffer stops, which ends the worker.
  if (ended_ && played_ >= dataSize_) {
    played_ = 0;
    buffer_->Stop();
  }
  writePosition_ = (writePosition_ + firstBytes + secondBytes) % bufferSize_;
  return ok;
}

bool DwrSoundStream::SetupNotifications() {
  JoinWorker();
  notifyEvent_ = std::make_unique<host::AudioEvent>();
  stopEvent_ = std::make_unique<host::AudioEvent>();
  host::AudioNotify table[kNotifications];
  // Each entry marks the last byte of a segment: 22047, 44095 and so on for segments of 22048
  // bytes.
  for (uint32_t i = 1; i <= kSegments; ++i) table[i - 1] = {segment_ * i - 1, notifyEvent_.get()};
  table[kSegments] = {host::kNotifyAtStop, stopEvent_.get()};
  if (!StartThread()) {
    CloseEvents();
    return false;
  }
  if (buffer_->SetNotificationPositions(kNotifications, table) == host::kAudioOk) return true;
  // The worker already runs and waits on the events, so it has to be ended before they are freed.
  JoinWorker();
  return false;
}

void DwrSoundStream::CloseEvents() {
  notifyEvent_.reset();
  stopEvent_.reset();
}

bool DwrSoundStream::StartThread() {
  running_ = false;
  try {
    thread_ = std::thread([this] { ThreadMain(); });
  } catch (const std::system_error&) {
    // std::thread throws this when the system can't start a thread.
    return false;
  }
  while (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Waiting before the buffer plays: every wake-up of the worker comes from a mix (or a stop) that
  // follows, which a paced device waits out.
  host::AudioEvent::WaitForWaiter(stopEvent_.get(), kWorkerStartWaitMs);
  return true;
}

void DwrSoundStream::ThreadMain() {
  running_ = true;
  host::AudioEvent* events[2] = {notifyEvent_.get(), stopEvent_.get()};
  for (;;) {
    // 0 is the index of notifyEvent_, so the order of the array matters. Any other answer ends the
    // worker.
    if (host::AudioEvent::WaitAny(events, 2) != 0) break;
    if (!FillNext()) break;
  }
  // The buffer stops and lets go of the events; JoinWorker frees them once this thread has ended.
  buffer_->Stop();
  buffer_->SetCurrentPosition(0);
  buffer_->SetNotificationPositions(0, nullptr);
  playing_ = false;
  running_ = false;
}

void DwrSoundStream::JoinWorker() {
  // A thread that joined itself would wait for its own end, so a call from the worker returns at
  // once.
  if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
  // A buffer that stops sends the stop notification only when it was playing: the event is set here
  // too, so that the worker ends whatever state the buffer is in.
  if (stopEvent_) stopEvent_->Set();
  thread_.join();
  CloseEvents();
}

uint64_t DwrSoundStream::ResumePosition() {
  std::lock_guard lock(positions_);
  const uint64_t loopBytes = LoopStartBytes();
  if (played_ <= loopBytes) return played_ < dataSize_ ? played_ : 0;
  // Past the loop start, the laps are taken out: with 10000 bytes of data, a loop start at 4000
  // and 17000 played, it is 4000 + 13000 % 6000 = 5000.
  if (dataSize_ > loopBytes) return loopBytes + (played_ - loopBytes) % (dataSize_ - loopBytes);
  return 0;
}

bool DwrSoundStream::Play() {
  if (!buffer_) return false;
  // Stop sets played_ to 0, so Play on a playing stream starts over, while a paused one has
  // playing_ cleared by its worker and keeps its place.
  if (playing_) Stop();
  JoinWorker();
  if (!SetPosition(ResumePosition()) || !SetupNotifications()) return false;
  paused_ = false;
  // Set before the buffer starts, because the worker clears it at the end and a later store could
  // overwrite that.
  playing_ = true;
  // The buffer always loops, being a ring; whether the sound itself loops is decided in FillData.
  int32_t r = buffer_->Play(true);
  if (r == host::kAudioOk) return true;
  if (r == host::kAudioBufferLost && Restore() && buffer_->Play(true) == host::kAudioOk) return false;
  playing_ = false;
  buffer_->Stop();
  JoinWorker();
  return false;
}

bool DwrSoundStream::Stop() {
  if (!buffer_) return false;
  // Even when nothing plays, the position is reset, so stopping a paused stream makes it start
  // from the beginning. The answer is still false.
  if (!playing_) {
    JoinWorker();
    std::lock_guard lock(positions_);
    played_ = 0;
    return false;
  }
  buffer_->Stop();
  JoinWorker();
  std::lock_guard lock(positions_);
  played_ = 0;
  return true;
}

bool DwrSoundStream::Pause() {
  if (!buffer_ || !running_ || paused_) return false;
  paused_ = true;
  {
    // Holding the lock over both calls keeps the worker from refilling between the count and the
    // stop. It is let go before JoinWorker, since the worker may be waiting for it in FillNext.
    // played_ is left as it is for ResumePosition.
    std::lock_guard lock(positions_);
    UpdatePlayed();
    buffer_->Stop();
  }
  JoinWorker();
  return true;
}

bool DwrSoundStream::Resume() {
  if (!buffer_) return false;
  // Play starts a new worker at the kept position and clears paused_. A stream that is not paused
  // is left alone, and the answer is true either way.
  if (paused_) Play();
  return true;
}

// The value is stored before the buffer is tried, so it is kept even when the answer is 0.
// SetVolume and SetFrequency do the same.
int DwrSoundStream::SetPan(int32_t hundredths) {
  pan_ = hundredths;
  uint32_t status = 0;
  if (!buffer_ || buffer_->GetStatus(&status) != host::kAudioOk) return 0;
  return buffer_->SetPan(hundredths) == host::kAudioOk ? 1 : 0;
}

int DwrSoundStream::SetVolume(int percent) {
  volume_ = DwrSoundBuffer::PercentToHundredths(percent);
  uint32_t status = 0;
  if (!buffer_ || buffer_->GetStatus(&status) != host::kAudioOk) return 0;
  return buffer_->SetVolume(volume_) == host::kAudioOk ? 1 : 0;
}

int DwrSoundStream::SetFrequency(uint32_t hz) {
  frequency_ = hz;
  uint32_t status = 0;
  if (!buffer_ || buffer_->GetStatus(&status) != host::kAudioOk) return 0;
  return buffer_->SetFrequency(hz) == host::kAudioOk ? 1 : 0;
}
