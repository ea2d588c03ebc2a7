// Fuzzes the manager's eight state files and its settings files (FTP.csv,
// HTTPD.csv with strata.ini, Tab.csv, AppSettings.csv, Filter.csv). The first byte of an
// input picks the file, the rest is its content. A document model with a
// record for every key the file names loads it and saves it; a second model
// loads what was saved and saves again. Besides crashes, hangs and leaks
// (the sanitizers), it stops when the second save differs from the first:
// what a save writes must load back as it was.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "manager/core/csvline.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelfilter.h"
#include "os/fileio.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

CHttpPullStandardPlugin* const kPull = reinterpret_cast<CHttpPullStandardPlugin*>(uintptr_t{16});

struct File {
    const char* name;
    bool keyed;  // one line per panel, begun by its host key
    std::function<bool(CMarvikDocModel&)> load;
    std::function<bool(CMarvikDocModel&)> save;
};

int g_startHour = 0;
int g_endHour = 24;
std::vector<CPanelFilter> g_filters;

const File kFiles[] = {
    {"Schedule.csv", false, &CMarvikDocModel::LoadScheduleCsv, &CMarvikDocModel::SaveScheduleCsv},
    {"Interrupt.csv", true, &CMarvikDocModel::LoadInterruptCsv, &CMarvikDocModel::SaveInterruptCsv},
    {"Telop.csv", true, &CMarvikDocModel::LoadTelopCsv, &CMarvikDocModel::SaveTelopCsv},
    {"Updater.csv", true, &CMarvikDocModel::LoadUpdaterCsv, &CMarvikDocModel::SaveUpdaterCsv},
    {"Watch.csv", true, &CMarvikDocModel::LoadWatchCsv, &CMarvikDocModel::SaveWatchCsv},
    {"WatchPull.csv", true, &CMarvikDocModel::LoadWatchPullCsv, &CMarvikDocModel::SaveWatchPullCsv},
    {"ControlPull.csv", true, &CMarvikDocModel::LoadControlPullCsv,
     &CMarvikDocModel::SaveControlPullCsv},
    {"GetCabPull.csv", true, &CMarvikDocModel::LoadGetCabPullCsv,
     &CMarvikDocModel::SaveGetCabPullCsv},
    {"FTP.csv", false, &CMarvikDocModel::LoadFtpCsv, &CMarvikDocModel::SaveFtpCsv},
    {"HTTPD.csv", false, &CMarvikDocModel::LoadHttpdCsv, &CMarvikDocModel::SaveHttpdCsv},
    {"Tab.csv", false, &CMarvikDocModel::LoadTabCsv, &CMarvikDocModel::SaveTabCsv},
    {"AppSettings.csv", false,
     [](CMarvikDocModel& m) { return m.LoadAppSettingsCsv(g_startHour, g_endHour); },
     [](CMarvikDocModel& m) { return m.SaveAppSettingsCsv(g_startHour, g_endHour); }},
    {"Filter.csv", false,
     [](CMarvikDocModel& m) {
         g_filters.clear();
         return m.LoadFilterCsv(g_filters);
     },
     [](CMarvikDocModel& m) { return m.SaveFilterCsv(g_filters); }},
};

// The data folder (emptied for every input) and its work folder.
std::string Data() {
    return fuzzsupport::PathOf("data");
}

std::string Work() {
    return Data() + "/Marvik";
}

// A model on the private folder with a linked pull record for each key the
// text names (every record is written to every file then).
void Prepare(CMarvikDocModel& model, const File& file, std::string_view text) {
    model.SetDataFolder(Data());
    model.SetWorkFolder(Work());
    if (!file.keyed) {
        return;
    }
    bool first = true;
    ForEachCsvLine(text, [&](std::string_view line) {
        if (first && std::string_view(file.name) == "Watch.csv") {
            first = false;  // the settings line
            return;
        }
        first = false;
        CCsvLineReader r{std::string(line)};
        const std::string key = r.Text();
        if (!model.FindPanel(key)) {
            model.AppendPanel(key);
        }
    });
}

// Links the records as a rebuild would, so that saves write them.
void Link(CMarvikDocModel& model) {
    for (const auto& p : model.Panels()) {
        p->Stale = 0;
        p->PullPlugin = kPull;
    }
}

std::string LoadAndSave(const File& file, std::string_view text) {
    const std::string path = Work() + "/" + file.name;
    fuzzsupport::WriteInput(std::string("data/Marvik/") + file.name,
                            reinterpret_cast<const uint8_t*>(text.data()), text.size());
    g_startHour = 0;
    g_endHour = 24;
    CMarvikDocModel model;
    Prepare(model, file, text);
    file.load(model);
    Link(model);
    if (!file.save(model)) {
        Die("a loaded file cannot be saved");
    }
    std::string saved;
    if (!os::ReadWholeFile(path, saved)) {
        Die("a saved file cannot be read");
    }
    return saved;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("statefiles");
    mkdir(Data().c_str(), 0700);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const File& file = kFiles[data[0] % (sizeof kFiles / sizeof kFiles[0])];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    os::RemoveFolderContents(Data(), fuzzsupport::FolderRoot());
    mkdir(Work().c_str(), 0700);
    const std::string first = LoadAndSave(file, text);
    const std::string second = LoadAndSave(file, first);
    if (second != first) {
        Die("what a save wrote does not load back as it was");
    }
    return 0;
}
