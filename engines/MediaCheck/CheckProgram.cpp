// brantwell-media-check: where FFmpeg first meets a library or a file (engines/media/MediaCheck.h
// describes the whole). Started by the program as
//
//   brantwell-media-check --serve VERSION TOKEN PARENT-PID
//
// with its standard input and output one end of a socket pair. It loads FFmpeg's libraries one
// by one and reports each, then serves looks: each in a process of its own, forked from this
// one (which has FFmpeg loaded and runs no thread), with a memory bound, a processor time bound
// and no core file; it reports how that process ended and what it found. It ends when the
// program closes the socket, and with the thread that started it.
//
// Records out: "BWMC VERSION TOKEN WORD ARGUMENTS...\n", texts hex-coded; an answer's bytes
// follow its line. Requests in: "look SEQUENCE MEMORY CPU WALL PARTS HEXPATH\n" and
// "exercise SEQUENCE MEMORY CPU WALL HEXWHAT\n" (for tests: a look's process that grows, spins,
// crashes or sleeps, to see its end told).

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engines/media/AvLibraries.h"
#include "engines/media/FileLook.h"
#include "engines/media/MediaCheck.h"
#include "engines/media/MediaLog.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRANTWELL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BRANTWELL_SANITIZED 1
#endif
#endif

namespace {

using namespace engines::media;
using namespace engines::media::check_records;

// What a look's process shares with the server, so that the server learns it even when the
// look ended on a signal: whether an allocation failed (the memory bound was reached).
struct SharedState {
  std::atomic<int> allocationFailed;
};
SharedState* g_shared = nullptr;
bool g_inLook = false;

std::string g_token;
std::string g_prefix;  // "BWMC VERSION TOKEN "

void NoteAllocationFailure() {
  if (g_inLook && g_shared) g_shared->allocationFailed.store(1, std::memory_order_relaxed);
}

}  // namespace

#ifndef BRANTWELL_SANITIZED
// Every allocation of the process (FFmpeg's, the C++ library's, ours) goes through glibc's
// allocator as before; these only note a failure, which in a look means the memory bound was
// reached, whatever the reader then made of it (an error, a refusal, a crash).
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);

void* malloc(size_t size) {
  void* block = __libc_malloc(size);
  if (!block) NoteAllocationFailure();
  return block;
}
void* calloc(size_t count, size_t size) {
  void* block = __libc_calloc(count, size);
  if (!block && count && size) NoteAllocationFailure();
  return block;
}
void* realloc(void* block, size_t size) {
  void* moved = __libc_realloc(block, size);
  if (!moved && size) NoteAllocationFailure();
  return moved;
}
void* memalign(size_t alignment, size_t size) {
  void* block = __libc_memalign(alignment, size);
  if (!block) NoteAllocationFailure();
  return block;
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
void* valloc(size_t size) {
  void* block = __libc_valloc(size);
  if (!block) NoteAllocationFailure();
  return block;
}
void* pvalloc(size_t size) {
  void* block = __libc_pvalloc(size);
  if (!block) NoteAllocationFailure();
  return block;
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = __libc_memalign(alignment, size);
  if (!block) {
    NoteAllocationFailure();
    return ENOMEM;
  }
  *out = block;
  return 0;
}
}  // extern "C"
#endif

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool Record(const std::string& words) {
  const std::string line = g_prefix + words + "\n";
  return WriteAll(STDOUT_FILENO, line.data(), line.size());
}

// ---- the libraries ---------------------------------------------------------------------------

// For the fault handler: the record it writes, made before the loading starts.
char g_faultPrefix[128];
size_t g_faultPrefixLength = 0;

// Async-signal-safe: appends `text` to `out` (bounded by `end`).
char* Append(char* out, const char* end, const char* text, size_t length) {
  for (size_t i = 0; i < length && out < end; ++i) *out++ = text[i];
  return out;
}

// Which file is mapped at `address`, from /proc/self/maps, hex-coded into `out`. Only
// async-signal-safe calls: it runs in the fault handler.
char* MappedFileHex(uintptr_t address, char* out, const char* end) {
  const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return out;
  char buffer[4096];
  char line[1024];
  size_t lineLength = 0;
  ssize_t got;
  static constexpr char kDigits[] = "0123456789abcdef";
  bool found = false;
  while (!found && (got = read(maps, buffer, sizeof(buffer))) > 0) {
    for (ssize_t i = 0; i < got && !found; ++i) {
      if (buffer[i] != '\n') {
        if (lineLength < sizeof(line) - 1) line[lineLength++] = buffer[i];
        continue;
      }
      line[lineLength] = '\0';
      // "start-end perms offset dev inode      path"
      uintptr_t start = 0, stop = 0;
      size_t at = 0;
      const auto hexValue = [&](uintptr_t& value) {
        for (; at < lineLength; ++at) {
          const char c = line[at];
          const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
          if (digit < 0) break;
          value = value * 16 + uintptr_t(digit);
        }
      };
      hexValue(start);
      if (at < lineLength && line[at] == '-') ++at;
      hexValue(stop);
      if (address >= start && address < stop) {
        const char* path = nullptr;
        for (size_t j = at; j < lineLength; ++j)
          if (line[j] == '/') {
            path = line + j;
            break;
          }
        for (const char* c = path; c && *c && out + 2 <= end; ++c) {
          *out++ = kDigits[static_cast<unsigned char>(*c) >> 4];
          *out++ = kDigits[static_cast<unsigned char>(*c) & 15];
        }
        found = true;
      }
      lineLength = 0;
    }
  }
  close(maps);
  return out;
}

