#pragma once

// What the job window's tests share: the program's data and engines on the headless display,
// titles made of generated clips on real timelines, message boxes answered from a script and
// recorded, and reading a DVD back with libdvdread.

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "JobTestSupport.h"
#include "ProgramWindowsSetting.h"
#include "engines/DiscTools/DvdVerifier.h"
#include "engines/common/WindowPoster.h"
#include "engines/QM_Language/QM_Language.h"
#include "engines/QM_OutputCtrl/testing/DiscTitles.h"
#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Synthetic.h"
#include "platform/user/FunctionTable.h"
#include "platform/user/WinUser.h"
#include "program/core/Config.h"
#include "program/core/FSXMLPersistent.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/tests/MissingTextFails.h"
#include "program/imaging/GPInit.h"
#include "program/job/ConverterForm.h"
#include "program/skin/FSSkinEngine.h"
#include "program/skin/SkinModule.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"

namespace jobwindow {

namespace fs = std::filesystem;

// ---- message boxes -------------------------------------------------------------------------

struct Box {
  std::string text;
  UINT type = 0;
};

struct Boxes {
  std::vector<Box> shown;
  // Taken in order; when empty the box's first button is pressed, but for the same box the
  // fifth time in a row (that fails the test).
  std::deque<int> answers;
  // Runs while a box is up, before it is answered (as time passes while a user reads it).
  std::function<void(const std::string& text)> whileShown;
};

inline Boxes& MessageBoxes() {
  static Boxes boxes;
  return boxes;
}

// With BRANTWELL_JOB_SHOTS naming a folder, the job window is saved there as `name` (PNG),
// for a developer to look at.
inline void SaveShot(HWND window, const std::string& name) {
  const char* shots = getenv("BRANTWELL_JOB_SHOTS");
  if (!shots || !*shots || !window) return;
  fs::create_directories(shots);
  // What the window shows now, not what it showed at its last paint.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  platform::testing::SaveWindowPng(window, (fs::path(shots) / name).string());
}

inline int ScriptedMessageBox(HWND owner, LPCWSTR text, LPCWSTR, UINT type) {
  Boxes& boxes = MessageBoxes();
  if ((type & MB_ICONMASK) == MB_ICONINFORMATION && (type & 0xF) == MB_OK) SaveShot(owner, "finished.png");
  boxes.shown.push_back({platform::Utf16ToUtf8(text ? text : u""), type});
  if (boxes.whileShown) {
    const auto whileShown = std::exchange(boxes.whileShown, nullptr);
    whileShown(boxes.shown.back().text);
  }
  if (!boxes.answers.empty()) {
    const int answer = boxes.answers.front();
    boxes.answers.pop_front();
    return answer;
  }
  // A user gives up on a question that keeps coming back (a disc that never becomes usable):
  // the fifth time in a row its other button, and the test fails instead of spinning.
  constexpr size_t kGivesUpAfter = 5;
  size_t inARow = 0;
  for (auto box = boxes.shown.rbegin(); box != boxes.shown.rend() && box->text == boxes.shown.back().text; ++box)
    ++inARow;
  const bool givesUp = inARow >= kGivesUpAfter;
  if (givesUp) ADD_FAILURE() << "the box \"" << boxes.shown.back().text << "\" came " << inARow << " times in a row";
  switch (type & 0xF) {
    case MB_YESNO:
      return givesUp ? IDNO : IDYES;
    case MB_RETRYCANCEL:
      return givesUp ? IDCANCEL : IDRETRY;
    default:
      return IDOK;
  }
}

// ---- titles ---------------------------------------------------------------------------------

// A generated clip in the build's fixture folder (made on first use): `seconds` long,
// 320 x 240 at 25 fps with a tone.
inline std::string Clip(const std::string& name, const std::string& source, double seconds) {
  const fs::path path = fs::path(BRANTWELL_TEST_BIN_DIR) / ("jobclip-" + name + ".mp4");
  if (fs::exists(path)) return path.string();
  const fs::path temporary = path.string() + "." + std::to_string(getpid()) + ".tmp.mp4";
  const std::string length = std::to_string(seconds);
  if (jobtest::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                    source + "=size=320x240:rate=25:duration=" + length, "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=48000:duration=" + length, "-ac", "2", "-c:v", "libx264",
                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", temporary.string()}) != 0)
    return {};
  fs::rename(temporary, path);
  return path.string();
}

// Titles on timelines of the timeline engine, as the storyboard keeps them.
class Titles {
 public:
  Titles() {
    static const ATOM atom = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = u"JobTitlesParent";
      return RegisterClassW(&wc);
    }();
    (void)atom;
    m_parent = CreateWindowExW(0, u"JobTitlesParent", u"Titles", WS_POPUP, 0, 0, 400, 120, nullptr, nullptr,
                               nullptr, nullptr);
  }
  ~Titles() {
    for (EngineHandle timeline : m_timelines) DestroyTimeline(timeline);
    if (IsWindow(m_parent)) DestroyWindow(m_parent);
  }
  // A new title of the files (each `seconds` long), a cross-fade of `transition` seconds
  // after each clip but the last.
  EngineHandle Add(const std::vector<std::string>& files, double seconds, double transition = 0.0) {
    const RECT rect{0, 0, 400, 120};
    const EngineHandle timeline = CreateTimeline(m_parent, &rect, nullptr, 0);
    m_timelines.push_back(timeline);
    const EngineHandle track = TDGetTrack(GetTimelineDoc(timeline), kTimelineVideoTrack, 0);
    for (size_t i = 0; i < files.size(); ++i) {
      const EngineHandle clip = TCCreate(kTimelineVideoClip);
      TCSetFileName(clip, platform::Utf8ToUtf16(files[i]).c_str());
      TCSetPhysicalBegin(clip, 0.0);
      TCSetPhysicalLength(clip, seconds);
      TTInsertClipIndex(track, clip, -1);
      if (transition > 0.0 && i + 1 < files.size()) TTSetClipTailTransID(track, clip, u"CrossFade", transition);
      TCRelease(clip);
    }
    return timeline;
  }
  std::vector<uintptr_t> Handles() const { return {m_timelines.begin(), m_timelines.end()}; }
  double Length(size_t index) const { return TDGetLength(GetTimelineDoc(m_timelines.at(index))); }

 private:
  HWND m_parent = nullptr;
  std::vector<EngineHandle> m_timelines;
};

// Reading a DVD back.
using outputctrl::testing::TitleSeconds;
using outputctrl::testing::VolumeLabel;

// ---- the fixture ------------------------------------------------------------------------------

class JobWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::path(BRANTWELL_TEST_BIN_DIR) /
             ("jobwindow-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder / "temp");
    ASSERT_NO_FATAL_FAILURE(programWindows.Start(folder));
    BindStartupEngines();
    // The engines report to the job window by posting, as the program's start-up sets up.
    engines::SetWindowPoster(&platform::PostMessageForEngines);
    savedBoxes = platform::UserFunctions();
    platform::UserFunctions().MessageBoxW = ScriptedMessageBox;
    MessageBoxes() = {};
    JobTimings() = TJobTimings{};
    JobTimings().DiscRetryPauseMs = 50;
  }
  void TearDown() override {
    platform::UserFunctions() = savedBoxes;
    engines::SetWindowPoster(nullptr);
    platform::testing::RunUntilIdle();
    programWindows.Stop();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // A record for the target, working below folder/temp.
  TBurnInfo Info(TOutputType type) const {
    TBurnInfo info;
    info.TempPath = UTF8ToWide((folder / "temp").string() + "/");
    info.OutputType = type;
    info.VolumeLabel = u"HOLIDAY";
    info.TVStandard = 0;
    info.Aspect = 1;
    info.VideoBitrate = 4000;
    info.MaxBitrate = 4800;
    info.DVDFolder = UTF8ToWide((folder / "dvd").string());
    info.ISOPath = UTF8ToWide((folder / "holiday.iso").string());
    info.Drive = u"D:";
    return info;
  }

  // Runs one job to its end (modally); every progress value reaches `progress`; `afterShow`
  // sees the window once it has closed.
  TJobOutcome RunJob(const TBurnInfo& info, const std::vector<uintptr_t>& titles, int copies = 1,
                     std::function<void(TConverterForm&, TJobStage, int)> progress = {},
                     std::function<void(TConverterForm&)> beforeShow = {},
                     std::function<void(TConverterForm&)> afterShow = {}) {
    std::unique_ptr<TConverterForm> form(TConverterForm::CreateJob(nullptr, info, copies, 100000000, titles));
    TConverterForm* job = form.get();
    if (progress) job->OnStageProgress = [job, progress](TJobStage stage, int percent) { progress(*job, stage, percent); };
    if (beforeShow) beforeShow(*job);
    form->ShowModal();
    EXPECT_TRUE(form->Closed);
    if (afterShow) afterShow(*form);
    jobFolder = WideToUTF8(form->JobFolder());
    endText = WideToUTF8(form->EndText());
    return form->Outcome();
  }

  // The texts of the boxes shown, in order.
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const Box& box : MessageBoxes().shown) texts.push_back(box.text);
    return texts;
  }
  static std::string Text(const char16_t* key) { return WideToUTF8(LanguageText(key)); }
  static bool Shown(const std::string& text) {
    for (const Box& box : MessageBoxes().shown)
      if (box.text.find(text) != std::string::npos) return true;
    return false;
  }

  fs::path folder;
  std::string jobFolder, endText;
  ProgramWindowsSetting programWindows;
  platform::UserFunctionTable savedBoxes;
};

}  // namespace jobwindow
