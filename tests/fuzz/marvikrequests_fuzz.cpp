// The manager's reading of other programs' copy-data requests: any bytes
// are taken, queued and carried out against a target that checks that
// every report path it is handed passed the export-folder policy and that
// the queues stay bounded.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "manager/core/requests.h"
#include "tests/fuzz/fuzzsupport.h"

using namespace requests;

namespace {

// The only folder exports are allowed into: the fuzzer's private one.
const std::string& ExportFolder() {
    return fuzzsupport::Folder();
}

class CheckingTarget : public CRequestTarget {
public:
    explicit CheckingTarget(const CExportPathPolicy& policy) : m_policy(policy) {}
    void Check(const std::string& path) {
        if (!m_policy.Check(path).empty()) {
            std::fprintf(stderr, "a refused path reached a writer: %s\n", path.c_str());
            abort();
        }
    }
    void ExportStatusXml(ReportKind, const std::string& path) override { Check(path); }
    void ExportStatusHtml(ReportKind, const std::string& path) override { Check(path); }
    void WritePanelAlertSummary(const std::string& path) override { Check(path); }
    void PressMainViewButton(int id) override {
        if (id != ID_WATCH_AUTO_START && id != ID_WATCH_AUTO_STOP) {
            abort();
        }
    }
    bool SendToPlugin(const std::string& id, const std::string& text) override {
        if (id.empty() || text.size() > kMaxPluginTextBytes) {
            abort();
        }
        return false;
    }
    bool RereadNextAccessTime(const std::string&) override { return false; }
    void ViewerAddressesDone() override {}
    void RefreshAll() override {}
    void Log(const std::string& line) override {
        if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) {
            abort();
        }
    }

private:
    const CExportPathPolicy& m_policy;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("marvikrequests");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CExportPathPolicy policy;
    policy.AddAllowedFolder(ExportFolder());
    CheckingTarget target(policy);
    CRequestRouter router(target, policy);
    // The input is several requests separated by line feeds, with the
    // export folder's name standing in for "@".
    std::string_view input(reinterpret_cast<const char*>(data), size);
    int posted[4] = {0, 0, 0, 0};
    int count = 0;
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        std::string text;
        for (char c : input.substr(start, end - start)) {
            text += c == '@' ? ExportFolder() : std::string(1, c);
        }
        if (int command = router.Receive(text)) {
            if (count < 4) {
                posted[count++] = command;
            } else {
                router.RunCommand(command);
            }
        }
        if (router.QueuedCount() > 3 * kMaxQueuedTexts) {
            abort();
        }
        start = end + 1;
    }
    for (int i = 0; i < count; ++i) {
        router.RunCommand(posted[i]);
    }
    return 0;
}
