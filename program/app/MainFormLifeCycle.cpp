// The main window's life cycle: creation and its engines, the deferred start-up after the
// window shows, page switching, the application-wide keys and the close with its question.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "engines/QM_DVDBurner/DVDBurner.h"
#include "platform/comctl/ComboBox.h"
#include "platform/kernel/FileApi.h"
#include "platform/user/DropFiles.h"
#include "platform/user/WinUser.h"
#include "program/app/MainForm.h"
#include "program/app/Process.h"
#include "program/controls/FSPhotoView.h"
#include "program/controls/FSSpinEdit.h"
#include "program/app/SharedRoutines.h"
#include "program/app/Splash.h"
#include "program/app/Startup.h"
#include "program/core/Config.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/MediaTask.h"
#include "program/engine/Menu.h"
#include "program/engine/VideoLibrary.h"
#include "program/engine/VideoPlayer.h"
#include "program/net/UpdateMain.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"

namespace {

// The template view of the menu model over the menu page's photo view.
class TPhotoViewTemplates : public uMenu::TMenuTemplateView {
 public:
  explicit TPhotoViewTemplates(TFSPhotoView* view) : m_view(view) {}
  void Clear() override { m_view->PhotoItems()->Clear(); }
  void BeginUpdate() override { m_view->PhotoItems()->BeginUpdate(); }
  void EndUpdate() override { m_view->PhotoItems()->EndUpdate(); }
  void AddFile(const WideString& caption, const WideString& fileName) override {
    m_view->PhotoItems()->AddFile(WideToUTF8(caption), fileName);
  }
  int ItemIndex() const override { return m_view->ItemIndex(); }
  WideString ItemFileName(int index) const override { return m_view->PhotoItems()->GetItem(index)->FileName(); }
  void SetThumbWidth(int width) override { m_view->SetThumbWidth(width); }
  void SetThumbHeight(int height) override { m_view->SetThumbHeight(height); }

 private:
  TFSPhotoView* m_view;
};

WideString SystemValue(const char16_t* key) { return AppConfig.ReadString(u"System", key, u""); }

}  // namespace

// ---- creation ----------------------------------------------------------------------------

TMainForm::TCloseHold::TCloseHold(TMainForm* form) : m_form(form) {
  if (m_form->FCloseHolds++ == 0) m_form->SetCloseButtonEnabled(false);
}

TMainForm::TCloseHold::~TCloseHold() {
  if (--m_form->FCloseHolds == 0) m_form->SetCloseButtonEnabled(true);
}

void TMainForm::FormCreate(TObject*) {
  SetFontPitchFixed();
  FClosing = false;
  Application->OnMessage = TMessageEvent(this, &TMainForm::AppMessage);
  // The end of a modal window (a dialog, a message box, the job) carries out a close that
  // waited for it.
  Application->OnModalEnd = TNotifyEvent(this, &TMainForm::ModalEnded);
  CreateTitleTimeline();
  InitEngines();
  ApplyLanguage();
  InitLayout();
  LoadTransitionList();
  FVideoPlayer = std::make_unique<TVideoPlayer>(Handle(), pnlVideoPlayer->Handle(), pnlTransPlayer->Handle());
  FPlayerView = FVideoPlayer->GetView();
  btnFullScreen->SetTag(1);
  FMenu->CreatePreviewer(pnlPrevPlay, Handle());
  WideString programFolder, ignored;
  WideGetAppPaths(u"", u"", programFolder, ignored);
  const WideString seaTemplate = WideIncludeTrailingBackslash(programFolder) + u"templates/Landscape/sea1/";
  if (WideDirectoryExists(seaTemplate)) FMenu->SetTemplatePath(seaTemplate);
  FThumbnailPath = SystemValue(u"ThumbnailPath");
  UpdateTimeLabel(0);
  tbMenu->SetDoubleBuffered(true);
  InitSourceImport();
  // The start-up's InitWorkFolders wrote "TempPath"; an empty value makes no folder.
  const WideString temp = SystemValue(u"TempPath");
  if (!temp.empty()) ForceDirectoriesW(temp);
}

