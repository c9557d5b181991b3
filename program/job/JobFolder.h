#pragma once

// The folders of one job: its own working folder below the temporary folder, the staging
// folder a DVD folder target is authored into, moving the verified VIDEO_TS and AUDIO_TS into
// place, and removing a folder tree. GUI thread (plain file calls, any thread in fact).

#include "rtl/SysTypes.h"

// Makes tempPath + "job-XXXXXX/" (a fresh, private folder) and answers it with a trailing
// "/". Refused, with the reason in `error`, for an empty temporary folder, the root, the home
// folder, or when the folder cannot be made.
bool MakeJobFolder(const WideString& tempPath, WideString& folder, WideString& error);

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
