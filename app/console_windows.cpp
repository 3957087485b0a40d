// The Windows console keyboard: key events read straight from the console input buffer.
#include <windows.h>

#include "console.h"

namespace {

// The console input and its mode before the wait, for the control handler: the one place that
// needs them outside waitForKey's frame.
HANDLE gInput = INVALID_HANDLE_VALUE;
DWORD gSavedMode = 0;

// Ctrl-Break, closing the console, a logoff or a shutdown during the wait end the program the
// platform's way (the next handler, by default ExitProcess); the console mode is put back first.
BOOL WINAPI restoreOnEnd(DWORD) {
  if (gInput != INVALID_HANDLE_VALUE) SetConsoleMode(gInput, gSavedMode);
  return FALSE;
}

// Shift, Ctrl, Alt and the lock keys alone do not count as a key.
bool isModifierOnly(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL: return true;
    default: return false;
  }
}

}  // namespace

// Windows never hands a socket a standard handle's place, so there is nothing to claim.
void claimStandardStreams() {}

void waitForKey() {
  // The console itself, not standard input: that may be a file or a pipe.
  HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return;  // no console: nobody can press a key
  DWORD saved = 0;
  if (!GetConsoleMode(input, &saved)) {
    CloseHandle(input);
    return;
  }
  gInput = input;
  gSavedMode = saved;
  SetConsoleCtrlHandler(restoreOnEnd, TRUE);
  // No line editing or echo, and Ctrl-C as an ordinary key; Ctrl-Break still ends the program.
  // Keys typed earlier stay in the buffer and end the wait at once.
  SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));

  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(input, &record, 1, &got) || got == 0) break;
    // Key releases, mouse, focus, menu and resize events do not end the wait.
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    if (isModifierOnly(record.Event.KeyEvent.wVirtualKeyCode) && record.Event.KeyEvent.uChar.UnicodeChar == 0) continue;
    break;  // a character, or a function, cursor or other extended key
  }

  SetConsoleMode(input, saved);
  SetConsoleCtrlHandler(restoreOnEnd, FALSE);
  gInput = INVALID_HANDLE_VALUE;
  CloseHandle(input);
}
