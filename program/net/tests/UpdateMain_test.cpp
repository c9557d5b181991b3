// The update window on the headless display against a TLS origin on the loopback: the
// check, what's new, the download with progress, the saved file and its record, the verified
// setup started with its two arguments (a recording script stands in for it), a setup
// without a checksum kept and its folder handed to a recording xdg-open, a tampered file
// never started, and the checks that cannot run.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "NetTestEnvironment.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/testing/Synthetic.h"
#include "platform/testing/Watchdog.h"
#include "program/core/Config.h"
#include "program/imaging/GPInit.h"
#include "program/net/UpdateHelper.h"
#include "program/net/UpdateMain.h"
#include "program/skin/FSSkinEngine.h"
#include "program/skin/SkinModule.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"
#include "vcl/Application.h"
#include "vcl/Thread.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testnet::Connection;
using testnet::Request;
using testnet::Server;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the headless message loop and lets calls that other threads queued for this one run, until
// the predicate holds or the limit passes. It returns false on timeout so the callers can assert
// on it. After success, one more idle run lets messages posted by the last step be handled before
// the test inspects the window.
template <class F> bool PumpUntil(F done, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    platform::testing::RunUntilIdle();
    CheckSynchronize(5);
  }
  platform::testing::RunUntilIdle();
  return true;
}

