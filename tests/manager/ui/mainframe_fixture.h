// The manager's main window built as the program builds it (document
// template, document, frame, view, initial load, window layout) on a data
// folder of the test's own, with a scripted prompt. Tests put files in the
// data folder and set the model before the frame opens through the hooks.
#pragma once

#include <gtest/gtest.h>

#include <wx/docview.h>

#include <string>

#include "manager/core/initialload.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/ui/mainframe.h"
#include "manager/ui/marvikdoc.h"
#include "manager/ui/marvikview.h"
#include "os/fileio.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

class MainFrameTest : public ::testing::Test {
protected:
    // The data folder exists; nothing is loaded yet.
    virtual void PrepareData() {}
    // The model has its folders and prompt; the frame is not made yet.
    virtual void PrepareModel(CMarvikDocModel&) {}
    // The frame is open and laid out, before the first paint.
    virtual void FrameOpened() {}

    void SetUp() override {
        ResetDataFolderCacheForTest();
        data = env.DefaultDataFolder();
        CreateFolderPath(data);
        PrepareData();
        manager = new wxDocManager;
        auto* docTemplate = new wxDocTemplate(manager, "Marvik", "*.marvik", "", "marvik",
                                              "CMarvikDoc", "CMarvikView", CLASSINFO(CMarvikDoc),
                                              CLASSINFO(CMarvikView), wxTEMPLATE_INVISIBLE);
        doc = wxDynamicCast(docTemplate->CreateDocument(wxEmptyString, wxDOC_NEW | wxDOC_SILENT),
                            CMarvikDoc);
        ASSERT_NE(doc, nullptr);
        doc->UseProgram(program);
        CMarvikDocModel& model = doc->Model();
        model.SetDataFolder(data);
        work = os::JoinPath(data, "Marvik");
        marvik::CreateWorkFolders(work);
        model.SetWorkFolder(work);
        model.SetPrompt(&prompt);
        PrepareModel(model);
        frame = new CMainFrame(manager, doc);
        ASSERT_TRUE(frame->Create());
        wxTheApp->SetTopWindow(frame);
        ASSERT_TRUE(docTemplate->CreateView(doc, 0));
        frame->RunInitialLoad(nullptr);
        frame->RestoreWindowLayout();
        FrameOpened();
        guitest::Pump(300);
    }
    void TearDown() override {
        if (frame) {
            frame->Close(true);
            guitest::Pump(100);
        }
        wxTheApp->SetTopWindow(nullptr);
        delete manager;
        ResetDataFolderCacheForTest();
    }

    testsupport::ScopedTestEnvironment env;
    testsupport::ScriptedPrompt prompt;
    CMarvikProgram program;
    std::string data, work;
    wxDocManager* manager = nullptr;
    CMarvikDoc* doc = nullptr;
    CMainFrame* frame = nullptr;
};
