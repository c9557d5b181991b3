#pragma once

// The folders the program keeps its files in: whether this user can keep files in one, and
// making one with every level it lacks. A folder "serves" this user when it is a folder they
// may write in, or when it is missing and the nearest folder above it that exists is one they
// may write in (so it can be made). A folder of another user's home that this user may not
// write in, or one below a file, does not. Any thread.

#include "rtl/SysTypes.h"

// Why this user cannot keep files in `folder` ("this user may not write in it", "it cannot be
// made: \"/home/ann\" is not a folder" ...); empty when they can. Nothing is made.
AnsiString FolderRefusal(const WideString& folder);

// Makes `folder` with every missing level. True when it is a folder afterwards; false with
// the reason (as FolderRefusal gives it) otherwise.
bool MakeFolder(const WideString& folder, AnsiString& reason);
