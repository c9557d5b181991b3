/*
 * Tests the menu layer's file helpers and TMenu, built over two test windows, a FakeView and a
 * TMenuCalls set that records what the menu asks of the engines. In that set the three designer
 * entries only record and return 1, while the thumbnail and four decoder entries record into
 * g_calls and then forward to the bound engines. Each TEST_F compares what the menu did with an
 * expected list: FakeView's events and files, or the g_calls strings in the order they were made.
 * g_calls is global and shared by every test, so the fixture clears it before building the menu,
 * and tests clear it again before each step they check.
 */
#include "program/engine/Menu.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engines/QM_DVDTitleList/DVDTitleList.h"
#include "engines/QM_MenuMgr/MenuMgrApi.h"
#include "engines/TracksDecoder/TracksDecoderApi.h"
#include "engines/media/testing/MediaFixtures.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Synthetic.h"
#include "platform/user/WinUser.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/TimelineEngine.h"
#include "program/engine/tests/EngineTestSupport.h"

namespace {

namespace fs = std::filesystem;
using uMenu::TMenu;

// Paths reach the menu as UTF-16, converted from the path's narrow string.
WideString Wide(const fs::path& path) { return platform::Utf8ToUtf16(path.string()); }

// Missing parent folders are created first, so a nested template path is written in one call.
// Binary mode keeps the text byte for byte, and an empty text leaves a zero-length file.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A template view that records what the menu does to it.
class FakeView : public uMenu::TMenuTemplateView {
 public:
  // Clear also empties files, so a second LoadMenuTemplates shows only what that load adds; the
  // "buttons" check relies on this.
  void Clear() override {
    events.push_back("clear");
    files.clear();
  }
  void BeginUpdate() override { events.push_back("begin"); }
  void EndUpdate() override { events.push_back("end"); }
  // Every file the menu adds is expected to come with an empty caption. Only the file name is
  // kept, as UTF-8 so it compares against plain strings.
  void AddFile(const WideString& caption, const WideString& fileName) override {
    EXPECT_TRUE(caption.empty());
    files.push_back(platform::Utf16ToUtf8(fileName));
  }
  int ItemIndex() const override { return selected; }
  // at() throws on an index outside files, so a menu that asks for an item the view does not hold
  // fails the test instead of reading past the vector.
  WideString ItemFileName(int index) const override { return platform::Utf8ToUtf16(files.at(index)); }
  void SetThumbWidth(int width) override { thumbWidth = width; }
  void SetThumbHeight(int height) override { thumbHeight = height; }

