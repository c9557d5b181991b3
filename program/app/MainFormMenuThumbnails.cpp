// The title thumbnails of the disc menu, brought up to date before the menu, preview and burn
// pages show, and the page buttons that stay disabled meanwhile.

#include <memory>

#include "engines/QM_Timeline/TimelineApi.h"
#include "program/app/MainForm.h"
#include "program/app/Process.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/Menu.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"

void TMainForm::SetPageButtonsEnabled(bool Enabled) {
  for (TFSButton* button : {btnEdit, btnEffect, btnMenu, btnBurn, btnPreview}) button->SetEnabled(Enabled);
}

bool TMainForm::GenerateMenuThumbnails() {
  // Work is needed when a title with clips has its first video track flagged: its first clip
  // changed since the menu last took its picture.
  bool needed = false;
  for (EngineHandle timeline : FTimelines) {
    const EngineHandle doc = GetTimelineDoc(timeline);
    if (TDGetLength(doc) > 0 && TTGetIsMenuThumbnail(TDGetTrack(doc, 1, 0)) != 0) needed = true;
  }
  if (!needed || !FMenu) return false;

  const AnsiString text = WideToUTF8(LanguageText(u"INF_GenGenerating_Menu"));
  // A click or a key given meanwhile waits for the page it was given to: the pumped messages
  // only paint the wait window, which would otherwise take the keys.
  Application->HoldInput();
  struct TRelease {
    ~TRelease() { Application->ReleaseInput(); }
  } release;
  std::unique_ptr<TProcessForm> wait(TProcessForm::CreateInfo(Handle(), text));
  wait->Show();
  bool made = false;
  int k = 0;
  for (EngineHandle timeline : FTimelines) {
    const EngineHandle doc = GetTimelineDoc(timeline);
    if (TDGetLength(doc) <= 0) continue;
    wait->lblinfo->SetCaption(k % 2 == 0 ? text : text + "...");
    Application->ProcessMessages();
    if (k == 0) SetPageButtonsEnabled(false);
    const EngineHandle track = TDGetTrack(doc, 1, 0);
    const char16_t* path = TCGetThumbnailPath(TTGetClip(track, 0));
    TTSetIsMenuThumbnail(track, 0);
    FMenu->SetTitleThumbnail(k, path ? WideString(path) : WideString());
    made = true;
    ++k;
  }
  SetPageButtonsEnabled(true);
  return made;
}
