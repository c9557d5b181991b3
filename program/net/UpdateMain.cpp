/*
 * Runs the live-update window: it asks a configured address whether a newer version exists, shows
 * a what's-new page with a setup or buy button, downloads the setup with progress, checks its
 * SHA-256 and starts it aimed at the program's folder. RunLiveUpdate decides whether a check is
 * due, keeps one form in g_updateMainForm and calls StartCheck. The manager's callbacks then come
 * back through CheckFinished, DownloadProgress and DownloadFinished, and the last of these leads
 * to RunSetup. SetPage switches between three panels numbered 1 to 3. The DownloadedUpdate section
 * of AppConfig records a verified setup so a later start can run it, and UpdateWindowHooks lets
 * other code replace message boxes and follow each step.
 */
#include "program/net/UpdateMain.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>

#include "platform/comctl/Progress.h"
#include "platform/kernel/DebugOutput.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/shell/ShellApi.h"
#include "platform/user/Icons.h"
#include "platform/user/MessageBox.h"
#include "program/controls/ControlsModule.h"
#include "program/core/LogFile.h"
#include "program/net/Language.h"
#include "program/net/UpdateHelper.h"
#include "program/skin/DrawUtils.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Persistent.h"

namespace {

// The one live-update form, or null. RunLiveUpdate reuses it rather than making a second, and the
// destructor and SkinFormDestroy clear it only while it still points at the form going away.
TUpdateMainForm* g_updateMainForm = nullptr;

bool IsHttpAddress(const WideString& url) {
  auto starts = [&](std::u16string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char16_t c = url[i];
      // Adding 32 maps 'A'..'Z' onto 'a'..'z'. The prefixes are written in lower case, so only the
      // url side needs folding.
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      if (c != prefix[i]) return false;
    }
    return true;
  };
  return starts(u"http://") || starts(u"https://");
}

// True only for a non-empty name that stat reaches and that is a regular file; a directory gives
// false.
bool FileExists(const AnsiString& name) {
  struct stat info{};
  return !name.empty() && ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

AnsiString ToLower(AnsiString text) {
  // std::tolower needs a value that fits unsigned char, and a plain char above 127 would be
  // negative, so each char is cast first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Sends the same prefixed line to the debugger output and the log file; this is how an automatic
// check, whose window stays hidden, reports.
void Log(const AnsiString& text) {
  OutputDebugStringA(("Live update: " + text + "\n").c_str());
  WriteLog("Live update: " + text);
}

// A fixed sentence of the window's language followed by the reason.
WideString WithReason(const WideString& sentence, const AnsiString& reason) {
  const AnsiString why = ReasonSentence(reason);
  // An empty reason sentence leaves the fixed sentence alone, with no trailing space.
  return why.empty() ? sentence : sentence + u" " + UTF8ToWide(why);
}

// The error text for a download that could not start or did not finish, with the manager's reason
// appended.
WideString DownloadFailedText(const AnsiString& reason) {
  return WithReason(LangGetText(u"INF_DownloadUpdateFileFail", u"download file failed."), reason);
}

}  // namespace

// One set of hooks for the whole program, made on first use. Each member may be empty, and every
// caller checks before calling.
TUpdateWindowHooks& UpdateWindowHooks() {
  static TUpdateWindowHooks hooks;
  return hooks;
}

TUpdateMainForm* UpdateMainForm() { return g_updateMainForm; }

int ShowMessageBoxW(HWND parent, const WideString& text, UINT flags) {
  // The caption comes from the icon bits of flags. 48 is tested first because it holds both the 16
  // and the 32 bit, so a warning would otherwise be captioned Error. Any other value gives
  // Information.
  const WideString caption = (flags & 48) == 48 ? u"Warning" : (flags & 16) ? u"Error" : (flags & 32) ? u"Confirm" : u"Information";
  // A set MessageBox hook stands in for the box entirely and its result is returned; parent is
  // then not used.
  if (UpdateWindowHooks().MessageBox) return UpdateWindowHooks().MessageBox(text, caption, flags);
  return MessageBoxW(parent, text.c_str(), caption.c_str(), flags);
}

// ---- the what's-new page ---------------------------------------------------------------------

void WBShowHTMLBody(THtmlView* browser, const WideString& body) {
  // The text starts with a byte order mark and declares charset=unicode, which matches WBLoadHTML
  // writing it as UTF-16 with the low byte first.
  const WideString html = WideString(u"\uFEFF") + u"<html>\r\n<head>\r\n" +
                          u"<meta content=\"text/html; charset=unicode\" http-equiv=\"content-type\" />\r\n" +
                          u"<title></title>\r\n</head>\r\n<body style=\"font-size:9pt\">\r\n" + body +
                          u"</body>\r\n</html>\r\n";
  WBLoadHTML(browser, html);
}

HRESULT WBLoadHTML(THtmlView* browser, const WideString& html) {
  TMemoryStream stream;
  for (char16_t c : html) {
    // Each UTF-16 unit becomes two bytes, low byte first: u'A' (0x0041) is written as 0x41 and
    // then 0x00.
    const uint8_t bytes[2] = {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)};
    stream.WriteBuffer(bytes, 2);
  }
  // Rewinds, because WBLoadStream reads only from the current position onward.
  stream.SetPosition(0);
  return WBLoadStream(browser, stream);
}

