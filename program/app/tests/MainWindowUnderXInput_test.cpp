// The main window through a real X server with real X input: each test starts this test
// program again under an Xvfb of its own, with the sdl display, and there the real start-up
// shows the main window while the X server's own pointer and keyboard (XTEST) act as the user:
// the first frame on a 1024 x 700 screen against one forced to repaint fully, with its maximise
// box in the disabled look and a click on it changing nothing, a library source
// played from a double click and its picture taken full screen by another, a number typed into
// a spin edit, the clip editor's trim set by typing and by its trim page's buttons, the tip of a
// transition the pointer rests on, and the menu text's colour chosen through "More Colors..." in
// the program's colour dialog.

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/display/Display.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/ChildProcesses.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Processes.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "platform/testing/XServerInput.h"
#include "platform/user/WinUser.h"
#include "program/app/tests/LibrarySource.h"
#include "program/app/dialogs/ColorDialogForm.h"
#include "program/app/dialogs/ColorDialogParts.h"
#include "program/app/tests/PlayerTestSupport.h"
#include "program/controls/FSPhotoView.h"
#include "program/engine/Menu.h"
#include "program/engine/MediaPlayer.h"
#include "program/fc/FcColorEdit.h"
#include "program/fc/FcColorPicker.h"
#include "program/fc/FcPopup.h"
#include "program/job/VideoEditForm.h"
#include "vcl/Application.h"
#include "vcl/HintWindow.h"
#include "vcl/Screen.h"

namespace {

namespace fs = std::filesystem;
namespace pt = platform::testing;

constexpr char kChildVariable[] = "BRANTWELL_X_INPUT_CHILD";

// Runs the child test `name` under an Xvfb of `screen`.
void RunUnderX(const std::string& name, const std::string& screen = "1024x700x24") {
  pt::Watchdog watchdog(std::chrono::seconds(280));
  if (!pt::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is missing: the checks under X are skipped";
  pt::ScopedXvfb server(screen);
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not come up";
  if (!pt::XServerInput(server.Display()).Usable())
    GTEST_SKIP() << "the XTEST extension or libXtst is missing: the checks under X are skipped";
  EXPECT_TRUE(pt::RunChildTests("MainWindowUnderXInputChild." + name,
                                {"DISPLAY=" + server.Display(), std::string(kChildVariable) + "=1", "BRANTWELL_AUDIO=null"}));
}

// The main window on the sdl display of the test's X server; the steps run once it shows.
class MainWindowUnderXInputChild : public player_test::PlayerWindowTest {
 protected:
  void SetUp() override {
    if (!getenv(kChildVariable)) GTEST_SKIP() << "runs under X only, started by MainWindowUnderXInput";
    PlayerWindowTest::SetUp();
    m_env.emplace_back(std::make_unique<app_test::ScopedEnv>("BRANTWELL_DISPLAY", "sdl"));
    std::string error;
    ASSERT_TRUE(platform::display::StartDisplay(platform::display::Backend::Sdl, &error)) << error;
    ASSERT_TRUE(m_x.Usable()) << "no XTEST on " << getenv("DISPLAY");
  }
  void TearDown() override {
    if (!getenv(kChildVariable)) return;
    platform::display::StopDisplay();
    PlayerWindowTest::TearDown();
  }

  // Handles the program's messages through the application, as its loop does (its message
  // hook sees the keys), until `done` or `ms` have passed; whether `done` came.
  static bool RunUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Application->ProcessMessages();
      usleep(2000);
    }
    return true;
  }
  // The window's pictures reach the X server and its events come back.
  static void Settle(int ms = 300) { RunUntil([] { return false; }, ms); }

  static POINT CentreOf(TControl* control) {
    const TPoint centre = control->ClientToScreen(TPoint(control->Width() / 2, control->Height() / 2));
    return POINT{centre.X, centre.Y};
  }

  // Clicks the middle of `control` with the X server's pointer.
  void ClickOn(TControl* control) {
    const POINT centre = CentreOf(control);
    m_x.Click(centre.x, centre.y);
  }

  pt::XServerInput m_x;
};

