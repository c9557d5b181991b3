// The menu page: the menu engine's designer window beside the controls that change the element
// chosen in it (template, frame and button lists, the text item editor, the background picture,
// a title's own picture), the page's background music with listening, and paging through the
// menu pages. The title thumbnails are brought up to date in MainFormMenuThumbnails.cpp.

#include <cmath>
#include <functional>
#include <memory>

#include "program/app/MainForm.h"
#include "program/controls/FSPhotoView.h"
#include "program/core/LogFile.h"
#include "program/core/WideFileUtils.h"
#include "program/engine/DecoderLibrary.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/MediaInfo.h"
#include "program/engine/Menu.h"
#include "program/engine/VideoPlayer.h"
#include "rtl/Numbers.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Dialogs.h"

namespace {

// What edtMusic shows for a page without music.
constexpr char16_t kNoMusic[] = u"...";

// The picture lists: INI section and key, thumbnail size.
struct TPictureList {
  const char16_t* section;
  const char16_t* key;
  int size;
};
constexpr TPictureList kTemplateList{u"main", u"preview", 95};
constexpr TPictureList kFrameList{u"main", u"frame0_image", 90};
constexpr TPictureList kPreviousButtonList{u"buttons", u"prevbtn", 55};
constexpr TPictureList kPlayButtonList{u"buttons", u"playbtn", 55};
constexpr TPictureList kNextButtonList{u"buttons", u"nextbtn", 55};

// The designer's elements (lParam of its notification).
constexpr LPARAM kElementBackground = 1, kElementText = 6;
constexpr WPARAM kElementChosen = 2;

void ShowMenuInfo(HWND owner, const char16_t* key) {
  MessageBoxW(owner, LanguageText(key).c_str(), LanguageText(u"Info_Title").c_str(), MB_OK | MB_ICONINFORMATION);
}

WideString EditText(TFSEdit* edit) { return Trim(UTF8ToWide(edit->Text())); }

bool ShowsMusic(const WideString& text) { return !text.empty() && text != kNoMusic; }

// A file chosen with the program's open dialog; empty when cancelled.
WideString ChooseFile(TComponent* owner, const char16_t* filterKey) {
  std::unique_ptr<TOpenDialog> dialog = std::make_unique<TOpenDialog>(owner);
  dialog->SetFilter(WideToUTF8(LanguageText(filterKey)));
  dialog->SetOptions(TOpenOptions{ofHideReadOnly, ofNoChangeDir, ofFileMustExist, ofEnableSizing});
  if (!dialog->Execute()) return {};
  return UTF8ToWide(dialog->FileName());
}

// Keys typed in the designer reach the class library through the panel that holds it, which is
// asked which of the dialog keys (arrows, Tab, Enter, Esc) and characters its focused window
// takes: the designer, a window of the menu engine, answers for itself, so that a text edited
// in it keeps its arrows and Enter instead of the form moving the focus.
void LetTheDesignerAnswerForItsKeys(TWinControl* panel) {
  std::function<void(TMessage&)> inherited = panel->WindowProc;
  panel->WindowProc = [panel, inherited](TMessage& message) {
    if (message.Msg == WM_GETDLGCODE && panel->HandleAllocated()) {
      const HWND focus = GetFocus();
      if (focus && IsChild(panel->Handle(), focus)) {
        message.Result = SendMessageW(focus, WM_GETDLGCODE, message.WParam, message.LParam);
        return;
      }
    }
    inherited(message);
  };
}

}  // namespace

