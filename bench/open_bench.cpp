// Opening a project through the main window on the headless display, with the real engines:
// the 1080p clips named by BRANTWELL_OPEN_CLIPS (one path a line) are imported into the
// library first (each gets its thumbnail there), then a project of `titles` titles of `clips`
// clips each, the clips taking the files in turn, is written and opened with OpenProject and
// the messages it leaves are handled (the title shown draws its tiles); then it is saved over
// itself. Reports the open's time, the save's, the process's peak memory while it opened, what the open took at its peak beyond what
// the process held before, per clip, and the cores the process may use.
// bench/open_bench.sh makes the clips and the program folder and runs each size in a process
// of its own.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "UsableCores.h"
#include "engines/QM_OutputCtrl/OutputCtrl.h"
#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/kernel/Unicode.h"
#include "program/app/MainForm.h"
#include "program/app/Startup.h"
#include "program/engine/Menu.h"
#include "program/engine/ProjectDoc.h"
#include "program/engine/ProjectRecords.h"
#include "program/engine/VideoLibrary.h"
#include "vcl/Application.h"
#include "vcl/StringList.h"

namespace {

std::vector<std::string> Clips() {
  std::vector<std::string> clips;
  const char* list = std::getenv("BRANTWELL_OPEN_CLIPS");
  if (!list) return clips;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) clips.push_back(line);
  return clips;
}

// Writes the project as the program would save it: every clip the whole of its file with a
// tail transition, the burn settings and the window's menu. Empty on success.
std::string WriteProject(TMainForm* form, const std::vector<std::string>& clips, int titles, int perTitle,
                         const std::string& path) {
  TProjectDoc doc;
  uint8_t encoding[kProjectEncodeBlockBytes] = {};
  OCInitEncParam(encoding);
  auto record = std::make_unique<TProjectClipInfo>();
  int n = 0;
  for (int t = 0; t < titles; ++t) {
    if (doc.AddSlideshow(encoding) == 0) return "title " + std::to_string(t + 1) + " refused";
    double begin = 0;
    for (int c = 0; c < perTitle; ++c, ++n) {
      TProjectClipInfo& info = *record;
      doc.InitClipInfo(info);
      info.ClipType = kTimelineVideoClip;
      info.BeginTime = begin;
      info.Length = 5.0;
      begin += 4.0;
      SetRecordText(info.FileName, platform::Utf8ToUtf16(clips[static_cast<size_t>(n) % clips.size()]));
      SetRecordText(info.TransitionID, u"Fade");
      info.TransitionLength = 1;
      info.Volume = 100;
      info.CropPresent = -1;
      if (doc.AddClip(t, info) == 0) return "clip refused";
    }
  }
  TDVDBurnerParam burner{};
  SetRecordText(burner.VolumeLabel, u"BENCH");
  doc.SetDvdBurnerParam(burner);
  doc.SaveMenuXml(form->MenuModel()->MenuMgr);
  if (!doc.SaveToFile(platform::Utf8ToUtf16(path))) return "the project could not be written";
  return {};
}

int ClipsOnStoryboard(TMainForm* form) {
  int count = 0;
  for (EngineHandle timeline : form->Timelines())
    count += TTGetClipCount(TDGetTrack(GetTimelineDoc(timeline), kTimelineVideoTrack, 0));
  return count;
}

void BM_OpenProject(benchmark::State& state) {
  const int titles = static_cast<int>(state.range(0)), perTitle = static_cast<int>(state.range(1));
  const std::vector<std::string> clips = Clips();
  if (clips.empty()) {
    state.SkipWithError("BRANTWELL_OPEN_CLIPS names no clips: run bench/open_bench.sh");
    return;
  }
  // Removed after the window closed: the close compares the storyboard with the file.
  const std::string project =
      (std::filesystem::temp_directory_path() / ("open_bench_" + std::to_string(::getpid()) + ".kzm")).string();
  for (auto _ : state) {
    std::string error;
    double seconds = 0, saveSeconds = 0;
    long before = 0, peak = 0;
    int opened = 0, shownTitles = 0;
    TStartupSeams seams;
    seams.ProgramFileName = "brantwell";
    seams.MainFormShown = [&](TCustomForm* shown) {
      auto* form = static_cast<TMainForm*>(shown);
      struct TClose {
        TMainForm* form;
        ~TClose() {
          MainFormCanClose = true;
          form->Close();
        }
      } close{form};
      TStringList files;
      for (const std::string& clip : clips) files.Add(clip);
      form->AddFiles(&files, nullptr);
      if (form->VideoLibrary()->GetCount() != static_cast<int>(clips.size())) {
        error = "not every clip was imported";
        return;
      }
      error = WriteProject(form, clips, titles, perTitle, project);
      if (!error.empty()) return;
      for (int i = 0; i < 20; ++i) Application->ProcessMessages();

      before = bench_memory::StartPeak();
      const auto start = std::chrono::steady_clock::now();
      const bool read = form->OpenProject(platform::Utf8ToUtf16(project));
      Application->ProcessMessages();
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      peak = bench_memory::PeakKb();
      if (!read) {
        error = "the project did not open";
        return;
      }
      // Saved over itself as the program writes it (what a user does next, and the close
      // then has nothing to ask).
      const auto saveStart = std::chrono::steady_clock::now();
      TProjectDoc saved;
      WideString saveError;
      if (!form->SaveProjectTo(saved, platform::Utf8ToUtf16(project), saveError)) {
        error = "the project could not be saved: " + platform::Utf16ToUtf8(saveError);
        return;
      }
      saveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - saveStart).count();
      opened = ClipsOnStoryboard(form);
      for (EngineHandle timeline : form->Timelines()) shownTitles += GetTimelineHwnd(timeline) ? 1 : 0;
    };
    RunBrantwell(seams);
    std::filesystem::remove(project);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    const int total = titles * perTitle;
    if (opened != total) {
      state.SkipWithError(("the storyboard holds " + std::to_string(opened) + " clips").c_str());
      return;
    }
    state.SetIterationTime(seconds);
    state.counters["titles"] = titles;
    state.counters["clips"] = total;
    state.counters["peak_mb"] = static_cast<double>(peak) / 1024.0;
    state.counters["open_mb"] = static_cast<double>(peak - before) / 1024.0;
    state.counters["kb_per_clip"] = static_cast<double>(peak - before) / total;
    state.counters["ms_per_clip"] = seconds * 1000.0 / total;
    state.counters["save_s"] = saveSeconds;
    state.counters["windows"] = shownTitles;
    state.counters["cores"] = bench_cores::UsableCores();
  }
}
// The program starts once per process: one run of one iteration; the script runs each size
// alone (--benchmark_filter).
BENCHMARK(BM_OpenProject)
    ->ArgsProduct({{1, 20, 99}, {1, 2, 10}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
