// job-demo: one output job through the real main window on the headless display (or the
// desktop's, with --display sdl).
//   job-demo --title A,B [--title C] ... [--target folder:DIR|iso:FILE|disc:FILE] ...
// See README.md.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "engines/QM_MenuMgr/MenuMgrApi.h"
#include "engines/QM_Timeline/TimelineApi.h"
#include "platform/display/Display.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/testing/Synthetic.h"
#include "platform/user/WinUser.h"
#include "program/app/ErrorInfo.h"
#include "program/app/MainForm.h"
#include "program/app/Startup.h"
#include "program/app/dialogs/FileDialogForm.h"
#include "program/app/dialogs/MessageBoxForm.h"
#include "program/controls/FSPhotoView.h"
#include "program/core/Config.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/Menu.h"
#include "program/job/ConverterForm.h"
#include "rtl/Strings.h"
#include "tools/common/ScratchProgram.h"
#include "vcl/Form.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"
#include "vcl/StringList.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::RunUntil;
using platform::testing::RunUntilIdle;
using Clock = std::chrono::steady_clock;

enum class TargetKind { None, Folder, Iso, Disc };

struct Options {
  std::vector<std::vector<std::string>> titles;
  std::string transition;
  bool menu = true;
  bool pal = false;
  bool wide = false;
  int quality = 1;
  TargetKind target = TargetKind::None;
  std::string targetPath;
  int copies = 1;
  bool view = false;
  std::string temp;
  std::optional<TJobStage> cancelAt;
  std::string shots;
  bool printStoryboard = false;
  std::optional<std::u16string> label;
  std::string saveProject;
  std::string openProject;
  std::string menuBackground;
  std::string menuMusic;
  std::optional<std::u16string> menuText;
  bool onScreen = false;   // --display sdl
  int inputAfterJob = 0;   // seconds to wait for a user's click and key after the job
};

int Usage(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "job-demo: %s\n", why.c_str());
  std::fprintf(stderr,
               "usage: job-demo (--title FILE[,FILE...] [--title ...] | --open-project FILE) [--save-project FILE]\n"
               "                [--transition ID] [--menu|--no-menu] [--menu-background FILE] [--menu-music FILE]\n"
               "                [--menu-text TEXT] [--pal] [--16x9] [--quality 0|1|2] [--label TEXT]\n"
               "                [--print-storyboard] [--target folder:DIR|iso:FILE|disc:FILE] [--copies N] [--view]\n"
               "                [--temp DIR] [--cancel-at encode|author|iso|burn] [--shots DIR]\n"
               "                [--display headless|sdl] [--input-after-job SECONDS]\n");
  return 2;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ',')) parts.push_back(part);
  if (!text.empty() && text.back() == ',') parts.push_back({});
  return parts;
}

bool WholeNumber(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoi(text);
  return value >= low && value <= high;
}

