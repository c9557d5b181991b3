// The photo view's thumbnails: generated JPEG, PNG, GIF, BMP and ICO files drawn by the
// thumbnail thread, a missing file (the error image), a file of an unknown type (its type's
// icon), pictures over a thumbnail's cap (shown as a damaged photo is), newest-first requests
// (a burst that wakes the thread too), the thread's lower priority, items deleted or cleared while the thread builds, the build events, system icons in the
// other styles; the view's styles, drop target and drags.

#include "program/controls/FSPhotoView.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "ControlsTestSupport.h"
#include "platform/kernel/Unicode.h"
#include "platform/user/DropFiles.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Synthetic.h"
#include "platform/comctl/ListView.h"
#include "platform/ole/Ole.h"
#include "platform/shell/FileInfo.h"
#include "program/controls/ThumbnailSources.h"
#include "program/imaging/GPPictures.h"
#include "program/skin/SkinForm.h"
#include "vcl/Bitmap.h"
#include "vcl/Drag.h"
#include "vcl/Panel.h"
#include "vcl/Thread.h"

namespace {

namespace fs = std::filesystem;
namespace test = platform::testing;

class PhotoViewTest : public controls_test::ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    TFSPhotoList::IdleTimeoutMs = 300;
    form_ = MakeForm(600, 400);
    view_ = new TFSPhotoView(form_);
    view_->SetParent(form_);
    view_->SetBounds(0, 0, 600, 400);
    view_->SetThumbnailSize(ts80x60);
    test::RunUntilIdle();
  }

  // A 160 x 120 picture, red on the left half and blue on the right, saved by a picture class.
  template <class Picture>
  fs::path Save(const std::string& name) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(160, 120);
    bitmap.Canvas()->Brush()->SetColor(clRed);
    bitmap.Canvas()->FillRect(TRect{0, 0, 80, 120});
    bitmap.Canvas()->Brush()->SetColor(clBlue);
    bitmap.Canvas()->FillRect(TRect{80, 0, 160, 120});
    Picture picture;
    picture.Assign(&bitmap);
    const fs::path path = folder / name;
    picture.SaveToFile(AnsiString(path.string()));
    return path;
  }
  TFSPhotoItem* AddFile(const fs::path& path) {
    return view_->PhotoItems()->Add(platform::Utf8ToUtf16(path.string()));
  }
  // Runs the loop until every item has its image (or an error), with a watchdog.
  bool WaitForThumbnails() {
    return test::RunUntil([&] {
      for (int i = 0; i < view_->PhotoItems()->Count(); ++i)
        if (view_->PhotoItems()->GetItem(i)->ImageIndex() == -1) return false;
      return true;
    });
  }
  uint32_t ThumbPixel(int image, int x, int y) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    const TPoint size = view_->GetThumbSize();
    bitmap.SetSize(size.X, size.Y);
    view_->ThumbImages()->Draw(bitmap.Canvas(), 0, 0, image);
    return test::CaptureBitmap(bitmap.Handle()).At(x, y) & 0xFFFFFF;
  }

  // Given back once TearDown has ended the views and with them every thumbnail thread that
  // reads them. (Declared first, they are destroyed last.)
  controls_test::Restored<std::atomic<int>> idleTimeout_{TFSPhotoList::IdleTimeoutMs};
  controls_test::Restored<std::function<void(std::chrono::milliseconds)>> pause_{TThumbThread::Pause};
  TForm* form_ = nullptr;
  TFSPhotoView* view_ = nullptr;
};

TEST_F(PhotoViewTest, ThumbnailsOfEveryPictureFormatAMissingFileAndAnUnknownType) {
  const fs::path files[] = {Save<TJPEGImage>("a.jpg"), Save<TPNGImage>("b.png"), Save<TGIFImage>("c.gif"),
                            Save<TBMPImage>("d.bmp")};
  for (const fs::path& file : files) AddFile(file);
  fs::copy_file(fs::path(BRANTWELL_SOURCE_DIR) / "resources/embedded/GenericPicture.ico", folder / "e.ico");
  TFSPhotoItem* icon = AddFile(folder / "e.ico");
  TFSPhotoItem* missing = AddFile(folder / "gone.jpg");
  std::ofstream(folder / "notes.xyzzy") << "no picture at all";
  TFSPhotoItem* unknown = AddFile(folder / "notes.xyzzy");
  EXPECT_EQ(view_->GetThumbSize(), (TPoint{82, 82}));

  ASSERT_TRUE(WaitForThumbnails());
  EXPECT_EQ(missing->ImageIndex(), 0);  // the error image
  EXPECT_TRUE(missing->Error());
  for (int i = 0; i < 4; ++i) {
    TFSPhotoItem* item = view_->PhotoItems()->GetItem(i);
    SCOPED_TRACE(item->Caption());
    ASSERT_GE(item->ImageIndex(), 2);
    EXPECT_TRUE(item->Drawn());
    // 160 x 120 shrinks to 80 x 60 inside the border, centred: red left, blue right.
    const uint32_t left = ThumbPixel(item->ImageIndex(), 20, 41), right = ThumbPixel(item->ImageIndex(), 60, 41);
    EXPECT_GT((left >> 16) & 0xFF, 0xC0u);
    EXPECT_LT(left & 0xFF, 0x40u);
    EXPECT_GT(right & 0xFF, 0xC0u);
    EXPECT_LT((right >> 16) & 0xFF, 0x40u);
    EXPECT_EQ(ThumbPixel(item->ImageIndex(), 0, 0), 0xCAD4EEu);  // the border, $EED4CA
  }
  EXPECT_GE(icon->ImageIndex(), 2);
  EXPECT_TRUE(icon->Drawn());
  // A file no picture class reads shows its type's icon, not the error image.
  EXPECT_GE(unknown->ImageIndex(), 2);
  EXPECT_FALSE(unknown->Error());
  EXPECT_TRUE(unknown->Drawn());
  EXPECT_EQ(view_->ThumbImages()->Count(), 2 + 6);

  // The view shows them: the first item's thumbnail is red and blue on screen.
  test::RunUntilIdle();
  const TRect iconRect = view_->PhotoItems()->GetItem(0)->DisplayRect(drIcon);
  const auto window = test::ReadWindow(view_->Handle());
  const int midY = (iconRect.Top + iconRect.Bottom) / 2, midX = (iconRect.Left + iconRect.Right) / 2;
  EXPECT_GT((window.At(midX - 15, midY) >> 16) & 0xFF, 0xC0u);
  EXPECT_GT(window.At(midX + 15, midY) & 0xFF, 0xC0u);
  std::string error;
  test::SaveWindowPng(form_->Handle(), (folder / "photo-view.png").string(), &error);
}

