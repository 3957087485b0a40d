"""Waiting for a state that nothing announces (a status bit set, a sweep over) by asking again
until a deadline, rather than sleeping for a time guessed to be long enough."""
import time


def wait_until(holds, what, seconds=5, every=0.01):
    """Returns once holds() is true; fails naming what it waited for if that takes longer than
    seconds. Asks every `every` seconds, as a script polling an instrument would."""
    deadline = time.monotonic() + seconds
    while not holds():
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {seconds} s for {what}, in vain")
        time.sleep(every)