// The file's extension, lower case, with its dot.
std::string LowerExtension(const std::string& file) {
  std::string extension = fs::path(file).extension().string();
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

// An existing file of one of the kinds the menu page's open dialog offers, made absolute; or
// the reason it is refused.
std::optional<std::string> MenuFile(const std::string& flag, std::string& file, const std::set<std::string>& kinds,
                                    const char* kindName) {
  if (file.empty()) return flag + " needs a file";
  std::error_code error;
  const fs::path absolute = fs::absolute(file, error);
  if (!fs::is_regular_file(absolute, error)) return flag + ": no such file: " + file;
  if (!kinds.count(LowerExtension(file))) return flag + ": " + file + " is not " + kindName + " the menu page opens";
  file = absolute.string();
  return std::nullopt;
}

// The command line, or the reason it is refused.
std::optional<std::string> Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--title") {
      if (!value(text)) return "--title needs files";
      std::vector<std::string> files = SplitCommas(text);
      if (files.empty()) return "--title needs files";
      for (std::string& file : files) {
        if (file.empty()) return "an empty file name in --title " + text;
        std::error_code error;
        const fs::path absolute = fs::absolute(file, error);
        if (!fs::is_regular_file(absolute, error)) return "no such file: " + file;
        file = absolute.string();
      }
      options.titles.push_back(files);
    } else if (arg == "--transition") {
      if (!value(options.transition) || options.transition.empty()) return "--transition needs an identifier";
    } else if (arg == "--menu") {
      options.menu = true;
    } else if (arg == "--no-menu") {
      options.menu = false;
    } else if (arg == "--pal") {
      options.pal = true;
    } else if (arg == "--16x9") {
      options.wide = true;
    } else if (arg == "--quality") {
      if (!value(text) || !WholeNumber(text, 0, 2, options.quality)) return "--quality takes 0, 1 or 2";
    } else if (arg == "--target") {
      if (!value(text)) return "--target needs a kind and a path";
      const size_t colon = text.find(':');
      const std::string kind = text.substr(0, colon);
      options.targetPath = colon == std::string::npos ? std::string() : text.substr(colon + 1);
      if (kind == "folder") options.target = TargetKind::Folder;
      else if (kind == "iso") options.target = TargetKind::Iso;
      else if (kind == "disc") options.target = TargetKind::Disc;
      else return "--target takes folder:DIR, iso:FILE or disc:FILE";
      if (options.targetPath.empty()) return "--target " + kind + ": needs a path";
      options.targetPath = fs::absolute(options.targetPath).lexically_normal().string();
      if (options.targetPath.size() > 1 && options.targetPath.back() == '/') options.targetPath.pop_back();
    } else if (arg == "--copies") {
      if (!value(text) || !WholeNumber(text, 1, 100, options.copies)) return "--copies takes 1 to 100";
    } else if (arg == "--view") {
      options.view = true;
    } else if (arg == "--temp") {
      if (!value(options.temp) || options.temp.empty()) return "--temp needs a folder";
      options.temp = fs::absolute(options.temp).string();
    } else if (arg == "--cancel-at") {
      if (!value(text)) return "--cancel-at needs a stage";
      if (text == "encode") options.cancelAt = TJobStage::Encoding;
      else if (text == "author") options.cancelAt = TJobStage::Authoring;
      else if (text == "iso") options.cancelAt = TJobStage::WritingImage;
      else if (text == "burn") options.cancelAt = TJobStage::Burning;
      else return "--cancel-at takes encode, author, iso or burn";
    } else if (arg == "--shots") {
      if (!value(options.shots) || options.shots.empty()) return "--shots needs a folder";
    } else if (arg == "--label") {
      if (!value(text)) return "--label needs a text";
      options.label = UTF8ToWide(text);
    } else if (arg == "--print-storyboard") {
      options.printStoryboard = true;
    } else if (arg == "--save-project") {
      if (!value(options.saveProject) || options.saveProject.empty()) return "--save-project needs a file";
      std::error_code error;
      const fs::path file = fs::absolute(options.saveProject, error).lexically_normal();
      if (!file.has_filename() || fs::is_directory(file, error))
        return "--save-project: " + options.saveProject + " is a folder";
      if (!fs::is_directory(file.parent_path(), error))
        return "--save-project: no folder " + file.parent_path().string() + " to save in";
      options.saveProject = file.string();
    } else if (arg == "--open-project") {
      if (!value(options.openProject) || options.openProject.empty()) return "--open-project needs a file";
      std::error_code error;
      const fs::path file = fs::absolute(options.openProject, error);
      if (!fs::is_regular_file(file, error)) return "--open-project: no such file: " + options.openProject;
      options.openProject = file.string();
    } else if (arg == "--menu-background") {
      if (!value(options.menuBackground)) return "--menu-background needs a file";
      if (auto refused = MenuFile(arg, options.menuBackground,
                                  {".jpg", ".jpeg", ".png", ".bmp", ".gif", ".tif", ".tiff"}, "a picture"))
        return refused;
    } else if (arg == "--menu-music") {
      if (!value(options.menuMusic)) return "--menu-music needs a file";
      if (auto refused = MenuFile(arg, options.menuMusic,
                                  {".mp3", ".wav", ".wma", ".ogg", ".m4a", ".aac", ".ac3", ".flac"}, "music"))
        return refused;
    } else if (arg == "--display") {
      if (!value(text) || (text != "headless" && text != "sdl")) return "--display takes headless or sdl";
      options.onScreen = text == "sdl";
    } else if (arg == "--input-after-job") {
      if (!value(text) || !WholeNumber(text, 1, 600, options.inputAfterJob)) return "--input-after-job takes 1 to 600 seconds";
    } else if (arg == "--menu-text") {
      if (!value(text) || text.empty()) return "--menu-text needs a text";
      options.menuText = UTF8ToWide(text);
    } else {
      return "unknown argument " + arg;
    }
  }
  if (options.titles.empty() && options.openProject.empty()) return "no --title or --open-project given";
  if (!options.titles.empty() && !options.openProject.empty()) return "--open-project replaces --title: give one";
  if (!options.transition.empty() && !options.openProject.empty()) return "--transition needs --title";
  if (!options.menu && (!options.menuBackground.empty() || !options.menuMusic.empty() || options.menuText))
    return "--no-menu leaves no menu for --menu-background, --menu-music or --menu-text";
  if (options.titles.size() > 99) return "too many titles";
  if (options.cancelAt && options.target == TargetKind::None) return "--cancel-at needs a --target";
  if (options.cancelAt == TJobStage::WritingImage && options.target != TargetKind::Iso)
    return "--cancel-at iso needs an iso: target";
  if (options.cancelAt == TJobStage::Burning && options.target != TargetKind::Disc)
    return "--cancel-at burn needs a disc: target";
  if (options.copies > 1 && options.target != TargetKind::Disc) return "--copies needs a disc: target";
  if (options.inputAfterJob && options.target == TargetKind::None) return "--input-after-job needs a --target";
  return std::nullopt;
}

// Saves a window as `name` in the shots folder, as it shows now.
bool Shot(const Options& options, HWND window, const std::string& name) {
  if (options.shots.empty() || !window) return true;
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  std::string error;
  const std::string file = (fs::path(options.shots) / name).string();
  if (platform::testing::SaveWindowPng(window, file, &error)) return true;
  std::fprintf(stderr, "job-demo: cannot write %s: %s\n", file.c_str(), error.c_str());
  return false;
}