// An item without a caption (a menu template's picture) shows no caption under its picture:
// selected, nothing there takes the selection's colour, while a captioned item selected shows
// its caption on it.
TEST_F(PhotoViewTest, ASelectedItemWithoutACaptionShowsNoCaptionStrip) {
  const fs::path file = Save<TPNGImage>("template.png");
  TFSPhotoItem* bare = view_->PhotoItems()->AddFile("", platform::Utf8ToUtf16(file.string()));
  TFSPhotoItem* named = view_->PhotoItems()->AddFile("Cinema", platform::Utf8ToUtf16(file.string()));
  ASSERT_TRUE(WaitForThumbnails());
  view_->SetFocus();
  const uint32_t highlight = static_cast<uint32_t>(GetSysColor(COLOR_HIGHLIGHT));
  const uint32_t selectionColour = ((highlight & 0xFF) << 16) | (highlight & 0xFF00) | ((highlight >> 16) & 0xFF);
  // The pixels of the selection's colour in the strip under an item's picture.
  const auto highlighted = [&](TFSPhotoItem* item) {
    view_->ClearSelection();
    item->SetSelected(true);
    item->SetFocused(true);
    test::RunUntilIdle();
    const TRect icon = item->DisplayRect(drIcon);
    const auto window = test::ReadWindow(view_->Handle());
    int count = 0;
    for (int y = icon.Bottom; y < icon.Bottom + 24 && y < window.height; ++y)
      for (int x = icon.Left; x < icon.Right; ++x) count += (window.At(x, y) & 0xFFFFFF) == selectionColour;
    return count;
  };
  EXPECT_EQ(highlighted(bare), 0) << "a caption strip under a picture without a caption";
  EXPECT_GT(highlighted(named), 0) << "the selected caption shows";
  std::string error;
  test::SaveWindowPng(form_->Handle(), (folder / "photo-view-no-caption.png").string(), &error);
}

// A file asking for far more pixels than a thumbnail needs is refused before its pixels are
// decoded, and its tile is the one a damaged photo gets (its type's icon); a camera's large
// JPEG is decoded at a small scale and shown, as is an ordinary photo.
TEST_F(PhotoViewTest, PicturesOverTheCapShowAsADamagedPhotoDoesAndLargePhotosStillShow) {
  std::ofstream(folder / "damaged.png", std::ios::binary) << "\x89PNG\r\n\x1a\n not a picture";
  auto make = [&](const std::string& name, const char* size) {
    const fs::path path = folder / name;
    EXPECT_EQ(test::RunChild({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                              std::string("color=c=red:size=") + size, "-frames:v", "1", path.string()}),
              0);
    return path;
  };
  const struct {
    fs::path file;
    bool shown;
  } cases[] = {
      {make("wide.png", "9000x64"), false},      // over the side
      {make("many.png", "5000x4000"), false},    // a small file of 20,000,000 pixels
      {make("camera.jpg", "5000x4000"), true},   // decoded at an eighth
      {make("photo.png", "160x120"), true},
  };
  TFSPhotoItem* damaged = AddFile(folder / "damaged.png");
  for (const auto& c : cases) AddFile(c.file);
  ASSERT_TRUE(WaitForThumbnails());

  const TPoint size = view_->GetThumbSize();
  auto tile = [&](TFSPhotoItem* item) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(size.X, size.Y);
    view_->ThumbImages()->Draw(bitmap.Canvas(), 0, 0, item->ImageIndex());
    return test::CaptureBitmap(bitmap.Handle());
  };
  ASSERT_GE(damaged->ImageIndex(), 2);
  const test::Image damagedTile = tile(damaged);
  for (int i = 0; i < 4; ++i) {
    TFSPhotoItem* item = view_->PhotoItems()->GetItem(i + 1);
    SCOPED_TRACE(cases[i].file.filename().string());
    ASSERT_GE(item->ImageIndex(), 2);
    EXPECT_FALSE(item->Error());
    const test::Image shown = tile(item);
    const uint32_t middle = shown.At(size.X / 2, size.Y / 2);
    if (cases[i].shown) {
      EXPECT_GT((middle >> 16) & 0xFF, 0xC0u) << std::hex << middle;
      EXPECT_LT((middle >> 8) & 0xFF, 0x40u) << std::hex << middle;
      EXPECT_LT(middle & 0xFF, 0x40u) << std::hex << middle;
    } else {
      EXPECT_EQ(shown.pixels, damagedTile.pixels);
    }
  }
  test::RunUntilIdle();
  std::string error;
  test::SaveWindowPng(form_->Handle(), (folder / "photo-view-capped.png").string(), &error);
}