void TMainForm::DescribeMenuPageMethods(TClassBuilder<TMainForm>& c) {
  c.Method("acMenuExecute", &TMainForm::acMenuExecute);
  c.Method("cbTemplatesChange", &TMainForm::cbTemplatesChange);
  c.Method("pvMenuClick", &TMainForm::pvMenuClick);
  c.Method("pvMenuDblClick", &TMainForm::pvMenuDblClick);
  c.Method("btnAddtextClick", &TMainForm::btnAddtextClick);
  c.Method("edtSlideTextChange", &TMainForm::edtSlideTextChange);
  c.Method("cmbFontNameChange", &TMainForm::cmbFontNameChange);
  c.Method("ceFontColorChange", &TMainForm::ceFontColorChange);
  c.Method("ComFontSizeChange", &TMainForm::ComFontSizeChange);
  c.Method("ComFontSizeKeyPress", &TMainForm::ComFontSizeKeyPress);
  c.Method("btnBoldClick", &TMainForm::btnBoldClick);
  c.Method("btnItalicClick", &TMainForm::btnItalicClick);
  c.Method("btnUnderlineClick", &TMainForm::btnUnderlineClick);
  c.Method("btnStrikeoutClick", &TMainForm::btnStrikeoutClick);
  c.Method("FSSkinButton1Click", &TMainForm::FSSkinButton1Click);
  c.Method("btnAddPictureClick", &TMainForm::btnAddPictureClick);
  c.Method("btnAddThumbClick", &TMainForm::btnAddThumbClick);
  c.Method("btnChangeMusicClick", &TMainForm::btnChangeMusicClick);
  c.Method("btnclearMusicClick", &TMainForm::btnclearMusicClick);
  c.Method("btnMusicPlayClick", &TMainForm::btnMusicPlayClick);
  c.Method("btnMusicstopClick", &TMainForm::btnMusicstopClick);
  c.Method("btnPrevMenuPageClick", &TMainForm::btnPrevMenuPageClick);
  c.Method("btnNextMenuPageClick", &TMainForm::btnNextMenuPageClick);
  c.Method("lbldownloadmenuClick", &TMainForm::lbldownloadmenuClick);
  c.Method("btnDownloadClick", &TMainForm::btnDownloadClick);
  c.Method("acPreviewExecute", &TMainForm::acPreviewExecute);
  c.Method("btnMenuPlayClick", &TMainForm::btnMenuPlayClick);
  c.Method("btnMenuPauseClick", &TMainForm::btnMenuPauseClick);
  c.Method("btnMenuStopClick", &TMainForm::btnMenuStopClick);
  c.Method("btnPrevClick", &TMainForm::btnPrevClick);
  c.Method("btnNextClick", &TMainForm::btnNextClick);
  c.Method("btnBackClick", &TMainForm::btnBackClick);
  c.Method("MenuTrackTrackButtonDown", &TMainForm::MenuTrackTrackButtonDown);
  c.Method("MenuTrackChanging", &TMainForm::MenuTrackChanging);
  c.Method("MenuTrackChange", &TMainForm::MenuTrackChange);
  c.Method("enTrackDown", &TMainForm::enTrackDown);
}

// ---- entering the page ---------------------------------------------------------------------

void TMainForm::acMenuExecute(TObject*) {
  if (!PrepareToLeaveEditPage()) return;
  // The page is designed at the disc's display aspect, chosen on the burn page.
  if (FMenu) FMenu->SetWideScreen(rb169->Checked());
  // The designer always opens on the first menu page; the walk is bounded by the page count
  // should the manager never answer that it arrived.
  if (FMenu)
    for (int step = 0; step <= FMenu->PageCount() && FMenu->PrevPage(); ++step) {}
  ShowPage(kPageMenu, true);
  ShowMenuDesigner();
}

void TMainForm::ShowMenuDesigner() {
  if (!FMenu) return;
  Application->ProcessMessages();
  UpdateMenuPageButtons();
  if (btnMenu->Tag() != 1) {
    FMenu->CreateDesignWindow(pnlMenu, Handle());
    LetTheDesignerAnswerForItsKeys(pnlMenu);
    btnMenu->SetTag(1);
    cbTemplatesChange(cbTemplates);
  }
  // The music box names the first page's music, never what another page showed last.
  const WideString music = FMenu->GetBackgroundAudio();
  edtMusic->SetText(WideToUTF8(music.empty() ? WideString(kNoMusic) : music));
  if (!WideFileExists(EditText(edtMusic))) {
    edtMusic->SetText("");
    btnclearMusicClick(btnclearMusic);
  }
  const bool hasMusic = !(FMenuMusicSeconds == 0.0 && EditText(edtMusic) == kNoMusic);
  btnclearMusic->SetEnabled(hasMusic);
  btnMusicPlay->SetEnabled(hasMusic);
}

