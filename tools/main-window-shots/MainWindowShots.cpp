// main-window-shots: pictures of the main window's pages.
//   main-window-shots --size WxH --out DIR [--demo]
// See README.md.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/display/Display.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Synthetic.h"
#include "platform/user/WinUser.h"
#include "program/app/MainForm.h"
#include "program/app/OptionForm.h"
#include "program/app/ResetPathForm.h"
#include "program/app/Startup.h"
#include "program/controls/FSPhotoView.h"
#include "tools/common/ScratchProgram.h"
#include "vcl/Form.h"
#include "vcl/StringList.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform::testing::RunUntil;
using platform::testing::RunUntilIdle;

void RunFor(int milliseconds);

struct Page {
  const char* name;
  std::function<void(TMainForm* form)> show;
};

const Page kPages[] = {
    {"edit", [](TMainForm* form) { form->ShowPage(kPageEdit, true); }},
    {"effect", [](TMainForm* form) {
       form->cbExplorer->SetItemIndex(1);
       form->cbExplorerChange(form->cbExplorer);
       // The catalogue's pictures come from the view's thumbnail thread.
       RunFor(1000);
     }},
    {"menu", [](TMainForm* form) { form->ShowPage(kPageMenu, true); }},
    {"preview", [](TMainForm* form) { form->ShowPage(kPagePreview, true); }},
    {"burn", [](TMainForm* form) { form->ShowPage(kPageBurn, true); }},
    {"burn-folder", [](TMainForm* form) {
       form->rbDVDFolder->SetChecked(true);
       form->rbDVDFolderClick(form->rbDVDFolder);
     }},
    {"burn-iso", [](TMainForm* form) {
       form->rbISO->SetChecked(true);
       form->rbISOClick(form->rbISO);
     }},
};

int Usage() {
  std::fprintf(stderr, "usage: main-window-shots --size WxH --out DIR [--demo]\n");
  return 2;
}

// Where the pictures go, and how many were written or failed.
struct Shots {
  fs::path out;
  int written = 0, failed = 0;

  void Save(HWND window, const std::string& name) {
    const std::string file = (out / (name + ".png")).string();
    std::string error;
    if (!window || !platform::testing::SaveWindowPng(window, file, &error)) {
      std::fprintf(stderr, "main-window-shots: cannot write %s: %s\n", file.c_str(),
                   window ? error.c_str() : "the window is not there");
      ++failed;
    } else {
      ++written;
    }
  }
  void Fail(const char* what) {
    std::fprintf(stderr, "main-window-shots: %s\n", what);
    ++failed;
  }
};

// Lets the window run (players, timers, painting) for the given time.
void RunFor(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  RunUntil([until] { return std::chrono::steady_clock::now() >= until; }, milliseconds + 1000);
}

// ---- modal dialogs: photographed and closed by a timer while their loop runs -----------------

const char16_t* g_dialogClass = nullptr;
std::string g_dialogShot;
Shots* g_dialogShots = nullptr;
bool g_dialogTaken = false;

void ShootDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(g_dialogClass, nullptr);
  if (!dialog || !IsWindowVisible(dialog)) return;
  KillTimer(nullptr, timer);
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  g_dialogShots->Save(dialog, g_dialogShot);
  g_dialogTaken = true;
  PostMessageW(dialog, WM_CLOSE, 0, 0);
}

// Runs `show` (which shows a modal window of `windowClass`) and saves that window as `name`.
void ShootModal(Shots& shots, const char16_t* windowClass, const std::string& name, const std::function<void()>& show) {
  g_dialogClass = windowClass;
  g_dialogShot = name;
  g_dialogShots = &shots;
  g_dialogTaken = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, ShootDialog);
  show();
  KillTimer(nullptr, timer);
  if (!g_dialogTaken) shots.Fail(("the window for " + name + " did not show").c_str());
}

// ---- the demonstration: sources, a title, a paused clip, a transition preview ---------------

// Runs ffmpeg with its output thrown away; true when it made the file.
bool MakeClip(const fs::path& file, const std::string& picture, int frequency) {
  const std::vector<std::string> arguments = {
      "ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", picture + "=size=640x360:rate=25",
      "-f", "lavfi", "-i", "sine=frequency=" + std::to_string(frequency) + ":sample_rate=48000:duration=8",
      "-c:v", "mpeg4", "-q:v", "3", "-c:a", "aac", "-t", "8", file.string()};
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 01, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 01, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         fs::exists(file);
}

// Clicks along the current title's timeline until `clip` is the selected element, as a user
// picks a clip.
bool ClickClip(TMainForm* form, EngineHandle clip) {
  const HWND timeline = GetTimelineHwnd(form->Timelines().at(static_cast<size_t>(form->CurrentTitle())));
  RECT client{};
  GetClientRect(timeline, &client);
  for (int y = 30; y < client.bottom; y += 20) {
    for (int x = 20; x < client.right; x += 24) {
      platform::testing::Click(platform::testing::ScreenPoint(timeline, x, y));
      RunUntilIdle();
      if (form->SelectedClip() == clip && !form->SelIsTransition()) return true;
    }
  }
  return false;
}

