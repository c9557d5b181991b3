#pragma once

// Folders and documents handed to the desktop's handler, telling the user when the desktop
// could not show them. GUI thread.

#include "platform/user/UserTypes.h"
#include "rtl/SysTypes.h"

// Hands path (a folder or a document) to the desktop's handler. Where the desktop cannot show
// it (no handler program, or a handler that ends with a failure, as xdg-open does when no
// program takes the file), a message box owned by `owner` shows `failure`, at once or when
// the handler has ended. False when nothing was started.
bool OpenOnDesktop(HWND owner, const WideString& path, const WideString& failure);

// OpenOnDesktop for a folder: where the desktop has no file manager, the box says so and
// names the folder.
bool ShowFolderOnDesktop(HWND owner, const WideString& folder);
