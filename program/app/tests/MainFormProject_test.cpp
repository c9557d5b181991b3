// Projects through the main window on the headless display, with the real start-up, engines
// and generated media: a storyboard of three titles with every clip setting off its default,
// a two-page menu and an ISO target saved, changed and opened again; the modified test and the
// close's question; damaged, missing and newer files that change nothing; a project whose
// files are gone; the command line; a project dropped on the window and on a timeline.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engines/QM_DVDTitleList/DVDTitleList.h"
#include "engines/QM_MenuDesigner/MenuDesignerApi.h"
#include "engines/QM_MenuMgr/MenuMgrApi.h"
#include "engines/QM_ProjectDoc/ProjectDocApi.h"
#include "engines/QM_Timeline/TimelineApi.h"
#include "engines/media/testing/ShapedFixtures.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/ReadOnlyFolder.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "platform/user/DropFiles.h"
#include "platform/user/WinUser.h"
#include "program/app/dialogs/tests/IdleScript.h"
#include "program/app/ErrorInfo.h"
#include "program/app/MainForm.h"
#include "program/app/Process.h"
#include "program/app/dialogs/FileDialogForm.h"
#include "program/app/tests/ErrorListAnswer.h"
#include "program/app/tests/LibrarySource.h"
#include "program/app/tests/MainWindowTest.h"
#include "program/controls/FSPhotoView.h"
#include "program/core/Config.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/DecoderLibrary.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/MediaDecode.h"
#include "program/engine/MediaTask.h"
#include "program/engine/Menu.h"
#include "program/engine/ProjectDoc.h"
#include "program/engine/VideoLibrary.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"
#include "vcl/Timer.h"

