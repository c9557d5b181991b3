/*
 * Reads the update server's XML answer into a version list, a setup address and an optional
 * SHA-256 digest, and renders the list as the small HTML the what's-new view reads. TLiveUpdateMgr
 * runs the work in two steps on one shared TUpdateResponse. CheckUpdate fetches and loads the
 * answer, and DownloadUpdate then saves the setup named by ExeUrl into a unique file. Both
 * transfers require https, carry this object as their owner so Cancel can stop them, and report
 * through the caller's handlers along with a failure text.
 */
#include "program/net/LiveUpdateMgr.h"

#include <cctype>

#include "program/net/Language.h"
#include "program/net/UpdateHelper.h"
#include "rtl/Strings.h"

namespace {

IXMLNodePtr Child(const IXMLNodePtr& node, const char16_t* name) { return node->GetChildNodes()->FindNode(name); }

WideString ChildText(const IXMLNodePtr& node, const char16_t* name) {
  IXMLNodePtr child = Child(node, name);
  return child ? child->GetText() : WideString();
}

// Strips every character up to and including space, control characters too, from both ends;
// all-blank text gives an empty string.
WideString Trimmed(const WideString& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] <= u' ') ++begin;
  while (end > begin && text[end - 1] <= u' ') --end;
  return text.substr(begin, end - begin);
}

// Adds an item per element child of the list; the number added.
int ReadVersions(const IXMLNodePtr& list, TUpdateVersionList& versions) {
  int added = 0;
  auto children = list->GetChildNodes();
  for (int i = 0; i < children->GetCount(); ++i) {
    IXMLNodePtr entry = children->GetItem(i);
    // Only element children count, so text and comment nodes between entries add no items.
    if (entry->GetNodeType() != ELEMENT_NODE) continue;
    TUpdateVersionItem& item = versions.Add();
    item.Version = Trimmed(ChildText(entry, u"Version"));
    item.Text = ChildText(entry, u"Text");
    ++added;
  }
  return added;
}

}  // namespace

void TUpdateResponse::Clear() {
  Versions.Clear();
  ExeUrl.clear();
  BuyUrl.clear();
  ExeSha256.clear();
}

bool TUpdateResponse::LoadFromXML(const IXMLNodePtr& root) {
  Clear();
  if (!root) return false;
  ExeUrl = Trimmed(ChildText(root, u"ExeUrl"));
  BuyUrl = Trimmed(ChildText(root, u"BuyUrl"));
  AnsiString digest = WideToUTF8(Trimmed(ChildText(root, u"ExeSha256")));
  // The digest is kept only when IsSha256Text accepts it, and it is stored in lower case; any
  // other value leaves ExeSha256 empty.
  if (IsSha256Text(digest)) {
    for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ExeSha256 = digest;
  }
  IXMLNodePtr list = Child(root, u"WhatNews");
  // Each failure clears the response first, so a rejected answer leaves no partial addresses
  // behind.
  if (!list) {
    Clear();
    return false;
  }
  // BuyWhatNews is read only when WhatNews has no element entries; it must exist then, but it may
  // itself be empty and still count as success.
  if (ReadVersions(list, Versions) == 0) {
    IXMLNodePtr buyList = Child(root, u"BuyWhatNews");
    if (!buyList) {
      Clear();
      return false;
    }
    ReadVersions(buyList, Versions);
  }
  return true;
}

WideString TUpdateResponse::GetLatestVersion() const {
  // The first entry in server order is taken as the latest.
  return Versions.Count() > 0 ? Versions.Items(0).Version : WideString();
}

WideString TUpdateResponse::GetWhatsNewHTML() const {
  WideString html;
  const WideString heading = EscapeXMLText(LangGetText(u"INF_UpdateVersion", u"Version:"), true);
  for (const auto& item : Versions) {
    WideString items;
    const WideString& text = item->Text;
    size_t start = 0;
    // Lines split at CR, LF or CRLF, and blank lines are skipped. For "a\r\nb": the first line "a"
    // ends at the CR, the LF is skipped, "b" runs to the end, start becomes 5, and the loop stops,
    // giving "<li>a</li><li>b</li>".
    while (start <= text.size()) {
      size_t end = text.find_first_of(u"\r\n", start);
      if (end == WideString::npos) end = text.size();
      const WideString line = text.substr(start, end - start);
      if (!line.empty()) items += u"<li>" + EscapeXMLText(line, true) + u"</li>";
      if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
      start = end + 1;
    }
    html += u"<b>" + heading + u" " + EscapeXMLText(item->Version, true) + u"</b>\r\n<b><br>What's new:<br></b>\r\n<ul>" +
            items + u"</ul>";
  }
  return html;
}

