// The fixed parts of the main window: the initial panel state, the step bar's arrows, the fit
// to the work area, the edit page's information panels and header images, the explorer combo,
// moving the window by its client area and its header band, and the commands of the top menu.

#include <algorithm>
#include <functional>

#include "platform/kernel/FileApi.h"
#include "platform/shell/ShellApi.h"
#include "platform/user/WinUser.h"
#include "program/app/About.h"
#include "program/app/MainForm.h"
#include "program/app/OptionForm.h"
#include "program/controls/FSPhotoView.h"
#include "program/app/SharedRoutines.h"
#include "program/core/LogFile.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/LanguageEngine.h"
#include "program/net/UpdateMain.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"
#include "vcl/TypInfo.h"

namespace {

constexpr char kUserGuideFile[] = "User Guide.html";

// The timeline of each title fills the storyboard panel after the window's size changed.
void FitTimelineWindows(const std::vector<EngineHandle>& timelines, TWinControl* panel) {
  for (EngineHandle timeline : timelines)
    if (HWND window = GetTimelineHwnd(timeline)) MoveWindow(window, 0, 0, panel->Width(), panel->Height(), TRUE);
}

constexpr char kStepArrowPart[] = "MainForm(11)";
constexpr int kStepArrowWidth = 12;
constexpr int kStepArrowHeight = 16;

// The page buttons read as steps: an arrow in each gap between two of them, following them
// to the right edge. The arrows are owned by the window and have no name: nothing refers to
// them.
void AddStepArrows(TMainForm* form, const std::vector<TFSButton*>& pages) {
  for (size_t i = 1; i < pages.size(); ++i) {
    const TFSButton* before = pages[i - 1];
    const TFSButton* after = pages[i];
    const int gapLeft = before->Left() + before->Width();
    auto* arrow = new TFSSkinImage(form);
    arrow->SetParent(before->Parent());
    arrow->SetSkinName(kStepArrowPart);
    arrow->SetBounds(gapLeft + (after->Left() - gapLeft - kStepArrowWidth) / 2,
                     before->Top() + (before->Height() - kStepArrowHeight) / 2, kStepArrowWidth, kStepArrowHeight);
    arrow->SetAnchors(TAnchors{akTop, akRight});
  }
}

// The largest 4:3 picture of at most `most` pixels high inside `room`, in whole steps of 4 x 3.
TSize FourByThreeInside(TSize room, int most) {
  const int steps = std::max(1, std::min({room.cx / 4, room.cy / 3, most / 3}));
  return TSize{steps * 4, steps * 3};
}

constexpr int kGap = 8;          // between cards, and from a card to the page's edge
constexpr int kTvBorder = 16;    // the dark bezel around the preview's screen
constexpr int kCardPadding = 12;

// The preview page: the TV as large as the page lets it be (4:3, up to 640 x 480) with the
// remote under it, the two together in the middle of the page, the remote's controls
// following its width.
void LayOutPreview(TMainForm* form) {
  const int pageWidth = form->pnlPreview->Width(), pageHeight = form->pnlPreview->Height();
  const int remoteHeight = form->pnlRemote->Height();
  const TSize screen = FourByThreeInside(
      TSize{pageWidth - 2 * kGap - 2 * kTvBorder, pageHeight - 3 * kGap - remoteHeight - 2 * kTvBorder}, 480);
  const int tvWidth = screen.cx + 2 * kTvBorder, tvHeight = screen.cy + 2 * kTvBorder;
  const int left = (pageWidth - tvWidth) / 2;
  const int top = std::max(kGap, (pageHeight - tvHeight - kGap - remoteHeight) / 2);
  form->pnlTV->SetBounds(left, top, tvWidth, tvHeight);
  for (TControl* surface : std::initializer_list<TControl*>{form->pnlPrevPlay, form->pnlMenuPrev})
    surface->SetBounds(kTvBorder, kTvBorder, screen.cx, screen.cy);
  form->pnlRemote->SetBounds(left, top + tvHeight + kGap, tvWidth, remoteHeight);
  form->MenuTrack->SetWidth(tvWidth - 2 * kTvBorder);
  // Play and stop at the left, the page arrows in the middle, back to the menu at the right.
  form->btnPrev->SetLeft(tvWidth / 2 - kGap / 2 - form->btnPrev->Width());
  form->btnNext->SetLeft(tvWidth / 2 + kGap / 2);
  form->btnBack->SetLeft(tvWidth - kTvBorder - form->btnBack->Width());
}

// The menu designer's 4:3 page as large as its card lets it be (up to 640 x 480), in the
// middle of the card under its title row.
void LayOutMenuDesigner(TMainForm* form) {
  TControl* card = form->pnlMenuCard;
  TControl* designer = form->pnlMenu;
  const int top = form->btnPrevMenuPage->Top() + form->btnPrevMenuPage->Height() + kCardPadding;
  const TSize page = FourByThreeInside(TSize{card->Width() - 2 * kCardPadding, card->Height() - top - kCardPadding}, 480);
  designer->SetBounds((card->Width() - page.cx) / 2, top + (card->Height() - top - kCardPadding - page.cy) / 2,
                      page.cx, page.cy);
}

// The burn page's three outputs share the output card's width evenly, each choice with what
// it does under it.
void LayOutBurnOutputs(TMainForm* form) {
  constexpr int kIndent = 20;  // the radio's mark, so the text lines up with its caption
  const int inner = form->gbBurn->Width() - 2 * kCardPadding - 2 * 4;
  const int column = inner / 3;
  TControl* const choices[] = {form->rbDVD, form->rbDVDFolder, form->rbISO};
  TControl* const notes[] = {form->lblDVDDesc, form->lblDVDFolderDesc, form->lblISODesc};
  for (int i = 0; i < 3; ++i) {
    const int left = kCardPadding + 4 + i * column;
    choices[i]->SetBounds(left, choices[i]->Top(), column - kGap, choices[i]->Height());
    notes[i]->SetBounds(left + kIndent, notes[i]->Top(), column - kGap - kIndent, notes[i]->Height());
  }
}

// A label whose tip is always its whole caption: the pointer resting on it shows what its
// width cuts.
void TipWithCaption(TFSLabel* label) {
  std::function<void(TMessage&)> inherited = label->WindowProc;
  label->WindowProc = [label, inherited](TMessage& message) {
    inherited(message);
    if (message.Msg == CM_TEXTCHANGED) label->SetHint(WideToUTF8(label->Caption()));
  };
}

}  // namespace