// ---- picture lists -------------------------------------------------------------------------

void TMainForm::ClearTemplateView() {
  if (FMenuTemplateView) FMenuTemplateView->Clear();
}

void TMainForm::SetPhotoViewThumbSize(TFSPhotoView* View, int Height, int Width) {
  if (!View) return;
  View->SetThumbHeight(Height);
  View->SetThumbWidth(Width);
}

namespace {

void FillPictureList(uMenu::TMenu& menu, TMainForm& form, const TPictureList& list) {
  form.SetPhotoViewThumbSize(form.pvMenu, list.size, list.size);
  menu.LoadMenuTemplates(menu.TemplateView, list.section, list.key);
}

const TPictureList& ButtonListFor(uint8_t pictureKind) {
  if (pictureKind == 2) return kPreviousButtonList;
  if (pictureKind == 4) return kNextButtonList;
  return kPlayButtonList;
}

}  // namespace

void TMainForm::cbTemplatesChange(TObject*) {
  ClearTemplateView();
  const int index = cbTemplates->ItemIndex();
  if (FMenu) {
    switch (index) {
      case 0:
        FillPictureList(*FMenu, *this, kTemplateList);
        FMenu->SetFocusItem(0);
        break;
      case 1:
        FillPictureList(*FMenu, *this, kFrameList);
        FMenu->SetFocusItem(2);
        break;
      case 2:
        FillPictureList(*FMenu, *this, ButtonListFor(FMenu->PictureKind));
        FMenu->SetFocusItem(4);
        break;
      case 3: FMenu->SetFocusItem(6); break;
      default: break;
    }
  }
  btnAddThumb->SetEnabled(index == 1);
}

void TMainForm::WMMenuDesignerNotify(TMessage& message) {
  message.Result = 0;
  if (message.WParam != kElementChosen || !FMenu || FClosing) return;
  const LPARAM element = message.LParam;
  if (element >= kElementBackground && element < kElementText) {
    const auto kind = static_cast<uint8_t>(element - 1);
    if (FMenu->PictureKind == kind) return;
    FMenu->SetPictureKind(kind);
    static const TPictureList* const lists[] = {&kTemplateList, &kFrameList, &kPreviousButtonList, &kPlayButtonList,
                                                &kNextButtonList};
    ClearTemplateView();
    FillPictureList(*FMenu, *this, *lists[kind]);
    cbTemplates->SetItemIndex(kind >= 2 ? 2 : kind);
    pnlMenuEdit->SetVisible(true);
    pnlTextEdit->SetVisible(false);
  } else if (element == kElementText) {
    FMenu->SetPictureKind(5);
    ShowTextItemEditor();
    cbTemplates->SetItemIndex(3);
  } else {
    return;
  }
  btnAddThumb->SetEnabled(cbTemplates->ItemIndex() == 1);
}

// One click on a picture of the list applies it, as the hint under the list says; a click
// beside the pictures applies nothing.
void TMainForm::pvMenuClick(TObject*) {
  POINT pointer{};
  GetCursorPos(&pointer);
  ::ScreenToClient(pvMenu->Handle(), &pointer);
  TFSListItem* item = pvMenu->GetItemAt(pointer.x, pointer.y);
  if (!item || !item->Selected()) return;
  pvMenuDblClick(pvMenu);
}