TEST_F(PhotoViewTest, RequestsRunNewestFirstAndOnceEach) {
  TFSPhotoItem* a = view_->PhotoItems()->AddPicture("a", nullptr);
  TFSPhotoItem* b = view_->PhotoItems()->AddPicture("b", nullptr);
  TFSPhotoItem* c = view_->PhotoItems()->AddPicture("c", nullptr);
  // A thread not started yet holds its requests as they come.
  auto* thread = new TThumbThread(view_->PhotoItems());
  for (TFSPhotoItem* item : {a, b, c}) {
    TThumbRequest request;
    request.Item = item;
    thread->Enqueue(request, true);
  }
  EXPECT_EQ(thread->QueueOrder(), (std::vector<TFSPhotoItem*>{c, b, a}));
  thread->ClearQueue();
  for (TFSPhotoItem* item : {a, b, c}) {
    TThumbRequest request;
    request.Item = item;
    thread->Enqueue(request, false);  // owner data: in the order asked
  }
  EXPECT_EQ(thread->QueueOrder(), (std::vector<TFSPhotoItem*>{a, b, c}));
  thread->RemoveItem(b);
  EXPECT_EQ(thread->QueueOrder(), (std::vector<TFSPhotoItem*>{a, c}));
  EXPECT_TRUE(thread->IsQueuedOrBuilding(c));
  EXPECT_FALSE(thread->IsQueuedOrBuilding(b));
  delete thread;  // never started: it ends without building
}

TEST_F(PhotoViewTest, ItemsDeletedOrClearedWhileTheThreadBuildsAreNeverTouched) {
  const fs::path jpeg = Save<TJPEGImage>("photo.jpg");
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 40; ++i) AddFile(jpeg);
    test::RunUntilIdle();  // the control asks for the visible images
    // Delete some while their requests wait or build, then clear the rest.
    for (int i = 0; i < 10; ++i) view_->PhotoItems()->Delete(0);
    test::RunUntilIdle();
    view_->PhotoItems()->Clear();
    EXPECT_EQ(view_->PhotoItems()->Thread(), nullptr);
    EXPECT_LE(view_->ThumbImages()->Count(), 1);  // only the error image stays
  }
  // After a clear the first thumbnail brings the fixed images back and takes index 2.
  TFSPhotoItem* item = AddFile(jpeg);
  ASSERT_TRUE(WaitForThumbnails());
  EXPECT_EQ(item->ImageIndex(), 2);
}

TEST_F(PhotoViewTest, BuildEventsRunOnTheGuiThreadWithTheThumbnailCanvas) {
  const fs::path png = Save<TPNGImage>("events.png");
  TBitmap green;
  green.SetSize(8, 8);
  int before = 0, after = 0;
  bool onGuiThread = true;
  TFSPhotoItem* plain = nullptr;
  // The file item draws nothing itself: the handler paints the whole thumbnail green and the
  // after-handler puts a black dot in the middle of the picture's area.
  view_->OnBeforeBuildThumb = [&](TFSPhotoItem* item, TCanvas* canvas, TRect& rect, bool& defaultDraw) {
    ++before;
    onGuiThread = onGuiThread && IsMainThread();
    if (item == plain) return;
    canvas->Brush()->SetColor(TColor(0x00C000));
    canvas->FillRect(rect);
    defaultDraw = false;
  };
  view_->OnAfterBuildThumb = [&](TFSPhotoItem*, TCanvas* canvas, const TRect& rect) {
    ++after;
    onGuiThread = onGuiThread && IsMainThread();
    canvas->Brush()->SetColor(clBlack);
    const int x = (rect.Left + rect.Right) / 2, y = (rect.Top + rect.Bottom) / 2;
    canvas->FillRect(TRect{x - 2, y - 2, x + 2, y + 2});
  };
  TFSPhotoItem* file = AddFile(png);
  TFSPhotoItem* picture = view_->PhotoItems()->AddPicture("picture", &green);
  plain = view_->PhotoItems()->AddPicture("plain", &green);
  // The fixed images were drawn through the events too, directly.
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 2);
  ASSERT_TRUE(WaitForThumbnails());
  EXPECT_TRUE(onGuiThread);
  EXPECT_EQ(before, 5);
  EXPECT_EQ(after, 5);
  for (TFSPhotoItem* item : {file, picture}) {
    ASSERT_GE(item->ImageIndex(), 2);
    EXPECT_EQ(ThumbPixel(item->ImageIndex(), 10, 10), 0x00C000u);
    EXPECT_EQ(ThumbPixel(item->ImageIndex(), 41, 41), 0u);
  }
  EXPECT_EQ(ThumbPixel(plain->ImageIndex(), 41, 41), 0u);
  // A file item whose handler drew in its place is built again when asked next; a picture item
  // counts as drawn.
  EXPECT_FALSE(file->Drawn());
  EXPECT_TRUE(picture->Drawn());
  EXPECT_TRUE(file->NeedsThumb());
  EXPECT_FALSE(picture->NeedsThumb());
}

