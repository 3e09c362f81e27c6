/*
 * Plays a movie by decoding ahead on a thread of its own. Run fills a queue of pictures and one of
 * sound, and the callers take from them under the same mutex, with changed_ waking either side.
 * TopUp, called from both sides, moves queued sound into the voice's ring. With a voice, time is
 * what the voice has played; otherwise it comes from clock_. Seek raises generation_, by which
 * results decoded for the old place are recognised and thrown away.
 */
#include "host/movie/movie_player.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace host {

namespace {

// Two bytes per sample times two channels: 4 bytes for one moment of sound.
constexpr uint32_t kFrameBytes = 2 * kMovieSoundChannels;
// Sound that arrives off its place by more than this is moved to it (silence put in, or cut).
constexpr int64_t kSoundSlackFrames = kMovieSoundRate / 1000;
// Beyond this a gap in the sound is not filled.
constexpr int64_t kMaxSoundGap = kMovieSoundRate;

}  // namespace

double MovieSteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The device is kept as a plain pointer and must outlive the player. If the voice cannot be
// created, the movie plays silent on clock_.
MoviePlayer::MoviePlayer(std::unique_ptr<MovieDecoder> decoder, AudioDevice* audio, MovieClockSource clock,
                         MoviePace clockPace)
    : decoder_(std::move(decoder)),
      info_(decoder_->Info()),
      clock_(clock ? clock : MovieSteadySeconds),
      clockPace_(clockPace) {
  if (audio && info_.hasSound) {
    audio_ = audio;
    BufferDesc desc;
    desc.flags = kBufferCtrlVolume;
    desc.bytes = kRingFrames * kFrameBytes;
    desc.format = WaveFormat{1, kMovieSoundChannels, kMovieSoundRate, kMovieSoundRate * kFrameBytes, kFrameBytes, 16, 0};
    if (audio->CreateBuffer(desc, &voice_) != kAudioOk) {
      voice_.reset();
      audio_ = nullptr;
    }
  }
  if (voice_) originPlayed_ = voice_->PlayedFrames();
  since_ = clock_();
  // Started last, since Run uses the members set up above at once.
  thread_ = std::thread([this] { Run(); });
}

