// The skinned controls of the program's control library.

#include "SkinCoverageSweep.h"
#include "program/controls/FSButton.h"
#include "program/controls/FSButtonEdit.h"
#include "program/controls/FSCheckBox.h"
#include "program/controls/FSComboBox.h"
#include "program/controls/FSEdit.h"
#include "program/controls/FSGaugeBar.h"
#include "program/controls/FSGroupBox.h"
#include "program/controls/FSImage.h"
#include "program/controls/FSLabel.h"
#include "program/controls/FSListView.h"
#include "program/controls/FSMaskEdit.h"
#include "program/controls/FSMemo.h"
#include "program/controls/FSPageControl.h"
#include "program/controls/FSPanel.h"
#include "program/controls/FSPhotoView.h"
#include "program/controls/FSProgressBar.h"
#include "program/controls/FSRadioButton.h"
#include "program/controls/FSSkinButton.h"
#include "program/controls/FSSkinImage.h"
#include "program/controls/FSSpinEdit.h"
#include "program/controls/FSTreeView.h"
#include "program/controls/FSVideoTrackBar.h"

namespace skin_coverage {

// Hands every control class of the control library to the sweep; all but the tab sheet are made by
// their class's owned constructor on the sweep's host window.
void SweepControls(Sweep& sweep) {
  // The list names custom bases as well as the classes built on them, so a base that can be made
  // alone is exercised with its own lookups; one that cannot be made is recorded as such rather
  // than skipped.
  for (TClass cls : {TFSButton::StaticClass(), TFSCustomButton::StaticClass(), TFSSkinButton::StaticClass(),
                     TFSCheckBox::StaticClass(), TFSRadioButton::StaticClass(), TFSPanel::StaticClass(), TFSGroupBox::StaticClass(), TFSCustomGroupBox::StaticClass(),
                     TFSLabel::StaticClass(), TFSEdit::StaticClass(), TFSCustomEdit::StaticClass(),
                     TFSButtonEdit::StaticClass(), TFSCustomButtonEdit::StaticClass(), TFSSpinEdit::StaticClass(),
                     TFSCustomSpinEdit::StaticClass(), TFSMaskEdit::StaticClass(), TFSCustomMaskEdit::StaticClass(),
                     TFSMemo::StaticClass(), TFSCustomMemo::StaticClass(), TFSComboBox::StaticClass(),
                     TFSCustomComboBox::StaticClass(), TFSProgressBar::StaticClass(), TFSGaugeBar::StaticClass(),
                     TFSSkinImage::StaticClass(), TFSImage::StaticClass(),
                     TFSVideoTrackBar::StaticClass(), TFSCustomListView::StaticClass(), TFSPhotoView::StaticClass(),
                     TFSCustomPhotoView::StaticClass(), TFSTreeView::StaticClass(), TFSCustomTreeView::StaticClass(),
                     TFSToolBar::StaticClass(), TFSPageControl::StaticClass(), TFSCustomTabControl::StaticClass()})
    sweep.Control(cls);
  // A sheet lives on its page control.
  sweep.Control(TFSTabSheet::StaticClass(), [](TComponent* owner) {
    // The page control is placed on the host with a real size first, so the sheet joins a parent
    // that has room to lay it out.
    auto* pages = new TFSPageControl(owner);
    pages->SetParent(static_cast<TWinControl*>(owner));
    pages->SetBounds(0, 0, 300, 180);
    // The sheet is what is returned, so everything missed while this maker runs, the page
    // control's lookups included, is filed under TFSTabSheet.
    auto* sheet = new TFSTabSheet(owner);
    sheet->SetPageControl(pages);
    sheet->SetCaption("Page");
    return sheet;
  });
}

}  // namespace skin_coverage
