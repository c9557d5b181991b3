// The storyboard on the headless display, with the real start-up, engines and generated media:
// titles added up to the limit, switched and deleted, the disc-usage label; library sources
// made into clips with their transitions, removed from the library, dragged onto a timeline;
// files dropped on a timeline with their failures; the timeline's selection, deletion and
// transition queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engines/QM_Timeline/TimelineApi.h"
#include "engines/media/testing/ShapedFixtures.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Synthetic.h"
#include "platform/user/DropFiles.h"
#include "platform/user/WinUser.h"
#include "program/app/ErrorInfo.h"
#include "program/app/MainForm.h"
#include "program/app/SharedRoutines.h"
#include "program/app/tests/ErrorListAnswer.h"
#include "program/app/tests/LibrarySource.h"
#include "program/app/tests/MainWindowTest.h"
#include "program/controls/FSPhotoView.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/MediaDecode.h"
#include "program/engine/MediaTask.h"
#include "program/engine/VideoLibrary.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"
#include "vcl/StringList.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::RunUntil;
using platform::testing::RunUntilIdle;

// ---- media ----------------------------------------------------------------------------------

// A generated clip of `frames` frames at 10 fps (shared by the tests of this file).
std::string Clip(const std::string& name, int frames) {
  return engines::media::testing::SteppedFixture(
      "storyboard_" + name, {{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10", "-frames:v", std::to_string(frames),
                              "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}});
}

// ---- modal windows the code under test shows --------------------------------------------------

using app_test::BoxAnswer;
using app_test::ErrorListAnswer;
using app_test::ShownErrorList;

// ---- the program --------------------------------------------------------------------------------

class Storyboard : public app_test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    m_media = m_root / "media";
    fs::create_directories(m_media);
  }

  // A copy of a generated clip under a name of the test's own.
  std::string Copy(const std::string& clip, const std::string& name) {
    const fs::path path = m_media / name;
    fs::copy_file(clip, path, fs::copy_options::overwrite_existing);
    return path.string();
  }

  std::string Broken(const std::string& name) {
    const fs::path path = m_media / name;
    std::ofstream(path) << "this is no video at all";
    return path.string();
  }

  fs::path m_media;
};

using app_test::AddToLibrary;

void SelectSources(TMainForm* form, const std::vector<int>& indices) {
  form->pvTessaly->ClearSelection();
  for (int i : indices) form->pvTessaly->Items()->GetItem(i)->SetSelected(true);
}

EngineHandle CurrentTrack(TMainForm* form) { return TDGetTrack(form->GetCurrentTimelineDoc(), 1, 0); }

std::vector<std::string> ClipFiles(EngineHandle track) {
  std::vector<std::string> files;
  for (int i = 0; i < TTGetClipCount(track); ++i)
    files.push_back(fs::path(platform::Utf16ToUtf8(TCGetFileName(TTGetClip(track, i)))).filename().string());
  return files;
}

std::vector<AnsiString> TitleNames(TMainForm* form) {
  std::vector<AnsiString> names;
  const TTreeNode* root = form->tvStoryBoard->Items()->GetFirstNode();
  for (int i = 0; i < root->Count(); ++i) names.push_back(root->Item(i)->Text());
  return names;
}

int VisibleTitleWindow(TMainForm* form) {
  int visible = -1;
  for (size_t i = 0; i < form->Timelines().size(); ++i)
    if (IsWindowVisible(GetTimelineHwnd(form->Timelines()[i]))) {
      if (visible >= 0) return -2;  // more than one
      visible = static_cast<int>(i);
    }
  return visible;
}

// ---- titles -----------------------------------------------------------------------------------

TEST_F(Storyboard, TitlesAreAddedUpToTwentyAndTheTwentyFirstIsRefused) {
  ASSERT_EQ(Run([](TMainForm* form) {
              // The empty disc: nothing used of 119 minutes (the 4483 MB mark at the first quality).
              EXPECT_EQ(WideString(form->lblTimerInfo->Caption()), u"Playing time: 0:00 of 119 min");
              EXPECT_EQ(form->gbDVDVolume->Position(), 0);
              EXPECT_FALSE(form->btnDelSlide->Enabled());

              for (int i = 2; i <= 20; ++i) form->acAddSlideExecute(form);
              ASSERT_EQ(form->Timelines().size(), 20u);
              std::vector<AnsiString> expected;
              for (int i = 1; i <= 20; ++i) expected.push_back("Titleset" + std::to_string(i));
              EXPECT_EQ(TitleNames(form), expected);
              EXPECT_EQ(form->CurrentTitle(), 19);
              EXPECT_EQ(form->tvStoryBoard->Selected()->Text(), "Titleset20");
              EXPECT_EQ(form->lblSlidename->Caption(), u"Titleset20");
              EXPECT_EQ(VisibleTitleWindow(form), 19);
              EXPECT_TRUE(form->btnDelSlide->Enabled());

              BoxAnswer::Arm({VK_RETURN});
              form->acAddSlideExecute(form);
              EXPECT_EQ(BoxAnswer::texts.size(), 1u);
              EXPECT_EQ(form->Timelines().size(), 20u);
              EXPECT_EQ(TitleNames(form).size(), 20u);
              EXPECT_EQ(form->CurrentTitle(), 19);

              // Switching: the selected title becomes current and alone shows its timeline.
              TTreeNode* root = form->tvStoryBoard->Items()->GetFirstNode();
              form->tvStoryBoard->SetSelected(root->Item(4));
              EXPECT_EQ(form->CurrentTitle(), 4);
              EXPECT_EQ(VisibleTitleWindow(form), 4);
              form->tvStoryBoard->SetSelected(root->Item(0));
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->CurrentTitle(), 0);
              EXPECT_EQ(VisibleTitleWindow(form), 0);
            }),
            0);
}