MoviePlayer::~MoviePlayer() {
  {
    // The flag changes under the mutex, so the worker cannot miss it between its check and its
    // wait.
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (voice_) voice_->Stop();
}

void MoviePlayer::Run() {
  std::unique_lock lock(mutex_);
  std::vector<int16_t> piece;
  while (!quit_) {
    if (seekPending_) {
      // Cleared before the lock is released: a Seek that arrives while the decoder works sets it
      // again, and the next round goes to the newer target.
      seekPending_ = false;
      const uint32_t generation = generation_;
      const double target = seekTarget_;
      lock.unlock();
      decoder_->Seek(target);
      lock.lock();
      if (generation == generation_) picturesEnded_ = soundEnded_ = false;
      continue;
    }
    bool worked = false;
    if (!picturesEnded_ && pictures_.size() < kQueuedPictures) {
      MovieFrame frame;
      // Takes back a used frame so that its pixel buffer need not be allocated again.
      if (!spares_.empty()) {
        frame = std::move(spares_.back());
        spares_.pop_back();
      }
      const uint32_t generation = generation_;
      lock.unlock();
      const bool got = decoder_->NextFrame(frame);
      lock.lock();
      // A Seek came while the decoder ran without the lock. The picture belongs to the old place,
      // and an end found there must not be recorded either.
      if (generation != generation_ || seekPending_)
        spares_.push_back(std::move(frame));
      else if (got)
        pictures_.push_back(std::move(frame));
      else
        picturesEnded_ = true;
      worked = true;
    }
    if (voice_ && !soundEnded_ && queued_.size() < size_t(kQueuedSoundFrames) * kMovieSoundChannels) {
      const uint32_t generation = generation_;
      piece.clear();
      double time = 0.0;
      lock.unlock();
      const bool got = decoder_->NextSound(piece, &time);
      lock.lock();
      if (generation == generation_ && !seekPending_) {
        if (got)
          AppendSound(piece, time);
        else
          soundEnded_ = true;
      }
      worked = true;
    }
    // Must not wait: only this thread adds sound, so it would be waiting for itself.
    if (voice_) TopUp(lock, false);
    // With nothing to decode it still wakes after 10 ms at the latest, because the ring needs
    // refilling as the voice plays.
    if (worked)
      changed_.notify_all();
    else
      changed_.wait_for(lock, std::chrono::milliseconds(10));
  }
}

MoviePace MoviePlayer::PaceLocked() const {
  if (!voice_) return clockPace_;
  return audio_->Paced() || audio_->Recording() ? MoviePace::kStepped : MoviePace::kRunning;
}

std::chrono::milliseconds MoviePlayer::WaitFor(int running) const {
  return std::chrono::milliseconds(PaceLocked() == MoviePace::kStepped ? kSteppedWaitMs : running);
}

uint64_t MoviePlayer::PlayedLocked() const { return voice_ ? voice_->PlayedFrames() - originPlayed_ : 0; }

// With base_ at 5 and 22,050 frames played the voice clock gives 5.5. Without a voice, elapsed_
// holds the finished spans of play and since_ starts the running one.
double MoviePlayer::ClockLocked() {
  if (voice_) return base_ + static_cast<double>(PlayedLocked()) / kMovieSoundRate;
  return base_ + elapsed_ + (playing_ ? clock_() - since_ : 0.0);
}

// Places a piece by its time, counted in frames from base_. With base_ 10, a piece at 10.5 belongs
// at 22,050: if next is 22,000, 50 frames of silence go in first; if it is 22,100, the first 50
// frames are cut. Differences of up to 44 frames are left.
void MoviePlayer::AppendSound(const std::vector<int16_t>& piece, double time) {
  size_t skip = 0;
  const uint64_t next = written_ + queued_.size() / kMovieSoundChannels;
  const int64_t offset = std::llround((time - base_) * kMovieSoundRate) - static_cast<int64_t>(next);
  if (offset > kSoundSlackFrames && offset <= kMaxSoundGap)
    queued_.insert(queued_.end(), size_t(offset) * kMovieSoundChannels, 0);
  else if (offset < -kSoundSlackFrames)
    skip = std::min(piece.size(), size_t(-offset) * kMovieSoundChannels);
  queued_.insert(queued_.end(), piece.begin() + static_cast<std::ptrdiff_t>(skip), piece.end());
}

void MoviePlayer::WriteRing(uint64_t at, const int16_t* samples, uint32_t frames) {
  while (frames) {
    const uint32_t slot = static_cast<uint32_t>(at % kRingFrames);
    // Stops at the ring's end, so the locked range never wraps and the second part is not needed.
    // Thirty frames starting 10 before the end are written as 10 and then 20 from slot 0.
    const uint32_t n = std::min(frames, kRingFrames - slot);
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (voice_->Lock(slot * kFrameBytes, n * kFrameBytes, &first, &firstBytes, &second, &secondBytes) != kAudioOk) return;
    if (samples)
      std::memcpy(first, samples, firstBytes);
    else
      std::memset(first, 0, firstBytes);
    voice_->Unlock();
    if (samples) samples += n * kMovieSoundChannels;
    at += n;
    frames -= n;
  }
}

void MoviePlayer::TopUp(std::unique_lock<std::mutex>& lock, bool wait) {
  // Waiting gives the worker time to decode enough sound ahead of the voice; it ends at the
  // deadline even without it.
  if (wait) {
    const auto deadline = std::chrono::steady_clock::now() + WaitFor(kWaitMs);
    while (!soundEnded_ && !quit_ &&
           written_ + queued_.size() / kMovieSoundChannels < PlayedLocked() + kNeededFrames &&
           changed_.wait_until(lock, deadline) != std::cv_status::timeout) {
    }
  }
  // The mixer waits while the voice is written, so it never reads a piece being written.
  const std::unique_lock<std::recursive_mutex> hold = audio_->Hold();
  // Read again after the wait, during which the voice may have played on.
  const uint64_t played = PlayedLocked();
  if (written_ < played) {
    // The mixer went past what was written (it played silence there): what was due goes.
    const size_t drop = std::min(queued_.size(), size_t(played - written_) * kMovieSoundChannels);
    // With written_ at 1,000 and played at 1,300, 300 frames or 600 samples go, and the sound that
    // follows still lands on its own time.
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(drop));
    written_ = played;
  }
  const uint64_t target = played + kAheadFrames;
  if (written_ < target && !queued_.empty()) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(target - written_, queued_.size() / kMovieSoundChannels));
    WriteRing(written_, queued_.data(), n);
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(size_t(n) * kMovieSoundChannels));
    written_ += n;
  }
  // Ahead of the sound, silence (never an old second of the ring played again).
  const uint64_t from = std::max(written_, silent_);
  if (from < target) WriteRing(from, nullptr, static_cast<uint32_t>(target - from));
  // Marks how far the ring has been filled with sound or silence, so the same silence is not
  // written twice. Sound arriving later overwrites it from written_ on.
  silent_ = std::max(silent_, target);
}