// Imports three generated sources, makes a title of them and photographs the edit page with the
// middle clip selected and paused half-way, the player full screen, and the effect page
// previewing a transition.
void ShootDemo(TMainForm* form, Shots& shots, const fs::path& media) {
  struct Source {
    const char* name;
    const char* picture;
    int frequency;
  };
  const Source sources[] = {{"Harbour at dawn.mp4", "testsrc2", 330},
                            {"Birthday cake.mp4", "smptehdbars", 440},
                            {"Fractal garden.mp4", "mandelbrot", 550}};
  TStringList files;
  for (const Source& source : sources) {
    const fs::path file = media / source.name;
    if (!MakeClip(file, source.picture, source.frequency)) {
      shots.Fail("ffmpeg could not make the demonstration clips");
      return;
    }
    files.Add(file.string());
  }
  form->AddFiles(&files, nullptr);
  RunUntilIdle();
  if (form->pvTessaly->Items()->Count() != 3) {
    shots.Fail("the three sources were not imported");
    return;
  }
  form->pvTessaly->SelectAll();
  form->acAddSShowExecute(form);
  RunUntilIdle();
  const EngineHandle track = TDGetTrack(form->GetCurrentTimelineDoc(), kTimelineVideoTrack, 0);
  if (TTGetClipCount(track) != 3) {
    shots.Fail("the title did not get the three clips");
    return;
  }
  const EngineHandle middle = TTGetClip(track, 1);
  if (!ClickClip(form, middle)) {
    shots.Fail("no click on the timeline selects the middle clip");
    form->TimelineEvent(kTimelineEventSelected, 0, static_cast<intptr_t>(middle));
  }
  form->acPlayExecute(form->btnPlayer);
  // Half-way through the clip's own span.
  RunFor(static_cast<int>(TCGetLength(middle) * 500));
  form->acPauseExecute(form);
  form->Update();
  RunUntilIdle();
  if (form->PlayState() != 2) shots.Fail("the clip did not play and pause");
  shots.Save(form->Handle(), "edit");

  form->btnFullScreenClick(form->btnFullScreen);
  RunUntilIdle();
  if (!form->FullScreen()) shots.Fail("the player did not go full screen");
  shots.Save(form->FullScreenWindow(), "fullscreen");
  form->btnFullScreenClick(form->btnFullScreen);
  RunUntilIdle();

  form->cbExplorer->SetItemIndex(1);
  form->cbExplorerChange(form->cbExplorer);
  RunUntilIdle();
  if (form->PVEffect->Items()->Count() > 3) {
    form->PVEffect->ClearSelection();
    form->PVEffect->Items()->GetItem(3)->SetSelected(true);
    form->PVEffectClick(form->PVEffect);
  }
  RunFor(900);
  form->Update();
  RunUntilIdle();
  shots.Save(form->Handle(), "effect");
}

}  // namespace

int main(int argc, char** argv) {
  std::string size = "1280x800", out;
  bool demo = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size" && i + 1 < argc) size = argv[++i];
    else if (arg == "--out" && i + 1 < argc) out = argv[++i];
    else if (arg == "--demo") demo = true;
    else return Usage();
  }
  int width = 0, height = 0;
  if (out.empty() || std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
    return Usage();
  std::error_code error;
  fs::create_directories(out, error);

  const fs::path built = fs::path(platform::ProgramFolder());
  tools::ScratchProgram scratch("main-window-shots");
  if (!scratch.Prepare(built)) {
    std::fprintf(stderr, "main-window-shots: cannot make a scratch program folder\n");
    return 1;
  }
  ::setenv("BRANTWELL_HEADLESS_SIZE", size.c_str(), 1);
  // The players' sound goes nowhere.
  ::setenv("BRANTWELL_AUDIO", "null", 1);
  std::string displayError;
  if (!platform::display::StartDisplay(platform::display::Backend::Headless, &displayError)) {
    std::fprintf(stderr, "main-window-shots: %s\n", displayError.c_str());
    return 1;
  }

  Shots shots;
  shots.out = out;
  TStartupSeams seams;
  seams.ProgramFileName = "brantwell";
  seams.MainFormShown = [&](TCustomForm* shown) {
    auto* form = dynamic_cast<TMainForm*>(shown);
    if (!form) {
      shots.Fail("the main window is not the program's");
      return;
    }
    if (demo) ShootDemo(form, shots, scratch.Media());
    for (const Page& page : kPages) {
      // The demonstration has photographed these with their content.
      if (demo && (std::string(page.name) == "edit" || std::string(page.name) == "effect")) continue;
      // With the demonstration's title the menu and preview commands can leave the edit page, so
      // those pages show what they make of it: the designer on its first page, the previewer.
      const std::string name = page.name;
      if (demo && name == "menu") {
        form->acMenuExecute(form);
        RunFor(1000);
      } else if (demo && name == "preview") {
        form->acPreviewExecute(form);
        RunFor(1000);
      } else {
        page.show(form);
      }
      form->Update();
      RunUntilIdle();
      shots.Save(form->Handle(), page.name);
    }
    form->ShowPage(kPageEdit, true);
    RunUntilIdle();
    ShootModal(shots, u"TOptionForm", "options", [form] { form->acOptionsExecute(form); });
    ShootModal(shots, u"TResetPathForm", "reset-path", [form] {
      WideString isoFile;
      ShowResetPath(form, 258, 4500, 2250, isoFile);
    });
    // The demonstration's title goes, so the close asks nothing.
    form->acStopExecute(form);
    for (EngineHandle timeline : form->Timelines()) {
      TDSelectAllClips(GetTimelineDoc(timeline));
      TDDeleteSelectedClips(GetTimelineDoc(timeline));
    }
    form->Close();
  };
  const int exitCode = RunBrantwell(seams);
  platform::display::StopDisplay();
  if (exitCode != 0 || shots.failed > 0 || shots.written == 0) return 1;
  std::printf("main-window-shots: %d pictures in %s\n", shots.written, out.c_str());
  return 0;
}
