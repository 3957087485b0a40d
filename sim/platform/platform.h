#pragma once
// What vnasim needs of its platform beyond sockets: how a user stops it, and local time for its
// log. One implementation file per platform.
#include <ctime>

namespace sim {

// From now on, the platform's stop requests (SIGINT and SIGTERM; on Windows Ctrl-C, Ctrl-Break
// and closing the console) make stopRequested() true instead of ending the process, so that it
// ends cleanly. A stop request wakes the server's wait at once or within 100 ms. Writes past
// a file-size limit fail as errors rather than ending the process (SIGXFSZ is ignored).
void installStopRequest();
bool stopRequested();
// The server has stopped and cleaned up: a console that is closing may end the process now.
void stopCompleted();

std::tm localTime(std::time_t t);

// Replies of a large trace are megabytes each and short-lived: the allocator is told to give
// their memory back to the system when they are sent.
void tuneMemory();

}  // namespace sim
