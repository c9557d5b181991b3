// The output job's windows, the clip editor with its player, and the update window.

#include "SkinCoverageSweep.h"
#include "program/job/ConverterForm.h"
#include "program/job/MediaPlayerView.h"
#include "program/job/ShutdownForm.h"
#include "program/job/VideoEditForm.h"
#include "program/net/HtmlView.h"
#include "program/net/UpdateMain.h"
#include "vcl/Application.h"

namespace skin_coverage {

void SweepJobAndUpdateWindows(Sweep& sweep, TMediaTask* clip) {
  // The player view and the HTML view are exercised as plain controls on a host window, pressed
  // and hovered like any other.
  for (TClass cls : {TMediaPlayerView::StaticClass(), THtmlView::StaticClass()}) sweep.Control(cls);
  sweep.Window(TShutdownForm::StaticClass(), [] { return TCustomForm::Create<TShutdownForm>(Application); });
  sweep.Window(TUpdateMainForm::StaticClass(), [] { return TCustomForm::Create<TUpdateMainForm>(Application); });
  // The clip editor is handed the clip loaded before the sweep; none of these windows is passed as
  // shown, so each is only printed before and after the skin change.
  sweep.Window(TVideoEditForm::StaticClass(), [clip] { return TVideoEditForm::CreateTask(nullptr, clip); });
  sweep.Window(TConverterForm::StaticClass(), [] {
    TBurnInfo info;
    info.VolumeLabel = u"HOLIDAY";
    return TConverterForm::CreateJob(nullptr, info, 1, 0, {});
  });
}

}  // namespace skin_coverage
