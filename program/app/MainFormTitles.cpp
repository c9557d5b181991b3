// The storyboard of titles: one timeline per title, the tree that lists them, adding,
// switching and deleting titles, the disc-usage gauge and label, and the checks the other
// pages make on the titles before they leave the edit page.

#include <algorithm>
#include <cmath>

#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/kernel/FileApi.h"
#include "platform/user/WinUser.h"
#include "program/app/MainForm.h"
#include "program/app/SharedRoutines.h"
#include "program/controls/FSPhotoView.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/Menu.h"
#include "program/engine/TimelineEngine.h"
#include "rtl/Format.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/StringList.h"

namespace {

// The storyboard holds at most this many titles.
constexpr int kMaxTitles = 20;

AnsiString TitleName(int position) { return "Titleset" + IntToStr(position); }

// A title node is a child of the root; the root has children, titles have none.
bool IsTitleNode(const TTreeNode* node) { return node && node->Count() == 0 && node->Parent(); }

}  // namespace

void TMainForm::CreateTitleTimeline(bool WithWindow) {
  RECT rect{0, 0, StoryBoardTessaly->Width(), StoryBoardTessaly->Height()};
  const EngineHandle timeline = WithWindow
                                    ? CreateTimeline(StoryBoardTessaly->Handle(), &rect, kProgramTimelineOptions, 0)
                                    : CreateWindowlessTimeline();
  FTimelines.push_back(timeline);
  FTimeline = timeline;
  InitTimeline(timeline);
  SetColors(24, kProgramTimelineTrackColor);
  SetLanguageText(100, LanguageText(u"INF_TimeLineCaption").c_str());
  SendTimelineCommand(timeline, kTimelineCommandLayout, 0, kProgramTimelineLayout);
  RegisterTimelineCallbacks(timeline);
  FTimelineDoc = GetTimelineDoc(timeline);
  FVideoTrack = TDGetTrack(FTimelineDoc, 1, 0);
}

HWND TMainForm::TitleTimelineWindow(int Index) {
  if (Index < 0 || Index >= static_cast<int>(FTimelines.size())) return nullptr;
  const EngineHandle timeline = FTimelines[static_cast<size_t>(Index)];
  if (HWND window = GetTimelineHwnd(timeline)) return window;
  if (FDeferTimelineWindows) return nullptr;
  const RECT rect{0, 0, StoryBoardTessaly->Width(), StoryBoardTessaly->Height()};
  HWND window = CreateTimelineWindow(timeline, StoryBoardTessaly->Handle(), &rect);
  UpdateTimeline(timeline);
  return window;
}

EngineHandle TMainForm::GetCurrentTimelineDoc() {
  FTimelineDoc = GetTimelineDoc(FTimelines.at(static_cast<size_t>(FCurrentTitle)));
  return FTimelineDoc;
}

bool TMainForm::HasTitleContent() {
  for (EngineHandle timeline : FTimelines)
    if (TDGetLength(GetTimelineDoc(timeline)) > 0) return true;
  return false;
}

AnsiString TMainForm::CurrentTitleLengthText() {
  if (FCurrentTitle < 0 || FCurrentTitle >= static_cast<int>(FTimelines.size())) return FormatDuration(0);
  // Held to range as the playing-time label holds it: a length no disc can count still reads.
  return FormatDuration(static_cast<Cardinal>(ShownSeconds(TDGetLength(GetCurrentTimelineDoc()))));
}

void TMainForm::UpdateTimeLabel(double ExtraSeconds) {
  double total = 0.0;
  for (EngineHandle timeline : FTimelines) {
    const double length = TDGetLength(GetTimelineDoc(timeline));
    if (length > 0) total += length;
  }
  // The menu music as the caller measured it, else what the pages hold now: a refresh for a
  // clip or the disc type keeps the music the menu page counted.
  const double seconds = total + (ExtraSeconds > 0 ? ExtraSeconds : MenuMusicSeconds());
  static constexpr int kRates[] = {5120, 7520, 10112};
  const int quality = cbVideoquality->ItemIndex();
  const int rate = quality >= 0 && quality <= 2 ? kRates[quality] : kRates[0];
  gbDVDVolume->SetPosition(static_cast<int>(PlayingMegabytes(seconds, rate)));
  // The time used to the second (a disc of short clips does not read as empty), the room in
  // whole minutes of the disc's mark, as Start counts it: what the label says fits is taken.
  const int used = ShownSeconds(seconds);
  const int capacityMinutes = DiscRoomMinutes(DiscCapacityMegabytes(), rate);
  const AnsiString usedText = Format("%d:%.2d", {used / 60, used % 60});
  lblTimerInfo->SetCaption(LanguageFormat(u"LBL_Time_Tag", {usedText, capacityMinutes}));
}