namespace {

// A read-only disk of the superuser's is a read-only mount, in a mount namespace of this
// process's own, made before any thread starts.
const std::string g_projectSaveMounts = platform::testing::PrivateMountNamespace();

namespace fs = std::filesystem;
namespace pt = platform::testing;
using pt::RunUntilIdle;

// ---- media ------------------------------------------------------------------------------------

fs::path Generated(const std::string& name, const std::vector<std::string>& recipe) {
  return engines::media::testing::SteppedFixture("project_" + name, {recipe});
}

fs::path FourSecondClip() {
  return Generated("4s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10", "-frames:v", "40", "-c:v",
                              "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}
fs::path Music() {
  return Generated("music.mp3",
                   {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:a", "libmp3lame"});
}
fs::path Picture() {
  return Generated("picture.jpg", {"-f", "lavfi", "-i", "testsrc2=size=320x240", "-frames:v", "1"});
}

// ---- modal windows --------------------------------------------------------------------------------

using app_test::BoxAnswer;
using app_test::ErrorListAnswer;
using app_test::ShownErrorList;

// Saves the wait window as a picture the first time it shows (a fast timer that ticks in the
// load's own message handling).
struct WaitWindowShot {
  static inline std::string picture;
  static inline std::string seenText;
  static inline UINT_PTR timer = 0;
  static void Arm(std::string pictureFile) {
    picture = std::move(pictureFile);
    seenText.clear();
    timer = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) {
      if (!ProcessForm || !ProcessForm->Visible() || picture.empty()) return;
      seenText = WideToUTF8(ProcessForm->lblinfo->Caption());
      pt::SaveWindowPng(ProcessForm->Handle(), picture);
      picture.clear();
    });
  }
  static void Disarm() {
    if (timer) KillTimer(nullptr, timer);
    timer = 0;
  }
};

// ---- what a clip holds ---------------------------------------------------------------------------

struct ClipState {
  std::string file;
  double begin = 0, length = 0, physicalBegin = 0, fadeIn = 0, fadeOut = 0;
  int volume = 0, mute = 0, brightness = 0, contrast = 0, saturation = 0, filter = 0, flip = 0, deinterlace = 0,
      resize = 0;
  std::vector<int32_t> crop;
  std::string transition;
  double transitionLength = -1, requestedLength = -1;
  std::vector<uint8_t> watermark, subtitles;
  bool operator==(const ClipState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ClipState& c) {
  return out << c.file << " begin " << c.begin << " length " << c.length << " pb " << c.physicalBegin << " fade "
             << c.fadeIn << "/" << c.fadeOut << " vol " << c.volume << " mute " << c.mute << " bcs " << c.brightness
             << "/" << c.contrast << "/" << c.saturation << " filter " << c.filter << " flip " << c.flip << " deint "
             << c.deinterlace << " resize " << c.resize << " crop " << c.crop.size() << " trans '" << c.transition
             << "' " << c.transitionLength << " (" << c.requestedLength << ") wm " << c.watermark.size() << " sub " << c.subtitles.size();
}

// A record's bytes; a clip without the record reads as one of zeros (the same to every reader
// of the record: no crop, no watermark, no subtitles).
template <typename T>
std::vector<uint8_t> Bytes(const T* record) {
  if (!record) return std::vector<uint8_t>(sizeof(T), 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(record);
  return std::vector<uint8_t>(bytes, bytes + sizeof(T));
}

ClipState Capture(EngineHandle clip) {
  ClipState c;
  c.file = platform::Utf16ToUtf8(TCGetFileName(clip));
  c.begin = TCGetBeginTime(clip);
  c.length = TCGetLength(clip);
  c.physicalBegin = TCGetPhysicalBegin(clip);
  c.fadeIn = TCGetAudioFadeIn(clip);
  c.fadeOut = TCGetAudioFadeOut(clip);
  c.volume = TCGetVolume(clip);
  c.mute = TCIsAudioMute(clip);
  c.brightness = TCGetBrightness(clip);
  c.contrast = TCGetContrast(clip);
  c.saturation = TCGetSaturation(clip);
  c.filter = TCGetFilterFlag(clip);
  c.flip = TCGetFlipFlag(clip);
  c.deinterlace = TCGetDeintelace(clip);
  c.resize = TCGetResizeStyle(clip);
  const TTimelineCropRect noCrop{};
  const TTimelineCropRect* crop = TCGetCropRect(clip) ? TCGetCropRect(clip) : &noCrop;
  c.crop = {crop->left, crop->top, crop->right, crop->bottom};
  if (const EngineHandle tail = TCGetClipTailTrans(clip)) {
    c.transition = platform::Utf16ToUtf8(TRGetTransID(tail));
    c.transitionLength = TCGetLength(tail);
    c.requestedLength = TRGetRequestedLength(tail);
  }
  c.watermark = Bytes(TCGetWaterMarkData(clip));
  c.subtitles = Bytes(TCGetClipSubPicRec(clip));
  return c;
}

std::vector<std::vector<ClipState>> Storyboard(TMainForm* form) {
  std::vector<std::vector<ClipState>> titles;
  for (EngineHandle timeline : form->Timelines()) {
    const EngineHandle track = TDGetTrack(GetTimelineDoc(timeline), kTimelineVideoTrack, 0);
    std::vector<ClipState>& clips = titles.emplace_back();
    for (int i = 0; i < TTGetClipCount(track); ++i) clips.push_back(Capture(TTGetClip(track, i)));
  }
  return titles;
}

// Sets every setting of a clip off its default; `n` makes the values differ from clip to clip.
void SetEverySetting(EngineHandle clip, int n) {
  TCSetAudioFadeIn(clip, 0.25 + n);
  TCSetAudioFadeOut(clip, 1.125 + n);
  TCSetVolume(clip, 150 + n);
  TCSetAudioMute(clip, 1);
  TCSetBrightness(clip, -20 - n);
  TCSetContrast(clip, 30 + n);
  TCSetSaturation(clip, -40 + n);
  constexpr int32_t kEffects[] = {1, 2, 4, 32};
  TCSetFilterFlag(clip, kEffects[n % 4]);
  TCSetFlipFlag(clip, 3);
  TCSetDeintelace(clip, 2);
  TCSetResizeStyle(clip, 4);
  const TTimelineCropRect crop{8 + n, 6, 152, 114 - n};
  TCSetCropRect(clip, &crop);
  TWaterMarkData mark{};
  mark.enabled = 1;
  mark.kind = static_cast<uint8_t>(n % 2);
  mark.left = 10 + n;
  mark.top = 12;
  mark.width = 64;
  mark.height = 32 + n;
  mark.transparency = 40;
  const std::u16string image = u"/media/Bilder/Wasserzeichen äöü " + std::u16string(1, u'0' + n) + u".png";
  const std::u16string text = u"© Ferien \u2713 \U0001D11E <&> \" ' Titel";
  std::copy(image.begin(), image.end(), mark.imageFile);
  std::copy(text.begin(), text.end(), mark.text);
  std::copy_n(u"DejaVu Sans", 11, mark.fontName);
  mark.textColor = 0x00FF8040;
  mark.fontSize = 24 + n;
  mark.textStyle = 1 | 4;
  TCSetWaterMarkData(clip, &mark);
  TClipSubPicRec subtitles{};
  subtitles.shown = -1;
  subtitles.streamId = 3 + n;
  subtitles.ownStyle = 0;
  std::copy_n(u"Liberation Serif", 16, subtitles.fontName);
  subtitles.fontSize = 18;
  subtitles.textStyle = 2;
  subtitles.textColor = 0x00FFFFFF;
  subtitles.x = 40 + n;
  subtitles.y = 70 - n;
  subtitles.transparency = 25;
  TCSetClipSubPicRec(clip, &subtitles);
}

// ---- the program ------------------------------------------------------------------------------------

class Projects : public app_test::MainWindowTest, public dialog_test::IdleScript {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    m_media = m_root / "media";
    m_projects = m_root / "projects";
    fs::create_directories(m_media);
    fs::create_directories(m_projects);
    const fs::path clip = FourSecondClip();
    ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the clip";
    for (const char* name : {"Ferien äöü 1.mp4", "two.mp4", "three.mp4", "four.mp4"})
      fs::copy_file(clip, m_media / name);
  }
  void TearDown() override {
    BoxAnswer::Disarm();
    ErrorListAnswer::Disarm();
    WaitWindowShot::Disarm();
    MainWindowTest::TearDown();
  }

  // The main window's run, under a watchdog: a message box nobody answers would hang it.
  int Run(const std::function<void(TMainForm*)>& shown) {
    pt::Watchdog watchdog(std::chrono::seconds(120));
    const int code = MainWindowTest::Run(shown);
    m_wait = nullptr;
    return code;
  }

  // A step that answers the save dialog with `file`, or cancels it. A box asked before the
  // dialog may still be up when the step's turn comes: the step then waits for the dialog,
  // leaving the loop idle meanwhile so that the box's answer can come.
  std::function<void()> SaveDialogAnswer(const fs::path& file) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    return [this, file, until] { AnswerSaveDialog(file, until); };
  }
  void AnswerSaveDialog(const fs::path& file, std::chrono::steady_clock::time_point until) {
    auto* dialog = dynamic_cast<TFileDialogForm*>(Screen->ActiveForm());
    if (!dialog && std::chrono::steady_clock::now() < until) {
      if (!m_wait) {
        m_wait = new TTimer(Application);  // goes with the run's application
        m_wait->SetInterval(20);
      }
      m_wait->SetOnTimer([this, file, until](TObject*) {
        m_wait->SetEnabled(false);
        m_steps.push_front([this, file, until] { AnswerSaveDialog(file, until); });
        PostMessageW(Application->Handle(), WM_NULL, 0, 0);
      });
      m_wait->SetEnabled(true);
      return;
    }
    ASSERT_NE(dialog, nullptr) << "no save dialog";
    ASSERT_EQ(dialog->Mode(), TFileDialogForm::TMode::Save);
    if (file.empty()) {
      dialog->btnCancel->Click();
      return;
    }
    ASSERT_TRUE(dialog->Navigate(UTF8ToWide(file.parent_path().string())));
    dialog->edtName->SetText(file.filename().string());
    dialog->btnOK->Click();
  }

  std::string Media(const char* name) const { return (m_media / name).string(); }

  fs::path m_media, m_projects;
  TTimer* m_wait = nullptr;
};

using app_test::AddToLibrary;

// Appends library source `index` to the current title.
void AddClip(TMainForm* form, int index) {
  ASSERT_TRUE(form->AddSourceClip(index, form->VideoLibrary()->GetFilePath(index), u""));
}

EngineHandle LastClip(TMainForm* form) {
  const EngineHandle track = TDGetTrack(form->GetCurrentTimelineDoc(), kTimelineVideoTrack, 0);
  return TTGetClip(track, TTGetClipCount(track) - 1);
}

std::vector<std::string> TitleNames(TMainForm* form) {
  std::vector<std::string> names;
  const TTreeNode* root = form->tvStoryBoard->Items()->GetFirstNode();
  for (int i = 0; i < root->Count(); ++i) names.push_back(root->Item(i)->Text());
  return names;
}

std::u16string MenuXml(TMainForm* form) {
  const EngineHandle manager = form->MenuModel()->MenuMgr;
  std::u16string text(static_cast<size_t>(MGGetXmlText(manager, nullptr, 0)) + 1, u'\0');
  text.resize(static_cast<size_t>(MGGetXmlText(manager, text.data(), static_cast<int32_t>(text.size()))));
  return text;
}

// The background picture and music of every page, from the first.
std::vector<std::pair<std::u16string, std::u16string>> MenuPages(TMainForm* form) {
  const EngineHandle manager = form->MenuModel()->MenuMgr;
  while (MGPrevMenuPage(manager) != 0) {}
  std::vector<std::pair<std::u16string, std::u16string>> pages;
  do {
    const EngineHandle page = MGGetCurrentPage(manager);
    char16_t picture[4096] = {}, music[4096] = {};
    MDGetXmlBkgdPic(page, picture, 4096);
    MDGetBackgndAudio(page, music, 4096);
    pages.emplace_back(picture, music);
  } while (MGNextMenuPage(manager) != 0);
  while (MGPrevMenuPage(manager) != 0) {}
  return pages;
}

std::u16string TitleThumbnail(TMainForm* form, int title) {
  char16_t buffer[4096] = {};
  TLGetTitleThumbnailPath(form->MenuModel()->TitleList, title, buffer, 4096);
  return buffer;
}

WideString ProgramFolderFile(const char16_t* name) {
  WideString folder, ignored;
  WideGetAppPaths(u"", u"", folder, ignored);
  return WideIncludeTrailingBackslash(folder) + name;
}

// Three titles of clips with every setting set, tail transitions (one of 2.5 s), a menu of
// two pages with pictures, music, text and a title thumbnail, and an ISO target.
void BuildProject(TMainForm* form, const std::vector<std::string>& sources, const std::string& picture,
                  const std::string& music) {
  for (const std::string& source : sources) AddToLibrary(form, source);
  AddClip(form, 0);
  SetEverySetting(LastClip(form), 0);
  AddClip(form, 1);
  SetEverySetting(LastClip(form), 1);
  form->acAddSlideExecute(form);
  AddClip(form, 2);
  SetEverySetting(LastClip(form), 2);
  form->acAddSlideExecute(form);
  AddClip(form, 0);  // the same source twice in a project
  EngineHandle clip = LastClip(form);
  SetEverySetting(clip, 3);
  const EngineHandle track = TDGetTrack(form->GetCurrentTimelineDoc(), kTimelineVideoTrack, 0);
  TRSetTransID(TTSetClipTailTransID(track, clip, u"Wipe", 2.5), u"Wipe");
  AddClip(form, 3);
  SetEverySetting(LastClip(form), 4);

  // The menu: a template of two frames per page makes two pages for three titles.
  uMenu::TMenu* menu = form->MenuModel();
  menu->SetTemplatePath(ProgramFolderFile(u"templates/Modern/slate/"));
  const EngineHandle manager = menu->MenuMgr;
  ASSERT_EQ(MGGetPageCount(manager), 2);
  while (MGPrevMenuPage(manager) != 0) {}
  for (int page = 0; page < 2; ++page) {
    menu->SetBackgroundPicture(UTF8ToWide(picture));
    menu->SetBackgroundAudio(UTF8ToWide(music));
    menu->AddTextItem();
    menu->SetTextContent(page == 0 ? u"Ferien & <Freunde> \"2026\"" : u"Seite 2 ✓");
    menu->NextPage();
  }
  ASSERT_EQ(TLSetTitleThumbnailPath(menu->TitleList, 1, UTF8ToWide(picture).c_str()), 1);

  form->rbISO->SetChecked(true);
  form->edtISOFileName->SetText("/media/discs/Urlaub.iso");
  form->edtLV->SetText("HOLIDAY 2026");
  form->rbPAL->SetChecked(true);
  form->rb169->SetChecked(true);
  form->cbDVDType->SetItemIndex(1);
  form->cbVideoquality->SetItemIndex(2);
}

// ---- saved and opened again ---------------------------------------------------------------------------

TEST_F(Projects, AStoryboardOfThreeTitlesComesBackFromItsProject) {
  const fs::path picture = Picture(), music = Music();
  ASSERT_FALSE(picture.empty() || music.empty());
  const fs::path project = m_projects / "Urlaub äöü.kzm";
  ASSERT_EQ(Run([&](TMainForm* form) {
              BuildProject(form, {Media("Ferien äöü 1.mp4"), Media("two.mp4"), Media("three.mp4"), Media("four.mp4")},
                           picture.string(), music.string());
              const auto before = Storyboard(form);
              const std::u16string menuBefore = MenuXml(form);
              const auto pagesBefore = MenuPages(form);
              ASSERT_EQ(before.size(), 3u);
              ASSERT_EQ(before[2].size(), 2u);
              ASSERT_EQ(pagesBefore.size(), 2u);

              // Save As (the File menu's item) asks for the name; the project is then the open one.
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAs->Click();
              EXPECT_EQ(StepsLeft(), 0u);
              EXPECT_TRUE(form->Saved());
              ASSERT_TRUE(fs::exists(project));
              EXPECT_TRUE(form->HasProjectFile());
              EXPECT_EQ(form->ProjectFileName(), UTF8ToWide(project.string()));
              EXPECT_EQ(form->Caption(), WideToUTF8(form->AppTitle()) + " - " + project.string());
              // Saving leaves the storyboard and the current title as they were.
              EXPECT_EQ(Storyboard(form), before);
              EXPECT_EQ(form->CurrentTitle(), 2);
              EXPECT_TRUE(IsWindowEnabled(form->Handle()) && form->CloseButton()->Enabled());

              // The modified test compares with the file and never touches the save flag.
              EXPECT_FALSE(form->IsProjectModified());
              const EngineHandle first = TTGetClip(TDGetTrack(GetTimelineDoc(form->Timelines()[0]), 1, 0), 0);
              TCSetVolume(first, 99);
              EXPECT_TRUE(form->IsProjectModified());
              EXPECT_TRUE(form->Saved());
              TCSetVolume(first, before[0][0].volume);
              EXPECT_FALSE(form->IsProjectModified());
              form->edtLV->SetText("OTHER");
              EXPECT_TRUE(form->IsProjectModified());

              // The storyboard and the burn page are changed, then the project is opened over
              // them: the question (No) comes first.
              form->acAddSlideExecute(form);
              form->rbDVD->SetChecked(true);
              form->rbNTSC->SetChecked(true);
              form->rb43->SetChecked(true);
              form->cbDVDType->SetItemIndex(0);
              form->cbVideoquality->SetItemIndex(0);
              BoxAnswer::Arm({VK_RIGHT, VK_RETURN});
              ASSERT_TRUE(form->OpenProject(UTF8ToWide(project.string())));
              BoxAnswer::Disarm();
              ASSERT_EQ(BoxAnswer::texts.size(), 1u);
              EXPECT_NE(BoxAnswer::texts[0].find(WideToUTF8(LanguageText(u"lbl_Save_Info_Caption"))),
                        std::string::npos);

              EXPECT_EQ(TitleNames(form), (std::vector<std::string>{"Titleset1", "Titleset2", "Titleset3"}));
              ASSERT_EQ(form->Timelines().size(), 3u);
              EXPECT_EQ(form->CurrentTitle(), 2);
              EXPECT_EQ(form->tvStoryBoard->Selected()->Text(), "Titleset3");
              EXPECT_TRUE(form->btnDelSlide->Enabled());
              auto after = Storyboard(form);
              // The tail transition keeps the 2.5 s it was given (its clips let it have 2 s).
              ASSERT_EQ(after.size(), 3u);
              ASSERT_EQ(after[2].size(), 2u);
              EXPECT_EQ(after[2][0].transition, "Wipe");
              EXPECT_DOUBLE_EQ(after[2][0].transitionLength, 2.0);
              EXPECT_DOUBLE_EQ(after[2][0].requestedLength, 2.5);
              for (size_t t = 0; t < 3; ++t)
                for (size_t c = 0; c < before[t].size() && c < after[t].size(); ++c)
                  EXPECT_EQ(after[t][c], before[t][c]) << "title " << t << " clip " << c;
              // Every clip has its task; the source used twice is one library item.
              EXPECT_EQ(form->VideoLibrary()->GetCount(), 4);
              for (EngineHandle timeline : form->Timelines()) {
                const EngineHandle track = TDGetTrack(GetTimelineDoc(timeline), 1, 0);
                for (int i = 0; i < TTGetClipCount(track); ++i)
                  EXPECT_NE(form->TaskMgr()->TaskList()->FindByID(TCGetClipID(TTGetClip(track, i))), nullptr);
              }

              EXPECT_EQ(MenuXml(form), menuBefore);
              EXPECT_EQ(MenuPages(form), pagesBefore);
              EXPECT_EQ(TitleThumbnail(form, 1), UTF8ToWide(picture.string()));
              // The menu page makes every title's picture again (the file holds only the ones
              // the user chose), from the title's first clip.
              for (EngineHandle timeline : form->Timelines())
                EXPECT_NE(TTGetIsMenuThumbnail(TDGetTrack(GetTimelineDoc(timeline), kTimelineVideoTrack, 0)), 0);
              EXPECT_TRUE(form->GenerateMenuThumbnails());
              EXPECT_EQ(TitleThumbnail(form, 1), UTF8ToWide(picture.string()));

              // The burn page: the ISO target runs its handler (the page shows the image's
              // options) and the project's image name stays.
              EXPECT_TRUE(form->rbISO->Checked());
              EXPECT_TRUE(form->gbISOOptions->Visible());
              EXPECT_EQ(form->edtISOFileName->Text(), "/media/discs/Urlaub.iso");
              EXPECT_EQ(form->edtLV->Text(), "HOLIDAY 2026");
              EXPECT_TRUE(form->rbPAL->Checked());
              EXPECT_TRUE(form->rb169->Checked());
              EXPECT_EQ(form->cbDVDType->ItemIndex(), 1);
              EXPECT_EQ(form->cbVideoquality->ItemIndex(), 2);
              EXPECT_EQ(form->ProjectFileName(), UTF8ToWide(project.string()));
              EXPECT_TRUE(IsWindowEnabled(form->Handle()) && form->CloseButton()->Enabled());
              // What was opened is what the file holds.
              EXPECT_FALSE(form->IsProjectModified());
            }),
            0);
}

// How many times the decoder manager read file information from a file in this process.
uint64_t FileInfoReads() {
  HMODULE module = DecoderLibrary.Module();
  auto count = module ? reinterpret_cast<uint64_t (*)()>(GetProcAddress(module, "QDMGetFileInfoReadCount")) : nullptr;
  return count ? count() : 0;
}

// A project of many titles whose clips all use one file: the file's information is read once
// (saved and opened twice, its clips never ask for it again), and once more after the file
// changed. The titles opened get their windows only when they are first shown, while the usage
// label, the menu and the saved project count every title.
TEST_F(Projects, AFileOfManyClipsIsReadOnceAndTitlesGetTheirWindowsWhenShown) {
  const fs::path project = m_projects / "many.kzm", again = m_projects / "many again.kzm";
  const std::string file = Media("one file of many clips.mp4");
  fs::copy_file(FourSecondClip(), file);
  ASSERT_EQ(Run([&](TMainForm* form) {
              ASSERT_TRUE(DecoderLibrary.Start());
              const uint64_t before = FileInfoReads();
              AddToLibrary(form, file, Picture().string());
              for (int t = 0; t < 5; ++t) {
                if (t > 0) form->acAddSlideExecute(form);
                for (int c = 0; c < 6; ++c) AddClip(form, 0);
              }
              EXPECT_EQ(FileInfoReads() - before, 1u);
              const WideString usage = form->lblTimerInfo->Caption();
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAs->Click();
              ASSERT_TRUE(form->Saved());

              // Opened over itself (nothing changed, so nothing is asked).
              ASSERT_TRUE(form->OpenProject(UTF8ToWide(project.string())));
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(FileInfoReads() - before, 1u);
              ASSERT_EQ(form->Timelines().size(), 5u);
              EXPECT_EQ(form->CurrentTitle(), 4);
              for (int t : {1, 2, 3}) EXPECT_EQ(GetTimelineHwnd(form->Timelines()[t]), nullptr) << "title " << t;
              const HWND last = GetTimelineHwnd(form->Timelines()[4]);
              ASSERT_NE(last, nullptr);
              EXPECT_TRUE(IsWindowVisible(last));
              EXPECT_EQ(WideString(form->lblTimerInfo->Caption()), usage);
              EXPECT_FALSE(form->IsProjectModified());
              for (EngineHandle timeline : form->Timelines())
                EXPECT_EQ(TTGetClipCount(TDGetTrack(GetTimelineDoc(timeline), kTimelineVideoTrack, 0)), 6);
              // Titles never shown are saved whole.
              Script({SaveDialogAnswer(again)});
              form->miSaveProjAs->Click();
              ASSERT_TRUE(form->Saved());
              EXPECT_EQ(app_test::ReadFile(again), app_test::ReadFile(project));
              EXPECT_EQ(GetTimelineHwnd(form->Timelines()[2]), nullptr);

              // Clicked in the storyboard's tree: the title gets its window, in the panel's place,
              // and the title shown before hides.
              TTreeNode* third = form->tvStoryBoard->Items()->GetFirstNode()->Item(2);
              const TRect node = third->DisplayRect(true);
              pt::Click(pt::ScreenPoint(form->tvStoryBoard->Handle(), (node.Left + node.Right) / 2,
                                        (node.Top + node.Bottom) / 2));
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->tvStoryBoard->Selected(), third);
              const HWND shown = GetTimelineHwnd(form->Timelines()[2]);
              ASSERT_NE(shown, nullptr);
              EXPECT_TRUE(IsWindowVisible(shown));
              EXPECT_FALSE(IsWindowVisible(last));
              RECT place{};
              GetClientRect(shown, &place);
              EXPECT_EQ(place.right, form->StoryBoardTessaly->Width());
              EXPECT_EQ(place.bottom, form->StoryBoardTessaly->Height());
              pt::SaveWindowPng(form->Handle(), std::string(BRANTWELL_TEST_BIN_DIR) + "/project-title-shown-later.png");

              // The file changed: its information is read again, once.
              fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
              ASSERT_TRUE(form->OpenProject(UTF8ToWide(project.string())));
              EXPECT_EQ(FileInfoReads() - before, 2u);
            }),
            0);
}

// Save, open, save again: the two files and the two storyboards are the same, and the project
// opened counts as unchanged. A clip trimmed at its start keeps its end; transitions keep the
// lengths they were given, under a second and with fractions, also where the layout cuts them.
TEST_F(Projects, AProjectOpensAsItWasSavedAndSavesToTheSameFile) {
  const fs::path first = m_projects / "first.kzm", second = m_projects / "second.kzm";
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddToLibrary(form, Media("three.mp4"));
              AddClip(form, 0);
              const EngineHandle trimmed = LastClip(form);
              TCSetPhysicalBegin(trimmed, 1.0);  // 1 s to 3.5 s of the 4-s source
              TCSetLength(trimmed, 2.5);
              EngineHandle track = TDGetTrack(form->GetCurrentTimelineDoc(), kTimelineVideoTrack, 0);
              TRSetTransID(TTSetClipTailTransID(track, trimmed, u"Wipe", 0.75), u"Wipe");
              AddClip(form, 1);
              TRSetTransID(TTSetClipTailTransID(track, LastClip(form), u"Fade", 1.0 / 3.0), u"Fade");
              TTAdjustClipPos(track);
              form->acAddSlideExecute(form);
              AddClip(form, 1);
              TCSetLength(LastClip(form), 1.5);  // its 2-s transition into black is cut to 0.75 s
              track = TDGetTrack(form->GetCurrentTimelineDoc(), kTimelineVideoTrack, 0);
              TTAdjustClipPos(track);
              form->rbDVDFolder->SetChecked(true);
              form->beDVDOutDir->SetText((m_root / "DVD Ordner").string());

              Script({SaveDialogAnswer(first)});
              form->miSaveProjAs->Click();
              ASSERT_TRUE(form->Saved());
              const auto before = Storyboard(form);
              ASSERT_EQ(before.size(), 2u);
              ASSERT_EQ(before[0].size(), 2u);
              EXPECT_DOUBLE_EQ(before[0][0].length, 2.5);
              EXPECT_DOUBLE_EQ(before[0][0].transitionLength, 0.75);
              EXPECT_DOUBLE_EQ(before[1][0].transitionLength, 0.75);
              std::vector<double> lengthsBefore;
              for (EngineHandle timeline : form->Timelines()) lengthsBefore.push_back(TDGetLength(GetTimelineDoc(timeline)));

              // Opened over itself: nothing is asked, since nothing changed.
              BoxAnswer::Arm({VK_ESCAPE});
              ASSERT_TRUE(form->OpenProject(UTF8ToWide(first.string())));
              BoxAnswer::Disarm();
              EXPECT_TRUE(BoxAnswer::texts.empty()) << BoxAnswer::texts[0];
              EXPECT_EQ(Storyboard(form), before);
              std::vector<double> lengthsAfter;
              for (EngineHandle timeline : form->Timelines()) lengthsAfter.push_back(TDGetLength(GetTimelineDoc(timeline)));
              EXPECT_EQ(lengthsAfter, lengthsBefore);
              EXPECT_EQ(form->beDVDOutDir->Text(), (m_root / "DVD Ordner").string());
              EXPECT_FALSE(form->IsProjectModified());

              Script({SaveDialogAnswer(second)});
              form->miSaveProjAs->Click();
              ASSERT_TRUE(form->Saved());
              EXPECT_EQ(app_test::ReadFile(second), app_test::ReadFile(first));
            }),
            0);
}