// Clicks the centre of a control, as a user does.
void ClickControl(TControl* control) {
  auto* windowed = dynamic_cast<TWinControl*>(control);
  const HWND handle = windowed ? windowed->Handle() : control->Parent()->Handle();
  const int x = windowed ? control->Width() / 2 : control->Left() + control->Width() / 2;
  const int y = windowed ? control->Height() / 2 : control->Top() + control->Height() / 2;
  platform::testing::Click(platform::testing::ScreenPoint(handle, x, y));
  RunUntilIdle();
}

// Answers each message box that shows by the keyboard, as a user at the machine would: Enter
// (its default button: Yes, OK, Retry), or Right and Enter (No) for the close's save question.
// A question that keeps coming back (a disc that never becomes usable) gets Enter for the first
// few tries, then Right and Enter (No, Cancel): the user gives up, and says so on stderr.
// Prints what each box said.
class BoxAnswerer {
 public:
  BoxAnswerer() { m_timer = SetTimer(nullptr, 0, 20, &BoxAnswerer::Tick); }
  ~BoxAnswerer() { KillTimer(nullptr, m_timer); }
  static inline std::function<void(HWND)> BeforeAnswer;
  static inline bool AnswerNo = false;
  static inline int Shown = 0;
  // The same question this many times in a row is answered by its default button; the next
  // time by the other one.
  static constexpr int kTries = 3;
  // The question given up on, if any.
  static inline std::string GaveUpOn;

 private:
  static void Tick(HWND, UINT, UINT_PTR, DWORD) {
    // An error list (a project's missing files, say) is printed and closed by its button.
    if (auto* list = dynamic_cast<TErrorInfoForm*>(Screen->ActiveForm());
        list && list->Visible() && list->ModalResult() == mrNone && list->Handle() != s_lastList) {
      s_lastList = list->Handle();
      for (int i = 0; i < list->lbErrorInfo->Lines()->Count(); ++i)
        std::printf("error: %s\n", std::string(list->lbErrorInfo->Lines()->Strings(i)).c_str());
      std::fflush(stdout);
      list->btnOK->Click();
      return;
    }
    const HWND box = FindWindowW(u"#32770", nullptr);
    if (!box || !IsWindowVisible(box) || !IsWindowEnabled(box)) {
      s_last = nullptr;
      return;
    }
    // The file dialogs share the boxes' class: FileAnswerer answers them.
    if (dynamic_cast<TFileDialogForm*>(TWinControl::FindControl(box))) return;
    // The keys go to the box: a box under another one that has just gone may not have the
    // focus back yet.
    if (GetActiveWindow() != box) SetActiveWindow(box);
    if (box == s_last) {
      // Still up after its answer (its Enter went elsewhere): Enter again. (Right would move
      // on from No.)
      if (!s_answeredNo) platform::testing::KeyPress(VK_RETURN);
      return;
    }
    s_last = box;
    ++Shown;
    auto* form = dynamic_cast<TMessageBoxForm*>(TWinControl::FindControl(box));
    std::string text = form ? AnsiString(form->lblText->Caption()) : std::string("?");
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
    std::printf("box: %s\n", text.c_str());
    std::fflush(stdout);
    s_inARow = text == s_lastText ? s_inARow + 1 : 1;
    s_lastText = text;
    s_givingUp = s_inARow > kTries;
    if (s_givingUp) {
      GaveUpOn = text;
      std::fprintf(stderr, "job-demo: the same question came %d times in a row; giving up on it: %s\n", s_inARow,
                   text.c_str());
    }
    if (BeforeAnswer) BeforeAnswer(box);
    // The demo saves only what --save-project names: a close during its work (a termination
    // signal in an import) is not asked to save the titles either.
    s_answeredNo = AnswerNo || s_givingUp || text == SaveQuestion();
    if (s_answeredNo) platform::testing::KeyPress(VK_RIGHT);
    platform::testing::KeyPress(VK_RETURN);
  }
  // The close's question, as a box's text is printed.
  static std::string SaveQuestion() {
    std::string text = WideToUTF8(LanguageText(u"lbl_Save_Info_Caption"));
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
    return text;
  }
  static inline std::string s_lastText;
  static inline bool s_answeredNo = false;
  static inline int s_inARow = 0;
  static inline bool s_givingUp = false;
  static inline HWND s_last = nullptr;
  static inline HWND s_lastList = nullptr;
  UINT_PTR m_timer = 0;
};

// Answers the program's file dialog that shows while it lives with `file`, as a user types
// it: the dialog goes to the file's folder, the name is typed, OK is clicked.
class FileAnswerer {
 public:
  explicit FileAnswerer(const std::string& file) {
    s_file = file;
    s_answered = false;
    m_timer = SetTimer(nullptr, 0, 20, &FileAnswerer::Tick);
  }
  ~FileAnswerer() { KillTimer(nullptr, m_timer); }
  FileAnswerer(const FileAnswerer&) = delete;
  FileAnswerer& operator=(const FileAnswerer&) = delete;
  bool Answered() const { return s_answered; }