// Each test gets its own sandbox: a fake home whose user-dirs.dirs points downloads at a folder of
// its own, a bin folder put first on PATH, and a config backed by a file in the sandbox. The hooks
// turn message boxes into recorded strings and count the check, download and setup events that the
// tests wait on.
class UpdateWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs and separate tests out of each other's
    // folders, and the folder is cleared first to drop what an earlier run left behind.
    folder = fs::temp_directory_path() /
             ("brantwell-update-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder / "home" / ".config");
    fs::create_directories(folder / "downloads");
    fs::create_directories(folder / "bin");
    // Unset variables are recorded as empty strings. The order of this list matters, because PATH
    // is read back as saved[2] below.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "PATH"})
      saved.emplace_back(name, getenv(name) ? getenv(name) : "");
    setenv("HOME", (folder / "home").c_str(), 1);
    // Without XDG_CONFIG_HOME, the XDG rules look for user-dirs.dirs under $HOME/.config, which is
    // where the next line writes it.
    unsetenv("XDG_CONFIG_HOME");
    std::ofstream(folder / "home" / ".config" / "user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"" << (folder / "downloads").string() << "\"\n";
    // The desktop's handler: records what it was given.
    WriteScript(folder / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (folder / "opened").string() + "'\n");
    // The bin folder comes first, so the recording xdg-open is found before any installed one.
    setenv("PATH", ((folder / "bin").string() + ":" + saved[2].second).c_str(), 1);
    // The global config is copied here and given back in TearDown, so the settings a test writes
    // never reach other tests.
    savedConfig = AppConfig;
    AppConfig.Create(UTF8ToWide((folder / "settings.ini").string()), u"System");
    InitImaging();
    StartSkinModule();
    SkinEngine->SetSkinPath((fs::path(platform::ProgramFolder()) / "Skin" / "Default").string());
    // Every message box is recorded as "caption: text" and answered with 1 at once, so no dialog
    // ever waits in the headless run.
    UpdateWindowHooks().MessageBox = [this](const WideString& text, const WideString& caption, UINT) {
      messages.push_back(WideToUTF8(caption) + ": " + WideToUTF8(text));
      return 1;
    };
    UpdateWindowHooks().CheckDone = [this](TUpdateMainForm*) { ++checks; };
    UpdateWindowHooks().DownloadDone = [this](TUpdateMainForm*) { ++downloads; };
    UpdateWindowHooks().BeforeSetup = [this](TUpdateMainForm*) { ++setupsStarted; };
  }
  // The form goes first and its posted messages are flushed. The hooks are cleared next, because
  // they capture this fixture. The environment is restored last, and the folder is removed through
  // an error_code, so a failed removal does not throw.
  void TearDown() override {
    if (TUpdateMainForm* form = UpdateMainForm()) delete form;
    platform::testing::RunUntilIdle();
    UpdateWindowHooks() = {};
    DoneApplication();
    StopSkinModule();
    AppConfig = savedConfig;
    for (auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
    std::error_code error;
    fs::remove_all(folder, error);
  }
  // The temporary stream is closed at the end of its statement, before chmod makes the file
  // executable.
  static void WriteScript(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
  }
  // The setup the origin serves: a script that records its arguments.
  std::string SetupScript() const { return "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (folder / "setup-ran").string() + "'\n"; }
  // The digest comes from the same FileSha256 the program uses, so the expected value has the
  // program's own format; the scratch file is removed afterwards.
  static std::string Sha256Of(const std::string& text, const fs::path& scratch) {
    std::ofstream(scratch) << text;
    const std::string digest = FileSha256(scratch.string());
    fs::remove(scratch);
    return digest;
  }
  // An origin answering the update description and the setup file.
  std::unique_ptr<Server> Origin(std::function<std::string(uint16_t port)> description, const std::string& setup) {
    // The handler is built before the server knows its port, so the port is shared through a
    // pointer and filled in right after construction. That happens before any check can send a
    // request, so the description sees the real port.
    auto port = std::make_shared<uint16_t>(0);
    auto server = std::make_unique<Server>(
        [=, this](Connection& c, int) {
          Request request;
          while (c.ReadRequest(request)) {
            // rfind with position 0 is a prefix test, so the query string after /update.xml still
            // matches.
            std::string body = request.target.rfind("/update.xml", 0) == 0 ? description(*port) : setup;
            if (request.target.rfind("/update.xml", 0) == 0) lastCheckTarget = request.target;
            if (!c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body)) return;
          }
        },
        &LocalhostCredentials());
    *port = server->Port();
    return server;
  }
  // The setup URL points back at the same origin. ExeSha256 is left out when sha is empty, and
  // extra goes before the WhatNews list, which names the newest version first. The &amp; entity
  // and the blank line in the text are what the what's-new page has to decode and split.
  static std::string Description(uint16_t port, const std::string& sha, const std::string& extra = "") {
    return "<?xml version=\"1.0\"?><LiveUpdate><ExeUrl>https://127.0.0.1:" + std::to_string(port) +
           "/files/setup_v2.sh</ExeUrl>" + (sha.empty() ? "" : "<ExeSha256>" + sha + "</ExeSha256>") + extra +
           "<WhatNews><Item><Version>2.6.0.0</Version><Text>Faster menus &amp; more\r\n\r\nA fixed crash</Text></Item>"
           "<Item><Version>2.5.9.0</Version><Text>Older</Text></Item></WhatNews></LiveUpdate>";
  }
  // The two %s in the address receive the product code and the version; the first test expects
  // them as p=ABC&v=2.5.7.3. The wait ends on the CheckDone hook or when the window has gone.
  void Check(const Server& origin, const std::string& version = "2.5.7.3") {
    AppConfig.WriteStringA("Http", "UpdateUrl", origin.Url("/update.xml?p=%s&v=%s"));
    const int before = checks;
    RunLiveUpdate(nullptr, true, "ABC", UTF8ToWide(version));
    ASSERT_TRUE(PumpUntil([&] { return checks > before || !UpdateMainForm(); }));
  }
  // The PNG is saved under update-window in the test binary folder, where it can be looked at
  // after the run.
  void Snapshot(const std::string& name) {
    const fs::path out = fs::path(BRANTWELL_TEST_BIN_DIR) / "update-window";
    fs::create_directories(out);
    platform::testing::SaveWindowPng(UpdateMainForm()->Handle(), (out / name).string());
  }

  // This bounds the whole test, including SetUp and TearDown, to 90 seconds.
  platform::testing::Watchdog watchdog{90s};
  fs::path folder;
  std::vector<std::pair<std::string, std::string>> saved;
  TConfig savedConfig;
  std::vector<std::string> messages;
  std::string lastCheckTarget;
  int checks = 0;
  int downloads = 0;
  int setupsStarted = 0;
};

TEST_F(UpdateWindowTest, AVerifiedSetupIsDownloadedRecordedAndStartedWithItsTwoArguments) {
  const std::string setup = SetupScript();
  // The digest is taken of exactly the bytes the origin will serve, so the verification after the
  // download passes.
  const std::string sha = Sha256Of(setup, folder / "scratch");
  auto origin = Origin([&](uint16_t port) { return Description(port, sha); }, setup);
  Check(*origin);
  TUpdateMainForm* form = UpdateMainForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(lastCheckTarget, "/update.xml?p=ABC&v=2.5.7.3");
  // Page 2 is the what's-new page. In these tests page 1 shows lblProgressMsg and page 3 shows
  // lblInformation.
  EXPECT_EQ(form->CurrentPage(), 2);
  EXPECT_TRUE(form->btnSetup->Visible());
  EXPECT_FALSE(form->btnBuy->Visible());
  const auto& blocks = form->WhatNewWEB->Blocks();
  ASSERT_GE(blocks.size(), 4u);
  // The prompt comes first, then the newest version. Index 3 holds the first paragraph of its
  // text, with &amp; decoded to &.
  EXPECT_EQ(blocks[0].Runs[0].Text, u"Find new version.Would you like to update now?");
  EXPECT_EQ(blocks[1].Runs[0].Text, u"Version: 2.6.0.0");
  EXPECT_EQ(blocks[3].Runs[0].Text, u"Faster menus & more");
  Snapshot("whats-new.png");

  form->btnSetupClick(nullptr);
  EXPECT_EQ(form->CurrentPage(), 1);
  // Both conditions are needed: the DownloadDone hook fires when the file is saved, and the setup
  // writes its record file only once it has been run.
  ASSERT_TRUE(PumpUntil([&] { return downloads > 0 && fs::exists(folder / "setup-ran"); }));
  const fs::path saved = folder / "downloads" / "setup_v2.sh";
  ASSERT_TRUE(fs::exists(saved));
  // No .part file may remain, so the download must have been renamed to its final name.
  EXPECT_FALSE(fs::exists(folder / "downloads" / "setup_v2.sh.part"));
  struct stat info{};
  ASSERT_EQ(::stat(saved.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The recording script prints each argument on its own line: /SILENT, then /DIR= followed by the
  // program folder and a trailing slash.
  EXPECT_EQ(ReadText(folder / "setup-ran"), "/SILENT\n/DIR=" + platform::ProgramFolder() + "/\n");
  EXPECT_EQ(AppConfig.ReadStringA("DownloadedUpdate", "Version", ""), "2.6.0.0");
  EXPECT_EQ(AppConfig.ReadStringA("DownloadedUpdate", "SetupFile", ""), saved.string());
  EXPECT_EQ(AppConfig.ReadStringA("DownloadedUpdate", "Sha256", ""), sha);
  EXPECT_EQ(setupsStarted, 1);
  EXPECT_TRUE(messages.empty());

  // The next start runs the recorded setup without asking the server.
  PumpUntil([] { return !UpdateMainForm(); });
  fs::remove(folder / "setup-ran");
  // The connection count is taken before the rerun, so running the recorded setup must not open a
  // new connection.
  const int connections = origin->Connections();
  RunLiveUpdate(nullptr, true, "ABC", u"2.5.7.3");
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(folder / "setup-ran"); }));
  EXPECT_EQ(origin->Connections(), connections);

  // Once the file changed it is never started; the record goes and the server is asked.
  PumpUntil([] { return !UpdateMainForm(); });
  fs::remove(folder / "setup-ran");
  // Appending a line changes the file's SHA-256 away from the recorded one.
  std::ofstream(saved, std::ios::app) << "echo tampered\n";
  Check(*origin);
  EXPECT_FALSE(fs::exists(folder / "setup-ran"));
  EXPECT_FALSE(AppConfig.ValueExists(u"DownloadedUpdate", u"Version"));
  ASSERT_NE(UpdateMainForm(), nullptr);
  EXPECT_EQ(UpdateMainForm()->CurrentPage(), 2);

  // A record not newer than the running program is dropped.
  AppConfig.WriteStringA("DownloadedUpdate", "Version", "2.5.7.3");
  AppConfig.WriteStringA("DownloadedUpdate", "SetupFile", saved.string());
  Check(*origin);
  EXPECT_FALSE(AppConfig.ValueExists(u"DownloadedUpdate", u"SetupFile"));
}

