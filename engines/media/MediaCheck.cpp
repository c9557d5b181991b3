#include "engines/media/MediaCheck.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "engines/media/MediaLog.h"

extern char** environ;

namespace engines::media {

namespace check_records {

std::string Hex(const std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(text.size() * 2);
  for (unsigned char c : text) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

bool Unhex(const std::string& hex, std::string& text) {
  if (hex.size() % 2 != 0) return false;
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  text.clear();
  text.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    text.push_back(char(high << 4 | low));
  }
  return true;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    const size_t space = line.find(' ', start);
    words.push_back(line.substr(start, space == std::string::npos ? std::string::npos : space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return words;
}

}  // namespace check_records

namespace {

using Clock = std::chrono::steady_clock;
using namespace check_records;

// A record line is short; an answer's bytes are bounded by the largest first picture (a video
// at its cap, 2^25 pixels, in the widest pixel format) and what comes with it.
constexpr size_t kMaxRecordLine = 16 * 1024;
constexpr size_t kMaxAnswerBytes = size_t{512} << 20;
// How long the server may take to start and to load FFmpeg's libraries: some two hundred
// shared objects, on a machine that may be busy.
constexpr auto kLibraryCheckTime = std::chrono::seconds(60);
// What the program waits beyond a look's own wall-clock bound, which the server enforces, before
// it takes the server itself for stuck.
constexpr auto kAnswerGrace = std::chrono::seconds(15);
// The check program's allocator takes transparent huge pages where the system gives them (its
// own settings for the looks are made by the look's process: CheckProgram.cpp).
constexpr char kAllocatorTunables[] = "glibc.malloc.hugetlb=1";

std::string Signalled(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  std::string name;
  switch (signal) {
    case SIGBUS: name = "a bus error"; break;
    case SIGSEGV: name = "a segmentation fault"; break;
    case SIGILL: name = "an illegal instruction"; break;
    case SIGFPE: name = "an arithmetic fault"; break;
    case SIGABRT: name = "an abort"; break;
    case 0: return "an abnormal end";
    default: name = "signal " + std::to_string(signal); break;
  }
  return abbreviation ? name + " (SIG" + abbreviation + ")" : name;
}

std::string RandomToken() {
  uint64_t value = 0;
  if (getrandom(&value, sizeof(value), GRND_NONBLOCK) != sizeof(value))
    value = uint64_t(Clock::now().time_since_epoch().count()) ^ (uint64_t(getpid()) << 32);
  std::string raw(reinterpret_cast<const char*>(&value), sizeof(value));
  return Hex(raw);
}

std::string ProgramBesideThisLibrary() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&LookInCheckProcess), &info) || !info.dli_fname) return kCheckProgramName;
  std::string library = info.dli_fname;
  char resolved[PATH_MAX];
  if (realpath(library.c_str(), resolved)) library = resolved;
  const size_t slash = library.rfind('/');
  return slash == std::string::npos ? std::string("./") + kCheckProgramName
                                    : library.substr(0, slash + 1) + kCheckProgramName;
}

// One server: the process, our end of the socket pair it talks through, and what was read of
// it but not used yet.
struct Server {
  pid_t owner = 0;  // the process that started it: a forked copy of this one leaves it alone
  pid_t pid = -1;
  int socket = -1;
  std::string token;
  std::string program;
  std::string pending;
  uint64_t sequence = 0;
};

enum class ReadEnd { Record, Closed, TimedOut, Foreign };

class Client {
 public:
  ~Client() {
    // At the program's exit another thread may still wait for a look: nothing here waits for
    // it. The server goes; its look dies with it.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (m_server.owner != getpid()) return;
    ShutDownSocket();
    if (m_server.pid > 0) {
      kill(m_server.pid, SIGKILL);
      if (lock.owns_lock()) waitpid(m_server.pid, nullptr, 0);
    }
  }