// ---- adding a title ---------------------------------------------------------------------

void TMainForm::acAddSlideExecute(TObject*) {
  TTreeNode* root = tvStoryBoard->Items()->GetFirstNode();
  if (!root) return;
  if (root->Count() >= kMaxTitles) {
    MessageBoxW(Handle(), LanguageText(u"INF_NoAddSlideShow").c_str(), LanguageText(u"Info_Title").c_str(),
                MB_OK | MB_ICONINFORMATION);
    return;
  }
  for (EngineHandle timeline : FTimelines) ShowWindow(GetTimelineHwnd(timeline), SW_HIDE);
  CreateTitleTimeline();
  FCurrentTitle = root->Count() - 1;
  // Named after the node count taken before the add, the root included: the new title's
  // 1-based position.
  const int nodeCount = tvStoryBoard->Items()->Count();
  tvStoryBoard->Items()->AddChild(root, TitleName(nodeCount));
  TTreeNode* added = root->GetLastChild();
  tvStoryBoard->SetSelected(added);
  added->SetImageIndex(1);
  FMenu->InsertTitle(root->Count() - 1);
  Application->ProcessMessages();
  ShowTitleAdded();
}

void TMainForm::ShowTitleAdded() {
  if (TTreeNode* selected = tvStoryBoard->Selected()) {
    lblSlidename->SetCaption(selected->Text());
    lblSlideInfo->SetCaption(selected->Text());
  }
  lblSlidelength->SetCaption(CurrentTitleLengthText());
  ShowInfoPanel(3, 0);
  ShowInfoImage(0);
  ShowSourceView(true);
  const TTreeNode* root = tvStoryBoard->Items()->GetFirstNode();
  btnDelSlide->SetEnabled(root && root->Count() > 1);
}

// ---- switching titles -------------------------------------------------------------------

void TMainForm::tvStoryBoardChanging(TObject*, TTreeNode* Node, bool&) {
  if (!IsTitleNode(Node)) return;
  FPlaySource = 4;
  acStop->Execute();
  if (FCurrentTitle >= 0 && FCurrentTitle < static_cast<int>(FTimelines.size()))
    ShowWindow(GetTimelineHwnd(FTimelines[static_cast<size_t>(FCurrentTitle)]), SW_HIDE);
}

void TMainForm::tvStoryBoardChange(TObject*, TTreeNode*) {
  TTreeNode* selected = tvStoryBoard->Selected();
  if (!selected) return;
  // The root is no title: the current title stays as it was.
  if (!IsTitleNode(selected)) return;
  FCurrentTitle = selected->Index();
  selected->SetSelectedIndex(1);
  if (FCurrentTitle < static_cast<int>(FTimelines.size())) {
    ShowWindow(TitleTimelineWindow(FCurrentTitle), SW_SHOW);
    GetCurrentTimelineDoc();
    FVideoTrack = TDGetTrack(FTimelineDoc, 1, 0);
  }
  // The tree reports a click before it moves the selection to the clicked title: a panel
  // describing a title follows the selection to the one chosen.
  if (pnlSlideEditInfo->Visible()) DescribeSelectedTitle();
  SetTimer(Handle(), kTimerShowFirstTitle, 5, nullptr);
}

void TMainForm::DescribeSelectedTitle() {
  TTreeNode* selected = tvStoryBoard->Selected();
  if (!IsTitleNode(selected)) return;
  lblSlidename->SetCaption(selected->Text());
  lblSlideInfo->SetCaption(selected->Text());
  lblSlidelength->SetCaption(CurrentTitleLengthText());
}

void TMainForm::tvStoryBoardClick(TObject*) {
  TTreeNode* selected = tvStoryBoard->Selected();
  if (!IsTitleNode(selected)) return;
  FPlaySource = 4;
  // Stopping a stopped player is a no-op of the player's own stop command.
  acStop->Execute();
  DescribeSelectedTitle();
  lblPlaytimeinfo->SetCaption("00:00:00 / 00:00:00");
  ShowInfoPanel(3, 0);
  ShowInfoImage(0);
  UpdatePageButtons(kPageEdit);
  ShowSourceView(true);
}

void TMainForm::tvStoryBoardDblClick(TObject*) {
  POINT point{};
  GetCursorPos(&point);
  ::ScreenToClient(tvStoryBoard->Handle(), &point);
  if (!tvStoryBoard->GetNodeAt(point.x, point.y)) return;
  if (!IsTitleNode(tvStoryBoard->Selected())) return;
  acPlaySilde->Execute();
}

