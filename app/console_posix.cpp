#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console.h"

namespace {

// What the signal handlers read. The saved terminal state is published through a slot index, so
// a handler always finds a whole termios, never one half-copied by the wait it interrupted.
volatile sig_atomic_t gTtyFd = -1;
termios gSavedSlots[2]{};
volatile sig_atomic_t gSavedSlot = 0;
struct sigaction gStopAction = {};  // ours for SIGTSTP, put back after each stop

// A key's bytes arrive together; a pause this long means the key is complete.
constexpr int kSequenceGapMs = 50;
// How often the wait looks whether another program (a pager, the shell after a stop) changed
// the terminal under it.
constexpr int kModeCheckMs = 150;

void publishSaved(const termios& t) {
  const int next = 1 - gSavedSlot;
  gSavedSlots[next] = t;
  std::atomic_signal_fence(std::memory_order_release);
  gSavedSlot = next;
}

const termios& savedState() { return gSavedSlots[gSavedSlot]; }

// Signals whose default action does not end the process; every other catchable one does (the
// real-time signals included), and any of them would leave the terminal raw.
bool endsTheProcessByDefault(int sig) {
  switch (sig) {
    case SIGKILL:  // cannot be caught
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCONT:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH: return false;
    default: return true;
  }
}

// The dispositions in force before the wait, to put back after it.
struct SavedDispositions {
  struct sigaction action[NSIG];
  bool replaced[NSIG];
};

void restoreAndDie(int sig) {
  if (gTtyFd >= 0) tcsetattr(gTtyFd, TCSANOW, &savedState());
  // SA_RESETHAND put the default action back; SA_NODEFER lets it take effect now.
  raise(sig);
}

// A stop request (kill -TSTP; the terminal's own Ctrl-Z is an ordinary key during the wait)
// hands the terminal back in its saved state before the process stops, as full-screen programs
// do. Execution resumes here when the process is continued.
void restoreAndStop(int) {
  const int savedErrno = errno;
  if (gTtyFd >= 0) tcsetattr(gTtyFd, TCSANOW, &savedState());
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the stop takes effect here
  sigaction(SIGTSTP, &gStopAction, nullptr);
  errno = savedErrno;
}

// Continued after any stop (also SIGSTOP, which cannot be caught): catching SIGCONT interrupts the
// wait's poll, so it looks at the terminal at once instead of at its next check.
void interruptWait(int) {}

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Sets the wait's own mode on top of base and returns the mode the terminal then reports (a
// driver may not keep every bit as asked).
termios applyKeyMode(int fd, const termios& base) {
  termios raw = base;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: a key typed during the run must still be there to end the wait.
  tcsetattr(fd, TCSANOW, &raw);
  termios applied = raw;
  tcgetattr(fd, &applied);
  return applied;
}

// Installs handler for sig unless the program started with sig ignored (nohup, a supervisor),
// keeping what was there for restoreDispositions.
void replaceDisposition(int sig, const struct sigaction& act, SavedDispositions& previous) {
  // The C library keeps a few real-time numbers for itself; sigaction refuses those.
  if (sigaction(sig, nullptr, &previous.action[sig]) != 0 || previous.action[sig].sa_handler == SIG_IGN) return;
  previous.replaced[sig] = sigaction(sig, &act, nullptr) == 0;
}

void restoreDispositions(const SavedDispositions& previous) {
  for (int sig = 1; sig < NSIG; ++sig)
    if (previous.replaced[sig]) sigaction(sig, &previous.action[sig], nullptr);
}

bool readByte(int fd, unsigned char& c, int waitMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int n = poll(&p, 1, waitMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    ssize_t r = read(fd, &c, 1);
    if (r < 0 && errno == EINTR) continue;
    return r == 1;
  }
}

// Consumes the rest of a key that sends several bytes, so nothing is left for the shell.
void consumeRestOfKey(int fd, unsigned char first) {
  unsigned char c = 0;
  if (first == 0x1B) {
    if (!readByte(fd, c, kSequenceGapMs)) return;  // Escape alone
    if (c == 'O') {                                // SS3: one more byte
      readByte(fd, c, kSequenceGapMs);
      return;
    }
    if (c != '[') return;  // Alt with a key: two bytes
    // CSI: parameter and intermediate bytes, then a final byte 0x40..0x7E. The Linux console's
    // function keys put one more '[' first.
    bool firstByte = true;
    for (int i = 0; i < 32 && readByte(fd, c, kSequenceGapMs); ++i) {
      if (firstByte && c == '[') {
        firstByte = false;
        continue;
      }
      firstByte = false;
      if (c >= 0x40 && c <= 0x7E) return;
    }
    return;
  }
  // A character beyond ASCII arrives as a UTF-8 sequence.
  int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
  for (int i = 0; i < more && readByte(fd, c, kSequenceGapMs); ++i) {
  }
}

}  // namespace

void claimStandardStreams() {
  // One poll asks about all three: a closed descriptor answers POLLNVAL.
  pollfd standard[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (poll(standard, 3, 0) <= 0) return;
  for (const pollfd& p : standard) {
    if (!(p.revents & POLLNVAL)) continue;
    // open takes the lowest free descriptor, which is this one; anything else is closed again.
    int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != p.fd) close(opened);
  }
}

// The terminal of the wait: the controlling terminal, or standard input when that is a terminal
// but /dev/tty cannot be opened (a process in a session of its own). owned: close it after.
int openKeyboard(bool& owned) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  owned = fd >= 0;
  if (owned) return fd;
  return isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
}

void waitForKey() {
  bool owned = false;
  int fd = openKeyboard(owned);
  if (fd < 0) return;  // no terminal: nobody can press a key
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    if (owned) close(fd);
    return;
  }
  publishSaved(saved);
  gTtyFd = fd;

  SavedDispositions previous{};
  struct sigaction act = {};
  act.sa_handler = restoreAndDie;
  act.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&act.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig)
    if (endsTheProcessByDefault(sig)) replaceDisposition(sig, act, previous);
  gStopAction.sa_handler = restoreAndStop;
  sigemptyset(&gStopAction.sa_mask);
  replaceDisposition(SIGTSTP, gStopAction, previous);
  struct sigaction onContinue = {};
  onContinue.sa_handler = interruptWait;  // no SA_RESTART
  sigemptyset(&onContinue.sa_mask);
  replaceDisposition(SIGCONT, onContinue, previous);

  termios applied = applyKeyMode(fd, saved);
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int n = poll(&p, 1, kModeCheckMs);
    if (n > 0) {
      unsigned char key = 0;
      const ssize_t r = read(fd, &key, 1);
      if (r == 1) {
        consumeRestOfKey(fd, key);
        break;
      }
      if (r == 0 || (errno != EINTR && errno != EAGAIN)) break;  // the terminal is gone
    } else if (n < 0 && errno != EINTR) {
      break;
    }
    // Another program may have set its own mode meanwhile: a pager quitting restores what it
    // found, a shell cooks the terminal while this process is stopped. That mode is the one to
    // leave behind; the wait's own goes back on top.
    termios now{};
    if (tcgetattr(fd, &now) == 0 && !sameMode(now, applied)) {
      publishSaved(now);
      applied = applyKeyMode(fd, now);
    }
  }

  tcsetattr(fd, TCSANOW, &savedState());
  gTtyFd = -1;
  restoreDispositions(previous);
  if (owned) close(fd);
}