 private:
  static void Tick(HWND, UINT, UINT_PTR, DWORD) {
    auto* dialog = dynamic_cast<TFileDialogForm*>(Screen->ActiveForm());
    if (!dialog || s_answered) return;
    s_answered = true;
    const fs::path file(s_file);
    dialog->Navigate(UTF8ToWide(file.parent_path().string()));
    dialog->edtName->SetText(file.filename().string());
    dialog->btnOK->Click();
  }
  static inline std::string s_file;
  static inline bool s_answered = false;
  UINT_PTR m_timer = 0;
};

const char* StageName(TJobStage stage) {
  switch (stage) {
    case TJobStage::Starting: return "starting";
    case TJobStage::DiscWait: return "disc-wait";
    case TJobStage::Erasing: return "erasing";
    case TJobStage::Encoding: return "encoding";
    case TJobStage::Authoring: return "authoring";
    case TJobStage::WritingImage: return "iso";
    case TJobStage::Burning: return "burning";
    case TJobStage::Finished: return "finished";
  }
  return "?";
}

// The storyboard as the timelines hold it: a line per title, a line per clip.
void PrintStoryboard(TMainForm* form) {
  const std::vector<EngineHandle>& timelines = form->Timelines();
  for (size_t t = 0; t < timelines.size(); ++t) {
    const EngineHandle document = GetTimelineDoc(timelines[t]);
    const EngineHandle track = TDGetTrack(document, kTimelineVideoTrack, 0);
    std::printf("title %zu length=%.3f clips=%d\n", t + 1, TDGetLength(document), TTGetClipCount(track));
    for (int i = 0; i < TTGetClipCount(track); ++i) {
      const EngineHandle clip = TTGetClip(track, i);
      const EngineHandle tail = TCGetClipTailTrans(clip);
      const char16_t* id = tail ? TRGetTransID(tail) : nullptr;
      std::printf("clip %s Begin=%.3f PhysicalBegin=%.3f Length=%.3f Volume=%d Brightness=%d Contrast=%d "
                  "Saturation=%d Filter=%d Flip=%d ResizeStyle=%d Deinterlace=%d FadeIn=%.3f FadeOut=%.3f "
                  "Transition=%s TransitionLength=%.3f\n",
                  WideToUTF8(TCGetFileName(clip) ? TCGetFileName(clip) : u"").c_str(), TCGetBeginTime(clip),
                  TCGetPhysicalBegin(clip), TCGetLength(clip), TCGetVolume(clip), TCGetBrightness(clip),
                  TCGetContrast(clip), TCGetSaturation(clip), TCGetFilterFlag(clip), TCGetFlipFlag(clip),
                  TCGetResizeStyle(clip), static_cast<int>(TCGetDeintelace(clip)), TCGetAudioFadeIn(clip),
                  TCGetAudioFadeOut(clip), id ? WideToUTF8(id).c_str() : "-", tail ? TCGetLength(tail) : 0.0);
    }
  }
  std::fflush(stdout);
}

// The titles of the command line through the edit page's commands: the files imported into
// the library, each title a new storyboard title, its files added in order; the transition
// applied to every slot of the title when asked for. False, after saying why, when a file
// did not become a clip or the transition is unknown.
bool BuildTitles(TMainForm* form, const Options& options) {
  TStringList files;
  for (const auto& title : options.titles)
    for (const std::string& file : title) files.Add(file);
  form->AddFiles(&files, nullptr);
  int transition = -1;
  if (!options.transition.empty()) {
    for (int i = 0; i < form->PVEffect->Items()->Count(); ++i)
      if (TMainForm::TransitionIdOf(form->PVEffect->Items()->GetItem(i)) == options.transition) transition = i;
    if (transition < 0) {
      std::fprintf(stderr, "job-demo: no transition \"%s\" in the catalogue\n", options.transition.c_str());
      return false;
    }
  }
  for (size_t t = 0; t < options.titles.size(); ++t) {
    if (t > 0) form->acAddSlideExecute(form->btnAddSlide);
    const EngineHandle track = TDGetTrack(form->GetCurrentTimelineDoc(), kTimelineVideoTrack, 0);
    for (const std::string& file : options.titles[t]) {
      const int index = form->LibraryIndexOf(UTF8ToWide(file));
      if (index < 0) {
        std::fprintf(stderr, "job-demo: %s could not be imported\n", file.c_str());
        return false;
      }
      const int before = TTGetClipCount(track);
      form->pvTessaly->ClearSelection();
      form->pvTessaly->Items()->GetItem(index)->SetSelected(true);
      form->acAddSShowExecute(form->btnAddSShow);
      RunUntilIdle();
      if (TTGetClipCount(track) != before + 1) {
        std::fprintf(stderr, "job-demo: %s did not become a clip\n", file.c_str());
        return false;
      }
    }
    if (transition >= 0) {
      form->PVEffect->SetSelected(form->PVEffect->Items()->Item(transition));
      form->acAppAllTransExecute(form->btnAppallTrans);
      RunUntilIdle();
    }
  }
  return static_cast<int>(form->Timelines().size()) == static_cast<int>(options.titles.size());
}