  LibraryCheck CheckLibraries(const std::array<const char*, 6>& names) {
    std::lock_guard lock(m_mutex);
    // A server that serves (started by a look) loaded every library already.
    if (m_server.pid > 0 && m_server.owner == getpid() && !m_stopped) return LibraryCheck{};
    if (m_server.pid > 0) Forget();
    LibraryCheck check;
    Start(check, names);
    return check;
  }

  LookAnswer Ask(const std::string& request) {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return Stopped();
    // A forked copy of the process that started the server starts its own.
    if (m_server.pid > 0 && m_server.owner != getpid()) Forget();
    LookAnswer answer;
    // A server that went away (killed, or its starting thread ended) is started again, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (m_server.pid <= 0) {
        LibraryCheck check;
        if (!Start(check, {})) {
          answer.end = LookEnd::Unavailable;
          answer.reason = check.checkRefusal;
          for (const std::string& refusal : check.refusals)
            if (answer.reason.empty()) answer.reason = refusal;
          if (answer.reason.empty()) answer.reason = "the check program did not start";
          return answer;
        }
      }
      const uint64_t sequence = ++m_server.sequence;
      std::string line = request;
      line.replace(line.find("<seq>"), 5, std::to_string(sequence));
      if (!Send(line + "\n")) {
        if (m_stopped) return Stopped();
        Forget();
        continue;
      }
      return Await(sequence);
    }
    answer.end = LookEnd::Unavailable;
    answer.reason = "the check program cannot be reached";
    return answer;
  }

  void Stop() {
    m_stopped = true;
    ShutDownSocket();
  }

  void SetProgram(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_programOverride = path;
    if (m_server.pid > 0) Forget();
  }

  void SetBounds(const LookBounds& bounds) {
    std::lock_guard lock(m_boundsMutex);
    m_bounds = bounds;
  }
  LookBounds Bounds() {
    std::lock_guard lock(m_boundsMutex);
    return m_bounds;
  }

  int ServerProcess() const { return m_serverPid.load(); }

 private:
  static LookAnswer Stopped() {
    LookAnswer answer;
    answer.end = LookEnd::Stopped;
    answer.reason = "the program is ending";
    return answer;
  }

  void ShutDownSocket() {
    std::lock_guard lock(m_socketMutex);
    if (m_server.socket >= 0) shutdown(m_server.socket, SHUT_RDWR);
  }

  // Ends the server (closing its socket ends it, and its look with it) and reaps it.
  void Forget() {
    {
      std::lock_guard lock(m_socketMutex);
      if (m_server.socket >= 0) close(m_server.socket);
      m_server.socket = -1;
    }
    if (m_server.pid > 0 && m_server.owner == getpid()) {
      // It ends as soon as it sees the socket close; one that does not is killed.
      const auto deadline = Clock::now() + std::chrono::seconds(2);
      int status = 0;
      while (waitpid(m_server.pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
          kill(m_server.pid, SIGKILL);
          waitpid(m_server.pid, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    m_serverPid = 0;
    m_server = Server{};
  }

  // The server's end: its wait status, once it has ended (it is reaped here).
  std::optional<int> Reap(std::chrono::milliseconds limit) {
    if (m_server.pid <= 0) return std::nullopt;
    const auto deadline = Clock::now() + limit;
    int status = 0;
    for (;;) {
      const pid_t ended = waitpid(m_server.pid, &status, WNOHANG);
      if (ended == m_server.pid) {
        m_server.pid = -1;
        m_serverPid = 0;
        return status;
      }
      if (ended < 0 || Clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  bool Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = send(m_server.socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      sent += size_t(n);
    }
    return true;
  }

  // Reads until `pending` holds `count` bytes, or the deadline passes, or the server closes.
  ReadEnd Fill(size_t count, Clock::time_point deadline) {
    while (m_server.pending.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return ReadEnd::TimedOut;
      pollfd fd{m_server.socket, POLLIN, 0};
      const int ready = poll(&fd, 1, int(std::min<long long>(left, 1000)));
      if (ready < 0 && errno != EINTR) return ReadEnd::Closed;
      if (ready <= 0) continue;
      // What is read past `count` stays pending for the next record.
      char buffer[65536];
      const ssize_t n = recv(m_server.socket, buffer, sizeof(buffer), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return ReadEnd::Closed;
      m_server.pending.append(buffer, size_t(n));
    }
    return ReadEnd::Record;
  }

  // The next record of this server: its words after the magic, version and token.
  ReadEnd ReadRecord(std::vector<std::string>& words, Clock::time_point deadline) {
    size_t end;
    while ((end = m_server.pending.find('\n')) == std::string::npos) {
      if (m_server.pending.size() > kMaxRecordLine) return ReadEnd::Foreign;
      const ReadEnd filled = Fill(m_server.pending.size() + 1, deadline);
      if (filled != ReadEnd::Record) return filled;
    }
    const std::string line = m_server.pending.substr(0, end);
    m_server.pending.erase(0, end + 1);
    words = Words(line);
    if (words.size() < 4 || words[0] != kCheckRecordMagic || words[1] != std::to_string(kCheckProtocolVersion) ||
        words[2] != m_server.token) {
      LogLine("the check program '" + m_server.program + "' answered in a way this program does not take: \"" +
              line.substr(0, 200) + "\"");
      return ReadEnd::Foreign;
    }
    words.erase(words.begin(), words.begin() + 3);
    return ReadEnd::Record;
  }

  // Starts a server and reads its report of the libraries into `check`: true when it serves
  // looks now, false when it could not start or stopped at a library (it is gone then).
  bool Start(LibraryCheck& check, const std::array<const char*, 6>& names) {
    m_server = Server{};
    m_server.owner = getpid();
    m_server.token = RandomToken();
    m_server.program = m_programOverride.empty() ? ProgramBesideThisLibrary() : m_programOverride;
    const auto refuseAll = [&](const std::string& reason) {
      check.checkRefusal = reason;
      for (std::string& refusal : check.refusals) refusal = reason;
      return false;
    };
    if (access(m_server.program.c_str(), X_OK) != 0)
      return refuseAll("the check program '" + m_server.program + "' cannot be run: " + std::strerror(errno));
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
      return refuseAll(std::string("the check program cannot be started: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A group of its own: a Ctrl-C at the program's terminal is the program's to handle, not
    // a look that ended on a signal.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    // Each look is a fresh process whose memory is all new: the allocator takes it in large
    // pieces (transparent huge pages where the system gives them), which cuts the time a look
    // spends being given memory.
    std::vector<std::string> environment;
    bool tuned = false;
    for (char** entry = environ; entry && *entry; ++entry) {
      std::string text = *entry;
      if (text.rfind("GLIBC_TUNABLES=", 0) == 0) {
        text += std::string(text.size() > 15 ? ":" : "") + kAllocatorTunables;
        tuned = true;
      }
      environment.push_back(std::move(text));
    }
    if (!tuned) environment.push_back(std::string("GLIBC_TUNABLES=") + kAllocatorTunables);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string version = std::to_string(kCheckProtocolVersion), parent = std::to_string(getpid());
    std::vector<char*> argv = {m_server.program.data(), const_cast<char*>("--serve"), const_cast<char*>(version.c_str()),
                               m_server.token.data(), const_cast<char*>(parent.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, m_server.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pair[1]);
    if (spawned != 0) {
      close(pair[0]);
      return refuseAll("the check program '" + m_server.program + "' cannot be started: " + std::strerror(spawned));
    }
    {
      std::lock_guard lock(m_socketMutex);
      m_server.socket = pair[0];
    }
    m_server.pid = pid;
    m_serverPid = pid;
    if (m_stopped) ShutDownSocket();

    // Its report of the libraries, one record at a time: the library it is loading, then how
    // that went.
    const auto deadline = Clock::now() + kLibraryCheckTime;
    const auto nameOf = [&](int index) {
      return index >= 0 && index < 6 && names[size_t(index)] ? std::string(names[size_t(index)])
                                                             : "library " + std::to_string(index);
    };
    int loading = -1;
    std::array<bool, 6> loaded{};
    int faultSignal = 0;
    std::string faultFile;
    bool helloSeen = false;
    for (;;) {
      std::vector<std::string> words;
      const ReadEnd end = ReadRecord(words, deadline);
      if (end == ReadEnd::Record) {
        const std::string& word = words[0];
        if (word == "hello") {
          helloSeen = true;
        } else if (word == "loading" && words.size() == 2) {
          loading = std::atoi(words[1].c_str());
        } else if (word == "loaded" && words.size() == 2) {
          const int index = std::atoi(words[1].c_str());
          if (index >= 0 && index < 6) loaded[size_t(index)] = true;
          loading = -1;
        } else if (word == "refused" && words.size() == 3) {
          std::string reason;
          const int index = std::atoi(words[1].c_str());
          if (index >= 0 && index < 6 && Unhex(words[2], reason)) check.refusals[size_t(index)] = reason;
          loading = -1;
        } else if (word == "fault" && words.size() == 3) {
          faultSignal = std::atoi(words[1].c_str());
          Unhex(words[2], faultFile);
        } else if (word == "ready") {
          return true;
        } else if (word == "done") {
          // It stops after a library it could not load: nothing could be read without it.
          Forget();
          return false;
        }
        continue;
      }
      if (end == ReadEnd::Foreign || !helloSeen) {
        if (m_stopped) return refuseAll("the program is ending");
        std::string reason = "the check program '" + m_server.program + "' ";
        if (end == ReadEnd::Foreign)
          reason += "is not the one of this build (its answer was refused)";
        else if (end == ReadEnd::TimedOut)
          reason += "did not answer";
        else if (const std::optional<int> status = Reap(std::chrono::seconds(2)); status && WIFSIGNALED(*status))
          reason += "ended on " + Signalled(WTERMSIG(*status)) + " as it started";
        else
          reason += "ended before it answered";
        Forget();
        return refuseAll(reason);
      }
      // Loading a library ended the server, or it stopped answering while loading one: that
      // library is refused, and the ones it had not come to yet are not loaded either.
      std::string reason;
      if (end == ReadEnd::TimedOut) {
        kill(m_server.pid, SIGKILL);
        reason = "loading it did not end within " + std::to_string(kLibraryCheckTime.count()) + " s";
      } else if (const std::optional<int> status = Reap(std::chrono::seconds(5)); status && WIFSIGNALED(*status)) {
        const int signal = faultSignal ? faultSignal : WTERMSIG(*status);
        reason = (faultFile.empty() ? std::string("the file") : "'" + faultFile + "'") +
                 " is damaged or cut short: loading it ended the check with " + Signalled(signal);
      } else {
        reason = "loading it ended the check program";
      }
      if (m_stopped) reason = "the program is ending";
      Forget();
      if (loading < 0 || loading >= 6) return refuseAll("the check program ended between two libraries: " + reason);
      check.refusals[size_t(loading)] = reason;
      for (size_t i = 0; i < check.refusals.size(); ++i)
        if (check.refusals[i].empty() && !loaded[i])
          check.refusals[i] = "it was not checked: the check ended at " + nameOf(loading);
      return false;
    }
  }

  // The answer to request `sequence`.
  LookAnswer Await(uint64_t sequence) {
    LookAnswer answer;
    const LookBounds bounds = Bounds();
    const auto deadline = Clock::now() + std::chrono::seconds(bounds.wallSeconds) + kAnswerGrace;
    for (;;) {
      std::vector<std::string> words;
      ReadEnd end = ReadRecord(words, deadline);
      if (end == ReadEnd::Record && (words[0] != "answer" || words.size() != 6)) end = ReadEnd::Foreign;
      if (end != ReadEnd::Record) {
        if (m_stopped) {
          Forget();
          return Stopped();
        }
        answer.end = LookEnd::Unavailable;
        answer.reason = end == ReadEnd::TimedOut  ? "the check program did not answer"
                        : end == ReadEnd::Foreign ? "the check program's answer was refused"
                                                  : "the check program ended";
        LogLine(answer.reason);
        Forget();
        return answer;
      }
      const uint64_t answered = std::strtoull(words[1].c_str(), nullptr, 10);
      const size_t length = std::strtoull(words[5].c_str(), nullptr, 10);
      if (length > kMaxAnswerBytes) {
        answer.end = LookEnd::Unavailable;
        answer.reason = "the check program's answer was refused: it is too long";
        LogLine(answer.reason);
        Forget();
        return answer;
      }
      if (Fill(length, deadline) != ReadEnd::Record) {
        answer.end = LookEnd::Unavailable;
        answer.reason = m_stopped ? "the program is ending" : "the check program's answer was cut off";
        if (m_stopped) answer.end = LookEnd::Stopped;
        Forget();
        return answer;
      }
      std::string bytes = m_server.pending.substr(0, length);
      m_server.pending.erase(0, length);
      if (answered != sequence) {
        // The answer to an earlier request, whose asker has gone: never this one's.
        LogLine("the check program answered request " + words[1] + " while request " + std::to_string(sequence) +
                " waited: that answer was dropped");
        continue;
      }
      const std::string& how = words[2];
      answer.signal = std::atoi(words[3].c_str());
      answer.cpuMs = std::strtoll(words[4].c_str(), nullptr, 10);
      if (how == "done") {
        answer.end = LookEnd::Done;
        answer.bytes = std::move(bytes);
      } else if (how == "memory") {
        answer.end = LookEnd::MemoryBound;
      } else if (how == "time") {
        answer.end = LookEnd::TimeBound;
      } else if (how == "stalled") {
        answer.end = LookEnd::Stalled;
      } else if (how == "crashed") {
        answer.end = LookEnd::Crashed;
        answer.reason = Signalled(answer.signal);
      } else {
        answer.end = LookEnd::Unavailable;
        answer.reason = "the check program could not make the look (" + how + ")";
      }
      return answer;
    }
  }

  std::mutex m_mutex;  // one request at a time; guards m_server and m_programOverride
  Server m_server;
  std::mutex m_socketMutex;  // guards the closing of m_server.socket against Stop's shutdown
  std::atomic<bool> m_stopped{false};
  std::atomic<int> m_serverPid{0};
  std::string m_programOverride;
  std::mutex m_boundsMutex;
  LookBounds m_bounds;
};

Client& TheClient() {
  static Client client;
  return client;
}

std::string BoundsWords(const LookBounds& bounds) {
  return std::to_string(bounds.memoryBytes) + " " + std::to_string(bounds.cpuSeconds) + " " +
         std::to_string(bounds.wallSeconds);
}

}  // namespace

LookAnswer LookInCheckProcess(const std::string& path, uint32_t parts) {
  Client& client = TheClient();
  return client.Ask("look <seq> " + BoundsWords(client.Bounds()) + " " + std::to_string(parts) + " " + Hex(path));
}

LookAnswer ExerciseInCheckProcess(const std::string& what) {
  Client& client = TheClient();
  return client.Ask("exercise <seq> " + BoundsWords(client.Bounds()) + " " + Hex(what));
}

void SetLookBounds(const LookBounds& bounds) { TheClient().SetBounds(bounds); }
LookBounds CurrentLookBounds() { return TheClient().Bounds(); }
void StopLooks() { TheClient().Stop(); }
void SetCheckProgram(const std::string& path) { TheClient().SetProgram(path); }
int CheckServerProcess() { return TheClient().ServerProcess(); }

LibraryCheck CheckLibrariesInCheckProcess(const std::array<const char*, 6>& names) {
  return TheClient().CheckLibraries(names);
}

}  // namespace engines::media
