/*
 * Presents the platform's message boxes as a skinned "#32770" form with an icon, a wrapped text
 * and up to three of the design's buttons. Run checks the arguments and picks the owner; Prepare
 * gives the buttons captions, ids and mnemonics and sizes the form to the measured text. Run then
 * centres the form and hooks the application's idle and message events around ShowModal, restoring
 * them afterwards, also when an exception passes. Dispatch turns dialog keys, mnemonics, posted
 * commands and session end into Answer, which makes a button id the modal result. FButtons, FIds
 * and FMnemonics run parallel, one entry per shown button.
 */
#include "program/app/dialogs/MessageBoxForm.h"

#include <algorithm>
#include <cwctype>
#include <memory>

#include "platform/kernel/Threads.h"
#include "platform/kernel/WinError.h"
#include "platform/user/MessageBoxOwner.h"
#include "platform/user/MessageText.h"
#include "program/controls/FSButton.h"
#include "program/controls/FSSkinImage.h"
#include "program/engine/LanguageEngine.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Label.h"

namespace {

struct ButtonSpec {
  int id;
  const char16_t* key;  // the caption's text key
};

// The buttons of each MB_TYPEMASK value, left to right; an unknown type gives none, which Run
// refuses.
std::vector<ButtonSpec> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {{IDOK, u"MB_BTN_OK"}};
    case MB_OKCANCEL: return {{IDOK, u"MB_BTN_OK"}, {IDCANCEL, u"MB_BTN_Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"MB_BTN_Abort"}, {IDRETRY, u"MB_BTN_Retry"}, {IDIGNORE, u"MB_BTN_Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"MB_BTN_Yes"}, {IDNO, u"MB_BTN_No"}, {IDCANCEL, u"MB_BTN_Cancel"}};
    case MB_YESNO: return {{IDYES, u"MB_BTN_Yes"}, {IDNO, u"MB_BTN_No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"MB_BTN_Retry"}, {IDCANCEL, u"MB_BTN_Cancel"}};
    case MB_CANCELTRYCONTINUE:
      return {{IDCANCEL, u"MB_BTN_Cancel"}, {IDTRYAGAIN, u"MB_BTN_TryAgain"}, {IDCONTINUE, u"MB_BTN_Continue"}};
    default: return {};
  }
}

// The skin part of each icon: information, question, warning, error.
int IconPart(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONASTERISK: return 10;
    case MB_ICONQUESTION: return 11;
    case MB_ICONEXCLAMATION: return 12;
    case MB_ICONHAND: return 13;
    default: return -1;
  }
}

// The lowercased character after the first single '&'; "&&" stands for a literal ampersand and is
// skipped. "Save && &Close" gives 'c'; a trailing '&' gives none.
char16_t MnemonicOf(const WideString& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i)
    if (caption[i] == u'&') {
      if (caption[i + 1] != u'&') return static_cast<char16_t>(std::towlower(caption[i + 1]));
      ++i;
    }
  return 0;
}

// Collects the calling thread's top-level windows; the vector travels to the callback as its
// LPARAM.
void CollectThreadWindows(std::vector<HWND>* out) {
  EnumThreadWindows(GetCurrentThreadId(), [](HWND h, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(out));
}

}  // namespace

TMessageBoxForm::TMessageBoxForm(TComponent* owner) : TSkinForm(owner) {
  SetAutoModalOwner(false);
  SetKeyPreview(false);
  // The close query keeps a box without a cancelling answer from closing through its frame.
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
}

TMessageBoxForm::~TMessageBoxForm() = default;

void TMessageBoxForm::DescribeClass(TClassBuilder<TMessageBoxForm>& c) {
  c.Field("imgIcon", &TMessageBoxForm::imgIcon);
  c.Field("lblText", &TMessageBoxForm::lblText);
  c.Field("btnFirst", &TMessageBoxForm::btnFirst);
  c.Field("btnSecond", &TMessageBoxForm::btnSecond);
  c.Field("btnThird", &TMessageBoxForm::btnThird);
}

// The desktop knows the box by the dialog class.
void TMessageBoxForm::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  params.WinClassName = "#32770";
}