// The menu's template pictures lie in the program folder: after the folder moved, an opened
// project shows them from the folder's new place, and nothing is listed as missing.
TEST_F(Projects, TheMenuKeepsItsTemplatePicturesWhenTheProgramFolderMoved) {
  const fs::path project = m_projects / "moved.kzm";
  std::vector<std::pair<std::u16string, std::u16string>> pagesBefore;
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              form->MenuModel()->SetTemplatePath(ProgramFolderFile(u"templates/Modern/slate/"));
              pagesBefore = MenuPages(form);
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(fs::exists(project));
            }),
            0);
  ASSERT_FALSE(pagesBefore.empty());
  const std::u16string oldFolder = UTF8ToWide(m_program.string());
  ASSERT_EQ(pagesBefore[0].first.rfind(oldFolder + u"/templates/Modern/slate/", 0), 0u) << WideToUTF8(pagesBefore[0].first);

  const fs::path moved = m_root / "Programme verschoben";
  fs::rename(m_program, moved);
  m_program = moved;
  app_test::ScopedEnv programFolder("BRANTWELL_PROGRAM_DIR", moved.string());
  ASSERT_EQ(Run([&](TMainForm* form) {
              ErrorListAnswer::Arm();
              ASSERT_TRUE(form->OpenProject(UTF8ToWide(project.string())));
              ErrorListAnswer::Disarm();
              EXPECT_TRUE(ErrorListAnswer::lists.empty());
              const auto pages = MenuPages(form);
              ASSERT_EQ(pages.size(), pagesBefore.size());
              const std::u16string background =
                  UTF8ToWide(moved.string()) + pagesBefore[0].first.substr(oldFolder.size());
              EXPECT_EQ(pages[0].first, background);
              EXPECT_TRUE(fs::exists(platform::Utf16ToUtf8(pages[0].first)));
              EXPECT_FALSE(form->IsProjectModified());
            }),
            0);
}

