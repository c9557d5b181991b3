// The settings file read as the start-up reads it: a few hundred values through AppConfig's
// record from a large INI file (about 60 MB of sections and keys, just under the largest
// settings file read; the settings the program itself writes take a few kilobytes). The file
// is parsed once: the first read pays for the parse, each further read is a look-up. Reports
// the time of the first read, of each further read, and the memory the parse took at its peak
// per byte of file.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "PeakMemory.h"
#include "platform/kernel/Profile.h"
#include "program/core/Config.h"
#include "rtl/Strings.h"

namespace {

namespace fs = std::filesystem;

const std::string& SettingsFile() {
  static std::string path;
  if (!path.empty()) return path;
  path = (fs::temp_directory_path() / ("settings_bench_" + std::to_string(::getpid()) + ".ini")).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string text;
  size_t written = 0;
  for (int section = 0; written + (1u << 20) < platform::kMaxProfileFileBytes - (4u << 20); ++section) {
    text = "[Section" + std::to_string(section) + "]\r\n";
    for (int key = 0; key < 1000; ++key)
      text += "Key" + std::to_string(key) + "=value of key " + std::to_string(key) + "\r\n";
    out << text;
    written += text.size();
  }
  out << "[System]\r\nname=Brantwell\r\nTempPath=/tmp/BrantwellTemp/\r\nUpdatePeriod=7\r\n";
  return path;
}

// The settings as a fresh start meets them: the file changed since it was last read.
void Touch(const std::string& path) {
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
}

void BM_FirstSettingsRead(benchmark::State& state) {
  const std::string& path = SettingsFile();
  const double fileKb = static_cast<double>(fs::file_size(path)) / 1024.0;
  TConfig config;
  config.Create(UTF8ToWide(path), u"");
  double worst = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Touch(path);
    const long before = bench_memory::StartPeak();
    state.ResumeTiming();
    benchmark::DoNotOptimize(config.ReadString(u"System", u"TempPath", u""));
    state.PauseTiming();
    worst = std::max(worst, static_cast<double>(bench_memory::PeakKb() - before) / fileKb);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(path)));
  // The memory the parse took at its peak, per byte of file.
  state.counters["peak_per_file_byte"] = worst;
}
BENCHMARK(BM_FirstSettingsRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reads after the first, of keys in a large section and of the start-up's own keys.
void BM_FurtherSettingsRead(benchmark::State& state) {
  const std::string& path = SettingsFile();
  TConfig config;
  config.Create(UTF8ToWide(path), u"");
  config.ReadString(u"System", u"TempPath", u"");
  int key = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(config.ReadString(u"Section7", UTF8ToWide("Key" + std::to_string(key)), u""));
    benchmark::DoNotOptimize(config.ReadInteger(u"System", u"UpdatePeriod", 0));
    key = (key + 1) % 1000;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
}
BENCHMARK(BM_FurtherSettingsRead)->Unit(benchmark::kMicrosecond);

struct RemoveFile {
  ~RemoveFile() {
    std::error_code ignored;
    fs::remove(fs::temp_directory_path() / ("settings_bench_" + std::to_string(::getpid()) + ".ini"), ignored);
  }
} removeFile;

}  // namespace