// The usage label counts the time to the second, over every title and the menu's music, and
// the room of the disc and quality in whole minutes.
TEST_F(Storyboard, TheUsageLabelShowsTheTimeUsedAndTheRoomInMinutes) {
  ASSERT_EQ(Run([](TMainForm* form) {
              form->acAddSlideExecute(form);
              auto addClip = [form](size_t title, double seconds) {
                const EngineHandle track = TDGetTrack(GetTimelineDoc(form->Timelines().at(title)), 1, 0);
                const EngineHandle clip = TCCreate(kTimelineVideoClip);
                TCSetPhysicalBegin(clip, 0.0);
                TCSetPhysicalLength(clip, seconds);
                TTInsertClipIndex(track, clip, -1);
                TCRelease(clip);
              };
              struct Case {
                double first, second, extra;
                int quality, discType;
                const char16_t* shown;
              };
              const Case cases[] = {
                  {0, 0, 0, 0, 0, u"Playing time: 0:00 of 119 min"},
                  {24.4, 0, 0, 0, 0, u"Playing time: 0:24 of 119 min"},
                  {60.0, 30.5, 0, 0, 0, u"Playing time: 1:31 of 119 min"},
                  {3600.0, 125.0, 30.0, 2, 1, u"Playing time: 62:35 of 110 min"},
              };
              double first = 0, second = 0;
              for (const Case& c : cases) {
                if (c.first > first) addClip(0, c.first - first);
                if (c.second > second) addClip(1, c.second - second);
                first = c.first, second = c.second;
                form->cbVideoquality->SetItemIndex(c.quality);
                form->cbDVDType->SetItemIndex(c.discType);
                form->UpdateTimeLabel(c.extra);
                EXPECT_EQ(WideString(form->lblTimerInfo->Caption()), c.shown);
              }
            }),
            0);
}

// Leaving the edit page with empty titles names them; the storyboard's only title is not
// offered for removal.
TEST_F(Storyboard, TheEmptyTitleMessageFitsHowManyTitlesThereAre) {
  ASSERT_EQ(Run([](TMainForm* form) {
              struct Case {
                int titles;             // in the storyboard, the first with a clip when above 1
                const char* message;
              };
              const Case cases[] = {
                  {1, "Titleset1 has no clips yet. Add clips to it before you go on."},
                  {2, "Titleset2 has no clips yet. Add clips to it or remove it before you go on."},
                  {3, "2 titles have no clips yet (Titleset2,Titleset3). Add clips to them or remove them before you go on."},
              };
              for (const Case& c : cases) {
                while (static_cast<int>(form->Timelines().size()) < c.titles) form->acAddSlideExecute(form);
                if (c.titles > 1 && TDGetLength(GetTimelineDoc(form->Timelines()[0])) <= 0) {
                  const EngineHandle clip = TCCreate(kTimelineVideoClip);
                  TCSetPhysicalLength(clip, 5.0);
                  TTInsertClipIndex(TDGetTrack(GetTimelineDoc(form->Timelines()[0]), 1, 0), clip, -1);
                  TCRelease(clip);
                }
                int firstEmpty = -1;
                BoxAnswer::Arm({VK_RETURN});
                EXPECT_FALSE(form->CheckEmptyTitles(firstEmpty));
                ASSERT_EQ(BoxAnswer::texts.size(), 1u) << c.titles;
                EXPECT_EQ(BoxAnswer::texts[0], c.message);
              }
            }),
            0);
}