TEST_F(PhotoViewTest, OtherStylesShowTheFilesSmallSystemIcons) {
  const fs::path png = Save<TPNGImage>("icon.png");
  std::ofstream(folder / "notes.txt") << "text";
  // Items added in the report style: the image list still gets its two fixed thumbnails.
  view_->SetPhotoViewStyle(fvsReport);
  view_->Columns()->Add()->SetWidth(200);
  TFSPhotoItem* picture = AddFile(png);
  EXPECT_EQ(view_->ThumbImages()->Count(), 2);
  TFSPhotoItem* text = AddFile(folder / "notes.txt");
  TFSPhotoItem* inMemory = view_->PhotoItems()->AddPicture("memory", nullptr);
  test::RunUntilIdle();
  ASSERT_TRUE(test::RunUntil([&] { return picture->SmallImageIndex() != -1 && text->SmallImageIndex() != -1; }));
  EXPECT_EQ(picture->SmallImageIndex(), GetSystemIconIndex(platform::Utf8ToUtf16(png.string()), false));
  EXPECT_EQ(text->SmallImageIndex(), GetSystemIconIndex(platform::Utf8ToUtf16((folder / "notes.txt").string()), false));
  EXPECT_NE(picture->SmallImageIndex(), text->SmallImageIndex());
  EXPECT_FALSE(picture->Dirty());
  EXPECT_EQ(inMemory->SmallImageIndex(), -1);  // no file, nothing to look up
  // The rows show them: the control is handed the small index.
  platform::LVITEMA row{};
  row.mask = platform::LVIF_IMAGE;
  row.iItem = 0;
  view_->Perform(platform::LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&row));
  EXPECT_EQ(row.iImage, picture->SmallImageIndex());
}

// Thumbnails are rebuilt whenever they were invalidated, whatever the window last showed in
// the row: the small icon of the report style, or the image a moved item brought along.
TEST_F(PhotoViewTest, ThumbnailsComeBackAfterAStyleRoundTripAndAMovedItemIsRebuiltToo) {
  const fs::path files[] = {Save<TPNGImage>("a.png"), Save<TJPEGImage>("b.jpg"), Save<TBMPImage>("c.bmp")};
  for (const fs::path& file : files) AddFile(file);
  ASSERT_TRUE(WaitForThumbnails());
  auto shownCentre = [&](int row) {
    test::RunUntilIdle();
    const TRect icon = view_->PhotoItems()->GetItem(row)->DisplayRect(drIcon);
    const auto window = test::ReadWindow(view_->Handle());
    return window.At((icon.Left + icon.Right) / 2 - 15, (icon.Top + icon.Bottom) / 2) & 0xFFFFFF;
  };
  auto allBuilt = [&] {
    return test::RunUntil([&] {
      for (int i = 0; i < view_->PhotoItems()->Count(); ++i) {
        TFSPhotoItem* item = view_->PhotoItems()->GetItem(i);
        if (item->Dirty() || item->ImageIndex() < 2) return false;
      }
      return true;
    });
  };
  EXPECT_GT((shownCentre(0) >> 16) & 0xFF, 0xC0u) << "the red half of the first picture";

  view_->SetPhotoViewStyle(fvsReport);
  view_->Columns()->Add()->SetWidth(200);
  ASSERT_TRUE(test::RunUntil([&] { return view_->PhotoItems()->GetItem(0)->SmallImageIndex() != -1; }));
  view_->SetPhotoViewStyle(fvsThumbnail);
  ASSERT_TRUE(allBuilt()) << "every thumbnail is built again, none left dirty";
  EXPECT_GT((shownCentre(0) >> 16) & 0xFF, 0xC0u) << "the thumbnail, not the small icon's index";

  // A moved item, then a rebuild with margins: the moved one is drawn with them as well.
  view_->PhotoItems()->Move(0, 2);
  test::RunUntilIdle();
  TPadding margins;
  margins.SetBounds(20, 20, 20, 20);
  view_->SetIconMargins(&margins);
  ASSERT_TRUE(allBuilt());
  for (int row = 0; row < 3; ++row) {
    TFSPhotoItem* item = view_->PhotoItems()->GetItem(row);
    SCOPED_TRACE(item->Caption());
    EXPECT_EQ(ThumbPixel(item->ImageIndex(), 10, 41), 0xFFFFFFu) << "the margin shows the background";
  }
}

// Outside the thumbnail style the normal images are the system's large icons, and an item in
// the icon style shows its file type's icon.
TEST_F(PhotoViewTest, TheIconStyleShowsTheLargeSystemIcons) {
  const fs::path png = Save<TPNGImage>("icon.png");
  TFSPhotoItem* item = AddFile(png);
  view_->SetPhotoViewStyle(fvsIcon);
  ASSERT_TRUE(test::RunUntil([&] { return item->SmallImageIndex() != -1; }));
  test::RunUntilIdle();
  SHFILEINFOW info{};
  const auto large = reinterpret_cast<platform::HIMAGELIST>(
      SHGetFileInfoW(platform::Utf8ToUtf16(png.string()).c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX));
  EXPECT_EQ(reinterpret_cast<platform::HIMAGELIST>(view_->Perform(platform::LVM_GETIMAGELIST, platform::LVSIL_NORMAL, 0)),
            large);
  platform::LVITEMA row{};
  row.mask = platform::LVIF_IMAGE;
  row.iItem = 0;
  view_->Perform(platform::LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&row));
  EXPECT_EQ(row.iImage, info.iIcon) << "the type's icon, at the same index in both system lists";
  // Something is drawn where the icon goes.
  const TRect icon = item->DisplayRect(drIcon);
  const auto window = test::ReadWindow(view_->Handle());
  int inked = 0;
  for (int y = icon.Top; y < icon.Bottom; ++y)
    for (int x = icon.Left; x < icon.Right; ++x)
      if ((window.At(x, y) & 0xFFFFFF) != 0xFFFFFF) ++inked;
  EXPECT_GT(inked, 100);
  view_->SetPhotoViewStyle(fvsThumbnail);
  EXPECT_EQ(view_->LargeImages(), view_->ThumbImages());
}

