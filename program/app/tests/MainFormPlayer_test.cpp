// The player panel on the headless display with the real engines and generated clips: what
// plays for each play target, pause, resume, stop and the end of playback, seeking with the
// position bar on the manual clock, snapshots and their names, the snapshot folder, files to
// play sent as messages, and full screen.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engines/QMPlayer/PlayerApi.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/ReadOnlyFolder.h"
#include "platform/testing/Synthetic.h"
#include "platform/user/WinUser.h"
#include "program/app/tests/LibrarySource.h"
#include "program/app/tests/PlayerTestSupport.h"
#include "program/core/Config.h"
#include "program/engine/LanguageEngine.h"
#include "program/controls/FSPhotoView.h"
#include "program/engine/VideoLibrary.h"
#include "program/engine/VideoPlayer.h"
#include "vcl/Application.h"

// The panel's private selection, set as the storyboard's and the library's handlers set it.
struct PlayerPanelTestAccess {
  static void Select(TMainForm* form, uint8_t source, EngineHandle clip = 0, EngineHandle transition = 0) {
    form->FPlaySource = source;
    form->FSelectedClip = clip;
    form->FSelectedTrans = transition;
  }
  static bool Seeking(TMainForm* form) { return form->FSeeking; }
  static bool PositionTimerOn(TMainForm* form) { return form->FPositionTimerOn; }
  static void SetPlayLength(TMainForm* form, double seconds) { form->FPlayLength = seconds; }
};

namespace {

namespace fs = std::filesystem;
using platform::testing::AdvanceClock;
using platform::testing::RunUntil;
using platform::testing::RunUntilIdle;
using player_test::AddFileClip;
using player_test::BoxCounter;

// A read-only folder of the superuser's is a read-only mount, in a mount namespace of this
// process's own, made before any thread starts.
const std::string g_snapshotMounts = platform::testing::PrivateMountNamespace();
using Access = PlayerPanelTestAccess;

constexpr uint8_t kPlaying = 1, kPaused = 2, kStopped = 4;

// The clips every test plays: red for 2 s, blue for 0.9 s, and a tone.
class MediaFolder {
 public:
  MediaFolder() {
    m_path = fs::temp_directory_path() / ("brantwell-player-media-" + std::to_string(getpid()));
    fs::create_directories(m_path);
    m_ok = player_test::MakeColourClip(Red(), "red", 2.0) && player_test::MakeColourClip(Blue(), "blue", 0.9) &&
           player_test::MakeTone(Tone(), 1.0) && MakeRamp();
  }
  ~MediaFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  bool Ok() const { return m_ok; }
  fs::path Red() const { return m_path / "red clip.mp4"; }
  fs::path Blue() const { return m_path / "blue.mp4"; }
  fs::path Tone() const { return m_path / "tone.wav"; }
  // 2 s of grey, each of its 25 pictures a second four levels brighter than the one before.
  fs::path Ramp() const { return m_path / "ramp.mp4"; }

 private:
  bool MakeRamp() const {
    return engines::media::testing::RunProgram(
               {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                "nullsrc=size=320x240:rate=25:duration=2,geq=lum='16+4*N':cb=128:cr=128", "-c:v", "mpeg4", "-q:v",
                "1", Ramp().string()}) == 0 &&
           fs::exists(Ramp());
  }

