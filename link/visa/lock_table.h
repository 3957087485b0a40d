#pragma once
// Where the holders of system-wide resource locks (resource_lock.h) list what they hold: a small
// table in shared memory, mapped once per process, so that a look at a lock costs no system call
// while nobody on this machine holds that resource. It is a hint, never the lock: a listing is
// made after the lock is taken and struck off before it is dropped, so a lock held has a listing;
// a listing is verified against the lock itself, and one whose holder died without striking it
// off is struck off by the look that finds it free. A holder the table has no room for, or any
// doubt, sends every look to the lock itself.
#include <cstdint>

namespace visa::lock_table {

// What list() gives the holder for strike(): 0 when the process has no table (nobody's listing
// is then trusted), otherwise the slot or the note that there was no room.
using Listing = std::uint32_t;
Listing list(std::uint64_t key);
void strike(Listing listing);

enum class Look {
  Free,    // no holder listed: nobody holds it
  Listed,  // a holder listed: ask the lock whether it still holds (seen tells strikeStale which)
  Ask,     // the table cannot tell: ask the lock
};
struct Seen {
  std::uint32_t slot = 0;
  std::uint64_t generation = 0;
};
Look look(std::uint64_t key, Seen& seen);
// The listing seen is struck off if it is still the one seen: its holder is gone.
void strikeStale(const Seen& seen);

}  // namespace visa::lock_table