HRESULT WBLoadStream(THtmlView* browser, TStream& stream) {
  if (!browser) return E_FAIL;
  // Only what is left after the current position counts. An odd count cannot be whole UTF-16
  // units, so it fails before anything is shown.
  const int64_t size = stream.Size() - stream.Position();
  if (size < 0 || size % 2 != 0) return E_FAIL;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) stream.ReadBuffer(bytes.data(), static_cast<int32_t>(size));
  WideString html;
  // Rebuilds each unit from two bytes with the low byte first, the reverse of WBLoadHTML.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) html += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  browser->SetHtml(html);
  return S_OK;
}

// ---- the window ------------------------------------------------------------------------------

TUpdateMainForm::TUpdateMainForm(TComponent* owner) : TSkinForm(owner), FManager(std::make_unique<TLiveUpdateMgr>()) {
  SetAutoModalOwner(false);
  // The window's own small icon, compiled into the program.
  if (HANDLE icon = LoadImageW(nullptr, u"QMLiveUpdate", IMAGE_ICON, 16, 16, 0))
    Icon()->SetHandle(static_cast<HICON>(icon));
  // The design fields may not be bound yet. RegisterPages then does nothing, and SkinFormCreate
  // calls it again.
  RegisterPages();
}

void TUpdateMainForm::RegisterPages() {
  // Does its work once. A filled page map or an unbound CheckPanel returns at once, so the calls
  // from the constructor and from SkinFormCreate never register twice.
  if (!FPages.empty() || !CheckPanel) return;
  FPages = {{1, CheckPanel}, {2, WhatNewPanel}, {3, InformationPanel}};
  for (auto& [number, panel] : FPages)
    if (panel) panel->SetVisible(false);
  SetPage(1);
}

TUpdateMainForm::~TUpdateMainForm() {
  // The design's OnDestroy handler is a method of this class: it runs here, while the form is
  // still whole, and not from the class library's form destructor, which would call it on what
  // is left of the object by then.
  if (OnDestroy) {
    // OnDestroy is cleared before the call, which leaves the class library's form destructor no
    // handler to run a second time.
    const TNotifyEvent destroy = OnDestroy;
    OnDestroy = nullptr;
    try {
      destroy(this);
    } catch (...) {
      // An exception must not leave a destructor, so it goes to the application's handler instead.
      Application->HandleException(this);
    }
  }
  // The callbacks given to FManager call methods of this form, so the manager is cancelled here
  // while the form is still whole.
  FManager->Cancel();
  if (g_updateMainForm == this) g_updateMainForm = nullptr;
}

