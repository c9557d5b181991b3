#pragma once

// How long opening a media file may take, and the cancel flag of the job that reads one.
// FFmpeg asks an input's interrupt callback before each read of the file and between the
// packets it probes; every input the engines open carries ReadInterrupt(). Opening a file and
// probing its streams (OpenInput, DeclaredPictureSize) run under an OpenDeadline: a file on a
// disk that hardly answers, or one whose reader reads on and on, fails in bounded time with
// the reason. A job's threads read under its ReadCancel, so that a cancelled job does not wait
// on a slow read. Both belong to the calling thread: FFmpeg reads a file on the thread that
// asked it to.

#include <atomic>
#include <chrono>

extern "C" {
#include <libavformat/avio.h>
}

namespace engines::media {

// Generous for a file on a slow disk: an open reads a few megabytes (a probe's 5 MB, a long
// clip's movie header) and a disc or a sleeping disk may take seconds to spin up.
constexpr std::chrono::seconds kOpenDeadline{30};

// FFmpeg's interrupt callback, for an input's interrupt_callback (it keeps no state of its own).
AVIOInterruptCB ReadInterrupt();

// While it lives, reads on this thread end (FFmpeg answers AVERROR_EXIT) once its time has
// passed. Nested deadlines keep the outer one's once they end.
class __attribute__((visibility("default"))) OpenDeadline {
 public:
  OpenDeadline();
  ~OpenDeadline();
  OpenDeadline(const OpenDeadline&) = delete;
  OpenDeadline& operator=(const OpenDeadline&) = delete;
  // Whether a read was ended because the time had passed.
  bool Passed() const;

  // The time every open is given from now on (kOpenDeadline unless changed): tests shorten it.
  static void SetLimit(std::chrono::milliseconds limit);
  static std::chrono::milliseconds Limit();

 private:
  std::chrono::steady_clock::time_point m_outerEnd;
  bool m_outerPassed;
};

// While it lives, reads on this thread end once `cancel` is set.
class __attribute__((visibility("default"))) ReadCancel {
 public:
  explicit ReadCancel(const std::atomic<bool>& cancel);
  ~ReadCancel();
  ReadCancel(const ReadCancel&) = delete;
  ReadCancel& operator=(const ReadCancel&) = delete;
  // Whether the flag of the innermost ReadCancel of this thread is set.
  static bool Cancelled();

 private:
  const std::atomic<bool>* m_outer;
};

}  // namespace engines::media