// The thread repaints once per line of thumbnails; the line follows the view's width.
TEST_F(PhotoViewTest, TheThreadsLineFollowsTheViewsWidth) {
  TFSPhotoList::IdleTimeoutMs = 20000;
  const fs::path png = Save<TPNGImage>("one.png");
  AddFile(png);
  ASSERT_TRUE(WaitForThumbnails());
  TThumbThread* thread = view_->PhotoItems()->Thread();
  ASSERT_NE(thread, nullptr);
  const int wide = view_->GetCountPerLine();
  EXPECT_EQ(thread->PerLine.load(), wide);
  view_->SetBounds(0, 0, 250, 400);
  test::RunUntilIdle();
  EXPECT_LT(view_->GetCountPerLine(), wide);
  EXPECT_EQ(thread->PerLine.load(), view_->GetCountPerLine());
}

// The thumbnail thread's nice value, read from the system (it names itself "thumbnails"); 99
// when there is no such thread.
int ThumbnailThreadNice() {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != "thumbnails") continue;
    std::ifstream statFile(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // After the name in parentheses: the state, then 15 more fields, then the nice value.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int i = 0; i < 17; ++i) fields >> field;
    return std::stoi(field);
  }
  return 99;
}

// The thread builds below the GUI thread's priority. Woken by the view's requests, it pauses
// before it builds, so that a burst of them (the items the view asked for in one pass) is
// built newest first, as when it started with them.
TEST_F(PhotoViewTest, TheThreadRunsBelowNormalAndBuildsABurstNewestFirstAfterAWake) {
  TFSPhotoList::IdleTimeoutMs = 20000;
  const fs::path png = Save<TPNGImage>("burst.png");
  AddFile(png);
  ASSERT_TRUE(WaitForThumbnails());
  TThumbThread* thread = view_->PhotoItems()->Thread();
  ASSERT_NE(thread, nullptr);
  errno = 0;
  const int guiNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  EXPECT_EQ(ThumbnailThreadNice(), std::min(guiNice + 5, 19));

  // The thread waits for requests. Hidden, the view asks for no image itself.
  ASSERT_TRUE(test::RunUntil([&] { return thread->Waiting(); }));
  view_->SetVisible(false);
  std::vector<TFSPhotoItem*> burst;
  for (int i = 0; i < 4; ++i) burst.push_back(AddFile(png));
  // The pause is held until the whole burst is queued.
  struct Hold {
    std::mutex lock;
    std::condition_variable changed;
    bool pausing = false, released = false;
  };
  auto hold = std::make_shared<Hold>();
  TThumbThread::Pause = [hold](std::chrono::milliseconds) {
    std::unique_lock lock(hold->lock);
    hold->pausing = true;
    hold->changed.notify_all();
    hold->changed.wait(lock, [&] { return hold->released; });
  };
  struct Release {
    std::shared_ptr<Hold> hold;
    ~Release() {
      std::lock_guard lock(hold->lock);
      hold->released = true;
      hold->changed.notify_all();
    }
  } release{hold};
  view_->PhotoItems()->QueueThumb(burst[0], true);
  // Woken, the thread pauses, or (without a pause) takes the first request at once.
  ASSERT_TRUE(test::RunUntil([&] {
    std::lock_guard lock(hold->lock);
    return hold->pausing || thread->QueueOrder().empty();
  }));
  for (int i = 1; i < 4; ++i) view_->PhotoItems()->QueueThumb(burst[i], true);
  {
    std::lock_guard lock(hold->lock);
    hold->released = true;
    hold->changed.notify_all();
  }
  ASSERT_TRUE(WaitForThumbnails());
  // The images are added in the order built.
  EXPECT_LT(burst[3]->ImageIndex(), burst[2]->ImageIndex());
  EXPECT_LT(burst[2]->ImageIndex(), burst[1]->ImageIndex());
  EXPECT_LT(burst[1]->ImageIndex(), burst[0]->ImageIndex());
}

TEST_F(PhotoViewTest, AnIdleThreadEndsAndTheNextRequestStartsAnother) {
  const fs::path png = Save<TPNGImage>("one.png");
  AddFile(png);
  ASSERT_TRUE(WaitForThumbnails());
  ASSERT_TRUE(test::RunUntil([&] {
    TThumbThread* thread = view_->PhotoItems()->Thread();
    return !thread || thread->Finished();
  }));
  AddFile(png);
  ASSERT_TRUE(WaitForThumbnails());
  EXPECT_GE(view_->PhotoItems()->GetItem(1)->ImageIndex(), 2);
}

// A window whose form file places a photo view and binds its events.
class TPhotoForm : public TSkinForm {
  BRANTWELL_CLASS(TPhotoForm, TSkinForm)

 public:
  using TSkinForm::TSkinForm;
  static void DescribeClass(TClassBuilder<TPhotoForm>& c) {
    c.Field("Photos", &TPhotoForm::Photos);
    c.Method("PhotosInfoTip", &TPhotoForm::PhotosInfoTip);
    c.Method("PhotosDblClick", &TPhotoForm::PhotosDblClick);
    c.Method("PhotosThumbSizeChange", &TPhotoForm::PhotosThumbSizeChange);
  }
  void PhotosInfoTip(TObject*, TFSListItem* item, AnsiString& tip) { tip = "about " + item->Caption(); }
  void PhotosDblClick(TObject*) { ++doubleClicks; }
  void PhotosThumbSizeChange(TObject*) { ++sizeChanges; }
  TFSPhotoView* Photos = nullptr;
  int doubleClicks = 0;
  int sizeChanges = 0;
};