  std::vector<std::string> events;
  std::vector<std::string> files;
  // -1 means nothing is selected; tests set 0 to select the first file.
  int selected = -1;
  int thumbWidth = 0, thumbHeight = 0;
};

// The watched engine calls, in order; each passes on to the engine.
std::vector<std::string> g_calls;

// Starts from the linked entry points and replaces eight of them. A video create is recorded after
// the decoder exists, and destroys are recorded before the decoder goes. g_calls therefore keeps
// the order in which the menu asked for them.
uMenu::TMenuCalls RecordingCalls() {
  uMenu::TMenuCalls calls = uMenu::TMenuCalls::Linked();
  calls.MDSetTemplatePath = [](TEngineHandle, const char16_t* folder) {
    g_calls.push_back("template " + platform::Utf16ToUtf8(folder));
    return int32_t{1};
  };
  calls.MDSetFrameImage = [](TEngineHandle, int32_t title, const char16_t* path) {
    g_calls.push_back("frame " + std::to_string(title) + " " + platform::Utf16ToUtf8(path));
    return int32_t{1};
  };
  calls.MDSetButtonImage = [](TEngineHandle, int32_t button, const char16_t* path) {
    g_calls.push_back("button " + std::to_string(button) + " " + platform::Utf16ToUtf8(path));
    return int32_t{1};
  };
  calls.TLSetTitleThumbnail = [](uintptr_t list, int32_t index, const void* info, const void* bits) {
    // A null header is recorded as "none". The height is taken as an absolute value because a
    // bitmap header gives a negative height for a top-down picture, so the same size reads "64x48"
    // either way.
    const auto* header = static_cast<const TLBitmapInfoHeader*>(info);
    g_calls.push_back("thumbnail " + std::to_string(index) + " " +
                      (header ? std::to_string(header->width) + "x" + std::to_string(std::abs(header->height)) : "none"));
    return TLSetTitleThumbnail(list, index, info, bits);
  };
  calls.MTDVideoCreate = [](TEngineHandle doc, int32_t width, int32_t height, double fps, int32_t flag) {
    const TEngineHandle decoder = MTDVideoCreate(doc, width, height, fps, flag);
    g_calls.push_back("video created " + std::to_string(width) + "x" + std::to_string(height));
    return decoder;
  };
  calls.MTDAudioCreate = [](TEngineHandle doc, int32_t rate, int32_t channels) {
    g_calls.push_back("audio created");
    return MTDAudioCreate(doc, rate, channels);
  };
  calls.MTDVideoDestroy = [](TEngineHandle decoder) {
    g_calls.push_back("video destroyed");
    MTDVideoDestroy(decoder);
  };
  calls.MTDAudioDestroy = [](TEngineHandle decoder) {
    g_calls.push_back("audio destroyed");
    MTDAudioDestroy(decoder);
  };
  return calls;
}

HWND MakeWindow(int width, int height) {
  // The class is registered once per process by the static's initializer, and later calls reuse
  // it. The EXPECT still checks that first result on every call.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"MenuTestWindow";
    return RegisterClassW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindowExW(0, u"MenuTestWindow", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height,
                         nullptr, nullptr, nullptr, nullptr);
}

// Counts the entries of /proc/self/fd. The iterator's own descriptor is included in every count,
// so two counts taken this way can be compared directly.
int OpenDescriptors() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// The cases expect a case-sensitive match of everything from the first dot. "sea1.old.ini" has
// ".old.ini" and so fails ".ini". "sea1.ini" fails "ini" because the dot belongs to the extension.
// A name without a dot matches only the empty extension.
TEST(MenuFiles, HasExtensionComparesFromTheFirstDotExactly) {
  const struct {
    const char16_t* name;
    const char16_t* ext;
    bool expected;
  } cases[] = {
      {u"sea1.ini", u".ini", true},   {u"sea1.INI", u".ini", false}, {u"sea1.old.ini", u".ini", false},
      {u".ini", u".ini", true},       {u"readme", u"", true},        {u"readme", u".ini", false},
      {u"sea1.ini", u"ini", false},   {u"sea1.ini.bak", u".ini", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(uMenu::HasExtension(c.name, c.ext), c.expected) << platform::Utf16ToUtf8(c.name);
}

TEST(MenuFiles, FindFilesRecursiveListsByNameSkipsEmptyFilesAndClosesEverySearch) {
  enginetest::ScratchFolder scratch("menu-find");
  const fs::path root = scratch.path();
  // "a-empty.ini" comes first in its folder: an empty description must not hide the rest.
  WriteFile(root / "a-empty.ini", "");
  WriteFile(root / "b.ini", "[main]\n");
  WriteFile(root / "C.INI", "[main]\n");
  WriteFile(root / "d.old.ini", "[main]\n");
  WriteFile(root / "Zeta/z.ini", "[main]\n");
  WriteFile(root / "alpha/x.ini", "[main]\n");
  WriteFile(root / "alpha/deeper/y.ini", "[main]\n");
  WriteFile(root / "Beta/notes.txt", "text");
  fs::create_directories(root / "empty-folder");

  // The count is taken around both searches, one of them on a folder that does not exist, so a
  // search handle left open would show as a difference.
  const int before = OpenDescriptors();
  std::vector<WideString> found;
  uMenu::FindFilesRecursive(found, Wide(root), u".ini");
  uMenu::FindFilesRecursive(found, Wide(root / "missing"), u".ini");
  EXPECT_EQ(OpenDescriptors(), before);

  std::vector<std::string> names;
  for (const WideString& file : found) names.push_back(fs::path(platform::Utf16ToUtf8(file)).lexically_relative(root).string());
  // C.INI fails the case-sensitive match and d.old.ini the first-dot rule. a-empty.ini is skipped
  // for being empty, and notes.txt has the wrong extension. The rest are ordered "alpha", "b.ini",
  // "Zeta". Plain byte order would not give that order, since 'Z' sorts before lowercase letters,
  // so names are compared without case. The subfolder "deeper" takes its place among alpha's files
  // by its own name.
  EXPECT_EQ(names, (std::vector<std::string>{"alpha/deeper/y.ini", "alpha/x.ini", "b.ini", "Zeta/z.ini"}));
}

// Start-up's engines bound, a notification window and a preview window, a menu over them with
// the recording calls, and a template folder of its own.
class MenuTest : public ::testing::Test {
 protected:
  // The audio variable is set before the engines are bound so no sound device is needed. g_calls
  // is cleared before the menu is built, so anything the constructor sends through the recording
  // set would appear in a test's first check.
  void SetUp() override {
    setenv("BRANTWELL_AUDIO", "null", 1);
    BindStartupEngines();
    g_calls.clear();
    notify = MakeWindow(10, 10);
    preview = MakeWindow(360, 240);
    menu = std::make_unique<TMenu>(notify, preview, &view, Wide(templates), RecordingCalls());
  }
  // The menu is released first, while its windows and engine libraries still exist. RunUntilIdle
  // then handles the messages left by destroying the windows, and the libraries are unloaded last.
  void TearDown() override {
    menu.reset();
    for (HWND window : {notify, preview}) DestroyWindow(window);
    platform::testing::RunUntilIdle();
    UnloadEngineLibraries();
  }

  // Members are built in declaration order, so scratch must stay above templates, whose path is
  // computed from it.
  enginetest::ScratchFolder scratch{"menu"};
  fs::path templates = scratch.path() / "templates";
  FakeView view;
  HWND notify = nullptr, preview = nullptr;
  std::unique_ptr<TMenu> menu;
};

TEST_F(MenuTest, CreatesItsEnginesAndAFirstPage) {
  EXPECT_NE(menu->MenuMgr, 0u);
  EXPECT_NE(menu->TitleList, 0u);
  EXPECT_NE(menu->MenuData, 0u);
  EXPECT_NE(menu->Player, 0u);
  // Picture kind 0 is the kind that ApplyMenuPicture pairs with list 0 to make the template call.
  EXPECT_EQ(menu->PictureKind, 0);
  EXPECT_NE(MGGetCurrentPage(menu->MenuMgr), 0u);
}

TEST_F(MenuTest, ListsThePicturesTheTemplatesNameInNameOrder) {
  // The tree includes descriptions the listing must skip. broken.ini has an empty preview value,
  // bare.ini has no preview key in [main], and aaa-empty.ini is an empty file directly in a
  // category folder.
  WriteFile(templates / "Landscape/sea1/sea1.ini", "[main]\npreview=preview.jpg\nframe0_image=frame.png\n");
  WriteFile(templates / "Landscape/mountain/mountain.ini", "[main]\npreview=preview.jpg\n");
  WriteFile(templates / "Festive/confetti/confetti.ini", "[main]\npreview=preview.jpg\n[buttons]\nplaybtn=play.png\n");
  WriteFile(templates / "Festive/broken/broken.ini", "[main]\npreview=\n");  // an empty value
  WriteFile(templates / "Festive/bare/bare.ini", "[buttons]\nnextbtn=next.png\n");  // without the key
  WriteFile(templates / "Festive/aaa-empty.ini", "");

  // The arguments are height first, then width: 95 lands in thumbHeight and 90 in thumbWidth.
  menu->SetViewThumbSize(&view, 95, 90);
  EXPECT_EQ(view.thumbHeight, 95);
  EXPECT_EQ(view.thumbWidth, 90);
  menu->LoadMenuTemplates(&view, u"main", u"preview");
  // A load clears the view, then wraps all its additions in one begin/end pair.
  EXPECT_EQ(view.events, (std::vector<std::string>{"clear", "begin", "end"}));
  const std::string root = templates.string();
  // Each listed file is its description's folder joined with the key's value. The list is sorted
  // by path across categories, and only the three descriptions with a non-empty preview appear.
  EXPECT_EQ(view.files, (std::vector<std::string>{root + "/Festive/confetti/preview.jpg",
                                                  root + "/Landscape/mountain/preview.jpg",
                                                  root + "/Landscape/sea1/preview.jpg"}));
  // A different section and key give a different set: only confetti.ini has playbtn under
  // [buttons], and bare.ini's nextbtn is not asked for.
  menu->LoadMenuTemplates(&view, u"buttons", u"playbtn");
  EXPECT_EQ(view.files, (std::vector<std::string>{root + "/Festive/confetti/play.png"}));
}

TEST_F(MenuTest, AppliesTheSelectedPictureByListAndKind) {
  // The selected item resolves to this path through ItemFileName, so the expected designer calls
  // can name it exactly.
  view.files = {"/t/Landscape/sea1/preview.jpg"};
  const struct {
    int mode;
    uint8_t kind;
    const char* expected;  // the designer call, or "" for none
  } cases[] = {
      {0, 0, "template /t/Landscape/sea1/"},
      {0, 1, ""},
      {1, 1, "frame -1 /t/Landscape/sea1/preview.jpg"},
      {1, 0, ""},
      {2, 2, "button 0 /t/Landscape/sea1/preview.jpg"},
      {2, 3, "button 1 /t/Landscape/sea1/preview.jpg"},
      {2, 4, "button 2 /t/Landscape/sea1/preview.jpg"},
      {2, 1, ""},
      {3, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " kind " + std::to_string(c.kind));
    g_calls.clear();
    menu->SetPictureKind(c.kind);
    view.selected = 0;
    menu->ApplyMenuPicture(c.mode);
    EXPECT_EQ(g_calls, std::string(c.expected).empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.expected});
    // Each case runs again with ItemIndex -1, which must make no call whatever the list and kind.
    g_calls.clear();
    view.selected = -1;
    menu->ApplyMenuPicture(c.mode);
    EXPECT_TRUE(g_calls.empty()) << "nothing is selected";
  }
}

TEST_F(MenuTest, TitleThumbnailsPreferTheUsersPictureAndSkipPicturesThatDoNotLoad) {
  const std::string bmp = engines::media::testing::Fixture("photo.bmp");
  const std::string png = engines::media::testing::Fixture("photo.png");
  ASSERT_FALSE(bmp.empty());
  ASSERT_FALSE(png.empty());
  WriteFile(scratch / "broken.bmp", "BM not really a bitmap");
  WriteFile(scratch / "broken.png", "not a picture");
  // A bare 54-byte header that asks for 4100 x 4100 at 32 bits (67 MB): more pixels than a
  // frame's picture may have, though a BMP of that size can be held.
  std::string overCap(54, '\0');
  // Writes value little-endian, lowest byte first, at byte offset at, as BMP headers store their
  // numbers.
  auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) overCap[at + i] = static_cast<char>(value >> (8 * i));
  };
  overCap[0] = 'B';
  overCap[1] = 'M';
  put32(10, 54);
  put32(14, 40);
  // Width at offset 18 and height at 22 are both 4100. With 32 bits per pixel at offset 28, the
  // pixels need 4100 × 4100 × 4 = 67,240,000 bytes, the 67 MB in the note above.
  put32(18, 4100);
  put32(22, 4100);
  overCap[26] = 1;
  overCap[28] = 32;
  WriteFile(scratch / "over-cap.bmp", overCap);
  // The user's own picture, at a path longer than 260 characters.
  fs::path deep = scratch.path();
  while (deep.string().size() < 300) deep /= "a-long-folder-name-for-the-users-pictures";
  // The loop appends one folder name at a time until the path reaches at least 300 characters.
  fs::create_directories(deep);
  const fs::path chosen = deep / "chosen.bmp";
  fs::copy_file(bmp, chosen);

