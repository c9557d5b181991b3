// The colour edit of the menu page's text editor, picked as its drop-down picks: its own unit,
// since the colour edit and the photo views cannot meet in one.

#include "program/app/MainForm.h"
#include "program/fc/FcColorEdit.h"

void PickMenuTextColour(TMainForm* form, uint32_t colour) {
  form->ceFontColor->SetSelectedColor(static_cast<TColor>(colour));
  if (form->ceFontColor->OnChange) form->ceFontColor->OnChange(form->ceFontColor);
}