TEST_F(PhotoViewTest, AFormFileSetsTheViewsPublishedPropertiesAndEvents) {
  std::optional<controls_test::ScopedEnvironment> programFolder;
  programFolder.emplace("BRANTWELL_PROGRAM_DIR", folder.string());
  fs::create_directories(folder / "xforms");
  std::ofstream(folder / "xforms" / "TPhotoForm.xfm") << R"xfm(<?xml version="1.0" encoding="UTF-8"?>
<xform>
  <TPhotoForm Name="PhotoForm" Caption="Photos" ClientWidth="420" ClientHeight="300">
    <TFSPhotoView Name="Photos" Left="0" Top="0" Width="400" Height="280" ViewStyle="fvsReport"
        BorderStyle="bsNone" MultiSelect="True" ThumbnailSize="ts120x90" ThumbBorder="False"
        CanChangeOrder="True" ColLines="True" LinesColor="clRed" HideSelection="True"
        ShowColumnHeaders="False" HeaderHeight="30" OnInfoTip="PhotosInfoTip" OnDblClick="PhotosDblClick"
        OnThumbSizeChange="PhotosThumbSizeChange">
      <Columns ClassName="TFSListColumns">
        <Column Caption="Name" Width="150"/>
        <Column Caption="Size" Width="60" Alignment="taRightJustify"/>
      </Columns>
      <IconMargins ClassName="TPadding" Left="3" Top="4" Right="5" Bottom="6"/>
      <WorkAreas ClassName="TFSWorkAreas">
        <WorkArea DisplayName="Chosen" Color="8388608"/>
      </WorkAreas>
    </TFSPhotoView>
  </TPhotoForm>
</xform>
)xfm";
  auto* form = TCustomForm::Create<TPhotoForm>(nullptr);
  forms.push_back(form);
  programFolder.reset();
  TFSPhotoView* view = form->Photos;
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->PhotoViewStyle(), fvsReport);
  EXPECT_EQ(view->ViewStyle(), vsReport);
  EXPECT_EQ(view->BorderStyle(), bsNone);
  EXPECT_TRUE(view->MultiSelect());
  EXPECT_EQ(view->ThumbnailSize(), ts120x90);
  EXPECT_FALSE(view->ThumbBorder());
  EXPECT_TRUE(view->CanChangeOrder());
  EXPECT_TRUE(view->ColLines());
  EXPECT_EQ(view->LinesColor(), clRed);
  EXPECT_TRUE(view->HideSelection());
  EXPECT_FALSE(view->ShowColumnHeaders());
  EXPECT_EQ(view->HeaderHeight(), 30);
  ASSERT_EQ(view->Columns()->Count(), 2);
  EXPECT_EQ(view->Columns()->Items(0)->Caption(), "Name");
  EXPECT_EQ(view->Columns()->Items(1)->Alignment(), taRightJustify);
  EXPECT_EQ(view->IconMarginsRect(), (TRect{3, 4, 5, 6}));
  ASSERT_EQ(view->WorkAreas()->Count(), 1);
  EXPECT_EQ(view->WorkAreas()->Items(0)->DisplayName(), "Chosen");
  EXPECT_EQ(view->WorkAreas()->Items(0)->Color(), clNavy);
  // The events reach the window's methods.
  view->SetThumbnailSize(ts40x30);
  EXPECT_EQ(form->sizeChanges, 1);
  TFSPhotoItem* item = view->PhotoItems()->AddPicture("clip", nullptr);
  AnsiString tip = item->Caption();
  view->DoInfoTip(item, tip);
  EXPECT_EQ(tip, "about clip");
  ASSERT_TRUE(view->OnDblClick);
  view->OnDblClick(view);
  EXPECT_EQ(form->doubleClicks, 1);
  // Defaults the view has of its own.
  TFSPhotoView fresh(nullptr);
  for (const char* name : {"BorderSelect", "SysDoubleBuffered", "ThumbBorder", "ColumnClick", "OwnerDrawHeader"})
    EXPECT_TRUE(IsPublishedProp(&fresh, name)) << name;
  EXPECT_EQ(GetEnumProp(&fresh, "ViewStyle"), "fvsThumbnail");
  EXPECT_EQ(GetOrdProp(&fresh, "BorderSelect"), 1);
  EXPECT_EQ(GetOrdProp(&fresh, "HideSelection"), 0);
  EXPECT_TRUE(fresh.DoubleBuffered());
  EXPECT_EQ(GetPropInfo(&fresh, "DoubleBuffered")->Default, 1) << "a double-buffered view writes nothing";
}