// The burn page's image name belongs to the project: opened, it stays through visits of the
// page and the image's choice, and the project counts as unchanged after them.
TEST_F(Projects, AVisitOfTheBurnPageKeepsTheImageNameAndChangesNothing) {
  const fs::path project = m_projects / "image.kzm";
  const std::string image = (m_root / "images" / "holiday.iso").string();
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              form->rbISO->SetChecked(true);
              form->edtISOFileName->SetText(image);
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(fs::exists(project));
            }),
            0);
  ASSERT_EQ(Run([&](TMainForm* form) {
              ASSERT_TRUE(form->OpenProject(UTF8ToWide(project.string())));
              EXPECT_EQ(form->edtISOFileName->Text(), image);
              for (int visit = 0; visit < 2; ++visit) {
                form->acBurnerExecute(form->btnBurn);
                ASSERT_EQ(form->Page(), kPageBurn);
                form->rbISOClick(form->rbISO);
                EXPECT_EQ(form->edtISOFileName->Text(), image) << visit;
                form->acEditExecute(form->btnEdit);
              }
              EXPECT_FALSE(form->IsProjectModified());
            }),
            0);
}

// ---- the close's question --------------------------------------------------------------------------------

TEST_F(Projects, TheCloseAsksOnlyWhenTheStoryboardDiffersAndACancelledSaveKeepsTheWindowOpen) {
  const fs::path project = m_projects / "close.kzm";
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              // Without a project file: Yes, then the save dialog cancelled: the window stays.
              BoxAnswer::Arm({VK_RETURN});
              Script({SaveDialogAnswer({})});
              form->Close();
              BoxAnswer::Disarm();
              EXPECT_EQ(BoxAnswer::texts.size(), 1u);
              EXPECT_EQ(StepsLeft(), 0u);
              EXPECT_FALSE(form->Closing());
              EXPECT_FALSE(form->Saved());
              EXPECT_TRUE(form->CloseButton()->Enabled());

              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(fs::exists(project));
              const auto bytes = app_test::ReadFile(project);
              // Save of an open project replaces the file without asking.
              TCSetBrightness(LastClip(form), 12);
              form->miSaveProj->Click();
              EXPECT_TRUE(form->Saved());
              EXPECT_NE(app_test::ReadFile(project), bytes);
              EXPECT_FALSE(form->IsProjectModified());
              // The comparisons leave no temporary file behind.
              const fs::path temp = platform::Utf16ToUtf8(AppConfig.ReadString(u"System", u"TempPath", u""));
              for (const auto& entry : fs::directory_iterator(temp))
                EXPECT_NE(entry.path().extension(), ".pj") << entry.path();
              // A change: the question; Cancel keeps the window open.
              TCSetBrightness(LastClip(form), 13);
              BoxAnswer::Arm({VK_ESCAPE});
              form->Close();
              BoxAnswer::Disarm();
              EXPECT_EQ(BoxAnswer::texts.size(), 1u);
              EXPECT_FALSE(form->Closing());
              // Back to the file's state: the close asks nothing and the window closes.
              TCSetBrightness(LastClip(form), 12);
              BoxAnswer::Arm({VK_ESCAPE});
              form->Close();
              BoxAnswer::Disarm();
              EXPECT_TRUE(BoxAnswer::texts.empty());
              EXPECT_TRUE(form->Closing());
            }),
            0);
}

// ---- files that cannot be opened --------------------------------------------------------------------------

TEST_F(Projects, AProjectThatCannotBeReadIsNamedWithTheReasonAndChangesNothing) {
  const fs::path good = m_projects / "good.kzm";
  struct Case {
    const char* name;
    std::string content;  // empty: no file
    const char* reason;   // a part of the message
  };
  std::vector<Case> cases = {
      {"missing.kzm", "", "missing.kzm"},
      {"garbage.kzm", "this is no project at all", "line 1"},
      {"wrong root.kzm", "<?xml version=\"1.0\"?>\n<Other format=\"1\"/>\n", "wrong root.kzm"},
      {"newer.kzm", "<?xml version=\"1.0\"?>\n<BrantwellProject format=\"2\"/>\n", "project format 2"},
      // A FIFO named like a project (made below): refused at once, nothing waits on a writer.
      {"fifo.kzm", "", "it is not a file"},
  };
  ASSERT_EQ(::mkfifo((m_projects / "fifo.kzm").c_str(), 0600), 0);
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              Script({SaveDialogAnswer(good)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(form->HasProjectFile());
              // A truncated copy of a good project is damaged too.
              const std::string whole = app_test::ReadFile(good);
              cases.push_back({"truncated.kzm", whole.substr(0, whole.size() / 2), "truncated.kzm"});
              form->acAddSlideExecute(form);
              // Saved as it is, so opening asks no question first.
              form->acSaveExecute(form);
              ASSERT_FALSE(form->IsProjectModified());
              const auto before = Storyboard(form);
              const std::string caption = form->Caption();
              form->ShowPage(kPageMenu, true);
              const uint8_t page = form->Page();
              for (const Case& c : cases) {
                const fs::path file = m_projects / c.name;
                if (!c.content.empty()) std::ofstream(file, std::ios::binary) << c.content;
                BoxAnswer::Arm({VK_RETURN});
                EXPECT_FALSE(form->OpenProject(UTF8ToWide(file.string()))) << c.name;
                BoxAnswer::Disarm();
                ASSERT_EQ(BoxAnswer::texts.size(), 1u) << c.name;
                EXPECT_NE(BoxAnswer::texts[0].find(c.reason), std::string::npos) << BoxAnswer::texts[0];
                EXPECT_EQ(Storyboard(form), before) << c.name;
                EXPECT_EQ(TitleNames(form), (std::vector<std::string>{"Titleset1", "Titleset2"})) << c.name;
                EXPECT_EQ(form->ProjectFileName(), UTF8ToWide(good.string())) << c.name;
                EXPECT_EQ(form->Caption(), caption) << c.name;
                EXPECT_EQ(form->Page(), page) << c.name;
                EXPECT_TRUE(IsWindowEnabled(form->Handle()) && form->CloseButton()->Enabled()) << c.name;
              }
            }),
            0);
}

// ---- a menu the menu manager refuses ------------------------------------------------------------------------

// Answers the message boxes that show, one after another, each with its own keys, keeping
// their texts; a file dialog is passed over.
struct BoxAnswers {
  static inline std::deque<std::vector<WORD>> answers;
  static inline std::vector<std::string> texts;
  static inline HWND last = nullptr;
  static inline UINT_PTR timer = 0;
  static void Arm(std::deque<std::vector<WORD>> keys) {
    Disarm();
    answers = std::move(keys);
    texts.clear();
    last = nullptr;
    timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
      const HWND box = app_test::MessageBoxWindow();
      // The box answered last may show until its loop has ended.
      if (!box || (box == last && IsWindow(box)) || dynamic_cast<TFileDialogForm*>(Screen->ActiveForm())) return;
      auto* form = dynamic_cast<TMessageBoxForm*>(Screen->ActiveForm());
      texts.push_back(form ? std::string(form->lblText->Caption()) : std::string());
      last = box;
      if (answers.empty()) return;  // left up: the test then fails on the count of boxes
      const std::vector<WORD> keys = std::move(answers.front());
      answers.pop_front();
      for (WORD key : keys) pt::KeyPress(key);
    });
  }
  static void Disarm() {
    if (timer) KillTimer(nullptr, timer);
    timer = 0;
  }
};

// The start of a language text, up to its first format or line break: what a box shows of it.
std::string TextStart(const char16_t* key) {
  const std::string text = WideToUTF8(LanguageText(key));
  return text.substr(0, text.find_first_of("%\n"));
}

