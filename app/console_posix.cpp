#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console.h"

namespace {

// The saved terminal state, for the signal handler: it is the one place that needs it outside
// waitForKey's frame.
int gTtyFd = -1;
termios gSaved{};

// A key's bytes arrive together; a pause this long means the key is complete.
constexpr int kSequenceGapMs = 50;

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
    case SIGWINCH:
      return false;
    default:
      return true;
  }
}

// The dispositions in force before the wait, to put back after it.
struct SavedDispositions {
  struct sigaction action[NSIG];
  bool replaced[NSIG];
};

void restoreAndDie(int sig) {
  if (gTtyFd >= 0) tcsetattr(gTtyFd, TCSANOW, &gSaved);
  // SA_RESETHAND put the default action back; SA_NODEFER lets it take effect now.
  raise(sig);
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

void waitForKey() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;  // no controlling terminal: nobody can press a key
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return;
  }
  gSaved = saved;
  gTtyFd = fd;

  struct sigaction act{};
  act.sa_handler = restoreAndDie;
  act.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&act.sa_mask);
  SavedDispositions previous{};
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!endsTheProcessByDefault(sig)) continue;
    // A signal ignored when the program started (nohup, a supervisor) stays ignored. The C
    // library keeps a few real-time numbers for itself; sigaction refuses those.
    if (sigaction(sig, nullptr, &previous.action[sig]) != 0 || previous.action[sig].sa_handler == SIG_IGN) continue;
    previous.replaced[sig] = sigaction(sig, &act, nullptr) == 0;
  }

  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: a key typed during the run must still be there to end the wait.
  tcsetattr(fd, TCSANOW, &raw);

  unsigned char key = 0;
  if (readByte(fd, key, -1)) consumeRestOfKey(fd, key);

  tcsetattr(fd, TCSANOW, &saved);
  gTtyFd = -1;
  for (int sig = 1; sig < NSIG; ++sig)
    if (previous.replaced[sig]) sigaction(sig, &previous.action[sig], nullptr);
  close(fd);
}
