// clip-editor-demo: opens the clip editor on a file through ShowVideoEdit on the headless
// display, applies settings through its controls, pauses at 1 s and saves the window. See
// README.md.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engines/QM_Language/QM_Language.h"
#include "platform/display/Display.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/TimeApi.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Synthetic.h"
#include "platform/user/WinUser.h"
#include "program/core/Config.h"
#include "program/core/FSXMLPersistent.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/MediaTask.h"
#include "program/imaging/GPInit.h"
#include "program/job/MediaPlayerView.h"
#include "program/job/VideoEditForm.h"
#include "program/skin/FSSkinEngine.h"
#include "program/skin/SkinModule.h"
#include "program/skin/SkinSystemColors.h"
#include "rtl/Strings.h"
#include "tools/common/HeadlessLoop.h"
#include "tools/common/ToolMain.h"
#include "vcl/Application.h"

namespace {

namespace fs = std::filesystem;

struct Options : tools::ShotOptions {
  int page = 0;
  bool negative = false;
  bool hasCrop = false;
  int crop[4] = {0, 0, 0, 0};  // left, top, width, height
  std::string watermarkText;
  bool ok = false;
  bool fullScreen = false;
  // Nothing on the command line changes this; Run refuses a file whose length is below it.
  double at = 1.0;
};

// main returns this status of 2 directly, which the test of a bad command line checks.
int Usage(const std::string& problem) {
  std::fprintf(stderr,
               "clip-editor-demo: %s\nusage: clip-editor-demo [--page N] [--negative] [--crop L,T,W,H] "
               "[--watermark-text T] [--full-screen] [--ok] --shot OUT.png FILE\n",
               problem.c_str());
  return 2;
}

// The script run from the editor's modal loop: settings once it plays, then pause at the
// time, let the views paint, save, and close.
struct Script {
  const Options* options = nullptr;
  TVideoEditForm* form = nullptr;
  // Tick's state, going from 0 to 4; at 4 and above a tick does nothing.
  int step = 0;
  // A GetTickCount value in milliseconds that steps 2 and 3 wait for.
  DWORD waitUntil = 0;
  // Only step 3 sets this. Run reads it after the editor closes to tell a saved shot from an early
  // close, and `error` holds the save's reason when it failed.
  bool saved = false;
  std::string error;
};
// Tick's timer signature carries no pointer to its state, so the script lives here; Run resets it
// before opening the editor.
Script g_script;

void Apply(TVideoEditForm& form, const Options& options) {
  if (options.hasCrop) {
    // The crop exactly as given: "Keep the aspect ratio" lets go while it is set, then holds
    // the crop's shape.
    const bool keepRatio = form.chbKeepRatio->Checked();
    if (keepRatio) form.chbKeepRatio->Click();
    form.seCropLeft->SetValue(options.crop[0]);
    form.seCropTop->SetValue(options.crop[1]);
    form.seCropWidth->SetValue(options.crop[2]);
    form.seCropHeight->SetValue(options.crop[3]);
    if (keepRatio) form.chbKeepRatio->Click();
  }
  if (options.negative) {
    // Sets item 3 of the effect list, then calls the form's change handler directly with that
    // index in place. The test expects EffectFlags=4 in the printed task.
    form.cbEffect->SetItemIndex(3);
    form.cbEffectChange(form.cbEffect);
  }
  if (!options.watermarkText.empty()) {
    // Click toggles the box, so it is clicked only when unchecked. The text-watermark choice is
    // then made before the text goes in.
    if (!form.chbWatermark->Checked()) form.chbWatermark->Click();
    form.rbTextWM->Click();
    form.edtMarkText->SetText(options.watermarkText);
  }
  // A page outside the control's page count leaves the active page as it is.
  if (options.page >= 0 && options.page < form.PgControl->PageCount()) form.PgControl->SetActivePageIndex(options.page);
}

// Runs every 20 ms on the editor's modal loop. Each call checks its step's condition and returns
// at once while it does not hold; otherwise it does the step and advances s.step.
void Tick(HWND, UINT, UINT_PTR id, DWORD) {
  Script& s = g_script;
  TVideoEditForm& form = *s.form;
  TMediaPlayer* player = form.Player();
  switch (s.step) {
    case 0:  // playing: the settings, then pause
      // At the first ticks the player may be null or not yet playing, and nothing happens until it
      // plays.
      if (!player || player->State() != psPlaying) return;
      Apply(form, *s.options);
      // The play button is pressed while playing; step 1 then waits until the player reports
      // psPaused.
      form.btnPlayClick(form.btnPlay);
      s.step = 1;
      return;
    case 1:
      if (player->State() != psPaused) return;
      // Seeks to the exact frame at `at`, then passes that time and the movie's length to the
      // form's progress handler.
      player->Seek(kSeekExactFrame, s.options->at);
      form.PlayerProgress(player, s.options->at, player->GetMovieLength());
      if (s.options->fullScreen) form.OutputWindow->SetFullScreen(true);
      // Step 2 starts 400 ms later, after the seek and any switch to full screen.
      s.waitUntil = GetTickCount() + 400;
      s.step = 2;
      return;
    case 2: {
      if (GetTickCount() < s.waitUntil) return;
      // Asks the player to update, then redraws the window that will be saved, children included,
      // and waits 200 ms more before saving.
      player->Update();
      HWND window = s.options->fullScreen ? form.OutputWindow->FullScreenWindow() : form.Handle();
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      s.waitUntil = GetTickCount() + 200;
      s.step = 3;
      return;
    }
    case 3: {
      if (GetTickCount() < s.waitUntil) return;
      HWND window = s.options->fullScreen ? form.OutputWindow->FullScreenWindow() : form.Handle();
      // The full-screen window is saved when --full-screen is given, otherwise the form's window.
      s.saved = platform::testing::SaveWindowPng(window, s.options->shot, &s.error);
      if (s.options->fullScreen) form.OutputWindow->SetFullScreen(false);
      // The timer is killed before the editor closes, so no later tick reaches the form.
      KillTimer(nullptr, id);
      // With --ok the OK button's handler runs; otherwise the modal result becomes mrCancel.
      // Either way ShowVideoEdit's return becomes the answer Run prints.
      if (s.options->ok)
        form.btnOkClick(form.btnOk);
      else
        form.SetModalResult(mrCancel);
      // Step 4 falls to default, so any tick still queued does nothing.
      s.step = 4;
      return;
    }
    default: return;
  }
}

// Prints one "Name=value" line per field for a test to search. The crop is printed as the
// rectangle's Left, Top, Right and Bottom, so a crop of 0,0,320,480 prints as
// CropRect=0,0,320,480.
void PrintTask(const TMediaTask& task, int answer) {
  const TRect& crop = task.CropRect;
  std::printf("Answer=%d\n", answer);
  std::printf("EffectFlags=%d\n", task.EffectFlags);
  std::printf("CropRect=%ld,%ld,%ld,%ld\n", static_cast<long>(crop.Left), static_cast<long>(crop.Top),
              static_cast<long>(crop.Right), static_cast<long>(crop.Bottom));
  std::printf("ResizeStyle=%d\n", task.ResizeStyle);
  std::printf("Brightness=%d\nContrast=%d\nSaturation=%d\nDeinterlace=%d\n", task.Brightness, task.Contrast,
              task.Saturation, task.Deinterlace);
  std::printf("Flags=%d\nVolume=%d\nMute=%d\n", task.GetFlags(), task.Volume, task.Mute ? 1 : 0);
  std::printf("TrimStart=%.3f\nTrimEnd=%.3f\n", task.TrimStart, task.TrimEnd);
  std::printf("OverlayEnabled=%d\nOverlayKind=%d\n", task.OverlayEnabled ? 1 : 0, task.OverlayKind);
  std::printf("OverlayRect=%d,%d,%d,%d\n", task.OverlayLeft, task.OverlayTop, task.OverlayWidth, task.OverlayHeight);
  // OverlayText is a wide string, converted to UTF-8 for output.
  std::printf("OverlayText=%s\n", WideToUTF8(task.OverlayText).c_str());
  std::printf("SubtitleEnabled=%d\n", task.SubtitleEnabled ? 1 : 0);
}

// Starts the headless display and the program's parts in order, then opens the editor modally on
// the file. The teardown below runs whichever way the run went, and the status is 0 only when the
// shot was saved.
int Run(const Options& options) {
  if (!tools::StartHeadlessDisplay("clip-editor-demo")) return 1;
  // An audio setting already in the environment is kept; otherwise it is set to "null".
  if (!std::getenv("BRANTWELL_AUDIO")) setenv("BRANTWELL_AUDIO", "null", 1);
  // The settings go to a file named after this process's id, which is removed at the end, so runs
  // at the same time do not share settings.
  const fs::path settings = fs::temp_directory_path() / ("clip-editor-demo-" + std::to_string(getpid()) + ".ini");
  AppConfig.Create(UTF8ToWide(settings.string()), u"System");
  const fs::path skin = fs::path(platform::ProgramFolder()) / "Skin" / "Default";
  InitImaging();
  StartSkinModule();
  SkinEngine->SetSkinPath(skin.string());
  ApplySkinSystemColors(skin.string());
  RegisterXMLFormReader();
  MLInit(u"Languages/*.dat");
  MLLoadLanguageResByName(u"EngLish");
  BindStartupEngines();

  int status = 1;
  {
    // The task manager lives in this block, so it and its task go before the teardown below.
    TMediaTaskMgr tasks;
    TMediaTask* task = tasks.TaskList()->Add(platform::Utf8ToUtf16(options.file), 0);
    if (!task->LoadInfo() || !task->HasVideo) {
      std::fprintf(stderr, "clip-editor-demo: cannot read '%s' as a video\n", options.file.c_str());
    } else if (task->Length < options.at) {
      // The pause time must lie inside the clip, so a 0.5 s file with the default of 1.0 is
      // refused with status 1.
      std::fprintf(stderr, "clip-editor-demo: '%s' is %.3f s long, shorter than %.3f s\n", options.file.c_str(),
                   task->Length, options.at);
    } else {
      // A fresh script for this run, since Tick works only through g_script.
      g_script = Script{};
      g_script.options = &options;
      // The editor calls this hook once it is shown. It records the form and starts a 20 ms timer
      // with no window, which Tick kills in step 3.
      TVideoEditForm::OnShown = [](TVideoEditForm& form) {
        g_script.form = &form;
        SetTimer(nullptr, 0, 20, &Tick);
      };
      // Blocks in the editor's modal loop until the form closes. The hook is cleared afterwards,
      // so no later editor starts the script.
      const int answer = ShowVideoEdit(nullptr, task);
      TVideoEditForm::OnShown = nullptr;
      // When saved is false, either the save failed and `error` says why, or the editor closed
      // before step 3 and `error` is empty.
      if (!g_script.saved) {
        std::fprintf(stderr, "clip-editor-demo: cannot write '%s': %s\n", options.shot.c_str(),
                     g_script.error.empty() ? "the editor closed first" : g_script.error.c_str());
      } else {
        std::fprintf(stderr, "%s: the editor at %.3f s\n", options.shot.c_str(), options.at);
        // The task is printed only with --ok, the run that ends through the OK button.
        if (options.ok) PrintTask(*task, answer);
        status = 0;
      }
    }
  }
  // Teardown: the application, engine libraries, skin module and languages, then the settings file
  // and finally the display.
  DoneApplication();
  UnloadEngineLibraries();
  StopSkinModule();
  MLClose();
  std::error_code ignored;
  fs::remove(settings, ignored);
  platform::display::StopDisplay();
  return status;
}

// The trailing %c catches text after the fourth number: "1,2,3,4x" makes sscanf return 5 and "1,2"
// returns 2, and both are refused. Left and top may be 0, while width and height must be positive.
bool ParseCrop(const std::string& text, int (&crop)[4]) {
  char rest = 0;
  return std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &crop[0], &crop[1], &crop[2], &crop[3], &rest) == 4 &&
         crop[0] >= 0 && crop[1] >= 0 && crop[2] > 0 && crop[3] > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // An option that needs a value matches only when one follows. A trailing "--page" falls
    // through to Take, which reports it as an unknown option.
    const bool hasValue = i + 1 < argc;
    if (argument == "--page" && hasValue) {
      char* end = nullptr;
      // The page must be a whole number from 0 to 4 filling the argument: "1a" fails the end
      // check, and "9" fails the range, as in the test.
      options.page = static_cast<int>(std::strtol(argv[++i], &end, 10));
      if (!end || *end || options.page < 0 || options.page > 4) return Usage("bad page '" + std::string(argv[i]) + "'");
    } else if (argument == "--negative") {
      options.negative = true;
    } else if (argument == "--crop" && hasValue) {
      options.hasCrop = ParseCrop(argv[++i], options.crop);
      if (!options.hasCrop) return Usage("bad crop '" + std::string(argv[i]) + "'");
    } else if (argument == "--watermark-text" && hasValue) {
      options.watermarkText = argv[++i];
    } else if (argument == "--full-screen") {
      options.fullScreen = true;
    } else if (argument == "--ok") {
      options.ok = true;
    } else if (const std::string problem = options.Take(argc, argv, i); !problem.empty()) {
      return Usage(problem);
    }
  }
  // After the loop, a missing --shot is reported before a missing file.
  if (const std::string problem = options.Missing("no file to edit"); !problem.empty()) return Usage(problem);
  // RunTool turns an exception escaping Run into a message on stderr and exit status 1.
  return tools::RunTool("clip-editor-demo", [&] { return Run(options); });
}