// A project saved by a newer version whose menu this one does not read opens with a word on
// it; the file keeps its menu through Save (cancelled), the close (its save cancelled) and a
// Save under another name, and gives it up only when the user agrees; a save after that asks
// nothing.
TEST_F(Projects, AMenuThatCannotBeReadIsNamedAndTheFileKeepsItUntilTheUserAgrees) {
  const fs::path project = m_projects / "Neuer Urlaub.kzm", other = m_projects / "other.kzm";
  std::u16string refusedMenu;
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(form->Saved());
              // The same project with its menu as a later version would write it.
              refusedMenu = MenuXml(form);
              const size_t version = refusedMenu.find(u"version=\"");
              ASSERT_NE(version, std::u16string::npos);
              refusedMenu.insert(version + 9, u"99");
              TProjectDoc doc;
              ASSERT_TRUE(doc.LoadFromFile(UTF8ToWide(project.string())));
              ASSERT_EQ(PDSetMenuXml(doc.Handle(), refusedMenu.c_str()), 1);
              ASSERT_TRUE(doc.SaveToFile(UTF8ToWide(project.string())));
            }),
            0);
  const std::string stored = app_test::ReadFile(project);
  const auto storedMenu = [](const fs::path& file) {
    TProjectDoc doc;
    std::unique_ptr<char16_t[]> text;
    int32_t size = 0;
    if (!doc.LoadFromFile(UTF8ToWide(file.string())) || !doc.GetMenuXml(text, size)) return std::u16string();
    return std::u16string(text.get());
  };
  ASSERT_EQ(storedMenu(project), refusedMenu);

  ASSERT_EQ(Run([&](TMainForm* form) {
              const WideString name = UTF8ToWide(project.string());
              // The open says why the menu could not be read; the storyboard is the project's.
              BoxAnswers::Arm({{VK_RETURN}});
              ASSERT_TRUE(form->OpenProject(name));
              BoxAnswers::Disarm();
              ASSERT_EQ(BoxAnswers::texts.size(), 1u);
              EXPECT_NE(BoxAnswers::texts[0].find(TextStart(u"INF_ProjectMenuUnread")), std::string::npos)
                  << BoxAnswers::texts[0];
              EXPECT_NE(BoxAnswers::texts[0].find("newer version"), std::string::npos) << BoxAnswers::texts[0];
              ASSERT_EQ(Storyboard(form).size(), 1u);
              EXPECT_EQ(Storyboard(form)[0].size(), 1u);
              EXPECT_EQ(form->ProjectFileName(), name);
              EXPECT_TRUE(form->HoldsUnreadMenu(name));
              EXPECT_TRUE(form->IsProjectModified());
              const std::string replaceQuestion =
                  WideToUTF8(LanguageFormat(u"INF_ProjectMenuReplace", {project.string()}));

              // Save asks first; Cancel (Escape) writes nothing.
              BoxAnswers::Arm({{VK_ESCAPE}});
              form->miSaveProj->Click();
              BoxAnswers::Disarm();
              ASSERT_EQ(BoxAnswers::texts.size(), 1u);
              EXPECT_EQ(BoxAnswers::texts[0], replaceQuestion);
              EXPECT_FALSE(form->Saved());
              EXPECT_EQ(app_test::ReadFile(project), stored);

              // The close asks to save; Yes, then the menu's question cancelled: the window
              // stays open and the file as it was.
              BoxAnswers::Arm({{VK_RETURN}, {VK_ESCAPE}});
              form->Close();
              BoxAnswers::Disarm();
              ASSERT_EQ(BoxAnswers::texts.size(), 2u);
              EXPECT_NE(BoxAnswers::texts[0].find(WideToUTF8(LanguageText(u"lbl_Save_Info_Caption"))),
                        std::string::npos);
              EXPECT_EQ(BoxAnswers::texts[1], replaceQuestion);
              EXPECT_FALSE(form->Closing());
              EXPECT_EQ(app_test::ReadFile(project), stored);

              // No, the question's default: the project goes to another file, the stored menu
              // stays in its own.
              BoxAnswers::Arm({{VK_RETURN}});
              Script({SaveDialogAnswer(other)});
              form->acSaveExecute(form);
              BoxAnswers::Disarm();
              EXPECT_EQ(StepsLeft(), 0u);
              ASSERT_EQ(BoxAnswers::texts.size(), 1u);
              EXPECT_TRUE(form->Saved());
              EXPECT_EQ(form->ProjectFileName(), UTF8ToWide(other.string()));
              EXPECT_EQ(storedMenu(other), MenuXml(form));
              EXPECT_EQ(app_test::ReadFile(project), stored);
              EXPECT_FALSE(form->IsProjectModified());

              // Saved under its own name again: the overwrite question (Yes), then the menu's
              // (No by default) keep it; Yes to both replaces it.
              BoxAnswers::Arm({{VK_RETURN}, {VK_RETURN}});
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              BoxAnswers::Disarm();
              ASSERT_EQ(BoxAnswers::texts.size(), 2u);
              EXPECT_EQ(BoxAnswers::texts[1],
                        WideToUTF8(LanguageFormat(u"INF_ProjectMenuReplaceAs", {project.string()})));
              EXPECT_FALSE(form->Saved());
              EXPECT_EQ(app_test::ReadFile(project), stored);
              EXPECT_EQ(form->ProjectFileName(), UTF8ToWide(other.string()));

              BoxAnswers::Arm({{VK_RETURN}, {VK_LEFT, VK_RETURN}});
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              BoxAnswers::Disarm();
              ASSERT_EQ(BoxAnswers::texts.size(), 2u);
              EXPECT_TRUE(form->Saved());
              EXPECT_EQ(storedMenu(project), MenuXml(form));
              EXPECT_FALSE(form->HoldsUnreadMenu(name));
              EXPECT_FALSE(form->IsProjectModified());

              // Once replaced, Save asks nothing.
              TCSetBrightness(LastClip(form), 20);
              BoxAnswers::Arm({{VK_ESCAPE}});
              form->acSaveExecute(form);
              BoxAnswers::Disarm();
              EXPECT_TRUE(BoxAnswers::texts.empty());
              EXPECT_TRUE(form->Saved());
              EXPECT_FALSE(form->IsProjectModified());
            }),
            0);
}

// ---- files of the project that are gone ----------------------------------------------------------------------

TEST_F(Projects, FilesThatAreGoneAreListedOnceAndReplaced) {
  const fs::path music = m_media / "music.mp3", picture = m_media / "background.jpg", thumb = m_media / "thumb.jpg";
  fs::copy_file(Music(), music);
  fs::copy_file(Picture(), picture);
  fs::copy_file(Picture(), thumb);
  const fs::path project = m_projects / "gone.kzm";
  const std::string shots = std::string(BRANTWELL_TEST_BIN_DIR) + "/";
  // Saved by one run of the program.
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("Ferien äöü 1.mp4"));
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              AddClip(form, 1);
              form->acAddSlideExecute(form);
              AddClip(form, 1);
              form->MenuModel()->SetBackgroundPicture(UTF8ToWide(picture.string()));
              form->MenuModel()->SetBackgroundAudio(UTF8ToWide(music.string()));
              TLSetTitleThumbnailPath(form->MenuModel()->TitleList, 0, UTF8ToWide(thumb.string()).c_str());
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(fs::exists(project));
            }),
            0);
  for (const fs::path& gone : {fs::path(Media("Ferien äöü 1.mp4")), music, picture, thumb}) fs::remove(gone);
  // Opened by the next, whose library starts empty.
  fs::remove(m_home / "Documents" / "Brantwell" / "QuorrinSource.ini");
  ASSERT_EQ(Run([&](TMainForm* form) {
              ErrorListAnswer::Arm(shots + "project-missing-files.png");
              WaitWindowShot::Arm(shots + "project-wait-window.png");
              ASSERT_TRUE(form->OpenProject(UTF8ToWide(project.string())));
              ErrorListAnswer::Disarm();
              WaitWindowShot::Disarm();
              ASSERT_EQ(ErrorListAnswer::lists.size(), 1u);
              // Each with why it is left out.
              const std::string gone = " (" + WideToUTF8(LanguageText(u"INF_Refused_Missing")) + ")";
              EXPECT_EQ(ErrorListAnswer::lists[0],
                        (std::vector<std::string>{"1. " + Media("Ferien äöü 1.mp4") + gone, "2. " + picture.string() + gone,
                                                  "3. " + music.string() + gone, "4. " + thumb.string() + gone}));
              EXPECT_FALSE(WaitWindowShot::seenText.empty());
              // The clip is left out, the rest is there.
              const auto titles = Storyboard(form);
              ASSERT_EQ(titles.size(), 2u);
              ASSERT_EQ(titles[0].size(), 1u);
              EXPECT_EQ(fs::path(titles[0][0].file).filename(), "two.mp4");
              EXPECT_EQ(titles[1].size(), 1u);
              EXPECT_EQ(form->VideoLibrary()->GetCount(), 1);
              EXPECT_EQ(form->pvTessaly->Items()->Count(), 1);
              const auto pages = MenuPages(form);
              ASSERT_FALSE(pages.empty());
              EXPECT_EQ(pages[0].first, ProgramFolderFile(u"templates/Landscape/sea1/midbackgnd.jpg"));
              EXPECT_TRUE(fs::exists(platform::Utf16ToUtf8(pages[0].first)));
              EXPECT_EQ(pages[0].second, u"");
              EXPECT_EQ(TitleThumbnail(form, 0), u" ");
            }),
            0);
}

// A clip whose file is there but cannot be a source is as lost to the user as one that is gone:
// the file overwritten with noise, or renamed to a name that is no video's, is listed with the
// gone one, once however many clips use it, with the reason, and left out.
TEST_F(Projects, ClipsWhoseFilesCannotBeReadAreListedWithTheGoneOnes) {
  const fs::path project = m_projects / "unreadable.kzm";
  ASSERT_EQ(Run([&](TMainForm* form) {
              for (const char* name : {"Ferien äöü 1.mp4", "two.mp4", "three.mp4", "four.mp4"}) AddToLibrary(form, Media(name));
              for (const int index : {0, 1, 2, 1, 3}) AddClip(form, index);
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(fs::exists(project));
            }),
            0);
  fs::remove(Media("Ferien äöü 1.mp4"));
  std::ofstream(Media("two.mp4"), std::ios::binary | std::ios::trunc) << std::string(4096, '\x5A');
  // The project names "four.dat", which holds a good video.
  std::string text = app_test::ReadFile(project);
  const size_t at = text.find("four.mp4");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 8, "four.dat");
  std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
  fs::rename(Media("four.mp4"), Media("four.dat"));
  fs::remove(m_home / "Documents" / "Brantwell" / "QuorrinSource.ini");
  ASSERT_EQ(Run([&](TMainForm* form) {
              ErrorListAnswer::Arm(std::string(BRANTWELL_TEST_BIN_DIR) + "/project-unreadable-files.png");
              ASSERT_TRUE(form->OpenProject(UTF8ToWide(project.string())));
              ErrorListAnswer::Disarm();
              ASSERT_EQ(ErrorListAnswer::lists.size(), 1u);
              EXPECT_EQ(ErrorListAnswer::lists[0],
                        (std::vector<std::string>{"1. " + Media("Ferien äöü 1.mp4") + " (the file does not exist)",
                                                  "2. " + Media("two.mp4") + " (not a video or picture file)",
                                                  "3. " + Media("four.dat") + " (.dat files are not taken)"}));
              const auto titles = Storyboard(form);
              ASSERT_EQ(titles.size(), 1u);
              ASSERT_EQ(titles[0].size(), 1u);
              EXPECT_EQ(fs::path(titles[0][0].file).filename(), "three.mp4");
              EXPECT_EQ(form->VideoLibrary()->GetCount(), 1);
            }),
            0);
}

