#include "transports.h"

#include <new>

#include "raw_socket_transport.h"
#include "vxi11_transport.h"

namespace visa {

ViStatus makeTransport(const Resource& rsrc, std::unique_ptr<Transport>& out) {
  Transport* t = nullptr;
  switch (rsrc.kind) {
    case ResourceKind::Socket: t = new (std::nothrow) RawSocketTransport; break;
    case ResourceKind::Instr: t = new (std::nothrow) Vxi11Transport; break;
    // viOpen refuses these before it gets here; said again so that no kind is left unanswered.
    case ResourceKind::Hislip: return VI_ERROR_NSUP_OPER;
    case ResourceKind::Other: return VI_ERROR_RSRC_NFOUND;
  }
  out.reset(t);
  return t ? VI_SUCCESS : VI_ERROR_ALLOC;
}

ViStatus adoptSocket(net::Socket connected, std::unique_ptr<Transport>& out) {
  out.reset(new (std::nothrow) RawSocketTransport(connected));
  return out ? VI_SUCCESS : VI_ERROR_ALLOC;
}

}  // namespace visa