// WCAG's relative luminance of a 0xRRGGBB colour, and the contrast of two.
double Luminance(uint32_t rgb) {
  auto channel = [](uint32_t value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
}
double Contrast(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The selected title's row: its text stands out from its background at 4.5:1 at least.
TEST_F(Storyboard, TheSelectedTitleRowIsReadable) {
  ASSERT_EQ(Run([](TMainForm* form) {
              TTreeNode* title = form->tvStoryBoard->Items()->GetFirstNode()->Item(0);
              form->tvStoryBoard->SetSelected(title);
              RedrawWindow(form->tvStoryBoard->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
              const platform::testing::Image tree = platform::testing::ReadWindow(form->tvStoryBoard->Handle());
              const TRect row = title->DisplayRect(false);
              // The row's background is its most common colour; the text is the colour of its
              // strokes farthest from it.
              std::map<uint32_t, int> counts;
              for (int y = row.Top; y < row.Bottom; ++y)
                for (int x = std::max(0, static_cast<int>(row.Left)); x < std::min(tree.width, static_cast<int>(row.Right)); ++x)
                  ++counts[tree.At(x, y) & 0xFFFFFF];
              ASSERT_FALSE(counts.empty());
              uint32_t background = counts.begin()->first;
              for (const auto& [colour, count] : counts)
                if (count > counts[background]) background = colour;
              double best = 1.0;
              for (const auto& [colour, count] : counts) best = std::max(best, Contrast(colour, background));
              EXPECT_EQ(background, 0x5B5677u) << std::hex << background;
              EXPECT_GE(best, 4.5);
            }),
            0);
}

TEST_F(Storyboard, DeletingTheSecondOfThreeThenTheFirstRenamesAndDestroysOnlyTheirTimelines) {
  ASSERT_EQ(Run([](TMainForm* form) {
              form->acAddSlideExecute(form);
              form->acAddSlideExecute(form);
              const std::vector<EngineHandle> before = form->Timelines();
              ASSERT_EQ(before.size(), 3u);
              TTreeNode* root = form->tvStoryBoard->Items()->GetFirstNode();

              // No keeps the title.
              form->tvStoryBoard->SetSelected(root->Item(1));
              BoxAnswer::Arm({VK_RIGHT, VK_RETURN});
              form->acDelSlideExecute(form);
              EXPECT_EQ(BoxAnswer::texts.size(), 1u);
              EXPECT_EQ(form->Timelines(), before);

              BoxAnswer::Arm({VK_RETURN});
              form->acDelSlideExecute(form);
              EXPECT_EQ(BoxAnswer::texts.size(), 1u);
              EXPECT_EQ(form->Timelines(), (std::vector<EngineHandle>{before[0], before[2]}));
              EXPECT_EQ(GetTimelineDoc(before[1]), 0u) << "the deleted title's timeline is destroyed";
              EXPECT_NE(GetTimelineDoc(before[2]), 0u);
              EXPECT_EQ(TitleNames(form), (std::vector<AnsiString>{"Titleset1", "Titleset2"}));
              EXPECT_EQ(form->tvStoryBoard->Selected(), root->Item(0));
              EXPECT_EQ(form->CurrentTitle(), 0);
              EXPECT_TRUE(form->acDelSlide->Enabled());

              // The first: the new first title is selected and everything is renamed.
              BoxAnswer::Arm({VK_RETURN});
              form->acDelSlideExecute(form);
              EXPECT_EQ(form->Timelines(), (std::vector<EngineHandle>{before[2]}));
              EXPECT_EQ(GetTimelineDoc(before[0]), 0u);
              EXPECT_EQ(TitleNames(form), (std::vector<AnsiString>{"Titleset1"}));
              EXPECT_EQ(form->tvStoryBoard->Selected(), root->Item(0));
              EXPECT_EQ(form->CurrentTitle(), 0);
              EXPECT_EQ(VisibleTitleWindow(form), 0);

              // The last title stays: no question, nothing destroyed.
              EXPECT_FALSE(form->btnDelSlide->Enabled());
              form->pmTvStbPopup(form);
              EXPECT_FALSE(form->NRemoveSlideShow->Enabled());
              BoxAnswer::Arm({VK_RETURN});
              form->acDelSlideExecute(form);
              RunUntilIdle();
              EXPECT_TRUE(BoxAnswer::texts.empty());
              EXPECT_EQ(form->Timelines().size(), 1u);
            }),
            0);
}

TEST_F(Storyboard, TitleLengthsShowInWholeSecondsAndEmptyTitlesStopLeavingTheEditPage) {
  ASSERT_EQ(Run([](TMainForm* form) {
              form->acAddSlideExecute(form);
              TTreeNode* root = form->tvStoryBoard->Items()->GetFirstNode();
              form->tvStoryBoard->SetSelected(root->Item(0));
              const struct {
                double seconds;
                const char16_t* shown;
              } cases[] = {{10.5, u"00:00:11"}, {10.4, u"00:00:10"}, {1e300, nullptr}, {HUGE_VAL, nullptr}};
              // A length no disc can count (a damaged project's) reads as the longest length shown.
              const WideString longest = UTF8ToWide(FormatDuration(INT_MAX));
              for (const auto& c : cases) {
                const EngineHandle track = CurrentTrack(form);
                while (TTGetClipCount(track) > 0) {
                  TDSelectAllClips(form->GetCurrentTimelineDoc());
                  TDDeleteSelectedClips(form->GetCurrentTimelineDoc());
                }
                const EngineHandle clip = TCCreate(kTimelineVideoClip);
                TCSetPhysicalLength(clip, c.seconds);
                TTInsertClipIndex(track, clip, -1);
                TCRelease(clip);
                form->tvStoryBoardClick(form);
                EXPECT_EQ(WideString(form->lblSlidelength->Caption()), c.shown ? WideString(c.shown) : longest) << c.seconds;
              }

              // The second title is empty: the check names it and keeps the edit page.
              int firstEmpty = -1;
              BoxAnswer::Arm({VK_RETURN});
              EXPECT_FALSE(form->CheckEmptyTitles(firstEmpty));
              EXPECT_EQ(BoxAnswer::texts.size(), 1u);
              EXPECT_EQ(firstEmpty, 1);
              EXPECT_EQ(form->Page(), kPageEdit);

              // A clip whose file is gone is named by the file check.
              TStringList missing;
              TCSetFileName(TTGetClip(CurrentTrack(form), 0), u"/nowhere/gone.mp4");
              EXPECT_FALSE(form->CheckTitleFiles(form->Timelines()[0], &missing));
              ASSERT_EQ(missing.Count(), 1);
              EXPECT_EQ(missing.Strings(0), "/nowhere/gone.mp4");
            }),
            0);
}

// A click on a title in the tree describes that title in the info panel, though the tree
// reports the click before it moves the selection.
TEST_F(Storyboard, AClickedTitleIsTheOneThePanelDescribes) {
  ASSERT_EQ(Run([](TMainForm* form) {
              form->acAddSlideExecute(form);
              ASSERT_EQ(form->Timelines().size(), 2u);
              for (size_t i = 0; i < 2; ++i) {
                const EngineHandle clip = TCCreate(kTimelineVideoClip);
                TCSetPhysicalLength(clip, 10.0 * static_cast<double>(i + 1));
                TTInsertClipIndex(TDGetTrack(GetTimelineDoc(form->Timelines()[i]), 1, 0), clip, -1);
                TCRelease(clip);
              }
              TTreeNode* root = form->tvStoryBoard->Items()->GetFirstNode();
              const struct {
                int title;
                const char16_t* name;
                const char16_t* length;
              } clicks[] = {{1, u"Titleset2", u"00:00:20"}, {0, u"Titleset1", u"00:00:10"}, {1, u"Titleset2", u"00:00:20"}};
              for (const auto& c : clicks) {
                const TRect rect = root->Item(c.title)->DisplayRect(true);
                platform::testing::Click(platform::testing::ScreenPoint(
                    form->tvStoryBoard->Handle(), (rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2));
                RunUntilIdle();
                EXPECT_EQ(form->tvStoryBoard->Selected(), root->Item(c.title)) << c.title;
                EXPECT_TRUE(form->pnlSlideEditInfo->Visible());
                EXPECT_EQ(WideString(form->lblSlideInfo->Caption()), c.name) << c.title;
                EXPECT_EQ(WideString(form->lblSlidename->Caption()), c.name) << c.title;
                EXPECT_EQ(WideString(form->lblSlidelength->Caption()), c.length) << c.title;
              }
            }),
            0);
}

// ---- sources into titles ------------------------------------------------------------------------

TEST_F(Storyboard, SelectedSourcesBecomeClipsInViewOrderWithTwoSecondTransitions) {
  const std::string clip = Clip("4s.mp4", 40);
  ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the clip";
  const std::vector<std::string> sources = {Copy(clip, "one.mp4"), Copy(clip, "two.mp4"), Copy(clip, "three.mp4")};
  ASSERT_EQ(Run([&](TMainForm* form) {
              // The transition catalogue starts empty here; the test adds to it.
              form->PVEffect->PhotoItems()->Clear();
              for (const std::string& source : sources) AddToLibrary(form, source);
              // Without a selection the command only says so.
              form->pvTessaly->ClearSelection();
              BoxAnswer::Arm({VK_RETURN});
              form->acAddSShowExecute(form);
              EXPECT_EQ(BoxAnswer::texts.size(), 1u);
              const EngineHandle track = CurrentTrack(form);
              EXPECT_EQ(TTGetClipCount(track), 0);

              SelectSources(form, {2, 0});
              form->acAddSShowExecute(form);
              EXPECT_EQ(ClipFiles(track), (std::vector<std::string>{"one.mp4", "three.mp4"}));
              EXPECT_EQ(TTGetIsMenuThumbnail(track), -1);
              // The usage label counts them: two 4 s clips that a 2 s transition joins.
              EXPECT_EQ(WideString(form->lblTimerInfo->Caption()), u"Playing time: 0:06 of 119 min");
              // The flag is set only while the title is empty.
              TTSetIsMenuThumbnail(track, 0);
              SelectSources(form, {1});
              form->acAddSShowExecute(form);
              EXPECT_EQ(TTGetIsMenuThumbnail(track), 0);
              ASSERT_EQ(ClipFiles(track), (std::vector<std::string>{"one.mp4", "three.mp4", "two.mp4"}));

              for (int i = 0; i < 3; ++i) {
                const EngineHandle added = TTGetClip(track, i);
                EXPECT_NEAR(TCGetLength(added), 4.0, 0.05);
                EXPECT_EQ(TCGetResizeStyle(added), 0);
                ASSERT_NE(form->TaskMgr()->TaskList()->FindByID(TCGetClipID(added)), nullptr);
                const EngineHandle tail = TCGetClipTailTrans(added);
                ASSERT_NE(tail, 0u);
                // No catalogue: an empty identifier.
                EXPECT_EQ(WideString(TRGetTransID(tail)), u"");
                if (i < 2) {
                  EXPECT_NEAR(TCGetLength(tail), 2.0, 0.05);
                }
              }
              // Three 4-s clips overlapped twice by 2 s.
              EXPECT_NEAR(TDGetLength(form->GetCurrentTimelineDoc()), 8.0, 0.1);

              // With a catalogue the transition takes one of its identifiers.
              form->PVEffect->PhotoItems()->AddFile("CrossFade", u"");
              SelectSources(form, {0});
              form->acAddSShowExecute(form);
              EXPECT_EQ(WideString(TRGetTransID(TCGetClipTailTrans(TTGetClip(track, 3)))), u"CrossFade");
            }),
            0);
}

TEST_F(Storyboard, ASourceWithoutAFrameRateMakesNoClip) {
  const std::string clip = Clip("4s.mp4", 40);
  ASSERT_FALSE(clip.empty());
  const std::string source = Copy(clip, "rateless.mp4");
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, source);
              TVideoInfo info{};
              form->VideoLibrary()->GetVideoInfo(0, info);
              for (double rate : {0.0, -25.0}) {
                info.frame_rate = rate;
                form->VideoLibrary()->SetCurrentIndex(0);
                form->VideoLibrary()->SetVideoInfo(info);
                const int tasks = form->TaskMgr()->TaskList()->Count();
                EXPECT_FALSE(form->AddSourceClip(0, platform::Utf8ToUtf16(source), u"")) << rate;
                EXPECT_EQ(TTGetClipCount(CurrentTrack(form)), 0) << rate;
                EXPECT_EQ(form->TaskMgr()->TaskList()->Count(), tasks) << rate;
              }
            }),
            0);
}

