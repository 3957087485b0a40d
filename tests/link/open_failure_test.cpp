// What an open reports when no socket can be had or nothing accepts the connection.
#include <gtest/gtest.h>

#include <cerrno>

#include "net.h"
#include "socket_transport.h"

namespace {

// One platform error and the two statuses it must become, depending on whether making the socket
// or connecting it failed.
struct Case {
  const char* name;
  int platformError;
  ViStatus whenMakingTheSocket;
  ViStatus whenConnecting;
};

#ifdef _WIN32
const Case kCases[] = {
    {"WSAEMFILE", WSAEMFILE, VI_ERROR_ALLOC, VI_ERROR_ALLOC},
    {"WSAENOBUFS", WSAENOBUFS, VI_ERROR_ALLOC, VI_ERROR_ALLOC},
    {"WSAEAFNOSUPPORT", WSAEAFNOSUPPORT, VI_ERROR_SYSTEM_ERROR, VI_ERROR_RSRC_NFOUND},
    {"WSAECONNREFUSED", WSAECONNREFUSED, VI_ERROR_SYSTEM_ERROR, VI_ERROR_RSRC_NFOUND},
    {"WSAETIMEDOUT", WSAETIMEDOUT, VI_ERROR_SYSTEM_ERROR, VI_ERROR_RSRC_NFOUND},
};
#else
// The first four are shortages of descriptors or memory and give VI_ERROR_ALLOC at both steps; for
// the rest the step decides.
const Case kCases[] = {
    {"EMFILE", EMFILE, VI_ERROR_ALLOC, VI_ERROR_ALLOC},
    {"ENFILE", ENFILE, VI_ERROR_ALLOC, VI_ERROR_ALLOC},
    {"ENOBUFS", ENOBUFS, VI_ERROR_ALLOC, VI_ERROR_ALLOC},
    {"ENOMEM", ENOMEM, VI_ERROR_ALLOC, VI_ERROR_ALLOC},
    {"EACCES", EACCES, VI_ERROR_SYSTEM_ERROR, VI_ERROR_RSRC_NFOUND},
    {"EAFNOSUPPORT", EAFNOSUPPORT, VI_ERROR_SYSTEM_ERROR, VI_ERROR_RSRC_NFOUND},
    {"ECONNREFUSED", ECONNREFUSED, VI_ERROR_SYSTEM_ERROR, VI_ERROR_RSRC_NFOUND},
    {"ETIMEDOUT", ETIMEDOUT, VI_ERROR_SYSTEM_ERROR, VI_ERROR_RSRC_NFOUND},
    {"ENETUNREACH", ENETUNREACH, VI_ERROR_SYSTEM_ERROR, VI_ERROR_RSRC_NFOUND},
};
#endif

TEST(OpenFailure, ShortageIsAllocRefusalIsSystemErrorAbsenceIsNotFound) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The raw code passes through net::statusOf first, so both mappings start from the same
    // net::Status and no socket is opened here. ECONNREFUSED, for instance, must give
    // VI_ERROR_SYSTEM_ERROR from socketFailure but VI_ERROR_RSRC_NFOUND from connectFailure.
    net::Status st = net::statusOf(c.platformError);
    EXPECT_EQ(visa::socketFailure(st), c.whenMakingTheSocket);
    EXPECT_EQ(visa::connectFailure(st), c.whenConnecting);
  }
}

}  // namespace
