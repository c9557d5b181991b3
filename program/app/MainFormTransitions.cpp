// The effect page: the transition catalogue of the transition manager in PVEffect, the
// preview of the chosen transition, and applying transitions to the current title's slots
// (the selected ones, every one, or a random one in each), by command or by dragging a
// catalogue item onto a slot of the timeline.
//
// GUI thread only. The catalogue is read once, when the window is made; an empty catalogue
// leaves nothing to preview or apply, and the commands then do nothing.

#include <filesystem>

#include "engines/QM_Timeline/TimelineApi.h"
#include "engines/TransMgr/TransMgrApi.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/ole/Ole.h"
#include "platform/user/WinUser.h"
#include "program/app/MainForm.h"
#include "program/controls/FSPhotoView.h"
#include "program/controls/PhotoItems.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/FileDrop.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/VideoPlayer.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Bitmap.h"

namespace {

constexpr uint8_t kPlaySourceSelection = 1;
constexpr char kTransitionDragFormat[] = "Timeline Transition";

// The program folder's transition pictures, with a trailing delimiter.
std::string ThumbnailFolder() {
  return (std::filesystem::path(platform::ProgramFolder()) / "Transitions" / "Thumbnail").string() + "/";
}

// The picture of a transition: its own, else the stand-in "trans.bmp"; empty when neither
// exists.
std::string TransitionPictureFile(const AnsiString& id) {
  const std::string own = ThumbnailFolder() + id + ".bmp";
  if (WideFileExists(UTF8ToWide(own))) return own;
  const std::string standIn = ThumbnailFolder() + "trans.bmp";
  if (WideFileExists(UTF8ToWide(standIn))) return standIn;
  return {};
}

// Loads a picture file into `bitmap`; an unreadable file leaves it empty rather than holding
// the picture loaded before.
void LoadPicture(TBitmap& bitmap, const std::string& file) {
  bitmap.SetHandle(nullptr);
  if (file.empty()) return;
  try {
    bitmap.LoadFromFile(file);
  } catch (const std::exception&) {
    bitmap.SetHandle(nullptr);
  }
}

}  // namespace

// ---- the catalogue -------------------------------------------------------------------------

void TMainForm::LoadTransitionList() {
  // The list view reports clicks and changes through its own events, which the form file does
  // not reach. Only a change of the selection previews, and only once the list is filled.
  PVEffect->OnClick = TNotifyEvent(this, &TMainForm::PVEffectClick);
  PVEffect->OnDblClick = TNotifyEvent(this, &TMainForm::PVEffectDblClick);
  PVEffect->OnMouseMove = TMouseMoveEvent(this, &TMainForm::PVEffectMouseMove);
  PVEffect->OnMouseUp = TMouseEvent(this, &TMainForm::PVEffectMouseUp);
  // A name too long for its two lines is cut with an ellipsis: the pointer resting on an item
  // shows it whole.
  PVEffect->SetShowHint(true);
  PVEffect->OnInfoTip = TFSLVInfoTipEvent([](TObject*, TFSListItem*, AnsiString&) {});
  TBitmap bitmap;
  const int types = TMGetTransTypeCount();
  for (int type = 0; type < types; ++type) {
    const int count = TMGetTransCount(type);
    for (int index = 0; index < count; ++index) {
      const AnsiString id = TMGetTransID(type, index);
      if (id.empty()) continue;
      LoadPicture(bitmap, TransitionPictureFile(id));
      TFSPhotoItem* item = PVEffect->PhotoItems()->AddPicture(TransitionDisplayName(id), &bitmap);
      item->SubItems()->Add(id);
      Application->ProcessMessages();
    }
  }
  PVEffect->OnChange = TFSLVChangeEvent([this](TObject* sender, TFSListItem*, TItemChange change) {
    if (change == ctState) PVEffectChange(sender);
  });
}

