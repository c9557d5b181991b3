// Feeds arbitrary bytes to the live update as the update server's answer to a check. The
// bytes are sent by a loopback server and fetched by the update check's own task (the XML
// task, with its size and time limits), whose answer is read as the update manager reads it:
// the update description, its latest version compared with the running one, its what's-new
// page made, read back and laid out, and the name its setup would be saved under. The first byte picks
// how the rest is sent:
//   0: as the whole answer (status line, headers and body, as the server wrote them);
//   1: as the body of a plain 200 answer with its length;
//   2: as the body of a 200 answer in chunks of up to 16 bytes.
// The check may fail on any input, but must not crash, hang, or let the server's text turn
// into markup of the page.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "PayloadServer.h"

#include "program/net/HtmlView.h"
#include "program/net/HttpGet.h"
#include "program/net/LiveUpdateMgr.h"
#include "program/net/NetStartup.h"
#include "program/net/UpdateHelper.h"
#include "rtl/Strings.h"

namespace {

using fuzz::Check;
using fuzz::Server;

std::string Chunked(const std::string& body) {
  std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (size_t at = 0; at < body.size(); at += 16) {
    const std::string piece = body.substr(at, 16);
    char size[8];
    std::snprintf(size, sizeof size, "%zx", piece.size());
    out += std::string(size) + "\r\n" + piece + "\r\n";
  }
  return out + "0\r\n\r\n";
}

// What the update manager does with an answer (its handler of the XML task).
void ReadAnswer(uint8_t result, const IXMLDocumentPtr& document) {
  Check(result >= 1 && result <= 3);
  Check((result == 1) == static_cast<bool>(document));
  TUpdateResponse response;
  if (result != 1 || !response.LoadFromXML(document->GetDocumentElement())) {
    response.Clear();
    return;
  }
  Check(response.ExeSha256.empty() || IsSha256Text(response.ExeSha256));
  CompareVersions(response.GetLatestVersion(), u"2.5.7.3");
  // Whatever the server wrote stays text on the page: no link of its own survives escaping.
  const WideString page = response.GetWhatsNewHTML();
  for (const THtmlBlock& block : ParseHtml(page))
    for (const THtmlRun& run : block.Runs) Check(run.Href.empty());
  // Laid out as the update window shows it, however long its words: every line but a lone
  // character fits the view.
  THtmlView view(nullptr);
  view.SetWidth(300);
  view.SetHeight(200);
  view.SetHtml(page);
  for (const THtmlView::TFragment& fragment : view.Fragments())
    Check(fragment.X + fragment.Width <= 300 || fragment.Text.size() <= 2);
  if (!response.ExeUrl.empty()) {
    const AnsiString name = SetupFileNameFromUrl(WideToUTF8(response.ExeUrl));
    Check(!name.empty() && name[0] != '.' && name.find('/') == AnsiString::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: Server().SetPayload(rest); break;
    case 1:
      Server().SetPayload("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(rest.size()) + "\r\n\r\n" + rest);
      break;
    default: Server().SetPayload(Chunked(rest)); break;
  }
  THTTPClient client;
  client.Timeout = 500;
  bool called = false;
  // The task runs here, on the main thread, so its synchronised delivery runs at once.
  THttpGetXMLTask task(Server().Url("/update.xml"), "", [&](TObject*, uint8_t result, IXMLDocumentPtr document) {
    called = true;
    ReadAnswer(result, document);
  });
  task.TotalTimeoutMs = 2000;
  task.MinimumRate = THttpGet::kMinimumTransferRate;
  task.Run(client);
  Check(called);
  Check(client.Received() <= THttpGetXMLTask::kMaxDocumentBytes);
  return 0;
}