// A project is mailed around: its clip may name a FIFO, its menu a device. Such paths are listed
// as missing, like files that are gone, and nothing waits on them or reads them.
TEST_F(Projects, FilesAProjectNamesThatAreNoFilesAreListedAndNotRead) {
  const fs::path clip = m_media / "three.mp4", picture = m_media / "background.jpg", music = m_media / "music.mp3";
  fs::copy_file(Picture(), picture);
  fs::copy_file(Music(), music);
  const fs::path project = m_projects / "hostile.kzm";
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, clip.string());
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              AddClip(form, 1);
              form->MenuModel()->SetBackgroundPicture(UTF8ToWide(picture.string()));
              form->MenuModel()->SetBackgroundAudio(UTF8ToWide(music.string()));
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(fs::exists(project));
            }),
            0);
  for (const fs::path& path : {clip, music}) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  }
  fs::remove(picture);
  fs::create_symlink("/dev/zero", picture);
  fs::remove(m_home / "Documents" / "Brantwell" / "QuorrinSource.ini");
  ASSERT_EQ(Run([&](TMainForm* form) {
              ErrorListAnswer::Arm();
              ASSERT_TRUE(form->OpenProject(UTF8ToWide(project.string())));
              ErrorListAnswer::Disarm();
              ASSERT_EQ(ErrorListAnswer::lists.size(), 1u);
              const std::string unread = " (the file cannot be read)";
              EXPECT_EQ(ErrorListAnswer::lists[0],
                        (std::vector<std::string>{"1. " + clip.string() + unread, "2. " + picture.string() + unread,
                                                  "3. " + music.string() + unread}));
              const auto titles = Storyboard(form);
              ASSERT_EQ(titles.size(), 1u);
              ASSERT_EQ(titles[0].size(), 1u);
              EXPECT_EQ(fs::path(titles[0][0].file).filename(), "two.mp4");
              const auto pages = MenuPages(form);
              ASSERT_FALSE(pages.empty());
              EXPECT_EQ(pages[0].first, ProgramFolderFile(u"templates/Landscape/sea1/midbackgnd.jpg"));
              EXPECT_EQ(pages[0].second, u"");
            }),
            0);
}

// ---- the command line and drops ---------------------------------------------------------------------------------

TEST_F(Projects, AProjectOpensFromTheCommandLineArgumentAndFromDrops) {
  const fs::path project = m_projects / "dropped.kzm";
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              form->acAddSlideExecute(form);
              AddClip(form, 0);
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(fs::exists(project));
            }),
            0);
  const WideString path = UTF8ToWide(project.string());
  ASSERT_EQ(Run([&](TMainForm* form) {
              // A product without projects takes no argument; one with projects opens it,
              // whichever extension its projects have.
              AppConfig.WriteString(u"System", u"FullName", u"");
              form->OpenCommandLineProject(path);
              EXPECT_FALSE(form->HasProjectFile());
              AppConfig.WriteString(u"System", u"FullName", u"Corvanel Quorrin");
              form->OpenCommandLineProject(path);
              EXPECT_TRUE(form->HasProjectFile());
              EXPECT_EQ(form->Timelines().size(), 2u);
              AppConfig.WriteString(u"System", u"FullName", u"Zelvantic Brantwell");
            }),
            0);
  ASSERT_EQ(Run([&](TMainForm* form) {
              // A project dropped on the window opens once the drop has returned.
              const POINT onWindow = pt::ScreenPoint(form->Handle(), 400, 300);
              ASSERT_TRUE(platform::detail::DropFiles(onWindow, {project.string()}));
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->ProjectFileName(), path);
              EXPECT_EQ(form->Timelines().size(), 2u);
              EXPECT_EQ(form->VideoLibrary()->GetCount(), 1);
              EXPECT_EQ(WideToUTF8(form->lblSlideInfo->Caption()), "Titleset2");
            }),
            0);
  ASSERT_EQ(Run([&](TMainForm* form) {
              // The File menu's open command, through its dialog.
              Script({[&] {
                auto* dialog = dynamic_cast<TFileDialogForm*>(Screen->ActiveForm());
                ASSERT_NE(dialog, nullptr) << "no open dialog";
                ASSERT_TRUE(dialog->Navigate(UTF8ToWide(m_projects.string())));
                dialog->edtName->SetText(project.filename().string());
                dialog->btnOK->Click();
              }});
              form->miLoadProj->Click();
              EXPECT_EQ(StepsLeft(), 0u);
              EXPECT_EQ(form->ProjectFileName(), path);
              EXPECT_EQ(form->Caption(), WideToUTF8(form->AppTitle()) + " - " + project.string());
              EXPECT_EQ(form->Timelines().size(), 2u);
              EXPECT_TRUE(form->pvTessaly->Items()->GetItem(0)->Selected());
              // The panel describes the title the storyboard shows selected, not the source.
              EXPECT_EQ(form->tvStoryBoard->Selected()->Text(), "Titleset2");
              EXPECT_EQ(WideToUTF8(form->lblSlideInfo->Caption()), "Titleset2");
              EXPECT_EQ(WideToUTF8(form->lblSlidename->Caption()), "Titleset2");
            }),
            0);
  ASSERT_EQ(Run([&](TMainForm* form) {
              // Dropped on a title's timeline, which the open destroys: it opens afterwards.
              const POINT onTimeline = pt::ScreenPoint(GetTimelineHwnd(form->Timelines()[0]), 40, 100);
              ASSERT_TRUE(platform::detail::DropFiles(onTimeline, {project.string()}));
              ASSERT_TRUE(RunUntilIdle());
              EXPECT_EQ(form->ProjectFileName(), path);
              EXPECT_EQ(form->Timelines().size(), 2u);
              EXPECT_EQ(TTGetClipCount(TDGetTrack(GetTimelineDoc(form->Timelines()[0]), 1, 0)), 1);
            }),
            0);
}

}  // namespace

namespace {

// ---- saves that cannot happen, texts that do not fit ------------------------------------------------------

TEST_F(Projects, ASaveThatCannotHappenLeavesTheFileAsItWasAndLongTextsAreCutWithTheirEnd) {
  // A clip whose path a project cannot hold (more than 511 characters).
  fs::path deep = m_media;
  for (const char* part : {"a", "b", "c"}) deep /= std::string(180, part[0]);
  fs::create_directories(deep);
  const fs::path longClip = deep / "clip.mp4";
  fs::copy_file(Media("two.mp4"), longClip);
  ASSERT_GT(longClip.string().size(), 511u);
  const fs::path project = m_projects / "kept.kzm";
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddToLibrary(form, longClip.string());
              AddClip(form, 0);
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(form->Saved());
              const std::string saved = app_test::ReadFile(project);

              // Save As onto the same file, answered No: nothing is written and nothing counts
              // as saved.
              BoxAnswer::Arm({VK_RIGHT, VK_RETURN});
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              BoxAnswer::Disarm();
              ASSERT_EQ(BoxAnswer::texts.size(), 1u);
              EXPECT_EQ(BoxAnswer::texts[0], WideToUTF8(LanguageText(u"INF_CoverProjectFile")));
              EXPECT_FALSE(form->Saved());
              EXPECT_EQ(app_test::ReadFile(project), saved);

              // A path that does not fit refuses the save, naming the clip; the file stays.
              AddClip(form, 1);
              BoxAnswer::Arm({VK_RETURN});
              form->acSaveExecute(form);
              BoxAnswer::Disarm();
              ASSERT_EQ(BoxAnswer::texts.size(), 1u);
              EXPECT_NE(BoxAnswer::texts[0].find("Clip 2 of title 1"), std::string::npos) << BoxAnswer::texts[0];
              EXPECT_FALSE(form->Saved());
              EXPECT_EQ(app_test::ReadFile(project), saved);
              size_t files = 0;
              for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_projects)) ++files;
              EXPECT_EQ(files, 1u) << "a temporary file was left behind";
              EXPECT_TRUE(IsWindowEnabled(form->Handle()) && form->CloseButton()->Enabled());

              // Texts that fill their whole field (no end) are stored cut by one unit, with their end.
              const EngineHandle clip = LastClip(form);
              TCSetFileName(clip, UTF8ToWide(Media("two.mp4")).c_str());
              TWaterMarkData mark{};
              mark.enabled = 1;
              mark.kind = 1;
              std::fill(std::begin(mark.text), std::end(mark.text), u'\U0000263A');
              std::fill(std::begin(mark.fontName), std::end(mark.fontName), u'F');
              TCSetWaterMarkData(clip, &mark);
              TClipSubPicRec subtitles{};
              subtitles.shown = -1;
              std::fill(std::begin(subtitles.fontName), std::end(subtitles.fontName), u'S');
              TCSetClipSubPicRec(clip, &subtitles);
              form->acSaveExecute(form);
              ASSERT_TRUE(form->Saved());
              form->acAddSlideExecute(form);
              BoxAnswer::Arm({VK_RIGHT, VK_RETURN});  // the added title is not saved: No
              ASSERT_TRUE(form->OpenProject(UTF8ToWide(project.string())));
              BoxAnswer::Disarm();
              const EngineHandle reopened = LastClip(form);
              const TWaterMarkData* back = TCGetWaterMarkData(reopened);
              ASSERT_NE(back, nullptr);
              EXPECT_EQ(std::u16string(back->text), std::u16string(1023, u'\U0000263A'));
              EXPECT_EQ(std::u16string(back->fontName), std::u16string(127, u'F'));
              const TClipSubPicRec* subtitlesBack = TCGetClipSubPicRec(reopened);
              ASSERT_NE(subtitlesBack, nullptr);
              EXPECT_EQ(std::u16string(subtitlesBack->fontName), std::u16string(127, u'S'));
            }),
            0);
}