void TMainForm::pvMenuDblClick(TObject*) {
  if (!FMenu) return;
  const int index = cbTemplates->ItemIndex();
  if (index < 0) return;
  FMenu->ApplyMenuPicture(index);
  if (FMenu->PictureKind == 0) UpdateMenuPageButtons();
}

// ---- menu pages ----------------------------------------------------------------------------

void TMainForm::UpdateMenuPageButtons() {
  if (!FMenu) return;
  const uMenu::TMenuButtonState state = FMenu->GetButtonState();
  btnPrevMenuPage->SetEnabled(state.Values[0] != 0);
  btnNextMenuPage->SetEnabled(state.Values[2] != 0);
}

void TMainForm::btnPrevMenuPageClick(TObject*) {
  if (!FMenu) return;
  StopMusicPreview();
  FMenu->PrevPage();
  ShowCurrentPageMusic();
}

void TMainForm::btnNextMenuPageClick(TObject*) {
  if (!FMenu) return;
  StopMusicPreview();
  FMenu->NextPage();
  ShowCurrentPageMusic();
}

void TMainForm::ShowCurrentPageMusic() {
  const WideString music = FMenu->GetBackgroundAudio();
  edtMusic->SetText(WideToUTF8(music.empty() ? WideString(kNoMusic) : music));
  btnclearMusic->SetEnabled(EditText(edtMusic) != kNoMusic);
  btnMusicPlay->SetEnabled(btnclearMusic->Enabled());
  UpdateMenuPageButtons();
}

// ---- pictures ------------------------------------------------------------------------------

// A picture the menu cannot take is named in a box with the reason; what the page shows stays.
void TMainForm::btnAddPictureClick(TObject*) {
  const WideString file = ChooseFile(this, u"BF_PictureFilter");
  if (file.empty()) return;
  Application->ProcessMessages();
  if (!FMenu || !WideFileExists(file)) return;
  WideString refusal;
  if (!FMenu->SetBackgroundPicture(file, &refusal) && !refusal.empty())
    MessageBoxW(Handle(), refusal.c_str(), LanguageText(u"Info_Title").c_str(), MB_OK | MB_ICONWARNING);
}

void TMainForm::btnAddThumbClick(TObject*) {
  const WideString file = ChooseFile(this, u"BF_PictureFilter");
  if (file.empty() || !FMenu || !WideFileExists(file)) return;
  const int32_t index = FMenu->GetCurFrameTotalIndex();
  if (index < 0) return;
  // Recorded in the title list only once it has loaded: the automatic thumbnails made later
  // give way to it.
  WideString refusal;
  if (!FMenu->SetTitlePicture(index, file, refusal))
    MessageBoxW(Handle(), refusal.c_str(), LanguageText(u"Info_Title").c_str(), MB_OK | MB_ICONWARNING);
}

// ---- music ---------------------------------------------------------------------------------

double TMainForm::MenuMusicSeconds(int SkipPage) {
  if (!FMenu || !FVideoPlayer) return 0.0;
  double seconds = 0.0;
  const int pages = std::max(FMenu->PageCount(), static_cast<int>(FTimelines.size()));
  for (int page = 0; page < pages; ++page) {
    if (page == SkipPage) continue;
    const WideString music = FMenu->GetPageAudio(page);
    if (!music.empty()) seconds += MusicFileSeconds(music);
  }
  return seconds;
}

