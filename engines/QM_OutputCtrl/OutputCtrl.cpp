/*
 * Authors a DVD-Video folder on a worker thread and exposes it through flat C entry points keyed
 * by integer handles. A Controller holds settings given through the OC* setters. OCStartProcess
 * copies them into a job that probes the titles, builds the menu pages, encodes them and muxes
 * their overlays with spumux, runs dvdauthor into a hidden staging folder, checks the result, and
 * renames VIDEO_TS and AUDIO_TS into the DVD folder. Progress and the final state are posted to
 * the registered window, while OCWaitProcess and OCGetState read the same state under the
 * controller's mutex. Menu descriptions are separate handles, filled page by page and button by
 * button, and the job reads them under their own lock.
 */
#include "engines/QM_OutputCtrl/OutputCtrl.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engines/DiscTools/ChildProcess.h"
#include "engines/DiscTools/DvdVerifier.h"
#include "engines/QM_DVDTitleList/DVDTitleList.h"
#include "engines/QM_OutputCtrl/AuthoringPlan.h"
#include "engines/QM_OutputCtrl/MenuDescription.h"
#include "engines/QM_OutputCtrl/MenuRenderer.h"
#include "engines/QM_OutputCtrl/MenuSourcePages.h"
#include "engines/QM_OutputCtrl/TitleProbe.h"
#include "engines/common/EngineGuard.h"
#include "engines/common/EngineHandles.h"
#include "engines/common/JobThreads.h"
#include "engines/common/MenuSource.h"
#include "engines/common/WindowPoster.h"
#include "platform/kernel/Unicode.h"

namespace fs = std::filesystem;

