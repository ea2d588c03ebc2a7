// FTP transfers with one viewer PC through libcurl: fetches into a
// temporary file beside the target, then renamed; stores of data or files,
// optionally under a temporary name that is renamed once complete.
// Credentials go through curl's options, never into a URL; no verbose
// output; the error texts never hold the password. A failed transfer's
// error ends in a short fixed reason (TransferFailureReason) and libcurl's
// own text goes to the platform log. Each call logs in afresh and closes
// its connection when done.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qvxcom/internal.h"

namespace qvxcom {

// Sets the transfer library up; every transfer does it on first use.
void InitializeTransfers();

struct FtpTarget {
    std::string host;
    std::string user;
    std::string password;
    int port = 21;
};

class FtpClient {
public:
    FtpClient(FtpTarget target, const Settings& settings);

    // remotePath is relative to the login folder ("Status/Capture.jpg").
    bool Fetch(const std::string& remotePath, const std::string& localPath, int64_t maxBytes);
    // Stores into <remoteFolder>/<name>; with viaTempName the bytes go to
    // <remoteFolder>/.<name>.part first and are renamed when complete.
    bool StoreData(const std::string& remoteFolder, const std::string& name, std::string_view data,
                   bool viaTempName);
    bool StoreFile(const std::string& remoteFolder, const std::string& name,
                   const std::string& localFile, bool viaTempName);

    bool LoginRefused() const { return m_loginRefused; }
    // Why the last call failed, without the password.
    const std::string& Error() const { return m_error; }

private:
    struct Source;
    bool Store(const std::string& remoteFolder, const std::string& name, Source& source,
               bool viaTempName);
    bool CheckTarget();
    void Fail(const std::string& text);
    // A failed libcurl transfer: `failed` ("Storing x on y failed: ") with
    // the short reason as the error, with libcurl's detail to the log.
    void FailTransfer(const std::string& failed, int curlCode, const char* errorBuffer);

    FtpTarget m_target;
    Settings m_settings;
    bool m_loginRefused = false;
    std::string m_error;
};

}  // namespace qvxcom