  // Titles 0 to 2 are inserted first so every thumbnail index exists.
  for (int i = 0; i < 3; ++i) menu->InsertTitle(i);
  menu->SetTitleThumbnail(0, platform::Utf8ToUtf16(bmp));
  menu->SetTitleThumbnail(1, platform::Utf8ToUtf16(png));
  menu->SetTitleThumbnail(2, Wide(scratch / "broken.bmp"));
  menu->SetTitleThumbnail(2, Wide(scratch / "broken.png"));
  menu->SetTitleThumbnail(2, Wide(scratch / "over-cap.bmp"));
  // Both fixture pictures reach the title list as 64x48 thumbnails. The two damaged files and the
  // oversized header for title 2 produce no TLSetTitleThumbnail call at all.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"thumbnail 0 64x48", "thumbnail 1 64x48"}));

  // A picture the title list already holds for the title wins over the clip's.
  ASSERT_NE(TLSetTitleThumbnailPath(menu->TitleList, 2, Wide(chosen).c_str()), 0);
  g_calls.clear();
  // broken.png cannot load, yet title 2 still gets a 64x48 thumbnail, made from the long-path
  // picture the title list already holds.
  menu->SetTitleThumbnail(2, Wide(scratch / "broken.png"));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"thumbnail 2 64x48"}));
}

