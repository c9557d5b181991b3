#pragma once

// A small blocking HTTP/1.1 client for one connection at a time: it splits the URL, keeps the
// connection open between requests to the same host and port while the server allows it,
// writes the request head in a fixed order, sends a form, binary or multipart body, reads the
// response head (following up to 10 redirects), and reads the body by length, until the close
// or in chunks, undoing gzip and deflate, into a stream or a file.
//
// Limits: a head line holds at most 16 KiB, a head and a chunked body's trailer 64 KiB each; a
// body (raw and decoded) at most MaxBodyBytes. Every wait for the server ends after Timeout;
// the whole transfer, with its connect and redirects, ends by TotalTimeout when it is set,
// whatever length the server announces; a body that brings less than MinimumRate bytes a
// second over the last RateWindow fails as well. A transfer that times out, ends short, lacks
// its last chunk, gives its length more than once or beside a transfer coding, names a
// transfer coding other than chunked, gzip or deflate (chunked last), has a NUL in its head
// or breaks a limit fails, with the reason in ErrorText. Only http and https addresses are
// fetched.
//
// Threads: one thread (a worker) uses a client. Cancel may be called from any other thread: it
// marks Closed and wakes the blocked call; the owner then frees the connection itself.

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "program/net/FSSockets.h"
#include "program/net/TransferPace.h"
#include "vcl/Classes.h"

// One part of a request body. A single part without a Name is a plain body; anything else is
// sent as multipart/form-data. The stream is not owned.
struct TMultiPartFormData {
  AnsiString Name;
  AnsiString FileName;
  TStream* Stream = nullptr;
};

// Splits an http or https URL (scheme in any case); false for any other text.
bool SplitUrl(const AnsiString& url, AnsiString& authority, AnsiString& path, AnsiString& fileName, AnsiString& host,
              AnsiString& port);

using THttpProgressEvent = TEvent<void(TObject* Sender, int64_t Position, int64_t Total)>;

class THTTPClient : public TObject {
  BRANTWELL_CLASS(THTTPClient, TObject)

 public:
  static constexpr int kMaxRedirects = 10;
  static constexpr size_t kMaxLine = 16 * 1024;
  static constexpr size_t kMaxHead = 64 * 1024;

  // State values.
  static constexpr uint8_t stCompleted = 0;
  static constexpr uint8_t stSendFailed = 1;
  static constexpr uint8_t stTimedOut = 2;
  static constexpr uint8_t stClosed = 3;
  static constexpr uint8_t stBusy = 4;

  THTTPClient();
  ~THTTPClient() override;

  bool Connect(const AnsiString& host, const AnsiString& port);
  bool OpenUrl(const AnsiString& url, const std::vector<TMultiPartFormData>& parts, TDateTime ifModifiedSince = 0,
               bool useRange = false, int64_t rangeStart = 0, int64_t rangeLength = 0, bool headOnly = false);
  bool Request(const AnsiString& authority, const AnsiString& path, const std::vector<TMultiPartFormData>& parts,
               TDateTime ifModifiedSince = 0, bool useRange = false, int64_t rangeStart = 0, int64_t rangeLength = 0,
               bool headOnly = false);
  // A GET, or a form POST of postData when it is not empty.
  bool RequestString(const AnsiString& url, const RawByteString& postData, TDateTime ifModifiedSince = 0,
                     bool useRange = false, int64_t rangeStart = 0, int64_t rangeLength = 0, bool headOnly = false);
  bool ReadHeaders();
  // Reads the body into target; the raw bytes read. BodyComplete tells whether it all came.
  int64_t ReadBody(TStream& target);
  bool GetToStream(const AnsiString& url, const RawByteString& postData, TStream& target, TDateTime ifModifiedSince = 0,
                   bool useRange = false, int64_t rangeStart = 0, int64_t rangeLength = 0);
  // Downloads into fileName through a temporary file beside it ("NAME.part", made new and never
  // through a link), renamed on success. A file that was there at the start is replaced; one
  // that appeared during the download is not: the download then keeps a free name beside it
  // ("NAME (2).EXT"), which SavedFileName tells. With useCache, a file fetched today is not
  // requested again and an older one is asked for with If-Modified-Since.
  bool DownloadToFile(const AnsiString& url, const RawByteString& postData, const AnsiString& fileName, bool useCache,
                      bool useRange = false, int64_t rangeStart = 0, int64_t rangeLength = 0);
  // Seconds the server's keep-alive still grants the open connection.
  int KeepAliveRemaining();
  // The owner's own close.
  void CloseConnection();
  // Cancels from any thread.
  void Cancel();

