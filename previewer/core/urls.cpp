/*
 * Turns the download information and the optional server settings into a page's URL, and a failed
 * download into text for the user. ReadServerSetup's result feeds BuildDownloadUrl, which picks
 * one base and appends the same encoded query whichever base wins. An empty URL stands for a
 * refused host, and DescribeDownloadFailure accepts it as input. URLs in failure texts pass
 * through ShownUrl, which drops the query and with it the session ID.
 */
#include "previewer/core/urls.h"

#include "os/fileio.h"
#include "os/profile.h"
#include "os/text.h"
#include "qvxhttpclient/qvxhttpclient.h"

namespace {

constexpr size_t kSetupTextLimit = 259;
constexpr char kPageFolder[] = "/webapp/Lumelle/Uploader/";

const char* PageName(PeekerPage page) {
    return page == PeekerPage::kPreviewInfo ? "checkpreview.ejs" : "peekeriew.ejs";
}

std::string Cut(std::string text, size_t limit) {
    text.resize(os::Utf8CutLength(text, limit));
    return text;
}

std::string Query(const DownloadInfo& info) {
    return "?tenant_id=" + PercentEncode(info.tenantId) +
           "&panel_id=" + PercentEncode(info.panelId) +
           "&auth_session_id=" + PercentEncode(info.sessionId);
}

}  // namespace

ServerSetup ReadServerSetup(const std::string& iniPath, int defaultPort) {
    ServerSetup setup;
    // Without the file the defaults stand: use is false and port is 0, not defaultPort, so a
    // caller must look at use before the other fields.
    if (!os::IsRegularFile(iniPath)) {
        return setup;
    }
    const os::Profile ini(iniPath);
    setup.host = Cut(ini.GetString("Server", "Server", ""), kSetupTextLimit);
    if (setup.host.empty()) {
        return setup;
    }
    setup.use = true;
    setup.port = ini.GetInt("Server", "Port", defaultPort);
    setup.protocol = ini.GetInt("Server", "Protocol", 0);
    setup.rootDir = Cut(ini.GetString("Server", "ServerRootDir", ""), kSetupTextLimit);
    // The page path appended later starts with '/', so "/app//" becomes "/app" and "/" becomes
    // empty; otherwise the URL would hold a doubled slash.
    while (!setup.rootDir.empty() && setup.rootDir.back() == '/') {
        setup.rootDir.pop_back();
    }
    return setup;
}

std::string PercentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: as a negative char, a byte above 0x7F would index kHex out of
    // bounds. The UTF-8 bytes C3 A9 become "%C3%A9" and a blank becomes "%20".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string BuildDownloadUrl(const DownloadInfo& info, const ServerSetup& setup, PeekerPage page) {
    const std::string& base = page == PeekerPage::kPreviewInfo ? info.infoUrl : info.scheduleUrl;
    // An address from the download information wins over the setup and already names its page, so
    // neither port nor page path is added.
    if (!base.empty()) {
        return base + Query(info);
    }
    std::string path = std::string(kPageFolder) + PageName(page) + Query(info);
    if (setup.use) {
        // A refused configured host ends the attempt; there is no fallback to info.host.
        if (!IsUsableHost(setup.host)) {
            return std::string();
        }
        const char* scheme = setup.protocol == 2 ? "https://" : "http://";
        return scheme + setup.host + ":" + std::to_string(setup.port) + setup.rootDir + path;
    }
    if (!IsUsableHost(info.host)) {
        return std::string();
    }
    return "http://" + info.host + ":" + std::to_string(info.port) + path;
}

std::string ShownUrl(const std::string& url) {
    // Without a '?' find gives npos, and substr then returns the whole URL.
    return url.substr(0, url.find('?'));
}

DownloadFailure DescribeDownloadFailure(int result, long httpStatus, const std::string& url,
                                        const std::string& localPath) {
    // The URL is empty when the host was refused; the dash keeps the message's argument from being
    // blank.
    const std::string shown = url.empty() ? std::string("-") : ShownUrl(url);
    switch (result) {
        case QVXHTTP_E_URL:
            return {"The server's address is not usable: %s", {shown}};
        case QVXHTTP_E_CONNECT:
            return {"The server could not be reached: %s", {shown}};
        case QVXHTTP_E_TIMEOUT:
            return {"The server did not answer in time: %s", {shown}};
        case QVXHTTP_E_TLS:
            return {"The server's certificate could not be verified: %s", {shown}};
        case QVXHTTP_E_STATUS:
            // The arguments fill the %s marks in order, so the status has to come before the URL.
            return {"The server answered with HTTP status %s: %s",
                    {std::to_string(httpStatus), shown}};
        case QVXHTTP_E_TOO_LARGE:
            return {"The server's answer is larger than allowed: %s", {shown}};
        case QVXHTTP_E_TRANSFER:
            return {"The connection to the server broke off: %s", {shown}};
        case QVXHTTP_E_FILE:
            return {"The downloaded file could not be written: %s", {localPath}};
        case QVXHTTP_E_REDIRECT:
            return {"The server redirected to an address that is refused: %s", {shown}};
        default:
            return {"The download failed (error %s): %s", {std::to_string(result), shown}};
    }
}
