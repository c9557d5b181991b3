#pragma once

// Where device input enters the window manager: the display backends and the test helpers
// call these with screen coordinates. Pointer events are routed at once (capture, hit
// testing) and queued as input on the receiving window's thread; keys and typed text are
// queued on the thread that has the keyboard and take the focus window as they are retrieved.
// Call from the GUI thread.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/user/UserTypes.h"

namespace platform::detail {

enum class MouseButton { Left, Right, Middle };

void InjectMouseMove(POINT screen);
// `deviceTime`: when the device says the button moved, in its own milliseconds (the display's
// event time), when it says so. Two presses make a double click by these times, however late
// the program reads them: a busy program that reads the second press after the double-click
// time still sees the user's double click.
void InjectMouseButton(MouseButton button, bool down, POINT screen, std::optional<uint32_t> deviceTime = {});
// `delta` in WHEEL_DELTA units (120 per notch, positive away from the user). The window under
// the pointer gets it (the capture window wherever the pointer is; the focus window when the
// one under the pointer is disabled).
void InjectMouseWheel(int delta, POINT screen, bool horizontal = false);
// `textFollows`: the device delivers the character separately (InjectText), so
// TranslateMessage makes no WM_CHAR for this key.
void InjectKey(int virtualKey, bool down, bool textFollows = false);
// Characters typed, as WM_CHAR to the focus window.
void InjectText(const std::u16string& text);

// The desktop's focus left every window of the program (false) or came back to one (true).
// Leaving deactivates the active window (remembered) and sends WM_ACTIVATEAPP(FALSE) to every
// top-level window of the calling thread; coming back sends WM_ACTIVATEAPP(TRUE) and
// activates `activate` (or, when null, the remembered window) when it can take the
// activation. Repeating the current state only activates `activate`. GUI thread.
void SetDesktopActivation(bool active, HWND activate = nullptr);
// False while the desktop's focus is outside the program.
bool DesktopActivation();

// For TranslateMessage: the character a key makes with the given shift states, or 0.
char16_t CharacterForKey(int virtualKey, bool shift, bool capsLock, bool control);

}  // namespace platform::detail
