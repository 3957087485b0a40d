// Stand-ins, until the branches that define them are merged, for viGpibControlREN and the
// formatted-I/O functions on caller buffers: declared and exported, so that they link and load.
#include "unsupported_operation.h"
#include "visa.h"

using namespace visa;

extern "C" {

ViStatus _VI_FUNC viGpibControlREN(ViSession vi, ViUInt16) { return unsupportedOperation(vi); }

}  // extern "C"
