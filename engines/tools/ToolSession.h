#pragma once

// What the engine tools share while they run one encoding: the signal that ends a run, stderr
// shared by the progress line and the engines' log (FFmpeg's own messages go to the tool's log
// file instead), the run around the engines, what the
// decoder manager tells of an input, the encoding of a PAL disc, and the converter's set-up and
// callback that reports progress and the end. One copy per tool (everything here is inline).

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engines/QM_Converter/ConverterApi.h"
#include "engines/QM_Log/QM_Log.h"
#include "engines/media/DecoderApi.h"
#include "platform/kernel/Unicode.h"

namespace engine_tools {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// A tool's name and usage text: a refused command line names the tool, says why and repeats
// the usage on stderr.
struct Usage {
  const char* tool;
  const char* text;

  void Print(std::FILE* to) const { std::fputs(text, to); }
  int Refuse(const std::string& why) const {
    std::fprintf(stderr, "%s: %s\n", tool, why.c_str());
    Print(stderr);
    return kExitUsage;
  }
};

inline std::atomic<int> g_signal{0};

inline void OnSignal(int number) { g_signal.store(number); }

// SIGINT, SIGTERM and SIGHUP (the terminal closed) end a run through g_signal; an interrupt or
// a hang-up the tool was started to ignore (nohup, the background of a shell) stays ignored.
inline void CatchSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;  // the engines' threads read and write on undisturbed
  sigemptyset(&action.sa_mask);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction former {};
    sigaction(number, nullptr, &former);
    if (number != SIGTERM && former.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
}

// stderr, shared by the progress line (rewritten in place with '\r') and the engines' log
// lines, which start on a line of their own. Called from the main thread, the converter's
// thread and any engine thread that logs.
class Terminal {
 public:
  static void Progress(const std::string& text) {
    std::lock_guard lock(Mutex());
    std::fprintf(stderr, "\r%s", text.c_str());
    std::fflush(stderr);
    Open() = true;
  }
  static void Line(const std::string& text) {
    std::lock_guard lock(Mutex());
    if (Open()) std::fputc('\n', stderr);
    Open() = false;
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  static void EndProgress() {
    std::lock_guard lock(Mutex());
    if (Open()) std::fputc('\n', stderr);
    Open() = false;
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static bool& Open() {
    static bool open = false;
    return open;
  }
};

// The engines' log. While the input is being opened its lines are held back, so that one
// reason is printed once (the file is opened for each stream) and a missing stream can be
// told as a note; afterwards they are printed as they come. FFmpeg's own messages (its
// remarks on the files it reads and writes, which the engines pass on as "ffmpeg: " lines) go
// to the tool's log file ("Log/<tool>.txt" beside the program) rather than the terminal; the
// tool's and the engines' own lines stay on the terminal.
class EngineLog {
 public:
  static void Hook(const char* line) {
    std::lock_guard lock(Mutex());
    if (Holding()) {
      Held().push_back(line);
    } else if (std::string_view(line).rfind(kFfmpegPrefix, 0) == 0) {
      QMLog(platform::Utf8ToUtf16(line).c_str());
      ++Logged();
    } else {
      Terminal::Line(line);
    }
  }
  // How many of FFmpeg's messages went to the log file.
  static int LoggedCount() {
    std::lock_guard lock(Mutex());
    return Logged();
  }
  static void Hold() {
    std::lock_guard lock(Mutex());
    Holding() = true;
    Held().clear();
  }
  // The lines held since Hold, and the log printed from now on.
  static std::vector<std::string> Release() {
    std::lock_guard lock(Mutex());
    Holding() = false;
    return std::move(Held());
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static bool& Holding() {
    static bool holding = false;
    return holding;
  }
  static std::vector<std::string>& Held() {
    static std::vector<std::string> held;
    return held;
  }
  static int& Logged() {
    static int logged = 0;
    return logged;
  }
  static constexpr std::string_view kFfmpegPrefix = "ffmpeg: ";
};

// Log lines held back, each under the tool's name.
inline void PrintHeld(const char* tool, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) Terminal::Line(std::string(tool) + ": " + line);
}

// Runs `run` with the signals caught, the engines' log on stderr and the decoder manager
// started; the tool's exit status: run's, or 128 + the signal's number when a signal ended a
// run that did not succeed, said with the output of which nothing was kept.
template <typename Run>
int RunWithEngines(const char* tool, const std::string& output, Run run) {
  CatchSignals();
  QMLogInit(platform::Utf8ToUtf16(std::string(tool) + ".txt").c_str(), 0, 0, 0);
  MediaSetLogHook(&EngineLog::Hook);
  QDMStart();
  const int status = run();
  QDMStop();
  MediaSetLogHook(nullptr);
  if (status != 0 && EngineLog::LoggedCount() > 0)
    std::fprintf(stderr, "%s: FFmpeg's messages of this run are in the log folder beside the program (%s.txt)\n", tool,
                 tool);
  if (const int number = g_signal.load(); number != 0 && status != 0) {
    std::fprintf(stderr, "%s: interrupted; nothing was kept of '%s'\n", tool, output.c_str());
    return 128 + number;
  }
  return status;
}

// What the decoder manager tells of an input: the streams of its first program and its length.
struct InputInfo {
  bool hasVideo = false, hasAudio = false;
  double duration = 0.0;
};

// Nothing when the input cannot be read; why (the engines' reason, told once) is printed.
inline std::optional<InputInfo> ReadInputInfo(const char* tool, const std::string& input) {
  EngineLog::Hold();
  TMediaFileInfo* info = QDMGetFileInfo(platform::Utf8ToUtf16(input).c_str(), 0);
  std::vector<std::string> reason = EngineLog::Release();
  if (!info) {
    if (reason.empty()) reason.push_back("cannot read '" + input + "'");
    PrintHeld(tool, reason);
    return std::nullopt;
  }
  InputInfo result;
  result.hasVideo = info->programCount > 0 && info->programs[0].video;
  result.hasAudio = info->programCount > 0 && info->programs[0].audio;
  result.duration = info->duration;
  QDMFreeFileInfo(info);
  return result;
}

// A PAL disc's pictures: 576 lines, 25 a second, a group of pictures every 0.6 s.
inline void SetPal(QEEncodeParam& param) {
  param.height = 576;
  param.frameRate = 25.0;
  param.gopSize = 15;
}

inline std::string ProgressText(const QEProgress& progress) {
  char text[96];
  std::snprintf(text, sizeof(text), "%3d%%  %6.1f s  %lld KiB", progress.percent, progress.secondsDone,
                static_cast<long long>(progress.bytesWritten / 1024));
  return text;
}

struct Job {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  int code = -1;
  int lastPercent = -1;
};

inline int32_t OnProgress(void* userData, int32_t message, int32_t code, QEProgress* progress) {
  auto* job = static_cast<Job*>(userData);
  if (message == kQEMessageProgress && progress && progress->percent != job->lastPercent) {
    job->lastPercent = progress->percent;
    Terminal::Progress(ProgressText(*progress));
  } else if (message == kQEMessageEnd) {
    // A finished file reports 100 % with its size; the line ends here either way.
    if (code == kQEEndDone && progress) Terminal::Progress(ProgressText(*progress));
    Terminal::EndProgress();
    std::lock_guard lock(job->mutex);
    job->done = true;
    job->code = code;
    job->ended.notify_all();
  }
  return -1;
}

// Waits for the converter's end, aborting it once when a signal arrives; the end's code.
inline int WaitForEnd(engines::EngineHandle converter, Job& job) {
  std::unique_lock lock(job.mutex);
  bool aborted = false;
  while (!job.done) {
    job.ended.wait_for(lock, std::chrono::milliseconds(100));
    if (g_signal.load() != 0 && !aborted) {
      aborted = true;
      lock.unlock();
      QEAbort(converter, 0, 0);
      lock.lock();
    }
  }
  return job.code;
}

// Gives the converter its output file and encoding; false, said under the tool's name, when it
// refuses them.
inline bool SetOutput(engines::EngineHandle converter, const char* tool, const std::string& output,
                      const QEEncodeParam& param) {
  if (QESetOutputFile(converter, platform::Utf8ToUtf16(output).c_str()) && QESetEncodeParam(converter, &param)) {
    return true;
  }
  Terminal::Line(std::string(tool) + ": the output settings were refused");
  return false;
}

// Runs a converter that is set up to its end, with the progress line; says on stderr, under the
// tool's name, why an encoding did not start or did not finish (an abort says nothing: the
// caller reports the signal). True when the output was written.
inline bool RunEncoding(engines::EngineHandle converter, const char* tool, const std::string& output) {
  Job job;
  if (QEStart(converter, 0.0, 0.0, 0, &OnProgress, &job) != 0) {
    Terminal::Line(std::string(tool) + ": the encoding of '" + output + "' did not start");
    return false;
  }
  const int code = WaitForEnd(converter, job);
  if (code == kQEEndNoSpace) {
    Terminal::Line(std::string(tool) + ": no space left for '" + output + "'");
  } else if (code != kQEEndDone && code != kQEEndAborted) {
    Terminal::Line(std::string(tool) + ": the encoding of '" + output + "' failed");
  }
  return code == kQEEndDone;
}

// Sets the converter up and runs it to its end, unless a signal came first; true when the output
// was written.
inline bool Encode(engines::EngineHandle converter, const char* tool, const std::string& output,
                   const QEEncodeParam& param) {
  return SetOutput(converter, tool, output, param) && g_signal.load() == 0 && RunEncoding(converter, tool, output);
}

}  // namespace engine_tools