TEST_F(Storyboard, RemovingTheSecondAndFourthOfFiveSourcesKeepsLibraryAndViewInStep) {
  const std::string clip = Clip("4s.mp4", 40);
  const std::string photo = engines::media::testing::Fixture("photo.jpg");
  ASSERT_FALSE(clip.empty() || photo.empty());
  std::vector<std::string> sources, thumbnails;
  for (int i = 0; i < 5; ++i) {
    sources.push_back(Copy(clip, "source" + std::to_string(i) + ".mp4"));
    thumbnails.push_back(Copy(photo, "thumb" + std::to_string(i) + ".jpg"));
  }
  ASSERT_EQ(Run([&](TMainForm* form) {
              for (int i = 0; i < 5; ++i) AddToLibrary(form, sources[i], thumbnails[i]);
              SelectSources(form, {1, 3});
              form->acRemovePhotoExecute(form);
              TVideoLibrary* library = form->VideoLibrary();
              ASSERT_EQ(library->GetCount(), 3);
              ASSERT_EQ(form->pvTessaly->Items()->Count(), 3);
              for (int i : {0, 1, 2}) {
                const int kept = i * 2;
                EXPECT_EQ(library->GetFilePath(i), platform::Utf8ToUtf16(sources[kept]));
                EXPECT_EQ(form->pvTessaly->Items()->GetItem(i)->Caption(), fs::path(sources[kept]).filename().string());
              }
              for (int i = 0; i < 5; ++i) EXPECT_EQ(fs::exists(thumbnails[i]), i % 2 == 0) << thumbnails[i];

              // Clearing empties both and brings back the getting-started panel.
              form->acClearPhotoExecute(form);
              EXPECT_EQ(library->GetCount(), 0);
              EXPECT_EQ(form->pvTessaly->Items()->Count(), 0);
              EXPECT_TRUE(form->pnlStart->Visible());
            }),
            0);
}

