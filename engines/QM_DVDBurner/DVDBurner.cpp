/*
 * Exposes the burner drives through a flat C API over disctools and libburn. List queries answer
 * at once from disctools::ListDrives(false), while the rescan and the disc check run as jobs on
 * their own threads and report by posting WM_DVDBURNER_EVENT to the registered window. Each entry
 * point runs inside engines::Guarded with a fallback result.
 */
#include "engines/QM_DVDBurner/DVDBurner.h"

#include <libburn/libburn.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "engines/DiscTools/BurnDrives.h"
#include "engines/common/EngineGuard.h"
#include "engines/common/EngineHandles.h"
#include "engines/common/JobThreads.h"
#include "engines/common/WindowPoster.h"
#include "platform/kernel/Unicode.h"

namespace {

// Read by the job threads when they post; 0 until BNRegisterMsgHwnd is called.
std::atomic<uintptr_t> messageWindow{0};

// Names handed out stay valid for the life of the process: callers keep the pointer.
std::mutex namesLock;
// A deque, not a vector: push_back never moves the strings already held, so pointers handed out
// earlier stay valid.
std::deque<std::u16string> names;

// An equal name already kept is answered with its stored copy, so asking for the same drive again
// does not grow the store.
const char16_t* KeepName(std::u16string name) {
  std::lock_guard guard(namesLock);
  for (const auto& kept : names)
    if (kept == name) return kept.c_str();
  names.push_back(std::move(name));
  return names.back().c_str();
}

void Post(uint32_t event, intptr_t lParam) {
  engines::PostToWindow(messageWindow.load(), WM_DVDBURNER_EVENT, event, lParam);
}

// The drive scans and disc checks still running; unloading the library waits for them.
// Declared after everything they use, so it is destroyed first.
engines::JobThreads jobs;

int32_t CheckDisc(const disctools::DriveEntry& entry) {
  disctools::GrabbedDrive drive(entry);
  if (!drive.ok()) return BN_DISC_NO_DRIVE;
  const disctools::DiscState state = drive.Probe();
  if (state.status == disctools::DiscStatus::NoDisc) return BN_DISC_NONE;
  if (!state.isDvd) return BN_DISC_NOT_DVD;
  // A disc that holds data passes only when it can be erased; a blank one passes here either way.
  if (state.status != disctools::DiscStatus::Blank && !state.erasable) return BN_DISC_NOT_ERASABLE;
  // An erasable disc will be wiped, so its whole capacity counts; otherwise only the free part
  // does. Example: a blank non-erasable disc with 4,700,000,000 bytes free is usable, one with
  // exactly 1,000,000,000 is too small.
  const int64_t room = state.erasable ? state.capacity : state.free;
  if (room <= 1000000000) return BN_DISC_TOO_SMALL;
  return BN_DISC_USABLE;
}

}  // namespace

ENGINE_API void BNRegisterMsgHwnd(uintptr_t window) { messageWindow.store(window); }

ENGINE_API int32_t BNCheckBurnEngineVersion() {
  int major = 0, minor = 0, micro = 0;
  burn::burn_version(&major, &minor, &micro);
  // Only the major version is judged: any libburn 1.x or later counts as usable.
  return major >= 1 ? 1 : 0;
}

ENGINE_API int32_t BNGetBurnEngineName(char16_t* buffer, int32_t capacity) {
  return engines::Guarded("BNGetBurnEngineName", static_cast<int32_t>(0), [&]() -> int32_t {
    int major = 0, minor = 0, micro = 0;
    burn::burn_version(&major, &minor, &micro);
    const std::string name =
        "libburn " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
    return engines::CopyText(platform::Utf8ToUtf16(name), buffer, capacity);
  });
}

ENGINE_API int32_t BNCheckBurnDriver() {
  return engines::Guarded("BNCheckBurnDriver", static_cast<int32_t>(0), [&]() -> int32_t {
    // Returns 1 before the scan ends; the new list is announced only by BN_EVENT_DRIVE_LIST.
    jobs.Start([] {
      // Guarded on its own so a scan that throws still posts the event.
      engines::Guarded("BNCheckBurnDriver: drive scan", [] { disctools::ListDrives(true); });
      Post(BN_EVENT_DRIVE_LIST, 0);
    });
    return 1;
  });
}

ENGINE_API int32_t BNGetBurnDriverCount() {
  return engines::Guarded("BNGetBurnDriverCount", static_cast<int32_t>(0), [&]() -> int32_t {
    return static_cast<int32_t>(disctools::ListDrives(false).size());
  });
}

ENGINE_API const char16_t* BNGetBurnDriverName(int32_t index) {
  return engines::Guarded("BNGetBurnDriverName", static_cast<const char16_t*>(nullptr), [&]() -> const char16_t* {
    const auto drives = disctools::ListDrives(false);
    if (index < 0 || index >= static_cast<int32_t>(drives.size())) return nullptr;
    return KeepName(platform::Utf8ToUtf16(drives[static_cast<size_t>(index)].DisplayName()));
  });
}

ENGINE_API int32_t BNGetDriveDevice(int32_t index, char16_t* buffer, int32_t capacity) {
  return engines::Guarded("BNGetDriveDevice", static_cast<int32_t>(0), [&]() -> int32_t {
    const auto drives = disctools::ListDrives(false);
    if (index < 0 || index >= static_cast<int32_t>(drives.size())) return engines::CopyText(u"", buffer, capacity);
    return engines::CopyText(platform::Utf8ToUtf16(drives[static_cast<size_t>(index)].device), buffer, capacity);
  });
}

ENGINE_API int32_t BNGetDiskInfo(int32_t index) {
  return engines::Guarded("BNGetDiskInfo", static_cast<int32_t>(0), [&]() -> int32_t {
    // The index is captured by value because the job runs after this call returns, and it is
    // checked against the list as it stands then.
    jobs.Start([index] {
      // A check that throws still posts a reason, BN_DISC_NO_DRIVE.
      const int32_t reason = engines::Guarded("BNGetDiskInfo: disc check", int32_t(BN_DISC_NO_DRIVE), [&] {
        const auto drives = disctools::ListDrives(false);
        if (index < 0 || index >= static_cast<int32_t>(drives.size())) return int32_t(BN_DISC_NO_DRIVE);
        return CheckDisc(drives[static_cast<size_t>(index)]);
      });
      Post(BN_EVENT_DISC_INFO, reason);
    });
    return 1;
  });
}