// Saves the storyboard as a project through the File menu's Save As, its dialog answered with
// the file (a question about replacing it: Yes). False, after saying why, when no project
// was written.
bool SaveProject(TMainForm* form, const Options& options) {
  FileAnswerer answer(options.saveProject);
  BoxAnswerer boxes;
  form->miSaveProjAs->Click();
  RunUntilIdle();
  std::error_code error;
  if (!answer.Answered() || !form->Saved() || !fs::is_regular_file(options.saveProject, error)) {
    std::fprintf(stderr, "job-demo: the project was not saved as %s\n", options.saveProject.c_str());
    return false;
  }
  std::printf("saved %s\n", options.saveProject.c_str());
  std::fflush(stdout);
  return true;
}

// Opens the project through the File menu's open command, its dialog answered with the file.
// False, after saying why, when it did not open (the program's box says what was wrong).
bool OpenProject(TMainForm* form, const Options& options) {
  FileAnswerer answer(options.openProject);
  BoxAnswerer boxes;
  form->miLoadProj->Click();
  RunUntilIdle();
  if (!answer.Answered() || !form->HasProjectFile() || form->ProjectFileName() != UTF8ToWide(options.openProject)) {
    std::fprintf(stderr, "job-demo: the project %s did not open\n", options.openProject.c_str());
    return false;
  }
  std::printf("opened %s\n", options.openProject.c_str());
  std::fflush(stdout);
  return true;
}

// Whether the current menu page's background is `file`, as the menu manager describes it.
bool MenuBackgroundIs(TMainForm* form, const std::string& file) {
  const EngineHandle manager = form->MenuModel()->MenuMgr;
  std::u16string xml(static_cast<size_t>(std::max(0, MGGetXmlText(manager, nullptr, 0))) + 1, u'\0');
  xml.resize(static_cast<size_t>(std::max(0, MGGetXmlText(manager, xml.data(), static_cast<int32_t>(xml.size())))));
  std::u16string escaped;
  for (char16_t c : UTF8ToWide(file)) {
    switch (c) {
      case u'&': escaped += u"&amp;"; break;
      case u'<': escaped += u"&lt;"; break;
      case u'>': escaped += u"&gt;"; break;
      case u'"': escaped += u"&quot;"; break;
      case u'\'': escaped += u"&apos;"; break;
      default: escaped += c;
    }
  }
  return xml.find(u"<background path=\"" + escaped + u"\"") != std::u16string::npos;
}

// Sets the menu page as the command line asks, by its buttons as a user does: the background
// picture and the current page's music through their open dialogs, a text item added and
// typed. Saves "menu-page.png" when pictures are asked for. False, after saying why, when the
// page refused something.
bool SetMenuPage(TMainForm* form, const Options& options, bool& shotsOk) {
  // Leaving the edit page may ask first (a title without clips, say).
  BoxAnswerer boxes;
  ClickControl(form->btnMenu);
  if (form->Page() != kPageMenu || !form->MenuModel()) {
    std::fprintf(stderr, "job-demo: the menu page did not open\n");
    return false;
  }
  if (!options.menuBackground.empty()) {
    FileAnswerer answer(options.menuBackground);
    ClickControl(form->btnAddPicture);
    RunUntilIdle();
    if (!answer.Answered() || !MenuBackgroundIs(form, options.menuBackground)) {
      std::fprintf(stderr, "job-demo: the menu page refused %s as the background picture\n",
                   options.menuBackground.c_str());
      return false;
    }
  }
  if (!options.menuMusic.empty()) {
    FileAnswerer answer(options.menuMusic);
    ClickControl(form->btnChangeMusic);
    RunUntilIdle();
    if (!answer.Answered() || form->edtMusic->Text() != options.menuMusic) {
      std::fprintf(stderr, "job-demo: the menu page refused %s as music\n", options.menuMusic.c_str());
      return false;
    }
  }
  if (options.menuText) {
    // The list chooser's text entry shows the text editor, whose Add Text button adds an item.
    form->cbTemplates->SetItemIndex(3);
    form->cbTemplatesChange(form->cbTemplates);
    RunUntilIdle();
    if (!form->pnlTextEdit->Visible()) {
      std::fprintf(stderr, "job-demo: the menu page showed no text editor\n");
      return false;
    }
    ClickControl(form->btnAddtext);
    // Typed over the new item's text.
    form->edtSlideText->SetFocus();
    form->edtSlideText->SelectAll();
    platform::testing::KeyPress(VK_DELETE);
    platform::testing::TypeText(*options.menuText);
    RunUntilIdle();
    const uMenu::TMenuTextItem item = form->MenuModel()->GetCurrentTextItem();
    if (std::u16string(item.Text) != *options.menuText) {
      std::fprintf(stderr, "job-demo: the menu's text item did not take the text typed\n");
      return false;
    }
  }
  shotsOk &= Shot(options, form->Handle(), "menu-page.png");
  return true;
}