TEST_F(Storyboard, SelectedLibrarySourcesDraggedOntoTheTimelineBecomeClipsWithoutNewLibraryItems) {
  const std::string clip = Clip("4s.mp4", 40);
  ASSERT_FALSE(clip.empty());
  const std::string first = Copy(clip, "Ferien äöü 1.mp4"), second = Copy(clip, "second.mp4");
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, first);
              AddToLibrary(form, second);
              form->pnlStart->SetVisible(false);
              form->pvTessaly->SetVisible(true);
              SelectSources(form, {0, 1});
              ASSERT_TRUE(RunUntilIdle());
              // The press on a selected source keeps the selection; moving on starts the drag.
              const TRect item = form->pvTessaly->Items()->GetItem(0)->DisplayRect(drBounds);
              const POINT from = platform::testing::ScreenPoint(form->pvTessaly->Handle(), (item.Left + item.Right) / 2,
                                                                (item.Top + item.Bottom) / 2);
              const POINT to = platform::testing::ScreenPoint(GetTimelineHwnd(form->Timelines()[0]), 40, 100);
              platform::testing::Drag(from, to, 5);
              ASSERT_TRUE(RunUntilIdle());

              const EngineHandle track = CurrentTrack(form);
              EXPECT_EQ(ClipFiles(track), (std::vector<std::string>{"Ferien äöü 1.mp4", "second.mp4"}));
              EXPECT_EQ(form->VideoLibrary()->GetCount(), 2);
              EXPECT_EQ(form->pvTessaly->Items()->Count(), 2);
            }),
            0);
}

// The selected source is described again when it is clicked after a title (a click on a
// source that stays selected is a click, and drags nothing), and when the edit page comes back
// after the effect page.
TEST_F(Storyboard, TheSelectedSourceIsDescribedAgainAfterATitleOrTheEffectPage) {
  const std::string clip = Clip("4s.mp4", 40);
  ASSERT_FALSE(clip.empty());
  const std::string source = Copy(clip, "harbour.mp4");
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, source);
              form->pnlStart->SetVisible(false);
              form->pvTessaly->SetVisible(true);
              SelectSources(form, {0});
              form->tvStoryBoardClick(form);
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(form->lblSlideInfo->Caption(), u"Titleset1");
              const TRect item = form->pvTessaly->Items()->GetItem(0)->DisplayRect(drBounds);
              platform::testing::Click(platform::testing::ScreenPoint(form->pvTessaly->Handle(),
                                                                      (item.Left + item.Right) / 2,
                                                                      (item.Top + item.Bottom) / 2));
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->lblSlideInfo->Caption(), u"harbour.mp4");
              EXPECT_TRUE(form->pvTessaly->Items()->GetItem(0)->Selected());
              EXPECT_EQ(TTGetClipCount(CurrentTrack(form)), 0);

              form->acEffectExecute(form->btnEffect);
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_NE(form->lblSlideInfo->Caption(), u"harbour.mp4");
              form->acEditExecute(form->btnEdit);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->lblSlideInfo->Caption(), u"harbour.mp4");
              EXPECT_TRUE(form->pnlVideoInfo->Visible());
              EXPECT_TRUE(form->imgVideo->Visible());
              EXPECT_FALSE(form->imgTrans->Visible());
            }),
            0);
}