// The window is a plain single-border one with a system menu and a minimize box: its caption
// shows the skin's minimize button beside the close button, and the button minimizes it.
TEST_F(UpdateWindowTest, TheCaptionOffersMinimizeBesideClose) {
  // No checksum and an empty setup are enough here, because only the window's caption is examined.
  auto origin = Origin([](uint16_t port) { return Description(port, ""); }, "");
  Check(*origin);
  TUpdateMainForm* form = UpdateMainForm();
  ASSERT_NE(form, nullptr);
  const HWND hwnd = form->Handle();
  EXPECT_NE(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_MINIMIZEBOX, 0);
  TCaptionButton* minimize = form->MinButton();
  ASSERT_TRUE(minimize->Visible());
  ASSERT_TRUE(form->CloseButton()->Visible());
  const TRect bounds = minimize->BoundsRect();
  // The buttons touch: the minimize button's right edge equals the close button's left edge.
  EXPECT_EQ(bounds.Right, form->CloseButton()->BoundsRect().Left) << "right beside the close button";
  // Its glyph is drawn: dark pixels inside its bounds.
  const platform::testing::Image picture = platform::testing::ReadWindow(hwnd, true);
  // The dark count looks only at the low byte of each pixel value; at least 8 pixels under 0x80
  // show that a glyph was drawn.
  int dark = 0;
  for (int y = bounds.Top; y < bounds.Bottom; ++y)
    for (int x = bounds.Left; x < bounds.Right; ++x)
      if ((picture.At(x, y) & 0xFF) < 0x80) ++dark;
  EXPECT_GE(dark, 8);

  // The click lands at the centre of the button's bounds, converted to screen coordinates.
  platform::testing::Click(
      platform::testing::ScreenPoint(hwnd, (bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2, true));
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(hwnd) != FALSE; }, 5s));
  // The window is restored so that TearDown deletes a normal window.
  ShowWindow(hwnd, SW_RESTORE);
  platform::testing::RunUntilIdle();
  EXPECT_FALSE(IsIconic(hwnd));
}

