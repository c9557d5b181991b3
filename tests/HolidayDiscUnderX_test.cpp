// A holiday DVD made as a user makes it, with the pointer and the keyboard only: brantwell runs
// on an X server of the test's own (1024 x 700, the smallest screen it fits, the sdl display)
// and everything reaches it as real X input (XTEST) or as a file manager's drop (xdnd-drop).
// A phone clip (stored on its side with a display matrix), a 4:3 clip and a photo with an EXIF
// orientation, each a circle under a non-ASCII name, and a damaged file are dropped on the
// library, which lists the damaged one; two are dragged to the storyboard and the third added
// with a button; a transition is dragged onto the slot after the first clip; in the clip editor
// the crop page, edited and shown again, shows as drawn afresh, and the first clip's trim end is
// typed as a time with colons after a click on its first digit; on the burn page the quality
// list opens, closes with Esc and opens again without a box; the job writes a DVD folder and its
// window is closed, after which the main window still answers a click and keys (the disc label,
// its old text selected with Ctrl+A); an image name typed on the burn page is still there after
// a visit of another page. The title's frames show every
// circle round as the DVD shows it. The project saved through the File menu, opened again and
// saved again is the same file, and the opened title has its picture in the menu (designer and
// previewer of a 16:9 disc). After every modal window and page change the screen shows the
// window whole. Each step's screen is saved as build/tests-bin/holiday-disc-NN-*.png.
//
// The road is made twice: on a bare X server and under a window manager (openbox, started
// before the program; its pictures holiday-disc-openbox-NN-*.png). On both, clicks on the main
// window while the damaged file's list, the job window and the job's end box show leave them
// in front, taking the next key, and the X server tells what each window is: every owned
// window transient for the main window and modal, a box of the dialog type, the main window and
// the job window in the task bar.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engines/media/testing/MediaFixtures.h"
#include "engines/media/testing/ShapedFixtures.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"

#include "CirclePictures.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;
namespace mt = engines::media::testing;
namespace pt = platform::testing;
namespace cp = circle_pictures;

constexpr int kScreenWidth = 1024, kScreenHeight = 700;

// The screen's height under `manager` that leaves the main window its smallest size, 1024 x 700:
// fluxbox's task bar keeps a strip of 20 pixels.
int ScreenHeightUnder(Manager manager) { return kScreenHeight + (manager == Manager::Fluxbox ? 20 : 0); }

// Where things are on the main window at 1024 x 700 (the pictures of main-window-shots show
// them): the page tabs, the library's items and buttons, the storyboard, the burn page.
constexpr Point kEditTab{440, 51}, kEffectTab{569, 51}, kMenuTab{697, 51}, kPreviewTab{824, 51}, kBurnTab{952, 51};
constexpr Point kFileMenu{31, 51}, kOpenItem{64, 88}, kSaveAsItem{64, 136};
constexpr Point kLibraryDrop{186, 300};
constexpr Point kLibraryItem[] = {{70, 175}, {160, 175}, {249, 175}};
constexpr Point kAddToTitle{74, 404};
constexpr Point kStoryboardEnd{900, 585};
constexpr Point kFirstClip{330, 585};
constexpr Point kEditClip{884, 492};
constexpr Point kWipeFromLeft{70, 280}, kWipeFromRight{160, 280};
constexpr Point kFirstSlot{455, 576};
// In the clip editor's window: the page tabs, the pages' area, the crop page's first edit, the
// first digit of the trim page's end, the OK button.
constexpr Point kCropTab{31, 434}, kEffectsTab{72, 434}, kTrimTab{111, 432}, kTrimEnd{104, 498}, kEditorOk{767, 523};
constexpr Point kCropLeft{107, 465}, kCropReset{659, 468};
constexpr Area kEditorPages{16, 449, 708, 573}, kCropEdit{76, 450, 156, 482};
constexpr Point kDiscChoice{37, 131}, kDvdFolderChoice{359, 131}, kIsoChoice{681, 131}, kWide{281, 337};
constexpr Point kDiscLabel{272, 257};
// The inside of the image name's edit, without its frame (which shows where the pointer is).
constexpr Area kImageName{585, 247, 850, 261};
// The quality list in the status bar; its dropped list shows above it.
constexpr Point kQualityList{100, 671};
constexpr Point kStart{898, 607};
// The free space figure, below the space needed (one line or two).
constexpr Area kFreeSpace{580, 300, 1000, 345};
// The middle of the first title's frame in the menu designer of a 16:9 disc.
constexpr Point kMenuTitleFrame{454, 335};
// A point on the main window's caption, clear of its buttons and of every box over it.
constexpr Point kCaption{300, 12};
// The storyboard's strip, where clips and their lengths show.
constexpr int kStripLeft = 240, kStripTop = 548, kStripWidth = 756, kStripHeight = 76;