  fs::path m_path;
  bool m_ok = false;
};

class PlayerPanel : public player_test::PlayerWindowTest {
 protected:
  static void SetUpTestSuite() { s_media = new MediaFolder(); }
  static void TearDownTestSuite() {
    delete s_media;
    s_media = nullptr;
  }
  void SetUp() override {
    PlayerWindowTest::SetUp();
    ASSERT_TRUE(s_media->Ok()) << "ffmpeg could not make the test clips";
  }
  static MediaFolder* s_media;
};

MediaFolder* PlayerPanel::s_media = nullptr;

// Waits for the first progress message of a playback (it starts the position timer).
bool WaitUntilPlaying(TMainForm* form) {
  return RunUntil([form] { return Access::PositionTimerOn(form); }, 10000);
}

// Puts the file into the library and double-clicks its item, as the user plays a source.
void PlayLibrarySource(TMainForm* form, const fs::path& file) {
  if (!fs::exists(file)) {
    // A source imported earlier whose file went since: the library keeps what it knew.
    const int index = form->VideoLibrary()->GetCount();
    form->VideoLibrary()->SetFileName(platform::Utf8ToUtf16(file.string()));
    form->VideoLibrary()->InsertItem();
    TVideoInfo info{};
    info.frame_rate = 25;
    info.total_frames = 25;
    form->VideoLibrary()->SetVideoInfo(info);
    form->pvTessaly->PhotoItems()->AddFile(file.filename().string(), u"");
    ASSERT_EQ(form->pvTessaly->PhotoItems()->Count(), index + 1);
  } else {
    app_test::AddToLibrary(form, file.string());
  }
  form->ShowSourceView(true);
  form->pvTessaly->SetVisible(true);
  ASSERT_TRUE(RunUntilIdle());
  TFSListItem* item = form->pvTessaly->PhotoItems()->GetItem(form->pvTessaly->PhotoItems()->Count() - 1);
  const TRect box = item->DisplayRect(drIcon);
  platform::testing::DoubleClick(
      platform::testing::ScreenPoint(form->pvTessaly->Handle(), (box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2));
  ASSERT_TRUE(RunUntilIdle());
}

// The colour in the middle of a 24- or 32-bit BMP file, as 0xRRGGBB; -1 when unreadable.
long CentrePixel(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return -1;
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
           uint32_t(uint8_t(bytes[at + 3])) << 24;
  };
  const uint32_t offset = u32(10);
  const int width = int32_t(u32(18)), height = std::abs(int32_t(u32(22)));
  const int bytesPerPixel = (uint8_t(bytes[28]) | uint8_t(bytes[29]) << 8) / 8;
  if (bytesPerPixel < 3) return -1;
  const size_t stride = (size_t(width) * bytesPerPixel + 3) / 4 * 4;
  const size_t at = offset + size_t(height / 2) * stride + size_t(width / 2) * bytesPerPixel;
  if (at + 3 > bytes.size()) return -1;
  return long(uint8_t(bytes[at + 2])) << 16 | long(uint8_t(bytes[at + 1])) << 8 | long(uint8_t(bytes[at]));
}

bool IsRed(long rgb) { return rgb >= 0 && (rgb >> 16) > 180 && ((rgb >> 8) & 0xFF) < 80 && (rgb & 0xFF) < 80; }
bool IsBlue(long rgb) { return rgb >= 0 && (rgb >> 16) < 80 && ((rgb >> 8) & 0xFF) < 80 && (rgb & 0xFF) > 180; }

TEST_F(PlayerPanel, AClipPlaysItsOwnSpanOfTheTitle) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddFileClip(form, s_media->Red(), 2.0);
              const EngineHandle blue = AddFileClip(form, s_media->Blue(), 0.9);
              ASSERT_GT(TCGetBeginTime(blue), 1.5);
              AppConfig.WriteString(u"System", u"SnapshotPath", platform::Utf8ToUtf16((m_root / "shots").string()));
              AppConfig.WriteString(u"System", u"SnapshotFormat", u"BMP");
              form->lblSlideInfo->SetCaption(u"blue.mp4");
              Access::Select(form, 2, blue);
              form->acPlayExecute(form->btnPlayer);
              EXPECT_EQ(form->PlayState(), kPlaying);
              EXPECT_FALSE(form->btnPlayer->Visible());
              EXPECT_TRUE(form->btnPause->Visible());
              // Shorter than a second: the bar still has a second to move over.
              EXPECT_EQ(form->VCTrack->Max(), 1);
              EXPECT_EQ(form->lblPlaytimeinfo->Caption(), u"00:00:00 / 00:00:01");
              ASSERT_TRUE(WaitUntilPlaying(form));
              form->acPauseExecute(form);
              // The picture playing is the second clip's, not the title's first.
              form->btnCaptureClick(form->btnCapture);
              const long colour = CentrePixel(m_root / "shots" / "blue.bmp");
              EXPECT_TRUE(IsBlue(colour)) << std::hex << colour;
              // Its span ends the playback by itself.
              form->acResumeExecute(form);
              EXPECT_TRUE(RunUntil([form] { return form->PlayState() == kStopped; }, 10000));
              EXPECT_TRUE(form->btnPlayer->Visible());
              EXPECT_FALSE(form->btnCapture->Enabled());
              EXPECT_EQ(form->lblPlaytimeinfo->Caption(), u"00:00:00 / 00:00:00");
            }),
            0);
}

