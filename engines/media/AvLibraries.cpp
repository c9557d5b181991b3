#include "engines/media/AvLibraries.h"

#include <dlfcn.h>

#include <array>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "engines/common/EngineLog.h"
#include "engines/media/MediaCheck.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavfilter/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

namespace engines::media {
namespace {

struct LibraryInfo {
  const char* file;     // the name the headers we were built with belong to
  const char* version;  // the library's own version function
  unsigned major;
};

constexpr std::array<LibraryInfo, 6> kLibraries = {{
    {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), "avutil_version", LIBAVUTIL_VERSION_MAJOR},
    {"libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), "avcodec_version", LIBAVCODEC_VERSION_MAJOR},
    {"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), "avformat_version", LIBAVFORMAT_VERSION_MAJOR},
    {"libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), "swscale_version", LIBSWSCALE_VERSION_MAJOR},
    {"libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR), "swresample_version", LIBSWRESAMPLE_VERSION_MAJOR},
    {"libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR), "avfilter_version", LIBAVFILTER_VERSION_MAJOR},
}};

// The libraries of FFmpeg each one needs (but libavutil, which all need).
std::span<const AvLibrary> Needs(AvLibrary library) {
  static constexpr AvLibrary kCodec[] = {AvLibrary::Resample};
  static constexpr AvLibrary kFormat[] = {AvLibrary::Codec};
  static constexpr AvLibrary kFilter[] = {AvLibrary::Resample, AvLibrary::Scale, AvLibrary::Codec, AvLibrary::Format};
  switch (library) {
    case AvLibrary::Codec: return kCodec;
    case AvLibrary::Format: return kFormat;
    case AvLibrary::Filter: return kFilter;
    default: return {};
  }
}

struct Failure {
  std::string library;
  std::string reason;
};

std::mutex g_mutex;
std::array<void*, kLibraries.size()> g_handles{};
// Why each library that could not be used failed (under the name of what failed: the library,
// or the check program when no check could be made); such a library is not tried again.
std::array<std::optional<Failure>, kLibraries.size()> g_failed;
// The first failure of the run, library or function: what AvLoadLibraries reports.
std::optional<Failure> g_firstFailure;
AvLogCallback g_logCallback = nullptr;
// Whether a library is loaded here only once the check program loaded it (MediaCheck.h), and
// that check's report, made once.
bool g_checkFirst = true;
std::optional<LibraryCheck> g_check;

[[noreturn]] void Fail(const Failure& failure) {
  if (!g_firstFailure) {
    g_firstFailure = failure;
    LogLine("the media library " + failure.library + " cannot be used: " + failure.reason);
  }
  throw AvLibraryError(failure.library, failure.reason);
}

[[noreturn]] void Fail(size_t index, const std::string& reason) { Fail(Failure{kLibraries[index].file, reason}); }

// Why the library at `index` must not be loaded here, as the check program found: a library
// file cut short ends the loader with a bus error, and that must end the check program, not
// this one. Nothing for a library that is in this process already (a program or test that
// links FFmpeg), or when the check is off.
std::optional<Failure> RefusedByCheck(size_t index) {
  if (!g_checkFirst) return std::nullopt;
  if (void* loaded = dlopen(kLibraries[index].file, RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(loaded);
    return std::nullopt;
  }
  if (!g_check) {
    std::array<const char*, kLibraries.size()> names{};
    for (size_t i = 0; i < names.size(); ++i) names[i] = kLibraries[i].file;
    g_check = CheckLibrariesInCheckProcess(names);
  }
  if (!g_check->checkRefusal.empty()) return Failure{kCheckProgramName, g_check->checkRefusal};
  if (!g_check->refusals[index].empty()) return Failure{kLibraries[index].file, g_check->refusals[index]};
  return std::nullopt;
}

std::string LoaderError(const std::string& fallback) {
  const char* text = dlerror();
  return text ? std::string(text) : fallback;
}

// Installs the wanted log callback through libavutil's own function (not the forwarding one,
// whose lookup would take the lock held here).
void InstallLogCallback(void* util) {
  if (!g_logCallback || !util) return;
  using SetCallback = void (*)(AvLogCallback);
  if (auto set = reinterpret_cast<SetCallback>(dlsym(util, "av_log_set_callback"))) set(g_logCallback);
}

// The library's own version function says whether the file is the FFmpeg library of the
// headers we were built with: a file of that name that is something else, or another major
// version, would fail later in ways that say nothing.
std::optional<std::string> WrongLibrary(void* handle, const LibraryInfo& library) {
  dlerror();
  auto version = reinterpret_cast<unsigned (*)()>(dlsym(handle, library.version));
  if (!version) return LoaderError(std::string(library.version) + " not found");
  const unsigned major = version() >> 16;
  if (major != library.major)
    return "it is version " + std::to_string(major) + ", this program needs version " + std::to_string(library.major);
  return std::nullopt;
}

void* Open(AvLibrary library) {
  const auto index = static_cast<size_t>(library);
  void*& handle = g_handles[index];
  if (handle) return handle;
  if (g_failed[index]) Fail(*g_failed[index]);
  // libavutil first, so that its log goes where it should before another library logs; then
  // the libraries this one needs, so that a broken one is named itself, not as the failure of
  // the library that needs it.
  if (library != AvLibrary::Util) Open(AvLibrary::Util);
  for (AvLibrary needed : Needs(library)) Open(needed);
  if (std::optional<Failure> refused = RefusedByCheck(index)) {
    g_failed[index] = *refused;
    Fail(*refused);
  }
  const LibraryInfo& info = kLibraries[index];
  dlerror();
  void* opened = dlopen(info.file, RTLD_NOW | RTLD_LOCAL);
  std::optional<std::string> wrong;
  if (!opened) {
    wrong = LoaderError("cannot open " + std::string(info.file));
  } else if ((wrong = WrongLibrary(opened, info))) {
    dlclose(opened);
  }
  if (wrong) {
    g_failed[index] = Failure{info.file, *wrong};
    Fail(index, *wrong);
  }
  handle = opened;
  if (library == AvLibrary::Util) InstallLogCallback(handle);
  return handle;
}

}  // namespace

AvLibraryError::AvLibraryError(std::string library, std::string reason)
    : std::runtime_error("cannot use " + library + ": " + reason),
      m_library(std::move(library)),
      m_reason(std::move(reason)) {}

void* AvFunction(AvLibrary library, const char* name) {
  std::lock_guard lock(g_mutex);
  void* handle = Open(library);
  dlerror();
  void* function = dlsym(handle, name);
  if (!function) Fail(static_cast<size_t>(library), LoaderError(std::string(name) + " not found"));
  return function;
}

void* AvReleaseFunction(AvLibrary library, const char* name) noexcept {
  try {
    std::lock_guard lock(g_mutex);
    void* handle = g_handles[static_cast<size_t>(library)];
    if (!handle) return nullptr;
    dlerror();
    if (void* function = dlsym(handle, name)) return function;
    LogLine("the media library " + std::string(kLibraries[static_cast<size_t>(library)].file) + " lacks " + name +
            ": what it made is not freed");
  } catch (...) {
    // The lock or the log line failed: nothing is freed, and the caller goes on.
  }
  return nullptr;
}

bool AvLoadLibraries(std::string& library, std::string& reason) {
  std::lock_guard lock(g_mutex);
  try {
    for (size_t i = 0; i < kLibraries.size(); ++i) Open(static_cast<AvLibrary>(i));
  } catch (const AvLibraryError&) {
    // Reported below, as the first failure of the run.
  }
  if (!g_firstFailure) return true;
  library = g_firstFailure->library;
  reason = g_firstFailure->reason;
  return false;
}

bool AvOpenLibrary(AvLibrary library, std::string& reason) {
  std::lock_guard lock(g_mutex);
  try {
    Open(library);
    return true;
  } catch (const AvLibraryError& error) {
    const std::string file = kLibraries[static_cast<size_t>(library)].file;
    reason = error.Library() == file ? error.Reason() : "it needs " + error.Library() + ", which cannot be used";
    return false;
  }
}

const char* AvLibraryFile(AvLibrary library) { return kLibraries[static_cast<size_t>(library)].file; }

void AvCheckLibrariesFirst(bool check) {
  std::lock_guard lock(g_mutex);
  g_checkFirst = check;
}

void SetAvLogCallback(AvLogCallback callback) {
  std::lock_guard lock(g_mutex);
  g_logCallback = callback;
  // A library loaded another way (a program that links FFmpeg itself) gets the callback now.
  void* util = g_handles[0] ? g_handles[0] : dlopen(kLibraries[0].file, RTLD_NOW | RTLD_NOLOAD);
  InstallLogCallback(util);
  if (util && util != g_handles[0]) dlclose(util);
}

}  // namespace engines::media