void TMainForm::InitEngines() {
  FOpeningProject = false;
  FVideoLibrary = std::make_unique<TVideoLibrary>();
  FMenuTemplateView = std::make_unique<TPhotoViewTemplates>(pvMenu);
  FMenu = std::make_unique<uMenu::TMenu>(Handle(), pnlMenuPrev->Handle(), FMenuTemplateView.get());
  DragAcceptFiles(Handle(), TRUE);
  BNRegisterMsgHwnd(reinterpret_cast<uintptr_t>(Handle()));
  BNCheckBurnEngineVersion();
  BNCheckBurnDriver();
  btnMenu->SetTag(0);
  btnMenuPlay->SetTag(2);
  FPreviewIndex = 0;
  FFullScreen = false;
  pvTessaly->SetThumbWidth(70);
  pvTessaly->SetThumbHeight(70);
  PVEffect->SetThumbWidth(70);
  PVEffect->SetThumbHeight(70);
  FMenuMusicSeconds = 0.0;
  edtLV->SetText("My DVD");
  if (SystemValue(u"UpdatePeriod").empty()) AppConfig.WriteString(u"System", u"UpdatePeriod", u"7");
  if (SystemValue(u"ISOOutPath").empty()) {
    const WideString isoFolder = UTF8ToWide(GetMyDocumentsPath()) + SystemValue(u"name") + u"/ISO";
    ForceDirectoriesW(isoFolder);
    AppConfig.WriteString(u"System", u"ISOOutPath", isoFolder);
  }
  edtISOFileName->SetText(WideToUTF8(MakeDefaultISOFileName()));
  ShowInfoImage(-1);
  FCurrentTitle = 0;
  FSelIsTransition = false;
  MainFormCanClose = true;
  FHasProjectFile = false;
  FProjectFileName.clear();
}

void TMainForm::FormShow(TObject*) {
  if (btnEdit->CanFocus()) btnEdit->SetFocus();
  RegisterTimelineCallbacks(FTimeline);
  PostMessageW(Handle(), WM_TIMER, kTimerDeferredStartup, 0);
}

void TMainForm::DeferredStartup() {
  {
    // A close asked for meanwhile waits; it is carried out once this has ended, however it
    // ends.
    TCloseHold hold(this);
    SetBounds(Left(), Top(), pnlEditView->Width() + kMainFormFrameWidth,
              gbDVDVolume->Top() + gbDVDVolume->Height() + kMainFormFrameHeight);
    tbMenu->Repaint();
    CloseSplash();

    TTreeNodes* nodes = tvStoryBoard->Items();
    nodes->Clear();
    TTreeNode* root = nodes->AddChild(nullptr, "DVD-Video");
    nodes->AddChild(root, "Titleset1");
    tvStoryBoard->FullExpand();
    root->GetLastChild()->SetImageIndex(1);
    tvStoryBoard->SetSelected(nodes->Item(1));
    FMenu->InsertTitle(root->Count() - 1);

    ShowLiveUpdate(Application, false, ReadProductID());
    const bool opened = OpenCommandLineProject(WideParamStr(1));
    RestoreSourcesAtStartup();
    // The restored library selects its last source; the storyboard shows the opened project's
    // title selected, so the panel describes that title, as a click on it does.
    if (opened) tvStoryBoardClick(tvStoryBoard);
  }
  // From now on each resize is undone within 200 ms; one check now covers what happened
  // during the start-up.
  FSizeLocked = true;
  SetTimer(Handle(), kTimerSizeLock, 200, nullptr);
}

// ---- pages -------------------------------------------------------------------------------

void TMainForm::ShowPage(uint8_t Page, bool Activate) {
  pnlEditView->SetVisible(Page == kPageEdit || Page == kPageEffect);
  pnlMenuView->SetVisible(Page == kPageMenu);
  pnlPreview->SetVisible(Page == kPagePreview);
  if (pnlPreview->Visible()) FPage = kPagePreview;
  pnlBurnerView->SetVisible(Page == kPageBurn);
  UpdatePageButtons(Page);
  if (Activate) {
    FPage = Page;
    FPlaySource = 0;
    StopMenuPreview();
    StopMusicPreview();
    if (FMenu) FMenu->StopPreview();
    if (FVideoPlayer) FVideoPlayer->StopTransition();
  }
  if (pnlBurnerView->Visible()) SetTimer(Handle(), kTimerBurnSpace, 1000, nullptr);
}