// The time label rounds the position and the length to the nearest second as Pascal's Round
// does: a half goes to the even second.
TEST_F(PlayerPanel, TheTimeLabelRoundsHalvesToTheEvenSecond) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              const struct {
                double position, length;
                const char16_t* shown;
              } cases[] = {{2.5, 10.5, u"00:00:02 / 00:00:10"},
                           {3.5, 11.5, u"00:00:04 / 00:00:12"},
                           {2.49, 10.51, u"00:00:02 / 00:00:11"},
                           {0.5, 0.4, u"00:00:00 / 00:00:00"},
                           {-1.0, 3599.5, u"00:00:00 / 01:00:00"}};
              for (const auto& c : cases) {
                Access::SetPlayLength(form, c.length);
                form->UpdatePlayTimeLabel(c.position);
                EXPECT_EQ(form->lblPlaytimeinfo->Caption(), c.shown) << c.position << " of " << c.length;
              }
            }),
            0);
}

// A library source plays from the view's own double click, and a double click on its picture
// goes full screen as it does for a title.
TEST_F(PlayerPanel, ALibrarySourcePlaysFromItsDoubleClickAndItsPictureGoesFullScreen) {
  const fs::path gone = m_root / "gone.mp4";
  ASSERT_TRUE(player_test::MakeColourClip(gone, "green", 1.0));
  ASSERT_EQ(Run([&](TMainForm* form) {
              AppConfig.WriteString(u"System", u"SnapshotPath", platform::Utf8ToUtf16((m_root / "shots").string()));
              AppConfig.WriteString(u"System", u"SnapshotFormat", u"BMP");
              PlayLibrarySource(form, s_media->Red());
              EXPECT_EQ(form->PlayState(), kPlaying);
              EXPECT_EQ(form->PlaySource(), 1);
              EXPECT_EQ(form->VCTrack->Max(), 2);
              EXPECT_TRUE(form->btnPause->Visible());
              EXPECT_TRUE(form->btnFullScreen->Enabled());
              ASSERT_TRUE(WaitUntilPlaying(form));
              form->acPauseExecute(form);
              // The snapshot is named after the source without its extension.
              form->btnCaptureClick(form->btnCapture);
              EXPECT_TRUE(IsRed(CentrePixel(m_root / "shots" / "red clip.bmp")));

              platform::testing::DoubleClick(platform::testing::ScreenPoint(form->pnlVideoPlayer->Handle(), 40, 40));
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_TRUE(form->FullScreen());
              platform::testing::DoubleClick(
                  POINT{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2});
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_FALSE(form->FullScreen());

              // A source whose file is gone is named and nothing plays (choosing it stopped the
              // panel).
              BoxCounter boxes;
              fs::remove(gone);
              PlayLibrarySource(form, gone);
              EXPECT_TRUE(RunUntil([&] { return boxes.Shown() == 1; }));
              EXPECT_EQ(form->PlayState(), kStopped);
            }),
            0);
}

TEST_F(PlayerPanel, PauseResumeStopAndTheEndMessage) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddFileClip(form, s_media->Red(), 2.0);
              Access::Select(form, 4);
              form->acPlayExecute(form->btnPlayer);
              ASSERT_EQ(form->PlayState(), kPlaying);
              EXPECT_EQ(form->PlaySource(), 4);
              EXPECT_EQ(form->lblSlideInfo->Caption(), u"Titleset1");
              EXPECT_EQ(form->VCTrack->Max(), 2);
              ASSERT_TRUE(WaitUntilPlaying(form));

              struct Step {
                const char* what;
                std::function<void()> act;
                uint8_t state;
                bool playVisible;
              };
              const Step steps[] = {
                  {"pause", [&] { form->acPauseExecute(form); }, kPaused, true},
                  {"pause again", [&] { form->acPauseExecute(form); }, kPaused, true},
                  {"play resumes", [&] { form->acPlayExecute(form->btnPlayer); }, kPlaying, false},
                  {"resume while playing", [&] { form->acResumeExecute(form); }, kPlaying, false},
                  {"pause", [&] { form->acPauseExecute(form); }, kPaused, true},
                  {"resume", [&] { form->acResumeExecute(form); }, kPlaying, false},
                  {"stop", [&] { form->acStopExecute(form); }, kStopped, true},
                  {"resume after stop", [&] { form->acResumeExecute(form); }, kStopped, true},
                  {"play again", [&] { form->acPlayExecute(form->btnPlayer); }, kPlaying, false},
                  {"end of playback", [&] { SendMessageW(form->Handle(), WM_PLAYER_NOTIFY, kPlayerNotifyEnd, 0); },
                   kStopped, true},
              };
              for (const Step& step : steps) {
                step.act();
                EXPECT_EQ(form->PlayState(), step.state) << step.what;
                EXPECT_EQ(form->btnPlayer->Visible(), step.playVisible) << step.what;
                EXPECT_EQ(form->btnPause->Visible(), !step.playVisible) << step.what;
              }
              EXPECT_FALSE(form->btnStop->Enabled());
              EXPECT_EQ(form->VCTrack->Position(), 0);
              EXPECT_EQ(form->btnMenuPlay->Tag(), 2);
              EXPECT_EQ(form->lblMenuTime->Caption(), u"00:00:00 / 00:00:00");
              // Nothing is posted after a stop: the panel stays stopped.
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->PlayState(), kStopped);
            }),
            0);
}