// Save of a project opened through a link writes the file the link leads to and keeps the
// link; a project nobody may write is not replaced, and the message names it.
TEST_F(Projects, SaveWritesThroughALinkAndRefusesAReadOnlyProject) {
  fs::create_directories(m_projects / "real");
  const fs::path real = m_projects / "real" / "project.kzm", link = m_projects / "link.kzm";
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              Script({SaveDialogAnswer(real)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(fs::exists(real));
            }),
            0);
  fs::create_symlink(fs::path("real") / "project.kzm", link);
  ASSERT_EQ(Run([&](TMainForm* form) {
              ASSERT_TRUE(form->OpenProject(UTF8ToWide(link.string())));
              TCSetBrightness(LastClip(form), 25);
              form->acSaveExecute(form);
              EXPECT_TRUE(form->Saved());
              EXPECT_TRUE(fs::is_symlink(link));
              EXPECT_NE(app_test::ReadFile(real).find("brightness=\"25\""), std::string::npos);
              EXPECT_FALSE(form->IsProjectModified());

              fs::permissions(real, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
              const std::string kept = app_test::ReadFile(real);
              TCSetBrightness(LastClip(form), 30);
              BoxAnswer::Arm({VK_RETURN});
              form->acSaveExecute(form);
              BoxAnswer::Disarm();
              EXPECT_FALSE(form->Saved());
              ASSERT_EQ(BoxAnswer::texts.size(), 1u);
              EXPECT_NE(BoxAnswer::texts[0].find("'" + real.string() + "' is read-only"), std::string::npos)
                  << BoxAnswer::texts[0];
              EXPECT_EQ(app_test::ReadFile(real), kept);
              EXPECT_TRUE(fs::is_symlink(link));
            }),
            0);
}

// ---- the busy guard -------------------------------------------------------------------------------------------

// What the window did with a close, a second open and a save asked for while a project opens
// (the save must not write the other project's file).
struct WhileBusy {
  static inline bool seen = false, enabled = true, closeButton = true, closed = true, opened = true;
  static inline TMainForm* form = nullptr;
  static inline WideString other;
  static inline UINT_PTR timer = 0;
  static void Arm(TMainForm* mainForm, WideString otherProject) {
    form = mainForm;
    other = std::move(otherProject);
    seen = false;
    timer = SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
      if (!form->ProjectBusy()) return;
      KillTimer(nullptr, id);
      timer = 0;
      seen = true;
      enabled = IsWindowEnabled(form->Handle()) != FALSE;
      closeButton = form->CloseButton()->Enabled();
      SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
      closed = form->Closing();
      opened = form->OpenProject(other);
      form->acSaveExecute(form);
    });
  }
};

TEST_F(Projects, WhileAProjectOpensTheWindowRefusesCloseOpenAndSave) {
  const fs::path first = m_projects / "first.kzm", second = m_projects / "second.kzm";
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              Script({SaveDialogAnswer(second)});
              form->miSaveProjAsClick(form);
              form->acAddSlideExecute(form);
              AddClip(form, 0);
              Script({SaveDialogAnswer(first)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(fs::exists(first) && fs::exists(second));
              const std::string secondBytes = app_test::ReadFile(second);

              WhileBusy::Arm(form, UTF8ToWide(second.string()));
              ASSERT_TRUE(form->OpenProject(UTF8ToWide(first.string())));
              ASSERT_TRUE(WhileBusy::seen);
              EXPECT_FALSE(WhileBusy::enabled);
              EXPECT_FALSE(WhileBusy::closeButton);
              EXPECT_FALSE(WhileBusy::closed);
              EXPECT_FALSE(WhileBusy::opened);
              EXPECT_FALSE(form->Closing());
              EXPECT_EQ(form->ProjectFileName(), UTF8ToWide(first.string()));
              EXPECT_EQ(form->Timelines().size(), 2u);
              EXPECT_EQ(app_test::ReadFile(second), secondBytes);
              // Afterwards everything takes input again.
              EXPECT_FALSE(form->ProjectBusy());
              EXPECT_TRUE(IsWindowEnabled(form->Handle()));
              EXPECT_TRUE(form->CloseButton()->Enabled());
            }),
            0);
}

}  // namespace

namespace {

// ---- the command line, through the program itself ---------------------------------------------------------------

TEST_F(Projects, TheProgramStartedWithAProjectOpensItAtStart) {
  const fs::path project = m_projects / "start.kzm";
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("three.mp4"));
              AddClip(form, 0);
              // Trimmed at its start and with a transition under a second: opened again, the
              // project is the same, so the close below asks nothing.
              const EngineHandle clip = LastClip(form);
              TCSetPhysicalBegin(clip, 0.5);
              TCSetLength(clip, 3.0);
              const EngineHandle track = TDGetTrack(form->GetCurrentTimelineDoc(), kTimelineVideoTrack, 0);
              TRSetTransID(TTSetClipTailTransID(track, clip, u"Wipe", 0.6), u"Wipe");
              TTAdjustClipPos(track);
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(fs::exists(project));
            }),
            0);
  // The next start begins with an empty library: only the project can bring the clip in, and
  // its import leaves a thumbnail behind.
  const fs::path documents = m_home / "Documents" / "Brantwell";
  fs::remove(documents / "QuorrinSource.ini");
  fs::remove_all(documents / "Thumbnail");
  const fs::path thumbnail = documents / "Thumbnail" / "three.jpg";

  const pid_t child = platform::testing::StartChild({BRANTWELL_EXECUTABLE, project.string()});
  ASSERT_GT(child, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(thumbnail) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const bool opened = fs::exists(thumbnail);
  // A termination signal closes the window like its close button: the project is as saved, so
  // the close asks nothing.
  ::kill(child, SIGTERM);
  // A loaded machine may take many seconds over the close.
  const std::optional<int> status = platform::testing::WaitForChild(child, std::chrono::seconds(60));
  if (!status) platform::testing::EndChild(child);
  EXPECT_TRUE(opened) << "the project named on the command line was not opened";
  ASSERT_TRUE(status.has_value()) << "the program did not end after the signal";
  EXPECT_EQ(*status, 0);
  EXPECT_NE(app_test::ReadFile(documents / "QuorrinSource.ini").find("three.mp4"), std::string::npos);
}

}  // namespace

namespace {

// ---- numbers a project holds ----------------------------------------------------------------------------------

// The value of the first `name` attribute after `element` in a saved project, and where it is.
struct StoredAttribute {
  size_t start = std::string::npos, end = std::string::npos;
  std::string value;
};
StoredAttribute FindAttribute(const std::string& text, const std::string& element, const std::string& name) {
  StoredAttribute found;
  const size_t at = text.find("<" + element + " ");
  if (at == std::string::npos) return found;
  const size_t attribute = text.find(" " + name + "=\"", at);
  if (attribute == std::string::npos) return found;
  found.start = attribute + name.size() + 3;
  found.end = text.find('"', found.start);
  found.value = text.substr(found.start, found.end - found.start);
  return found;
}

// A 4-s clip stored as 100 s, as infinitely long and as 1e300 s opens as the 4 s its file
// holds, is named with what was put right, and is saved back with its real length.
TEST_F(Projects, AStoredClipLengthBeyondItsFileIsHeldToItAndNamed) {
  const fs::path project = m_projects / "lengths.kzm";
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(fs::exists(project));
            }),
            0);
  const std::string saved = app_test::ReadFile(project);
  const StoredAttribute length = FindAttribute(saved, "Clip", "length");
  ASSERT_EQ(length.value, "4");
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {{"100", "100"}, {"inf", "inf"}, {"1e300", "1e+300"}};
  for (const auto& c : cases) {
    std::ofstream(project, std::ios::binary | std::ios::trunc)
        << saved.substr(0, length.start) + c.stored + saved.substr(length.end);
    ASSERT_EQ(Run([&](TMainForm* form) {
                ErrorListAnswer::Arm();
                ASSERT_TRUE(form->OpenProject(UTF8ToWide(project.string()))) << c.stored;
                ErrorListAnswer::Disarm();
                ASSERT_EQ(ErrorListAnswer::lists.size(), 1u) << c.stored;
                ASSERT_EQ(ErrorListAnswer::lists[0].size(), 1u) << c.stored;
                const std::string& line = ErrorListAnswer::lists[0][0];
                const std::string held = WideToUTF8(LanguageFormat(
                    u"INF_ProjectValueHeld",
                    {WideToUTF8(LanguageText(u"INF_ProjectSetting_Length")), AnsiString(c.shown), AnsiString("4")}));
                EXPECT_TRUE(line.ends_with(Media("two.mp4") + " (" + held + ")")) << line;

                const auto titles = Storyboard(form);
                ASSERT_EQ(titles.size(), 1u);
                ASSERT_EQ(titles[0].size(), 1u);
                EXPECT_EQ(titles[0][0].length, 4.0) << c.stored;
                EXPECT_EQ(TDGetLength(GetTimelineDoc(form->Timelines()[0])), 4.0) << c.stored;
                // The clip is in the storyboard: saving asks nothing and stores its real length.
                EXPECT_TRUE(form->IsProjectModified());
                BoxAnswers::Arm({{VK_ESCAPE}});
                form->miSaveProj->Click();
                BoxAnswers::Disarm();
                EXPECT_TRUE(BoxAnswers::texts.empty()) << BoxAnswers::texts[0];
                EXPECT_TRUE(form->Saved());
                EXPECT_EQ(FindAttribute(app_test::ReadFile(project), "Clip", "length").value, "4") << c.stored;
              }),
              0);
  }
}

// ---- saving over what the open did not take -------------------------------------------------------------------

