/*
 * Keeps one error text per thread, reads the suite's settings and fills fixed-size text fields.
 * LoadSettings begins with the defaults of Settings and overwrites them only once the data folder
 * and the settings file are both found. QVXCOM_GetErrorMessage hands out the text that
 * SetLastError stored on the same thread.
 */
#include <algorithm>
#include <cstring>

#include "os/fileio.h"
#include "os/profile.h"
#include "os/text.h"
#include "qvxcom/internal.h"
#include "qvxcom/qvxcom.h"
#include "shared/datafolder.h"

namespace qvxcom {

namespace {

thread_local std::string t_lastError;

int Clamp(int value, int low, int high) {
    return std::min(std::max(value, low), high);
}

}  // namespace

void SetLastError(const std::string& text) {
    t_lastError = text;
}

void ClearLastError() {
    t_lastError.clear();
}

const std::string& LastError() {
    return t_lastError;
}

Settings LoadSettings() {
    Settings s;
    std::string folder;
    if (!GetDataFolder(folder, os::MAX_PATH_LONG, false)) {
        return s;
    }
    const std::string ini = os::JoinPath(folder, kSettingsFileName);
    if (!os::IsRegularFile(ini)) {
        return s;
    }
    s.echoByTcp = os::EqualsNoCaseAscii(os::GetProfileString("Echo", "Method", "icmp", ini), "tcp");
    // Out-of-range numbers are pulled to the nearest limit, not rejected: port 0 becomes 1 and
    // 70000 becomes 65535.
    s.echoPort = Clamp(os::GetProfileInt("Echo", "Port", s.echoPort, ini), 1, 65535);
    s.wakeTarget = os::GetProfileString("PowerOn", "Target", s.wakeTarget, ini);
    s.wakePort = Clamp(os::GetProfileInt("PowerOn", "Port", s.wakePort, ini), 1, 65535);
    s.explicitTls = os::GetProfileInt("FTP", "ExplicitTLS", 0, ini) != 0;
    s.connectTimeout =
        Clamp(os::GetProfileInt("FTP", "ConnectTimeout", s.connectTimeout, ini), 1, 600);
    s.responseTimeout =
        Clamp(os::GetProfileInt("FTP", "ResponseTimeout", s.responseTimeout, ini), 1, 3600);
    s.fetchTimeout = Clamp(os::GetProfileInt("FTP", "FetchTimeout", s.fetchTimeout, ini), 1, 3600);
    s.maxStatusBytes =
        std::max(1, os::GetProfileInt("FTP", "MaxStatusBytes", int(s.maxStatusBytes), ini));
    s.maxCaptureBytes =
        std::max(1, os::GetProfileInt("FTP", "MaxCaptureBytes", int(s.maxCaptureBytes), ini));
    return s;
}

}  // namespace qvxcom

void QVXCOM_SetTextField(char* field, size_t size, const char* text) {
    if (!field || size == 0) {
        return;
    }
    const std::string_view value = text ? std::string_view(text) : std::string_view();
    const size_t length = os::Utf8CutLength(value, size - 1);
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
    if (length > 0) {
        std::memcpy(field, value.data(), length);
    }
    field[length] = '\0';
}

// The pointer leads into the calling thread's own text: copy it before that thread sets or clears
// the error again, or ends.
const char* QVXCOM_GetErrorMessage() {
    return qvxcom::LastError().c_str();
}