TEST_F(PlayerPanel, WhatCannotPlayIsNamedAndNothingPlays) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              BoxCounter boxes;
              struct Case {
                const char* what;
                std::function<void()> act;
                int boxes;
              };
              const fs::path gone = m_root / "gone.mp4";
              ASSERT_TRUE(player_test::MakeColourClip(gone, "green", 1.0));
              const Case cases[] = {
                  // Nothing selected.
                  {"no target", [&] { Access::Select(form, 0); form->acPlayExecute(form->btnPlayer); }, 1},
                  // An empty title.
                  {"empty title", [&] { Access::Select(form, 4); form->acPlayExecute(form->btnPlayer); }, 1},
                  // A clip whose file is gone.
                  {"missing clip file",
                   [&] {
                     const EngineHandle clip = AddFileClip(form, gone, 1.0);
                     fs::remove(gone);
                     Access::Select(form, 2, clip);
                     form->acPlayExecute(form->btnPlayer);
                   },
                   1},
                  // A title holding it: the error list names it.
                  {"title with a missing file", [&] { Access::Select(form, 4); form->acPlayExecute(form->btnPlayer); }, 1},
              };
              for (const Case& c : cases) {
                const int before = boxes.Shown();
                c.act();
                ASSERT_TRUE(RunUntil([&] { return boxes.Shown() >= before + c.boxes && !player_test::MessageBoxWindow(); },
                                     10000) ||
                            c.boxes == 0)
                    << c.what;
                EXPECT_NE(form->PlayState(), kPlaying) << c.what;
              }
            }),
            0);
}

TEST_F(PlayerPanel, SeekingWhilePausedStaysPausedAndWhilePlayingResumesAfterHalfASecond) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddFileClip(form, s_media->Red(), 2.0);
              // Nothing plays: the bar takes no seek and goes back.
              form->VCTrackTrackButtonDown(form->VCTrack);
              EXPECT_FALSE(Access::Seeking(form));
              form->VCTrack->SetPosition(1);
              form->VCTrackChange(form->VCTrack);
              EXPECT_EQ(form->VCTrack->Position(), 0);

              Access::Select(form, 4);
              form->acPlayExecute(form->btnPlayer);
              ASSERT_TRUE(WaitUntilPlaying(form));
              platform::testing::UseManualClock(true);

              // Paused: a seek moves the picture and the label, and stays paused.
              form->acPauseExecute(form);
              form->VCTrackTrackButtonDown(form->VCTrack);
              EXPECT_TRUE(Access::Seeking(form));
              form->VCTrack->SetPosition(1);
              EXPECT_EQ(form->lblPlaytimeinfo->Caption(), u"00:00:01 / 00:00:02");
              EXPECT_NEAR(VPGetPlayedTime(form->VideoPlayer()->Player()), 1.0, 0.05);
              form->VCTrackChange(form->VCTrack);
              AdvanceClock(1000);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->PlayState(), kPaused);

              // Playing: the press pauses, the release resumes 500 ms later, not before.
              form->acResumeExecute(form);
              form->VCTrackTrackButtonDown(form->VCTrack);
              EXPECT_EQ(form->PlayState(), kPaused);
              form->VCTrack->SetPosition(0);
              form->VCTrackChange(form->VCTrack);
              AdvanceClock(450);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->PlayState(), kPaused);
              AdvanceClock(60);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->PlayState(), kPlaying);
              EXPECT_FALSE(form->btnPlayer->Visible());

              // A stop while the resume waits cancels it.
              form->VCTrackTrackButtonDown(form->VCTrack);
              form->VCTrackChange(form->VCTrack);
              form->acStopExecute(form);
              AdvanceClock(600);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->PlayState(), kStopped);
              platform::testing::UseManualClock(false);
            }),
            0);
}

