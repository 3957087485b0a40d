#pragma once
// The one place that knows which transport carries which kind of resource.
#include <memory>

#include "net.h"
#include "resource_name.h"
#include "transport.h"

namespace visa {

// VI_ERROR_ALLOC when there is no memory for it.
ViStatus makeTransport(const Resource& rsrc, std::unique_ptr<Transport>& out);
// A transport for a stream socket connected elsewhere (taking it over).
ViStatus adoptSocket(net::Socket connected, std::unique_ptr<Transport>& out);

}  // namespace visa
