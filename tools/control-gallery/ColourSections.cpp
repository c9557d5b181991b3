// The Fc set's colour controls: the colour edit's drop-down open with a hot cell and its
// hint, a picker with every optional row, the colour dialog opened full, every frame style,
// the ten gradients and the drop arrows. The colour edit's own looks are in
// ColourEditSections.cpp.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/kernel/ProgramFolder.h"
#include "platform/testing/Synthetic.h"
#include "program/core/FSXMLPersistent.h"
#include "program/app/dialogs/ColorDialogForm.h"
#include "program/app/dialogs/ColorDialogParts.h"
#include "program/controls/FSButton.h"
#include "program/fc/FcBorder.h"
#include "program/fc/FcColorEdit.h"
#include "program/fc/FcColorPicker.h"
#include "program/fc/FcModule.h"
#include "program/fc/FcPopup.h"
#include "tools/control-gallery/Gallery.h"
#include "vcl/Application.h"
#include "vcl/HintWindow.h"
#include "vcl/Screen.h"

namespace {

namespace testing = platform::testing;
namespace fs = std::filesystem;

const GalleryModuleRegistration kFc([] {
  RegisterFcClasses();
  InstallColorDialogPresenter();
}, [] { platform::comdlg::SetColorDialogPresenter(nullptr); });

}  // namespace

namespace {

// What the main window's form file says of its colour edit is read into this stand-in for the
// window.
class TMainWindowColourHost : public TWinControl {
  BRANTWELL_CLASS(TMainWindowColourHost, TWinControl)

 public:
  using TWinControl::TWinControl;
  static void DescribeClass(TClassBuilder<TMainWindowColourHost>& c) {
    c.Field("ceFontColor", &TMainWindowColourHost::ceFontColor);
  }
  TFcColorEdit* ceFontColor = nullptr;
};

// The element of the main window's colour edit in its form file, without its events (the
// window's handlers are not here).
std::string MainWindowColourEditElement() {
  const std::string path = platform::ProgramFolder() + "/xforms/TMainForm.xfm";
  std::ifstream in(path);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const size_t start = text.find("<TFcColorEdit Name=\"ceFontColor\"");
  if (start == std::string::npos) throw Exception("The main window's form file " + path + " has no colour edit");
  const size_t end = text.find("/>", start);
  std::string element = text.substr(start, end + 2 - start);
  for (size_t on = element.find(" On"); on != std::string::npos; on = element.find(" On")) {
    const size_t close = element.find('"', element.find('"', on) + 1);
    element.erase(on, close + 1 - on);
  }
  return element;
}

}  // namespace

