#pragma once

// The folders of one job: its own working folder below the temporary folder, the staging
// folder a DVD folder target is authored into, moving the verified VIDEO_TS and AUDIO_TS into
// place, and removing a folder tree. GUI thread (plain file calls, any thread in fact).

#include "rtl/SysTypes.h"

// Makes tempPath + "job-XXXXXX/" (a fresh, private folder) and answers it with a trailing
// "/". Refused, with the reason in `error`, for an empty temporary folder, the root, the home
// folder, or when the folder cannot be made. The folder holds a lock file that this process
// keeps locked while the folder is its job's (RemoveFolderTree or KeepJobFolder let it go), so
// that a later start can tell the folder of a session that was killed from a running one's.
bool MakeJobFolder(const WideString& tempPath, WideString& folder, WideString& error);

// The job's folder stays for the user (a failed burn keeps the DVD folder): its lock goes, and
// no later start removes it.
void KeepJobFolder(const WideString& folder);

// Removes the job folders in tempPath whose session is no longer running (their lock file is
// not locked by anyone); a running instance's folders and kept ones stay. Answers how many
// went.
int RemoveAbandonedJobFolders(const WideString& tempPath);

// Makes the DVD folder when it is missing, then a fresh staging folder inside it
// (".brantwell-XXXXXX/", on the same file system, so the result can be moved in by rename).
bool MakeStagingFolder(const WideString& dvdFolder, WideString& staging, WideString& error);

// Moves staging's VIDEO_TS and AUDIO_TS into dvdFolder, replacing those there only once both
// new ones are in place; on a failure the earlier ones are put back. The staging folder is
// removed afterwards.
bool InstallAuthoredFolder(const WideString& staging, const WideString& dvdFolder, WideString& error);

// Deletes every file directly in folder (subfolders stay).
void DeleteFolderFiles(const WideString& folder);
// Deletes folder with everything below it; nothing for an empty path or the root.
void RemoveFolderTree(const WideString& folder);
