#pragma once

// TFSCustomMaskEdit: the class library's masked edit on the skinned edit. The mask's
// behaviour (keys, mouse, focus, cut and paste, validation, the Text and MaxLength rules) is
// the class library's TMaskEditBehaviour, wired by its TMaskEditBase; the skin, frame and
// buttons are TFSCustomEdit's.
// The clip editor uses three with the time masks "!99:99:99;1;0" and "99:99:99;1;0".
//
// It holds times, typed whole wherever the caret stands: a click that brings the focus into it,
// a double click and a triple click select the whole text; a single click into the focused edit
// puts the caret on the character clicked, where a digit typed replaces that digit. And a whole
// text of the mask, separators included ("00:00:04"), typed in one go after whatever placed the
// caret, becomes the text, as a time picker takes it.
//
// Its errors are TFSCustomMaskEdit::EDBEditError, apart from the class library's class of
// that name. TFSMaskEdit publishes it. GUI thread only.

#include "program/controls/FSEdit.h"
#include "vcl/MaskEdit.h"

class TFSCustomMaskEdit : public TMaskEditBase<TFSCustomEdit> {
  BRANTWELL_CLASS(TFSCustomMaskEdit, TFSCustomEdit)

 public:
  BRANTWELL_DECLARE_EXCEPTION(EDBEditError, Exception);

  explicit TFSCustomMaskEdit(TComponent* owner) : TMaskEditBase(owner) { m_mask.SetSelectWholeValueOnClick(true); }

  // A text that does not fit the mask raises this class's EDBEditError.
  void SetText(const TMaskedText& value);
  void Clear() override;

 protected:
  void ValidateError() override;
  void KeyPress(char16_t& key) override;
  void WMLButtonDown(TWMMouse& m) override;
  void WMLButtonDblClk(TWMMouse& m) override;
  void WMLButtonUp(TWMMouse& m) override;
  void CMEnter(TMessage& m) override;

 private:
  // How many of the last characters of `typed` lay into the mask from its first position, each
  // where the mask takes it (a separator on its separator, a digit where a digit goes); 0 when
  // none do.
  int MaskPrefixAtEnd(const WideString& typed) const;
  // The whole text of the mask typed: it replaces the text as one edit (Escape gives back the
  // text from before it), and the caret goes past its end.
  void TypeWholeText(const WideString& text);

  // The characters typed since the caret was last placed by something other than typing (a
  // click, the focus, a key that moves it), and where the caret stood after the last of them;
  // -1 when nothing was typed since.
  WideString m_typed;
  int m_caretAfterTyping = -1;
  // The last double click (message time, client point), for the press that makes it a triple
  // click; a triple click's release selects the whole text.
  bool m_doubleClicked = false;
  LONG m_doubleClickTime = 0;
  TPoint m_doubleClickPoint;
  bool m_tripleClick = false;
};

class TFSMaskEdit : public TFSCustomMaskEdit {
  BRANTWELL_CLASS(TFSMaskEdit, TFSCustomMaskEdit)

 public:
  explicit TFSMaskEdit(TComponent* owner) : TFSCustomMaskEdit(owner) {}
  static void DescribeClass(TClassBuilder<TFSMaskEdit>& c);
};