// After a desktop drop onto the storyboard, and coming back from another page, the panel
// describes what the user last selected on the edit page: the title clicked (with its length as
// the drops leave it), not the library source the drop put in or an earlier click selected; with
// nothing selected, nothing.
TEST_F(Storyboard, AfterADropAndOnComingBackThePanelDescribesWhatWasSelectedOrNothing) {
  const std::string clip = Clip("4s.mp4", 40);
  ASSERT_FALSE(clip.empty());
  const std::string source = Copy(clip, "harbour.mp4");
  ASSERT_EQ(Run([&](TMainForm* form) {
              const POINT onTimeline = platform::testing::ScreenPoint(GetTimelineHwnd(form->Timelines()[0]), 40, 100);
              const auto leaveAndComeBack = [&] {
                form->acBurnerExecute(form->btnBurn);
                ASSERT_TRUE(RunUntilIdle());
                ASSERT_EQ(form->Page(), kPageBurn);
                form->acEditExecute(form->btnEdit);
                ASSERT_TRUE(RunUntilIdle());
              };
              const auto describesNothing = [&] {
                EXPECT_EQ(form->lblSlideInfo->Caption(), u"");
                EXPECT_FALSE(form->imgVideo->Visible());
                EXPECT_FALSE(form->pvTessaly->Items()->GetItem(0)->Selected());
                EXPECT_TRUE(form->pnlVideoInfo->Visible());
                EXPECT_TRUE(form->pnlSubTipsInfo->Visible());
              };

              // A clip dropped from the desktop: its file goes into the library unselected.
              ASSERT_TRUE(platform::detail::DropFiles(onTimeline, {source}));
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(TTGetClipCount(CurrentTrack(form)), 1);
              ASSERT_EQ(form->pvTessaly->Items()->Count(), 1);
              leaveAndComeBack();
              describesNothing();

              // The source stays selected in the library while the title is clicked.
              form->SelectSource(0);
              form->tvStoryBoardClick(form);
              ASSERT_TRUE(form->pvTessaly->Items()->GetItem(0)->Selected());
              ASSERT_EQ(form->lblSlidelength->Caption(), u"00:00:04");
              ASSERT_TRUE(platform::detail::DropFiles(onTimeline, {source}));
              ASSERT_TRUE(RunUntilIdle());
              // Two clips of 4 s with the 2-s transition between them.
              EXPECT_EQ(form->lblSlideInfo->Caption(), u"Titleset1");
              EXPECT_EQ(form->lblSlidelength->Caption(), u"00:00:06");
              leaveAndComeBack();
              EXPECT_EQ(form->lblSlideInfo->Caption(), u"Titleset1");
              EXPECT_EQ(form->lblSlidelength->Caption(), u"00:00:06");
              EXPECT_TRUE(form->pnlSlideEditInfo->Visible());
              EXPECT_TRUE(form->imgSlide->Visible());
              EXPECT_FALSE(form->imgVideo->Visible());
              EXPECT_EQ(form->PlaySource(), 4);

              // Nothing selected: nothing described.
              form->pvTessaly->ClearSelection();
              form->pvTessalyClick(form->pvTessaly);
              ASSERT_EQ(form->lblSlideInfo->Caption(), u"");
              leaveAndComeBack();
              describesNothing();
            }),
            0);
}

// ---- files dropped on a timeline ------------------------------------------------------------------

TEST_F(Storyboard, FilesDroppedOnATimelineBecomeClipsAndTheUndecodableAreListedOnce) {
  const std::string second = Clip("1_0s.mp4", 10), shortClip = Clip("0_9s.mp4", 9), longer = Clip("4s.mp4", 40);
  ASSERT_FALSE(second.empty() || shortClip.empty() || longer.empty());
  const std::string one = Copy(second, "exactly one second.mp4");
  const std::string broken = Broken("broken.mp4");
  const std::string four = Copy(longer, "four.mp4");
  const std::string tooShort = Copy(shortClip, "too short.mp4");
  const std::string notes = (m_media / "notes.txt").string();
  std::ofstream(notes) << "notes";
  ASSERT_EQ(Run([&](TMainForm* form) {
              const HWND timeline = GetTimelineHwnd(form->Timelines()[0]);
              const POINT at = platform::testing::ScreenPoint(timeline, 40, 100);
              ErrorListAnswer::Arm();

              ASSERT_TRUE(platform::detail::DropFiles(at, {one, broken, four}));
              ASSERT_TRUE(RunUntilIdle());
              const EngineHandle track = CurrentTrack(form);
              EXPECT_EQ(ClipFiles(track), (std::vector<std::string>{"exactly one second.mp4", "four.mp4"}));
              EXPECT_EQ(form->VideoLibrary()->GetCount(), 2);
              EXPECT_EQ(form->pvTessaly->Items()->Count(), 2);
              ASSERT_EQ(ErrorListAnswer::lists.size(), 1u);
              EXPECT_EQ(ErrorListAnswer::lists[0], (std::vector<AnsiString>{"1. broken.mp4 (not a video or picture file)"}));
              // The clip made for the broken file went with its task.
              EXPECT_EQ(form->TaskMgr()->TaskList()->Count(), 2);
              for (int i = 0; i < 2; ++i)
                EXPECT_NE(form->TaskMgr()->TaskList()->FindByID(TCGetClipID(TTGetClip(track, i))), nullptr);
              EXPECT_EQ(TTGetIsMenuThumbnail(track), -1);

              // A refused file counts too: the list of this drop shows once its last file is
              // answered, without the failures of the drop before.
              ErrorListAnswer::Arm();
              ASSERT_TRUE(platform::detail::DropFiles(at, {tooShort, notes}));
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(TTGetClipCount(track), 2);
              ASSERT_EQ(ErrorListAnswer::lists.size(), 1u);
              EXPECT_EQ(ErrorListAnswer::lists[0], (std::vector<AnsiString>{"1. too short.mp4 (shorter than one second)"}));

              // A file already in the library adds a clip and no library item.
              ErrorListAnswer::Arm();
              ASSERT_TRUE(platform::detail::DropFiles(at, {four}));
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(TTGetClipCount(track), 3);
              EXPECT_EQ(form->VideoLibrary()->GetCount(), 2);
              EXPECT_TRUE(ErrorListAnswer::lists.empty());
              ErrorListAnswer::Disarm();
            }),
            0);
}

