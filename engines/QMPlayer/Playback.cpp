/*
 * Plays one range of a video source and a sound source on three threads that share one mutex and
 * one condition variable. A reader thread fills a queue of at most six decoded pictures. A sound
 * thread trims blocks to the range, sets their volume, queues them on the audio output and pulls
 * the clock toward what the device is playing. A presenting thread shows each picture when the
 * clock reaches it, drops late ones, posts ticks and reports the end. Pause, Resume and Step only
 * change shared flags under the mutex and wake the threads, and the destructor stops and joins all
 * three before silencing the output.
 */
#include "engines/QMPlayer/Playback.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "engines/common/EngineGuard.h"
#include "engines/common/EngineLog.h"
#include "platform/user/WinUser.h"

using engines::media::AudioBlock;
using engines::media::kAudioChannels;
using engines::media::kAudioRate;
using engines::media::VideoFrame;

namespace player {

namespace {

// The reader blocks once this many pictures wait, which bounds memory and still leaves the
// presenter a next picture to judge lateness by.
constexpr size_t kQueuedPictures = 6;
constexpr double kSoundAhead = 0.2;       // seconds of sound queued ahead of the device
constexpr double kClockTolerance = 0.03;  // drift the sound clock tolerates before pulling
constexpr auto kTickInterval = std::chrono::milliseconds(200);

}  // namespace

Playback::Playback(PlaybackSetup setup) : m_setup(std::move(setup)) {
  // One source that gives both video and sound is positioned only once, and its reads are
  // serialized through m_sourceMutex because two threads read it.
  m_sameSource = m_setup.video && m_setup.video == m_setup.audio;
  m_paused = m_setup.paused;
  // Sources are positioned in their own time (range begin plus start), while the clock runs in
  // range time: begin 10 and start 2.5 seek to 12.5 s and set the clock to 2.5.
  const double at = m_setup.begin + m_setup.start;
  if (m_setup.video && !m_setup.video->Seek(at))
    engines::LogLine("cannot position the video at " + std::to_string(at) + " s: " + m_setup.video->LastError());
  if (m_setup.audio && !m_sameSource && !m_setup.audio->Seek(at))
    engines::LogLine("cannot position the sound at " + std::to_string(at) + " s: " + m_setup.audio->LastError());
  m_clock.Set(m_setup.start);
  // The output is emptied and held paused, so nothing plays before StartClock releases it.
  if (m_setup.output) {
    m_setup.output->Clear();
    m_setup.output->Pause(true);
  }
  // With a picture to show, the clock and the sound wait for it (a decoder's first picture
  // can take a while), so the run starts without late pictures.
  m_prerolling = !m_paused && m_setup.video;
  // A paused run never starts the clock here; a prerolling run starts it from PresentWork once the
  // first picture is shown.
  if (!m_paused && !m_prerolling) StartClock();
  if (!m_setup.video) m_videoEnded = true;
  if (!m_setup.audio) m_audioDone = true;
  // Without video no first picture will send this tick, so it is posted at once.
  if (!m_setup.video && m_setup.tickAfterFirst) Post(kPlayerNotifyMessage, kPlayerNotifyTick);
  // A failure inside a thread ends that part of the run: the video or the sound is taken as
  // ended, and the presenting thread reports the end, so the program is never left waiting.
  if (m_setup.video)
    m_videoThread = std::thread([this] {
      try {
        VideoWork();
      } catch (...) {
        engines::LogCurrentException("the player's video reader");
        std::lock_guard lock(m_mutex);
        m_videoEnded = true;
        m_changed.notify_all();
      }
    });
  if (m_setup.audio)
    m_audioThread = std::thread([this] {
      try {
        AudioWork();
      } catch (...) {
        engines::LogCurrentException("the player's sound thread");
        std::lock_guard lock(m_mutex);
        m_audioDone = true;
        m_changed.notify_all();
      }
    });
  m_presentThread = std::thread([this] {
    try {
      PresentWork();
    } catch (...) {
      engines::LogCurrentException("the player's presenting thread");
      // The exchange keeps the end and its completion from being posted a second time when the
      // normal end was already reported.
      if (!m_ended.exchange(true)) {
        Post(kPlayerNotifyMessage, kPlayerNotifyEnd);
        Post(kPlayerCompleteMessage, 0);
      }
    }
  });
}

Playback::~Playback() {
  {
    std::lock_guard lock(m_mutex);
    // The flag is set under the mutex, so a thread that has just checked it cannot miss the notify
    // below and sleep on.
    m_stop = true;
  }
  m_changed.notify_all();
  // All three threads are joined before the output is cleared, so the sound thread cannot queue
  // anything afterwards.
  for (std::thread* thread : {&m_videoThread, &m_audioThread, &m_presentThread})
    if (thread->joinable()) thread->join();
  if (m_setup.output) {
    m_setup.output->Pause(true);
    m_setup.output->Clear();
  }
}

void Playback::StartClock() {
  m_clock.Resume();
  if (m_setup.output) m_setup.output->Pause(false);
}

void Playback::Pause() {
  {
    std::lock_guard lock(m_mutex);
    if (m_paused) return;
    m_paused = true;
    m_prerolling = false;
  }
  m_clock.Pause();
  if (m_setup.output) m_setup.output->Pause(true);
  m_changed.notify_all();
}

void Playback::Resume() {
  {
    std::lock_guard lock(m_mutex);
    if (!m_paused) return;
    m_paused = false;
    m_steps = 0;
    m_prerolling = false;
  }
  StartClock();
  m_changed.notify_all();
}

void Playback::Step() {
  {
    std::lock_guard lock(m_mutex);
    if (!m_paused) return;
    ++m_steps;
  }
  m_changed.notify_all();
}

bool Playback::WaitFor(std::unique_lock<std::mutex>& lock, double seconds) {
  // The caller holds m_mutex. Each wait is clamped to 1–50 ms, so waiters recheck stop, pause and
  // the clock often even when the wanted time is far off or negative; false means stopping, and
  // callers then return.
  if (m_stop) return false;
  seconds = std::clamp(seconds, 0.001, 0.05);
  m_changed.wait_for(lock, std::chrono::duration<double>(seconds));
  return !m_stop;
}

void Playback::Post(UINT message, WPARAM wParam) {
  // The callback window can change while the run goes on, so it is loaded for each post.
  HWND window = m_setup.callback ? m_setup.callback->load() : nullptr;
  // A null window would post to the calling thread's own queue.
  if (window) PostMessageW(window, message, wParam, m_setup.tag);
}

bool Playback::ReadVideo(VideoFrame& frame) {
  // Separate sources are read without a lock; only a shared one needs m_sourceMutex.
  if (!m_sameSource) return m_setup.video->ReadVideo(frame);
  std::lock_guard lock(m_sourceMutex);
  return m_setup.video->ReadVideo(frame);
}

bool Playback::ReadAudio(AudioBlock& block) {
  if (!m_sameSource) return m_setup.audio->ReadAudio(block);
  std::lock_guard lock(m_sourceMutex);
  return m_setup.audio->ReadAudio(block);
}

void Playback::VideoWork() {
  const double from = m_setup.begin + m_setup.start;
  // A length of 0 plays to the end of the source, so there is no upper bound.
  const double to = m_setup.length > 0.0 ? m_setup.begin + m_setup.length : std::numeric_limits<double>::infinity();
  for (;;) {
    {
      std::lock_guard lock(m_mutex);
      if (m_stop) return;
    }
    VideoFrame frame;
    if (!ReadVideo(frame)) {
      const std::string error = m_setup.video->LastError();
      if (!error.empty()) engines::LogLine("the player stops reading the video: " + error);
      break;
    }
    // A read that succeeds without a picture is skipped.
    if (!frame.frame) continue;
    // A still picture ignores the range and is the only item queued: the loop breaks right after
    // it.
    if (!m_setup.still) {
      if (frame.time >= to - 1e-6) break;
      // A picture that ends before the start is not shown (sources position exactly; this
      // covers one that lands a little early).
      if (frame.time + m_setup.frameDuration <= from + 1e-6) continue;
    }
    std::unique_lock lock(m_mutex);
    while (!m_stop && m_frames.size() >= kQueuedPictures) m_changed.wait(lock);
    if (m_stop) return;
    m_frames.push_back(std::move(frame));
    m_changed.notify_all();
    if (m_setup.still) break;
  }
  std::lock_guard lock(m_mutex);
  m_videoEnded = true;
  m_changed.notify_all();
}

void Playback::AudioWork() {
  const double from = m_setup.begin + m_setup.start;
  const double to = m_setup.length > 0.0 ? m_setup.begin + m_setup.length : std::numeric_limits<double>::infinity();
  AudioOutput* output = m_setup.output;
  // lastEnd is in range time and tells the drain loop below when the last sound has been heard.
  double lastEnd = m_setup.start;  // seconds of the range at the end of the sound handed on
  std::vector<float> samples;
  for (bool more = true; more;) {
    AudioBlock block;
    if (!ReadAudio(block)) {
      const std::string error = m_setup.audio->LastError();
      if (!error.empty()) engines::LogLine("the player stops reading the sound: " + error);
      break;
    }
    const size_t count = block.SampleCount();
    size_t first = 0, last = count;
    // Counts are sample frames; a block at 9.9 s with from = 10.0 loses its first 0.1 s of frames.
    // first is capped at count, so a block wholly before the range becomes empty and is skipped.
    if (block.time < from) first = std::min(count, size_t(std::llround((from - block.time) * kAudioRate)));
    if (block.time + double(count) / kAudioRate > to) {
      // The block crossing the range end is cut there and ends the loop; the clamp keeps last
      // within first..count, so a block beyond the end yields nothing.
      last = std::clamp<size_t>(size_t(std::max(0.0, std::round((to - block.time) * kAudioRate))), first, count);
      more = false;
    }
    if (first >= last) {
      std::lock_guard lock(m_mutex);
      if (m_stop) return;
      continue;
    }
    // A percent of 150 turns a sample of 0.8 into 1.2, which is clipped to 1.0.
    const double volume = (m_setup.volume ? m_setup.volume->load() : 100) / 100.0;
    // Samples are interleaved, kAudioChannels values per frame.
    samples.assign(block.samples.begin() + first * kAudioChannels, block.samples.begin() + last * kAudioChannels);
    if (volume != 1.0)
      for (float& sample : samples) sample = std::clamp(float(sample * volume), -1.0f, 1.0f);
    const double start = block.time + double(first) / kAudioRate - m_setup.begin;
    const double end = start + double(last - first) / kAudioRate;
    std::unique_lock lock(m_mutex);
    if (output) {
      // At most 0.2 s stays queued, so the device's clock and the pictures stay close.
      while (output->QueuedSeconds() > kSoundAhead)
        if (!WaitFor(lock, 0.005)) return;
      if (m_stop) return;
      output->Queue(samples.data(), last - first);
      const double queued = output->QueuedSeconds();
      // The clock is pulled to what the device is playing now: end 5.0 with 0.18 s still queued
      // gives 4.82. While paused the device holds still, so no pulling then.
      if (!m_paused && queued > 0.0) m_clock.SyncTo(end - queued, kClockTolerance);
    } else {
      // The null sink takes the sound as the clock passes it.
      while (m_clock.Position() < start - kSoundAhead)
        if (!WaitFor(lock, start - kSoundAhead - m_clock.Position())) return;
    }
    lastEnd = end;
    if (m_stop) return;
  }
  std::unique_lock lock(m_mutex);
  // Done when the last sample has been heard (or, silently, its time has passed).
  for (;;) {
    if (output) {
      const double queued = output->QueuedSeconds();
      if (queued <= 0.0) break;
      if (!m_paused) m_clock.SyncTo(lastEnd - queued, kClockTolerance);
    } else if (m_clock.Position() >= lastEnd) {
      break;
    }
    if (!WaitFor(lock, 0.005)) return;
  }
  // Set only once the sound is drained, so the presenting thread never ends the run while sound is
  // still playing.
  m_audioDone = true;
  m_changed.notify_all();
}

void Playback::PresentWork() {
  using Steady = std::chrono::steady_clock;
  auto lastTick = Steady::now();
  bool firstShown = false;
  double lastDue = 0.0;
  std::unique_lock lock(m_mutex);
  for (;;) {
    if (m_stop) return;
    if (!m_paused && Steady::now() - lastTick >= kTickInterval) {
      lastTick = Steady::now();
      lock.unlock();
      Post(kPlayerNotifyMessage, kPlayerNotifyTick);
      lock.lock();
      continue;
    }
    // While paused, a picture is shown only when none has been shown yet (a seek shows where it
    // landed) or a step is pending.
    const bool wanted = !m_paused || !firstShown || m_steps > 0;
    if (!m_frames.empty() && wanted) {
      const double due = m_frames.front().time - m_setup.begin;
      // The first picture goes out at once: it ends the preroll rather than waiting for a clock
      // that has not started.
      if (!m_paused && firstShown) {
        const double now = m_clock.Position();
        if (due > now + 0.002) {
          if (!WaitFor(lock, due - now)) return;
          continue;
        }
        // Late: when the next picture is due too, this one is passed over.
        if (m_frames.size() > 1 && m_frames[1].time - m_setup.begin <= now) {
          m_frames.pop_front();
          ++m_dropped;
          m_changed.notify_all();
          continue;
        }
      }
      VideoFrame frame = std::move(m_frames.front());
      m_frames.pop_front();
      // A step sets the clock to the shown picture's time, so the played time follows the steps.
      const bool step = m_paused && firstShown;
      if (step) {
        --m_steps;
        m_clock.Set(std::max(0.0, due));
      }
      // A tick after a step, or after the first picture of a seek, tells the window the position
      // even though the clock stands still.
      const bool tick = step || (!firstShown && m_setup.tickAfterFirst);
      firstShown = true;
      lastDue = due;
      m_changed.notify_all();
      // Views and the source are called outside the mutex, so a slow view does not hold up the
      // reader or the sound.
      lock.unlock();
      if (m_setup.views)
        for (const auto& view : m_setup.views()) view->Show(frame);
      m_setup.video->PictureShown(frame);
      ++m_shown;
      if (tick) {
        Post(kPlayerNotifyMessage, kPlayerNotifyTick);
        lastTick = Steady::now();
      }
      lock.lock();
      // The preroll ends with the first shown picture: the clock and the sound start together with
      // it.
      if (m_prerolling) {
        m_prerolling = false;
        StartClock();
      }
      continue;
    }
    if (m_paused) {
      // A step past the last picture has nothing to show.
      if (m_steps > 0 && m_frames.empty() && m_videoEnded) m_steps = 0;
      if (!WaitFor(lock, 0.05)) return;
      continue;
    }
    if (m_prerolling && m_videoEnded && m_frames.empty()) {
      m_prerolling = false;  // no picture came: the sound starts on its own
      StartClock();
    }
    // End time: a still picture lasts the whole range; otherwise the last picture's time plus one
    // frame, e.g. 9.96 + 0.04 = 10.0; capped at the range length. With no picture shown it is 0,
    // so the run ends as soon as the sound is done.
    if (m_videoEnded && m_frames.empty() && m_audioDone) {
      double end = 0.0;
      if (m_setup.still) end = m_setup.rangeLength;
      else if (firstShown) end = lastDue + m_setup.frameDuration;
      if (m_setup.length > 0.0) end = std::min(end, m_setup.length);
      const double now = m_clock.Position();
      if (now >= end - 0.001) {
        m_ended = true;
        lock.unlock();
        m_clock.Pause();
        Post(kPlayerNotifyMessage, kPlayerNotifyEnd);
        Post(kPlayerCompleteMessage, 0);
        return;
      }
      if (!WaitFor(lock, end - now)) return;
      continue;
    }
    // Nothing to show and no end yet: poll again in 10 ms.
    if (!WaitFor(lock, 0.01)) return;
  }
}

}  // namespace player