  // The value of the first response header of that name (ignoring case), empty when none.
  AnsiString HeaderValue(const AnsiString& name) const;
  // The values of every response header of that name, in order.
  std::vector<AnsiString> HeaderValues(const AnsiString& name) const;

  TFSTCPClient& Connection() { return *FConnection; }
  int Status() const { return FStatus; }
  uint8_t State() const { return FState.load(); }
  bool Closed() const { return FClosed.load(); }
  bool Reused() const { return FReused; }
  bool BodyComplete() const { return FBodyComplete; }
  const std::vector<AnsiString>& Headers() const { return FHeaders; }
  const AnsiString& ErrorText() const { return FErrorText; }
  int64_t Received() const { return FReceived; }
  int64_t ContentLength() const { return FContentLength; }
  // The file the last DownloadToFile wrote or kept (empty when it failed).
  const AnsiString& SavedFileName() const { return FSavedFileName; }

  AnsiString Referer;
  AnsiString Accept = "*/*";
  AnsiString UserAgent = "Mozilla/4.0 (compatible; MSIE 6.00)";
  int32_t Timeout = 60000;
  // The longest a whole transfer may take, in ms (0: no limit besides Timeout for each wait);
  // a transfer that runs past it fails with State stTimedOut. The server's word never moves it.
  int32_t TotalTimeout = 0;
  // The bytes a second a body must bring, counted over the last RateWindow ms of what arrived
  // once it has run that long (0: no pace); a slower body fails with State stTimedOut.
  int32_t MinimumRate = 0;
  int32_t RateWindow = 30000;
  int32_t BufferSize = 8192;
  int32_t HttpMinorVersion = 1;
  bool AutoReferer = false;
  bool KeepAlive = true;
  bool AcceptCompression = true;
  int64_t MaxBodyBytes = int64_t(2) << 30;
  // Refuses plain http addresses, and redirects to them (transfers that need a verified peer).
  bool RequireHttps = false;
  THttpProgressEvent OnProgress;

 private:
  struct TTransferScope;
  // The start of a transfer: its deadline begins.
  void BeginTransfer();
  // The connection's deadline: the transfer's own or the body's pace, whichever comes first.
  void ApplyDeadline();
  // The body brought total bytes by now.
  void Paced(int64_t total);
  void ResetResponse();
  // Keeps the first reason of a failure; a failure after the deadline is the deadline's.
  void Fail(const AnsiString& reason);
  bool SendBody(const std::vector<TMultiPartFormData>& parts, const std::vector<int64_t>& starts);
  bool SendMultipart(const std::vector<TMultiPartFormData>& parts);
  bool ReadHeadOnce();
  void Progress();
  // The answer's Transfer-Encoding: whether the body is chunked and the compressions applied
  // before that, in order; false, with the reason, for a coding this client does not know or
  // chunked anywhere but last.
  bool TransferCodings(AnsiString& error);
  bool ReadChunked(TStream& sink, int64_t& raw);
  bool ReadByLength(TStream& sink, int64_t& raw);
  int ReceiveSome(void* buffer, int length);

  std::unique_ptr<TFSTCPClient> FConnection;
  std::atomic<bool> FClosed{false};
  std::atomic<uint8_t> FState{stCompleted};
  int FStatus = 0;
  int64_t FReceived = 0;
  int64_t FContentLength = 0;
  bool FHasContentLength = false;
  bool FChunked = false;
  // Gzip (true) or deflate (false) for each compression of the transfer, first applied first.
  std::vector<bool> FTransferGzip;
  bool FReused = false;
  bool FBodyComplete = false;
  bool FResponseStarted = false;
  bool FHeadRequest = false;
  bool FRequestHadIms = false;
  int FRedirects = 0;
  int FKeepAliveTimeout = 0;
  std::vector<AnsiString> FHeaders;
  AnsiString FErrorText;
  AnsiString FSavedFileName;
  int FTransferDepth = 0;
  std::chrono::steady_clock::time_point FTransferStart;
  std::chrono::steady_clock::time_point FDeadline;
  // The body's pace while a body is read.
  std::unique_ptr<TTransferPace> FPace;
};
