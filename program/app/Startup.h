#pragma once

// The program's main block: start-up, the message loop and shut-down, in the one fixed order
// the program relies on (no static initialisation order is involved):
//
//   1 module starts (imaging, skin, network, controls, Fc, form reader, engine poster)
//   2 COM   3 no task-bar button for the application window   4 random seed, application
//   5 96 dpi   6 settings file   7 product full name   8 single instance (mutex; a second
//   process raises the first one's window and ends)   9 log   10 work folders
//   11 start line   12 skin, language   13 splash unless debugging   14 engines
//   15 "AppExeName"   16 main window, message loop
//
// and after the loop: settings closed, mutex released, language closed, encoder manager
// stopped, transition manager released, decoder manager stopped, COM ended; then the engine
// libraries unload and the modules stop in reverse order.
//
// An engine library that cannot be loaded ends the start-up: a message box and a line on
// standard error name the failure, the shut-down steps that apply run, and the exit code is 1.
// A settings file that cannot be written does not: the settings are kept in memory for the
// run, and once the main window shows, a message box and a line on standard error say why
// they will not be kept; so are the folders of the settings this user cannot use (see
// InitWorkFolders). SIGINT and SIGTERM close the main window as its close button does;
// before the main window exists they end the start-up (and any message box it shows) and the
// shut-down steps that apply run; a second signal ends the process at once.
//
// GUI thread. The settings record AppConfig and the product full name are process-wide.

#include <functional>

#include "platform/user/UserTypes.h"
#include "rtl/SysTypes.h"

class TCustomForm;

// What tests watch and drive; the program passes none.
struct TStartupSeams {
  // Each module start and stop, each start-up and shut-down step, as it happens.
  std::function<void(const AnsiString& event)> Trace;
  // Runs once, inside the message loop, after the main window has shown.
  std::function<void(TCustomForm* mainForm)> MainFormShown;
  // The program file's name without its folder; empty: the running executable's. The
  // settings file is "<program folder>/<name without extension>.ini".
  AnsiString ProgramFileName;
};

// The whole run; returns the process's exit code.
int RunBrantwell(const TStartupSeams& seams = {});

// Writes what the program keeps between runs, the source list and the settings, when the
// display went away under it and it cannot end the usual way. GUI thread; touches no window.
void SaveForLostDisplay();

// "System"/"FullName" with the default "Zelvantic Brantwell".
WideString GetProductName();
// The full name read once by the start-up (every caption, the instance mutex and the search
// for a running instance use it).
const WideString& ProductFullName();

// Restores and activates the first top-level window of another process of the program whose
// title begins with the product full name.
void ActivatePreviousInstance();
BOOL FindInstanceWindowProc(HWND hwnd, LPARAM lParam);

// Fills the empty folder keys "TempPath", "SnapshotPath" and "ThumbnailPath" of the settings
// and makes their folders; a key that has a value is left alone. A folder of "TempPath",
// "SnapshotPath", "ISOOutPath" or "DVDFolderOutPath" that this user cannot keep files in (see
// FolderRefusal: another user's folder, one below a file; not one that is merely missing)
// is replaced for the run by its default, which is made; the settings file keeps its value.
// Once the main window shows, one box (and a line on standard error) names each such folder,
// why, and the one used instead.
void InitWorkFolders();

// The program's name for "AppExeName": the file name without its folder and without its
// extension; the whole name when it has none.
AnsiString AppExeNameOf(const AnsiString& programFile);

// Marks a moment of the run in the debugger output (with BRANTWELL_DEBUG_OUTPUT set):
// "Brantwell: <what> (minor faults N, CPU M ms)", the fresh pages the process touched and its
// CPU time so far, which bench/startup.sh reads. Each step of the start-up and shut-down is
// marked as "step <step>".
void MarkStartupMoment(const AnsiString& what);
