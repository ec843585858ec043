// Stands in for a run-time library in the linkage test: it links the task support and
// exports two entry points of its own.

#include <cstring>

#include "ErrorReporter.h"
#include "LocalClock.h"

namespace {

int g_hour = 0;

bool probe_clock(std::tm& out) {
    std::memset(&out, 0, sizeof out);
    out.tm_year = 100;
    out.tm_mday = 1;
    out.tm_hour = g_hour;
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void probe_fix_clock(int hour) {
    g_hour = hour;
    set_local_time_source(&probe_clock);
}

extern "C" __attribute__((visibility("default"))) int probe_report(int code) {
    return report_error(code, "probe", 1, nullptr);
}
