#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#ifndef S11_BIN_DIR
#error "S11_BIN_DIR must name the folder of the built programs"
#endif

namespace testing_support {
namespace {

long long nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// What a program inherits must not depend on who runs the suite: a background job of a
// non-interactive shell ignores SIGINT and SIGQUIT, a supervisor may ignore SIGPIPE or block
// signals, and a user's locale, terminal type or time zone may differ. Every program starts with
// default dispositions, an empty signal mask and a stated environment; a test that wants
// something else sets it on purpose (a shell's trap before it execs the program).
void defaultSignals() {  // in the child, between fork and exec: async-signal-safe calls only
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &byDefault, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// This process's environment with the locale, time zone and terminal stated; made before fork,
// as the child of a process with threads may not allocate.
std::vector<std::string> statedEnvironment(bool onATerminal) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    const std::string_view name = v.substr(0, v.find('='));
    if (name != "LC_ALL" && name != "LANGUAGE" && name != "TZ" && name != "TERM") env.emplace_back(v);
  }
  env.emplace_back("LC_ALL=C");
  env.emplace_back("TZ=UTC0");
  if (onATerminal) env.emplace_back("TERM=xterm");
  return env;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> p;
  p.reserve(strings.size() + 1);  // and the terminating null
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

std::string binaryPath(const std::string& name) {
  // scripts/test-cross.sh and test-windows.sh run these tests with another machine's build of
  // some programs: each named in S11_EMULATED_PROGRAMS is a script in S11_EMULATED_BIN that execs
  // it under qemu-user or wine, so the process the test sees (its pid, signals, terminal) is the
  // emulated program itself.
  const char* emulated = std::getenv("S11_EMULATED_PROGRAMS");
  const char* emulatedBin = std::getenv("S11_EMULATED_BIN");
  if (emulated && emulatedBin) {
    std::istringstream names(emulated);
    for (std::string n; names >> n;) {
      if (n == name) return std::string(emulatedBin) + "/" + name;
    }
  }
  return std::string(S11_BIN_DIR) + "/" + name;
}

bool runsEmulated(const std::string& name) { return binaryPath(name) != std::string(S11_BIN_DIR) + "/" + name; }

std::string withLfLineEnds(std::string text) {
  std::erase(text, '\r');
  return text;
}

Process::Process(const std::string& path, const std::vector<std::string>& args, Terminal terminal, Stdout out) {
  int slave = -1;
  std::string slaveName;
  if (terminal == Terminal::Pty) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
    slaveName = ptsname(master_);
    slave_ = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Output as the program writes it: no CR inserted before each LF by the terminal.
    termios t{};
    tcgetattr(slave_, &t);
    t.c_oflag &= static_cast<tcflag_t>(~OPOST);
    tcsetattr(slave_, TCSANOW, &t);
    tcgetattr(slave_, &atStart_);
  }
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (terminal == Terminal::None || out == Stdout::Pipe) {
    if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  }
  if (terminal == Terminal::None && pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

  std::vector<std::string> argStrings{path};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv = pointersTo(argStrings);
  std::vector<std::string> envStrings = statedEnvironment(terminal == Terminal::Pty);
  std::vector<char*> envp = pointersTo(envStrings);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    setsid();  // a new session: no controlling terminal until the pty is opened
    if (terminal == Terminal::Pty) {
      slave = open(slaveName.c_str(), O_RDWR);
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(outPipe[1] >= 0 ? outPipe[1] : slave, 1);
      dup2(slave, 2);
    } else {
      int devnull = open("/dev/null", O_RDONLY);
      dup2(devnull, 0);
      dup2(outPipe[1], 1);
      dup2(errPipe[1], 2);
    }
    // Only the three standard streams: what the test runner left open must not count against a
    // descriptor limit the test sets.
    close_range(3, ~0U, 0);
    defaultSignals();
    rlimit noCore{0, 0};  // signals that dump core are sent on purpose; leave no core files
    setrlimit(RLIMIT_CORE, &noCore);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (outPipe[1] >= 0) close(outPipe[1]);
  if (errPipe[1] >= 0) close(errPipe[1]);
  outFd_ = outPipe[0] >= 0 ? outPipe[0] : master_;
  errFd_ = errPipe[0];
}

Process::~Process() {
  if (!reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (outFd_ >= 0 && outFd_ != master_) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

bool Process::readSome(int timeoutMs) {
  pollfd p[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  int n = poll(p, errFd_ >= 0 ? 2 : 1, timeoutMs);
  if (n <= 0) return false;
  char buf[8192];
  bool any = false;
  if (p[0].revents) {
    ssize_t r = read(outFd_, buf, sizeof buf);
    if (r > 0) {
      output_.append(buf, static_cast<size_t>(r));
      any = true;
    }
  }
  if (errFd_ >= 0 && p[1].revents) {
    ssize_t r = read(errFd_, buf, sizeof buf);
    if (r > 0) {
      errors_.append(buf, static_cast<size_t>(r));
      any = true;
    }
  }
  return any;
}

bool Process::waitFor(const std::string& needle, int timeoutMs, Stream in) {
  const std::string& text = in == Stream::Output ? output_ : errors_;
  long long end = nowMs() + timeoutMs;
  while (text.find(needle) == std::string::npos) {
    long long left = end - nowMs();
    if (left <= 0) return false;
    if (!readSome(static_cast<int>(left)) && !running()) {
      // The program has ended: take what is left, then decide.
      while (readSome(0)) {
      }
      return text.find(needle) != std::string::npos;
    }
  }
  return true;
}

void Process::drain(int timeoutMs) {
  long long end = nowMs() + timeoutMs;
  for (;;) {
    long long left = end - nowMs();
    if (left <= 0) return;
    if (!readSome(static_cast<int>(left > 50 ? 50 : left)) && !running()) {
      while (readSome(0)) {
      }
      return;
    }
  }
}

void Process::type(const std::string& keys) {
  if (master_ >= 0) (void)!write(master_, keys.data(), keys.size());
}

bool Process::running() {
  if (reaped_) return false;
  int st = 0;
  pid_t r = waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    reaped_ = true;
    status_.exited = WIFEXITED(st);
    status_.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    status_.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    return false;
  }
  return true;
}

ExitStatus Process::wait(int timeoutMs) {
  long long end = nowMs() + timeoutMs;
  while (running()) {
    if (nowMs() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      reaped_ = true;
      status_ = ExitStatus{};
      break;
    }
    readSome(10);
  }
  while (readSome(0)) {
  }
  return status_;
}

termios Process::terminalSettings() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

void Process::setTerminalSettings(const termios& t) { tcsetattr(slave_, TCSANOW, &t); }

bool Process::waitUntilStopped(int timeoutMs) {
  long long end = nowMs() + timeoutMs;
  const std::string statPath = "/proc/" + std::to_string(pid_) + "/stat";
  while (nowMs() < end) {
    // The state follows the command name in parentheses: "pid (comm) T ...".
    std::ifstream stat(statPath);
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T') return true;
    readSome(10);
  }
  return false;
}

std::string Process::unreadInput() {
  termios saved = terminalSettings();
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &raw);
  std::string left;
  char buf[64];
  ssize_t n;
  while ((n = read(slave_, buf, sizeof buf)) > 0) left.append(buf, static_cast<size_t>(n));
  tcsetattr(slave_, TCSANOW, &saved);
  return left;
}

void Process::sendSignal(int sig) { kill(pid_, sig); }

}  // namespace testing_support