// A user's steps, each waiting for the state it needs and then acting, run from a timer: they
// go on inside whatever loop the program runs meanwhile (a drop-down's, a modal dialog's), as
// a user's hand does not wait for a function to return.
class Steps {
 public:
  void Add(std::string what, std::function<bool()> ready, std::function<void()> act) {
    m_steps.push_back({std::move(what), std::move(ready), std::move(act)});
  }
  // Runs the steps until all are done or `ms` have passed: empty, or the step that did not come.
  // At the deadline `giveUp` runs from the timer too, to end the loop that waits for a step.
  std::string Run(int ms, std::function<void()> giveUp) {
    s_running = this;
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    m_giveUp = std::move(giveUp);
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, &Steps::Tick);
    while (m_next < m_steps.size() && !m_gaveUp) {
      Application->ProcessMessages();
      usleep(2000);
    }
    KillTimer(nullptr, timer);
    s_running = nullptr;
    return m_next < m_steps.size() ? m_steps[m_next].what : std::string();
  }

 private:
  static void Tick(HWND, UINT, UINT_PTR, DWORD) {
    Steps* steps = s_running;
    if (!steps || steps->m_acting || steps->m_next >= steps->m_steps.size()) return;
    steps->m_acting = true;
    Step& step = steps->m_steps[steps->m_next];
    if (std::chrono::steady_clock::now() > steps->m_deadline) {
      if (!steps->m_gaveUp && steps->m_giveUp) steps->m_giveUp();
      steps->m_gaveUp = true;
    } else if (step.ready()) {
      std::fprintf(stderr, "step: %s\n", step.what.c_str());
      if (step.act) step.act();
      ++steps->m_next;
    }
    steps->m_acting = false;
  }
  struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  std::vector<Step> m_steps;
  size_t m_next = 0;
  bool m_acting = false, m_gaveUp = false;
  std::chrono::steady_clock::time_point m_deadline;
  std::function<void()> m_giveUp;
  static inline Steps* s_running = nullptr;
};

bool ShowsOnScreen(TWinControl* control) {
  return control && control->HandleAllocated() && IsWindowVisible(control->Handle());
}

// A colour of the program (0x00BBGGRR) as the X screen shows it (0xRRGGBB).
uint32_t OnScreen(COLORREF colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// ---- the first frame -------------------------------------------------------------------------

TEST(MainWindowUnderXInput, TheFirstFrameOnTheSmallestScreenIsWhole) { RunUnderX("TheFirstFrameOnTheSmallestScreenIsWhole"); }

TEST_F(MainWindowUnderXInputChild, TheFirstFrameOnTheSmallestScreenIsWhole) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              EXPECT_EQ(form->Width(), 1024);
              EXPECT_EQ(form->Height(), 700);
              Settle(1000);
              const pt::Image first = m_x.Screen();
              // Everything painted again, as a message box over the window once made it.
              RedrawWindow(form->Handle(), nullptr, nullptr,
                           RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
              Settle(1000);
              const pt::Image full = m_x.Screen();
              pt::SavePng(first, BRANTWELL_TEST_BIN_DIR "/main-window-x-first-frame.png");
              pt::SavePng(full, BRANTWELL_TEST_BIN_DIR "/main-window-x-repainted.png");
              ASSERT_EQ(first.width, 1024);
              const pt::Comparison same = pt::CompareImages(full, first, 8);
              EXPECT_TRUE(same.same) << same.message;

              // The maximise box does nothing here (the window keeps its fitted size): it shows
              // the skin's disabled look, lighter than the minimise box beside it, and a click
              // with the X server's pointer changes nothing.
              auto darkest = [&](const pt::Image& screen, TCaptionButton* button) {
                const TRect r = button->BoundsRect();
                int least = 3 * 255;
                for (int y = r.Top; y < r.Bottom; ++y) {
                  for (int x = r.Left; x < r.Right; ++x) {
                    const uint32_t p = screen.At(form->Left() + x, form->Top() + y);
                    least = std::min<int>(least, static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)));
                  }
                }
                return least;
              };
              ASSERT_TRUE(form->MaxButton()->Visible());
              EXPECT_FALSE(form->MaxButton()->Enabled());
              EXPECT_GT(darkest(full, form->MaxButton()), darkest(full, form->MinButton()) + 150)
                  << "the maximise box looks as active as the minimise box";
              const TRect box = form->MaxButton()->BoundsRect();
              m_x.Click(form->Left() + (box.Left + box.Right) / 2, form->Top() + (box.Top + box.Bottom) / 2);
              Settle(1000);
              EXPECT_FALSE(IsZoomed(form->Handle()));
              EXPECT_EQ(form->Width(), 1024);
              EXPECT_EQ(form->Height(), 700);
              const pt::Image clicked = m_x.Screen();
              pt::SavePng(clicked, BRANTWELL_TEST_BIN_DIR "/main-window-x-maximise-clicked.png");
              const pt::Comparison unchanged = pt::CompareImages(clicked, full, 8);
              EXPECT_TRUE(unchanged.same) << "a click on the maximise box changed the screen: " << unchanged.message;
            }),
            0);
}

