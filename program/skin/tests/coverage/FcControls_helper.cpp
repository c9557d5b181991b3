// The colour controls.

#include "SkinCoverageSweep.h"
#include "program/fc/FcBorder.h"
#include "program/fc/FcColorEdit.h"
#include "program/fc/FcColorPicker.h"
#include "program/fc/FcCustomEdit.h"
#include "program/fc/FcPanel.h"
#include "program/fc/FcPopup.h"

namespace skin_coverage {

// The colour controls need no setup of their own: each is made by its class's owned constructor on
// the sweep's host window, and one that cannot be made is recorded so.
void SweepFcControls(Sweep& sweep) {
  for (TClass cls : {TFcBorder::StaticClass(), TFcColorPicker::StaticClass(), TFcColorEdit::StaticClass(),
                     TFcCustomEdit::StaticClass(), TFcCustomPanel::StaticClass(), TFcCustomPopup::StaticClass(),
                     TFcPopup::StaticClass(), TFcPopupPanel::StaticClass()})
    sweep.Control(cls);
}

}  // namespace skin_coverage