TEST_F(UpdateWindowTest, ASetupWithoutAChecksumIsKeptAndItsFolderShownNeverStarted) {
  const std::string setup = SetupScript();
  auto origin = Origin([&](uint16_t port) { return Description(port, ""); }, setup);
  // A file of the same name is already there, so the download must pick a new name instead of
  // overwriting it.
  std::ofstream(folder / "downloads" / "setup_v2.sh") << "someone else's file";
  Check(*origin);
  ASSERT_NE(UpdateMainForm(), nullptr);
  UpdateMainForm()->btnSetupClick(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return downloads > 0; }));
  // The free name is the stem with " (2)" added before the extension.
  const fs::path saved = folder / "downloads" / "setup_v2 (2).sh";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(ReadText(folder / "downloads" / "setup_v2.sh"), "someone else's file");
  EXPECT_EQ(ReadText(saved), setup);
  // Polling waits for non-empty contents, because the file can exist before the script has
  // finished writing it.
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(folder / "opened") && !ReadText(folder / "opened").empty(); }, 5s));
  EXPECT_EQ(ReadText(folder / "opened"), (folder / "downloads").string() + "\n");
  EXPECT_EQ(UpdateMainForm()->CurrentPage(), 3);
  TLabel* information = UpdateMainForm()->lblInformation;
  EXPECT_NE(information->Caption().find(saved.string()), AnsiString::npos);
  // The path breaks at its slashes and the whole text fits the page, however long the folder.
  EXPECT_TRUE(information->BreakWords());
  // DT_CALCRECT at the label's width measures the height the caption needs when wrapped. The
  // screen DC borrows the label's font and gets its old font back before the DC is released.
  RECT needed{0, 0, information->Width(), 0};
  HDC dc = GetDC(nullptr);
  HGDIOBJ font = SelectObject(dc, information->Font()->Handle());
  DrawTextA(dc, information->Caption().c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS);
  SelectObject(dc, font);
  ReleaseDC(nullptr, dc);
  EXPECT_LE(needed.right, information->Width());
  EXPECT_LE(needed.bottom, information->Height());
  Snapshot("saved.png");
  // The pause gives a wrongly started setup time to write its record before the test checks that
  // the record is absent.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(folder / "setup-ran"));
  EXPECT_FALSE(AppConfig.ValueExists(u"DownloadedUpdate", u"Version"));
  EXPECT_EQ(setupsStarted, 0);
}

TEST_F(UpdateWindowTest, ATamperedDownloadIsRemovedAndNeverStarted) {
  const std::string setup = SetupScript();
  // Sixty-four 'a' characters have the length of a SHA-256 hex digest but do not match the served
  // file, so verification fails.
  auto origin = Origin([&](uint16_t port) { return Description(port, std::string(64, 'a')); }, setup);
  Check(*origin);
  ASSERT_NE(UpdateMainForm(), nullptr);
  UpdateMainForm()->btnSetupClick(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return downloads > 0; }));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Error: The downloaded update " + (folder / "downloads" / "setup_v2.sh").string() +
                             " is not the file the server described: its SHA-256 checksum differs. It was removed and "
                             "not started.");
  // The failed file is deleted, leaving the downloads folder empty.
  EXPECT_TRUE(fs::is_empty(folder / "downloads"));
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(folder / "setup-ran"));
  EXPECT_FALSE(AppConfig.ValueExists(u"DownloadedUpdate", u"Version"));
}