AnsiString TMainForm::TransitionDisplayName(const AnsiString& id) {
  AnsiString name;
  for (size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    const bool upper = c >= 'A' && c <= 'Z';
    const char before = i > 0 ? id[i - 1] : ' ';
    if (upper && before >= 'a' && before <= 'z') name += ' ';
    name += c;
  }
  return name;
}

AnsiString TMainForm::TransitionSlotCaption(EngineHandle Slot) {
  TTreeNode* title = tvStoryBoard->Selected();
  const char16_t* id = TRGetTransID(Slot);
  return (title ? title->Text() : AnsiString()) + " : " + TransitionDisplayName(id ? WideToUTF8(id) : AnsiString());
}

AnsiString TMainForm::TransitionIdOf(TFSListItem* item) {
  if (!item) return AnsiString();
  return item->SubItems()->Count() > 0 ? item->SubItems()->Strings(0) : item->Caption();
}

// The identifier of the selected catalogue item; empty when none is selected.
static AnsiString SelectedTransitionId(TFSPhotoView* view) { return TMainForm::TransitionIdOf(view->Selected()); }

void TMainForm::UpdateTransitionButtons() {
  const bool selected = PVEffect->Selected() != nullptr;
  const bool hasLength = !FTimelines.empty() && TDGetLength(GetCurrentTimelineDoc()) > 0;
  btnAppTrans->SetEnabled(selected && hasLength && FSelIsTransition);
  btnAppallTrans->SetEnabled(selected && hasLength);
  btnRandomall->SetEnabled(hasLength);
  // A length belongs to a slot of the timeline: it shows while the name above it is a selected
  // slot's, not once an item of the catalogue is chosen (the slot stays selected for Apply).
  const bool slotShown = FSelIsTransition && !PVEffect->Selected();
  lblTransLength->SetVisible(slotShown);
  lblTransLen->SetVisible(slotShown);
}

void TMainForm::pmTransPopup(TObject*) {
  const bool selected = PVEffect->Selected() != nullptr;
  const bool hasLength = !FTimelines.empty() && TDGetLength(GetCurrentTimelineDoc()) > 0;
  miApplyTrans->SetEnabled(selected && hasLength);
  miApplyAllTrans->SetEnabled(selected && hasLength);
  miRandomAllTrans->SetEnabled(hasLength);
}

// ---- the page and the preview --------------------------------------------------------------

void TMainForm::acEffectExecute(TObject*) {
  StopAllPlayback();
  ShowPage(kPageEffect, true);
  pnlStart->SetVisible(false);
  ShowInfoPanel(1, 0);
  PreviewSelectedTransition();
  ShowSourceView(false);
  UpdatePageButtons(kPageEffect);
  UpdateTransitionButtons();
}

void TMainForm::PreviewSelectedTransition() {
  TFSListItem* item = PVEffect->Selected();
  if (!item && PVEffect->Items()->Count() > 0) item = PVEffect->Items()->Item(0);
  if (!item) {
    // An empty catalogue: nothing to name or to play.
    lblSlideInfo->SetCaption(u"");
    return;
  }
  lblSlideInfo->SetCaption(UTF8ToWide(item->Caption()));
  ShowInfoImage(1);
  FPlayCaption = lblSlideInfo->Caption();
  if (FVideoPlayer) FVideoPlayer->PlayTransition(UTF8ToWide(TransitionIdOf(item)));
}

void TMainForm::PVEffectClick(TObject*) {
  PreviewSelectedTransition();
  ShowSourceView(false);
  ShowInfoPanel(1, 0);
}

void TMainForm::PVEffectChange(TObject*) {
  FPlaySource = kPlaySourceSelection;
  StopAllPlayback();
  // The keyboard and the program change the selection too, not only a press of the mouse.
  UpdateTransitionButtons();
  if (TFSListItem* item = PVEffect->Selected()) lblSlideInfo->SetCaption(UTF8ToWide(item->Caption()));
  ShowSourceView(false);
  // The panel under the name is the catalogue's again (a title played left its own there).
  ShowInfoPanel(1, 0);
  ShowInfoImage(1);
  PreviewSelectedTransition();
}

