// Fuzzes the previewer's readers of outside files with whole file contents:
// the download-information file (and the URLs built from it), DlInfo.xml's
// cache ID, a cabinet's stated size, the model table QVM.dat, and the
// settings files HTTPSetup.ini and Peeker.ini. Besides crashes, hangs and
// leaks (the sanitizers), it stops when a complete file yields a host or
// port that is refused elsewhere, when a built URL's query could be cut or
// extended, or when a cache ID is empty, too long or spans lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "previewer/core/cache.h"
#include "previewer/core/downloadinfo.h"
#include "previewer/core/monitor.h"
#include "previewer/core/urls.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

void CheckQuery(const std::string& url) {
    std::string query = url.substr(url.rfind("?tenant_id=") + 1);
    size_t amps = 0;
    for (char c : query) {
        amps += c == '&';
        if (c == '#' || c == ' ' || c == '?' || c == '\r' || c == '\n') {
            Die("a query value was not encoded");
        }
    }
    if (amps != 2) {
        Die("a query value added a parameter");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("peeker");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::WriteInput("input", data, size);

    DownloadInfo info;
    if (ReadDownloadInfo(path, info)) {
        if (!IsUsableHost(info.host) || info.port < 1 || info.port > 65535) {
            Die("a complete file has an unusable host or port");
        }
        info.infoUrl.clear();
        std::string url = BuildDownloadUrl(info, ServerSetup(), PeekerPage::kPreviewInfo);
        if (url.rfind("http://" + info.host + ":", 0) != 0) {
            Die("the URL does not start with the file's host");
        }
        CheckQuery(url);
    }
    ServerSetup setup = ReadServerSetup(path, 80);
    if (setup.use) {
        // A base URL of the download information is taken as it is (the
        // download refuses any scheme but http and https), so only the URL
        // built from the setup is checked here.
        DownloadInfo fromSetup = info;
        fromSetup.infoUrl.clear();
        fromSetup.scheduleUrl.clear();
        std::string url = BuildDownloadUrl(fromSetup, setup, PeekerPage::kSchedule);
        if (!url.empty() && url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
            Die("a configured URL is neither http nor https");
        }
    }

    std::string id;
    if (ReadCacheID(path, id)) {
        if (id.empty() || id.size() > kCachePathLimit - 1 ||
            id.find_first_of("\r\n") != std::string::npos) {
            Die("an unusable cache ID was accepted");
        }
    }
    CabinetSizeMatches(path, size);

    CModelTable table;
    MultiMonitorSettings settings = LoadMultiMonitorSettings(path, path, table);
    if (settings.horizontal < 1 || settings.horizontal > 5 || settings.vertical < 1 ||
        settings.vertical > 5) {
        Die("a monitor count outside 1..5 was accepted");
    }
    return 0;
}