// The main window's colour edit with the settings its form file gives it, read from that file
// by the form reader.
TFcColorEdit* MakeGalleryColourEdit(TComponent* owner, TWinControl* parent) {
  static int made = 0;
  const fs::path file = fs::temp_directory_path() /
                        ("control-gallery-colour-edit-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + ".xfm");
  {
    std::ofstream out(file);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xform>\n<TMainWindowColourHost Name=\"MainWindowColours"
        << made << "\">\n" << MainWindowColourEditElement() << "\n</TMainWindowColourHost>\n</xform>\n";
  }
  auto* host = new TMainWindowColourHost(owner);
  bool read = false;
  try {
    read = ReadXMLFormFile(file.string(), host);
  } catch (...) {
    fs::remove(file);
    throw;
  }
  fs::remove(file);
  if (!read || !host->ceFontColor) throw Exception("The main window's colour edit could not be read");
  TFcColorEdit* edit = host->ceFontColor;
  edit->SetParent(parent);
  return edit;
}

namespace {


// Runs `step` from inside the next nested loop (a drop-down's, a modal form's).
void WhenLooping(std::function<void()> step) {
  static std::function<void()> pending;
  static const TWindowHook hook = [](TMessage& m) {
    if (m.Msg != WM_APP + 0x31) return false;
    auto run = std::move(pending);
    pending = nullptr;
    if (run) run();
    return true;
  };
  pending = std::move(step);
  Application->HookMainWindow(&hook);
  PostMessageA(Application->Handle(), WM_APP + 0x31, 0, 0);
}

const GallerySectionRegistration kDropDown("colours", "Colour drop-down", [](GallerySection& s) {
  // Far enough from the left that the drop-down, wider than the edit, stays over the form.
  TFcColorEdit* edit = s.Add(MakeGalleryColourEdit(s.Owner(), s.Host()), 60, 8, 120, 22);
  s.Settle(50);
  WhenLooping([&s, edit] {
    TFcColorPicker* picker = edit->DropDownPicker();
    if (!picker) return;
    // The hot cell: the fourth of the second row, with its hint.
    const TRect cell = picker->CellRect(11);
    const TPoint at = picker->ClientToScreen(TPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    testing::MouseMove(POINT{at.X, at.Y});
    s.Settle(1200);
    RECT popup{};
    HWND dropDown = picker->Parent() ? picker->Parent()->Handle() : nullptr;
    GetWindowRect(dropDown, &popup);
    RECT field{};
    GetWindowRect(edit->Handle(), &field);
    HWND hint = picker->HintWindow() && picker->HintWindow()->HandleAllocated() ? picker->HintWindow()->Handle() : nullptr;
    RECT hintRect{popup.left, popup.top, popup.right, popup.bottom};
    if (hint) GetWindowRect(hint, &hintRect);
    // The drop-down lines up with the edit's right edge and may reach further left than it:
    // the picture takes in the edit, the drop-down and the hint whole.
    RECT area{std::min({field.left, popup.left, hintRect.left}) - 8, field.top - 8,
              std::max({field.right, popup.right, hintRect.right}) + 8,
              std::max(popup.bottom, hintRect.bottom) + 8};
    s.AddShot("open, a hot cell and its hint", GalleryScreenArea(area, {s.Form()->Handle(), dropDown, hint}));
    testing::KeyPress(VK_ESCAPE);
  });
  edit->DropDown();
  s.Settle(100);
}, 110);

const GallerySectionRegistration kPicker("colours", "Colour picker, every row", [](GallerySection& s) {
  auto* picker = new TFcColorPicker(s.Owner());
  picker->SetShowNoColor(true);
  picker->SetShowDefaultColor(true);
  picker->SetShowCustomColor(true);
  picker->SetShowSystemColors(true);
  picker->SetNoColorCaption("None");
  picker->SetDefaultColorCaption("Default");
  picker->SetCustomColorCaption("More Colors...");
  picker->SetSelectedColor(clBtnFace);
  s.Add(picker, 8, 8, 0, 0);
  s.Capture("a selected system colour", picker);
}, 120);

// Runs `step` with the first visible window of class C, from inside whichever nested loop
// shows it (looked for on a timer, which waits behind the input that opens the window).
template <class C> void WhenShown(std::function<void(C*)> step) {
  constexpr UINT_PTR kTimer = 0x4753;
  static std::function<bool()> poll;
  static const TWindowHook hook = [](TMessage& m) {
    if (m.Msg != WM_TIMER || m.WParam != kTimer) return false;
    if (!poll || poll()) KillTimer(Application->Handle(), kTimer);
    return true;
  };
  poll = [step = std::move(step)]() {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (auto* form = dynamic_cast<C*>(Screen->Forms(i)); form && form->Visible() && form->HandleAllocated()) {
        KillTimer(Application->Handle(), kTimer);
        auto run = std::move(poll);
        poll = nullptr;
        step(form);
        return true;
      }
    return false;
  };
  Application->HookMainWindow(&hook);
  SetTimer(Application->Handle(), kTimer, 20, nullptr);
}

TPoint ScreenCentre(TControl* control, const TRect& r) {
  return control->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
}

// The whole path of "More Colors...": the drop-down's button opens the program's colour
// dialog, a colour chosen there and confirmed becomes the edit's colour and its custom swatch.
const GallerySectionRegistration kDialog("colours", "More Colors...: the colour dialog", [](GallerySection& s) {
  TFcColorEdit* edit = s.Add(MakeGalleryColourEdit(s.Owner(), s.Host()), 60, 8, 120, 22);
  s.Settle(50);
  WhenLooping([&s, edit] {
    TFcColorPicker* picker = edit->DropDownPicker();
    if (!picker) return;
    const TPoint more = ScreenCentre(picker, picker->CellRect(FcCellMoreColors));
    WhenShown<TColorDialogForm>([&s, more](TColorDialogForm* dialog) {
      // The button comes up once the dialog is there, as a hand lets go: the dialog has it.
      testing::MouseUp(POINT{more.X, more.Y});
      s.Settle(100);
      // The basic colour in the second row, sixth column.
      TColorSwatchGrid* basic = dialog->BasicGrid();
      const TPoint cell = ScreenCentre(basic, basic->CellRect(13));
      testing::MouseMove(POINT{cell.X, cell.Y});
      testing::Click(POINT{cell.X, cell.Y});
      s.Settle(100);
      RECT r{};
      GetWindowRect(dialog->Handle(), &r);
      s.AddShot("opened by More Colors..., a basic colour chosen", GalleryScreenArea(r, {dialog->Handle()}));
      const TPoint ok = ScreenCentre(dialog->OkButton(), dialog->OkButton()->ClientRect());
      testing::MouseMove(POINT{ok.X, ok.Y});
      testing::Click(POINT{ok.X, ok.Y});
    });
    testing::MouseMove(POINT{more.X, more.Y});
    testing::MouseDown(POINT{more.X, more.Y});
  });
  edit->DropDown();
  s.Settle(100);
  s.Leave();
  s.Capture("the colour taken", edit, 6);
  // Opened again: the custom swatch holds the colour.
  WhenLooping([&s, edit] {
    TFcColorPicker* picker = edit->DropDownPicker();
    if (!picker) return;
    s.Settle(100);
    RECT popup{}, field{};
    GetWindowRect(picker->Parent()->Handle(), &popup);
    GetWindowRect(edit->Handle(), &field);
    const RECT area{std::min(field.left, popup.left) - 8, field.top - 8, std::max(field.right, popup.right) + 8,
                    popup.bottom + 8};
    s.AddShot("opened again: the custom swatch", GalleryScreenArea(area, {s.Form()->Handle(), picker->Parent()->Handle()}));
    testing::KeyPress(VK_ESCAPE);
  });
  edit->DropDown();
  s.Settle(100);
}, 130);

// Paints one frame style, gradient or arrow (whatever `paint` draws) on a small surface.
class TSampleControl : public TGraphicControl {
  BRANTWELL_CLASS(TSampleControl, TGraphicControl)
 public:
  TSampleControl(TComponent* owner, std::function<void(TCanvas*, const TRect&)> paint)
      : TGraphicControl(owner), m_paint(std::move(paint)) {}

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clBtnFace);
    Canvas()->FillRect(ClientRect());
    m_paint(Canvas(), ClientRect());
  }

 private:
  std::function<void(TCanvas*, const TRect&)> m_paint;
};

const char* const kStyleNames[] = {"fsNone",   "fsFlat",   "fsGroove", "fsBump",   "fsLowered",  "fsButtonDown",
                                   "fsRaised", "fsButtonUp", "fsStatus", "fsPopup", "fsFlatBold", "fsFlatRounded"};

const GallerySectionRegistration kFrames("colours", "Frame styles", [](GallerySection& s) {
  for (int style = fsNone; style <= fsFlatRounded; ++style) {
    auto* sample = s.Add(new TSampleControl(s.Owner(), [style](TCanvas* c, const TRect& r) {
      TFrameSet f;
      f.Outer = static_cast<TFrameStyleEx>(style);
      f.FlatColorAdjustment = 0;
      DrawFrameSet(c, r, f);
    }), 8 + (style % 6) * 86, 8 + (style / 6) * 40, 70, 28);
    s.Capture(kStyleNames[style], sample);
  }
  for (int style = fsNone; style <= fsFlatBold; ++style) {
    auto* sample = s.Add(new TSampleControl(s.Owner(), [style](TCanvas* c, const TRect& r) {
      c->Brush()->SetColor(clWindow);
      c->FillRect(r);
      DrawEditFrame(c, r.Width(), r.Height(), AllSides, clBtnShadow, clWindow, static_cast<TFrameStyle>(style));
    }), 8 + (style % 6) * 86, 96 + (style / 6) * 40, 70, 22);
    s.Capture(std::string("edit ") + kStyleNames[style], sample);
  }
}, 140);

const GallerySectionRegistration kGradients("colours", "Gradients", [](GallerySection& s) {
  for (int kind = 0; kind < 10; ++kind) {
    auto* sample = s.Add(new TSampleControl(s.Owner(), [kind](TCanvas* c, const TRect& r) {
      PaintGradient(c, r, kind, clWhite, clHighlight, 1);
    }), 8 + (kind % 5) * 100, 8 + (kind / 5) * 70, 84, 56);
    s.Capture("kind " + std::to_string(kind), sample);
  }
}, 150);

const GallerySectionRegistration kArrows("colours", "Drop arrows", [](GallerySection& s) {
  struct Arrow {
    const char* label;
    bool flat, pressed, enabled;
  };
  const Arrow arrows[] = {{"plain", false, false, true}, {"plain, pressed", false, true, true},
                          {"plain, disabled", false, false, false}, {"flat", true, false, true}};
  int x = 8;
  for (const Arrow& a : arrows) {
    auto* sample = s.Add(new TSampleControl(s.Owner(), [a](TCanvas* c, const TRect& r) {
      DrawDropArrow(c, r, a.flat, a.pressed, a.enabled);
    }), x, 8, 17, 19);
    s.Capture(a.label, sample, 6);
    x += 60;
  }
}, 160);

// --open-dropdown: the colour edit's drop-down over the gallery form while the window runs.
const GalleryDropDownRegistration kOpen("colours", [](TCustomForm* form) {
  TFcColorEdit* edit = MakeGalleryColourEdit(form, form);
  edit->SetBounds(16, 16, 120, 22);
  edit->BringToFront();
  testing::RunUntilIdle();
  edit->DropDown();
});

}  // namespace