// Clips the open left out are not dropped from their file unasked: Save names them and offers
// Save As or Cancel, or saves without them when the user says so.
TEST_F(Projects, SaveAfterAnOpenThatLeftClipsOutNamesThemFirst) {
  const fs::path project = m_projects / "left out.kzm", other = m_projects / "other.kzm";
  const std::string gone = Media("three.mp4");
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddToLibrary(form, gone);
              AddClip(form, 0);
              AddClip(form, 1);
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(fs::exists(project));
            }),
            0);
  fs::remove(gone);
  const std::string stored = app_test::ReadFile(project);
  ASSERT_EQ(Run([&](TMainForm* form) {
              const WideString name = UTF8ToWide(project.string());
              ErrorListAnswer::Arm();
              ASSERT_TRUE(form->OpenProject(name));
              ErrorListAnswer::Disarm();
              ASSERT_EQ(ErrorListAnswer::lists.size(), 1u);
              ASSERT_EQ(Storyboard(form)[0].size(), 1u);
              EXPECT_TRUE(form->HoldsLeftOutClips(name));
              const AnsiString clips = "Clip 2 of title 1: " + gone;
              const std::string question =
                  WideToUTF8(LanguageFormat(u"INF_ProjectClipsLeftOut", {project.string(), clips}));

              // Save asks; Cancel writes nothing.
              BoxAnswers::Arm({{VK_ESCAPE}});
              form->miSaveProj->Click();
              BoxAnswers::Disarm();
              ASSERT_EQ(BoxAnswers::texts.size(), 1u);
              EXPECT_EQ(BoxAnswers::texts[0], question);
              EXPECT_FALSE(form->Saved());
              EXPECT_EQ(app_test::ReadFile(project), stored);

              // No, the default: the project goes to another file; its own keeps the clip.
              BoxAnswers::Arm({{VK_RETURN}});
              Script({SaveDialogAnswer(other)});
              form->miSaveProj->Click();
              BoxAnswers::Disarm();
              EXPECT_EQ(StepsLeft(), 0u);
              ASSERT_EQ(BoxAnswers::texts.size(), 1u);
              EXPECT_TRUE(form->Saved());
              EXPECT_EQ(form->ProjectFileName(), UTF8ToWide(other.string()));
              EXPECT_EQ(app_test::ReadFile(project), stored);

              // Saved as the file again: after the overwrite question, the clips' question
              // (No by default) keeps it; Yes to both saves without them.
              BoxAnswers::Arm({{VK_RETURN}, {VK_RETURN}});
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              BoxAnswers::Disarm();
              ASSERT_EQ(BoxAnswers::texts.size(), 2u);
              EXPECT_EQ(BoxAnswers::texts[1],
                        WideToUTF8(LanguageFormat(u"INF_ProjectClipsLeftOutAs", {project.string(), clips})));
              EXPECT_FALSE(form->Saved());
              EXPECT_EQ(app_test::ReadFile(project), stored);

              BoxAnswers::Arm({{VK_RETURN}, {VK_LEFT, VK_RETURN}});
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              BoxAnswers::Disarm();
              ASSERT_EQ(BoxAnswers::texts.size(), 2u);
              EXPECT_TRUE(form->Saved());
              EXPECT_NE(app_test::ReadFile(project), stored);
              EXPECT_FALSE(form->HoldsLeftOutClips(name));

              // Once replaced, Save asks nothing.
              TCSetBrightness(LastClip(form), 20);
              BoxAnswers::Arm({{VK_ESCAPE}});
              form->miSaveProj->Click();
              BoxAnswers::Disarm();
              EXPECT_TRUE(BoxAnswers::texts.empty());
              EXPECT_TRUE(form->Saved());
            }),
            0);
}

// A project file another program wrote since it was read here is not overwritten unasked.
TEST_F(Projects, SaveAsksWhenAnotherProgramChangedTheFile) {
  const fs::path project = m_projects / "shared.kzm";
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(form->Saved());
              // Saved here, the file is the program's own: Save asks nothing.
              TCSetBrightness(LastClip(form), 10);
              BoxAnswers::Arm({{VK_ESCAPE}});
              form->miSaveProj->Click();
              BoxAnswers::Disarm();
              EXPECT_TRUE(BoxAnswers::texts.empty());
              ASSERT_TRUE(form->Saved());

              const std::string changed = app_test::ReadFile(project) + "<!-- written by another program -->\n";
              std::ofstream(project, std::ios::binary | std::ios::trunc) << changed;
              TCSetBrightness(LastClip(form), 20);
              const std::string question =
                  WideToUTF8(LanguageFormat(u"INF_ProjectChangedOutside", {project.string()}));
              BoxAnswers::Arm({{VK_ESCAPE}});
              form->miSaveProj->Click();
              BoxAnswers::Disarm();
              ASSERT_EQ(BoxAnswers::texts.size(), 1u);
              EXPECT_EQ(BoxAnswers::texts[0], question);
              EXPECT_FALSE(form->Saved());
              EXPECT_EQ(app_test::ReadFile(project), changed);

              // Yes replaces it; the next save asks nothing.
              BoxAnswers::Arm({{VK_LEFT, VK_RETURN}});
              form->miSaveProj->Click();
              BoxAnswers::Disarm();
              ASSERT_EQ(BoxAnswers::texts.size(), 1u);
              EXPECT_TRUE(form->Saved());
              EXPECT_NE(app_test::ReadFile(project).find("brightness=\"20\""), std::string::npos);
              TCSetBrightness(LastClip(form), 30);
              BoxAnswers::Arm({{VK_ESCAPE}});
              form->miSaveProj->Click();
              BoxAnswers::Disarm();
              EXPECT_TRUE(BoxAnswers::texts.empty());
              EXPECT_TRUE(form->Saved());
            }),
            0);
}

// A folder nobody may write into: Save As onto a file there, Save As of a new name there and
// Save of the open project there each say so, and nothing is written.
TEST_F(Projects, SavingIntoAFolderNobodyMayWriteSaysSo) {
  const fs::path folder = m_projects / "locked";
  fs::create_directories(folder);
  const fs::path project = folder / "holiday.kzm", fresh = folder / "new.kzm";
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(form->Saved());
              const std::string stored = app_test::ReadFile(project);
              fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
              TCSetBrightness(LastClip(form), 20);
              const std::string refusal =
                  WideToUTF8(LanguageFormat(u"INF_ProjectFolderNotWritable", {folder.string()}));

              BoxAnswers::Arm({{VK_RETURN}, {VK_RETURN}});
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              BoxAnswers::Disarm();
              ASSERT_EQ(BoxAnswers::texts.size(), 2u);
              EXPECT_EQ(BoxAnswers::texts[1], refusal);
              EXPECT_FALSE(form->Saved());

              BoxAnswers::Arm({{VK_RETURN}});
              Script({SaveDialogAnswer(fresh)});
              form->miSaveProjAsClick(form);
              BoxAnswers::Disarm();
              ASSERT_EQ(BoxAnswers::texts.size(), 1u);
              EXPECT_EQ(BoxAnswers::texts[0], refusal);
              EXPECT_FALSE(form->Saved());

              BoxAnswers::Arm({{VK_RETURN}});
              form->miSaveProj->Click();
              BoxAnswers::Disarm();
              ASSERT_EQ(BoxAnswers::texts.size(), 1u);
              EXPECT_EQ(BoxAnswers::texts[0], refusal);
              EXPECT_FALSE(form->Saved());

              EXPECT_EQ(app_test::ReadFile(project), stored);
              EXPECT_FALSE(fs::exists(fresh));
              EXPECT_EQ(form->ProjectFileName(), UTF8ToWide(project.string()));
              fs::permissions(folder, fs::perms::owner_all);
            }),
            0);
}

// A folder on a read-only disk: Save As there says the disk is read-only, not that the user
// may not write there, and nothing is written.
TEST_F(Projects, SavingOntoAReadOnlyDiskSaysTheDiskIsReadOnly) {
  platform::testing::ReadOnlyFolder disk(m_projects / "cd", platform::testing::ReadOnlyFolder::Kind::ReadOnlyDisk);
  if (!disk.WhyNot().empty()) GTEST_SKIP() << "no read-only disk: " << disk.WhyNot();
  const fs::path project = disk.Path() / "holiday.kzm";
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              BoxAnswers::Arm({{VK_RETURN}});
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              BoxAnswers::Disarm();
              ASSERT_EQ(BoxAnswers::texts.size(), 1u);
              EXPECT_EQ(BoxAnswers::texts[0],
                        WideToUTF8(LanguageFormat(u"INF_ProjectFolderReadOnly", {disk.Path().string()})));
              EXPECT_FALSE(form->Saved());
            }),
            0);
  EXPECT_FALSE(fs::exists(project));
}

// ---- what the open names ----------------------------------------------------------------------------------------

// A menu background that is there but no picture the menu can draw is named when the project
// opens, and the page gets the default background.
TEST_F(Projects, AMenuBackgroundThatCannotBeDrawnIsNamedAtOpen) {
  const fs::path project = m_projects / "background.kzm", picture = m_media / "background.jpg";
  fs::copy_file(Picture(), picture);
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              form->MenuModel()->SetBackgroundPicture(UTF8ToWide(picture.string()));
              ASSERT_EQ(MenuPages(form)[0].first, UTF8ToWide(picture.string()));
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(fs::exists(project));
            }),
            0);
  std::ofstream(picture, std::ios::binary | std::ios::trunc) << "this is no picture";
  ASSERT_EQ(Run([&](TMainForm* form) {
              ErrorListAnswer::Arm();
              ASSERT_TRUE(form->OpenProject(UTF8ToWide(project.string())));
              ErrorListAnswer::Disarm();
              ASSERT_EQ(ErrorListAnswer::lists.size(), 1u);
              ASSERT_EQ(ErrorListAnswer::lists[0].size(), 1u);
              EXPECT_EQ(ErrorListAnswer::lists[0][0],
                        "1. " + picture.string() + " (" + WideToUTF8(LanguageText(u"INF_ProjectMenuPictureUnreadable")) +
                            ")");
              EXPECT_EQ(MenuPages(form)[0].first, ProgramFolderFile(u"templates/Landscape/sea1/midbackgnd.jpg"));
            }),
            0);
}

// Named on the command line, a project opens whatever its extension; a file that is no
// project is named with the reason.
TEST_F(Projects, TheCommandLineOpensAProjectOfAnyNameOrSaysWhyNot) {
  const fs::path project = m_projects / "holiday.project";
  ASSERT_EQ(Run([&](TMainForm* form) {
              AddToLibrary(form, Media("two.mp4"));
              AddClip(form, 0);
              form->acAddSlideExecute(form);
              AddClip(form, 0);
              Script({SaveDialogAnswer(project)});
              form->miSaveProjAsClick(form);
              ASSERT_TRUE(fs::exists(project));
            }),
            0);
  ASSERT_EQ(Run([&](TMainForm* form) {
              form->OpenCommandLineProject(UTF8ToWide(project.string()));
              EXPECT_TRUE(form->HasProjectFile());
              EXPECT_EQ(form->ProjectFileName(), UTF8ToWide(project.string()));
              EXPECT_EQ(form->Timelines().size(), 2u);
            }),
            0);
  ASSERT_EQ(Run([&](TMainForm* form) {
              BoxAnswer::Arm({VK_RETURN});
              form->OpenCommandLineProject(UTF8ToWide(Media("two.mp4")));
              BoxAnswer::Disarm();
              ASSERT_EQ(BoxAnswer::texts.size(), 1u);
              EXPECT_NE(BoxAnswer::texts[0].find(TextStart(u"INF_ProjectLoadFailed")), std::string::npos)
                  << BoxAnswer::texts[0];
              EXPECT_NE(BoxAnswer::texts[0].find("two.mp4"), std::string::npos) << BoxAnswer::texts[0];
              EXPECT_FALSE(form->HasProjectFile());
            }),
            0);
}

}  // namespace
