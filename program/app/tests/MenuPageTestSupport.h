// What the menu and preview pages' tests share: generated media (clips, tones, a picture), a
// main window with titles of one clip each, and a helper that answers the program's open
// dialogs, message boxes and error lists as they show, keeping what they said.

#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/testing/Synthetic.h"
#include "platform/user/WinUser.h"
#include "program/app/ErrorInfo.h"
#include "program/app/MainForm.h"
#include "program/app/dialogs/FileDialogForm.h"
#include "program/app/dialogs/MessageBoxForm.h"
#include "program/app/tests/PlayerTestSupport.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/Menu.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"

namespace menu_test {

namespace fs = std::filesystem;

// The media every test of the pages uses, made once per test program.
class MenuMedia {
 public:
  MenuMedia() {
    m_path = fs::temp_directory_path() / ("brantwell-menu-media-" + std::to_string(getpid()));
    fs::create_directories(m_path);
    using player_test::RunProgram;
    m_ok = player_test::MakeColourClip(Clip(0), "red", 2.0) && player_test::MakeColourClip(Clip(1), "green", 2.0) &&
           player_test::MakeColourClip(Clip(2), "blue", 2.0) && player_test::MakeTone(Tone(2), 2.0) &&
           player_test::MakeTone(Tone(3), 3.0) &&
           // 15 minutes of sound, small: 8 kHz, one channel.
           RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                       "sine=frequency=300:sample_rate=8000:duration=900", "-ac", "1", LongTone().string()}) == 0 &&
           RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                       "color=c=white:size=160x120:rate=25:duration=1", "-c:v", "mpeg4", Silent().string()}) == 0 &&
           RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                       "color=c=magenta:size=320x240", "-frames:v", "1", Picture().string()}) == 0;
    std::ofstream(Flash()) << "FWS";
  }
  ~MenuMedia() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  bool Ok() const { return m_ok; }
  fs::path Folder() const { return m_path; }
  fs::path Clip(int i) const { return m_path / ("clip" + std::to_string(i) + ".mp4"); }
  fs::path Tone(int seconds) const { return m_path / ("tone" + std::to_string(seconds) + ".wav"); }
  fs::path LongTone() const { return m_path / "long.wav"; }
  fs::path Silent() const { return m_path / "silent.mp4"; }
  fs::path Picture() const { return m_path / "picture.png"; }
  fs::path Flash() const { return m_path / "movie.swf"; }

 private:
  fs::path m_path;
  bool m_ok = false;
};

// Answers what the program shows, in order: each open dialog takes the next file of the
// queue (an empty path cancels), each message box and error list is recorded and closed.
class Answers {
 public:
  explicit Answers(std::deque<fs::path> files = {}) {
    s_files = std::move(files);
    s_seen.clear();
    s_last = nullptr;
    m_timer = SetTimer(nullptr, 0, 20, &Answers::Tick);
  }
  ~Answers() { KillTimer(nullptr, m_timer); }
  Answers(const Answers&) = delete;
  Answers& operator=(const Answers&) = delete;
  void Files(std::deque<fs::path> files) { s_files = std::move(files); }
  // What showed since the last call: message texts, "error list: N" for error lists.
  std::vector<std::string> Seen() {
    std::vector<std::string> seen = std::move(s_seen);
    s_seen.clear();
    return seen;
  }

 private:
  static void Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (auto* dialog = dynamic_cast<TFileDialogForm*>(Screen->ActiveForm())) {
      if (dialog->Handle() == s_last) return;
      s_last = dialog->Handle();
      const fs::path file = s_files.empty() ? fs::path() : s_files.front();
      if (!s_files.empty()) s_files.pop_front();
      if (file.empty()) {
        PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
        return;
      }
      dialog->Navigate(UTF8ToWide(file.parent_path().string()));
      dialog->edtName->SetText(file.filename().string());
      dialog->btnOK->Click();
      return;
    }
    if (auto* list = dynamic_cast<TErrorInfoForm*>(Screen->ActiveForm())) {
      if (list->Handle() == s_last) return;
      s_last = list->Handle();
      s_seen.push_back("error list: " + std::to_string(list->lbErrorInfo->Lines()->Count()));
      list->btnOK->Click();
      return;
    }
    HWND box = FindWindowW(u"#32770", nullptr);
    if (!box || !IsWindowVisible(box) || box == s_last) return;
    s_last = box;
    auto* form = dynamic_cast<TMessageBoxForm*>(TWinControl::FindControl(box));
    s_seen.push_back(form ? AnsiString(form->lblText->Caption()) : "?");
    platform::testing::KeyPress(VK_RETURN);
  }
  static inline std::deque<fs::path> s_files;
  static inline std::vector<std::string> s_seen;
  static inline HWND s_last = nullptr;
  UINT_PTR m_timer = 0;
};

// The main window with `titles` titles of one 2-second clip each.
class MenuPagesTest : public player_test::PlayerWindowTest {
 protected:
  static void SetUpTestSuite() { s_media = new MenuMedia(); }
  static void TearDownTestSuite() {
    delete s_media;
    s_media = nullptr;
  }
  void SetUp() override {
    PlayerWindowTest::SetUp();
    ASSERT_TRUE(s_media->Ok()) << "ffmpeg could not make the test media";
  }
  static void MakeTitles(TMainForm* form, int titles) {
    TTreeNode* root = form->tvStoryBoard->Items()->GetFirstNode();
    for (int i = 0; i < titles; ++i) {
      if (i > 0) form->acAddSlideExecute(form);
      form->tvStoryBoard->SetSelected(root->Item(i));
      player_test::AddFileClip(form, s_media->Clip(i % 3), 2.0);
    }
    form->tvStoryBoard->SetSelected(root->Item(0));
    ASSERT_EQ(form->Timelines().size(), static_cast<size_t>(titles));
  }
  static HWND DesignerWindow(TMainForm* form) { return GetWindow(form->pnlMenu->Handle(), GW_CHILD); }
  static WideString Text(TFSEdit* edit) { return UTF8ToWide(edit->Text()); }
  static MenuMedia* s_media;
};

inline MenuMedia* MenuPagesTest::s_media = nullptr;

}  // namespace menu_test
