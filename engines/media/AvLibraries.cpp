#include "engines/media/AvLibraries.h"

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "engines/common/EngineLog.h"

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

// The library names the headers we were built with belong to.
constexpr std::array<const char*, 6> kLibraryNames = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR),
};

std::mutex g_mutex;
std::array<void*, kLibraryNames.size()> g_handles{};
AvLogCallback g_logCallback = nullptr;

[[noreturn]] void Fail(const std::string& what) {
  const std::string line = "the media libraries cannot be used: " + what;
  LogLine(line);
  std::fprintf(stderr, "brantwell: %s\n", line.c_str());
  std::fflush(stderr);
  std::_Exit(127);
}

// Installs the wanted log callback through libavutil's own function (not the forwarding one,
// whose lookup would take the lock held here).
void InstallLogCallback(void* util) {
  if (!g_logCallback || !util) return;
  using SetCallback = void (*)(AvLogCallback);
  if (auto set = reinterpret_cast<SetCallback>(dlsym(util, "av_log_set_callback"))) set(g_logCallback);
}

void* Open(AvLibrary library) {
  const auto index = static_cast<size_t>(library);
  void*& handle = g_handles[index];
  if (handle) return handle;
  // libavutil first, so that its log goes where it should before another library logs.
  if (library != AvLibrary::Util) Open(AvLibrary::Util);
  handle = dlopen(kLibraryNames[index], RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    Fail(reason ? reason : kLibraryNames[index]);
  }
  if (library == AvLibrary::Util) InstallLogCallback(handle);
  return handle;
}

}  // namespace

void* AvFunction(AvLibrary library, const char* name) {
  std::lock_guard lock(g_mutex);
  void* handle = Open(library);
  dlerror();
  void* function = dlsym(handle, name);
  if (!function) {
    const char* reason = dlerror();
    Fail(reason ? reason : std::string(name) + " not found in " + kLibraryNames[static_cast<size_t>(library)]);
  }
  return function;
}

void SetAvLogCallback(AvLogCallback callback) {
  std::lock_guard lock(g_mutex);
  g_logCallback = callback;
  // A library loaded another way (a program that links FFmpeg itself) gets the callback now.
  void* util = g_handles[0] ? g_handles[0] : dlopen(kLibraryNames[0], RTLD_NOW | RTLD_NOLOAD);
  InstallLogCallback(util);
  if (util && util != g_handles[0]) dlclose(util);
}

}  // namespace engines::media
