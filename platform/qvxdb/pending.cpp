// The XML descriptions are not in place yet: each call fails with a clear
// reason.
#include "qvxdb/internal.h"

using namespace qvxdb;

namespace {
int NotYet(const char* what) {
    Fail(std::string(what) + " is not available in this build.");
    return 0;
}
}  // namespace

int QVXDB_ExportScheduleXml(const char*, const char*, const char*, int, int, const char*) {
    return NotYet("The XML export");
}
int QVXDB_ExportTimetableXml(const char*, const char*, int, int, const char*) {
    return NotYet("The XML export");
}
int QVXDB_ExportProgramXml(const char*, const char*) {
    return NotYet("The XML export");
}