// The topmost viewable window titled `title` once its place has stayed the same for half a
// second (10 s at most), if one shows.
std::optional<TopWindow> PlacedWindow(::Display* display, const std::string& title) {
  std::optional<TopWindow> last = WindowTitled(display, title);
  auto since = Clock::now();
  for (const auto deadline = Clock::now() + 10s; Clock::now() < deadline && Clock::now() - since < 500ms;) {
    std::this_thread::sleep_for(100ms);
    const std::optional<TopWindow> now = WindowTitled(display, title);
    if (!now || !last || now->id != last->id || now->x != last->x || now->y != last->y) {
      last = now;
      since = Clock::now();
    }
  }
  return last;
}

// Types `text` key by key (lower-case letters, digits and . - / and space).
void Type(pt::XServerInput& hand, const std::string& text) {
  for (const char c : text) {
    std::string key(1, c);
    if (c == '.') key = "period";
    else if (c == '-') key = "minus";
    else if (c == '/') key = "slash";
    else if (c == ' ') key = "space";
    ASSERT_TRUE(hand.Tap(key)) << "no key for '" << c << "'";
  }
}

// A drag with the left button, the pointer moved as a hand moves it.
// `pressTaken`, when given, runs once the program has taken the press, before the hand moves.
void Drag(::Display* display, pt::XServerInput& hand, Point from, Point to,
          const std::function<void()>& pressTaken = {}) {
  hand.MoveTo(from.x, from.y);
  std::this_thread::sleep_for(150ms);
  hand.Button(1, true);
  // The hand holds still until the program has taken the press: the item under it shows
  // selected (when it was not), and stays so for a moment. A program lagging behind the moves
  // on a busy machine would otherwise read the whole drag, release included, before it starts
  // dragging. Only the item's own area counts: a preview may be playing elsewhere.
  const auto item = [&] { return ScreenArea(display, from.x - 60, from.y - 60, 120, 120); };
  const std::vector<uint32_t> pressed = item();
  WaitUntil([&] { return item() != pressed; }, 2s);
  std::vector<uint32_t> last = item();
  for (auto since = Clock::now(), deadline = since + 10s; Clock::now() - since < 300ms && Clock::now() < deadline;) {
    std::this_thread::sleep_for(50ms);
    std::vector<uint32_t> now = item();
    if (now != last) {
      last = std::move(now);
      since = Clock::now();
    }
  }
  if (pressTaken) pressTaken();
  for (int step = 1; step <= 24; ++step) {
    std::this_thread::sleep_for(25ms);
    hand.MoveTo(from.x + (to.x - from.x) * step / 24, from.y + (to.y - from.y) * step / 24);
  }
  std::this_thread::sleep_for(250ms);
  hand.Button(1, false);
}

int CountFiles(const fs::path& folder) {
  std::error_code error;
  int count = 0;
  for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
    ++count;
  return count;
}

// The first file named `name` under `folder`, or empty.
fs::path FindFile(const fs::path& folder, const std::string& name) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->path().filename() == name) return it->path();
  return {};
}

// Whether two pictures of a title are the same but for the encoder's noise.
bool Alike(const cp::Luma& a, const cp::Luma& b) {
  if (a.values.size() != b.values.size()) return false;
  size_t differing = 0;
  for (size_t i = 0; i < a.values.size(); ++i) differing += std::abs(int(a.values[i]) - int(b.values[i])) > 24;
  return differing * 500 < a.values.size();
}

// The first of `shapes` that, placed whole in a 4:3 frame `frameHeight` lines high, shows
// `shownWidth` x `shownHeight` (shown units, within 6 lines); null for none.
const mt::CircleShape* FirstOfShape(const std::vector<mt::CircleShape>& shapes, double shownWidth, double shownHeight,
                                    int frameHeight) {
  for (const mt::CircleShape& shape : shapes) {
    const auto [width, height] = cp::KeptOriginal(shape, frameHeight * 4.0 / 3.0, frameHeight);
    if (std::abs(shownWidth - width) <= 8 && std::abs(shownHeight - height) <= 6) return &shape;
  }
  return nullptr;
}