void TMainForm::SetFontPitchFixed() {
  for (int i = 0; i < ComponentCount(); ++i)
    SetNestedOrdProp(Components(i), "Font", "Pitch", Variant(static_cast<int>(fpFixed)), tkEnumeration);
}

void TMainForm::InitLayout() {
  ShowPage(kPageEdit, false);
  ShowInfoPanel(2, 0);
  for (TControl* control : std::initializer_list<TControl*>{lblDirverInfo, pvTessaly, pnlMenuPrev, pnlTransPlayer,
                                                            pnlTextEdit, gbISOOptions, gbDVDFolder, pnlSubTipsInfo,
                                                            btnMusicStop, btnPause, lblDVDFolderInfo, lblISOInfo})
    control->SetVisible(false);
  for (TControl* control :
       std::initializer_list<TControl*>{pnlStart, pnlPrevPlay, pnlVideoPlayer, pnlMenuEdit, gbDVDOptions, btnPlayer})
    control->SetVisible(true);
  lblMenuTime->SetVisible(!pnlPrevPlay->Visible());
  for (TControl* control : std::initializer_list<TControl*>{btnDelSlide, btnFullScreen, btnStop, btnCapture, btnSlideLine})
    control->SetEnabled(false);
  cbTemplates->SetItemIndex(0);
  if (cbDVDType->Items()->Count() == 0) {
    cbDVDType->Items()->Add("DVD-R 4.5G(4483MB)");
    cbDVDType->Items()->Add("DVD-R 9.0G(8152MB)");
  }
  if (cbDVDType->ItemIndex() < 0) cbDVDType->SetItemIndex(0);
  // The library and the catalogue draw their thumbnails at the size the start-up gives them
  // (70 x 70), and the menu page's picture list at the size of the list it shows (templates,
  // frames or buttons), not at the view's smallest default.
  pvTessaly->SetThumbnailSize(tsCustom);
  PVEffect->SetThumbnailSize(tsCustom);
  pvMenu->SetThumbnailSize(tsCustom);
  // lblSlideInfo keeps its designed width: it fits the info column it lives in, on up to three
  // lines; a name longer still shows whole in its tip.
  TipWithCaption(lblSlideInfo);
  edtSlideText->SetMaxLength(100);
  ComFontSize->SetMinValue(4);
  ComFontSize->SetMaxValue(200);
  const std::vector<TFSButton*> pages{btnEdit, btnEffect, btnMenu, btnPreview, btnBurn};
  AddStepArrows(this, pages);
  // The step bar is worked with the mouse: a page button that took the focus from a click
  // shows no dotted focus rectangle on the band.
  for (TFSButton* page : pages)
    SendMessageW(page->Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  // The client area is all controls: the header band, outside its buttons, moves the window
  // as the form's own client area would.
  pnlHeader->OnMouseDown = TMouseEvent(this, &TMainForm::FormMouseDown);
  // The help menu offers only the web pages the settings give an address for.
  miSupport->SetVisible(!ReadScrambledValue("HTTP", "SupportPage").empty());
  miProducePage->SetVisible(!ReadScrambledValue("HTTP", "ProductPageURL").empty());
  // So does the menu page's template link.
  lbldownloadmenu->SetVisible(!TemplateDownloadAddress().empty());
  FitToWorkArea();
}

void TMainForm::FitToWorkArea() {
  const TSize size = FitMainFormSize(Screen->WorkAreaRect());
  SetBounds(Left(), Top(), size.cx, size.cy);
  // The size lock reads these two, so they carry the chosen size and follow nothing else.
  pnlEditView->SetWidth(size.cx - kMainFormFrameWidth);
  gbDVDVolume->SetTop(size.cy - kMainFormFrameHeight - gbDVDVolume->Height());
  // Centred on the work area again at the fitted size; a window larger than the work area (it
  // is never below its smallest size) starts at the area's top left, so its caption shows.
  const TRect work = Screen->WorkAreaRect();
  SetBounds(work.Left + std::max(0, (work.Width() - size.cx) / 2), work.Top + std::max(0, (work.Height() - size.cy) / 2),
            size.cx, size.cy);
  // The frame settles while the window is sized, so the controls followed a client area the
  // skinned frame does not leave: they follow the final one now.
  Realign();
  LayOutPreview(this);
  LayOutMenuDesigner(this);
  LayOutBurnOutputs(this);
  FitTimelineWindows(FTimelines, StoryBoardTessaly);
}

void TMainForm::ShowInfoPanel(int Kind, int Sub) {
  pnlClipEditInfo->SetVisible(Kind == 0);
  pnlEffectInfo->SetVisible(Kind == 1);
  pnlLeadInfo->SetVisible(Kind == 2);
  pnlSlideEditInfo->SetVisible(Kind == 3);
  pnlVideoInfo->SetVisible(Kind == 4);
  if (Kind == 4) {
    pnlSubTipsInfo->SetVisible(Sub == 1);
    pnlSubVideoInfo->SetVisible(Sub != 1);
  }
}

void TMainForm::ShowInfoImage(int Kind) {
  imgSlide->SetVisible(Kind == 0);
  imgTrans->SetVisible(Kind == 1);
  imgVideo->SetVisible(Kind == 2);
  imgClip->SetVisible(Kind == 3);
}

void TMainForm::ShowSourceView(bool Show) {
  btnLoadFile->SetVisible(Show);
  pvTessaly->SetVisible(Show);
  pnlVideoPlayer->SetVisible(Show);
  PVEffect->SetVisible(!Show);
  pnlTransPlayer->SetVisible(!Show);
  // Each view keeps its own command buttons beside it.
  pnlSourceButtons->SetVisible(Show);
  pnlTransButtons->SetVisible(!Show);
}

void TMainForm::ShowPlayerBesideTransitions() {
  // The player of the video page, beside the transition catalogue and its buttons: the effect
  // page keeps its list under its own heading while a title or a slot plays.
  ShowSourceView(true);
  pvTessaly->SetVisible(false);
  btnLoadFile->SetVisible(false);
  pnlSourceButtons->SetVisible(false);
  PVEffect->SetVisible(true);
  pnlTransButtons->SetVisible(true);
}

void TMainForm::cbExplorerChange(TObject*) {
  switch (cbExplorer->ItemIndex()) {
    case 0:
      acEditExecute(this);
      cbExplorer->SetTag(0);
      break;
    case 1:
      acEffectExecute(this);
      cbExplorer->SetTag(1);
      break;
    default:
      break;
  }
}

void TMainForm::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  ReleaseCapture();
  SendMessageW(Handle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void TMainForm::tbMenuCustomDrawButton(TToolBar* Sender, TToolButton*, UINT, bool&) {
  Sender->Canvas()->Font()->SetColor(static_cast<TColor>(0xFFFFFF));
}

void TMainForm::miexitClick(TObject*) { Close(); }

void TMainForm::miAboutClick(TObject*) {
  std::unique_ptr<TAboutForm> about(TAboutForm::CreateAbout(this));
  about->ShowModal();
}

void TMainForm::HelpContents1Execute(TObject* Sender) { miAboutClick(Sender); }

void TMainForm::btnHelpClick(TObject*) {
  WideString programFolder, ignored;
  WideGetAppPaths(u"", u"", programFolder, ignored);
  const WideString guide = WideIncludeTrailingBackslash(programFolder) + UTF8ToWide(AnsiString(kUserGuideFile));
  const WideString cannotOpen = LanguageFormat(u"INF_HelpFile_Missing", {guide});
  // A desktop without a program for the guide says so as a missing guide does.
  if (WideFileExists(guide)) OpenOnDesktop(Handle(), guide, cannotOpen);
  else MessageBoxW(Handle(), cannotOpen.c_str(), LanguageText(u"Info_Title").c_str(), MB_OK | MB_ICONINFORMATION);
}

void TMainForm::miContentClick(TObject* Sender) { btnHelpClick(Sender); }

// Only web addresses are opened: a settings value never starts a program or opens a file.
void TMainForm::miSupportClick(TObject*) { OpenUrlInBrowser(WideToUTF8(ReadScrambledValue("HTTP", "SupportPage"))); }

void TMainForm::miProducePageClick(TObject*) {
  OpenUrlInBrowser(WideToUTF8(ReadScrambledValue("HTTP", "ProductPageURL")));
}

void TMainForm::miUpdateClick(TObject*) {
  if (!ActivateWindow("TUpdateMainForm", "Live Update")) ShowLiveUpdate(this, true, ReadProductID());
}

void TMainForm::acOptionsExecute(TObject*) {
  WriteLog("Create frmOption.");
  if (ShowOptions(this)) UpdateSizeEstimate();
}