namespace outputctrl {
namespace {

// Progress ranges of the stages, in hundredths of a percent.
constexpr int kMenusEnd = 2000;
// Menu pages fill 0 to 20 %, dvdauthor 20 to 90 %, and the check ends at 98 %; the last 2 % are
// posted only when the job completes.
constexpr int kAuthoringEnd = 9000;
constexpr int kCheckEnd = 9800;

std::string Utf8(const char16_t* text) { return platform::Utf16ToUtf8(engines::ReadText(text)); }

std::string WithSlash(std::string path) {
  // An empty path stays empty instead of becoming "/"; "/tmp" becomes "/tmp/".
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// A folder made for one job and removed when the job is over, whatever happens.
class ScratchFolder {
 public:
  // mkdtemp replaces the six X's with unique characters and creates the folder; on failure the
  // empty result tells the caller, and m_path stays empty so the destructor removes nothing.
  std::string Make(const std::string& parent, const std::string& prefix) {
    std::string pattern = WithSlash(parent) + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) return {};
    m_path = pattern;
    return m_path;
  }
  // Errors are swallowed here. After a successful move of VIDEO_TS and AUDIO_TS, only the emptied
  // staging folder is left to remove.
  ~ScratchFolder() {
    if (!m_path.empty()) {
      std::error_code ignored;
      fs::remove_all(m_path, ignored);
    }
  }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// Everything one job needs, copied whole when the job starts. Handles stay 0 when not given, and
// the block gets OCInitEncParam's defaults from the Controller constructor.
struct Settings {
  uintptr_t window = 0;
  uintptr_t menu = 0;
  uintptr_t titleList = 0;
  std::string tempPath;
  std::string dvdFolder;
  int32_t type = OC_TYPE_FOLDER;
  OCEncParam block{};
};

// The authoring jobs still running; unloading the library cancels them and waits.
engines::JobThreads jobs;

// One authoring controller. Setters run on the owner's thread; the job runs on a thread of
// its own (in `jobs`) that keeps the controller alive. `m_lock` guards the settings, the state
// and the error text; `m_cancel` is the cancel flag the tools poll.
class Controller : public engines::EngineObject, public std::enable_shared_from_this<Controller> {
 public:
  Controller() { OCInitEncParam(&m_settings.block); }

  // Makes the menu's pages as a job of these settings would, and drops them: empty when the
  // menu can be authored, else why not.
  static std::string CheckMenu(const Settings& s, size_t titleCount) {
    // Uses the same MenuPages path as Author, so the check and the job accept the same menus; the
    // pages are discarded on return.
    std::vector<MenuPage> pages;
    return MenuPages(s, titleCount, pages);
  }

  template <typename Change>
  void Set(Change change) {
    std::lock_guard guard(m_lock);
    // Changes that arrive while a job runs are dropped, not queued; the lock keeps a setter from
    // racing with Work's copy of m_settings.
    if (m_state != OC_STATE_RUNNING) change(m_settings);
  }

  bool Start() {
    {
      std::lock_guard guard(m_lock);
      // The state becomes running under the lock before the thread exists, so a second Start
      // racing this one sees running and returns false. The cancel flag, the error text and the
      // last posted progress are reset for the new job.
      if (m_state == OC_STATE_RUNNING) return false;
      m_state = OC_STATE_RUNNING;
      m_error.clear();
      m_cancel = false;
      m_lastProgress = -1;
    }
    try {
      // Both closures hold a shared_ptr to this controller, so it lives until the job returns;
      // shared_from_this needs the shared_ptr ownership that OCCreateCtrl gives it.
      auto self = shared_from_this();
      jobs.Start([self] { self->Work(); }, [self] { self->Cancel(); });
    } catch (...) {
      // If the thread cannot start, no job will ever post a state, so the state goes back to idle
      // before the exception propagates.
      std::lock_guard guard(m_lock);
      m_state = OC_STATE_IDLE;
      throw;
    }
    return true;
  }

  // Only sets the flag; the tools and Author poll it, and Work turns the job's end into
  // OC_STATE_CANCELLED. Start clears it, so a cancel before a job has no lasting effect.
  void Cancel() { m_cancel = true; }

  int32_t Wait(int32_t milliseconds) {
    std::unique_lock guard(m_lock);
    // A negative wait counts as zero and just answers the current state; the predicate returns at
    // once when no job runs and ignores spurious wakeups.
    m_changed.wait_for(guard, std::chrono::milliseconds(std::max(milliseconds, 0)),
                       [&] { return m_state != OC_STATE_RUNNING; });
    return m_state;
  }

  int32_t State() {
    std::lock_guard guard(m_lock);
    return m_state;
  }

  std::string Error() {
    std::lock_guard guard(m_lock);
    return m_error;
  }

 private:
  void Work() {
    Settings settings;
    {
      std::lock_guard guard(m_lock);
      // The job works on this copy and never reads m_settings again.
      settings = m_settings;
    }
    std::string error;
    try {
      error = Author(settings);
    } catch (const std::exception& e) {
      error = std::string("authoring failed: ") + e.what();
    } catch (...) {
      error = "authoring failed";
    }
    int32_t state = OC_STATE_COMPLETE;
    // Cancellation wins over success and failure alike: a job cancelled after Author returned
    // still ends as cancelled, and this text replaces any tool error.
    if (m_cancel.load()) {
      state = OC_STATE_CANCELLED;
      error = "authoring was cancelled";
    } else if (!error.empty()) {
      state = OC_STATE_FAILED;
    } else {
      // Only a completed job reaches 100 %; failed and cancelled jobs keep the last progress they
      // posted.
      Progress(settings.window, 10000);
    }
    {
      // The state is stored before the message is posted, so a window that calls OCGetState or
      // OCGetLastError on receiving it already sees the final values.
      std::lock_guard guard(m_lock);
      m_state = state;
      m_error = error;
    }
    engines::PostToWindow(settings.window, WM_OUTPUTCTRL_STATE, static_cast<uintptr_t>(state), 0);
    m_changed.notify_all();
  }

  void Progress(uintptr_t window, int hundredths) {
    hundredths = std::clamp(hundredths, 0, 10000);
    // The job reads 1..100 as whole percent; below 1.01 % we report nothing yet.
    if (hundredths <= 100) hundredths = 0;
    // Repeated values are not posted again; because m_lastProgress starts at -1 for each job, the
    // first Progress(window, 0) always goes out. Example: 50 posts 0, 100 is skipped as 0 again,
    // and 101 posts 101.
    if (hundredths == m_lastProgress) return;
    m_lastProgress = hundredths;
    engines::PostToWindow(window, WM_OUTPUTCTRL_PROGRESS, static_cast<uintptr_t>(hundredths), 0);
  }

  std::string CollectTitles(const Settings& s, std::vector<TitleInfo>& titles, std::vector<std::vector<double>>& chapters) {
    const int listed = s.titleList ? TLGetTitleCount(s.titleList) : 0;
    // Probes at most kMaxTitles + 1 entries. Entry i is the list's file when it names one, else
    // Slide<i>.mpg in the temp folder.
    for (int i = 0; i < kMaxTitles + 1; ++i) {
      std::string file;
      if (i < listed) {
        char16_t buffer[4096] = {};
        TLGetTitleFile(s.titleList, i, buffer, 4096);
        file = platform::Utf16ToUtf8(buffer);
      }
      const bool named = !file.empty();
      if (!named) file = WithSlash(s.tempPath) + "Slide" + std::to_string(i) + ".mpg";
      struct stat st{};
      if (stat(file.c_str(), &st) != 0) {
        // A file the list names must exist, but a missing Slide file just ends the titles: with
        // Slide0 and Slide1 and no list, two titles are found and the loop stops at i = 2.
        if (named) return "title " + std::to_string(i + 1) + ": cannot find '" + file + "'";
        break;
      }
      TitleInfo info;
      // A probe error fails the job, with the title's 1-based number in front of it.
      std::string error = ProbeTitle(file, info);
      if (!error.empty()) return "title " + std::to_string(i + 1) + ": " + error;
      titles.push_back(info);
      std::vector<double> marks;
      if (i < listed) {
        // The first call, with no buffer, answers the count and the second fills that many marks.
        // Titles past the list still push an empty mark list, so chapters stays index-aligned with
        // titles.
        const int count = TLGetTitleChapters(s.titleList, i, nullptr, 0);
        marks.resize(static_cast<size_t>(std::max(count, 0)));
        TLGetTitleChapters(s.titleList, i, marks.data(), count);
      }
      chapters.push_back(marks);
    }
    return {};
  }

  // Titles without chapter marks get a chapter every 5 minutes; the tests of that rule set a
  // shorter interval, so that they need no long titles.
  static double ChapterInterval() {
    const char* value = std::getenv("BRANTWELL_CHAPTER_SECONDS");
    char* end = nullptr;
    const double seconds = value ? std::strtod(value, &end) : 0.0;
    // The value counts only when strtod consumes the whole string and the result is at least
    // kChapterGap. "90s", an empty value or one below kChapterGap fall back to
    // kDefaultChapterSeconds.
    return value && end != value && *end == 0 && seconds >= kChapterGap ? seconds : kDefaultChapterSeconds;
  }

  // The menu handle is either a description built through the OCMenu* calls or a menu data
  // object that renders its pages now, at the job's format.
  static std::string MenuPages(const Settings& s, size_t titleCount, std::vector<MenuPage>& pages) {
    // A zero handle means a disc without menus: no pages and no error.
    if (!s.menu) return {};
    if (auto menu = engines::Lookup<MenuDescription>(s.menu)) {
      // The copy is taken under the description's lock, so OCMenuAddPage or OCMenuAddButton on
      // another thread cannot change the pages mid-copy.
      std::lock_guard guard(menu->lock);
      pages = menu->pages;
      return {};
    }
    auto source = engines::Lookup<engines::MenuSource>(s.menu);
    if (!source) return "the menu data handed to authoring is neither a menu description nor a menu";
    engines::MenuFormat format;
    // Pages are always 720 wide; the height follows the block, and any aspect other than
    // kEncodeAspect16x9 renders as 4:3.
    format.width = 720;
    format.height = s.block.height;
    format.wide = s.block.aspect == kEncodeAspect16x9;
    format.titleCount = static_cast<int>(titleCount);
    return PagesFromSource(*source, format, pages);
  }

  std::string MakeMenus(const Settings& s, const Plan& plan, const std::string& work, std::vector<std::string>& vobs) {
    // A menuSeconds of 0 or less is raised to one second.
    MenuVideoFormat format{plan.pal, plan.wideMenus, static_cast<double>(std::max(s.block.menuSeconds, 1))};
    const char* videoFormat = plan.pal ? "PAL" : "NTSC";
    for (size_t p = 0; p < plan.pages.size(); ++p) {
      const MenuPage& page = plan.pages[p];
      const std::string base = work + "/page" + std::to_string(p + 1);
      std::string error = EncodeMenuPage(page, format, base + ".mpg", m_cancel);
      if (!error.empty()) return "menu page " + std::to_string(p + 1) + ": " + error;
      // An overlay the page did not supply (a null pointer in OCMenuAddPage gives an empty
      // picture) is replaced by frames from ButtonFrames.
      const Picture highlight = page.highlight.empty() ? ButtonFrames(page, 0xFFFF00, 4) : page.highlight;
      const Picture select = page.select.empty() ? ButtonFrames(page, 0xFF8000, 4) : page.select;
      if (!(error = WritePng(highlight, base + "_highlight.png")).empty()) return error;
      if (!(error = WritePng(select, base + "_select.png")).empty()) return error;
      {
        std::ofstream xml(base + "_spumux.xml", std::ios::binary);
        xml << SpumuxXml(plan, p, base + "_highlight.png", base + "_select.png");
        // The scope closes the file, flushing it, before spumux reads it; the check catches a
        // failed open or write.
        if (!xml) return "cannot write '" + base + "_spumux.xml'";
      }
      disctools::ChildSpec child;
      child.program = disctools::ToolProgram("BRANTWELL_SPUMUX", "spumux");
      child.arguments = {"-m", "dvd", base + "_spumux.xml"};
      child.environment = {{"VIDEO_FORMAT", videoFormat}};
      // spumux reads the encoded page on stdin and writes the page with its overlays to stdout;
      // that output, in page order, is what dvdauthor gets.
      child.stdinFile = base + ".mpg";
      child.stdoutFile = base + "_menu.mpg";
      const disctools::ChildResult result = disctools::RunChild(child, &m_cancel);
      if (!result.Succeeded()) return "menu page " + std::to_string(p + 1) + ": " + result.FailureText("spumux");
      vobs.push_back(child.stdoutFile);
      // The arithmetic is in size_t: with 4 pages, page 1 posts 2000 * 1 / 4 = 500 (5 %) and the
      // last page posts 2000.
      Progress(s.window, static_cast<int>(kMenusEnd * (p + 1) / plan.pages.size()));
    }
    return {};
  }

  std::string RunDvdauthor(const Settings& s, const Plan& plan, const std::string& work, const std::string& staging,
                           const std::vector<std::string>& vobs) {
    const std::string xmlFile = work + "/dvdauthor.xml";
    {
      std::ofstream xml(xmlFile, std::ios::binary);
      xml << DvdauthorXml(plan, staging, vobs);
      if (!xml) return "cannot write '" + xmlFile + "'";
    }
    double totalMegabytes = 0;
    // Progress is measured against the summed sizes of the title files, in megabytes.
    for (const PlannedTitle& t : plan.titles) totalMegabytes += double(t.info.bytes) / (1024 * 1024);
    double doneMegabytes = 0, currentMegabytes = 0;
    std::vector<std::string> fatalWarnings;
    disctools::ChildSpec child;
    child.program = disctools::ToolProgram("BRANTWELL_DVDAUTHOR", "dvdauthor");
    child.arguments = {"-x", xmlFile};
    child.environment = {{"VIDEO_FORMAT", plan.pal ? "PAL" : "NTSC"}};
    const disctools::ChildResult result = disctools::RunChild(child, &m_cancel, [&](const std::string& line) {
      int vobu = 0, megabytes = 0;
      // A VOBU line replaces the running figure, and each "STAT: Processing" line banks it into
      // doneMegabytes. So 400 MB banked plus "STAT: VOBU 12 at 100MB" gives 500 MB written.
      if (std::sscanf(line.c_str(), "STAT: VOBU %d at %dMB", &vobu, &megabytes) == 2) {
        currentMegabytes = megabytes;
      } else if (line.rfind("STAT: Processing", 0) == 0) {
        doneMegabytes += currentMegabytes;
        currentMegabytes = 0;
      } else if (line.rfind("WARN:", 0) == 0) {
        // dvdauthor only warns where titles or menus do not fit together; such a disc plays
        // wrongly, so these count as failures.
        for (const char* fatal : {"attribute", "differ", "mismatch", "not match", "multiple"})
          if (line.find(fatal) != std::string::npos && fatalWarnings.size() < 10) fatalWarnings.push_back(line);
      }
      // With 1000 MB of titles and 500 MB written, progress is 2000 + 7000 * 0.5 = 5500. The ratio
      // is capped at 1, and a zero total posts nothing.
      if (totalMegabytes > 0)
        Progress(s.window, kMenusEnd + static_cast<int>((kAuthoringEnd - kMenusEnd) *
                                                        std::min(1.0, (doneMegabytes + currentMegabytes) / totalMegabytes)));
    });
    if (!result.Succeeded()) {
      const std::string failure = result.FailureText("dvdauthor");
      if (IsFullDiskFailure(failure)) {
        // For a full disk, the text gives the room the whole job needed: the title sizes plus
        // every spumux output whose size can be read.
        double needed = totalMegabytes;
        for (const std::string& vob : vobs) {
          std::error_code ignored;
          const auto size = fs::file_size(vob, ignored);
          if (!ignored) needed += double(size) / (1024 * 1024);
        }
        return FullDiskText(s.dvdFolder, needed, FreeMegabytes(s.dvdFolder));
      }
      return failure;
    }
    // A run that exited successfully still fails when it warned of titles or menus that do not
    // match.
    if (!fatalWarnings.empty()) return "dvdauthor: " + fatalWarnings.front();
    return {};
  }

  // dvdauthor names a write that the disk did not take as "Error <errno> -- <text> -- writing
  // data": errno 28 (no space left), or 0 where the disk took only part of a block.
  static bool IsFullDiskFailure(const std::string& failure) {
    // Example: "Error 28 -- ... -- writing data" and "Error 0 -- ... -- writing data" both count
    // as a full disk; a failure without either phrase is passed through unchanged.
    if (failure.find("writing data") == std::string::npos && failure.find("No space left") == std::string::npos)
      return false;
    return failure.find("Error 0 ") != std::string::npos || failure.find("Error 28 ") != std::string::npos ||
           failure.find("No space left") != std::string::npos;
  }

  static double FreeMegabytes(const std::string& folder) {
    std::error_code failure;
    const fs::space_info space = fs::space(folder, failure);
    // When the free space cannot be read, 0 MB is reported rather than losing the message.
    return failure ? 0.0 : double(space.available) / (1024 * 1024);
  }

  static std::string FullDiskText(const std::string& folder, double neededMegabytes, double freeMegabytes) {
    char figures[96];
    // Example: "the disk holding '/out' is full: 4480.0 MB are needed and 12.5 MB are free".
    std::snprintf(figures, sizeof(figures), "%.1f MB are needed and %.1f MB are free", neededMegabytes, freeMegabytes);
    return "the disk holding '" + folder + "' is full: " + figures;
  }

  // The authored structure must hold what was planned, in the disc's title order.
  static std::string Verify(const Plan& plan, const std::string& folder) {
    // The staged folder is inspected, not the final one, so a broken result never reaches the DVD
    // folder.
    const disctools::DvdCheck check = disctools::InspectDvd(folder);
    if (!check.ok) return "the authored DVD is broken: " + check.error;
    const auto& found = check.summary;
    if (found.titles.size() != plan.titles.size())
      return "the authored DVD holds " + std::to_string(found.titles.size()) + " titles instead of " +
             std::to_string(plan.titles.size());
    for (const PlannedTitle& t : plan.titles) {
      // Titles are matched by their 1-based disc number, which must lie between 1 and the title
      // count for this index to be in range.
      const disctools::DvdTitleInfo& got = found.titles[static_cast<size_t>(t.discNumber - 1)];
      const std::string name = "title " + std::to_string(t.discNumber);
      if (got.chapters != static_cast<int>(t.chapters.size()))
        return "the authored " + name + " has " + std::to_string(got.chapters) + " chapters instead of " +
               std::to_string(t.chapters.size());
      if ((got.aspect == disctools::DvdAspect::SixteenNine) != t.info.wide || got.width != t.info.width ||
          got.height != t.info.height || got.pal != plan.pal)
        return "the authored " + name + " does not have the picture format it was encoded with";
      if (got.audioStreams != static_cast<int>(t.info.audio.size()))
        return "the authored " + name + " lost audio streams";
    }
    // menuButtons holds one button count per menu page, so a disc without menus must report none.
    if (found.menuButtons.size() != plan.pages.size())
      return "the authored DVD has " + std::to_string(found.menuButtons.size()) + " menu pages instead of " +
             std::to_string(plan.pages.size());
    for (size_t p = 0; p < plan.pages.size(); ++p)
      if (found.menuButtons[p] != static_cast<int>(plan.pages[p].buttons.size()))
        return "menu page " + std::to_string(p + 1) + " of the authored DVD has " + std::to_string(found.menuButtons[p]) +
               " buttons instead of " + std::to_string(plan.pages[p].buttons.size());
    return {};
  }

  std::string Author(const Settings& s) {
    // Cheap checks come first, so a bad setting fails before any file is probed or written.
    if (s.tempPath.empty()) return "no temporary folder was given";
    if (s.dvdFolder.empty()) return "no DVD folder was given";
    if (!fs::is_directory(s.tempPath)) return "the temporary folder '" + s.tempPath + "' does not exist";
    if (s.block.height != 480 && s.block.height != 576)
      return "the disc's frame height " + std::to_string(s.block.height) + " is neither NTSC (480) nor PAL (576)";

    std::vector<TitleInfo> titles;
    std::vector<std::vector<double>> chapters;
    // Titles come before the menu because a menu source renders for the number of titles found.
    std::string error = CollectTitles(s, titles, chapters);
    if (!error.empty()) return error;
    std::vector<MenuPage> pages;
    if (!(error = MenuPages(s, titles.size(), pages)).empty()) return error;
    Plan plan;
    if (!(error = MakePlan(s.block, titles, chapters, pages, plan, ChapterInterval())).empty()) return error;

    // dvdauthor adds to a VIDEO_TS it finds, so it writes into a new, empty folder; the
    // result moves into place only once it has been checked.
    std::error_code failure;
    // The creation error is ignored and is_directory decides, so a folder that already exists
    // passes.
    fs::create_directories(s.dvdFolder, failure);
    if (!fs::is_directory(s.dvdFolder)) return "cannot create the DVD folder '" + s.dvdFolder + "'";
    // An existing AUDIO_TS is refused as well, since the final rename would collide with it.
    for (const char* part : {"VIDEO_TS", "AUDIO_TS"})
      if (fs::exists(fs::path(s.dvdFolder) / part))
        return "the DVD folder '" + s.dvdFolder + "' already holds " + part + "; choose an empty folder";
    // Both folders are removed on every return path, including cancel and failure; staging is
    // destroyed before work.
    ScratchFolder work, staging;
    if (work.Make(s.tempPath, ".authoring-").empty()) return "cannot create a work folder in '" + s.tempPath + "'";
    // Staging is made inside the DVD folder, so the final renames stay within one file system.
    if (staging.Make(s.dvdFolder, ".dvd-").empty()) return "cannot create a folder in '" + s.dvdFolder + "'";
    Progress(s.window, 0);

    std::vector<std::string> vobs;
    if (!(error = MakeMenus(s, plan, work.path(), vobs)).empty()) return error;
    if (m_cancel.load()) return "cancelled";
    if (!(error = RunDvdauthor(s, plan, work.path(), staging.path(), vobs)).empty()) return error;
    if (m_cancel.load()) return "cancelled";
    if (!(error = Verify(plan, staging.path())).empty()) return error;
    Progress(s.window, kCheckEnd);
    if (m_cancel.load()) return "cancelled";

    // AUDIO_TS is made in staging if it is missing, so both folders can move into place.
    fs::create_directories(fs::path(staging.path()) / "AUDIO_TS", failure);
    for (const char* part : {"AUDIO_TS", "VIDEO_TS"}) {
      fs::rename(fs::path(staging.path()) / part, fs::path(s.dvdFolder) / part, failure);
      if (failure) {
        // After a failed move, the parts already moved are removed from the DVD folder: if
        // VIDEO_TS fails, the AUDIO_TS moved before it is deleted.
        for (const char* placed : {"AUDIO_TS", "VIDEO_TS"}) {
          std::error_code ignored;
          if (std::strcmp(placed, part) == 0) break;
          fs::remove_all(fs::path(s.dvdFolder) / placed, ignored);
        }
        return "cannot move the authored DVD into '" + s.dvdFolder + "': " + failure.message();
      }
    }
    return {};
  }

  std::mutex m_lock;
  // Notified when a job ends; Wait sleeps on it while holding m_lock.
  std::condition_variable m_changed;
  Settings m_settings;
  // Written by Start, by Start's failure path and by Work at the end, always under m_lock.
  int32_t m_state = OC_STATE_IDLE;
  std::string m_error;
  // Atomic because the owner's thread sets it while the job and the tools read it.
  std::atomic<bool> m_cancel{false};
  int m_lastProgress = -1;  // only the job's thread touches it
};

std::shared_ptr<Controller> Find(uintptr_t handle) { return engines::Lookup<Controller>(handle); }

template <typename Action>
void Change(const char* entry, uintptr_t handle, Action change) {
  // Unknown handles are ignored without an error.
  engines::Guarded(entry, [&] {
    if (auto controller = Find(handle)) controller->Set(change);
  });
}

// Packs the rows tightly: with width 720 and stride 3000, row y is read at y*3000 and written at
// y*2880. A null pointer gives an empty picture, which MakeMenus treats as absent.
Picture CopyPicture(const uint8_t* pixels, int width, int height, int stride) {
  Picture picture;
  if (!pixels) return picture;
  picture.width = width;
  picture.height = height;
  picture.bgra.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    std::memcpy(picture.bgra.data() + static_cast<size_t>(y) * width * 4, pixels + static_cast<size_t>(y) * stride,
                static_cast<size_t>(width) * 4);
  return picture;
}

}  // namespace
}  // namespace outputctrl

using namespace outputctrl;

ENGINE_API uintptr_t OCCreateCtrl() {
  return engines::Guarded("OCCreateCtrl", static_cast<uintptr_t>(0), [&]() -> uintptr_t {
    // The handle stays registered until OCDestroyCtrl; 0 is returned if creation throws.
    return engines::RegisterObject(std::make_shared<Controller>());
  });
}

ENGINE_API void OCDestroyCtrl(uintptr_t ctrl) {
  engines::Guarded("OCDestroyCtrl", [&] {
    auto controller = Find(ctrl);
    if (!controller) return;
    // Cancels first so the wait is short, then waits in one-second steps for as long as the job
    // runs, and only then drops the handle.
    controller->Cancel();
    while (controller->Wait(1000) == OC_STATE_RUNNING) {
    }
    engines::UnregisterObject(ctrl);
  });
}

ENGINE_API void OCInitEncParam(void* block) {
  if (!block) return;
  OCEncParam p{};
  // The defaults are NTSC: 720x480 at 30000/1001 frames per second, 4:3, with AC-3 stereo at 48
  // kHz.
  p.size = sizeof(OCEncParam);
  p.width = 720;
  p.height = 480;
  p.frameRate = 30000.0 / 1001;
  p.videoBitrate = 6000000;
  p.rateControl = kEncodeRateVariable;
  p.maxBitrate = 7200000;
  p.bufferSize = 1835008;
  p.gopSize = 15;
  p.bFrames = 2;
  p.aspect = kEncodeAspect4x3;
  p.audioCodec = kEncodeAudioAc3;
  p.audioBitrate = 192000;
  p.sampleRate = 48000;
  p.channels = 2;
  p.menuSeconds = 1;
  // The whole block is overwritten, so the caller's buffer must hold sizeof(OCEncParam) bytes.
  std::memcpy(block, &p, sizeof p);
}

ENGINE_API void OCRegisterMsgHwnd(uintptr_t ctrl, uintptr_t window) {
  // All setters go through Change, so they are ignored while a job runs and for unknown handles.
  Change(__func__, ctrl, [&](Settings& s) { s.window = window; });
}
ENGINE_API void OCSetMenuData(uintptr_t ctrl, uintptr_t menu) {
  Change(__func__, ctrl, [&](Settings& s) { s.menu = menu; });
}
ENGINE_API void OCSetTitleList(uintptr_t ctrl, uintptr_t list) {
  Change(__func__, ctrl, [&](Settings& s) { s.titleList = list; });
}
ENGINE_API void OCSetTempPath(uintptr_t ctrl, const char16_t* folder) {
  Change(__func__, ctrl, [&](Settings& s) { s.tempPath = Utf8(folder); });
}
ENGINE_API void OCSetDvdFolder(uintptr_t ctrl, const char16_t* folder) {
  Change(__func__, ctrl, [&](Settings& s) { s.dvdFolder = Utf8(folder); });
}
ENGINE_API void OCSetDVDType(uintptr_t ctrl, int32_t type) {
  Change(__func__, ctrl, [&](Settings& s) { s.type = type; });
}
ENGINE_API void OCSetEncParam(uintptr_t ctrl, const void* block) {
  if (!block) return;
  // The bytes are copied as they stand; Author checks only the height, rejecting anything other
  // than 480 or 576.
  Change(__func__, ctrl, [&](Settings& s) { std::memcpy(&s.block, block, sizeof(OCEncParam)); });
}

ENGINE_API int32_t OCStartProcess(uintptr_t ctrl) {
  return engines::Guarded("OCStartProcess", static_cast<int32_t>(0), [&]() -> int32_t {
    auto controller = Find(ctrl);
    // Gives 1 only when a job actually started; an unknown handle or a running job gives 0.
    return controller && controller->Start() ? 1 : 0;
  });
}

ENGINE_API void OCCancelProcess(uintptr_t ctrl) {
  if (auto controller = Find(ctrl)) controller->Cancel();
}

ENGINE_API int32_t OCWaitProcess(uintptr_t ctrl, int32_t milliseconds) {
  return engines::Guarded("OCWaitProcess", static_cast<int32_t>(OC_STATE_IDLE), [&]() -> int32_t {
    auto controller = Find(ctrl);
    // An unknown handle answers idle at once instead of waiting.
    return controller ? controller->Wait(milliseconds) : OC_STATE_IDLE;
  });
}

ENGINE_API int32_t OCGetState(uintptr_t ctrl) {
  auto controller = Find(ctrl);
  return controller ? controller->State() : OC_STATE_IDLE;
}

ENGINE_API int32_t OCGetLastError(uintptr_t ctrl, char16_t* buffer, int32_t capacity) {
  return engines::Guarded("OCGetLastError", static_cast<int32_t>(0), [&]() -> int32_t {
    auto controller = Find(ctrl);
    // Unknown handles copy an empty text; the answer is whatever CopyText returns for the buffer.
    return engines::CopyText(controller ? platform::Utf8ToUtf16(controller->Error()) : u"", buffer, capacity);
  });
}

ENGINE_API int32_t OCCheckMenu(uintptr_t menu, int32_t height, int32_t wide, int32_t titleCount, char16_t* buffer,
                               int32_t capacity) {
  return engines::Guarded("OCCheckMenu", static_cast<int32_t>(0), [&]() -> int32_t {
    Settings s;
    OCInitEncParam(&s.block);
    s.menu = menu;
    s.block.height = height;
    // Only the height and aspect differ from the defaults; wide = 0 keeps 4:3, and a negative
    // titleCount counts as 0.
    s.block.aspect = wide ? kEncodeAspect16x9 : s.block.aspect;
    const std::string error = Controller::CheckMenu(s, static_cast<size_t>(std::max(titleCount, 0)));
    engines::CopyText(platform::Utf8ToUtf16(error), buffer, capacity);
    return error.empty() ? 1 : 0;
  });
}

ENGINE_API uintptr_t OCMenuCreate() {
  return engines::Guarded("OCMenuCreate", static_cast<uintptr_t>(0), [&]() -> uintptr_t {
    return engines::RegisterObject(std::make_shared<MenuDescription>());
  });
}

ENGINE_API void OCMenuRelease(uintptr_t menu) {
  // Only menu-description handles are released, so a controller handle passed here is left alone.
  if (engines::Lookup<MenuDescription>(menu)) engines::UnregisterObject(menu);
}

ENGINE_API int32_t OCMenuAddPage(uintptr_t handle, const OCMenuPageInfo* info) {
  return engines::Guarded("OCMenuAddPage", static_cast<int32_t>(-1), [&]() -> int32_t {
    auto menu = engines::Lookup<MenuDescription>(handle);
    // Sides above 4096 pixels, or rows shorter than four bytes per pixel, are refused; width 720
    // needs a stride of at least 2880.
    if (!menu || !info || !info->background || info->width <= 0 || info->height <= 0 || info->width > 4096 ||
        info->height > 4096 || info->stride < info->width * 4)
      return -1;
    MenuPage page;
    page.background = CopyPicture(info->background, info->width, info->height, info->stride);
    page.highlight = CopyPicture(info->highlight, info->width, info->height, info->stride);
    page.select = CopyPicture(info->select, info->width, info->height, info->stride);
    page.audioFile = info->audioFile ? platform::Utf16ToUtf8(engines::ReadText(info->audioFile)) : "";
    // Only the append is locked; the pixels are copied before it, outside the lock.
    std::lock_guard guard(menu->lock);
    menu->pages.push_back(std::move(page));
    // Answers the new page's 0-based index, the number OCMenuAddButton and go-to-page buttons use.
    return static_cast<int32_t>(menu->pages.size()) - 1;
  });
}

ENGINE_API int32_t OCMenuAddButton(uintptr_t handle, int32_t page, const OCMenuButton* button) {
  return engines::Guarded("OCMenuAddButton", static_cast<int32_t>(-1), [&]() -> int32_t {
    auto menu = engines::Lookup<MenuDescription>(handle);
    if (!menu || !button) return -1;
    std::lock_guard guard(menu->lock);
    // The page index is checked under the lock that guards the append, so a page added on another
    // thread is counted.
    if (page < 0 || page >= static_cast<int32_t>(menu->pages.size())) return -1;
    auto& buttons = menu->pages[static_cast<size_t>(page)].buttons;
    // The button is stored as given; its rectangle, action and target are not checked here.
    buttons.push_back(*button);
    return static_cast<int32_t>(buttons.size()) - 1;
  });
}