void TMainForm::tvStoryBoardCollapsing(TObject*, TTreeNode*, bool& AllowCollapse) { AllowCollapse = false; }

void TMainForm::tvStoryBoardCustomDrawItem(TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State,
                                           bool& DefaultDraw) {
  DefaultDraw = true;
  if (!Node || !IsTitleNode(Node) || !State.Contains(cdsSelected)) return;
  // White on the dark purple reads at 6.9:1 (black on it was 3:1).
  Sender->Canvas()->Brush()->SetColor(RGB(91, 86, 119));
  Sender->Canvas()->Font()->SetColor(clWhite);
}

void TMainForm::pmTvStbPopup(TObject*) {
  const TTreeNode* root = tvStoryBoard->Items()->GetFirstNode();
  NRemoveSlideShow->SetEnabled(root && root->Count() > 1);
}

// ---- deleting a title -------------------------------------------------------------------

void TMainForm::acDelSlideExecute(TObject*) {
  if (!acDelSlide->Enabled()) return;
  acDelSlide->SetEnabled(false);
  struct ReEnable {
    TAction* action;
    ~ReEnable() { action->SetEnabled(true); }
  } reEnable{acDelSlide};

  TTreeNode* selected = tvStoryBoard->Selected();
  if (!btnDelSlide->Enabled() || !IsTitleNode(selected)) return;
  if (MessageBoxW(Handle(), LanguageText(u"INF_DelSlideshow").c_str(), LanguageText(u"Info_Title").c_str(),
                  MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  if (FPlayState == 1 || FPlayState == 2) acStop->Execute();
  Application->ProcessMessages();
  // The message pump may have changed the selection or the titles: the node is looked at
  // again, and nothing goes unless it can still be deleted. Its timeline is destroyed only
  // once its node is known to go with it, so tree and titles stay in step.
  selected = tvStoryBoard->Selected();
  if (!IsTitleNode(selected) || tvStoryBoard->Items()->Count() <= 2) return;
  if (FCurrentTitle < 0 || FCurrentTitle >= static_cast<int>(FTimelines.size())) return;

  const EngineHandle current = FTimelines[static_cast<size_t>(FCurrentTitle)];
  std::vector<EngineHandle> kept;
  EngineHandle doomed = 0;
  for (size_t i = 0; i < FTimelines.size(); ++i) {
    if (FTimelines[i] != current) {
      kept.push_back(FTimelines[i]);
    } else {
      FMenu->RemoveTitle(static_cast<int32_t>(i));
      doomed = FTimelines[i];
    }
  }
  // The tree's selection events read the array: it holds the kept titles before the node goes.
  FTimelines = kept;
  if (FTimeline == doomed) FTimeline = FTimelines.empty() ? 0 : FTimelines.back();
  DestroyTimeline(doomed);
  DeleteSelectedTitleNode();

  if (FCurrentTitle >= 0) {
    if (TTreeNode* now = tvStoryBoard->Selected()) {
      lblSlidename->SetCaption(now->Text());
      lblSlideInfo->SetCaption(now->Text());
    }
    lblSlidelength->SetCaption(CurrentTitleLengthText());
    ShowInfoImage(0);
  }
  lblPlaytimeinfo->SetCaption("00:00:00 / 00:00:00");
  UpdateTimeLabel(0);
  const TTreeNode* root = tvStoryBoard->Items()->GetFirstNode();
  btnDelSlide->SetEnabled(root && root->Count() > 1);
}

void TMainForm::DeleteSelectedTitleNode() {
  TTreeNodes* nodes = tvStoryBoard->Items();
  TTreeNode* node = tvStoryBoard->Selected();
  if (!node || node->Count() > 0 || nodes->Count() <= 2) return;
  TTreeNode* root = node->Parent();
  if (!root) return;
  if (node == root->GetFirstChild()) {
    // The array no longer holds the deleted title: the new first title is index 0.
    FCurrentTitle = 0;
    node->Delete();
    tvStoryBoard->SetSelected(root->GetFirstChild());
  } else {
    TTreeNode* previous = node->GetPrevSibling();
    --FCurrentTitle;
    node->Delete();
    tvStoryBoard->SetSelected(previous);
  }
  // Deleting the selected node lets the tree select a neighbour while the node is still
  // counted; the title that is now selected is the current one.
  if (TTreeNode* selected = tvStoryBoard->Selected(); IsTitleNode(selected)) FCurrentTitle = selected->Index();
  if (FCurrentTitle >= 0 && FCurrentTitle < static_cast<int>(FTimelines.size())) {
    ShowWindow(TitleTimelineWindow(FCurrentTitle), SW_SHOW);
    GetCurrentTimelineDoc();
    FVideoTrack = TDGetTrack(FTimelineDoc, 1, 0);
  }
  nodes->BeginUpdate();
  for (int i = std::max(FCurrentTitle, 0); i < root->Count(); ++i) root->Item(i)->SetText(TitleName(i + 1));
  nodes->EndUpdate();
}

// ---- the edit page ----------------------------------------------------------------------

void TMainForm::acEditExecute(TObject*) {
  // The panel describes again what the user last selected on this page, or nothing: the pages
  // between (but the effect page) leave its description as it was.
  const bool describedTitle = pnlSlideEditInfo->Visible() && IsTitleNode(tvStoryBoard->Selected());
  const bool describedClip =
      pnlClipEditInfo->Visible() && FSelectedClip != 0 && TCGetType(FSelectedClip) == kTimelineVideoClip;
  acStop->Execute();
  ShowPage(kPageEdit, true);
  const int count = pvTessaly->Items()->Count();
  const int selected = pvTessaly->ItemIndex();
  if (describedTitle) {
    FPlaySource = 4;
    DescribeSelectedTitle();
    ShowInfoPanel(3, 0);
    ShowInfoImage(0);
  } else if (describedClip) {
    FPlaySource = 2;
    ShowInfoPanel(0, 0);
    ShowInfoImage(3);
  } else if (selected >= 0) {
    // Described here whether or not it was selected already: an item that stays selected
    // raises no selection event, and the panel would go on describing what the last page showed.
    SelectSource(selected);
  } else {
    // No source is selected: none is described.
    ShowInfoPanel(count > 0 ? 4 : 2, count > 0 ? 1 : 0);
    lblSlideInfo->SetCaption("");
    ShowInfoImage(-1);
  }
  ShowSourceView(true);
  UpdatePageButtons(kPageEdit);
  pnlStart->SetVisible(count == 0);
  pvTessaly->SetVisible(count > 0);
}

// ---- checks before leaving the edit page -----------------------------------------------

bool TMainForm::CheckEmptyTitles(int& FirstEmpty) {
  int count = 0;
  AnsiString names;
  FirstEmpty = -1;
  for (size_t i = 0; i < FTimelines.size(); ++i) {
    if (TDGetLength(GetTimelineDoc(FTimelines[i])) > 0) continue;
    if (FirstEmpty < 0) FirstEmpty = static_cast<int>(i);
    if (!names.empty()) names += ",";
    names += TitleName(static_cast<int>(i) + 1);
    ++count;
  }
  if (count == 0) return true;
  // One empty title is named alone; the storyboard's only title cannot be removed, so the
  // message does not offer it.
  AnsiString text;
  if (count > 1) text = WideToUTF8(LanguageFormat(u"INF_AllowLeaveEdit_Caption", {count, names}));
  else if (FTimelines.size() > 1) text = WideToUTF8(LanguageFormat(u"INF_AllowLeaveEdit_One", {names}));
  else text = WideToUTF8(LanguageFormat(u"INF_AllowLeaveEdit_Only", {names}));
  MessageBoxW(Handle(), UTF8ToWide(text).c_str(), LanguageText(u"Info_Title").c_str(), MB_OK | MB_ICONINFORMATION);
  acEditExecute(this);
  if (btnEdit->CanFocus()) btnEdit->SetFocus();
  return false;
}

bool TMainForm::PrepareToLeaveEditPage() {
  int firstEmpty = -1;
  if (!CheckEmptyTitles(firstEmpty)) {
    TTreeNodes* nodes = tvStoryBoard->Items();
    if (firstEmpty + 1 < nodes->Count()) tvStoryBoard->SetSelected(nodes->Item(firstEmpty + 1));
    return false;
  }
  StopAllPlayback();
  GenerateMenuThumbnails();
  return true;
}

bool TMainForm::CheckTitleFiles(EngineHandle Timeline, TStrings* List) {
  const EngineHandle doc = GetTimelineDoc(Timeline);
  const int tracks = TDGetTypeTrackCount(doc, 1);
  bool missing = false;
  for (int t = 0; t < tracks; ++t) {
    const EngineHandle track = TDGetTrack(doc, 1, t);
    for (int i = 0; i < TTGetClipCount(track); ++i) {
      const char16_t* file = TCGetFileName(TTGetClip(track, i));
      if (file && !WideFileExists(file)) {
        if (List) List->Add(WideToUTF8(file));
        missing = true;
      }
    }
  }
  return tracks > 0 && !missing;
}