void TMainForm::UpdatePageButtons(uint8_t Page) {
  for (TFSButton* button : {btnEdit, btnEffect, btnMenu, btnBurn, btnPreview}) button->SetSkinPart("MainForm", 10);
  switch (Page) {
    case kPageEdit:
      btnEdit->SetSkinPart("MainForm", 14);
      cbExplorer->SetItemIndex(0);
      break;
    case kPageEffect:
      btnEffect->SetSkinPart("MainForm", 14);
      cbExplorer->SetItemIndex(1);
      break;
    case kPageMenu:
      btnMenu->SetSkinPart("MainForm", 14);
      break;
    case kPageBurn:
      btnBurn->SetSkinPart("MainForm", 14);
      break;
    case kPagePreview:
      btnPreview->SetSkinPart("MainForm", 14);
      break;
    default:
      break;
  }
  // A page button at rest shows no focus: the focus on the step bar follows the current page.
  const std::pair<uint8_t, TFSButton*> steps[] = {
      {kPageEdit, btnEdit}, {kPageEffect, btnEffect}, {kPageMenu, btnMenu}, {kPagePreview, btnPreview}, {kPageBurn, btnBurn}};
  TFSButton* current = nullptr;
  for (const auto& [page, button] : steps)
    if (page == Page) current = button;
  if (!current || !current->CanFocus()) return;
  for (const auto& step : steps)
    if (step.second != current && step.second->Focused()) current->SetFocus();
}

// ---- keys ----------------------------------------------------------------------------------

namespace {

// Whether the keys at `hwnd` go to a combo box whose list is dropped: the combo box itself, or
// the edit field inside it.
bool ListDroppedAt(HWND hwnd) {
  for (HWND window : {hwnd, GetParent(hwnd)})
    if (window && SendMessageW(window, platform::CB_GETDROPPEDSTATE, 0, 0) != 0) return true;
  return false;
}

}  // namespace

void TMainForm::AppMessage(MSG& Msg, bool& Handled) {
  if (Msg.message != WM_KEYDOWN) return;
  if (MenuPreviewKey(Msg)) {
    Handled = true;
    return;
  }
  switch (Msg.wParam) {
    case VK_ESCAPE:
      if (FFullScreen) SetFullScreen(false);
      if (pnlMenuPrev->Visible() && btnBack->OnClick) btnBack->OnClick(this);
      break;
    case VK_F1:
      btnHelpClick(this);
      break;
    case VK_RETURN:
      // Only this window's own Enter is dropped: a modal dialog's loop passes its keys through
      // here too, and its Enter is its default answer.
      if (Msg.hwnd && HandleAllocated() && (Msg.hwnd == Handle() || IsChild(Handle(), Msg.hwnd))) {
        // But for the menu designer's, which ends the text being edited in it with Enter.
        if (pnlMenu->HandleAllocated() && IsChild(pnlMenu->Handle(), Msg.hwnd) &&
            (SendMessageW(Msg.hwnd, WM_GETDLGCODE, VK_RETURN, 0) & DLGC_WANTALLKEYS) != 0)
          break;
        // Nor a dropped list's, which takes the item it shows and closes.
        if (ListDroppedAt(Msg.hwnd)) break;
        Handled = true;
        // A number being typed is finished by it all the same.
        if (auto* spin = dynamic_cast<TFSCustomSpinEdit*>(TWinControl::FindControl(Msg.hwnd))) spin->FinishTyping();
      }
      break;
    default:
      break;
  }
}

void TMainForm::SkinFormCloseQuery(TObject*, bool&) {}

void TMainForm::FormKeyDown(TObject*, WORD&, TShiftState) {}

// ---- close ---------------------------------------------------------------------------------

void TMainForm::FormClose(TObject*, TCloseAction& Action) {
  // Another close's question is on screen: that close decides.
  if (FAskingToClose) {
    Action = caNone;
    return;
  }
  // A start-up, an import or a dialog is running (or the clip editor asks its question): the
  // close waits for it, so nothing closes under work that is not done and no close is lost.
  if (!MainFormCanClose || !CloseButtonEnabled() || FCloseHolds > 0 || Application->ModalLevel() > 0) {
    FCloseWaiting = true;
    Action = caNone;
    return;
  }
  {
    TCloseHold hold(this);
    FAskingToClose = true;
    struct Asked {
      bool& asking;
      ~Asked() { asking = false; }
    } asked{FAskingToClose};
    if (!AskToSaveBeforeClose()) Action = caNone;
  }
  if (Action == caNone) {
    // The user chose to go on working: a termination signal's close ends here too.
    if (FTerminating) {
      FTerminating = false;
      KillTimer(Handle(), kTimerTerminate);
    }
    return;
  }
  FClosing = true;
  // The player comes back from full screen and stops before the engines go.
  if (FFullScreen) SetFullScreen(false);
  if (btnStop->OnClick) btnStop->OnClick(btnStop);
  StopMenuPreview();
  CloseEngines();
}