// ---- what the timeline reports --------------------------------------------------------------------

TEST_F(Storyboard, SelectionDeletionAndContextMenuFollowTheTimeline) {
  const std::string clip = Clip("4s.mp4", 40);
  ASSERT_FALSE(clip.empty());
  const std::string source = Copy(clip, "holiday.mp4");
  ASSERT_EQ(Run([&](TMainForm* form) {
              // The context menu of an empty title does not show.
              form->TimelineEvent(kTimelineEventContextMenu, 10 | (10 << 16), 0);
              EXPECT_EQ(form->SelectedClip(), 0u);

              AddToLibrary(form, source);
              SelectSources(form, {0});
              form->acAddSShowExecute(form);
              const EngineHandle track = CurrentTrack(form);
              ASSERT_EQ(TTGetClipCount(track), 1);
              const EngineHandle added = TTGetClip(track, 0), tail = TCGetClipTailTrans(added);

              form->TimelineEvent(kTimelineEventSelected, 0, static_cast<intptr_t>(added));
              EXPECT_EQ(form->SelectedClip(), added);
              EXPECT_FALSE(form->SelIsTransition());
              EXPECT_EQ(form->PlaySource(), 2);
              EXPECT_EQ(form->lblClipname->Caption(), u"holiday.mp4");
              EXPECT_EQ(form->lblClipLength->Caption(), u"00:00:04");
              EXPECT_EQ(form->lblSlideInfo->Caption(), u"Titleset1 : holiday.mp4");
              EXPECT_TRUE(form->pnlClipEditInfo->Visible());
              form->pmSlidePopup(form);
              EXPECT_TRUE(form->NEditClip->Enabled());
              EXPECT_TRUE(form->NRemoveClip->Enabled());

              form->TimelineEvent(kTimelineEventSelected, 0, static_cast<intptr_t>(tail));
              EXPECT_TRUE(form->SelIsTransition());
              EXPECT_EQ(form->SelectedTrans(), tail);
              EXPECT_EQ(form->PlaySource(), 3);
              EXPECT_TRUE(form->pnlEffectInfo->Visible());
              EXPECT_EQ(form->Page(), kPageEffect);

              // Deleting the selected clip through the clip command: the engine reports it.
              form->TimelineEvent(kTimelineEventSelected, 0, static_cast<intptr_t>(added));
              TDSelectClear(form->GetCurrentTimelineDoc());
              TDSelectAllClips(form->GetCurrentTimelineDoc());
              form->btnRemoveSlideClick(form);
              EXPECT_EQ(TTGetClipCount(track), 0);
              EXPECT_EQ(form->SelectedClip(), 0u);
              EXPECT_EQ(WideString(form->lblTimerInfo->Caption()), u"Playing time: 0:00 of 119 min");
              // Clearing an empty title does nothing.
              form->btnClearSlideClick(form);
              EXPECT_EQ(TTGetClipCount(track), 0);
            }),
            0);
}