// A library whose file is cut short ends the loader with a bus error where it reads past the
// file's end: the program hears which file that was before this process ends on it.
void OnFault(int signal, siginfo_t* info, void*) {
  char record[2048];
  const char* end = record + sizeof(record) - 1;
  char* out = Append(record, end, g_faultPrefix, g_faultPrefixLength);
  const char number[3] = {char('0' + signal / 10 % 10), char('0' + signal % 10), ' '};
  out = signal >= 10 ? Append(out, end, number, 3) : Append(out, end, number + 1, 2);
  out = MappedFileHex(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), out, end);
  *out++ = '\n';
  [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, record, size_t(out - record));
  // The handler was reset on entry: the fault comes again and ends the process as it would have.
}

void CatchFaults(bool on) {
  static char alternateStack[64 * 1024];
  if (on) {
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    sigaltstack(&stack, nullptr);
  }
  struct sigaction action {};
  if (on) {
    action.sa_sigaction = &OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  } else {
    action.sa_handler = SIG_DFL;
  }
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGBUS, SIGSEGV, SIGILL, SIGFPE}) sigaction(signal, &action, nullptr);
}

// Loads FFmpeg's libraries, each after the ones it needs, reporting each. True when all loaded.
bool LoadLibraries() {
  const std::string prefix = g_prefix + "fault ";
  g_faultPrefixLength = std::min(prefix.size(), sizeof(g_faultPrefix));
  std::memcpy(g_faultPrefix, prefix.data(), g_faultPrefixLength);
  CatchFaults(true);
  bool all = true;
  for (AvLibrary library : {AvLibrary::Util, AvLibrary::Resample, AvLibrary::Codec, AvLibrary::Format, AvLibrary::Scale,
                            AvLibrary::Filter}) {
    const std::string index = std::to_string(static_cast<int>(library));
    if (!Record("loading " + index)) return false;
    std::string reason;
    if (AvOpenLibrary(library, reason)) {
      Record("loaded " + index);
    } else {
      Record("refused " + index + " " + Hex(reason));
      all = false;
    }
  }
  CatchFaults(false);
  return all;
}

// ---- a look's process ------------------------------------------------------------------------

struct Request {
  std::string kind;  // "look" or "exercise"
  std::string sequence;
  int64_t memoryBytes = 0;
  int cpuSeconds = 0, wallSeconds = 0;
  uint32_t parts = 0;
  std::string subject;  // the path, or what to exercise
};

// The process's mapped size now (VmSize), in bytes.
int64_t MappedBytes() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  int64_t kilobytes = 0;
  while (std::fgets(line, sizeof(line), status))
    if (std::strncmp(line, "VmSize:", 7) == 0) kilobytes = std::strtoll(line + 7, nullptr, 10);
  std::fclose(status);
  return kilobytes * 1024;
}

std::string Exercise(const std::string& what, int64_t memoryBytes) {
  if (what == "grow") {
    // Stops by itself at twice the bound, should no bound hold it (a sanitized build).
    std::vector<void*> blocks;
    for (int64_t taken = 0; taken < 2 * memoryBytes; taken += 16 << 20) {
      void* block = std::malloc(16 << 20);
      if (!block) break;
      std::memset(block, 1, 16 << 20);
      blocks.push_back(block);
    }
    for (void* block : blocks) std::free(block);
    return "grew";
  }
  if (what == "spin") {
    for (volatile uint64_t i = 0;; i = i + 1) {
    }
  }
  if (what == "crash") raise(SIGSEGV);
  if (what == "sleep") {
    for (;;) pause();
  }
  return "echo";
}

// How a look's process ends when it could not do its work, apart from any end a file gives it.
constexpr int kLookParentGone = 3;
constexpr int kLookNotWritten = 4;