// The frames of a title, two a second. A frame like the ones on either side shows one of the
// pictures on its own (a transition changes from frame to frame); each such frame holds one of
// `shapes` whole, placed in the 4:3 frame, its circle round as shown within 3 %. The pictures
// show in the order of `shapes`, transitions between them.
void ExpectRoundCircles(const fs::path& vob, const fs::path& folder, const fs::path& pictures,
                        const std::vector<mt::CircleShape>& shapes) {
  fs::create_directories(folder);
  ASSERT_EQ(mt::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", vob.string(), "-vf", "fps=2",
                            (folder / "frame-%03d.png").string()}),
            0);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 10u);
  std::vector<cp::Luma> frames;
  for (const fs::path& file : files) {
    pt::Image image;
    ASSERT_TRUE(pt::LoadPng(file.string(), &image)) << file;
    frames.push_back(cp::FromImage(image));
  }
  std::vector<std::string> shown;  // the pictures in the order they show, once each time
  bool steadyBefore = false;
  for (size_t i = 1; i + 1 < frames.size(); ++i) {
    const bool steady = Alike(frames[i - 1], frames[i]) && Alike(frames[i], frames[i + 1]);
    const bool continues = steady && steadyBefore;
    steadyBefore = steady;
    if (!steady) continue;
    const cp::Luma& luma = frames[i];
    const double unit = (4.0 / 3.0) * luma.height / luma.width;  // shown width of a pixel
    const cp::Box picture = cp::BrightBox(luma, 72, cp::Whole(luma));
    ASSERT_FALSE(picture.Empty()) << files[i].filename() << " is black";
    const mt::CircleShape* match = FirstOfShape(shapes, picture.Width() * unit, picture.Height(), luma.height);
    ASSERT_NE(match, nullptr) << files[i].filename() << ": a picture " << picture.Width() << " x " << picture.Height()
                              << " of none of the shapes";
    const cp::Circle circle = cp::MeasureCircle(luma, picture);
    ASSERT_GT(circle.height, 0) << "no circle in " << files[i].filename();
    EXPECT_NEAR(circle.width * unit / circle.height, 1.0, 0.03)
        << files[i].filename() << ": " << circle.width << " x " << circle.height << " pixels";
    if (!continues) {
      shown.push_back(match->name);
      pt::SavePng(cp::ToImage(luma), pictures.string() + "-" + std::to_string(shown.size()) + ".png");
    }
  }
  // Pictures of the same shape (a phone's portrait clip and photo) are known by the first; two
  // such in a row show as one, the transition between them changing nothing.
  std::vector<std::string> expected;
  for (const mt::CircleShape& shape : shapes) {
    const auto [width, height] = cp::KeptOriginal(shape, frames[0].height * 4.0 / 3.0, frames[0].height);
    const std::string name = FirstOfShape(shapes, width, height, frames[0].height)->name;
    if (expected.empty() || expected.back() != name) expected.push_back(name);
  }
  EXPECT_EQ(shown, expected);
}

// A window the program owns, as the X server tells it to a window manager and as the user sees
// it: wholly on the screen, transient for the main window (or `otherOwner`, the window it came from), modal, a box of the dialog type, in
// the task bar or not.
void ExpectOwnedWindow(::Display* display, ::Window window, ::Window main, bool box, const std::string& what,
                       ::Window otherOwner = 0) {
  SCOPED_TRACE(what);
  for (const TopWindow& w : ViewableTopWindows(display))
    if (w.id == window) {
      EXPECT_TRUE(w.x >= 0 && w.y >= 0 && w.x + w.width <= kScreenWidth && w.y + w.height <= kScreenHeight)
          << "partly off the screen: " << Describe({w});
    }
  const ::Window owner = TransientFor(display, window);
  EXPECT_TRUE(owner == main || (otherOwner && owner == otherOwner))
      << "transient for " << owner << " ('" << (owner ? TitleOf(display, owner) : std::string()) << "'), not for "
      << main << (otherOwner ? " or " + std::to_string(otherOwner) : std::string());
  const std::vector<std::string> type = AtomNames(display, window, "_NET_WM_WINDOW_TYPE");
  if (box) {
    EXPECT_TRUE(Holds(type, "_NET_WM_WINDOW_TYPE_DIALOG")) << "not of the dialog type";
  }
  const std::vector<std::string> state = AtomNames(display, window, "_NET_WM_STATE");
  EXPECT_TRUE(Holds(state, "_NET_WM_STATE_MODAL")) << "not modal";
  if (!box) {
    EXPECT_FALSE(Holds(state, "_NET_WM_STATE_SKIP_TASKBAR")) << "left out of the task bar";
  }
}