// Maps each name used by the form's design to its field or event handler; these strings are what
// ties the design to this class.
void TUpdateMainForm::DescribeClass(TClassBuilder<TUpdateMainForm>& c) {
  c.Field("CheckPanel", &TUpdateMainForm::CheckPanel);
  c.Field("lblProgressMsg", &TUpdateMainForm::lblProgressMsg);
  c.Field("ProgressBar", &TUpdateMainForm::ProgressBar);
  c.Field("btnCancel", &TUpdateMainForm::btnCancel);
  c.Field("WhatNewPanel", &TUpdateMainForm::WhatNewPanel);
  c.Field("WhatNewWEB", &TUpdateMainForm::WhatNewWEB);
  c.Field("btnSetup", &TUpdateMainForm::btnSetup);
  c.Field("btnBuy", &TUpdateMainForm::btnBuy);
  c.Field("btnCancel2", &TUpdateMainForm::btnCancel2);
  c.Field("InformationPanel", &TUpdateMainForm::InformationPanel);
  c.Field("lblInformation", &TUpdateMainForm::lblInformation);
  c.Field("btnClose", &TUpdateMainForm::btnClose);
  c.Method("btnCancelClick", &TUpdateMainForm::btnCancelClick);
  c.Method("btnSetupClick", &TUpdateMainForm::btnSetupClick);
  c.Method("btnBuyClick", &TUpdateMainForm::btnBuyClick);
  c.Method("SkinFormCreate", &TUpdateMainForm::SkinFormCreate);
  c.Method("SkinFormClose", &TUpdateMainForm::SkinFormClose);
  c.Method("SkinFormDestroy", &TUpdateMainForm::SkinFormDestroy);
}

void TUpdateMainForm::SetPage(int page) {
  // Asking for the page already shown does nothing. An unknown number, or a page whose panel is
  // null, leaves the current page as it is.
  if (page == FCurrentPage) return;
  auto next = FPages.find(page);
  if (next == FPages.end() || !next->second) return;
  // The new panel is shown and raised before the old one is hidden, so at no moment is no page
  // visible.
  next->second->SetVisible(true);
  next->second->BringToFront();
  auto previous = FPages.find(FCurrentPage);
  if (previous != FPages.end() && previous->second) previous->second->SetVisible(false);
  FCurrentPage = page;
}

void TUpdateMainForm::SkinFormCreate(TObject*) {
  RegisterPages();
  // What the page says may name a downloaded file: a long path breaks at its slashes.
  lblInformation->SetBreakWords(true);
  LangApplyToForm(this);
}

// caFree makes closing free the form; the destructor then clears g_updateMainForm.
void TUpdateMainForm::SkinFormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TUpdateMainForm::SkinFormDestroy(TObject*) {
  // Clears the shared pointer only when it is this form, so a newer form is never forgotten.
  if (g_updateMainForm == this) g_updateMainForm = nullptr;
}

void TUpdateMainForm::btnCancelClick(TObject*) { Close(); }

void TUpdateMainForm::btnBuyClick(TObject*) {
  const WideString url = FManager->Response().BuyUrl;
  // Only a web address from the server's answer is opened; anything else is ignored.
  if (IsHttpAddress(url)) THtmlView::OpenLink(url);
}

