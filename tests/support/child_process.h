#pragma once
// Spawning the real programs in tests: under a pseudo-terminal that is their controlling
// terminal, or detached from any terminal with their output captured.
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace testing_support {

struct ExitStatus {
  bool exited = false;  // false: killed by a signal, or still running at the deadline
  int code = -1;
  int signal = 0;
};

std::string binaryPath(const std::string& name);  // build/bin/<name>, or its emulated build
bool runsEmulated(const std::string& name);       // the program runs under qemu-user or wine
// A program's text with CR LF line ends (a Windows program's) turned into LF.
std::string withLfLineEnds(std::string text);

class Process {
 public:
  enum class Terminal { Pty, None };
  enum class Stdout { Terminal, Pipe };
  enum class Stream { Output, Errors };  // what the program writes: terminal or pipe, or stderr's pipe
  Process(const std::string& path, const std::vector<std::string>& args, Terminal terminal,
          Stdout out = Stdout::Terminal);
  ~Process();  // kills the process if it still runs
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Reads what the program writes until needle shows up in the stream; false on timeout.
  bool waitFor(const std::string& needle, int timeoutMs, Stream in = Stream::Output);
  // Reads until the output side closes or timeoutMs passes.
  void drain(int timeoutMs);
  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }
  void type(const std::string& keys);  // into the terminal
  ExitStatus wait(int timeoutMs);      // kills with SIGKILL at the deadline
  bool running();
  termios terminalSettings() const;  // of the pty, also after the program ended
  // The pty's settings as the program found them: read after the start, they may already be the
  // program's own.
  const termios& terminalSettingsAtStart() const { return atStart_; }
  // Sets the pty's mode as another program on the same terminal would (a pager, a shell).
  void setTerminalSettings(const termios& t);
  // Waits until the process is stopped (by SIGSTOP, SIGTSTP, ...); false at the deadline.
  bool waitUntilStopped(int timeoutMs);
  // Bytes typed into the terminal that nobody read: what a shell would get next.
  std::string unreadInput();
  void sendSignal(int sig);
  pid_t pid() const { return pid_; }

 private:
  bool readSome(int timeoutMs);
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;  // held open by the test so the terminal outlives the program
  int outFd_ = -1;  // where output is read from: pty master or pipe
  int errFd_ = -1;
  termios atStart_{};
  std::string output_;
  std::string errors_;
  bool reaped_ = false;
  ExitStatus status_;
};

}  // namespace testing_support
