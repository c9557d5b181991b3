// The clip editor on a paused 1080p clip, on the headless display with the real engines:
// a brightness change until the result view has repainted, and one step of a crop handle
// dragged in the source view (the processor, the spins and the redraw it sets off). The clip is
// made with the ffmpeg tool on first use; the program's data comes from the build's program
// folder.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchClip.h"
#include "engines/QM_Language/QM_Language.h"
#include "platform/display/Display.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Synthetic.h"
#include "platform/user/WinUser.h"
#include "program/core/Config.h"
#include "program/core/FSXMLPersistent.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/MediaTask.h"
#include "program/imaging/GPInit.h"
#include "program/job/MediaPlayerView.h"
#include "program/job/VideoEditForm.h"
#include "program/skin/FSSkinEngine.h"
#include "program/skin/SkinModule.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"

namespace {

namespace fs = std::filesystem;

template <class Done>
bool PumpUntil(Done done, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Application->ProcessMessages();
    usleep(200);
  }
  return true;
}

// The editor, open and paused at 1 s, for every benchmark of the run.
struct Editor {
  TMediaTaskMgr tasks;
  std::unique_ptr<TVideoEditForm> form;
  std::string error;

  Editor() {
    setenv("BRANTWELL_AUDIO", "null", 1);
    if (!std::getenv("BRANTWELL_PROGRAM_DIR")) setenv("BRANTWELL_PROGRAM_DIR", BRANTWELL_BIN_DIR, 1);
    if (!platform::display::StartDisplay(platform::display::Backend::Headless, &error)) return;
    const std::string clip = bench_clip::Clip1080p("brantwell-clipedit-bench-1080p.mp4", 4);
    if (clip.empty()) {
      error = "cannot make the 1080p clip with ffmpeg";
      return;
    }
    AppConfig.Create(UTF8ToWide((fs::temp_directory_path() / "brantwell-clipedit-bench.ini").string()), u"System");
    InitImaging();
    StartSkinModule();
    SkinEngine->SetSkinPath((fs::path(platform::ProgramFolder()) / "Skin" / "Default").string());
    RegisterXMLFormReader();
    MLInit(u"Languages/*.dat");
    MLLoadLanguageResByName(u"EngLish");
    BindStartupEngines();
    TMediaTask* task = tasks.TaskList()->Add(platform::Utf8ToUtf16(clip), 0);
    if (!task->LoadInfo()) {
      error = "cannot read the clip";
      return;
    }
    form.reset(TVideoEditForm::CreateTask(nullptr, task));
    form->Show();
    if (!PumpUntil([&] { return form->Playing() && form->Player()->GetPlayedTime() > 0.2; }, 10000)) {
      error = "the editor did not play";
      return;
    }
    form->btnPlayClick(form->btnPlay);
    PumpUntil([&] { return form->Player()->State() == psPaused; }, 2000);
    form->Player()->Seek(kSeekExactFrame, 1.0);
    PumpUntil([] { return false; }, 300);
  }
};

Editor& TheEditor() {
  static Editor editor;
  return editor;
}

uint32_t ViewPixel(TMediaPlayerView* view) {
  const platform::testing::Image image = platform::testing::ReadWindow(view->Handle());
  return image.width > 0 ? image.At(image.width / 2, image.height / 2) : 0;
}

// From the bar's new position to the right view showing the new picture.
void BM_BrightnessUntilRepainted(benchmark::State& state) {
  Editor& editor = TheEditor();
  if (!editor.form) {
    state.SkipWithError(editor.error.c_str());
    return;
  }
  TVideoEditForm& form = *editor.form;
  int value = 0;
  for (auto _ : state) {
    const uint32_t before = ViewPixel(form.OutputWindow);
    value = value == 50 ? -50 : 50;
    const auto start = std::chrono::steady_clock::now();
    form.tbBrightness->SetPosition(value);
    form.tbBrightnessChange(form.tbBrightness);
    if (!PumpUntil([&] { return ViewPixel(form.OutputWindow) != before; }, 5000)) {
      state.SkipWithError("the result view did not repaint");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_BrightnessUntilRepainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// One step of the crop's bottom-right handle: the rectangle, the processor, the spins, the redraw.
void BM_CropDragStep(benchmark::State& state) {
  Editor& editor = TheEditor();
  if (!editor.form) {
    state.SkipWithError(editor.error.c_str());
    return;
  }
  TMPVCropControl* crop = editor.form->PlayWindow->CropControl();
  crop->SetCropRectEx(TRect(50, 50, 300, 200), 3);
  int step = 0;
  for (auto _ : state) {
    const int x = 300 + (step++ % 2 == 0 ? -8 : 0);
    crop->BeginHandleDrag(TPoint(crop->CropRect().Right, crop->CropRect().Bottom));
    crop->DragHandle(7, x, 200);
    crop->EndHandleDrag();
    Application->ProcessMessages();
  }
}
BENCHMARK(BM_CropDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
