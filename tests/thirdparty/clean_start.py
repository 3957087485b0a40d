"""The programs these scripts start (vnasim, lxi) must not inherit what the caller left behind: a
background job of a non-interactive shell ignores SIGINT and SIGQUIT, a supervisor may block
signals, and a user's locale or time zone may differ. Called once before any program starts."""
import os
import signal


def start_programs_as_from_a_login_shell():
    # A handled signal is reset to its default in a program this process starts, an ignored one
    # stays ignored: so every signal ignored now is given back its default (SIGINT its Python
    # handler). SIGPIPE is left to subprocess, which restores it in each program it starts.
    for sig in signal.valid_signals():
        if sig in (signal.SIGKILL, signal.SIGSTOP, signal.SIGPIPE):
            continue
        try:
            if signal.getsignal(sig) == signal.SIG_IGN:
                signal.signal(sig, signal.default_int_handler if sig == signal.SIGINT else signal.SIG_DFL)
        except (OSError, ValueError):
            pass  # a signal this platform does not let a program handle
    signal.pthread_sigmask(signal.SIG_SETMASK, set())
    os.environ["LC_ALL"] = "C"
    os.environ.pop("LANGUAGE", None)
    os.environ["TZ"] = "UTC0"
