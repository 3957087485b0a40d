#pragma once
#include "visa.h"

namespace visa {

// What a function answers that no LAN resource can do: VI_ERROR_NSUP_OPER for a live handle of
// any kind, VI_ERROR_INV_OBJECT for a handle that names nothing.
ViStatus unsupportedOperation(ViSession vi);

}  // namespace visa