[[noreturn]] void RunLook(const Request& request, int output, int finished, pid_t server) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != server) _exit(kLookParentGone);
  // A reader that crashes ends the process on its signal, whatever handler the server had.
  for (int fault : {SIGBUS, SIGSEGV, SIGILL, SIGFPE, SIGABRT}) signal(fault, SIG_DFL);
  // The socket stays the server's alone: the program sees it close when the server goes.
  const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  dup2(nothing, STDIN_FILENO);
  dup2(nothing, STDOUT_FILENO);
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  // All its memory is new to it: a picture's buffers are taken from the heap and kept there when
  // freed, so that buffers freed and taken again are given by the system once. The heap grows by
  // what is asked of it, no more, and its threads share it: the memory bound counts what the
  // reading takes, not room kept for later.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_ARENA_MAX, 1);
  // What it found is written whole, whatever file size bound the program ran under.
  rlimit size{};
  if (getrlimit(RLIMIT_FSIZE, &size) == 0) {
    size.rlim_cur = size.rlim_max;
    setrlimit(RLIMIT_FSIZE, &size);
  }
  int cpuSeconds = request.cpuSeconds;
#ifdef BRANTWELL_SANITIZED
  // A sanitized build reads several times slower, and its shadow memory takes an address space
  // no bound on it could hold.
  cpuSeconds *= 4;
#else
  // On top of what this process maps already: the program's code and FFmpeg's libraries.
  const rlim_t memory = rlim_t(MappedBytes() + request.memoryBytes);
  rlimit space{memory, memory};
  setrlimit(RLIMIT_AS, &space);
#endif
  // The soft bound sends SIGXCPU; the hard one, a second later, kills a process that ignores it.
  rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds + 1)};
  setrlimit(RLIMIT_CPU, &cpu);
  g_inLook = true;
  std::string bytes;
  if (request.kind == "look")
    bytes = MakeFileLook(request.subject, request.parts);
  else
    bytes = Exercise(request.subject, request.memoryBytes);
  g_inLook = false;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(output, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(kLookNotWritten);
    written += size_t(n);
  }
  // Says it is done, with the processor time it took, before the process is taken down: the
  // answer goes out while the system frees its memory.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const int64_t cpuMs = int64_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
  [[maybe_unused]] const ssize_t told = write(finished, &cpuMs, sizeof(cpuMs));
  _exit(0);
}

// How a look's process came to an end.
enum class LookOutcome {
  Finished,     // it wrote what it found and said so (it may still be on its way out)
  Ended,        // it ended without saying so: `status` and `usage` say how
  Stalled,      // killed at the wall-clock bound
  ProgramGone,  // killed because the program went away
};

// Waits for the look's process to finish, at most `wallSeconds`; kills it then, or when the
// program goes away (its socket closes: this server ends too).
LookOutcome AwaitLook(pid_t look, int finished, int wallSeconds, int& status, rusage& usage, int64_t& cpuMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wallSeconds);
  const int handle = int(syscall(SYS_pidfd_open, look, 0));
  const auto end = [&](LookOutcome outcome) {
    if (handle >= 0) close(handle);
    return outcome;
  };
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd fds[3] = {{STDIN_FILENO, POLLRDHUP, 0}, {finished, POLLIN, 0}, {handle, POLLIN, 0}};
    // Without a process descriptor (an old kernel), its end is seen within 10 ms.
    const int ready = poll(fds, handle >= 0 ? 3 : 2, int(std::clamp<long long>(left, 0, handle >= 0 ? 1000 : 10)));
    const bool programGone = ready > 0 && (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR));
    if (programGone || left <= 0) {
      kill(look, SIGKILL);
      wait4(look, &status, 0, &usage);
      return end(programGone ? LookOutcome::ProgramGone : LookOutcome::Stalled);
    }
    if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      if (read(finished, &cpuMs, sizeof(cpuMs)) == ssize_t(sizeof(cpuMs))) return end(LookOutcome::Finished);
      // It closed its end without saying it finished: it ended some other way.
      wait4(look, &status, 0, &usage);
      return end(LookOutcome::Ended);
    }
    if (wait4(look, &status, WNOHANG, &usage) == look) return end(LookOutcome::Ended);
  }
}

