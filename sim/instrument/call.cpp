#include "instrument/call.h"

#include <algorithm>

namespace sim {
namespace {

Failure noRoomOnTheLine() {
  return {kOutOfMemory, "the replies of one line would pass " + std::to_string(kMaxTotalOutputBytes) + " bytes"};
}

}  // namespace

void Call::reply(std::string text) {
  // Large replies ask for room first (roomForReply); this bound holds for every reply.
  if (!conv.fitsTheLine(text.size())) return error(noRoomOnTheLine());
  conv.addReply(std::move(text));
}

void Call::replyData(std::string unitText) {
  reply(std::move(unitText));
  conv.responseCarriesData = true;
}

void Call::error(int code, const std::string& detail) {
  status.raise(code, detail);
  failed = true;
}

bool Call::roomForReply(size_t bytes) {
  switch (conv.claimReply(bytes)) {
    case Conversation::Room::Yes: conv.roomWaitSince = -1; return true;
    case Conversation::Room::Never: error(noRoomOnTheLine()); return false;
    case Conversation::Room::NotNow: break;
  }
  // Other clients' replies fill the budget (clients that ask and do not read, say): wait for
  // them to leave, but not for ever. The wait is the line's, so that the rest of a line that was
  // refused is refused at once rather than waiting again unit after unit.
  if (conv.roomWaitSince < 0) conv.roomWaitSince = now;
  if (now - conv.roomWaitSince >= kMaxRoomWaitSeconds) {
    error(kOutOfMemory, "output buffer full: replies to clients that do not read them fill it");
    return false;
  }
  constexpr double kRetrySeconds = 0.02;
  retryAt = std::min(now + kRetrySeconds, conv.roomWaitSince + kMaxRoomWaitSeconds);
  return false;
}

}  // namespace sim
