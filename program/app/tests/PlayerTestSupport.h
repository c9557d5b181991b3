// What the player panel's and the effect page's tests share: the main window made by the real
// start-up on the headless display, clips generated with ffmpeg, clips put into the first title
// through the timeline engine, and message boxes answered as they show.

#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engines/QM_Timeline/TimelineApi.h"
#include "engines/media/testing/MediaFixtures.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Synthetic.h"
#include "program/app/MainForm.h"
#include "program/app/dialogs/MessageBoxForm.h"
#include "program/app/tests/MainWindowTest.h"

extern char** environ;

namespace player_test {

namespace fs = std::filesystem;

using engines::media::testing::RunProgram;

// A 320 x 240 clip of one colour with a tone, `seconds` long.
inline bool MakeColourClip(const fs::path& path, const std::string& colour, double seconds) {
  const std::string duration = std::to_string(seconds);
  return RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                     "color=c=" + colour + ":size=320x240:rate=25:duration=" + duration, "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=48000:duration=" + duration, "-c:v", "mpeg4", "-q:v", "2",
                     "-c:a", "aac", "-shortest", path.string()}) == 0 &&
         fs::exists(path);
}

// A tone of `seconds` as a WAV file.
inline bool MakeTone(const fs::path& path, double seconds) {
  return RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds), path.string()}) == 0 &&
         fs::exists(path);
}

// Appends a clip of the file to the current title; the clip's handle.
inline EngineHandle AddFileClip(TMainForm* form, const fs::path& file, double seconds) {
  const EngineHandle doc = form->GetCurrentTimelineDoc();
  const EngineHandle track = TDGetTrack(doc, kTimelineVideoTrack, 0);
  const EngineHandle clip = TCCreate(kTimelineVideoClip);
  TCSetFileName(clip, platform::Utf8ToUtf16(file.string()).c_str());
  TCSetPhysicalBegin(clip, 0.0);
  TCSetPhysicalLength(clip, seconds);
  TCSetClipVideoWidth(clip, 320);
  TCSetClipVideoHeight(clip, 240);
  TTInsertClipIndex(track, clip, -1);
  UpdateTimeline(form->Timelines().at(static_cast<size_t>(form->CurrentTitle())));
  return clip;
}

// The visible skinned message box or error list, or null.
inline HWND MessageBoxWindow() {
  for (const char16_t* cls : {u"#32770", u"TErrorInfoForm"}) {
    HWND box = FindWindowW(cls, nullptr);
    if (box && IsWindowVisible(box)) return box;
  }
  return nullptr;
}

// Counts the message boxes and error lists that show while it lives and closes each.
class BoxCounter {
 public:
  BoxCounter() {
    s_shown = 0;
    s_last = nullptr;
    s_lastText.clear();
    m_timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
      HWND box = MessageBoxWindow();
      if (!box || box == s_last) return;
      s_last = box;
      ++s_shown;
      auto* form = dynamic_cast<TMessageBoxForm*>(TWinControl::FindControl(box));
      s_lastText = form ? AnsiString(form->lblText->Caption()) : AnsiString();
      PostMessageW(box, WM_CLOSE, 0, 0);
    });
  }
  ~BoxCounter() { KillTimer(nullptr, m_timer); }
  BoxCounter(const BoxCounter&) = delete;
  BoxCounter& operator=(const BoxCounter&) = delete;
  int Shown() const { return s_shown; }
  // The text of the last message box (empty for an error list).
  const std::string& LastText() const { return s_lastText; }

 private:
  static inline int s_shown = 0;
  static inline HWND s_last = nullptr;
  static inline std::string s_lastText;
  UINT_PTR m_timer = 0;
};

// The main window through the real start-up, against the engines of a program folder of the
// test's own; sound goes to the null sink.
class PlayerWindowTest : public app_test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    m_env.emplace_back(std::make_unique<app_test::ScopedEnv>("BRANTWELL_AUDIO", "null"));
  }
  // The titles are emptied, so the close asks nothing about saving them.
  void BeforeClose(TMainForm* main) override {
    for (EngineHandle timeline : main->Timelines()) {
      TDSelectAllClips(GetTimelineDoc(timeline));
      TDDeleteSelectedClips(GetTimelineDoc(timeline));
    }
  }
};

}  // namespace player_test