void TUpdateMainForm::StartCheck(bool manual, const AnsiString& productId, const WideString& version) {
  // FManual later decides whether a failure shows a box or is only logged. FVersion is the running
  // version that ShowCheckResult compares against.
  FManual = manual;
  FVersion = version;
  // A setup downloaded earlier runs when it is newer than this program and still the file
  // that was checked; any other record is stale.
  if (AppConfig.ValueExists(u"DownloadedUpdate", u"Version") || AppConfig.ValueExists(u"DownloadedUpdate", u"SetupFile")) {
    const WideString recorded = AppConfig.ReadString(u"DownloadedUpdate", u"Version", u"");
    const AnsiString setup = AppConfig.ReadStringA("DownloadedUpdate", "SetupFile", "");
    // The stored digest is lowercased before the comparison, so a record written in capitals still
    // matches.
    const AnsiString digest = ToLower(AppConfig.ReadStringA("DownloadedUpdate", "Sha256", ""));
    // All four must hold: the recorded version is newer than the running one, the setup is a
    // regular file, the digest is well formed, and the file's SHA-256 equals it. Example: recorded
    // 2.1 with 2.0 running and a matching file runs the setup, while recorded 2.0 with 2.0 running
    // erases the record.
    if (CompareVersions(recorded, version) > 0 && FileExists(setup) && IsSha256Text(digest) &&
        FileSha256(setup) == digest) {
      RunSetup(setup);
      // The recorded setup takes the place of the check: nothing is asked of the server.
      return;
    }
    // Any failed condition drops the whole record, so the stale setup is not tried again.
    AppConfig.EraseSection(u"DownloadedUpdate");
  }
  const AnsiString url = GetUpdateUrl();
  WideString address;
  // The configured address is a template filled with the product id as the first value and the
  // running version as the second. An empty address, or one FormatTemplate rejects, ends the
  // check.
  if (url.empty() || !FormatTemplate(UTF8ToWide(url), {UTF8ToWide(productId), version}, address)) {
    // Only a check the user asked for shows a box. An automatic one only logs, because its window
    // is hidden.
    if (FManual) {
      ShowMessageBoxW(nullptr,
                      LangGetText(u"INF_LiveUpdateConfigInvalid", u"The LiveUpdate.ini config file is incorrect."), 16);
    } else {
      Log(url.empty() ? "no update address is configured" : "the update address is not a usable template");
    }
    // Closing frees the form, since SkinFormClose asks for caFree.
    Close();
    return;
  }
  lblProgressMsg->SetCaption(WideToUTF8(LangGetText(u"INF_UpdateConnectServer", u"Checking new version.")));
  // The answer arrives later in CheckFinished, through a callback that captures this form.
  FManager->CheckUpdate(WideToUTF8(address),
                        TUpdateCheckedEvent::FromMethod(
                            [this](TObject* s, uint8_t r, TUpdateResponse& response) { CheckFinished(s, r, response); },
                            TMethod{nullptr, this}));
  // The bar runs as a marquee while the check's length is unknown; CheckFinished sets it back to
  // normal.
  ProgressBar->SetStyle(pbstMarquee);
  ProgressBar->SetMarqueeInterval(100);
}

void TUpdateMainForm::CheckFinished(TObject*, uint8_t Result, TUpdateResponse& Response) {
  ProgressBar->SetStyle(pbstNormal);
  // Result 1 is the only success. Any other value puts the failure text on the check page.
  if (Result != 1) {
    // The fixed sentence, then why in the transfer's own words: "Cannot connect to ...".
    const AnsiString reason = ReasonSentence(FManager->CheckFailure());
    const AnsiString sentence = WideToUTF8(LangGetText(u"INF_UpdateFaildToDownladXML", u"Fail to check update."));
    if (!reason.empty()) {
      // A few lines above the bar, wrapped inside the window.
      lblProgressMsg->SetAutoSize(false);
      lblProgressMsg->SetWordWrap(true);
      lblProgressMsg->SetLayout(tlBottom);
      // The label is given the bar's width and the 60 pixels ending 4 above the bar, with its text
      // laid out from the bottom, so a long reason wraps upward instead of covering the bar.
      lblProgressMsg->SetBounds(lblProgressMsg->Left(), ProgressBar->Top() - 64, ProgressBar->Width(), 60);
    }
    lblProgressMsg->SetCaption(reason.empty() ? sentence : sentence + " " + reason);
    // An automatic check's failure also goes to the log, with the manager's raw failure text.
    if (!FManual) Log("the check failed: " + FManager->CheckFailure());
  } else {
    ShowCheckResult(Response);
  }
  // CheckDone runs after either outcome.
  if (UpdateWindowHooks().CheckDone) UpdateWindowHooks().CheckDone(this);
}

