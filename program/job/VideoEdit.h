#pragma once

// The clip editor's entry for the main window: ShowVideoEdit edits one clip task modally and
// answers what the user chose. Kept apart from the editor's window class so that its callers
// need none of the player's declarations.

class TComponent;
class TMediaTask;

// The answer bits of ShowVideoEdit.
constexpr int kVideoEditOk = 0x10000;          // OK: the task holds the new settings
constexpr int kVideoEditApplyEffect = 0x100;   // apply the effects to every clip
constexpr int kVideoEditApplyWatermark = 0x1;  // apply the watermark to every clip

// False while the editor asks whether to apply its settings to every clip: the main window
// does not close meanwhile.
extern bool MainFormCanClose;

// Creates the editor on the task, shows it modally and frees it; the answer bits above. The
// two lower bits are reported whichever button closed the window.
int ShowVideoEdit(TComponent* owner, TMediaTask* task);