// ---- the player ------------------------------------------------------------------------------

TEST(MainWindowUnderXInput, ALibrarySourcesPictureGoesFullScreenOnADoubleClick) {
  RunUnderX("ALibrarySourcesPictureGoesFullScreenOnADoubleClick");
}

TEST_F(MainWindowUnderXInputChild, ALibrarySourcesPictureGoesFullScreenOnADoubleClick) {
  const fs::path clip = m_root / "red clip.mp4";
  ASSERT_TRUE(player_test::MakeColourClip(clip, "red", 3.0));
  ASSERT_EQ(Run([&](TMainForm* form) {
              app_test::AddToLibrary(form, clip.string());
              form->ShowSourceView(true);
              form->pnlStart->SetVisible(false);
              Settle();
              TFSListItem* item = form->pvTessaly->PhotoItems()->GetItem(0);
              const TRect icon = item->DisplayRect(drIcon);
              POINT onItem{(icon.Left + icon.Right) / 2, (icon.Top + icon.Bottom) / 2};
              ClientToScreen(form->pvTessaly->Handle(), &onItem);
              m_x.DoubleClick(onItem.x, onItem.y);
              ASSERT_TRUE(RunUntil([form] { return form->PlayState() == 1; }, 10000)) << "the source did not play";
              Settle(500);
              const POINT picture = CentreOf(form->pnlVideoPlayer);
              m_x.DoubleClick(picture.x, picture.y);
              EXPECT_TRUE(RunUntil([form] { return form->FullScreen(); }, 5000)) << "no full screen";
              Settle(300);
              m_x.Tap("Escape");
              EXPECT_TRUE(RunUntil([form] { return !form->FullScreen(); }, 5000)) << "Escape did not come back";
              form->acStopExecute(form);
            }),
            0);
}

// ---- typing numbers --------------------------------------------------------------------------

TEST(MainWindowUnderXInput, ANumberTypedIntoASpinEditStaysUntilTheEditingEnds) {
  RunUnderX("ANumberTypedIntoASpinEditStaysUntilTheEditingEnds");
}

TEST_F(MainWindowUnderXInputChild, ANumberTypedIntoASpinEditStaysUntilTheEditingEnds) {
  const fs::path clip = m_root / "blue.mp4";
  ASSERT_TRUE(player_test::MakeColourClip(clip, "blue", 2.0));
  ASSERT_EQ(Run([&](TMainForm* form) {
              player_test::AddFileClip(form, clip, 2.0);
              form->acBurnerExecute(form->btnBurn);
              ASSERT_EQ(form->Page(), kPageBurn);
              Settle();
              TFSSpinEdit* copies = form->SEdtBurnTime;
              struct Case {
                const char* typed;
                const char* end;  // the key that ends the editing
                const char* after;
              };
              for (const Case& c : {Case{"320", "Return", "100"}, Case{"007", "Tab", "7"}}) {
                SCOPED_TRACE(c.typed);
                ClickOn(copies);
                ASSERT_TRUE(RunUntil([copies] { return copies->Focused(); }, 5000));
                m_x.Tap("End");
                for (int i = 0; i < 3; ++i) m_x.Tap("BackSpace");
                m_x.Type(c.typed);
                EXPECT_TRUE(RunUntil([&] { return copies->Text() == c.typed; }, 5000)) << copies->Text();
                Settle(100);
                EXPECT_EQ(copies->Text(), c.typed) << "changed while typing";
                m_x.Tap(c.end);
                EXPECT_TRUE(RunUntil([&] { return copies->Text() == c.after; }, 5000))
                    << copies->Text() << (copies->Focused() ? " (still focused)" : "");
              }
            }),
            0);
}

// ---- the clip editor's trim ------------------------------------------------------------------

