#include "engines/media/FirstLooks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <optional>
#include <set>
#include <thread>
#include <map>
#include <mutex>
#include <tuple>

#include "engines/media/FileInfo.h"
#include "engines/media/MediaCheck.h"
#include "engines/media/MediaLog.h"

namespace engines::media {
namespace {

using IdentityKey = std::tuple<unsigned long long, unsigned long long, unsigned long long, long long, long long>;
IdentityKey KeyOf(const platform::FileIdentity& identity) {
  return {identity.device, identity.inode, identity.size, identity.modifiedNs, identity.changedNs};
}

// What is kept of a look: what it found (without its picture), or why the file was refused.
// A look made ahead keeps its first picture for the first video decoder over the file, and its
// refusal unsaid: the decoder that meets it says it.
struct Kept {
  std::shared_ptr<const FileLook> look;
  int32_t status = 0;
  std::string refusal;
  VideoFrame picture;
};

std::atomic<uint64_t> g_looks{0};
// Guards the kept looks and the looks ahead (the queue, the files under way, the pictures kept).
std::mutex g_mutex;
std::condition_variable g_changed;
std::map<IdentityKey, Kept>& Looks() {
  static std::map<IdentityKey, Kept> looks;
  return looks;
}

// The looks made ahead: the files to look at, in order; those being looked at now; the files
// whose first picture waits for a decoder, oldest first. At most kAheadPictures pictures wait:
// a look ahead waits for a decoder to take one (a while), then lets the oldest go (its decoder
// then reads the file here).
constexpr size_t kAheadPictures = 2;
constexpr auto kAheadPatience = std::chrono::seconds(5);
std::deque<std::string> g_ahead;
std::set<std::string> g_underWay;
std::deque<IdentityKey> g_waitingPictures;
std::optional<std::thread> g_aheadThread;
bool g_aheadQuits = false;

void Keep(const platform::FileIdentity& identity, Kept kept) {
  std::lock_guard lock(g_mutex);
  auto& looks = Looks();
  // An earlier state of the same file is of no more use.
  for (auto it = looks.lower_bound({identity.device, identity.inode, 0, LLONG_MIN, LLONG_MIN});
       it != looks.end() && std::get<0>(it->first) == identity.device && std::get<1>(it->first) == identity.inode;)
    it = looks.erase(it);
  // A run that meets more files than this starts over rather than grow without end.
  constexpr size_t kMaxFiles = 4096;
  if (looks.size() >= kMaxFiles) {
    looks.clear();
    g_waitingPictures.clear();
  }
  if (kept.picture.frame) g_waitingPictures.push_back(KeyOf(identity));
  looks.emplace(KeyOf(identity), std::move(kept));
}

LookResult Refused(LookResult&& result, int32_t status, std::string refusal) {
  result.kind = LookResult::Kind::Refused;
  result.status = status;
  result.refusal = std::move(refusal);
  return std::move(result);
}

}  // namespace

std::string LookRefusal(const std::string& path, int32_t status) {
  const LookBounds bounds = CurrentLookBounds();
  switch (status) {
    case kOpenStatusMemoryBound:
      return "'" + path + "' needs more than " + std::to_string(bounds.memoryBytes >> 20) + " MB of memory to read";
    case kOpenStatusTimeBound:
      return "'" + path + "' needs more than " + std::to_string(bounds.cpuSeconds) + " s of processor time to read";
    case kOpenStatusStalled:
      return "'" + path + "' was not read within " + std::to_string(bounds.wallSeconds) + " s";
    default:
      return "'" + path + "' cannot be read";
  }
}

uint64_t FirstLookCount() { return g_looks.load(); }

namespace {

// Looks at `path` (in the state `result.identity` names) in the check program and keeps what it
// found. Ahead: its first picture is kept for the first decoder, and a refusal is not logged.
LookResult MakeLook(LookResult result, const std::string& path, uint32_t parts, bool wantPicture, bool ahead) {
  result.fresh = true;
  ++g_looks;
  const LookAnswer answer = LookInCheckProcess(path, parts);
  // Kept only when the file did not change while it was looked at: the look then describes
  // exactly that state.
  platform::FileIdentity after;
  const bool unchanged = platform::IdentityOf(path, after) && after == result.identity;
  const auto refuse = [&](int32_t status, std::string refusal, bool keep) {
    if (!ahead) LogLine(refusal);
    if (keep && unchanged) Keep(result.identity, Kept{nullptr, status, refusal, {}});
    result.fresh = !ahead;
    return Refused(std::move(result), status, std::move(refusal));
  };
  switch (answer.end) {
    case LookEnd::Done:
      break;
    case LookEnd::MemoryBound:
      return refuse(kOpenStatusMemoryBound, LookRefusal(path, kOpenStatusMemoryBound), true);
    case LookEnd::TimeBound:
      return refuse(kOpenStatusTimeBound, LookRefusal(path, kOpenStatusTimeBound), true);
    case LookEnd::Stalled:
      // A file on a share that did not answer may answer next time.
      return refuse(kOpenStatusStalled, LookRefusal(path, kOpenStatusStalled), false);
    case LookEnd::Crashed:
      return refuse(kOpenStatusDamaged, "'" + path + "' is damaged: reading it ended the check with " + answer.reason,
                    true);
    case LookEnd::Stopped:
      return refuse(kOpenStatusFailed, "'" + path + "' was not read: " + answer.reason, false);
    case LookEnd::Unavailable:
      return refuse(kOpenStatusFailed, "'" + path + "' cannot be read: " + answer.reason, false);
  }
  auto look = std::make_shared<FileLook>();
  std::string error;
  if (!ReadFileLook(answer.bytes, *look, error)) return refuse(kOpenStatusFailed, "'" + path + "': " + error, false);
  for (const std::string& line : look->log) LogLine(line);
  look->log.clear();
  if (look->informationRead && unchanged && !KeepFileInfoBytes(result.identity, look->information))
    LogLine("the file information of '" + path + "' from its look was not understood");
  look->information.clear();
  VideoFrame picture = std::move(look->picture);
  look->picture = VideoFrame{};
  result.kind = LookResult::Kind::Looked;
  result.look = std::move(look);
  if (wantPicture && !ahead) result.picture = std::move(picture);
  if (unchanged) Keep(result.identity, Kept{result.look, 0, {}, ahead ? std::move(picture) : VideoFrame{}});
  // A look made ahead is not its decoder's own: the decoder says what it says of the file.
  result.fresh = !ahead;
  return result;
}

// The thread of the looks ahead: one file after another, in the order asked for.
void LookAheadLoop() {
  std::unique_lock lock(g_mutex);
  for (;;) {
    g_changed.wait(lock, [] { return g_aheadQuits || !g_ahead.empty(); });
    if (g_aheadQuits) return;
    // Not more pictures waiting than the decoders take.
    if (g_waitingPictures.size() >= kAheadPictures &&
        !g_changed.wait_for(lock, kAheadPatience, [] { return g_aheadQuits || g_waitingPictures.size() < kAheadPictures; })) {
      auto oldest = Looks().find(g_waitingPictures.front());
      if (oldest != Looks().end()) oldest->second.picture = VideoFrame{};
      g_waitingPictures.pop_front();
    }
    if (g_aheadQuits) return;
    if (g_ahead.empty()) continue;
    const std::string path = g_ahead.front();
    g_ahead.pop_front();
    g_underWay.insert(path);
    lock.unlock();
    LookResult result;
    platform::FileRefusal notAFile;
    if (platform::IsRegularFile(path, notAFile) && platform::IdentityOf(path, result.identity) &&
        result.identity.size > 0) {
      bool known;
      {
        std::lock_guard check(g_mutex);
        known = Looks().count(KeyOf(result.identity)) > 0;
      }
      // With the file's information: the import that names the files asks for it too, and the
      // answer then comes from the look rather than from a read here.
      if (!known) MakeLook(std::move(result), path, kLookDecoders | kLookInformation, true, true);
    }
    lock.lock();
    g_underWay.erase(path);
    g_changed.notify_all();
  }
}

// Ends the thread of the looks ahead when the library is unloaded (at the program's exit).
struct AheadThreadEnd {
  ~AheadThreadEnd() {
    {
      std::lock_guard lock(g_mutex);
      if (!g_aheadThread) return;
      g_aheadQuits = true;
      g_ahead.clear();
    }
    g_changed.notify_all();
    // A look under way ends with the checks.
    StopLooks();
    g_aheadThread->join();
  }
};

}  // namespace

void LookAhead(const std::string& path) {
  // The checks' client and the kept looks exist first, so that they are still there when the
  // thread is ended.
  CurrentLookBounds();
  Looks();
  static AheadThreadEnd end;
  std::lock_guard lock(g_mutex);
  if (g_aheadQuits) return;
  g_ahead.push_back(path);
  if (!g_aheadThread) g_aheadThread.emplace(&LookAheadLoop);
  g_changed.notify_all();
}

LookResult LookAtFile(const std::string& path, uint32_t parts, bool wantPicture) {
  LookResult result;
  platform::FileRefusal notAFile;
  if (!platform::IsRegularFile(path, notAFile) || !platform::IdentityOf(path, result.identity) ||
      result.identity.size == 0)
    return result;
  {
    std::unique_lock lock(g_mutex);
    // A look made ahead of this file: its end is awaited.
    g_changed.wait(lock, [&] { return g_underWay.count(path) == 0; });
    auto found = Looks().find(KeyOf(result.identity));
    if (found != Looks().end()) {
      Kept& kept = found->second;
      if (!kept.look) return Refused(std::move(result), kept.status, kept.refusal);
      result.kind = LookResult::Kind::Looked;
      result.look = kept.look;
      if (wantPicture && kept.picture.frame) {
        result.picture = std::move(kept.picture);
        kept.picture = VideoFrame{};
        std::erase(g_waitingPictures, found->first);
        g_changed.notify_all();
      }
      return result;
    }
    // Not looked at yet: looked at now, and not again ahead; a file named ahead is looked at as
    // the look ahead would have, its information with it.
    if (std::erase(g_ahead, path) > 0) parts |= kLookInformation;
  }
  return MakeLook(std::move(result), path, parts, wantPicture, false);
}

}  // namespace engines::media