TEST_F(MenuTest, PlayingATitleReleasesTheDecodersOfTheTitleBefore) {
  HWND timelineParent = MakeWindow(400, 120);
  const RECT rect{0, 0, 400, 120};
  const EngineHandle timeline = CreateTimeline(timelineParent, &rect, nullptr, 0);
  ASSERT_NE(timeline, 0u);
  const EngineHandle doc = GetTimelineDoc(timeline);
  const std::string clip = enginetest::OneSecondClip();
  ASSERT_FALSE(clip.empty());
  const EngineHandle track = TDGetTrack(doc, kTimelineVideoTrack, 0);
  // A one-second clip, starting at its own time 0, goes on the first video track so the document
  // has something to play. The test drops its clip handle once the clip is in the track.
  const EngineHandle item = TCCreate(kTimelineVideoClip);
  TCSetFileName(item, platform::Utf8ToUtf16(clip).c_str());
  TCSetPhysicalBegin(item, 0.0);
  TCSetPhysicalLength(item, 1.0);
  TTInsertClipIndex(track, item, -1);
  TCRelease(item);

  menu->PlayTimelineDocument(0, 1.0);
  EXPECT_TRUE(g_calls.empty()) << "a 0 document does nothing";
  // The second play first releases the decoders of the first, video before audio, and then creates
  // new ones.
  menu->PlayTimelineDocument(doc, 1.0);
  menu->PlayTimelineDocument(doc, 1.0);
  // Pictures at the disc's display aspect: 4:3, then 16:9.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"video created 360x270", "audio created", "video destroyed",
                                               "audio destroyed", "video created 360x270", "audio created"}));
  g_calls.clear();
  // Both aspects keep a height of 270: 270 × 4 / 3 = 360 wide, and after SetWideScreen(true), 270
  // × 16 / 9 = 480 wide.
  menu->SetWideScreen(true);
  menu->PlayTimelineDocument(doc, 1.0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"video destroyed", "audio destroyed", "video created 480x270",
                                               "audio created"}));
  // Switching back leaves the current decoders in place; only a later play or StopPreview releases
  // them.
  menu->SetWideScreen(false);
  EXPECT_NE(menu->VideoDecoder, 0u);
  EXPECT_NE(menu->AudioDecoder, 0u);

  g_calls.clear();
  // StopPreview releases both decoders and sets VideoDecoder to 0, but keeps the player.
  menu->StopPreview();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"video destroyed", "audio destroyed"}));
  EXPECT_EQ(menu->VideoDecoder, 0u);
  EXPECT_NE(menu->Player, 0u) << "the player stays for the next title";
  // The final cycle ends with StopPreview, so no decoder remains when the timeline and its
  // document are destroyed.
  menu->PlayTimelineDocument(doc, 1.0);
  menu->PlayPreview();
  menu->StopPreview();
  DestroyTimeline(timeline);
  DestroyWindow(timelineParent);
}

}  // namespace