TEST_F(PhotoViewTest, ItemsKeepTheirFilesAndPicturesWhenTheWindowIsMadeAgain) {
  const fs::path png = Save<TPNGImage>("kept.png");
  TBitmap green;
  green.SetSize(30, 20);
  green.Canvas()->Brush()->SetColor(clLime);
  green.Canvas()->FillRect(TRect{0, 0, 30, 20});
  AddFile(png);
  view_->PhotoItems()->AddPicture("picture", &green);
  ASSERT_TRUE(WaitForThumbnails());
  const std::vector<std::function<void()>> changes = {
      [&] { view_->SetMultiSelect(true); },     [&] { view_->SetReadOnly(true); },
      [&] { view_->SetHideSelection(true); },   [&] { view_->SetBorderStyle(bsNone); },
      [&] { view_->IconOptions()->SetArrangement(iaLeft); }, [&] { view_->RecreateWnd(); },
  };
  for (size_t step = 0; step < changes.size(); ++step) {
    SCOPED_TRACE(step);
    const HWND before = view_->Handle();
    changes[step]();
    view_->HandleNeeded();
    EXPECT_NE(view_->Handle(), before) << "the change made no new window";
    ASSERT_EQ(view_->PhotoItems()->Count(), 2);
    TFSPhotoItem* file = view_->PhotoItems()->GetItem(0);
    TFSPhotoItem* picture = view_->PhotoItems()->GetItem(1);
    EXPECT_EQ(file->FileName(), platform::Utf8ToUtf16(png.string()));
    EXPECT_EQ(file->FileExt(), "png");
    EXPECT_EQ(picture->Caption(), "picture");
    ASSERT_NE(picture->Picture(), nullptr);
    EXPECT_EQ(picture->Picture()->Width(), 30);
    // Their thumbnails are still (or again) theirs: red and blue halves, and green.
    ASSERT_TRUE(WaitForThumbnails());
    const uint32_t left = ThumbPixel(file->ImageIndex(), 20, 41), middle = ThumbPixel(picture->ImageIndex(), 41, 41);
    EXPECT_GT((left >> 16) & 0xFF, 0xC0u) << std::hex << left;
    EXPECT_LT(left & 0xFF, 0x40u) << std::hex << left;
    EXPECT_GT((middle >> 8) & 0xFF, 0xC0u) << std::hex << middle;
    EXPECT_LT((middle >> 16) & 0xFF, 0x40u) << std::hex << middle;
  }
}

// A drop target that counts its references.
class CountingDropTarget : public IDropTarget {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++references); }
  ULONG Release() override { return static_cast<ULONG>(--references); }
  HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  int references = 0;
};

TEST_F(PhotoViewTest, TheDropTargetTheHandlerGivesIsRegisteredWithTheWindow) {
  CountingDropTarget target;
  int asked = 0;
  view_->OnGetDropTarget = [&](IDropTarget* own, IDropTarget*& out) -> HRESULT {
    ++asked;
    EXPECT_EQ(own, nullptr);
    out = &target;
    target.AddRef();  // handed out with a reference, as an out interface is
    return S_OK;
  };
  view_->RecreateWnd();
  view_->HandleNeeded();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(target.references, 1);  // the registration's
  EXPECT_EQ(::RegisterDragDrop(view_->Handle(), &target), DRAGDROP_E_ALREADYREGISTERED);
  // A new window is registered anew; the old registration is revoked and released.
  view_->RecreateWnd();
  view_->HandleNeeded();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(target.references, 1);
  // A refusal registers nothing.
  view_->OnGetDropTarget = [&](IDropTarget*, IDropTarget*& out) -> HRESULT {
    out = nullptr;
    return S_FALSE;
  };
  view_->RecreateWnd();
  view_->HandleNeeded();
  EXPECT_EQ(target.references, 0);
  ::OleInitialize(nullptr);
  EXPECT_EQ(::RegisterDragDrop(view_->Handle(), &target), S_OK);
  ::RevokeDragDrop(view_->Handle());
  ::OleUninitialize();
  // A view freed with its window registered lets its target go.
  view_->OnGetDropTarget = [&](IDropTarget*, IDropTarget*& out) -> HRESULT {
    out = &target;
    target.AddRef();
    return S_OK;
  };
  view_->RecreateWnd();
  view_->HandleNeeded();
  EXPECT_EQ(target.references, 1);
  delete view_;
  view_ = nullptr;
  EXPECT_EQ(target.references, 0);
}

TEST_F(PhotoViewTest, StylesFollowTheViewAndSurviveTheListViewsOwnChanges) {
  auto exStyle = [&] { return static_cast<DWORD>(view_->Perform(platform::LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)); };
  EXPECT_TRUE(exStyle() & platform::LVS_EX_BORDERSELECT);
  EXPECT_FALSE(exStyle() & platform::LVS_EX_HIDELABELS);
  view_->SetHideLabels(true);
  EXPECT_TRUE(exStyle() & platform::LVS_EX_HIDELABELS);
  view_->SetHotTrack(true);  // the list view sets the whole style again
  EXPECT_TRUE(exStyle() & platform::LVS_EX_HIDELABELS);
  EXPECT_TRUE(exStyle() & platform::LVS_EX_BORDERSELECT);
  EXPECT_TRUE(exStyle() & platform::LVS_EX_TRACKSELECT);
  view_->SetPhotoViewStyle(fvsReport);
  EXPECT_FALSE(exStyle() & platform::LVS_EX_BORDERSELECT);
  EXPECT_TRUE(exStyle() & platform::LVS_EX_LABELTIP);
  view_->SetPhotoViewStyle(fvsThumbnail);
  EXPECT_FALSE(exStyle() & platform::LVS_EX_LABELTIP);
  // The outline of unselected thumbnails is the background.
  view_->SetColor(TColor(0x203040));
  EXPECT_EQ(view_->Perform(platform::LVM_GETOUTLINECOLOR, 0, 0), 0x203040);
  int shown = 0;
  view_->OnShowHide = [&](TObject*) { ++shown; };
  view_->SetVisible(false);
  view_->SetVisible(true);
  EXPECT_EQ(shown, 2);
}

}  // namespace