void TMainForm::PVEffectDblClick(TObject* Sender) {
  if (btnAppTrans->Enabled()) acAppTransExecute(Sender);
}

void TMainForm::PVEffectMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  UpdateTransitionButtons();
  FTransitionDrag.Press(Button, X, Y, !SelectedTransitionId(PVEffect).empty());
}

void TMainForm::PVEffectMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  if (!FTransitionDrag.MovedPast(Shift, X, Y)) return;
  const AnsiString id = SelectedTransitionId(PVEffect);
  if (id.empty()) return;
  // The timeline takes the drop on a slot and gives the slot this transition.
  auto* drop = new TFileDrop(id, kTransitionDragFormat);
  DWORD effect = DROPEFFECT_NONE;
  DoDragDrop(drop, drop, DROPEFFECT_COPY, &effect);
  drop->OleUninit();
  drop->Release();
}

void TMainForm::PVEffectMouseUp(TObject*, TMouseButton Button, TShiftState, int, int) { FTransitionDrag.Release(Button); }

// ---- applying ------------------------------------------------------------------------------

void TMainForm::acAppTransExecute(TObject*) {
  if (!PVEffect->Selected() || !FSelIsTransition) return;
  ApplySelectedTransition();
}

void TMainForm::ApplySelectedTransition() {
  const AnsiString id = SelectedTransitionId(PVEffect);
  if (id.empty() || FTimelines.empty()) return;
  TBitmap bitmap;
  LoadPicture(bitmap, TransitionPictureFile(id));
  TDSetSelTrans(GetCurrentTimelineDoc(), UTF8ToWide(id).c_str(), bitmap.Empty() ? nullptr : bitmap.Handle());
  UpdateTimeline(FTimelines[static_cast<size_t>(FCurrentTitle)]);
}

void TMainForm::acAppAllTransExecute(TObject*) {
  if (!PVEffect->Selected() || FTimelines.empty()) return;
  const EngineHandle track = TDGetTrack(GetCurrentTimelineDoc(), kTimelineVideoTrack, 0);
  const int count = TTGetTransClipCount(track);
  for (int i = 0; i < count; ++i) ApplyTransition(TTGetTransClip(track, i), false);
}

void TMainForm::acRandomallExecute(TObject*) {
  if (FTimelines.empty()) return;
  FVideoTrack = TDGetTrack(GetCurrentTimelineDoc(), kTimelineVideoTrack, 0);
  const int count = TTGetClipCount(FVideoTrack);
  for (int i = 0; i < count; ++i) {
    const EngineHandle slot = TTGetTransClip(FVideoTrack, i);
    if (slot && TCGetType(slot) == kTimelineTransition) ApplyTransition(slot, true);
  }
}

void TMainForm::ApplyTransition(EngineHandle Slot, bool UseRandom) {
  if (!Slot) {
    MessageBoxW(Handle(), LanguageText(u"INF_IsSelectStoryTrans").c_str(), LanguageText(u"Info_Title").c_str(),
                MB_ICONINFORMATION);
    return;
  }
  const AnsiString id = UseRandom ? AnsiString(TMGetRandomID()) : SelectedTransitionId(PVEffect);
  // An empty catalogue has nothing to give.
  if (id.empty()) return;
  TRSetTransID(Slot, UTF8ToWide(id).c_str());
  TBitmap bitmap;
  LoadPicture(bitmap, TransitionPictureFile(id));
  if (!bitmap.Empty()) TCSetHBitmap(Slot, bitmap.Handle());
  if (!FTimelines.empty()) UpdateTimeline(FTimelines[static_cast<size_t>(FCurrentTitle)]);
}