// The preview page: "preview-menu.png" as it shows the menu's first page, then title 2 (title
// 1 when there is only one) chosen in the previewer by the remote's keys and
// "preview-title.png" as it plays. The previewer highlights a page's first button: the arrow
// keys are tried in turn until Enter plays the title wanted. Back returns to the menu.
bool PreviewMenu(TMainForm* form, const Options& options, bool& shotsOk) {
  BoxAnswerer boxes;
  ClickControl(form->btnPreview);
  const HWND previewer = form->Page() == kPagePreview ? GetWindow(form->pnlPrevPlay->Handle(), GW_CHILD) : nullptr;
  if (!previewer) {
    std::fprintf(stderr, "job-demo: the preview page showed no menu\n");
    return false;
  }
  RunUntil([] { return false; }, 300);  // the page's first picture
  shotsOk &= Shot(options, form->Handle(), "preview-menu.png");
  const int wanted = form->Timelines().size() > 1 ? 1 : 0;
  const std::vector<std::vector<WORD>> tries = {{}, {VK_RIGHT}, {VK_DOWN}, {VK_RIGHT, VK_RIGHT}, {VK_DOWN, VK_RIGHT}};
  for (const auto& keys : tries) {
    SetFocus(previewer);
    for (WORD key : keys) platform::testing::KeyPress(key);
    platform::testing::KeyPress(VK_RETURN);
    const bool playing = RunUntil([&] { return form->pnlMenuPrev->Visible(); }, 3000);
    if (playing && form->PreviewIndex() == wanted) {
      // A second of the title: the time label counts it, the bar and the picture follow.
      RunUntil(
          [&] {
            return WideToUTF8(form->lblMenuTime->Caption()).rfind("00:00:01", 0) == 0 && form->MenuTrack->Position() >= 1;
          },
          3000);
      shotsOk &= Shot(options, form->Handle(), "preview-title.png");
      std::printf("preview title %d\n", wanted + 1);
      std::fflush(stdout);
      ClickControl(form->btnBack);
      return true;
    }
    if (playing) ClickControl(form->btnBack);
  }
  std::fprintf(stderr, "job-demo: no button of the previewer played title %d\n", wanted + 1);
  return false;
}

// Follows the job window: when each stage began, the cancel and the pictures asked for.
class JobWatcher {
 public:
  JobWatcher(const Options& options, TConverterForm* job) : m_options(options), m_job(job) {
    m_start = Clock::now();
    job->OnStageProgress = [this](TJobStage stage, int percent) { Progress(stage, percent); };
    s_self = this;
    m_timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
      if (!s_self) return;
      s_self->Note(s_self->m_job->Stage());
      if (s_self->m_pressCancel) {
        s_self->m_pressCancel = false;
        TFSButton* cancel = s_self->m_job->btnCancel;
        platform::testing::Click(platform::testing::ScreenPoint(cancel->Handle(), cancel->Width() / 2, cancel->Height() / 2));
      }
    });
  }
  ~JobWatcher() { JobGone(); }

  // The job's window is about to be freed: its end is noted and it is followed no more (the
  // watcher lives on for its figures).
  void JobGone() {
    if (!m_job) return;
    KillTimer(nullptr, m_timer);
    s_self = nullptr;
    if (m_job->Stage() == TJobStage::Finished) Note(TJobStage::Finished);
    m_job = nullptr;
  }

  // The seconds of each stage, in the order they ran, and of the whole job.
  void Print() const {
    const Clock::time_point end = m_end.value_or(Clock::now());
    for (size_t i = 0; i < m_stages.size(); ++i) {
      const Clock::time_point until = i + 1 < m_stages.size() ? m_stages[i + 1].second : end;
      std::printf("stage %s %.2f s\n", StageName(m_stages[i].first),
                  std::chrono::duration<double>(until - m_stages[i].second).count());
    }
    std::printf("job %.2f s\n", std::chrono::duration<double>(end - m_start).count());
  }
  bool ShotsWritten() const { return m_shotsOk; }
  bool CancelFired() const { return m_cancelFired; }
  // The job's end, when a box of the finished job shows: the success box is its picture.
  void BoxShown(HWND) {
    if (!m_job || m_job->Stage() != TJobStage::Finished) return;
    Note(TJobStage::Finished);
    if (m_job->Outcome() == TJobOutcome::Succeeded && !m_finishedShot) {
      m_finishedShot = true;
      m_shotsOk &= Shot(m_options, m_job->Handle(), "finished.png");
    }
  }

 private:
  void Note(TJobStage stage) {
    if (stage == TJobStage::Finished) {
      if (!m_end) m_end = Clock::now();
      return;
    }
    if (m_stages.empty() || m_stages.back().first != stage) m_stages.emplace_back(stage, Clock::now());
  }
  void Progress(TJobStage stage, int percent) {
    Note(stage);
    // Each later stage as its first report shows it.
    if (stage != TJobStage::Encoding && stage != TJobStage::Authoring && m_stageShots.insert(stage).second)
      m_shotsOk &= Shot(m_options, m_job->Handle(), std::string("stage-") + StageName(stage) + ".png");
    if (stage == TJobStage::Authoring && !m_phaseShot) {
      m_phaseShot = true;
      m_shotsOk &= Shot(m_options, m_job->Handle(), "phase.png");
    }
    if (stage == TJobStage::Encoding && percent >= 40 && !m_encodingShot && !m_options.shots.empty()) {
      m_encodingShot = true;
      m_shotsOk &= Shot(m_options, m_job->Handle(), "encoding.png");
      m_job->btnPauseClick(m_job->btnPause);
      RunUntilIdle();
      m_shotsOk &= Shot(m_options, m_job->Handle(), "paused.png");
      m_job->btnPauseClick(m_job->btnPause);
    }
    if (m_options.cancelAt == stage && !m_cancelFired) {
      m_cancelFired = true;
      std::printf("cancel: %s\n", StageName(stage));
      std::fflush(stdout);
      if (stage == TJobStage::Encoding) {
        // The encoding is paused first, then the Cancel button is clicked (from the message
        // loop, outside this report).
        m_job->btnPauseClick(m_job->btnPause);
        m_pressCancel = true;
      } else {
        // The later stages by the close command, as the desktop's close button sends it.
        PostMessageW(m_job->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
      }
    }
  }

  static inline JobWatcher* s_self = nullptr;
  const Options& m_options;
  TConverterForm* m_job;
  UINT_PTR m_timer = 0;
  Clock::time_point m_start;
  std::optional<Clock::time_point> m_end;
  std::vector<std::pair<TJobStage, Clock::time_point>> m_stages;
  bool m_phaseShot = false, m_encodingShot = false, m_finishedShot = false, m_cancelFired = false;
  bool m_shotsOk = true;
  bool m_pressCancel = false;
  std::set<TJobStage> m_stageShots;
};