TEST(MainWindowUnderXInput, TheTrimIsSetByTypingAndByTheTrimPagesButtons) {
  RunUnderX("TheTrimIsSetByTypingAndByTheTrimPagesButtons");
}

TEST_F(MainWindowUnderXInputChild, TheTrimIsSetByTypingAndByTheTrimPagesButtons) {
  const fs::path clipFile = m_root / "green.mp4";
  ASSERT_TRUE(player_test::MakeColourClip(clipFile, "green", 6.0));
  static std::function<void(TVideoEditForm&)> s_steps;
  static TVideoEditForm* s_editor = nullptr;
  double trimStart = -1, trimEnd = -1;
  s_steps = [&](TVideoEditForm& editor) {
    editor.PgControl->SetActivePage(editor.TabTrim);
    TMediaPlayer* player = editor.Player();
    editor.btnPlayClick(editor.btnPlay);  // pause, as the user does before choosing a place
    RunUntil([player] { return player->State() == psPaused; }, 5000);
    Settle();
    // The end typed into its edit and taken with Enter.
    ClickOn(editor.meCutEnd);
    RunUntil([&] { return editor.meCutEnd->Focused(); }, 5000);
    m_x.Tap("Home");
    m_x.Type("000004");
    m_x.Tap("Return");
    RunUntil([&] { return editor.TrimEnd() == 4.0; }, 5000);
    trimEnd = editor.TrimEnd();
    // The trim page's "Start here" takes the seek position.
    editor.vtbPlayer->SetPosition(2);
    Settle(100);
    ClickOn(editor.btnSetCutStart);
    RunUntil([&] { return editor.TrimStart() == 2.0; }, 5000);
    trimStart = editor.TrimStart();
    editor.btnOkClick(editor.btnOk);
  };
  TVideoEditForm::OnShown = [](TVideoEditForm& form) {
    s_editor = &form;
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
      if (!s_editor || !s_editor->Playing()) return;
      KillTimer(nullptr, id);
      TVideoEditForm* editor = s_editor;
      s_editor = nullptr;
      s_steps(*editor);
    });
  };
  ASSERT_EQ(Run([&](TMainForm* form) {
              const EngineHandle made = form->MakeClipForFile(platform::Utf8ToUtf16(clipFile.string()));
              ASSERT_NE(made, 0u);
              const EngineHandle track = TDGetTrack(form->GetCurrentTimelineDoc(), kTimelineVideoTrack, 0);
              TTInsertClipIndex(track, made, -1);
              TCRelease(made);
              const EngineHandle clip = TTGetClip(track, 0);
              form->TimelineElementSelected(clip);
              form->btnClipEditClick(form->btnClipEdit);
              EXPECT_DOUBLE_EQ(TCGetPhysicalBegin(clip), 2.0);
              EXPECT_DOUBLE_EQ(TCGetLength(clip), 2.0);
            }),
            0);
  TVideoEditForm::OnShown = nullptr;
  s_steps = nullptr;
  EXPECT_EQ(trimEnd, 4.0) << "the typed end";
  EXPECT_EQ(trimStart, 2.0) << "Start here";
}

// ---- tips ------------------------------------------------------------------------------------

TEST(MainWindowUnderXInput, ThePointerRestingOnATransitionShowsItsNameWhole) {
  RunUnderX("ThePointerRestingOnATransitionShowsItsNameWhole");
}