void TMessageBoxForm::Prepare(const WideString& text, UINT type) {
  HandleNeeded();
  const std::vector<ButtonSpec> specs = ButtonsOf(type);
  TFSButton* const slots[3] = {btnFirst, btnSecond, btnThird};
  FButtons.clear();
  FIds.clear();
  FMnemonics.clear();
  // A lone OK button is also the closing answer; otherwise only a Cancel button gives one, so
  // MB_YESNO has none and Esc or closing does nothing.
  FCancelAnswer = (type & MB_TYPEMASK) == MB_OK ? IDOK : 0;
  for (size_t i = 0; i < 3; ++i) {
    TFSButton* button = slots[i];
    if (!button) continue;
    // Every slot loses its default and cancel flags, so a hidden button keeps neither.
    button->SetVisible(i < specs.size());
    button->SetDefault(false);
    button->SetCancel(false);
    if (i >= specs.size()) continue;
    const WideString caption = LanguageText(specs[i].key);
    button->SetCaption(WideToUTF8(caption));
    button->SetModalResult(specs[i].id);
    button->SetTabOrder(static_cast<int>(i));
    FButtons.push_back(button);
    FIds.push_back(specs[i].id);
    FMnemonics.push_back(MnemonicOf(caption));
    if (specs[i].id == IDCANCEL) FCancelAnswer = IDCANCEL;
  }
  // MB_DEFBUTTON2 (0x100) gives index 1, MB_DEFBUTTON3 gives 2; an index past the shown buttons,
  // such as the third on MB_OKCANCEL, falls back to the first.
  const int defaultIndex = static_cast<int>((type & MB_DEFMASK) >> 8);
  FDefaultIndex = defaultIndex < static_cast<int>(FButtons.size()) ? defaultIndex : 0;
  // The default button wears the accent.
  for (size_t i = 0; i < FButtons.size(); ++i) {
    const bool isDefault = static_cast<int>(i) == FDefaultIndex;
    FButtons[i]->SetDefault(isDefault);
    FButtons[i]->SetSkinName(isDefault ? AnsiString(DefaultButtonSkin) : AnsiString("Button"));
  }

  const int iconPart = IconPart(type);
  const bool icon = iconPart >= 0;
  // The box fits the work area: the text wraps at MaxTextWidth (less on a narrow screen), a
  // word wider than that is broken across lines, and a text taller than the screen shows the
  // lines that fit and, on a last line, how many are left out.
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int frameAllowance = 48;  // the skin's caption and borders
  const int maxTextWidth = std::clamp<int>(
      work.right - work.left - frameAllowance - 2 * Margin - (icon ? IconSize + Margin : 0), 100, MaxTextWidth);
  const int maxTextHeight =
      std::max<int>(16, work.bottom - work.top - frameAllowance - 2 * Margin - 2 * Gap - ButtonHeight);
  WideString shown = text;
  RECT textRect{0, 0, maxTextWidth, 0};
  // The text is measured in a memory DC with the label's font; DT_CALCRECT only computes the
  // rectangle, its bottom the wrapped height.
  if (HDC dc = CreateCompatibleDC(nullptr)) {
    HGDIOBJ old = SelectObject(dc, (lblText ? lblText->Font() : Font())->Handle());
    auto measure = [&](const std::u16string& piece) {
      RECT r{0, 0, maxTextWidth, 0};
      DrawTextW(dc, piece.c_str(), static_cast<int>(piece.size()), &r,
                DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX);
      return r;
    };
    // FitMessageText is given a test of whether a piece fits the height and a maker of the last
    // line's text for a count of omitted lines; one line has a text of its own.
    shown = platform::FitMessageText(
        text, [&](const std::u16string& piece) { return measure(piece).bottom <= maxTextHeight; },
        [](size_t count) {
          return count == 1 ? LanguageText(u"MB_OneMoreLine")
                            : LanguageFormat(u"MB_MoreLines", {static_cast<int>(count)});
        });
    // The text actually shown is measured again for the final size.
    textRect = measure(shown);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  const int textWidth = std::min<int>(textRect.right - textRect.left, maxTextWidth) + 2;
  // At least 16 pixels high, at most the height the screen allows.
  const int textHeight = std::clamp<int>(textRect.bottom - textRect.top, 16, std::max(16, maxTextHeight));
  const int textLeft = Margin + (icon ? IconSize + Margin : 0);
  const int contentHeight = std::max(textHeight, icon ? IconSize : 0);
  if (imgIcon) {
    imgIcon->SetVisible(icon);
    if (icon) {
      imgIcon->SetSkinName("MessageBoxForm(" + std::to_string(iconPart) + ")");
      imgIcon->SetBounds(Margin, Margin, IconSize, IconSize);
    }
  }
  if (lblText) {
    lblText->SetBreakWords(true);
    lblText->SetCaption(WideToUTF8(shown));
    // A text shorter than the icon is centred vertically against it.
    const int top = Margin + (icon && textHeight < IconSize ? (IconSize - textHeight) / 2 : 0);
    lblText->SetBounds(textLeft, top, textWidth, textHeight);
  }
  const int count = static_cast<int>(FButtons.size());
  const int rowWidth = count * ButtonWidth + (count - 1) * Gap;
  // Wide enough for the text and the button row, and never under 280.
  const int width = std::max({textLeft + textWidth + Margin, rowWidth + 2 * Margin, 280});
  const int buttonTop = Margin + contentHeight + 2 * Gap;
  // Buttons bottom-right, in their order.
  int x = width - Margin - rowWidth;
  for (TFSButton* button : FButtons) {
    button->SetBounds(x, buttonTop, ButtonWidth, ButtonHeight);
    x += ButtonWidth + Gap;
  }
  SetClientWidth(width);
  SetClientHeight(buttonTop + ButtonHeight + Margin);
}

void TMessageBoxForm::DoShow() {
  inherited::DoShow();
  // Focus starts on the default button.
  if (!FButtons.empty() && FButtons[FDefaultIndex]->CanFocus()) FButtons[FDefaultIndex]->SetFocus();
}

// The focused button, else the default one, so Enter answers the default while no button has
// focus.
int TMessageBoxForm::FocusedIndex() const {
  for (size_t i = 0; i < FButtons.size(); ++i)
    if (FButtons[i]->Focused()) return static_cast<int>(i);
  return FDefaultIndex;
}

void TMessageBoxForm::MoveFocus(int step) {
  if (FButtons.empty()) return;
  const int count = static_cast<int>(FButtons.size());
  // Wraps both ways: with 3 buttons, index 0 and step -1 give ((-1) % 3 + 3) % 3 = 2.
  const int next = ((FocusedIndex() + step) % count + count) % count;
  if (FButtons[next]->CanFocus()) FButtons[next]->SetFocus();
}

// The button id becomes the modal result and ends ShowModal, which returns it to Run.
void TMessageBoxForm::Answer(int id) { SetModalResult(id); }

void TMessageBoxForm::FormCloseQuery(TObject*, bool& canClose) {
  // Closing asks for mrCancel: only a box with a cancelling answer takes it.
  if (ModalResult() == mrCancel && FCancelAnswer == 0) canClose = false;
}

void TMessageBoxForm::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_DIALOGKEY: {
      // Keys with Alt or Ctrl down are left to the inherited handling at the end.
      if (GetKeyState(VK_MENU) < 0 || GetKeyState(VK_CONTROL) < 0) break;
      switch (message.WParam) {
        case VK_TAB: MoveFocus(GetKeyState(VK_SHIFT) < 0 ? -1 : 1); break;
        case VK_RIGHT: case VK_DOWN: MoveFocus(1); break;
        case VK_LEFT: case VK_UP: MoveFocus(-1); break;
        case VK_RETURN:
          // Enter answers with the focused button, or the default one.
          if (!FIds.empty()) Answer(FIds[FocusedIndex()]);
          break;
        case VK_ESCAPE:
          if (FCancelAnswer) Answer(FCancelAnswer);
          break;
        default: inherited::Dispatch(message); return;
      }
      // A result of 1 marks the key as handled.
      message.Result = 1;
      return;
    }
    case CM_DIALOGCHAR: {
      // Matched without case; entries of 0, buttons without a mnemonic, never match, and no match
      // returns 0, leaving the character unhandled.
      const char16_t key = static_cast<char16_t>(std::towlower(static_cast<wint_t>(message.WParam)));
      for (size_t i = 0; i < FMnemonics.size(); ++i)
        if (FMnemonics[i] && FMnemonics[i] == key) {
          Answer(FIds[i]);
          message.Result = 1;
          return;
        }
      message.Result = 0;
      return;
    }
    case WM_ENDSESSION:
      // The session ends (the program was told to terminate): a box that a close does not
      // answer takes the answer it gives when the program ends under it, its cancelling one or
      // else its last (No).
      if (message.WParam && !FIds.empty()) Answer(FCancelAnswer ? FCancelAnswer : FIds.back());
      message.Result = 0;
      return;
    case WM_COMMAND:
      // A button's id posted to the box (not a notification from a child) answers with it.
      if (message.LParam == 0) {
        const int id = LOWORD(message.WParam);
        if (std::find(FIds.begin(), FIds.end(), id) != FIds.end()) Answer(id);
        else if (id == IDCANCEL && FCancelAnswer) Answer(FCancelAnswer);
        message.Result = 0;
        return;
      }
      break;
    default: break;
  }
  inherited::Dispatch(message);
}

