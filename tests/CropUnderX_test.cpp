// A crop typed past the picture's edge in the clip editor, as a user types it: brantwell runs on
// an X server of the test's own (the sdl display), bare, under openbox and under fluxbox, and
// everything reaches it as real X input (XTEST) or as a file manager's drop (xdnd-drop). Four
// clips of four coloured quarters, of the shapes users bring (320 x 240, 640 x 360, a phone's
// clip stored on its side with a display matrix, an anamorphic PAL clip shown 16:9), are dropped
// on the library and put into the title. In the clip editor of each, once the clip has played
// to its end, a left, top, width or height is typed key by key past the picture's edge (the
// aspect kept or not), and Tab ends the editing: the crop page, the source view's frame and the
// preview then show what the crop held inside the picture gives, as they show when that crop is
// typed number by number where it fits (the aspect let go). The screens are saved as
// build/tests-bin/crop-x[-openbox|-fluxbox]-*.png. Built on its own (it includes Xlib).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engines/media/testing/MediaFixtures.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"

// Xlib last: its macros (None, Status, Bool ...) must not meet any other header.
#include "ProgramUnderX.h"

#include "platform/testing/XConnection.h"

namespace {

using namespace program_under_x;
namespace pt = platform::testing;

// Where things are on the main window at 1280 x 800 (crop-x-storyboard.png shows them): the
// library's drop point, its Add All button, the storyboard's row of clip names and the edit
// command over the storyboard.
constexpr Point kLibraryDrop{200, 330}, kAddAll{182, 404}, kEditClip{1140, 492};
constexpr int kClipNamesRow = 706, kStoryboardLeft = 240, kStoryboardRight = 1250;
constexpr Area kStoryboard{240, 540, 1250, 720};

// In the clip editor's window: the crop page's tab and the Subtitles tab (a page these tests
// never show), the crop page's Reset and keep-the-shape box, Cancel, the two views, and the
// crop's four spin edits (a place in each, and its text without the arrows).
constexpr Point kCropTab{31, 434}, kSubtitlesTab{232, 434}, kResetCrop{658, 470}, kKeepShape{393, 497},
    kCancel{769, 561};
constexpr Area kSubtitlesTabArea{206, 424, 258, 446}, kSourceView{13, 46, 413, 346}, kPreview{417, 46, 817, 346};
enum Spin { Left, Top, Width, Height };
struct SpinPlace {
  Point click;
  Area text;
};
constexpr SpinPlace kSpins[] = {{{100, 467}, {78, 456, 130, 475}},
                                {{236, 467}, {214, 456, 266, 475}},
                                {{100, 499}, {78, 488, 130, 507}},
                                {{236, 499}, {214, 488, 266, 507}}};
constexpr const char* kSpinNames[] = {"Left", "Top", "Width", "Height"};

// A clip's picture of four quarters (red, blue; green, yellow) `width` x `height` as stored.
std::string Quarters(int width, int height) {
  const std::string w = std::to_string(width / 2), h = std::to_string(height / 2);
  return "color=c=red:size=" + std::to_string(width) + "x" + std::to_string(height) +
         ":rate=5:duration=6,drawbox=x=" + w + ":y=0:w=" + w + ":h=" + h + ":c=blue:t=fill,drawbox=x=0:y=" + h +
         ":w=" + w + ":h=" + h + ":c=0x00FF00:t=fill,drawbox=x=" + w + ":y=" + h + ":w=" + w + ":h=" + h +
         ":c=yellow:t=fill";
}

// The clips, in the order the library lists them and Add All puts them into the title; each
// made by ffmpeg runs (a run naming "{in}" reads the run before's output).
struct Clip {
  const char* file;
  std::vector<std::vector<std::string>> runs;
};
const std::vector<Clip>& Clips() {
  static const std::vector<Clip> clips = {
      {"1-standard.mp4", {{"-f", "lavfi", "-i", Quarters(320, 240), "-c:v", "mpeg4", "-q:v", "3"}}},
      {"2-wide.mp4", {{"-f", "lavfi", "-i", Quarters(640, 360), "-c:v", "mpeg4", "-q:v", "3"}}},
      // Stored 320 x 180, shown upright 180 x 320.
      {"3-phone.mp4",
       {{"-f", "lavfi", "-i", Quarters(320, 180), "-c:v", "mpeg4", "-q:v", "3", "-f", "mp4"},
        {"-i", "{in}", "-c", "copy", "-metadata:s:v:0", "rotate=90"}}},
      // 720 x 576 of 64:45 pixels.
      {"4-anamorphic.mp4",
       {{"-f", "lavfi", "-i", Quarters(720, 576), "-c:v", "mpeg4", "-q:v", "3", "-aspect", "16:9"}}},
  };
  return clips;
}

// A number typed into a spin: its keys, "\b" a Backspace.
struct Typed {
  Spin spin;
  std::string keys;
};
// The crop as the spins give it: left, top, width, height.
struct Crop {
  int left, top, width, height;
  int operator[](int spin) const { return spin == Left ? left : spin == Top ? top : spin == Width ? width : height; }
  bool operator<(const Crop& o) const {
    return std::tie(left, top, width, height) < std::tie(o.left, o.top, o.width, o.height);
  }
  std::string Text() const {
    return std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(width) + "x" +
           std::to_string(height);
  }
};
struct Case {
  const char* name;  // also the saved picture's
  bool keep;
  std::vector<Typed> typed;
  Crop expected;
};
// Each clip's cases. The shape's smallest frame: 21 x 16 (4:3), 28 x 16 (16:9), 16 x 28 (the
// phone's 9:16), 20 x 16 (the anamorphic clip's 720 x 576).
const std::vector<std::vector<Case>>& Cases() {
  static const std::vector<std::vector<Case>> cases = {
      {{"standard-kept-left", true, {{Left, "310"}}, {299, 0, 21, 16}},
       {"standard-left", false, {{Left, "700"}}, {304, 0, 16, 240}},
       {"standard-kept-top", true, {{Top, "300"}}, {0, 224, 21, 16}},
       {"standard-kept-width", true, {{Left, "100"}, {Width, "999"}}, {100, 0, 220, 165}}},
      {{"wide-kept-left", true, {{Left, "700"}}, {612, 0, 28, 16}},
       {"wide-kept-left-taken-back", true, {{Left, "700\b"}}, {70, 0, 570, 321}},
       {"wide-height", false, {{Left, "100"}, {Top, "300"}, {Height, "999"}}, {100, 300, 540, 60}}},
      {{"phone-kept-top", true, {{Top, "400"}}, {0, 292, 16, 28}},
       {"phone-width", false, {{Left, "100"}, {Width, "500"}}, {100, 0, 80, 320}}},
      {{"anamorphic-kept-left", true, {{Left, "710"}}, {700, 0, 20, 16}},
       {"anamorphic-kept-height", true, {{Top, "288"}, {Height, "999"}}, {0, 288, 360, 288}}},
  };
  return cases;
}

// What the crop page and the views show of a crop: the spins' texts, the box of the source
// view's frame (its dotted lines and handles are the only white there) and the preview.
struct Shown {
  std::vector<pt::Image> spins;
  Area frame;  // in the source view; right and bottom inclusive, left past right when none
  pt::Image preview;
};

bool SameColour(uint32_t a, uint32_t b) {
  for (int shift : {16, 8, 0})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 48) return false;
  return true;
}
std::string Rgb(uint32_t p) {
  return std::to_string((p >> 16) & 0xFF) + "," + std::to_string((p >> 8) & 0xFF) + "," + std::to_string(p & 0xFF);
}