// A termination signal asks for the close that the close button asks for, but it does not wait
// for the user: a window that waits for an answer (a dialog, a message box, the clip editor) is
// closed as its close button would close it, each one once (one that stays, a box without a
// cancelling answer, is then told the session ends), and the close is carried out when the
// last has gone. Work that ends by itself (an import under its overlay, the start-up) is
// waited for, and the close's own question to save is left to the user: answering Cancel
// keeps the program running.
void TMainForm::WMTerminateRequest(TMessage& message) {
  message.Result = 0;
  if (FClosing || FTerminating) return;
  FTerminating = true;
  FTerminateClosed.clear();
  SetTimer(Handle(), kTimerTerminate, 100, nullptr);
  TerminateStep();
}

void TMainForm::TerminateStep() {
  if (FClosing || !FTerminating) {
    KillTimer(Handle(), kTimerTerminate);
    return;
  }
  if (FAskingToClose) return;
  // The window that waits for an answer: the active one, or, while another program has the
  // desktop's focus (or the user's click went to the main window), the one the main window
  // last brought up.
  auto waits = [this](HWND window) {
    return window && window != Handle() && IsWindowVisible(window) && IsWindowEnabled(window) &&
           !dynamic_cast<TProcessForm*>(TWinControl::FindControl(window));
  };
  HWND active = GetActiveWindow();
  if (!waits(active)) active = GetLastActivePopup(Handle());
  if (waits(active)) {
    const auto told = std::count(FTerminateClosed.begin(), FTerminateClosed.end(), active);
    if (told == 0) {
      FTerminateClosed.push_back(active);
      PostMessageW(active, WM_CLOSE, 0, 0);
    } else if (told == 1) {
      // Still there after its close: a box that only its buttons answer (Yes or No) is told
      // that the session ends, and answers as it does when the program ends under it. The
      // windows that own it hear it first, as every window does when a session ends: the
      // job window whose question it is stops its job instead of going on after a No.
      FTerminateClosed.push_back(active);
      std::vector<HWND> owners;
      for (HWND owner = GetWindow(active, GW_OWNER); owner && owner != Handle(); owner = GetWindow(owner, GW_OWNER))
        owners.push_back(owner);
      for (auto owner = owners.rbegin(); owner != owners.rend(); ++owner) PostMessageW(*owner, WM_ENDSESSION, TRUE, 0);
      PostMessageW(active, WM_ENDSESSION, TRUE, 0);
    }
    return;
  }
  if (FCloseWaiting)
    CarryOutWaitingClose();
  else
    PostMessageW(Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool TMainForm::ProjectChangedSinceSave() {
  // Without an open project file every state counts as changed; with one, the storyboard is
  // compared with the file.
  return !FHasProjectFile || IsProjectModified();
}

bool TMainForm::AskToSaveBeforeClose() {
  if (!ProjectChangedSinceSave() || !HasTitleContent()) return true;
  // The main window's own question: it waits, disabled, until the question is answered.
  const int answer = MessageBoxW(Handle(), LanguageText(u"lbl_Save_Info_Caption").c_str(),
                                 LanguageText(u"Info_Title").c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
  switch (answer) {
    case IDYES:
      // A save that did not happen (cancelled, refused, failed) keeps the window open.
      acSaveExecute(this);
      return FSaved;
    case IDNO:
      return true;
    default:
      return false;
  }
}

void TMainForm::CloseEngines() {
  if (FEnginesClosed) return;
  FEnginesClosed = true;
  if (const AnsiString failure = SaveSourcesList(); !failure.empty()) {
    // The user learns that the library will not come back, in a box unless the session is
    // ending (nobody is left to answer one then).
    std::fprintf(stderr, "brantwell: %s\n", failure.c_str());
    std::fflush(stderr);
    if (!FTerminating && HandleAllocated() && IsWindowVisible(Handle()))
      MessageBoxW(Handle(), LanguageFormat(u"INF_SourcesListNotSaved", {UTF8ToWide(failure)}).c_str(),
                  LanguageText(u"Info_Title").c_str(), MB_OK | MB_ICONWARNING);
  }
  auto freed = [this](const char* what) {
    if (OnEngineFreed) OnEngineFreed(what);
  };
  FTaskMgr.reset();
  freed("task manager");
  FVideoLibrary.reset();
  freed("video library");
  FVideoPlayer.reset();
  freed("video player");
  FMenu.reset();
  FMenuTemplateView.reset();
  freed("menu");
  FSizeLocked = false;
  if (HandleAllocated()) KillTimer(Handle(), kTimerSizeLock);
  DestroyAllTimelines();
  freed("timelines");
}

void TMainForm::DestroyAllTimelines() {
  for (EngineHandle timeline : FTimelines) DestroyTimeline(timeline);
  FTimelines.clear();
  FTimeline = 0;
}