TEST_F(PlayerPanel, SnapshotsAreNumberedAcrossBothKinds) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              const fs::path shots = m_root / "shots";
              AppConfig.WriteString(u"System", u"SnapshotPath", platform::Utf8ToUtf16(shots.string()));
              AddFileClip(form, s_media->Red(), 2.0);
              form->lblSlideInfo->SetCaption(u"Titleset1: red clip.mp4");
              Access::Select(form, 2, TTGetClip(TDGetTrack(form->GetCurrentTimelineDoc(), 1, 0), 0));
              form->acPlayExecute(form->btnPlayer);
              ASSERT_TRUE(WaitUntilPlaying(form));
              form->acPauseExecute(form);

              struct Case {
                const char16_t* format;
                const char* expected;
              };
              // The title's prefix and the extension leave the caption; a name with either
              // extension taken is numbered.
              const Case cases[] = {{u"", "red clip.jpg"},       {u"BMP", "red clip_2.bmp"}, {u"jpg", "red clip_3.jpg"},
                                    {u"JPG", "red clip_4.jpg"},  {u"png", "red clip_5.bmp"}};
              for (const Case& c : cases) {
                AppConfig.WriteString(u"System", u"SnapshotFormat", c.format);
                form->btnCaptureClick(form->btnCapture);
                EXPECT_TRUE(fs::exists(shots / c.expected)) << c.expected;
              }
              EXPECT_TRUE(IsRed(CentrePixel(shots / "red clip_2.bmp")));
              // A name free in one kind but taken in the other is numbered too.
              WideString name;
              AppConfig.WriteString(u"System", u"SnapshotFormat", u"bmp");
              std::ofstream(shots / "other.jpg") << "x";
              EXPECT_TRUE(form->TakeSnapshot(u"other", form->VideoPlayer()->VideoProcessor(), true, name));
              EXPECT_EQ(platform::Utf16ToUtf8(name), (shots / "other_2.bmp").string());
              // Stopped: no snapshot.
              form->acStopExecute(form);
              const auto count = std::distance(fs::directory_iterator(shots), fs::directory_iterator());
              form->btnCaptureClick(form->btnCapture);
              EXPECT_EQ(std::distance(fs::directory_iterator(shots), fs::directory_iterator()), count);
              // A processor that has no picture: the user is told, nothing is named.
              BoxCounter boxes;
              EXPECT_FALSE(form->TakeSnapshot(u"none", 0, true, name));
              EXPECT_TRUE(name.empty());
              EXPECT_EQ(boxes.Shown(), 1);
              EXPECT_EQ(boxes.LastText(), platform::Utf16ToUtf8(LanguageText(u"INF_SnapShot_Failed")));

              // A snapshot folder that cannot be made, or that takes no file: the box names the
              // folder and why, and nothing is named.
              std::ofstream(m_root / "a file") << "x";
              platform::testing::ReadOnlyFolder readOnly(m_root / "read-only");
              struct Folder {
                fs::path path;
                std::string why;
              };
              std::vector<Folder> folders = {{m_root / "a file" / "shots", "\"" + (m_root / "a file").string() + "\" is not a folder"}};
              if (readOnly.WhyNot().empty())
                folders.push_back({readOnly.Path(), readOnly.How() == "its permission bits" ? "this user may not write in it"
                                                                                              : "the disk that holds it is read-only"});
              else
                std::cout << "the read-only folder is skipped: " << readOnly.WhyNot() << "\n";
              form->acPlayExecute(form->btnPlayer);
              ASSERT_TRUE(WaitUntilPlaying(form));
              form->acPauseExecute(form);
              for (const Folder& folder : folders) {
                SCOPED_TRACE(folder.path.string());
                AppConfig.WriteString(u"System", u"SnapshotPath", platform::Utf8ToUtf16(folder.path.string()));
                const int before = boxes.Shown();
                EXPECT_FALSE(form->TakeSnapshot(u"other", form->VideoPlayer()->VideoProcessor(), true, name));
                EXPECT_TRUE(name.empty());
                ASSERT_TRUE(RunUntil([&] { return boxes.Shown() > before; }, 5000));
                EXPECT_NE(boxes.LastText().find(folder.path.string()), std::string::npos) << boxes.LastText();
                EXPECT_NE(boxes.LastText().find(folder.why), std::string::npos) << boxes.LastText();
              }
              form->acStopExecute(form);
            }),
            0);
}