void MoviePlayer::Play() {
  std::lock_guard lock(mutex_);
  if (playing_) return;
  playing_ = true;
  since_ = clock_();
  if (voice_) voice_->Play(true);
}

void MoviePlayer::Stop() {
  std::lock_guard lock(mutex_);
  if (!playing_) return;
  // Adds the span now ending, so that a later Play can restart since_ without losing it.
  elapsed_ += clock_() - since_;
  playing_ = false;
  if (voice_) voice_->Stop();
}

bool MoviePlayer::Playing() const {
  std::lock_guard lock(mutex_);
  return playing_;
}

void MoviePlayer::Seek(double seconds) {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    seekPending_ = true;
    seekTarget_ = seconds < 0.0 ? 0.0 : seconds;
    // The frames are kept for their buffers; current_ stays as it is until a picture of the new
    // place replaces it.
    for (MovieFrame& f : pictures_) spares_.push_back(std::move(f));
    pictures_.clear();
    picturesEnded_ = soundEnded_ = false;
    base_ = seekTarget_;
    elapsed_ = 0.0;
    since_ = clock_();
    queued_.clear();
    // Frame positions count from the seek target again, which is why the ring is cleared from slot
    // 0 and originPlayed_ is taken anew below.
    written_ = silent_ = 0;
    if (voice_) {
      voice_->Stop();
      voice_->SetCurrentPosition(0);
      WriteRing(0, nullptr, kRingFrames);
      originPlayed_ = voice_->PlayedFrames();
      if (playing_) voice_->Play(true);
    }
  }
  changed_.notify_all();
}

double MoviePlayer::Clock() {
  std::unique_lock lock(mutex_);
  if (voice_) TopUp(lock, true);
  return ClockLocked();
}

const MovieFrame* MoviePlayer::DueFrame(uint64_t* serial) {
  std::unique_lock lock(mutex_);
  if (voice_) TopUp(lock, false);
  // Read once, so waiting below does not make further pictures due.
  const double now = ClockLocked();
  // After a seek the old picture is wrong: the decoder gets longer to reach the new place.
  const auto deadline = std::chrono::steady_clock::now() +
                        WaitFor(currentGeneration_ && currentGeneration_ != generation_ ? kSeekWaitMs : kWaitMs);
  for (;;) {
    // The first picture after a seek is taken whatever its time, later ones only when due. At
    // 1.05, with 1.00, 1.04 and 1.08 queued, the first two are taken, serial_ rises by 2 and 1.04
    // is shown.
    while (!pictures_.empty() && (currentGeneration_ != generation_ || pictures_.front().time <= now + kDueSlack)) {
      if (currentGeneration_) spares_.push_back(std::move(current_));
      current_ = std::move(pictures_.front());
      pictures_.pop_front();
      currentGeneration_ = generation_;
      ++serial_;
    }
    // The due picture is known once a later one waits, or the pictures have ended.
    if ((!pictures_.empty() || picturesEnded_) && !seekPending_) break;
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) break;
  }
  // Taking pictures made room in the queue, which the worker may be waiting for.
  changed_.notify_all();
  if (serial) *serial = serial_;
  // Points into the player and holds good only until the next call, which may replace the picture.
  // Null means that no picture has arrived yet.
  return currentGeneration_ ? &current_ : nullptr;
}

}  // namespace host