void TUpdateMainForm::ShowCheckResult(TUpdateResponse& Response) {
  // Setup is enabled only when the answer names an executable; the branches below may hide the
  // button again.
  btnSetup->SetEnabled(!Response.ExeUrl.empty());
  // A buy address comes before everything else: the buy page is shown without comparing versions,
  // and the setup button is hidden.
  if (!Response.BuyUrl.empty()) {
    btnSetup->SetVisible(false);
    btnBuy->SetVisible(true);
    // An address that is not http or https still shows the page, but with the button disabled and
    // no link in the text.
    const bool usable = IsHttpAddress(Response.BuyUrl);
    btnBuy->SetEnabled(usable);
    SetPage(2);
    Show();
    // The texts go into HTML, so they are escaped first.
    const WideString text = EscapeXMLText(LangGetText(u"INF_BuyNewVersion", u"Find new version.Please buy it."), true);
    WideString body;
    if (usable) {
      // %0 is the escaped sentence and %1 the escaped address, used both as the link's target and
      // as its text.
      FormatTemplate(u"<p><b>%0:s</b><br />\r\n<a href=\"%1:s\">%1:s</a></p>", {text, EscapeXMLText(Response.BuyUrl, true)},
                     body);
    } else {
      body = u"<p><b>" + text + u"</b></p>";
    }
    WBShowHTMLBody(WhatNewWEB, body + Response.GetWhatsNewHTML());
    Repaint();
  } else if (!Response.ExeUrl.empty() && CompareVersions(Response.GetLatestVersion(), FVersion) > 0) {
    btnSetup->SetEnabled(true);
    btnSetup->SetVisible(true);
    btnBuy->SetVisible(false);
    SetPage(2);
    Show();
    const WideString text = EscapeXMLText(
        LangGetText(u"INF_UpdateNewVersion", u"Find new version.Would you like to update now?"), true);
    WBShowHTMLBody(WhatNewWEB, u"<p><b>" + text + u"</b></p>" + Response.GetWhatsNewHTML());
    Repaint();
  } else {
    ShowInformation(LangGetText(u"INF_UpdateLastVersion", u"Your current use is the latest version!"));
    // After an automatic check the form is still hidden, so it closes without ever appearing.
    if (!Visible()) Close();
  }
}

void TUpdateMainForm::ShowInformation(const WideString& text) {
  lblInformation->SetCaption(WideToUTF8(text));
  SetPage(3);
}

void TUpdateMainForm::btnSetupClick(TObject*) {
  // With no executable address there is nothing to download, and the button just closes the
  // window.
  if (FManager->Response().ExeUrl.empty()) {
    Close();
    return;
  }
  FStatusText = LangGetText(u"INF_UpdateDownloading", u"Downloading update, please wait...");
  // The format takes the downloaded size first and the total second. DownloadProgress falls back
  // to the English text when this one cannot be filled.
  FProgressFormat = LangGetText(u"INF_DownloadingPercent", u"(downloaded %s, total %s)");
  lblProgressMsg->SetCaption(WideToUTF8(FStatusText));
  // Sets the bar to 0 of 100 until the first progress report brings real numbers.
  ProgressBar->SetParams(0, 0, 100);
  if (!FManager->DownloadUpdate(
          THttpProgressEvent::FromMethod([this](TObject* s, int64_t p, int64_t t) { DownloadProgress(s, p, t); },
                                         TMethod{nullptr, this}),
          TFileReceivedEvent::FromMethod([this](TObject* s, uint8_t r, const AnsiString& f) { DownloadFinished(s, r, f); },
                                         TMethod{nullptr, this}))) {
    Log("the download cannot start: " + FManager->DownloadFailure());
    // The window stays on the what's-new page, so the user can try again.
    ShowMessageBoxW(Handle(), DownloadFailedText(FManager->DownloadFailure()), 16);
    return;
  }
  // Only a download that started switches to the progress page.
  SetPage(1);
}

