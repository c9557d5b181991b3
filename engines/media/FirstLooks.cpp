#include "engines/media/FirstLooks.h"

#include <atomic>
#include <climits>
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
struct Kept {
  std::shared_ptr<const FileLook> look;
  int32_t status = 0;
  std::string refusal;
};

std::atomic<uint64_t> g_looks{0};
std::mutex g_mutex;
std::map<IdentityKey, Kept>& Looks() {
  static std::map<IdentityKey, Kept> looks;
  return looks;
}

void Keep(const platform::FileIdentity& identity, Kept kept) {
  std::lock_guard lock(g_mutex);
  auto& looks = Looks();
  // An earlier state of the same file is of no more use.
  for (auto it = looks.lower_bound({identity.device, identity.inode, 0, LLONG_MIN, LLONG_MIN});
       it != looks.end() && std::get<0>(it->first) == identity.device && std::get<1>(it->first) == identity.inode;)
    it = looks.erase(it);
  // A run that meets more files than this starts over rather than grow without end.
  constexpr size_t kMaxFiles = 4096;
  if (looks.size() >= kMaxFiles) looks.clear();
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

LookResult LookAtFile(const std::string& path, uint32_t parts, bool wantPicture) {
  LookResult result;
  platform::FileRefusal notAFile;
  if (!platform::IsRegularFile(path, notAFile) || !platform::IdentityOf(path, result.identity) ||
      result.identity.size == 0)
    return result;
  {
    std::lock_guard lock(g_mutex);
    auto found = Looks().find(KeyOf(result.identity));
    if (found != Looks().end()) {
      const Kept& kept = found->second;
      if (!kept.look) return Refused(std::move(result), kept.status, kept.refusal);
      result.kind = LookResult::Kind::Looked;
      result.look = kept.look;
      return result;
    }
  }
  result.fresh = true;
  ++g_looks;
  const LookAnswer answer = LookInCheckProcess(path, parts);
  // Kept only when the file did not change while it was looked at: the look then describes
  // exactly that state.
  platform::FileIdentity after;
  const bool unchanged = platform::IdentityOf(path, after) && after == result.identity;
  const auto refuse = [&](int32_t status, std::string refusal, bool keep) {
    LogLine(refusal);
    if (keep && unchanged) Keep(result.identity, Kept{nullptr, status, refusal});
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
  if (wantPicture) result.picture = std::move(look->picture);
  look->picture = VideoFrame{};
  result.kind = LookResult::Kind::Looked;
  result.look = std::move(look);
  if (unchanged) Keep(result.identity, Kept{result.look, 0, {}});
  return result;
}

}  // namespace engines::media
