/*
 * Wraps pool tasks for the live update's two kinds of transfer and turns their outcome into a
 * result byte and an error text, both set on the worker before the callback is posted.
 * THttpGetXMLTask collects the reply in a string stream and parses it on the GUI thread inside the
 * synchronised call. THttpGetFileTask saves the reply under FileName and reports the name the file
 * actually got. THttpGet copies its own limits into each new task, hands it to the process-wide
 * pool, and cancels tasks by owner object or by method.
 */
#include "program/net/HttpGet.h"

// A failed transfer is 3 only when the client's state is timed out; every other failure is 2.
uint8_t HttpGetResult(bool ok, const THTTPClient& client) {
  if (ok) return 1;
  return client.State() == THTTPClient::stTimedOut ? 3 : 2;
}

// Yields nil when loading fails, when the parser reports a nonzero error code, when no top-level
// child is an element node (type 1), or when the root has neither children nor attributes. For
// example, "<a/>" gives nil and "<a x='1'/>" is kept.
IXMLDocumentPtr ParseXMLReply(const RawByteString& text) {
  IXMLDocumentPtr document = LoadXMLString(text);
  if (!document) return nullptr;
  auto error = document->GetParseError();
  if (error && error->GetErrorCode() != 0) return nullptr;
  // The document element is made on demand when there is none, so look at the children.
  bool hasElement = false;
  auto children = document->GetChildNodes();
  for (int i = 0; i < children->GetCount(); ++i)
    if (children->GetItem(i)->GetNodeType() == 1) hasElement = true;
  if (!hasElement) return nullptr;
  auto root = document->GetDocumentElement();
  if (!root->HasChildNodes() && root->GetAttributes()->GetCount() == 0) return nullptr;
  return document;
}

THttpGetXMLTask::THttpGetXMLTask(const AnsiString& url, const RawByteString& postData, TXMLReceivedEvent onXMLReceived)
    : THttpTask(url, postData, nullptr, nullptr, nullptr, 0), OnXMLReceived(std::move(onXMLReceived)) {
  // THttpTask::Run applies this limit to the client only while the task runs.
  MaxBodyBytes = kMaxDocumentBytes;
}

bool THttpGetXMLTask::Run(THTTPClient& client) {
  // With no stream given, one is made here and OwnsStream lets the task's destructor free it;
  // Transfer empties it before each attempt.
  if (!Stream) {
    Stream = new TStringStream();
    OwnsStream = true;
  }
  const bool ok = THttpTask::Run(client);
  Result = HttpGetResult(ok, client);
  ErrorText.clear();
  if (!ok) ErrorText = client.ErrorText().empty() ? AnsiString("the transfer failed") : client.ErrorText();
  if (OnXMLReceived && !Cancelled()) {
    // The parse runs inside the synchronised call, so it happens on the GUI thread and is skipped
    // once the task is cancelled. A reply that is no document turns a success into 2 with its own
    // text.
    SynchronizeUnlessCancelled([this] {
      Document = nullptr;
      if (Result == 1) {
        // Any stream that is not a TStringStream is read as empty text, which fails to parse and
        // yields 2.
        auto* text = dynamic_cast<TStringStream*>(Stream);
        Document = ParseXMLReply(text ? text->DataString() : RawByteString());
        if (!Document) {
          Result = 2;
          ErrorText = "the answer is not an XML document";
        }
      }
      // The callback gets its own reference, so Document can be dropped right after it returns.
      IXMLDocumentPtr document = Document;
      OnXMLReceived(this, Result, document);
      // The reference counts are the GUI thread's business: the worker keeps none.
      Document = nullptr;
    });
  }
  return ok;
}

bool THttpGetXMLTask::IsOwnedBy(const TMethod& owner) const {
  return THttpTask::IsOwnedBy(owner) || MethodMatches(owner, OnXMLReceived.Method());
}

THttpGetFileTask::THttpGetFileTask(const AnsiString& url, const RawByteString& postData, const AnsiString& fileName,
                                   THttpProgressEvent onProgress, TFileReceivedEvent onFileReceived, int32_t tag)
    : THttpTask(url, postData, nullptr, std::move(onProgress), nullptr, tag), OnFileReceived(std::move(onFileReceived)) {
  FileName = fileName;
}

bool THttpGetFileTask::Run(THTTPClient& client) {
  // An empty FileName skips the transfer altogether, and the error text then says there was no
  // file.
  const bool ok = !FileName.empty() && THttpTask::Run(client);
  Result = HttpGetResult(ok, client);
  ErrorText.clear();
  if (!ok) {
    ErrorText = FileName.empty()              ? AnsiString("no file to save it in")
                : client.ErrorText().empty() ? AnsiString("the transfer failed")
                                              : client.ErrorText();
  }
  // A file that appeared at the name during the download was kept; the download has the
  // name beside it.
  if (ok && !client.SavedFileName().empty()) FileName = client.SavedFileName();
  // The callback gets the name the file was saved under, which may differ from the name it was
  // asked for.
  if (OnFileReceived && !Cancelled()) SynchronizeUnlessCancelled([this] { OnFileReceived(this, Result, FileName); });
  return ok;
}

bool THttpGetFileTask::IsOwnedBy(const TMethod& owner) const {
  return THttpTask::IsOwnedBy(owner) || MethodMatches(owner, OnFileReceived.Method());
}

// The task takes this getter's https rule, time limit and rate; the pool owns it from here on. The
// return is always true, because failures only arrive through the callback.
bool THttpGet::GetXML(const AnsiString& url, const RawByteString& postData, TXMLReceivedEvent onXMLReceived) {
  auto* task = new THttpGetXMLTask(url, postData, std::move(onXMLReceived));
  task->RequireHttps = RequireHttps;
  task->TotalTimeoutMs = TotalTimeoutMs;
  task->MinimumRate = MinimumRate;
  GetHttpThreadPool().AddTask(task, true);
  return true;
}

bool THttpGet::GetFile(const AnsiString& url, const RawByteString& postData, const AnsiString& fileName,
                       THttpProgressEvent onProgress, TFileReceivedEvent onFileReceived, int32_t tag, bool useCache) {
  auto* task = new THttpGetFileTask(url, postData, fileName, std::move(onProgress), std::move(onFileReceived), tag);
  task->UseCache = useCache;
  task->RequireHttps = RequireHttps;
  // File transfers take the longer FileTimeLimitMs instead of TotalTimeoutMs.
  task->TotalTimeoutMs = FileTimeLimitMs;
  task->MinimumRate = MinimumRate;
  GetHttpThreadPool().AddTask(task, true);
  return true;
}

void THttpGet::Cancel(TObject* owner) {
  // A null owner cancels nothing.
  if (owner) GetHttpThreadPool().CancelTasksOf(owner);
}

void THttpGet::CancelMethod(const TMethod& method) {
  // An empty method is skipped, because MethodMatches never pairs two empty pointers.
  if (method.Code || method.Data) GetHttpThreadPool().CancelTasks(method);
}