void TUpdateMainForm::DownloadProgress(TObject*, int64_t Position, int64_t Total) {
  // A total of zero or less means the size is unknown. The text then keeps its last value and only
  // the bar changes.
  if (Total > 0) {
    WideString counts;
    // When the language's format cannot be filled, the built-in English one is used; the || stops
    // at the first format that works.
    FormatTemplate(FProgressFormat,
                   {UTF8ToWide(FormatByteSize(static_cast<uint64_t>(Position))),
                    UTF8ToWide(FormatByteSize(static_cast<uint64_t>(Total)))},
                   counts) ||
        FormatTemplate(u"(downloaded %s, total %s)",
                       {UTF8ToWide(FormatByteSize(static_cast<uint64_t>(Position))),
                        UTF8ToWide(FormatByteSize(static_cast<uint64_t>(Total)))},
                       counts);
    lblProgressMsg->SetCaption(WideToUTF8(FStatusText + counts));
  }
  // The bar counts in 32 bits: large files are shown in KiB.
  const int shift = Total > 0x3FFFFFFF ? 10 : 0;
  // Example: a total of 3 GiB (3221225472) is above 0x3FFFFFFF, so both values shift by 10, giving
  // a total of 3145728. A negative value is raised to 0 before the shift.
  ProgressBar->SetParams(static_cast<int>(std::max<int64_t>(Position, 0) >> shift), 0,
                         static_cast<int>(std::max<int64_t>(Total, 0) >> shift));
}

void TUpdateMainForm::DownloadFinished(TObject*, uint8_t Result, const AnsiString& FileName) {
  TUpdateResponse& response = FManager->Response();
  // A failed transfer reports the manager's reason and stops there. Every path through this method
  // calls DownloadDone exactly once.
  if (Result != 1) {
    Log("the download failed: " + FManager->DownloadFailure());
    ShowMessageBoxW(Handle(), DownloadFailedText(FManager->DownloadFailure()), 16);
    if (UpdateWindowHooks().DownloadDone) UpdateWindowHooks().DownloadDone(this);
    return;
  }
  ::chmod(FileName.c_str(), 0700);
  const AnsiString digest = FileSha256(FileName);
  if (response.ExeSha256.empty()) {
    // Nothing to check it against: keep it, show where it is, and leave starting it to the user.
    const AnsiString folder = FileName.substr(0, FileName.rfind('/'));
    ShellExecuteA(nullptr, "open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    ShowInformation(FormatLanguageText(u"INF_UpdateSaved",
                                       u"The update was saved as %s. It was not started, as the server gave no "
                                       u"checksum to verify it.",
                                       {UTF8ToWide(FileName)}));
    Log("saved " + FileName + " without a checksum; not started");
  } else if (digest != response.ExeSha256) {
    // Not the file the server described: it is never started. The download itself worked, so
    // the user is told what is wrong with the file, not that the transfer failed.
    ::unlink(FileName.c_str());
    Log("the download of " + FileName + " does not match its checksum; removed");
    ShowMessageBoxW(Handle(),
                    FormatLanguageText(u"INF_UpdateChecksumMismatch",
                                       u"The downloaded update %s is not the file the server described: its SHA-256 "
                                       u"checksum differs. It was removed and not started.",
                                       {UTF8ToWide(FileName)}),
                    16);
  } else {
    // The record StartCheck reads on a later start: version, file and digest. A setup that was
    // downloaded but not yet installed can then run without being downloaded again.
    AppConfig.WriteString(u"DownloadedUpdate", u"Version", response.GetLatestVersion());
    AppConfig.WriteStringA("DownloadedUpdate", "AutoInstall", "0");
    AppConfig.WriteStringA("DownloadedUpdate", "SetupFile", FileName);
    AppConfig.WriteStringA("DownloadedUpdate", "Sha256", digest);
    // The hook runs before RunSetup, which may end the application. The return keeps the hook from
    // running a second time at the end.
    if (UpdateWindowHooks().DownloadDone) UpdateWindowHooks().DownloadDone(this);
    RunSetup(FileName);
    return;
  }
  // Reached after the no-checksum and the mismatch cases, both of which leave the window open.
  if (UpdateWindowHooks().DownloadDone) UpdateWindowHooks().DownloadDone(this);
}

