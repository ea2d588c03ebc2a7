// The main window's panel tree rebuilt after Panel Management (ReloadTree:
// the tables read again, the groups put in the tree control, the document
// synced, the root selected) over 1,000, 5,000 and 10,000 panels in 500
// groups, in the manager's main window built as the program builds it.
// Needs a display (run it under xvfb-run). Goal: under 1.5 s at 10,000.
// Prints milliseconds: the rebuild, and the rebuild with the chart filled by
// the root selection.
#include <wx/app.h>
#include <wx/docview.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>

#include "bench/manager-tree/tree_tables.h"
#include "bench/support/timing.h"
#include "manager/core/initialload.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/ui/mainframe.h"
#include "manager/ui/marvikdoc.h"
#include "manager/ui/marvikview.h"
#include "manager/ui/panes.h"
#include "os/fileio.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "shared/prompt.h"
#include "tests/support/testsupport.h"

namespace {

class Silent : public prompt::Prompt {
public:
    prompt::Answer Ask(const prompt::Request&) override { return prompt::Answer::Ok; }
};

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("DISPLAY")) {
        printf("no display: nothing measured (run under xvfb-run)\n");
        return 0;
    }
    testsupport::ScopedTestEnvironment env;
    const std::string data = env.DefaultDataFolder();
    const std::string etc = os::JoinPath(data, "Data/ETC");
    CreateFolderPath(etc);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        return 1;
    }
    Silent prompt;
    CMarvikProgram program;
    auto* manager = new wxDocManager;
    auto* docTemplate =
        new wxDocTemplate(manager, "Marvik", "*.marvik", "", "marvik", "CMarvikDoc", "CMarvikView",
                          CLASSINFO(CMarvikDoc), CLASSINFO(CMarvikView), wxTEMPLATE_INVISIBLE);
    auto* doc = wxDynamicCast(docTemplate->CreateDocument(wxEmptyString, wxDOC_NEW | wxDOC_SILENT),
                              CMarvikDoc);
    doc->UseProgram(program);
    CMarvikDocModel& model = doc->Model();
    model.SetDataFolder(data);
    const std::string work = os::JoinPath(data, "Marvik");
    marvik::CreateWorkFolders(work);
    model.SetWorkFolder(work);
    model.SetPrompt(&prompt);
    auto* frame = new CMainFrame(manager, doc);
    if (!frame->Create() || !docTemplate->CreateView(doc, 0)) {
        return 1;
    }
    wxTheApp->SetTopWindow(frame);
    frame->RunInitialLoad(nullptr);
    frame->RestoreWindowLayout();
    for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
    }
    CPanelTreeView* tree = frame->TreeView();
    for (int panels : {1000, 5000, 10000}) {
        treebench::WriteTables(etc, panels);
        // As after Panel Management: the chart's rows go, the tree is read
        // again; the queued selection change fills the chart.
        const double reload = benchsupport::MillisPerRound(3, [&] {
            frame->Chart()->DeleteAllRows();
            tree->ReloadTree();
        });
        const double filled = benchsupport::MillisPerRound(3, [&] {
            frame->Chart()->DeleteAllRows();
            tree->ReloadTree();
            wxTheApp->ProcessPendingEvents();
        });
        printf(
            "ReloadTree, %d panels in 500 groups: %.1f ms (%.1f ms with the chart filled, %d "
            "rows)\n",
            panels, reload, filled, frame->Chart()->GetRowCount());
    }
    frame->Close(true);
    for (int i = 0; i < 5; ++i) {
        wxTheApp->Yield(true);
    }
    wxTheApp->SetTopWindow(nullptr);
    delete manager;
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