namespace {

class PhotoOrderTest : public PhotoViewTest {
 protected:
  void SetUp() override {
    PhotoViewTest::SetUp();
    view_->SetThumbnailSize(ts40x30);
    view_->SetCanChangeOrder(true);
    view_->OnOrderChange = [this](TObject*) { ++orderChanges_; };
    test::UseManualClock(true);
  }
  void TearDown() override {
    test::UseManualClock(false);
    PhotoViewTest::TearDown();
  }
  void Fill() {
    view_->PhotoItems()->Clear();
    TBitmap bitmap;
    bitmap.SetSize(8, 8);
    for (int i = 0; i < 8; ++i) view_->PhotoItems()->AddPicture(AnsiString(std::to_string(i)), &bitmap);
    test::RunUntilIdle();
  }
  std::string Order() {
    std::string order;
    for (int i = 0; i < view_->PhotoItems()->Count(); ++i) order += view_->PhotoItems()->GetItem(i)->Caption();
    return order;
  }
  // Drags the item at `from` to the left (before) or right (after) part of item `to`.
  void DragItem(int from, int to, bool after) {
    const TRect source = view_->PhotoItems()->GetItem(from)->DisplayRect(drIcon);
    const TRect target = view_->PhotoItems()->GetItem(to)->DisplayRect(drBounds);
    const POINT start = test::ScreenPoint(view_->Handle(), (source.Left + source.Right) / 2, (source.Top + source.Bottom) / 2);
    const POINT end = test::ScreenPoint(view_->Handle(), after ? target.Right - 3 : target.Left + 3,
                                        (target.Top + target.Bottom) / 2);
    test::AdvanceClock(2000);  // no double click with the last case's press
    test::MouseDown(start);
    test::RunUntilIdle();
    test::MouseMove(POINT{start.x + 10, start.y + 10});
    test::RunUntilIdle();
    test::MouseMove(end);
    test::RunUntilIdle();
    test::MouseUp(end);
    test::RunUntilIdle();
  }
  int orderChanges_ = 0;
};

TEST_F(PhotoOrderTest, DraggingTheSelectedItemReordersTheView) {
  const struct {
    int to;
    bool after;
    const char* order;
  } cases[] = {
      {5, true, "01345267"},   // after index 5: it becomes index 5
      {2, true, "01234567"},   // after itself: stays
      {1, true, "01234567"},   // just before itself (after index 1): stays
      {0, false, "20134567"},  // before the first
      {5, false, "01342567"},  // before index 5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    Fill();
    orderChanges_ = 0;
    DragItem(2, c.to, c.after);
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(orderChanges_, 1);
    ASSERT_NE(view_->Selected(), nullptr);
    EXPECT_EQ(view_->Selected()->Caption(), "2");
    EXPECT_EQ(view_->InsertMarkIndex(), -1);
  }
}

TEST_F(PhotoOrderTest, PhotosDragOutOntoAnotherControl) {
  view_->SetCanChangeOrder(false);
  view_->SetCanDragPhoto(true);
  view_->SetBounds(0, 0, 300, 400);
  auto* panel = new TPanel(form_);
  panel->SetParent(form_);
  panel->SetBounds(320, 0, 260, 400);
  TObject* droppedFrom = nullptr;
  AnsiString dropped;
  panel->OnDragOver = [&](TObject*, TObject* source, int, int, TDragState, bool& accept) { accept = source == view_; };
  panel->OnDragDrop = [&](TObject*, TObject* source, int, int) {
    droppedFrom = source;
    dropped = view_->Selected() ? view_->Selected()->Caption() : "";
  };
  Fill();
  const TRect source = view_->PhotoItems()->GetItem(3)->DisplayRect(drIcon);
  const POINT start = test::ScreenPoint(view_->Handle(), (source.Left + source.Right) / 2, (source.Top + source.Bottom) / 2);
  const POINT end = test::ScreenPoint(panel->Handle(), 100, 100);
  test::MouseDown(start);
  test::RunUntilIdle();
  test::MouseMove(POINT{start.x + 10, start.y + 10});
  test::RunUntilIdle();
  test::MouseMove(end);
  test::RunUntilIdle();
  EXPECT_EQ(view_->InsertMarkIndex(), -1);  // no reordering without CanChangeOrder
  test::MouseUp(end);
  test::RunUntilIdle();
  EXPECT_EQ(droppedFrom, view_);
  EXPECT_EQ(dropped, "3");
  EXPECT_EQ(Order(), "01234567");
  EXPECT_EQ(orderChanges_, 0);
}

TEST_F(PhotoOrderTest, FilesDroppedFromTheDesktopAreAddedUnlessRefused) {
  view_->SetAcceptDropFiles(true);
  view_->OnCheckAddFile = [](TObject*, const WideString& name) { return name.size() < 4 || name.substr(name.size() - 4) != u".txt"; };
  const std::string longName = (folder / (std::string(600, 'p') + ".jpg")).string();
  const std::string shortName = (folder / "short.png").string();
  const POINT point = test::ScreenPoint(view_->Handle(), 50, 50);
  ASSERT_TRUE(platform::detail::DropFiles(point, {longName, (folder / "notes.txt").string(), shortName}));
  test::RunUntilIdle();
  ASSERT_EQ(view_->PhotoItems()->Count(), 2);
  EXPECT_EQ(view_->PhotoItems()->GetItem(0)->FileName(), platform::Utf8ToUtf16(longName));  // whole, not cut
  EXPECT_EQ(view_->PhotoItems()->GetItem(0)->Caption(), std::string(600, 'p') + ".jpg");
  EXPECT_EQ(view_->PhotoItems()->GetItem(1)->Caption(), "short.png");
}

}  // namespace