std::string Describe(const Area& a) {
  return std::to_string(a.left) + "," + std::to_string(a.top) + "-" + std::to_string(a.right) + "," +
         std::to_string(a.bottom);
}

class CropUnderX : public ::testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    if (const std::string missing = Missing(GetParam()); !missing.empty())
      GTEST_SKIP() << missing << ": the crop under X is skipped";
    // A screen on which the main window has its design size beside a manager's task bar.
    m_desktop.emplace("crop-x", GetParam(), 1280, ScreenHeightFor1280x800(GetParam()));
    m_name = "crop-x" + ManagerSuffix(GetParam());
    std::vector<std::string> files;
    for (const Clip& clip : Clips()) {
      const fs::path file = Scratch() / clip.file;
      fs::path in;
      for (size_t i = 0; i < clip.runs.size(); ++i) {
        const fs::path out =
            i + 1 < clip.runs.size() ? Scratch() / ("step-" + std::to_string(i) + "-" + clip.file) : file;
        std::vector<std::string> command = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
        for (const std::string& argument : clip.runs[i]) command.push_back(argument == "{in}" ? in.string() : argument);
        command.push_back(out.string());
        ASSERT_EQ(engines::media::testing::RunProgram(command), 0) << clip.file;
        in = out;
      }
      files.push_back(file.string());
    }
    ASSERT_TRUE(m_desktop->BringUp());
    display = m_desktop->display();
    hand = &m_desktop->Hand();
    if (!hand->Usable()) GTEST_SKIP() << "the XTEST extension or libXtst is missing: the crop under X is skipped";
    ASSERT_TRUE(m_desktop->Show());
    main = m_desktop->Main();
    // The clips dropped on the library together, as a file manager drops a selection.
    std::vector<std::string> drop = {std::string(BRANTWELL_TEST_BIN_DIR) + "/xdnd-drop",
                                     "--display",
                                     m_desktop->DisplayName(),
                                     "--x",
                                     std::to_string(main.x + kLibraryDrop.x),
                                     "--y",
                                     std::to_string(main.y + kLibraryDrop.y),
                                     "--timeout",
                                     "30"};
    drop.insert(drop.end(), files.begin(), files.end());
    ASSERT_EQ(pt::RunProgram(drop), 0) << "the drop was not taken";
    ASSERT_EQ(WaitForThumbnails(m_desktop->install, 4, 120s), 4) << "the dropped clips got no thumbnails";
    WaitForStill(display, Whole());
    const pt::Image emptyStoryboard = Shot(display, OnMain(kStoryboard));
    Click(OnMain(kAddAll));
    ASSERT_TRUE(WaitForChange(display, OnMain(kStoryboard), emptyStoryboard))
        << "Add All put nothing on the storyboard";
    // Each clip's name on the storyboard, where a click selects the clip.
    WaitUntil(
        [&] {
          m_names = ClipNames();
          return m_names.size() == Clips().size();
        },
        30s);
    Save("storyboard");
    ASSERT_EQ(m_names.size(), Clips().size()) << "clips on the storyboard (" << m_name << "-storyboard.png)";
  }

  void TearDown() override { m_desktop.reset(); }

  Area Whole() const { return Area{0, 0, 1280, ScreenHeightFor1280x800(GetParam())}; }
  Point OnMain(Point p) const { return Point{main.x + p.x, main.y + p.y}; }
  Area OnMain(const Area& a) const {
    return Area{main.x + a.left, main.y + a.top, main.x + a.right, main.y + a.bottom};
  }
  Point InEditor(Point p) const { return Point{editor.x + p.x, editor.y + p.y}; }
  Area InEditor(const Area& a) const {
    return Area{editor.x + a.left, editor.y + a.top, editor.x + a.right, editor.y + a.bottom};
  }

  // The middles of the clips' names on the storyboard, left to right, on the screen: runs of
  // the row through them in grey (the cards' white and the names' text), not in the
  // storyboard's blue (its background and the cards' edges).
  std::vector<Point> ClipNames() {
    const Area row = OnMain(Area{kStoryboardLeft, kClipNamesRow, kStoryboardRight, kClipNamesRow + 1});
    const pt::Image shot = Shot(display, row);
    const auto grey = [&](int x) {
      const uint32_t p = shot.At(x, 0);
      return std::abs(static_cast<int>(p & 0xFF) - static_cast<int>((p >> 16) & 0xFF)) < 12;
    };
    std::vector<Point> names;
    for (int x = 0; x < shot.width;) {
      int end = x;
      while (end < shot.width && grey(end)) ++end;
      if (end - x >= 40) names.push_back(Point{row.left + (x + end) / 2, row.top});
      x = end + 1;
    }
    return names;
  }

  // A click at `p` on the screen, which the program sees before the next is given (a window
  // manager may hold it meanwhile).
  void Click(Point p) {
    hand->Click(p.x, p.y);
    WaitForPointerFree(display);
  }
  void ClickInEditor(Point p) { Click(InEditor(p)); }
  // The pointer off the controls (onto the editor's caption), so that none is hot and no hint
  // shows.
  void PointerOff() { hand->MoveTo(editor.x + 400, editor.y + 8); }

  // Waits until the program has handled every click and key given so far and drawn what they
  // changed: the pointer moved over the Subtitles tab makes it hot once the program has handled
  // all that came before the move, and moved off the controls makes it plain again. False when
  // the tab did not follow the pointer.
  bool AllHandled() {
    const Area tab = InEditor(kSubtitlesTabArea);
    const pt::Image plain = Shot(display, tab);
    const Point over = InEditor(kSubtitlesTab);
    hand->MoveTo(over.x, over.y);
    if (!WaitForChange(display, tab, plain, 0ms, 30s, 0)) return false;
    PointerOff();
    return Differing(WaitForPicture(display, tab, plain), plain) == 0;
  }

  // Opens the clip editor on the storyboard's clip `index` and waits until the clip has played
  // to its end (the source view's frame goes with the playing); false when it did not show.
  bool OpenEditor(size_t index) {
    Click(m_names[index]);
    WaitForStill(display, OnMain(kStoryboard), 500ms, 5s);
    Click(OnMain(kEditClip));
    const std::optional<TopWindow> placed = PlacedWindowTitled(display, "Edit Clip", 60s);
    if (!placed) return false;
    editor = *placed;
    // The frame shows while the clip plays (6 s); one not seen may have come and gone already.
    WaitUntil([&] { return FrameBox().right >= 0; }, 15s);
    return WaitUntil([&] { return FrameBox().right < 0; }, 60s);
  }

  bool CloseEditor() {
    ClickInEditor(kCancel);
    return WaitUntil([&] { return !WindowTitled(display, "Edit Clip").has_value(); }, 30s);
  }

  // The box of the white in the source view: the frame's dotted lines and its handles' borders.
  Area FrameBox() {
    const Area view = InEditor(kSourceView);
    const pt::Image shot = Shot(display, view);
    Area box{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) {
        const uint32_t p = shot.At(x, y);
        if (((p >> 16) & 0xFF) < 250 || ((p >> 8) & 0xFF) < 250 || (p & 0xFF) < 250) continue;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
      }
    return box;
  }

  // The picture's box in the source view (what is not its black bars), in the view's pixels.
  Area PictureBox() {
    const pt::Image shot = Shot(display, InEditor(kSourceView));
    Area box{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) {
        const uint32_t p = shot.At(x, y);
        if (((p >> 16) & 0xFF) < 40 && ((p >> 8) & 0xFF) < 40 && (p & 0xFF) < 40) continue;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
      }
    return box;
  }

  // The crop page's Reset, then the keep-the-shape box as `keep` says (Reset checks it).
  void ResetCrop(bool keep) {
    ClickInEditor(kResetCrop);
    if (!keep) ClickInEditor(kKeepShape);
  }

  // `keys` typed into a spin after a click and Ctrl+A, the editing ended by Tab; returns once
  // the program has handled them. (Keys given while the program still reads earlier ones may
  // reach it as a held key's repeats: SDL takes a release followed in the same millisecond by a
  // press of that key, Ctrl's of two Ctrl+A, for one.)
  void TypeInto(Spin spin, const std::string& keys) {
    ClickInEditor(kSpins[spin].click);
    hand->Tap("a", "Control_L");
    for (const char key : keys) {
      if (key == '\b')
        hand->Tap("BackSpace");
      else
        hand->Type(std::string(1, key));
    }
    hand->Tap("Tab");
    EXPECT_TRUE(AllHandled()) << "the Subtitles tab did not show the pointer over it";
  }

  // The focus on the page's tabs, away from the spins, and what the page and the views show
  // once the program has handled every key and click and the preview has taken the crop.
  Shown WhatShows(const std::string& step) {
    ClickInEditor(kCropTab);
    EXPECT_TRUE(AllHandled()) << "the Subtitles tab did not show the pointer over it";
    WaitForStill(display, InEditor(kPreview), 700ms, 10s);
    Save(step);
    Shown shown;
    for (const SpinPlace& spin : kSpins) shown.spins.push_back(Shot(display, InEditor(spin.text)));
    shown.frame = FrameBox();
    shown.preview = Shot(display, InEditor(kPreview));
    return shown;
  }

  // What the crop shows typed number by number where it fits, the aspect let go: each number is
  // the crop's. Made once a crop.
  const Shown& AsTyped(const Crop& crop, const std::string& step) {
    auto found = m_asTyped.find(crop);
    if (found != m_asTyped.end()) return found->second;
    ResetCrop(false);
    for (int spin = Left; spin <= Height; ++spin) TypeInto(static_cast<Spin>(spin), std::to_string(crop[spin]));
    return m_asTyped[crop] = WhatShows(step + "-as-typed");
  }

  void Save(const std::string& step) {
    SaveScreen(display, fs::path(BRANTWELL_TEST_BIN_DIR) / (m_name + "-" + step + ".png"));
  }
  fs::path Scratch() const { return m_desktop->install.root.path; }
  // The pictures' name: crop-x, crop-x-openbox or crop-x-fluxbox.
  const std::string& Name() const { return m_name; }

  ::Display* display = nullptr;
  pt::XServerInput* hand = nullptr;
  TopWindow main, editor;

 private:
  std::optional<ShownProgram> m_desktop;
  std::string m_name;
  std::vector<Point> m_names;
  std::map<Crop, Shown> m_asTyped;
};