TEST_F(UpdateWindowTest, AFailedDownloadOrSetupSaysWhy) {
  const std::string notAProgram = "no program at all\n";
  const struct {
    const char* name;
    std::string setupAnswer;  // the origin's whole answer for the setup
    std::string sha;
    std::string message;
  } cases[] = {
      {"cut off", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 's'), std::string(64, 'a'),
       "Error: download file failed. The connection closed after 1000 of 100000 bytes."},
      {"missing", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", std::string(64, 'a'),
       "Error: download file failed. HTTP status HTTP/1.1 404 Not Found."},
      {"not a program", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(notAProgram.size()) + "\r\n\r\n" + notAProgram,
       Sha256Of(notAProgram, folder / "scratch"),
       "Error: The update could not be started. Cannot start '" + (folder / "downloads" / "setup_v2.sh").string() +
           "': Exec format error."},
  };
  // Between cases the form is deleted, the downloads folder is emptied and the messages are
  // cleared, so each case starts fresh.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (TUpdateMainForm* form = UpdateMainForm()) delete form;
    for (const auto& entry : fs::directory_iterator(folder / "downloads")) fs::remove(entry.path());
    messages.clear();
    auto port = std::make_shared<uint16_t>(0);
    Server origin(
        [&, port](Connection& conn, int) {
          Request request;
          while (conn.ReadRequest(request)) {
            // Any target other than the description gets the case's raw answer, and then the
            // connection closes. "cut off" promises 100000 bytes but sends 1000.
            if (request.target.rfind("/update.xml", 0) != 0) {
              conn.Send(c.setupAnswer);
              return;  // closed after what it sent
            }
            const std::string body = Description(*port, c.sha);
            if (!conn.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body)) return;
          }
        },
        &LocalhostCredentials());
    *port = origin.Port();
    Check(origin);
    ASSERT_NE(UpdateMainForm(), nullptr);
    const int before = downloads;
    UpdateMainForm()->btnSetupClick(nullptr);
    // Each case ends with either the DownloadDone hook or a message box, whichever comes first.
    ASSERT_TRUE(PumpUntil([&] { return downloads > before || !messages.empty(); }));
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(AppConfig.ValueExists(u"DownloadedUpdate", u"Version")) << "a failed download is no update";
    // In "not a program" the checksum matches, so the file is kept and handed to exec, which fails
    // with ENOEXEC.
    if (std::string(c.name) != "not a program") EXPECT_TRUE(fs::is_empty(folder / "downloads"));
  }
  // BeforeSetup fires only in the "not a program" case, because that is the only file that passes
  // verification.
  EXPECT_EQ(setupsStarted, 1) << "only the verified file is given to the system to start";
}