// Once the job window has gone, the main window must hear the user again: prints where the
// burn page's label box is on the screen, then, for up to `seconds`, which of a press of the
// left button and a key the main window (or one of its controls) was handed.
void AwaitUserInput(TMainForm* form, int seconds) {
  TWinControl* box = form->edtLV;
  POINT centre{box->Width() / 2, box->Height() / 2};
  ClientToScreen(box->Handle(), &centre);
  bool clicked = false, typed = false;
  const HWND main = form->Handle();
  auto inMain = [main](HWND hwnd) { return hwnd == main || IsChild(main, hwnd); };
  TMessageEvent previous = Application->OnMessage;
  Application->OnMessage = [&](MSG& msg, bool& handled) {
    if (msg.message == WM_LBUTTONDOWN && inMain(msg.hwnd) && !clicked) {
      clicked = true;
      std::printf("after-job click reached the main window\n");
      std::fflush(stdout);
    }
    if (msg.message == WM_KEYDOWN && inMain(msg.hwnd) && !typed) {
      typed = true;
      std::printf("after-job key reached the main window\n");
      std::fflush(stdout);
    }
    if (previous) previous(msg, handled);
  };
  std::printf("after-job label box at %ld %ld\n", static_cast<long>(centre.x), static_cast<long>(centre.y));
  std::fflush(stdout);
  // Through the application's own handling, which hands each message to OnMessage.
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!(clicked && typed) && Clock::now() < deadline) {
    Application->ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  Application->OnMessage = previous;
  std::printf("after-job done\n");
  std::fflush(stdout);
}