// What the panel describes goes with it when Delete takes it off the timeline: a clip's panel
// (whose Edit Clip would have nothing to open) gives way to the library, a slot's to the effect
// panel without its length; a title described stays described, with the length left. "Play
// the title" describes the title, not the slot or source described before.
TEST_F(Storyboard, ThePanelFollowsDeletionsAndThePlayedTitle) {
  const std::string clip = Clip("4s.mp4", 40);
  ASSERT_FALSE(clip.empty());
  const std::string source = Copy(clip, "harbour.mp4");
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, source);
              form->pnlStart->SetVisible(false);
              form->pvTessaly->SetVisible(true);
              const auto addClips = [&](int count) {
                for (int i = 0; i < count; ++i) {
                  SelectSources(form, {0});
                  form->acAddSShowExecute(form);
                }
                ASSERT_TRUE(RunUntilIdle());
              };
              const HWND timeline = GetTimelineHwnd(form->Timelines()[0]);
              // The arrow keys on the timeline select its elements in order (a clip, its slot,
              // the next clip ...) as clicks do; Delete deletes the selection.
              const auto selectElement = [&](int index) {
                SetFocus(timeline);
                for (int i = 0; i < 8; ++i) platform::testing::KeyPress(VK_LEFT);
                for (int i = 0; i < index; ++i) platform::testing::KeyPress(VK_RIGHT);
                ASSERT_TRUE(RunUntilIdle());
              };
              const auto pressDelete = [&] {
                SetFocus(timeline);
                platform::testing::KeyPress(VK_DELETE);
                ASSERT_TRUE(RunUntilIdle());
              };
              ASSERT_NO_FATAL_FAILURE(addClips(2));
              const EngineHandle track = CurrentTrack(form);
              ASSERT_EQ(TTGetClipCount(track), 2);

              // A clip selected and deleted.
              ASSERT_NO_FATAL_FAILURE(selectElement(0));
              ASSERT_EQ(form->SelectedClip(), TTGetClip(track, 0));
              ASSERT_TRUE(form->pnlClipEditInfo->Visible());
              ASSERT_NO_FATAL_FAILURE(pressDelete());
              ASSERT_EQ(TTGetClipCount(track), 1);
              EXPECT_FALSE(form->pnlClipEditInfo->Visible()) << "the deleted clip is still described";
              EXPECT_TRUE(form->pnlVideoInfo->Visible());
              EXPECT_TRUE(form->pnlSubTipsInfo->Visible());
              EXPECT_EQ(form->lblSlideInfo->Caption(), u"");
              EXPECT_FALSE(form->imgClip->Visible());
              EXPECT_EQ(form->SelectedClip(), 0u);

              // A slot selected and deleted.
              ASSERT_NO_FATAL_FAILURE(addClips(1));
              const EngineHandle slot = TCGetClipTailTrans(TTGetClip(track, 0));
              ASSERT_NE(slot, 0u);
              ASSERT_NO_FATAL_FAILURE(selectElement(1));
              ASSERT_EQ(form->SelectedTrans(), slot);
              ASSERT_TRUE(form->lblTransLen->Visible());
              ASSERT_NO_FATAL_FAILURE(pressDelete());
              ASSERT_EQ(TCGetClipTailTrans(TTGetClip(track, 0)), 0u);
              EXPECT_TRUE(form->pnlEffectInfo->Visible());
              EXPECT_FALSE(form->lblTransLen->Visible()) << "the deleted slot's length still shows";
              EXPECT_EQ(form->lblSlideInfo->Caption(), u"");
              EXPECT_FALSE(form->SelIsTransition());
              EXPECT_EQ(form->SelectedTrans(), 0u);

              // The title described while its last clip is removed: described, with 0 s.
              form->acEditExecute(form->btnEdit);
              ASSERT_NO_FATAL_FAILURE(selectElement(1));
              ASSERT_EQ(form->SelectedClip(), TTGetClip(track, 1));
              form->tvStoryBoardClick(form);
              ASSERT_EQ(form->lblSlidelength->Caption(), u"00:00:08");
              form->btnRemoveSlideClick(form);
              ASSERT_TRUE(RunUntilIdle());
              ASSERT_EQ(TTGetClipCount(track), 1);
              EXPECT_TRUE(form->pnlSlideEditInfo->Visible());
              EXPECT_EQ(form->lblSlideInfo->Caption(), u"Titleset1");
              EXPECT_EQ(form->lblSlidelength->Caption(), u"00:00:04");

              // "Play the title" from the effect page with a slot described, and from the edit
              // page with a source described: the title is described.
              form->btnClearSlideClick(form);
              ASSERT_NO_FATAL_FAILURE(addClips(2));
              ASSERT_NO_FATAL_FAILURE(selectElement(1));
              ASSERT_TRUE(form->SelIsTransition());
              ASSERT_TRUE(form->lblTransLen->Visible());
              form->acPlaySildeExecute(form->btnPreviewslide);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_TRUE(form->pnlSlideEditInfo->Visible()) << "on the effect page";
              EXPECT_FALSE(form->pnlEffectInfo->Visible()) << "on the effect page";
              EXPECT_EQ(form->lblSlideInfo->Caption(), u"Titleset1");
              EXPECT_EQ(form->lblSlidelength->Caption(), u"00:00:06");
              form->acStop->Execute();
              form->acEditExecute(form->btnEdit);
              form->SelectSource(0);
              ASSERT_TRUE(form->pnlSubVideoInfo->Visible());
              form->acPlaySildeExecute(form->btnPreviewslide);
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_TRUE(form->pnlSlideEditInfo->Visible()) << "on the edit page";
              EXPECT_FALSE(form->pnlVideoInfo->Visible()) << "on the edit page";
              EXPECT_TRUE(form->imgSlide->Visible());
              form->acStop->Execute();
            }),
            0);
}

TEST_F(Storyboard, TheRandomTransitionQueryStaysInsideTheEnginesBuffer) {
  ASSERT_EQ(Run([](TMainForm* form) {
              form->PVEffect->PhotoItems()->Clear();
              std::array<char16_t, kTimelineTransitionIdUnits + 8> buffer;
              // No catalogue: answered, the buffer untouched.
              buffer.fill(u'#');
              EXPECT_EQ(form->TimelineQuery(kTimelineQueryTransitionId, 0, reinterpret_cast<intptr_t>(buffer.data())), 1);
              EXPECT_EQ(buffer[0], u'#');

              // An identifier longer than the buffer is cut to 255 units and a terminator.
              form->PVEffect->PhotoItems()->AddFile(std::string(300, 'W'), u"");
              buffer.fill(u'#');
              EXPECT_EQ(form->TimelineQuery(kTimelineQueryTransitionId, 0, reinterpret_cast<intptr_t>(buffer.data())), 1);
              EXPECT_EQ(buffer[kTimelineTransitionIdUnits - 2], u'W');
              EXPECT_EQ(buffer[kTimelineTransitionIdUnits - 1], u'\0');
              EXPECT_EQ(buffer[kTimelineTransitionIdUnits], u'#');
            }),
            0);
}

}  // namespace