// Left, top, width and height typed past the picture's edge, with the aspect kept and not, on
// clips of four shapes: once Tab ends the editing, the spins show the crop held inside the
// picture (in the kept shape, the place held back where even its smallest frame would not
// fit), and the source view's frame and the preview show that crop, as they show it typed where
// it fits. A number taken back (700, then Backspace) leaves no mark. The frame lies on the
// picture, and the preview shows the colour the frame holds, not black.
TEST_P(CropUnderX, ACropTypedPastThePicturesEdgeIsHeldInsideItAndShownAsItIs) {
  pt::Watchdog watchdog(std::chrono::seconds(900));
  for (size_t clip = 0; clip < Clips().size(); ++clip) {
    SCOPED_TRACE(Clips()[clip].file);
    ASSERT_TRUE(OpenEditor(clip)) << "the editor did not open and play the clip: "
                                  << Describe(ViewableTopWindows(display));
    const Area picture = PictureBox();
    for (const Case& c : Cases()[clip]) {
      SCOPED_TRACE(c.name);
      const Shown& expected = AsTyped(c.expected, c.name);
      ResetCrop(c.keep);
      for (const Typed& typed : c.typed) TypeInto(typed.spin, typed.keys);
      const Shown shown = WhatShows(c.name);
      for (int spin = Left; spin <= Height; ++spin)
        EXPECT_EQ(Differing(shown.spins[spin], expected.spins[spin]), 0)
            << kSpinNames[spin] << " does not show " << c.expected[spin] << " (" << Name() << "-" << c.name << ".png, -"
            << c.name << "-as-typed.png)";
      EXPECT_EQ(Describe(shown.frame), Describe(expected.frame))
          << "the source view's frame is not the one of " << c.expected.Text() << " (" << Name() << "-" << c.name
          << ".png)";
      // The frame's handles reach 3 pixels past its lines.
      EXPECT_TRUE(shown.frame.left >= picture.left - 3 && shown.frame.top >= picture.top - 3 &&
                  shown.frame.right <= picture.right + 3 && shown.frame.bottom <= picture.bottom + 3)
          << "the frame " << Describe(shown.frame) << " leaves the picture " << Describe(picture);
      const int differing = Differing(shown.preview, expected.preview);
      EXPECT_LE(differing, shown.preview.width * shown.preview.height / 100)
          << "the preview is not the one of " << c.expected.Text() << " (" << Name() << "-" << c.name << ".png)";
      // The preview's middle shows the colour of the frame's middle in the source view.
      const pt::Image source = Shot(display, InEditor(kSourceView));
      const int middleX = (shown.frame.left + shown.frame.right) / 2, middleY = (shown.frame.top + shown.frame.bottom) / 2;
      if (middleX < 0 || middleY < 0 || middleX >= source.width || middleY >= source.height ||
          shown.preview.pixels.empty()) {
        ADD_FAILURE() << "no frame in the source view or no preview (" << Name() << "-" << c.name << ".png)";
        continue;
      }
      const uint32_t held = source.At(middleX, middleY);
      const uint32_t previewed = shown.preview.At(shown.preview.width / 2, shown.preview.height / 2);
      EXPECT_TRUE(SameColour(held, previewed)) << "the preview's middle is " << Rgb(previewed) << ", the frame holds "
                                               << Rgb(held) << " (" << Name() << "-" << c.name << ".png)";
    }
    ASSERT_TRUE(CloseEditor()) << "Cancel did not close the editor";
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, CropUnderX, EveryDesktop(), ManagerName);

}  // namespace