// Paused, the snapshot is the picture the player shows, not one the player has read ahead:
// for a library source (the player reads its processor) and for a title (the player reads
// the title's track itself). The ramp's brightness tells which picture was saved.
TEST_F(PlayerPanel, ASnapshotIsThePictureOnScreen) {
  for (const bool title : {false, true}) {
    SCOPED_TRACE(title ? "title" : "library source");
    ASSERT_EQ(Run([&](TMainForm* form) {
                const fs::path shots = m_root / (title ? "title-shots" : "source-shots");
                AppConfig.WriteString(u"System", u"SnapshotPath", platform::Utf8ToUtf16(shots.string()));
                AppConfig.WriteString(u"System", u"SnapshotFormat", u"BMP");
                form->lblSlideInfo->SetCaption(u"ramp.mp4");
                if (title) {
                  AddFileClip(form, s_media->Ramp(), 2.0);
                  Access::Select(form, 4);
                  form->acPlayExecute(form->btnPlayer);
                } else {
                  PlayLibrarySource(form, s_media->Ramp());
                }
                ASSERT_TRUE(WaitUntilPlaying(form));
                const EngineHandle player = form->VideoPlayer()->Player();
                ASSERT_TRUE(RunUntil([&] { return VPGetPlayedTime(player) > 0.6; }));
                form->acPauseExecute(form);
                // The picture due when the clock stopped has been shown.
                RunUntil([] { return false; }, 200);
                const double played = VPGetPlayedTime(player);
                form->btnCaptureClick(form->btnCapture);
                fs::path saved;
                for (const auto& entry : fs::directory_iterator(shots)) saved = entry.path();
                const long colour = CentrePixel(saved);
                ASSERT_GE(colour, 0) << saved;
                // Grey 16 + 4n of limited range is 4n * 255 / 219 in the saved picture. Never
                // ahead of the clock (a picture read ahead is); a busy machine may have shown
                // the due picture late when the pause came.
                const double picture = double(colour >> 16) * 219.0 / 255.0 / 4.0;
                const double due = std::floor(played * 25.0);
                EXPECT_LE(picture, due + 1.5) << "played " << played;
                EXPECT_GE(picture, due - 10.0) << "played " << played;
              }),
              0);
  }
}

TEST_F(PlayerPanel, TheSnapshotFolderDefaultsToTheProgramFolderAndOpens) {
  const fs::path bin = m_root / "bin";
  const fs::path record = m_root / "opened.txt";
  fs::create_directories(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  app_test::ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));
  ASSERT_EQ(Run([&](TMainForm* form) {
              AppConfig.WriteString(u"System", u"SnapshotPath", u"");
              form->btnOpenClick(form->btnOpen);
              const std::string folder = (m_program / "Snapshot").string() + "/";
              EXPECT_EQ(platform::Utf16ToUtf8(AppConfig.ReadString(u"System", u"SnapshotPath", u"")), folder);
              EXPECT_TRUE(fs::is_directory(folder));
              EXPECT_TRUE(RunUntil([&] { return app_test::ReadFile(record) == folder + "\n"; }, 10000))
                  << app_test::ReadFile(record);
            }),
            0);
}