void TMainForm::btnChangeMusicClick(TObject*) {
  const bool listening = btnMusicPlay->Tag() == 1;
  if (!listening && FVideoPlayer) FVideoPlayer->Stop();
  const WideString file = ChooseFile(this, u"VF_AudioFilter");
  if (file.empty()) return;
  if (listening) StopMusicPreview();
  Application->ProcessMessages();
  WideString ext = WideExtractFileExt(file);
  for (char16_t& c : ext)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  if (ext == u".swf" || !WideFileExists(file) || !FMenu) return;
  const WideString shown = EditText(edtMusic);
  if (ShowsMusic(shown) && !WideFileExists(shown)) btnclearMusicClick(btnclearMusic);

  if (!DecoderLibrary.Start()) return;
  bool hasAudio = false;
  try {
    if (void* block = DecoderLibrary.GetFileInfo(file.c_str(), 0)) {
      const auto* info = static_cast<const TMediaFileInfo*>(block);
      hasAudio = info->ProgramCount > 0 && info->Programs && info->Programs[0].AudioStreamCount > 0;
      DecoderLibrary.FreeFileInfo(block);
    }
  } catch (...) {
    hasAudio = false;
  }
  if (!hasAudio) {
    ShowMenuInfo(Handle(), u"Info_MusicError");
    return;
  }

  // The limit holds for what the disc would carry: the other pages' music and this file, which
  // takes the place of the current page's.
  const double seconds = MenuMusicSeconds(FMenu->CurrentPageIndex()) + FVideoPlayer->GetAudioDuration(file, 0);
  const int rate = QualitySizeRate(std::max(0, cbVideoquality->ItemIndex()));
  const auto megabytes = static_cast<int64_t>(std::floor(seconds * rate / 8 / 1024 + 0.5));
  if (megabytes > 1024) {
    ShowMenuInfo(Handle(), u"Info_CreateMenuFailed");
    return;
  }
  FMenu->SetBackgroundAudio(file);
  edtMusic->SetText(WideToUTF8(file));
  const double sum = MenuMusicSeconds();
  UpdateTimeLabel(sum);
  FMenuMusicSeconds = sum;
  btnclearMusic->SetEnabled(sum != 0.0);
  btnMusicPlay->SetEnabled(btnclearMusic->Enabled());
}

void TMainForm::btnclearMusicClick(TObject*) {
  StopMusicPreview();
  if (FMenu) FMenu->SetBackgroundAudio(u"");
  FMenuMusicSeconds = MenuMusicSeconds();
  UpdateTimeLabel(FMenuMusicSeconds);
  edtMusic->SetText(WideToUTF8(kNoMusic));
  btnclearMusic->SetEnabled(false);
  btnMusicPlay->SetEnabled(false);
}

void TMainForm::btnMusicPlayClick(TObject*) {
  StopMusicPreview();
  const WideString file = EditText(edtMusic);
  if (!ShowsMusic(file) || !WideFileExists(file)) {
    ShowMenuInfo(Handle(), u"INF_NOMusic");
    return;
  }
  btnMusicPlay->SetTag(1);
  btnMusicPlay->SetVisible(false);
  btnMusicStop->SetVisible(true);
  Application->ProcessMessages();
  PlayAudioFile(file);
}

void TMainForm::btnMusicstopClick(TObject*) { StopMusicPreview(); }

void TMainForm::StopMusicPreview() {
  if (btnMusicPlay->Tag() == 1 && FVideoPlayer) FVideoPlayer->Stop();
  btnMusicPlay->SetVisible(true);
  btnMusicStop->SetVisible(false);
  btnMusicPlay->SetTag(0);
}

// ---- template download ---------------------------------------------------------------------

WideString TMainForm::TemplateDownloadAddress() {
  const WideString address = Trim(ReadScrambledValue("HTTP", "DownMenusURL"));
  if (address.empty()) return {};
  WideString lower = address;
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  if (lower.rfind(u"http://", 0) == 0 || lower.rfind(u"https://", 0) == 0) return address;
  // The value is never shown; only that it was refused is written down.
  WriteLog("The template download address of the settings is not a web address and was not opened.");
  return {};
}

void TMainForm::lbldownloadmenuClick(TObject*) {
  const WideString address = TemplateDownloadAddress();
  if (address.empty()) return;
  if (OnOpenUrl)
    OnOpenUrl(WideToUTF8(address));
  else
    OpenUrlInBrowser(WideToUTF8(address));
}

// The project has no other page of templates than the one the settings name.
void TMainForm::btnDownloadClick(TObject* Sender) { lbldownloadmenuClick(Sender); }
