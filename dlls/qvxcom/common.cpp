/*
 * Keeps the last error text, loads the settings and copies text into fixed-size fields. The error
 * is one string per thread, so a thread reads only the error it set itself. LoadSettings starts
 * from the defaults in Settings and returns them unchanged when there is no data folder or
 * settings file.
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
    // Read once per call: a watch run makes several calls per panel.
    const os::Profile profile(ini);
    s.echoByTcp = os::EqualsNoCaseAscii(profile.GetString("Echo", "Method", "icmp"), "tcp");
    // Out-of-range numbers move to the nearest limit: port 70000 becomes 65535 and 0 becomes 1.
    s.echoPort = std::clamp(profile.GetInt("Echo", "Port", s.echoPort), 1, 65535);
    s.wakeTarget = profile.GetString("PowerOn", "Target", s.wakeTarget);
    s.wakePort = std::clamp(profile.GetInt("PowerOn", "Port", s.wakePort), 1, 65535);
    s.explicitTls = profile.GetInt("FTP", "ExplicitTLS", 0) != 0;
    s.connectTimeout =
        std::clamp(profile.GetInt("FTP", "ConnectTimeout", s.connectTimeout), 1, 600);
    s.responseTimeout =
        std::clamp(profile.GetInt("FTP", "ResponseTimeout", s.responseTimeout), 1, 3600);
    s.fetchTimeout = std::clamp(profile.GetInt("FTP", "FetchTimeout", s.fetchTimeout), 1, 3600);
    s.maxStatusBytes = std::max(1, profile.GetInt("FTP", "MaxStatusBytes", int(s.maxStatusBytes)));
    s.maxCaptureBytes =
        std::max(1, profile.GetInt("FTP", "MaxCaptureBytes", int(s.maxCaptureBytes)));
    return s;
}

}  // namespace qvxcom

void QVXCOM_SetTextField(char* field, size_t size, const char* text) {
    if (!field || size == 0) {
        return;
    }
    const std::string_view value = text ? std::string_view(text) : std::string_view();
    // One byte is kept back for the final NUL. A null text has a null data pointer, hence the
    // length test before memcpy.
    const size_t length = os::Utf8CutLength(value, size - 1);
    if (length > 0) {
        std::memcpy(field, value.data(), length);
    }
    field[length] = '\0';
}

// The pointer is into this thread's string; it holds until the thread sets or clears its error or
// ends.
const char* QVXCOM_GetErrorMessage() {
    return qvxcom::LastError().c_str();
}