// Sets the burn page as the command line asks, the way a user sets it, and presses Start.
// The job's outcome comes back in `outcome`.
bool RunJob(TMainForm* form, const Options& options, std::optional<TJobOutcome>& outcome, bool& shotsOk) {
  if (!options.temp.empty()) {
    std::error_code error;
    fs::create_directories(options.temp, error);
    AppConfig.WriteString(u"System", u"TempPath", UTF8ToWide(options.temp + "/"));
  }
  {
    // Leaving the edit page may ask first.
    BoxAnswerer boxes;
    form->acBurnerExecute(form->btnBurn);
    RunUntilIdle();
  }
  if (form->Page() != kPageBurn) {
    std::fprintf(stderr, "job-demo: the burn page did not open\n");
    return false;
  }
  TFSRadioButton* target = options.target == TargetKind::Disc  ? form->rbDVD
                           : options.target == TargetKind::Iso ? form->rbISO
                                                               : form->rbDVDFolder;
  ClickControl(target);
  ClickControl(options.pal ? form->rbPAL : form->rbNTSC);
  ClickControl(options.wide ? form->rb169 : form->rb43);
  form->cbVideoquality->SetItemIndex(options.quality);
  if (options.label) {
    // Typed over the page's label, through its key filter.
    form->edtLV->SetFocus();
    form->edtLV->SelectAll();
    platform::testing::KeyPress(VK_DELETE);
    platform::testing::TypeText(*options.label);
    RunUntilIdle();
  }
  switch (options.target) {
    case TargetKind::Folder:
      form->beDVDOutDir->SetText(options.targetPath);
      break;
    case TargetKind::Iso:
      form->edtISOFileName->SetText(options.targetPath);
      break;
    case TargetKind::Disc:
      form->SEdtBurnTime->SetText(std::to_string(options.copies));
      // The burner engine lists its drives once it has looked.
      if (!RunUntil([&] { return form->cbDriver->Items()->Count() > 0; }, 20000)) {
        std::fprintf(stderr, "job-demo: the burner engine listed no drive\n");
        return false;
      }
      form->cbDriver->SetItemIndex(0);
      break;
    case TargetKind::None:
      break;
  }
  form->UpdateSizeEstimate();
  RunUntilIdle();
  shotsOk &= Shot(options, form->Handle(), "burn-page.png");

  std::unique_ptr<JobWatcher> watcher;
  form->OnRunJob = [&](const TMainForm::TBurnJob& job) {
    TBurnInfo info = job.Info;
    // The menu page offers no "no menu": the record goes without the menu's pages.
    if (!options.menu) info.MenuData = 0;
    std::vector<uintptr_t> titles(job.Titles.begin(), job.Titles.end());
    std::unique_ptr<TConverterForm> window(TConverterForm::CreateJob(form->Handle(), info, job.Copies, job.BytesNeeded, titles));
    if (options.view) window->cbView->SetChecked(true);
    watcher = std::make_unique<JobWatcher>(options, window.get());
    BoxAnswerer::BeforeAnswer = [&](HWND box) { watcher->BoxShown(box); };
    window->ShowModal();
    BoxAnswerer::BeforeAnswer = nullptr;
    watcher->JobGone();
    outcome = window->Outcome();
    if (window->Outcome() != TJobOutcome::Succeeded && !window->EndText().empty())
      std::printf("end: %s\n", WideToUTF8(window->EndText()).c_str());
    return window->Closed;
  };
  {
    BoxAnswerer boxes;
    ClickControl(form->btnStart);
    // A disc target waits for the burner's answer; the others post the start.
    RunUntil([&] { return outcome.has_value(); }, 2000);
    while (!outcome && (form->DiscCheckPending() || watcher)) RunUntil([&] { return outcome.has_value(); }, 1000);
    RunUntilIdle();
  }
  form->OnRunJob = nullptr;
  if (!watcher) {
    if (!BoxAnswerer::GaveUpOn.empty())
      std::fprintf(stderr, "job-demo: no job ran: gave up on \"%s\"\n", BoxAnswerer::GaveUpOn.c_str());
    else
      std::fprintf(stderr, "job-demo: Start did not start a job\n");
    return false;
  }
  watcher->Print();
  shotsOk &= watcher->ShotsWritten();
  if (options.cancelAt && !watcher->CancelFired())
    std::fprintf(stderr, "job-demo: the job never reached the stage to cancel at\n");
  if (options.inputAfterJob) AwaitUserInput(form, options.inputAfterJob);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const auto refused = Parse(argc, argv, options)) return Usage(*refused);
  if (!options.shots.empty()) {
    std::error_code error;
    fs::create_directories(options.shots, error);
  }

  tools::ScratchProgram scratch("job-demo");
  if (!scratch.Prepare(fs::path(platform::ProgramFolder()))) {
    std::fprintf(stderr, "job-demo: cannot make a scratch program folder\n");
    return 1;
  }
  const platform::display::Backend backend =
      options.onScreen ? platform::display::Backend::Sdl : platform::display::Backend::Headless;
  ::setenv("BRANTWELL_DISPLAY", options.onScreen ? "sdl" : "headless", 1);
  if (options.target == TargetKind::Disc) {
    // The disc target is a file the burner engine writes as a drive would.
    ::setenv("BRANTWELL_TEST_DRIVES", options.targetPath.c_str(), 1);
    ::setenv("BRANTWELL_SCAN_REAL_DRIVES", "0", 1);
  }
  std::string displayError;
  if (!platform::display::StartDisplay(backend, &displayError)) {
    std::fprintf(stderr, "job-demo: %s\n", displayError.c_str());
    return 1;
  }

  bool built = false, ran = false, shotsOk = true;
  std::optional<TJobOutcome> outcome;
  TStartupSeams seams;
  seams.ProgramFileName = "brantwell";
  seams.MainFormShown = [&](TCustomForm* shown) {
    auto* form = dynamic_cast<TMainForm*>(shown);
    if (!form) {
      std::fprintf(stderr, "job-demo: the main window is not the program's\n");
      return;
    }
    if (!options.openProject.empty()) {
      built = OpenProject(form, options);
    } else {
      // The import's error list and boxes are answered too.
      BoxAnswerer boxes;
      built = BuildTitles(form, options);
    }
    if (built && (!options.menuBackground.empty() || !options.menuMusic.empty() || options.menuText ||
                  !options.shots.empty()))
      built = SetMenuPage(form, options, shotsOk);
    if (built && !options.shots.empty()) built = PreviewMenu(form, options, shotsOk);
    if (built && !options.saveProject.empty()) built = SaveProject(form, options);
    if (built && options.printStoryboard) PrintStoryboard(form);
    if (built && options.target != TargetKind::None) ran = RunJob(form, options, outcome, shotsOk);
    MainFormCanClose = true;
    // The close asks whether to save the titles: No.
    BoxAnswerer::AnswerNo = true;
    BoxAnswerer boxes;
    // Nothing pumps messages after this: the close's quit message ends the program's loop.
    form->Close();
  };
  const int exitCode = RunBrantwell(seams);
  platform::display::StopDisplay();
  // The program's own end, apart from what the demo makes of the run.
  std::printf("program closed with status %d\n", exitCode);
  std::fflush(stdout);
  if (!built) return 1;
  if (options.target == TargetKind::None) return exitCode == 0 ? 0 : 1;
  if (!ran || !outcome) return 1;
  const char* name = *outcome == TJobOutcome::Succeeded ? "succeeded" : *outcome == TJobOutcome::Failed ? "failed" : "cancelled";
  std::printf("outcome %s\n", name);
  return *outcome == TJobOutcome::Succeeded && shotsOk ? 0 : 1;
}