// Returns the chosen button's id, or 0 with the last error set when the owner or type is refused.
int TMessageBoxForm::Run(HWND owner, const WideString& text, const WideString& caption, UINT type) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Icon values above MB_ICONASTERISK are refused.
  if (ButtonsOf(type).empty() || (type & MB_ICONMASK) > MB_ICONASTERISK) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The window the user sees waits for the answer: a box asked for by a hidden window (the
  // application's) belongs to the main window.
  owner = platform::MessageBoxOwnerFor(owner);
  std::unique_ptr<TMessageBoxForm> form(TCustomForm::Create<TMessageBoxForm>(Application));
  if (owner) form->SetOwnerWindow(owner);
  form->SetCaption(WideToUTF8(caption));
  form->Prepare(text, type);
  // Set once Prepare has created the handle, so the owner owns the box.
  if (owner) SetWindowLongPtrW(form->Handle(), GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  // Either flag keeps the box above all non-topmost windows, without moving or activating it.
  if ((type & (MB_TOPMOST | MB_SYSTEMMODAL)) != 0)
    SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  // Centred on the owner when it shows, else on the work area.
  RECT area;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  RECT work = area;
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &area);
  const int width = form->Width(), height = form->Height();
  // Centred as in the font dialog: on the area, then clamped into the work area.
  form->SetLeft(std::clamp<int>((area.left + area.right - width) / 2, work.left, std::max<int>(work.left, work.right - width)));
  form->SetTop(std::clamp<int>((area.top + area.bottom - height) / 2, work.top, std::max<int>(work.top, work.bottom - height)));

  // A task-modal box without an owner holds every window of the thread.
  std::vector<HWND> disabled;
  // Only windows enabled here and disabled by this code are remembered, so the rest stay as they
  // were afterwards.
  if (!owner && (type & MB_TASKMODAL)) {
    std::vector<HWND> windows;
    CollectThreadWindows(&windows);
    for (HWND h : windows)
      if (h != form->Handle() && IsWindowEnabled(h)) {
        EnableWindow(h, FALSE);
        disabled.push_back(h);
      }
  }
  // The owner hears when the box waits for input, as with every dialog.
  TIdleEvent previousIdle = Application->OnIdle;
  const HWND box = form->Handle();
  // Each idle turn sends the owner WM_ENTERIDLE with MSGF_DIALOGBOX and the box's handle, then
  // chains to the previous handler.
  Application->OnIdle = [owner, box, previousIdle](TObject* sender, bool& done) {
    if (owner && IsWindow(owner) && IsWindow(box)) SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(box));
    if (previousIdle) previousIdle(sender, done);
  };
  // Keys belong to the control that has the focus when they are handled: a key queued before
  // Tab moved the focus goes to the button Tab chose.
  TMessageEvent previousMessage = Application->OnMessage;
  Application->OnMessage = [box, previousMessage](MSG& msg, bool& handled) {
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && IsWindow(box)) {
      const HWND focus = GetFocus();
      // Key messages addressed to the box or one of its children are redirected to the window
      // inside the box that has focus now.
      if (focus && (focus == box || IsChild(box, focus)) && (msg.hwnd == box || IsChild(box, msg.hwnd))) msg.hwnd = focus;
    }
    if (previousMessage) previousMessage(msg, handled);
  };
  TModalResult result = mrCancel;
  try {
    result = form->ShowModal();
  } catch (...) {
    Application->OnMessage = previousMessage;
    Application->OnIdle = previousIdle;
    for (HWND h : disabled)
      if (IsWindow(h)) EnableWindow(h, TRUE);
    throw;
  }
  Application->OnMessage = previousMessage;
  Application->OnIdle = previousIdle;
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  // The owner is reactivated once the box is gone.
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  const std::vector<int> ids = form->ButtonIds();
  const int cancel = form->CancelAnswer();
  // Termination, or a result that is no button id, answers with the cancelling answer, else the
  // last button.
  if (Application->Terminated() || std::find(ids.begin(), ids.end(), result) == ids.end())
    return cancel ? cancel : ids.back();
  return result;
}
