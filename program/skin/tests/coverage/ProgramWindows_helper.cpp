// The program's windows and the controls of its own dialogs.

#include "SkinCoverageSweep.h"
#include "program/app/About.h"
#include "program/app/ErrorInfo.h"
#include "program/app/OptionForm.h"
#include "program/app/Process.h"
#include "program/app/Properties.h"
#include "program/app/ResetPathForm.h"
#include "program/app/Splash.h"
#include "program/app/dialogs/ColorDialogForm.h"
#include "program/app/dialogs/ColorDialogParts.h"
#include "program/app/dialogs/FileDialogForm.h"
#include "program/app/dialogs/FontDialogForm.h"
#include "program/app/dialogs/MessageBoxForm.h"
#include "program/app/dialogs/PlacesBar.h"
#include "program/skin/BaseForm.h"
#include "program/skin/FSHintWindow.h"
#include "program/skin/SkinForm.h"
#include "vcl/Application.h"
#include "vcl/StringList.h"

namespace skin_coverage {

void SweepProgramWindows(Sweep& sweep) {
  // The main window is taken first because several dialogs below are made with it as an argument.
  TCustomForm* main = sweep.Main();
  for (TClass cls : {TPlacesBar::StaticClass(), TDialogCaption::StaticClass(), TColorPreview::StaticClass(),
                     THueSatField::StaticClass(), TLumBar::StaticClass()})
    sweep.Control(cls);
  // The swatch grid has no constructor the sweep can call from its class alone, so it is made here
  // with 8 and 6 after its owner.
  sweep.Control(TColorSwatchGrid::StaticClass(), [](TComponent* owner) { return new TColorSwatchGrid(owner, 8, 6); });
  sweep.Control(TFSHintWindow::StaticClass(), [](TComponent* owner) {
    THintWindow* hint = CreateFSHintWindow(owner);
    // The hint is activated over a 100 by 20 rectangle at (60, 60) with a caption, so it has a
    // size and text to paint while the sweep exercises it.
    hint->ActivateHint(TRect(60, 60, 160, 80), "Hint");
    return hint;
  });

  // These windows pass true for shown, so besides being printed they are shown and hovered, which
  // runs their painting and mouse handling on screen.
  sweep.Window(TSkinForm::StaticClass(), [] { return TCustomForm::CreateNew<TSkinForm>(Application); }, true);
  sweep.Window(TBaseForm::StaticClass(), [] { return TCustomForm::CreateNew<TBaseForm>(Application); }, true);
  sweep.Window(TAboutForm::StaticClass(), [main] { return TAboutForm::CreateAbout(main); }, true);
  sweep.Window(TSplashForm::StaticClass(), [] { return TCustomForm::Create<TSplashForm>(Application); }, true);
  sweep.Window(TOptionForm::StaticClass(), [main] { return TOptionForm::CreateOptions(main); }, true);
  sweep.Window(TResetPathForm::StaticClass(), [main] { return TResetPathForm::CreateResetPath(main); }, true);
  sweep.Window(TErrorInfoForm::StaticClass(), [] {
    // The error window gets a one-entry list and a heading, so it has a row to lay out.
    TStringList items;
    items.Add("/home/user/Videos/missing clip.mp4");
    return TErrorInfoForm::CreateList(&items, "These files could not be added:");
  }, true);
  sweep.Window(TPropertiesForm::StaticClass(), [main] {
    return TPropertiesForm::CreateInfo(main, TAudioInfo{}, TVideoInfo{}, u"/home/user/Videos/Holiday clip.mpg");
  }, true);
  // The process window and the dialogs after it are left unshown and are only printed, before and
  // after the skin change.
  sweep.Window(TProcessForm::StaticClass(), [main] { return TProcessForm::CreateInfo(main->Handle(), "Reading 3 files..."); });
  sweep.Window(TMessageBoxForm::StaticClass(), [] { return TCustomForm::Create<TMessageBoxForm>(Application); });
  sweep.Window(TFileDialogForm::StaticClass(), [] { return TCustomForm::Create<TFileDialogForm>(Application); });
  sweep.Window(TFontDialogForm::StaticClass(), [] { return TCustomForm::Create<TFontDialogForm>(Application); });
  sweep.Window(TColorDialogForm::StaticClass(), [] { return TCustomForm::Create<TColorDialogForm>(Application, 0); });
}

}  // namespace skin_coverage
