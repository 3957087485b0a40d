// viFindRsrc and viFindNext: the configured instruments, and the VXI-11 instruments that answer a
// broadcast when that is asked for, whose names match an expression.
#include <cstdio>
#include <string>
#include <vector>

#include "api_call.h"
#include "find_expression.h"
#include "known_resources.h"
#include "session_table.h"
#include "visa.h"
#include "vxi11_discovery.h"

using namespace visa;

extern "C" {

ViStatus _VI_FUNC viFindRsrc(ViSession rm, ViConstString expr, ViPFindList list, ViPUInt32 retCnt, ViChar desc[]) {
  return apiCall(
      "viFindRsrc",
      [&]() -> ViStatus {
        if (list) *list = VI_NULL;
        if (retCnt) *retCnt = 0;
        {
          // The hold lasts for this block alone, so the manager is checked but not kept held while
          // the broadcast below waits for answers.
          SessionHold hold(rm);
          if (hold.get() == nullptr || hold.get()->kind != SessionKind::Manager) return VI_ERROR_INV_OBJECT;
        }
        if (expr == nullptr) return VI_ERROR_INV_EXPR;
        std::optional<FindExpression> pattern = FindExpression::compile(expr);
        if (!pattern) return VI_ERROR_INV_EXPR;

        std::vector<std::string> candidates;
        for (const KnownResource& r : knownResources()) candidates.push_back(r.name);
        for (std::string& n : discoverVxi11(broadcastWaitMs())) candidates.push_back(std::move(n));
        std::vector<std::string> names;
        for (const std::string& c : candidates) {
          // An instrument that is both configured and answering the broadcast is listed once, at
          // its configured place. Names are compared as exact strings.
          bool listed = false;
          for (const std::string& n : names) listed = listed || n == c;
          if (!listed && pattern->matches(c)) names.push_back(c);
        }
        if (names.empty()) return VI_ERROR_RSRC_NFOUND;
        // The total includes the name that goes into desc: three matches give 3, with two left for
        // viFindNext.
        if (retCnt) *retCnt = static_cast<ViUInt32>(names.size());
        if (desc) std::snprintf(desc, VI_FIND_BUFLEN, "%s", names.front().c_str());
        if (list == nullptr) return VI_SUCCESS;
        Session* s = allocateSession(SessionKind::FindList, rm);
        if (s == nullptr) return VI_ERROR_ALLOC;
        // For matches A, B, C this stores C, B, so that viFindNext pops B and then C from the
        // back. A single match stores nothing, and the caller still gets a list handle.
        s->found.assign(names.rbegin(), names.rend() - 1);  // the rest, the next one last
        *list = s->handle;
        release(*s);
        return VI_SUCCESS;
      },
      rm, expr, list, retCnt, desc);
}

ViStatus _VI_FUNC viFindNext(ViFindList list, ViChar desc[]) {
  return apiCall(
      "viFindNext",
      [&]() -> ViStatus {
        SessionHold hold(list);
        Session* s = hold.get();
        if (s == nullptr || s->kind != SessionKind::FindList) return VI_ERROR_INV_OBJECT;
        // A list that has run out keeps its handle and gives this same answer on further calls.
        if (s->found.empty()) return VI_ERROR_RSRC_NFOUND;
        // The copy comes before pop_back, which destroys the string.
        if (desc) std::snprintf(desc, VI_FIND_BUFLEN, "%s", s->found.back().c_str());
        s->found.pop_back();
        return VI_SUCCESS;
      },
      list, desc);
}

}  // extern "C"