void TUpdateMainForm::RunSetup(const AnsiString& fileName) {
  // BeforeSetup runs before the start is tried, even if the start then fails.
  if (UpdateWindowHooks().BeforeSetup) UpdateWindowHooks().BeforeSetup(this);
  AnsiString reason;
  // The setup starts silently, with the program's own folder plus a trailing slash as its target
  // directory. When it cannot start, reason receives the error text.
  if (!StartChildProcess(fileName, {"/SILENT", "/DIR=" + platform::ProgramFolder() + "/"}, reason)) {
    Log(reason);
    // A setup that cannot start is not offered again at every start: the next check asks the
    // server.
    AppConfig.EraseSection(u"DownloadedUpdate");
    ShowMessageBoxW(Handle(), WithReason(LangGetText(u"INF_UpdateSetupNotStarted", u"The update could not be started."), reason),
                    16);
    return;
  }
  Log("started " + fileName);
  // On success the whole application is told to end, and this window closes.
  Application->Terminate();
  Close();
}

// ---- entry points ----------------------------------------------------------------------------

void RegisterUpdateWindowClasses() {
  // A function-local static is initialised only once, even when calls race, so the controls module
  // starts and the classes are registered on the first call alone.
  static const bool registered = [] {
    StartControlsModule();
    RegisterClasses({TLabel::StaticClass(), TProgressBar::StaticClass(), THtmlView::StaticClass()});
    return true;
  }();
  (void)registered;
}

void RunLiveUpdate(TComponent* owner, bool manual, const AnsiString& productId, const WideString& version) {
  RegisterUpdateWindowClasses();
  // When AppConfig has no file yet, it is opened from the live-update configuration before any
  // setting is read.
  if (AppConfig.FileName.empty()) AppConfig.Create(LiveUpdateConfig().FileName, u"System");
  if (!manual) {
    // An automatic check runs only when UpdatePeriod is positive and at least that many rounded
    // days have passed since the last one. Example: with a period of 7, 6.4 days rounds to 6 and
    // is too soon; 6.5 also rounds to 6, while 7.5 rounds to 8.
    const int period = AppConfig.ReadInteger(u"System", u"UpdatePeriod", 0);
    // Whole days, halves to even.
    if (period <= 0 || std::nearbyint(Date() - ReadLastUpdateTime()) < period) return;
  }
  // A call made while a form exists reuses it instead of making another.
  if (!g_updateMainForm) g_updateMainForm = TCustomForm::Create<TUpdateMainForm>(owner);
  TUpdateMainForm* form = g_updateMainForm;
  // A manual check shows and paints the window at once. An automatic one creates its handle but
  // stays hidden until there is something to offer.
  if (manual) {
    form->Show();
    form->Update();
  } else {
    form->HandleNeeded();
    form->Hide();
  }
  form->StartCheck(manual, productId, version);
  try {
    // The time of the last check is written whatever the outcome, once StartCheck has begun. A
    // failure to write is passed to the handler, not thrown.
    WriteLastUpdateTime(Now());
  } catch (...) {
    if (ApplicationHandleException) ApplicationHandleException(nullptr, std::current_exception());
  }
}

bool ShowLiveUpdate(TComponent* owner, bool manual, const AnsiString& productId) {
  // Checks against the version text of the running executable; the result is always true.
  RunLiveUpdate(owner, manual, productId, GetProgramVersionText(UTF8ToWide(platform::ExecutablePath())));
  return true;
}
