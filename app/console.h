#pragma once
// The console keyboard. One implementation file per platform.

// Blocks until one key is pressed on the controlling terminal (not standard input), with line
// editing, echo and signal keys off for the duration and the terminal restored afterwards, also
// when a signal ends the process meanwhile. A key typed earlier ends the wait at once; Ctrl-C is
// an ordinary key; a function or cursor key counts once, its whole sequence consumed. Returns at
// once when the process has no controlling terminal.
void waitForKey();