// The effect page's transitions are a photo view whose info tip (OnInfoTip) is the item's
// name: resting on one item shows its name, moving on to another shows that one's.
TEST_F(MainWindowUnderXInputChild, ThePointerRestingOnATransitionShowsItsNameWhole) {
  ASSERT_EQ(Run([&](TMainForm* form) {
              form->acEffectExecute(form->btnEffect);
              Settle();
              TFSPhotoList* items = form->PVEffect->PhotoItems();
              auto itemOf = [items](const std::string& id) -> TFSListItem* {
                for (int i = 0; i < items->Count(); ++i)
                  if (TMainForm::TransitionIdOf(items->GetItem(i)) == id) return items->GetItem(i);
                return nullptr;
              };
              TFSListItem* item = itemOf("FadeThroughBlack");
              TFSListItem* next = itemOf("WipeFromLeft");
              ASSERT_NE(item, nullptr);
              ASSERT_NE(next, nullptr);
              item->MakeVisible(false);
              Settle();
              auto labelOf = [form](TFSListItem* of) {
                const TRect label = of->DisplayRect(drLabel);
                return form->PVEffect->ClientToScreen(
                    TPoint((label.Left + label.Right) / 2, (label.Top + label.Bottom) / 2));
              };
              const TPoint onLabel = labelOf(item);
              auto tip = [] {
                THintWindow* hint = Application->HintWindow();
                return ShowsOnScreen(hint) ? hint : nullptr;
              };
              auto tipSays = [&](const AnsiString& text) { return tip() && tip()->Caption() == text; };
              ASSERT_EQ(tip(), nullptr);
              // Onto the list, then to rest on the item's name.
              m_x.MoveTo(onLabel.X - 30, onLabel.Y);
              m_x.MoveTo(onLabel.X, onLabel.Y);
              ASSERT_TRUE(RunUntil([&] { return tip() != nullptr; }, 10000)) << "no tip showed";
              EXPECT_EQ(tip()->Caption(), "Fade Through Black");
              // The tip on the X screen is what it painted, next to the item.
              Settle(300);
              RECT shown{};
              GetWindowRect(tip()->Handle(), &shown);
              const pt::Image painted = pt::ReadWindow(tip()->Handle(), true);
              const pt::Image onScreen =
                  m_x.Screen({shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top});
              const pt::Comparison same = pt::CompareImages(painted, onScreen, 8);
              EXPECT_TRUE(same.same) << same.message;
              EXPECT_LT(std::abs(shown.top - onLabel.Y), 80) << "the tip shows by the pointer";
              RECT list{};
              GetWindowRect(form->PVEffect->Handle(), &list);
              pt::SavePng(m_x.Screen({list.left, list.top, list.right - list.left, list.bottom - list.top + 60}),
                          BRANTWELL_TEST_BIN_DIR "/main-window-x-transition-tip.png");
              // On to the next item: its own name, not the first one's.
              const TPoint onNext = labelOf(next);
              m_x.MoveTo(onNext.X, onNext.Y);
              EXPECT_TRUE(RunUntil([&] { return tipSays("Wipe From Left"); }, 10000))
                  << "the tip says " << (tip() ? tip()->Caption().c_str() : "nothing");
              // The pointer leaving the list takes the tip away.
              const POINT away = CentreOf(form->lblSlideInfo);
              m_x.MoveTo(away.x, away.y);
              EXPECT_TRUE(RunUntil([&] { return tip() == nullptr; }, 10000)) << "the tip stayed";
            }),
            0);
}

// ---- More Colors... --------------------------------------------------------------------------

TEST(MainWindowUnderXInput, MoreColorsChoosesTheMenuTextsColourInTheProgramsDialog) {
  RunUnderX("MoreColorsChoosesTheMenuTextsColourInTheProgramsDialog");
}

