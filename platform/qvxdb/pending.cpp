// Package building, unpacking, program import and the XML descriptions are
// not in place yet: each call fails with a clear reason.
#include "qvxdb/internal.h"

using namespace qvxdb;

namespace {
int NotYet(const char* what) {
    Fail(std::string(what) + " is not available in this build.");
    return 0;
}
int g_force = 0;
}  // namespace

int QVXDB_ImportProgram(const char*, const char*, int) {
    return NotYet("Program import");
}
int QVXDB_BuildSchedulePackage(void*, int, int, int, int, const char*, const char*, const char*,
                               const char*, const char*, int, QVXDB_ARCHIVE_HOOK) {
    NotYet("Package building");
    return QVXDB_BUILD_FAILED;
}
int QVXDB_BuildSchedulePackageEx(void*, int, int, int, int, const char*, const char*, const char*,
                                 const char*, const char*, int) {
    NotYet("Package building");
    return QVXDB_BUILD_FAILED;
}
int QVXDB_BuildInterruptPackage(void*, int, int, int, const char*, const char*, const char*,
                                const char*, int) {
    NotYet("Package building");
    return QVXDB_BUILD_FAILED;
}
QVXDB_HANDLE QVXDB_OpenInterruptList(const char*) {
    return NotYet("The interrupt list");
}
int QVXDB_AddInterruptItem(QVXDB_HANDLE, int, const QVXDB_INTERRUPT_ITEM*) {
    return NotYet("The interrupt list");
}
int QVXDB_GetInterruptItemCount(QVXDB_HANDLE) {
    return -1;
}
int QVXDB_GetInterruptItem(QVXDB_HANDLE, int, QVXDB_INTERRUPT_ITEM*) {
    return NotYet("The interrupt list");
}
int QVXDB_SaveInterruptList(QVXDB_HANDLE, const char*) {
    return NotYet("The interrupt list");
}
int QVXDB_CloseInterruptList(QVXDB_HANDLE) {
    return NotYet("The interrupt list");
}
int QVXDB_IsNewArchiveFormat(const char*) {
    return 0;
}
void QVXDB_SetForceNewArchiveFormat(int force) {
    g_force = force;
}
int QVXDB_GetForceNewArchiveFormat() {
    return g_force;
}
int QVXDB_ExtractArchive(const char*, const char*, int, QVXDB_ARCHIVE_HOOK) {
    return NotYet("Unpacking");
}
int QVXDB_ExtractPackage(const char*, const char*, int) {
    return NotYet("Unpacking");
}
int QVXDB_ExportScheduleXml(const char*, const char*, const char*, int, int, const char*) {
    return NotYet("The XML export");
}
int QVXDB_ExportTimetableXml(const char*, const char*, int, int, const char*) {
    return NotYet("The XML export");
}
int QVXDB_ExportProgramXml(const char*, const char*) {
    return NotYet("The XML export");
}
