// Source import through the main window's AddFiles, on the headless display with the real
// engines: the clips named by BRANTWELL_IMPORT_CLIPS (one path a line) are decoded, checked,
// given a thumbnail and added to the library, once. Reports seconds per clip and the core
// count. bench/import_bench.sh makes the clips and the program folder and runs this.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "UsableCores.h"
#include "program/app/MainForm.h"
#include "program/app/Startup.h"
#include "program/engine/VideoLibrary.h"
#include "vcl/StringList.h"

namespace {

std::vector<std::string> Clips() {
  std::vector<std::string> clips;
  const char* list = std::getenv("BRANTWELL_IMPORT_CLIPS");
  if (!list) return clips;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) clips.push_back(line);
  return clips;
}

void BM_ImportClips(benchmark::State& state) {
  const std::vector<std::string> clips = Clips();
  if (clips.empty()) {
    state.SkipWithError("BRANTWELL_IMPORT_CLIPS names no clips: run bench/import_bench.sh");
    return;
  }
  for (auto _ : state) {
    double seconds = 0;
    int added = 0;
    TStartupSeams seams;
    seams.ProgramFileName = "brantwell";
    seams.MainFormShown = [&](TCustomForm* form) {
      auto* main = static_cast<TMainForm*>(form);
      TStringList files;
      for (const std::string& clip : clips) files.Add(clip);
      const auto start = std::chrono::steady_clock::now();
      main->AddFiles(&files, nullptr);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      added = main->VideoLibrary()->GetCount();
      MainFormCanClose = true;
      main->Close();
    };
    RunBrantwell(seams);
    if (added != static_cast<int>(clips.size())) {
      state.SkipWithError("not every clip was imported");
      return;
    }
    state.SetIterationTime(seconds);
    state.counters["clips"] = static_cast<double>(clips.size());
    state.counters["s_per_clip"] = seconds / static_cast<double>(clips.size());
    state.counters["cores"] = bench_cores::UsableCores();
  }
}
// The program starts once per process: one run of one iteration.
BENCHMARK(BM_ImportClips)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