TEST_F(UpdateWindowTest, ChecksThatCannotOfferAnUpdateSayWhy) {
  // No address at all: the shipped settings.
  RunLiveUpdate(nullptr, true, "ABC", u"2.5.7.3");
  // No address is written before this run, and the message is expected at once, without pumping.
  EXPECT_EQ(messages, std::vector<std::string>{"Error: The LiveUpdate.ini config file is incorrect."});
  messages.clear();

  struct Case {
    const char* name;
    std::string description;
    bool plainHttp;
    int page;
    const char* text;
  } cases[] = {
      {"no version list", "<LiveUpdate><ExeUrl>https://x/s.exe</ExeUrl></LiveUpdate>", false, 1,
       "Fail to check update. The answer holds no list of versions."},
      {"not xml", "no markup at all", false, 1, "Fail to check update. The answer is not an XML document."},
      {"current", "<r><ExeUrl>https://x/s.exe</ExeUrl><WhatNews><i><Version>2.5.7.3</Version></i></WhatNews></r>", false,
       3, "Your current use is the latest version!"},
      {"text order is not number order",
       "<r><ExeUrl>https://x/s.exe</ExeUrl><WhatNews><i><Version>2.5.10.0</Version></i></WhatNews></r>", false, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (TUpdateMainForm* form = UpdateMainForm()) delete form;
    std::unique_ptr<Server> origin = Origin([&](uint16_t) { return c.description; }, "");
    Check(*origin);
    ASSERT_NE(UpdateMainForm(), nullptr);
    EXPECT_EQ(UpdateMainForm()->CurrentPage(), c.page);
    if (c.page == 1) {
      EXPECT_EQ(UpdateMainForm()->lblProgressMsg->Caption(), c.text);
    } else if (c.page == 3) {
      EXPECT_EQ(UpdateMainForm()->lblInformation->Caption(), c.text);
    }
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(UpdateWindowTest, AFailedCheckSaysWhyAfterItsSentence) {
  // This certificate is issued so that it has already expired; the other one names a host that is
  // not the loopback address.
  const testnet::Credentials expired = TestAuthority().IssueServer("DNS:localhost,IP:127.0.0.1", -7200, -3600);
  const testnet::Credentials elsewhere = TestAuthority().IssueServer("DNS:elsewhere.test");
  const std::string huge = "HTTP/1.1 200 OK\r\nContent-Length: 900000000\r\n\r\n";
  struct Case {
    const char* name;
    const testnet::Credentials* tls;
    std::string answer;
    const char* reason;
  } cases[] = {
      {"plain http", nullptr, "", "only https is allowed"},
      {"an expired certificate", &expired, "", "certificate has expired"},
      {"a certificate for another name", &elsewhere, "", "certificate"},
      {"the connection reset", &LocalhostCredentials(), "", "closed or reset"},
      {"not HTTP", &LocalhostCredentials(), "SSH-2.0-OpenSSH\r\n\r\n", "Not an HTTP response"},
      {"too large", &LocalhostCredentials(), huge, "too large Content-Length '900000000'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own server and a fresh form.
    if (TUpdateMainForm* form = UpdateMainForm()) delete form;
    Server origin(
        [&](Connection& conn, int) {
          Request request;
          // With no TLS credentials (plain http), or when reading the request fails, the handler
          // just returns.
          if (!c.tls || !conn.ReadRequest(request)) return;
          if (c.answer.empty()) {
            // Reset rather than closed.
            const linger abort{1, 0};
            ::setsockopt(conn.Descriptor(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            return;
          }
          conn.Send(c.answer);
          // The connection is held open, so the client's error comes from the answer itself and
          // not from the connection closing.
          conn.WaitForClose(3000);
        },
        c.tls);
    AppConfig.WriteStringA("Http", "UpdateUrl",
                           (c.tls ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(origin.Port()) +
                               "/update.xml?p=%s&v=%s");
    const int before = checks;
    RunLiveUpdate(nullptr, true, "ABC", u"2.5.7.3");
    ASSERT_TRUE(PumpUntil([&] { return checks > before || !UpdateMainForm(); }));
    ASSERT_NE(UpdateMainForm(), nullptr);
    EXPECT_EQ(UpdateMainForm()->CurrentPage(), 1);
    const std::string caption = UpdateMainForm()->lblProgressMsg->Caption();
    // The fixed sentence must start the caption, and the reason must appear somewhere after it.
    EXPECT_EQ(caption.rfind("Fail to check update. ", 0), 0u) << caption;
    EXPECT_NE(caption.find(c.reason), std::string::npos) << caption;
    if (std::string(c.name) == "an expired certificate") Snapshot("check-failed.png");
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(UpdateWindowTest, AnAutomaticCheckFollowsThePeriodInWholeDaysAndEndsSilently) {
  AppConfig.WriteStringA("System", "UpdatePeriod", "7");
  struct Case {
    double daysAgo;
    bool checks;
  } cases[] = {{6.4, false}, {6.5, false}, {6.6, true}, {30, true}};
  for (const Case& c : cases) {
    const TDateTime last = Date() - c.daysAgo;
    WriteLastUpdateTime(last);
    RunLiveUpdate(nullptr, false, "ABC", u"2.5.7.3");
    // A check that ran writes a new time; more than 1e-3 day (about 86 seconds) past the time set
    // counts as a run.
    const bool ran = ReadLastUpdateTime() > last + 1e-3;
    EXPECT_EQ(ran, c.checks) << c.daysAgo;
    PumpUntil([] { return !UpdateMainForm(); }, 2s);
  }
  // Without an address the automatic check says nothing.
  EXPECT_TRUE(messages.empty());
  AppConfig.WriteStringA("System", "UpdatePeriod", "0");
  // Even 100 days without a check does not start one when the period is 0.
  WriteLastUpdateTime(Date() - 100);
  const TDateTime before = ReadLastUpdateTime();
  RunLiveUpdate(nullptr, false, "ABC", u"2.5.7.3");
  EXPECT_EQ(ReadLastUpdateTime(), before) << "a period of 0 never checks";
}

}  // namespace