bool Answer(const Request& request, const std::string& how, int signal, int64_t cpuMs, int payload, size_t length) {
  if (!Record("answer " + request.sequence + " " + how + " " + std::to_string(signal) + " " + std::to_string(cpuMs) +
              " " + std::to_string(length)))
    return false;
  off_t offset = 0;
  size_t sent = 0;
  while (sent < length) {
    const ssize_t n = sendfile(STDOUT_FILENO, payload, &offset, length - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// Serves one request; false when the program has gone.
bool Serve(const Request& request) {
  const int payload = memfd_create("brantwell-look", MFD_CLOEXEC);
  int finished[2] = {-1, -1};
  if (payload < 0 || pipe2(finished, O_CLOEXEC) != 0) {
    if (payload >= 0) close(payload);
    return Answer(request, "failed", 0, 0, -1, 0);
  }
  g_shared->allocationFailed = 0;
  // The look's memory bound counts from what the server maps: it keeps no free memory of its own.
  malloc_trim(0);
  const pid_t server = getpid();
  const pid_t look = fork();
  if (look == 0) {
    close(finished[0]);
    RunLook(request, payload, finished[1], server);
  }
  close(finished[1]);
  if (look < 0) {
    close(payload);
    close(finished[0]);
    return Answer(request, "failed", 0, 0, -1, 0);
  }
  int status = 0;
  rusage usage{};
  int64_t cpuMs = 0;
  const LookOutcome outcome = AwaitLook(look, finished[0], request.wallSeconds, status, usage, cpuMs);
  close(finished[0]);
  if (outcome == LookOutcome::ProgramGone) {
    close(payload);
    return false;
  }
  if (outcome != LookOutcome::Finished)
    cpuMs = int64_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
  const bool memory = g_shared->allocationFailed.load() != 0;
  std::string how;
  int signal = 0;
  size_t length = 0;
  if (outcome == LookOutcome::Stalled) {
    how = "stalled";
  } else if (outcome == LookOutcome::Finished) {
    how = memory ? "memory" : "done";
    struct stat written {};
    if (!memory && fstat(payload, &written) == 0) length = size_t(written.st_size);
  } else if (WIFSIGNALED(status)) {
    signal = WTERMSIG(status);
    // SIGXCPU at the soft bound; SIGKILL at the hard one, a second on.
    if (signal == SIGXCPU || (signal == SIGKILL && cpuMs >= int64_t(request.cpuSeconds) * 1000))
      how = "time";
    else
      how = memory ? "memory" : "crashed";
  } else if (memory) {
    how = "memory";
  } else if (WEXITSTATUS(status) == kLookParentGone || WEXITSTATUS(status) == kLookNotWritten) {
    how = "failed";
  } else {
    // Ended without saying it finished: by a check of its own (a sanitized build's report, the
    // C++ library's terminate).
    how = "crashed";
  }
  const bool answered = Answer(request, how, signal, cpuMs, payload, length);
  close(payload);
  // A process that finished is on its way out: it is reaped once the answer is out.
  if (outcome == LookOutcome::Finished) wait4(look, &status, 0, &usage);
  return answered;
}

// The next request; false when the program has closed the socket (or wrote something else).
bool ReadRequest(std::string& pending, Request& request) {
  size_t end;
  while ((end = pending.find('\n')) == std::string::npos) {
    if (pending.size() > 64 * 1024) return false;
    char buffer[4096];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    pending.append(buffer, size_t(n));
  }
  const std::vector<std::string> words = Words(pending.substr(0, end));
  pending.erase(0, end + 1);
  request = Request{};
  const bool look = words.size() == 7 && words[0] == "look";
  const bool exercise = words.size() == 6 && words[0] == "exercise";
  if (!look && !exercise) return false;
  request.kind = words[0];
  request.sequence = words[1];
  request.memoryBytes = std::strtoll(words[2].c_str(), nullptr, 10);
  request.cpuSeconds = std::max(1, std::atoi(words[3].c_str()));
  request.wallSeconds = std::max(1, std::atoi(words[4].c_str()));
  if (look) request.parts = uint32_t(std::strtoul(words[5].c_str(), nullptr, 10));
  return Unhex(words.back(), request.subject);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || std::strcmp(argv[1], "--serve") != 0) {
    std::fprintf(stderr,
                 "%s is started by the program to read media files in a process of its own; it takes no "
                 "command of a user\n",
                 argv[0]);
    return 2;
  }
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The program went away before this process could follow it.
  if (getppid() != pid_t(std::atoll(argv[4]))) return 0;
  g_token = argv[3];
  // It says its own version: a program of another build refuses what it writes.
  g_prefix = std::string(kCheckRecordMagic) + " " + std::to_string(kCheckProtocolVersion) + " " + g_token + " ";
  signal(SIGPIPE, SIG_IGN);
  void* shared = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return 1;
  g_shared = new (shared) SharedState{};
  if (!Record("hello " + std::to_string(getpid()))) return 0;
  if (std::strcmp(argv[2], std::to_string(kCheckProtocolVersion).c_str()) != 0) return 0;

  // From here on it ends by _exit: what FFmpeg keeps for a process's life is not freed one piece
  // at a time (nor reported as a leak by a sanitized build) at the end of a helper.
  AvCheckLibrariesFirst(false);
  if (!LoadLibraries()) {
    Record("done");
    _exit(0);
  }
  // FFmpeg's warnings go into the looks' logs.
  RouteAvLog();
  if (!Record("ready")) _exit(0);
  std::string pending;
  Request request;
  while (ReadRequest(pending, request))
    if (!Serve(request)) break;
  _exit(0);
}