// `window` is the topmost of the program's windows (the root's children as the server stacks
// them, and the window manager's own list when there is one), none of the program's other
// windows covers any of it, and it has the keyboard. A window behind the main window ends the
// road: the user cannot go on.
void ExpectInFront(::Display* display, const TopWindow& window, const std::string& what) {
  SCOPED_TRACE(what);
  const std::vector<TopWindow> windows = ProgramWindows(display, window);
  ASSERT_FALSE(windows.empty());
  ASSERT_EQ(windows.back().id, window.id) << "not in front: " << Describe(windows);
  std::vector<long> stacking =
      PropertyItems(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
  stacking.erase(std::remove_if(stacking.begin(), stacking.end(),
                                [&](long w) { return !SameProcess(display, static_cast<::Window>(w), window.id); }),
                 stacking.end());
  if (!stacking.empty()) {
    EXPECT_EQ(static_cast<::Window>(stacking.back()), window.id) << "the window manager keeps another window on top";
  }
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  EXPECT_EQ(focus, window.id) << "the keyboard is elsewhere";
}

class HolidayDiscUnderX : public ::testing::TestWithParam<Manager> {};

TEST_P(HolidayDiscUnderX, MadeWithThePointerAndTheKeyboardOnly) {
  if (const std::string missing = Missing(GetParam()); !missing.empty())
    GTEST_SKIP() << missing << ": the holiday disc is skipped";
  const std::string dropTool = std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop";
  ASSERT_EQ(access(dropTool.c_str(), X_OK), 0) << dropTool << " is not built";
  pt::Watchdog watchdog(std::chrono::seconds(900));
  ShownProgram desktop("holiday-disc", GetParam(), kScreenWidth, ScreenHeightUnder(GetParam()));
  const ScratchInstall& install = desktop.install;
  const bool managed = GetParam() != Manager::Bare;
  const fs::path pictures(BRANTWELL_TEST_BIN_DIR);
  const std::string name = "holiday-disc" + ManagerSuffix(GetParam());
  int shot = 0;

  // The media, as a phone, a camera and a camcorder leave it, under names with accents.
  const std::vector<mt::CircleShape>& shapes = mt::CircleShapes();
  const mt::CircleShape phoneShape = shapes[1], standardShape = shapes[2], photoShape = shapes[5];
  const fs::path media = install.root.path / "Urlaub";
  fs::create_directories(media);
  const fs::path phone = media / "Strand M\xC3\xBCnchen.mp4", standard = media / "Caf\xC3\xA9 am See.mp4",
                 photo = media / "Gip\xC3\xA9l.jpg", broken = media / "kaputt.mp4";
  pt::WriteTextFile(broken, "no video here");
  {
    const std::string phoneFixture = mt::CircleFixture(phoneShape, 8), standardFixture = mt::CircleFixture(standardShape, 6),
                      photoFixture = mt::CircleFixture(photoShape);
    ASSERT_FALSE(phoneFixture.empty() || standardFixture.empty() || photoFixture.empty()) << "ffmpeg made no fixture";
    fs::copy_file(phoneFixture, phone);
    fs::copy_file(standardFixture, standard);
    fs::copy_file(photoFixture, photo);
  }

  ASSERT_TRUE(desktop.BringUp());
  ::Display* display = desktop.display();
  pt::XServerInput& hand = desktop.Hand();
  if (!hand.Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the holiday disc is skipped";
  auto save = [&](const std::string& step) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", ++shot);
    SaveScreen(display, pictures / (name + "-" + std::string(number) + "-" + step + ".png"));
  };
  // Whatever happens below, the program does not outlive the test (the desktop ends it).
  ASSERT_TRUE(desktop.Show());
  const TopWindow main = desktop.Main();
  // Its frame drawn by the program, the window fills the screen that it fits, managed or not.
  ASSERT_EQ(main.x, 0);
  ASSERT_EQ(main.y, 0);
  if (managed) {
    EXPECT_EQ(PropertyItems(display, main.id, "_NET_FRAME_EXTENTS"), std::vector<long>({0, 0, 0, 0}))
        << "the window manager framed the main window";
    EXPECT_FALSE(Holds(AtomNames(display, main.id, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"))
        << "the main window is left out of the task bar";
  }
  auto at = [&](Point p) { return Point{main.x + p.x, main.y + p.y}; };
  auto click = [&](Point p) {
    const Point where = at(p);
    hand.Click(where.x, where.y);
  };
  // A click on the main window while `owned` shows over it: `owned` stays in front and keeps
  // the keyboard (under a window manager that raises what is clicked, because it knows `owned`
  // is the main window's).
  auto clickBehind = [&](const TopWindow& owned, const std::string& step) {
    click(kCaption);
    WaitForStillScreen(display, 300ms, 3s);  // a job's progress goes on moving
    save(step + "-main-clicked");
    WaitForStillScreen(display);
    // A job that has ended meanwhile shows its end box over its window: that is in front then.
    TopWindow front = owned;
    const std::vector<TopWindow> shown = ProgramWindows(display, main);
    if (!shown.empty() && shown.back().id != main.id && shown.back().id != owned.id) front = shown.back();
    ExpectInFront(display, front, "after a click on the main window over " + step);
  };
  WaitForStillScreen(display);
  save("started");

  // The three files dropped from the desktop on the library; each gets its thumbnail.
  ASSERT_EQ(pt::RunProgram({dropTool, "--display", desktop.DisplayName(), "--x", std::to_string(at(kLibraryDrop).x), "--y",
                            std::to_string(at(kLibraryDrop).y), "--timeout", "30", phone.string(), standard.string(),
                            broken.string(), photo.string()}),
            0)
      << "the drop was not taken";
  const fs::path thumbnails = install.Documents() / "Brantwell" / "Thumbnail";
  EXPECT_TRUE(WaitUntil([&] { return CountFiles(thumbnails) >= 3; }, 120s))
      << CountFiles(thumbnails) << " thumbnails made";
  // The damaged file is listed in a window of its own; Enter closes it.
  std::optional<TopWindow> refused;
  EXPECT_TRUE(WaitUntil([&] { return (refused = OtherWindow(display, main.id)).has_value(); }, 60s))
      << "the damaged file was not listed";
  WaitForStillScreen(display);
  save("refused-listed");
  // The list as it shows once all is drawn (a window may be made again as it opens).
  refused = OtherWindow(display, main.id);
  ASSERT_TRUE(refused.has_value());
  ExpectOwnedWindow(display, refused->id, main.id, true, "the list of the damaged file");
  ASSERT_NO_FATAL_FAILURE(clickBehind(*refused, "refused-listed"));
  hand.Tap("Return");
  EXPECT_TRUE(WaitUntil([&] { return ProgramWindows(display, main).size() == 1; }, 20s))
      << Describe(ViewableTopWindows(display));
  WaitForStillScreen(display, 1500ms);
  save("dropped");
  ExpectScreenShowsTheWindows(display, pictures / (name + "-after-list"));

  // Two items dragged to the storyboard, the third added with its button.
  const auto strip = [&] { return ScreenArea(display, main.x + kStripLeft, main.y + kStripTop, kStripWidth, kStripHeight); };
  const auto emptyStrip = strip();
  Drag(display, hand, at(kLibraryItem[0]), at(kStoryboardEnd));
  EXPECT_TRUE(WaitUntil([&] { return strip() != emptyStrip; }, 20s)) << "the first drag left the storyboard empty";
  WaitForStillScreen(display);
  const auto oneClip = strip();
  Drag(display, hand, at(kLibraryItem[2]), at(kStoryboardEnd));
  EXPECT_TRUE(WaitUntil([&] { return strip() != oneClip; }, 20s)) << "the second drag did not land";
  WaitForStillScreen(display);
  const auto twoClips = strip();
  click(kLibraryItem[1]);
  WaitForStillScreen(display);
  click(kAddToTitle);
  EXPECT_TRUE(WaitUntil([&] { return strip() != twoClips; }, 20s)) << "Add to Title added nothing";
  WaitForStillScreen(display);
  save("storyboard");

  // A transition from the effect page's catalogue dragged onto the slot after the first clip.
  click(kEffectTab);
  WaitForStillScreen(display);
  save("effect-page");
  ExpectScreenShowsTheWindows(display, pictures / (name + "-effect-page"));
  const auto slot = [&] { return ScreenArea(display, at(kFirstSlot).x - 14, at(kFirstSlot).y - 14, 28, 28); };
  // Each clip comes with a transition picked at random, which may be the one dragged: another
  // goes there first, so that the one dragged then must change what the slot shows. The slot
  // is taken once the second press is taken, which the program does after the first drop.
  Drag(display, hand, at(kWipeFromRight), at(kFirstSlot));
  std::vector<uint32_t> beforeTransition;
  Drag(display, hand, at(kWipeFromLeft), at(kFirstSlot), [&] { beforeTransition = slot(); });
  EXPECT_TRUE(WaitUntil([&] { return slot() != beforeTransition; }, 20s))
      << "the slot's transition did not change";
  WaitForStillScreen(display);
  save("transition");

  // The first clip's end typed in the clip editor's trim page, taken with OK.
  click(kEditTab);
  WaitForStillScreen(display);
  click(kFirstClip);
  WaitForStillScreen(display);
  click(kEditClip);
  std::optional<TopWindow> editor;
  EXPECT_TRUE(WaitUntil([&] { return (editor = WindowTitled(display, "Edit Clip")).has_value(); }, 30s))
      << "the clip editor did not open; windows: " << Describe(ViewableTopWindows(display));
  WaitForStillScreen(display, 700ms, 5s);  // it plays the clip as it opens
  // Where it is once placed (a busy machine may show it before it is centred).
  editor = PlacedWindow(display, "Edit Clip");
  save("editor");
  ASSERT_TRUE(editor.has_value());
  auto inEditor = [&](Point p) { hand.Click(editor->x + p.x, editor->y + p.y); };
  // A box the program put up over the editor, if one shows.
  const auto boxOverEditor = [&] {
    std::optional<TopWindow> box;
    for (const TopWindow& w : ProgramWindows(display, main))
      if (w.id != main.id && w.id != editor->id) box = w;
    return box;
  };
  const auto beforeTrim = strip();
  // The clip played to its end first, as a user watches it.
  WaitForStillScreen(display, 1500ms, 30s);
  // The crop page edited (its left edge), another page shown and the crop page again: the page
  // as shown is the page drawn afresh, but for the edit, which has the focus only in the first.
  // The crop is taken back after with the page's Reset.
  {
    const Area pages{editor->x + kEditorPages.left, editor->y + kEditorPages.top, editor->x + kEditorPages.right,
                     editor->y + kEditorPages.bottom};
    const auto pageShown = [&](const std::string& step) {
      hand.MoveTo(editor->x + 400, editor->y + 8);  // off the controls, so that no hint shows
      WaitForStillScreen(display, 1000ms, 10s);
      save(step);
      return Shot(display, pages);
    };
    inEditor(kCropLeft);
    WaitForStillScreen(display, 500ms, 5s);
    const Area whole{editor->x, editor->y, editor->x + editor->width, editor->y + editor->height};
    const pt::Image uncropped = Shot(display, whole);
    hand.Tap("End");
    for (int i = 0; i < 4; ++i) hand.Tap("BackSpace");
    ASSERT_TRUE(hand.Type("64"));
    // A busy machine may leave the screen still for a while before the program takes the keys:
    // the crop typed shows in the preview once it has.
    EXPECT_TRUE(WaitUntil([&] { return Differing(uncropped, Shot(display, whole)) > 1000; }, 30s))
        << "the crop typed does not show in the editor";
    const pt::Image shown = pageShown("crop-edited");
    inEditor(kEffectsTab);
    WaitForStillScreen(display, 500ms, 5s);
    inEditor(kCropTab);
    const pt::Image fresh = pageShown("crop-fresh");
    EXPECT_EQ(DifferingOutside(shown, fresh, kEditorPages.left, kEditorPages.top, kCropEdit), 0)
        << "the crop page as shown is not the page drawn afresh (" << name << "-NN-crop-edited.png, -crop-fresh.png)";
    inEditor(kCropReset);
    WaitForStillScreen(display, 700ms, 5s);
    save("crop-back");
  }
  // The end typed as a time with colons after a click on its first digit, taken with Tab: no
  // box says it is wrong.
  inEditor(kTrimTab);
  WaitForStillScreen(display, 700ms, 5s);
  inEditor(kTrimEnd);
  WaitForStillScreen(display, 500ms, 5s);
  ASSERT_TRUE(hand.Type("00:00:04"));
  hand.Tap("Tab");
  WaitForStillScreen(display, 700ms, 5s);
  save("trim-typed");
  if (const std::optional<TopWindow> box = boxOverEditor()) {
    ADD_FAILURE() << "00:00:04 typed into the end was not taken: " << Describe(ViewableTopWindows(display));
    hand.Tap("Return");
    WaitForStillScreen(display, 700ms, 5s);
  }
  inEditor(kEditorOk);
  EXPECT_TRUE(WaitUntil([&] { return !WindowTitled(display, "Edit Clip"); }, 20s)) << "OK left the editor open";
  EXPECT_TRUE(WaitUntil([&] { return strip() != beforeTrim; }, 20s)) << "the storyboard did not change with the trim";
  WaitForStillScreen(display);
  save("trimmed");
  ExpectScreenShowsTheWindows(display, pictures / (name + "-after-editor"));

  // The job: a DVD folder, started from the burn page.
  click(kBurnTab);
  WaitForStillScreen(display);
  click(kDvdFolderChoice);
  WaitForStillScreen(display);
  save("burn-page");
  // The quality list looked at before the start: opened, closed with Esc and opened again, each
  // time showing in front of the main window (a window manager raises the window clicked to
  // open it after the list came) without a box; Esc closes it at last.
  const auto isQualityList = [&](const TopWindow& w) { return w.id != main.id && w.x < 200 && w.y > 400 && w.height < 250; };
  const auto qualityListShown = [&] {
    for (const TopWindow& w : ProgramWindows(display, main))
      if (isQualityList(w)) return true;
    return false;
  };
  const auto qualityListInFront = [&] {
    const std::vector<TopWindow> windows = ProgramWindows(display, main);
    return !windows.empty() && isQualityList(windows.back());
  };
  const auto box = [&]() -> std::optional<TopWindow> {
    for (const TopWindow& w : ProgramWindows(display, main))
      if (w.id != main.id && !isQualityList(w)) return w;
    return std::nullopt;
  };
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("opening " + std::to_string(round));
    click(kQualityList);
    EXPECT_TRUE(WaitUntil([&] { return qualityListShown() || box(); }, 10s)) << "the quality list did not open";
    WaitForStillScreen(display);
    save("quality-list-" + std::to_string(round));
    EXPECT_TRUE(qualityListShown()) << "the quality list did not open";
    EXPECT_TRUE(qualityListInFront()) << "the quality list is behind: " << Describe(ViewableTopWindows(display));
    hand.Tap("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !qualityListShown() || box(); }, 10s)) << "Esc did not close the list";
    WaitForStillScreen(display);
    if (const std::optional<TopWindow> shown = box()) {
      save("quality-list-box");
      ADD_FAILURE() << "a box came with the quality list: " << Describe(ViewableTopWindows(display));
      hand.Tap("Return");
      WaitUntil([&] { return ProgramWindows(display, main).size() == 1; }, 10s);
      WaitForStillScreen(display);
    }
  }
  click(kStart);
  std::optional<TopWindow> job;
  EXPECT_TRUE(WaitUntil([&] { return (job = WindowTitled(display, "Converting")).has_value(); }, 30s))
      << "no job window; windows: " << Describe(ViewableTopWindows(display));
  save("job");
  ASSERT_TRUE(job.has_value());
  ExpectOwnedWindow(display, job->id, main.id, false, "the job window");
  // A click on the main window while the job converts; its window stays in front, its
  // Cancel in reach, unless the job has ended already.
  ASSERT_NO_FATAL_FAILURE(clickBehind(*job, "job"));
  // The job ends with a box saying how it went; Enter answers it.
  std::optional<TopWindow> told;
  EXPECT_TRUE(WaitUntil(
      [&] {
        told.reset();
        for (const TopWindow& w : ProgramWindows(display, main))
          if (w.id != main.id && w.id != job->id) told = w;
        return told.has_value();
      },
      600s))
      << "the job did not end; windows: " << Describe(ViewableTopWindows(display));
  WaitForStillScreen(display);
  save("job-ended");
  told.reset();
  for (const TopWindow& w : ProgramWindows(display, main))
    if (w.id != main.id && w.id != job->id) told = w;
  ASSERT_TRUE(told.has_value());
  ExpectOwnedWindow(display, told->id, main.id, true, "the job's end box", job->id);
  ASSERT_NO_FATAL_FAILURE(clickBehind(*told, "job-ended"));
  hand.Tap("Return");
  // Told, the job window closes itself.
  EXPECT_TRUE(WaitUntil([&] { return ProgramWindows(display, main).size() == 1; }, 30s))
      << Describe(ViewableTopWindows(display));
  WaitForStillScreen(display);
  save("job-closed");
  // The free space on the disk changes as other programs write.
  ExpectScreenShowsTheWindows(display, pictures / (name + "-after-job"), kFreeSpace);

  // The main window answers a click (the disc label's edit) and keys (typed into it).
  const auto labelShown = [&] { return ScreenArea(display, at(kDiscLabel).x - 118, at(kDiscLabel).y - 10, 238, 20); };
  const auto labelBefore = labelShown();
  click(kDiscLabel);
  // A window manager holds a click until it has seen it (to raise and focus what was clicked),
  // and lets keys through meanwhile: the hand types once the edit shows it has the click.
  WaitForStillScreen(display);
  hand.Tap("a", "Control_L");
  ASSERT_TRUE(hand.Type("urlaub 2026"));
  EXPECT_TRUE(WaitUntil([&] { return labelShown() != labelBefore; }, 20s))
      << "the label did not take the keys; the keyboard is with " << hand.FocusWindow() << ", the main window is "
      << main.id << "; windows: " << Describe(ViewableTopWindows(display));
  WaitForStillScreen(display);
  save("label-typed");

  // An image chosen, its name typed over the proposed one; the edit page and back: the typed
  // name is still there.
  click(kIsoChoice);
  WaitForStillScreen(display);
  const fs::path image = install.root.path / "urlaub.iso";
  {
    const Point field = at(Point{(kImageName.left + kImageName.right) / 2, (kImageName.top + kImageName.bottom) / 2});
    hand.Click(field.x, field.y);
  }
  WaitForStillScreen(display);
  hand.Tap("End");
  hand.Tap("Home", "Shift_L");
  ASSERT_TRUE(hand.Type(image.string()));
  hand.Tap("Tab");
  const auto imageNameShown = [&] {
    hand.MoveTo(at(kStart).x, at(kStart).y - 60);  // off the edit, whose frame shows the pointer
    WaitForStillScreen(display);
    return ScreenArea(display, at(Point{kImageName.left, 0}).x, at(Point{0, kImageName.top}).y,
                      kImageName.right - kImageName.left, kImageName.bottom - kImageName.top);
  };
  const auto typedImage = imageNameShown();
  save("image-typed");
  click(kEditTab);
  WaitForStillScreen(display);
  click(kBurnTab);
  WaitForStillScreen(display);
  EXPECT_TRUE(imageNameShown() == typedImage) << "the typed image name was replaced";
  save("image-back");

  // The title's frames: each picture round as the DVD shows it (4:3 NTSC).
  const fs::path vob = FindFile(install.home, "VTS_01_1.VOB");
  ASSERT_FALSE(vob.empty()) << "the job wrote no title";
  ExpectRoundCircles(vob, install.root.path / "frames", pictures / (name + "-frame"),
                     {phoneShape, photoShape, standardShape});
  // 4 + 5 + 6 s, two transitions of 2 s overlapping: 11 s, 22 frames at two a second.
  EXPECT_NEAR(CountFiles(install.root.path / "frames"), 22, 2) << "the title is not as long as the storyboard";

  // The project saved through the File menu under a typed name, opened again the same way and
  // saved again under another: both files hold the same project.
  auto fileCommand = [&](Point item, const std::string& name, const std::string& step) {
    click(kFileMenu);
    WaitForStillScreen(display);
    save(step + "-menu");
    click(item);
    std::optional<TopWindow> dialog;
    EXPECT_TRUE(WaitUntil([&] { return (dialog = OtherWindow(display, main.id)).has_value(); }, 20s))
        << "no file dialog for " << step;
    WaitForStillScreen(display);
    // The dialog takes the keyboard as it opens (a window manager gives it as it maps it).
    EXPECT_TRUE(WaitUntil(
        [&] {
          dialog = OtherWindow(display, main.id);
          return dialog && hand.FocusWindow() == dialog->id;
        },
        10s))
        << "the file dialog for " << step << " did not take the keyboard; it is with " << hand.FocusWindow();
    Type(hand, name);
    save(step + "-dialog");
    hand.Tap("Return");
    EXPECT_TRUE(WaitUntil([&] { return ProgramWindows(display, main).size() == 1; }, 30s))
        << step << ": " << Describe(ViewableTopWindows(display));
    WaitForStillScreen(display);
  };
  fileCommand(kSaveAsItem, "urlaub", "save");
  fs::path saved;
  EXPECT_TRUE(WaitUntil([&] { return !(saved = FindFile(install.home, "urlaub.kzm")).empty(); }, 30s))
      << "Save Project As wrote no urlaub.kzm";
  fileCommand(kOpenItem, "urlaub.kzm", "open");
  save("opened");
  ExpectScreenShowsTheWindows(display, pictures / (name + "-opened"));
  fileCommand(kSaveAsItem, "urlaub2", "save-again");
  fs::path savedAgain;
  EXPECT_TRUE(WaitUntil([&] { return !(savedAgain = FindFile(install.home, "urlaub2.kzm")).empty(); }, 30s))
      << "Save Project As wrote no urlaub2.kzm";
  ASSERT_FALSE(saved.empty() || savedAgain.empty());
  EXPECT_EQ(ReadText(saved), ReadText(savedAgain));
  // What the user did is in it: the first clip trimmed to 4 s, the transition dragged after it,
  // the label typed.
  const std::string project = ReadText(saved);
  const size_t first = project.find("<Clip ");
  ASSERT_NE(first, std::string::npos) << project;
  EXPECT_NE(project.find("length=\"4\" physicalBegin=\"0\" file=\"" + phone.string() + "\"", first), std::string::npos)
      << project;
  EXPECT_EQ(project.find("<Transition "), project.find("<Transition id=\"WipeFromLeft\"")) << project;
  EXPECT_NE(project.find("volumeLabel=\"urlaub 2026\""), std::string::npos) << project;
  EXPECT_NE(project.find("isoFile=\"" + image.string() + "\""), std::string::npos) << project;

  // A wide disc's menu in the designer and the previewer, and a disc job with no writer: the
  // box that says so closes on the burn page.
  click(kBurnTab);
  WaitForStillScreen(display);
  click(kWide);
  WaitForStillScreen(display);
  click(kMenuTab);
  WaitForStillScreen(display, 1500ms);
  save("menu-16x9");
  ExpectScreenShowsTheWindows(display, pictures / (name + "-menu"));
  {
    // The title's frame shows its first clip (grey and white), not an empty black frame.
    const cp::Luma frame = cp::FromImage(ScreenImage(display, at(kMenuTitleFrame).x - 12, at(kMenuTitleFrame).y - 10, 24, 20));
    double sum = 0;
    for (const uint8_t value : frame.values) sum += value;
    EXPECT_GT(sum / std::max<size_t>(frame.values.size(), 1), 80) << "the menu's title picture is black";
  }
  click(kPreviewTab);
  WaitForStillScreen(display, 1500ms);
  save("preview-16x9");
  ExpectScreenShowsTheWindows(display, pictures / (name + "-preview"));
  click(kBurnTab);
  WaitForStillScreen(display);
  click(kDiscChoice);
  WaitForStillScreen(display);
  click(kStart);
  std::optional<TopWindow> noWriter;
  EXPECT_TRUE(WaitUntil([&] { return (noWriter = OtherWindow(display, main.id)).has_value(); }, 20s))
      << "no word of the writer";
  WaitForStillScreen(display);
  save("no-writer");
  noWriter = OtherWindow(display, main.id);
  ASSERT_TRUE(noWriter.has_value());
  ExpectOwnedWindow(display, noWriter->id, main.id, true, "the box that says there is no writer");
  ASSERT_NO_FATAL_FAILURE(clickBehind(*noWriter, "no-writer"));
  hand.Tap("Return");
  EXPECT_TRUE(WaitUntil([&] { return ProgramWindows(display, main).size() == 1; }, 20s))
      << Describe(ViewableTopWindows(display));
  WaitForStillScreen(display);
  ExpectScreenShowsTheWindows(display, pictures / (name + "-no-writer"));
  click(kEditTab);
  WaitForStillScreen(display);
  save("edit-again");
  ExpectScreenShowsTheWindows(display, pictures / (name + "-edit-again"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, HolidayDiscUnderX, EveryDesktop(), ManagerName);

}  // namespace