TEST_F(PlayerPanel, FilesToPlayComeAsMessagesOfThisProcessOrAsCopies) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              const std::u16string tone = platform::Utf8ToUtf16(s_media->Tone().string());
              // A pointer of this process.
              SendMessageW(form->Handle(), WM_PLAY_FILE, reinterpret_cast<WPARAM>(tone.c_str()), 0);
              EXPECT_EQ(form->PlayState(), kPlaying);
              EXPECT_NEAR(form->PlayLength(), 1.0, 0.1);
              form->acStopExecute(form);

              struct Case {
                ULONG_PTR kind;
                std::u16string data;
                LRESULT result;
                uint8_t state;
              };
              const Case cases[] = {
                  {1778, tone, TRUE, kPlaying},
                  {1778, tone + u'\0' + u"junk", TRUE, kPlaying},
                  {1778, u"", FALSE, kStopped},
                  {1777, tone, FALSE, kStopped},
              };
              for (const Case& c : cases) {
                COPYDATASTRUCT copy{c.kind, DWORD(c.data.size() * sizeof(char16_t)), const_cast<char16_t*>(c.data.data())};
                EXPECT_EQ(SendMessageW(form->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), c.result)
                    << c.kind << " " << c.data.size();
                EXPECT_EQ(form->PlayState(), c.state) << c.kind << " " << c.data.size();
                form->acStopExecute(form);
              }
              // A file that cannot be played leaves the panel stopped.
              const std::u16string missing = u"/nowhere/gone.wav";
              SendMessageW(form->Handle(), WM_PLAY_FILE, reinterpret_cast<WPARAM>(missing.c_str()), 0);
              EXPECT_EQ(form->PlayState(), kStopped);
              // The pause button on request.
              SendMessageW(form->Handle(), WM_SHOW_PAUSE_BUTTON, 0, 0);
              EXPECT_TRUE(form->btnPause->Visible());
              EXPECT_FALSE(form->btnPlayer->Visible());
            }),
            0);
}

TEST_F(PlayerPanel, FullScreenByButtonDoubleClickAndEscape) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddFileClip(form, s_media->Red(), 2.0);
              const HWND video = VPGetPlayerHwnd(form->VideoPlayer()->Player(), form->VideoPlayer()->GetView());
              ASSERT_NE(video, nullptr);
              const HWND frame = GetParent(video);
              RECT before{};
              GetWindowRect(frame, &before);
              // Nothing played yet: neither the button nor a double click goes full screen.
              form->btnFullScreenClick(form->btnFullScreen);
              form->pnlVideoPlayerDblClick(form->pnlVideoPlayer);
              EXPECT_FALSE(form->FullScreen());

              Access::Select(form, 4);
              form->acPlayExecute(form->btnPlayer);
              ASSERT_TRUE(WaitUntilPlaying(form));
              form->acPauseExecute(form);
              const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
              auto expectFullScreen = [&](const char* how) {
                EXPECT_TRUE(form->FullScreen()) << how;
                HWND host = form->FullScreenWindow();
                ASSERT_NE(host, nullptr) << how;
                EXPECT_EQ(GetParent(frame), host) << how;
                EXPECT_EQ(GetWindowLongW(host, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST) << how;
                RECT covered{};
                GetWindowRect(frame, &covered);
                EXPECT_TRUE(EqualRect(&covered, &screen)) << how << " " << covered.right << "x" << covered.bottom;
                RECT picture{};
                GetClientRect(video, &picture);
                EXPECT_EQ(picture.right, screen.right) << how;
                EXPECT_EQ(picture.bottom, screen.bottom) << how;
              };
              auto expectBack = [&](const char* how) {
                EXPECT_FALSE(form->FullScreen()) << how;
                EXPECT_EQ(GetParent(frame), form->pnlVideoPlayer->Handle()) << how;
                RECT after{};
                GetWindowRect(frame, &after);
                EXPECT_TRUE(EqualRect(&after, &before)) << how;
                RECT picture{};
                GetClientRect(video, &picture);
                EXPECT_EQ(picture.right, before.right - before.left) << how;
              };

              form->btnFullScreenClick(form->btnFullScreen);
              expectFullScreen("button");
              // The key reaches the application's message hook through its loop.
              platform::testing::KeyPress(VK_ESCAPE);
              Application->ProcessMessages();
              expectBack("escape");

              // The video takes no input while it plays: the double click reaches it through its frame.
              platform::testing::DoubleClick(platform::testing::ScreenPoint(form->pnlVideoPlayer->Handle(), 40, 40));
              ASSERT_TRUE(RunUntilIdle());
              expectFullScreen("double click");
              platform::testing::DoubleClick(POINT{screen.right / 2, screen.bottom / 2});
              ASSERT_TRUE(RunUntilIdle());
              expectBack("second double click");

              // The screen's size changes reach the video.
              SendMessageW(form->Handle(), WM_DISPLAYCHANGE, 32, 0);
              ASSERT_TRUE(RunUntilIdle());
              // Full screen when the window closes: the frame comes back before the player goes.
              form->btnFullScreenClick(form->btnFullScreen);
              expectFullScreen("before closing");
            }),
            0);
}

}  // namespace
