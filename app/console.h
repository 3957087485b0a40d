#pragma once
// The console: its keyboard and the standard streams. One implementation file per platform.

// Makes sure standard input, output and error are open, on the null device where they were
// closed at start, so that no socket the program opens later takes their place and receives
// console text. Call first thing.
void claimStandardStreams();

// Blocks until one key is pressed on the controlling terminal (not standard input, unless that
// is a terminal and the process has no controlling one), with line editing, echo and signal keys
// off for the duration and the terminal restored afterwards, also when a signal ends the process
// meanwhile. A key typed earlier ends the wait at once; Ctrl-C is an ordinary key; a function or
// cursor key counts once, its whole sequence consumed. When another program sets the terminal's
// mode during the wait (a pager quitting, a shell while the process is stopped), the wait puts
// its own back on top and in the end leaves the terminal as that program set it. Returns at once
// when there is no terminal.
void waitForKey();
