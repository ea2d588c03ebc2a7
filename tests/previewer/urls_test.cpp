/*
 * Checks how the addresses of the two server pages are put together. Each table case writes its
 * own HTTPSetup.ini or none, reads it with the download file's port as the fallback, and builds
 * both addresses from the same data. A page's own URL comes first, then the setup's server, then
 * the host in the file. An empty expected address means that none may be built.
 */
#include "previewer/core/urls.h"

#include <gtest/gtest.h>

#include "tests/support/testsupport.h"

namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

DownloadInfo Info() {
    DownloadInfo info;
    info.host = "panel-host";
    info.port = 8080;
    info.tenantId = "T1";
    info.panelId = "P7";
    info.sessionId = "S123";
    return info;
}

const std::string kQuery = "?tenant_id=T1&panel_id=P7&auth_session_id=S123";
const std::string kInfoPage = "/webapp/Lumelle/Uploader/checkpreview.ejs";
const std::string kSchedulePage = "/webapp/Lumelle/Uploader/peekeriew.ejs";

TEST(DownloadUrls, ComeFromTheInfoUrlsTheServerSetupOrTheFile) {
    struct Case {
        const char* name;
        const char* setup;  // HTTPSetup.ini, or null for none
        const char* infoUrl;
        std::string previewInfo;
        std::string schedule;
    };
    // With Protocol=2 the address starts with https, with 1 or no Protocol line with http. The
    // root "/sign//" loses its trailing slashes, so that the page path, which begins with one,
    // follows "/sign" directly.
    const Case cases[] = {
        {"the file's host and port", nullptr, "", "http://panel-host:8080" + kInfoPage + kQuery,
         "http://panel-host:8080" + kSchedulePage + kQuery},
        {"https, a port and a root with trailing slashes",
         "[Server]\r\nServer=web.example\r\nPort=8443\r\nProtocol=2\r\nServerRootDir=/sign//\r\n",
         "", "https://web.example:8443/sign" + kInfoPage + kQuery,
         "https://web.example:8443/sign" + kSchedulePage + kQuery},
        {"the setup without a port takes the file's",
         "[Server]\r\nServer=web.example\r\nProtocol=1\r\n", "",
         "http://web.example:8080" + kInfoPage + kQuery,
         "http://web.example:8080" + kSchedulePage + kQuery},
        {"an empty Server means no setup", "[Server]\r\nServer=\r\nProtocol=2\r\n", "",
         "http://panel-host:8080" + kInfoPage + kQuery,
         "http://panel-host:8080" + kSchedulePage + kQuery},
        {"InfoURL wins for the preview information only",
         "[Server]\r\nServer=web.example\r\nPort=81\r\n", "https://cdn.example/info.ejs",
         "https://cdn.example/info.ejs" + kQuery, "http://web.example:81" + kSchedulePage + kQuery},
        {"a setup host that would change the URL", "[Server]\r\nServer=evil.example/x?\r\n", "", "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string ini = folder / "HTTPSetup.ini";
        // A null setup leaves no file at all, which is a different case from a file whose Server
        // is empty, though both must lead to the file's host.
        if (c.setup) {
            WriteFile(ini, c.setup);
        }
        DownloadInfo info = Info();
        info.infoUrl = c.infoUrl;
        ServerSetup setup = ReadServerSetup(ini, info.port);
        EXPECT_EQ(BuildDownloadUrl(info, setup, PeekerPage::kPreviewInfo), c.previewInfo);
        EXPECT_EQ(BuildDownloadUrl(info, setup, PeekerPage::kSchedule), c.schedule);
    }
}

TEST(DownloadUrls, QueryValuesCannotAddParametersOrCutTheUrl) {
    DownloadInfo info = Info();
    // Unescaped, this value would add a second panel_id. Its "&" and "=" must become %26 and %3D,
    // and the "#" below %23, or the rest would be cut off as a fragment.
    info.tenantId = "T1&panel_id=other";
    info.panelId = "P 7#frag";
    // The last character is three bytes in UTF-8, and each is escaped on its own: %E6%9D%B1.
    info.sessionId = "s/?%=東";
    info.scheduleUrl = "http://web.example/s.ejs";
    EXPECT_EQ(BuildDownloadUrl(info, ServerSetup(), PeekerPage::kSchedule),
              "http://web.example/s.ejs?tenant_id=T1%26panel_id%3Dother&panel_id=P%207%23frag"
              "&auth_session_id=s%2F%3F%25%3D%E6%9D%B1");
}

}  // namespace
