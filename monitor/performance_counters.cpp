#include "monitor/system_info.h"
#include "platform/perf_data.h"

namespace lumeroth {

modSystemInfo::modSystemInfo(modNoritakeVFD& vfd, PerfData& perf, Clock& clock, LevelIconTray& tray)
    : vfd_(vfd), perf_(perf), clock_(clock), tray_(tray) {}

// No status is looked at: a query or counter that could not be made leaves its handle as the
// platform left it (0 when nothing was written), and the ticks sample with it all the same.
void modSystemInfo::OpenCounters() {
  perf_.PdhVbOpenQuery(hQuery);
  perf_.PdhVbAddCounter(hQuery, kCPUCounterPath, hCPUCounter);
  perf_.PdhVbAddCounter(hQuery, kMemCounterPath, hMemCounter);
  bCountersOpen = true;
}

void modSystemInfo::CloseCounters() {
  perf_.PdhRemoveCounter(hCPUCounter);
  perf_.PdhRemoveCounter(hMemCounter);
  perf_.PdhCloseQuery(hQuery);
  // A tick that still arrives (from a message box's loop during shutdown) must not sample
  // released handles.
  bCountersOpen = false;
}

}  // namespace lumeroth