// The menu page's text colour: its drop-down's "More Colors..." opens the program's colour
// dialog, a basic colour clicked there and OK make it the edit's colour, the text's colour and
// the drop-down's custom swatch the next time it opens; Esc then closes it changing nothing.
TEST_F(MainWindowUnderXInputChild, MoreColorsChoosesTheMenuTextsColourInTheProgramsDialog) {
  const fs::path clip = m_root / "grey.mp4";
  ASSERT_TRUE(player_test::MakeColourClip(clip, "gray", 2.0));
  ASSERT_EQ(Run([&](TMainForm* form) {
              player_test::AddFileClip(form, clip, 2.0);
              form->acMenuExecute(form->btnMenu);
              Settle();
              form->btnAddtextClick(form->btnAddtext);
              Settle();
              TFcColorEdit* edit = form->ceFontColor;
              ASSERT_TRUE(ShowsOnScreen(edit)) << "the text editor's colour edit does not show";
              const TColor before = edit->SelectedColor();
              auto picker = [edit]() -> TFcColorPicker* {
                TFcColorPicker* open = edit->DropDownPicker();
                return open && open->Parent() && ShowsOnScreen(open->Parent()) ? open : nullptr;
              };
              auto dialog = []() -> TColorDialogForm* {
                for (int i = 0; i < Screen->FormCount(); ++i)
                  if (auto* shown = dynamic_cast<TColorDialogForm*>(Screen->Forms(i)); ShowsOnScreen(shown)) return shown;
                return nullptr;
              };
              auto click = [this](TControl* control, const TRect& area) {
                const TPoint at =
                    control->ClientToScreen(TPoint((area.Left + area.Right) / 2, (area.Top + area.Bottom) / 2));
                m_x.Click(at.X, at.Y);
              };
              auto screenPixel = [this](TControl* control, const TRect& area) {
                const TPoint at =
                    control->ClientToScreen(TPoint((area.Left + area.Right) / 2, (area.Top + area.Bottom) / 2));
                const pt::Image pixel = m_x.Screen({at.X, at.Y, 1, 1});
                return pixel.pixels.empty() ? 0u : pixel.pixels[0] & 0xFFFFFF;
              };
              COLORREF chosen = 0;
              TColor customShown = clNone;
              uint32_t swatchOnScreen = 0;
              Steps steps;
              steps.Add("the colour edit", [] { return true; }, [&] { ClickOn(edit); });
              steps.Add("the drop-down", [&] { return picker() != nullptr; },
                        [&] { click(picker(), picker()->CellRect(FcCellMoreColors)); });
              steps.Add("the colour dialog", [&] { return dialog() != nullptr; }, [&] {
                // The basic colour in the second row, sixth column.
                TColorSwatchGrid* basic = dialog()->BasicGrid();
                chosen = basic->ColorAt(13);
                click(basic, basic->CellRect(13));
              });
              steps.Add("the basic colour chosen", [&] { return dialog() && dialog()->CurrentColor() == chosen; }, [&] {
                RECT r{};
                GetWindowRect(dialog()->Handle(), &r);
                pt::SavePng(m_x.Screen({r.left, r.top, r.right - r.left, r.bottom - r.top}),
                            BRANTWELL_TEST_BIN_DIR "/main-window-x-colour-dialog.png");
                click(dialog()->OkButton(), dialog()->OkButton()->ClientRect());
              });
              steps.Add("the colour taken", [&] { return !dialog() && !picker() && edit->SelectedColor() == TColor(chosen); },
                        [&] { ClickOn(edit); });
              // Read once the drop-down is on the screen: its custom swatch drawn, no longer the
              // blank of a window not yet presented.
              steps.Add(
                  "the drop-down again",
                  [&] {
                    return picker() != nullptr && screenPixel(picker(), picker()->CellRect(FcCellCustom)) != 0xFFFFFF;
                  },
                  [&] {
                    customShown = picker()->CustomColor();
                    swatchOnScreen = screenPixel(picker(), picker()->CellRect(FcCellCustom));
                    RECT r{}, field{};
                    GetWindowRect(picker()->Parent()->Handle(), &r);
                    GetWindowRect(edit->Handle(), &field);
                    r.left = std::min(r.left, field.left);
                    r.top = std::min(r.top, field.top);
                    pt::SavePng(m_x.Screen({r.left, r.top, r.right - r.left, r.bottom - r.top}),
                                BRANTWELL_TEST_BIN_DIR "/main-window-x-colour-custom-swatch.png");
                    m_x.Tap("Escape");
                  });
              steps.Add("the drop-down closed", [&] { return !picker(); }, [] {});
              const std::string missing = steps.Run(30000, [&] {
                pt::SavePng(m_x.Screen(), BRANTWELL_TEST_BIN_DIR "/main-window-x-colour-gave-up.png");
                if (TColorDialogForm* open = dialog()) open->SetModalResult(mrCancel);
                if (TFcColorPicker* open = picker()) PostMessageW(open->Parent()->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
              });
              ASSERT_EQ(missing, "") << "did not come: " << missing;
              EXPECT_NE(TColor(chosen), before);
              EXPECT_EQ(edit->SelectedColor(), TColor(chosen)) << "Esc changed the colour";
              EXPECT_EQ(form->MenuModel()->GetCurrentTextItem().Color, chosen) << "the text's colour";
              EXPECT_EQ(customShown, TColor(chosen)) << "the custom swatch";
              EXPECT_EQ(swatchOnScreen, OnScreen(chosen)) << "the custom swatch on the screen";
              // The edit shows the colour once it has been presented again.
              RunUntil([&] { return screenPixel(edit, edit->ClientRect()) == OnScreen(chosen); }, 10000);
              EXPECT_EQ(screenPixel(edit, edit->ClientRect()), OnScreen(chosen)) << "the edit on the screen";
            }),
            0);
}

}  // namespace