namespace {

TEST_F(MenuTest, PagesFollowTheTitlesAndTextItemsComeBackWhole) {
  // This test uses the shipped sea1 template from the build's bin folder instead of the scratch
  // templates.
  const fs::path sea = fs::path(BRANTWELL_BIN_DIR) / "templates" / "Landscape" / "sea1";
  ASSERT_TRUE(fs::exists(sea)) << sea;
  menu->SetTemplatePath(Wide(sea));
  // With five titles, Values[0] reads 0 and Values[2] non-zero on the first page, and NextPage
  // swaps them. After title 4 is removed and the menu goes back a page, Values[2] is 0 again.
  for (int i = 0; i < 5; ++i) menu->InsertTitle(i);
  uMenu::TMenuButtonState state = menu->GetButtonState();
  EXPECT_EQ(state.Values[0], 0);
  EXPECT_NE(state.Values[2], 0) << "a fifth title needs a second page";
  menu->NextPage();
  state = menu->GetButtonState();
  EXPECT_NE(state.Values[0], 0);
  EXPECT_EQ(state.Values[2], 0);
  menu->RemoveTitle(4);
  menu->PrevPage();
  EXPECT_EQ(menu->GetButtonState().Values[2], 0) << "four titles fit one page";

  menu->AddTextItem();
  // 300 characters go in and 255 come back. Font size 0 is ignored, so the item keeps a positive
  // size, and the colour is stored exactly as given.
  menu->SetTextContent(WideString(300, u'x'));
  menu->SetTextFontSize(0);  // ignored
  menu->SetTextColor(0x0000FF);
  const uMenu::TMenuTextItem item = menu->GetCurrentTextItem();
  EXPECT_EQ(WideString(item.Text), WideString(255, u'x')) << "cut inside the record, with its terminator";
  EXPECT_GT(item.FontSize, 0);
  EXPECT_EQ(item.Color, 0x0000FFu);

  // The first supported font name must be non-empty and shorter than 32 units. Page 7 does not
  // exist, so its audio name comes back empty.
  ASSERT_GT(menu->GetSupportFontCount(), 0);
  const WideString font = menu->GetSupportFontName(0);
  EXPECT_FALSE(font.empty());
  EXPECT_LT(font.size(), 32u);
  EXPECT_TRUE(menu->GetPageAudio(7).empty()) << "no such page";
}

}  // namespace