TLiveUpdateMgr::TLiveUpdateMgr() : FResponse(std::make_unique<TUpdateResponse>()), FHttpGet(std::make_unique<THttpGet>()) {
  // Update transfers need a verified peer.
  FHttpGet->RequireHttps = true;
}

TLiveUpdateMgr::~TLiveUpdateMgr() { Cancel(); }

void TLiveUpdateMgr::Cancel() {
  // Besides the tasks owned by this object, pool tasks whose callbacks match the caller's finish
  // or progress handlers are removed too.
  FHttpGet->Cancel(this);
  FHttpGet->CancelMethod(FOnFinished.Method());
  FHttpGet->CancelMethod(FOnProgress.Method());
}

bool TLiveUpdateMgr::CheckUpdate(const AnsiString& url, TUpdateCheckedEvent onChecked) {
  // Earlier tasks owned by this object are dropped before FOnChecked is replaced, so an old reply
  // never reaches the new handler.
  FHttpGet->Cancel(this);
  FOnChecked = std::move(onChecked);
  return FHttpGet->GetXML(url, "",
                          TXMLReceivedEvent::FromMethod(
                              [this](TObject* sender, uint8_t result, IXMLDocumentPtr document) {
                                XMLReceived(sender, result, std::move(document));
                              },
                              TMethod{nullptr, this}));
}

void TLiveUpdateMgr::XMLReceived(TObject* sender, uint8_t result, IXMLDocumentPtr document) {
  FCheckFailure.clear();
  // A transfer that succeeded but yields no document or no version list is reported as 2 with its
  // own text.
  if (result == 1 && !(document && FResponse->LoadFromXML(document->GetDocumentElement()))) {
    result = 2;
    FCheckFailure = "the answer holds no list of versions";
  } else if (result != 1) {
    auto* task = dynamic_cast<THttpGetXMLTask*>(sender);
    FCheckFailure = task && !task->ErrorText.empty() ? task->ErrorText : AnsiString("the transfer failed");
  }
  // On any failure the handler receives an emptied response rather than the previous check's data.
  if (result != 1) FResponse->Clear();
  if (FOnChecked) FOnChecked(this, result, *FResponse);
}

bool TLiveUpdateMgr::DownloadUpdate(THttpProgressEvent onProgress, TFileReceivedEvent onFinished) {
  FDownloadFailure.clear();
  if (FResponse->ExeUrl.empty()) {
    FDownloadFailure = "the server named no setup to download";
    return false;
  }
  const AnsiString folder = TargetFolder.empty() ? DownloadFolder() : TargetFolder;
  if (folder.empty()) {
    FDownloadFailure = "there is no download folder to save it in";
    return false;
  }
  const AnsiString url = WideToUTF8(FResponse->ExeUrl);
  // UniqueFileName keeps an existing file in the folder from being overwritten. The name may still
  // change by the time FileReceived runs.
  FDownloadFileName = UniqueFileName(folder, SetupFileNameFromUrl(url));
  FOnProgress = std::move(onProgress);
  FOnFinished = std::move(onFinished);
  // The final argument turns off the once-a-day cache rule, so a setup download always fetches
  // again.
  return FHttpGet->GetFile(
      url, "", FDownloadFileName,
      THttpProgressEvent::FromMethod([this](TObject* s, int64_t p, int64_t t) { Progress(s, p, t); },
                                     TMethod{nullptr, this}),
      TFileReceivedEvent::FromMethod([this](TObject* s, uint8_t r, const AnsiString& f) { FileReceived(s, r, f); },
                                     TMethod{nullptr, this}),
      0, false);
}

void TLiveUpdateMgr::Progress(TObject* sender, int64_t position, int64_t total) {
  if (FOnProgress) FOnProgress(sender, position, total);
}

void TLiveUpdateMgr::FileReceived(TObject* sender, uint8_t result, const AnsiString& fileName) {
  FDownloadFailure.clear();
  if (result == 1) {
    // The reported name replaces the planned one, since the client may have saved the file beside
    // a file that appeared meanwhile.
    FDownloadFileName = fileName;
  } else {
    auto* task = dynamic_cast<THttpGetFileTask*>(sender);
    FDownloadFailure = task && !task->ErrorText.empty() ? task->ErrorText : AnsiString("the transfer failed");
  }
  if (FOnFinished) FOnFinished(sender, result, fileName);
}
