// The title thumbnails of the disc menu, brought up to date before the menu, preview and burn
// pages show, and the page buttons that stay disabled meanwhile.

#include <cstdio>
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

namespace {

// What a title's first picture is made from: its first clip's file, where it is trimmed to
// start, and its picture settings. A title whose menu picture was made from something else
// needs a new one.
WideString FirstPictureKey(EngineHandle track) {
  const EngineHandle clip = TTGetClip(track, 0);
  const char16_t* file = TCGetFileName(clip);
  if (!clip || !file) return {};
  AnsiString key = WideToUTF8(file);
  char settings[256];
  const TTimelineCropRect* crop = TCGetCropRect(clip);
  std::snprintf(settings, sizeof settings, "|%.6f|%d|%d|%d|%d|%d|%d|%d|%d,%d,%d,%d", TCGetPhysicalBegin(clip),
                TCGetBrightness(clip), TCGetContrast(clip), TCGetSaturation(clip), TCGetFilterFlag(clip),
                TCGetFlipFlag(clip), TCGetResizeStyle(clip), TCGetDeintelace(clip), crop ? crop->left : 0,
                crop ? crop->top : 0, crop ? crop->right : 0, crop ? crop->bottom : 0);
  return UTF8ToWide(key + settings);
}

}  // namespace

bool TMainForm::GenerateMenuThumbnails() {
  if (!FMenu) return false;
  // Work is needed when a title with clips has its first video track flagged (its first clip
  // changed since the menu last took its picture), or when the picture the menu took of it is
  // no longer its first picture (its first clip was trimmed or edited since).
  bool needed = false;
  int k = 0;
  for (EngineHandle timeline : FTimelines) {
    const EngineHandle doc = GetTimelineDoc(timeline);
    if (TDGetLength(doc) <= 0) continue;
    const EngineHandle track = TDGetTrack(doc, 1, 0);
    const WideString taken = FMenu->TitleFrameKey(k);
    if (TTGetIsMenuThumbnail(track) != 0 || (!taken.empty() && taken != FirstPictureKey(track))) needed = true;
    ++k;
  }
  if (!needed) return false;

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
  k = 0;
  for (EngineHandle timeline : FTimelines) {
    const EngineHandle doc = GetTimelineDoc(timeline);
    if (TDGetLength(doc) <= 0) continue;
    wait->lblinfo->SetCaption(k % 2 == 0 ? text : text + "...");
    Application->ProcessMessages();
    if (k == 0) SetPageButtonsEnabled(false);
    const EngineHandle track = TDGetTrack(doc, 1, 0);
    const char16_t* path = TCGetThumbnailPath(TTGetClip(track, 0));
    TTSetIsMenuThumbnail(track, 0);
    // The title's frame is a picture of the title: its first clip from where it starts.
    FMenu->SetTitleFrame(k, doc, path ? WideString(path) : WideString(), FirstPictureKey(track));
    made = true;
    ++k;
  }
  SetPageButtonsEnabled(true);
  return made;
}
