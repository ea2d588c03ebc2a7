// CMarvikDoc: the manager's one document. It owns the data model (panel
// records, settings, state files, plug-in lists, request queue) and the
// operations on the distribution state that the frame and the load run.
#pragma once

#include <wx/docview.h>

#include "manager/core/cancels.h"
#include "manager/core/initialload.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/panelcommands.h"
#include "manager/core/purge.h"
#include "manager/core/statusupdates.h"
#include "manager/core/viewerfiles.h"

// The document's operations on the distribution state: status updates,
// cancels, the commands to viewer PCs, the files they bring back and the
// purge of what nothing refers to any more, each forwarded to the core.
// The viewer-file readers are handed to the status road at construction.
class CMarvikDocOperations : public marvik::CDocOperations {
public:
    explicit CMarvikDocOperations(CMarvikDocModel& model)
        : m_status(model),
          m_cancels(model),
          m_commands(model, m_status),
          m_viewerFiles(model),
          m_purge(model) {
        m_viewerFiles.Attach(m_status);
    }

    void RefreshReserveStatus() override { m_status.RefreshReserveStatus(); }
    void RefreshInterruptStatus() override { m_status.RefreshInterruptStatus(); }
    void RefreshCommandStatus() override { m_status.RefreshCommandStatus(); }
    void OnReserveStatusChanged() override { m_status.OnReserveStatusChanged(); }
    void OnInterruptStatusChanged() override { m_status.OnInterruptStatusChanged(); }
    void OnCommandStatusChanged() override { m_status.OnCommandStatusChanged(); }
    void CancelAllPanelCommands() override { m_cancels.CancelAllPanelCommands(); }
    void CancelAllPanelWatches() override { m_cancels.CancelAllPanelWatches(); }
    void PurgeInvalidData() override { m_purge.PurgeInvalidData(); }
    void DeleteInvalidFiles() override { m_purge.DeleteInvalidFiles(); }
    void DropMissingAssignments() override { m_purge.DropMissingAssignments(); }

    CDistributionStatus& Status() { return m_status; }
    CDistributionCancels& Cancels() { return m_cancels; }
    CPanelCommands& Commands() { return m_commands; }
    CViewerFiles& ViewerFiles() { return m_viewerFiles; }
    marvik::CPurge& Purge() { return m_purge; }

private:
    CDistributionStatus m_status;
    CDistributionCancels m_cancels;
    CPanelCommands m_commands;
    CViewerFiles m_viewerFiles;
    marvik::CPurge m_purge;
};

class CMarvikDoc : public wxDocument {
public:
    CMarvikDoc();
    ~CMarvikDoc() override;

    CMarvikDocModel& Model() { return m_model; }
    CMarvikDocOperations& Operations() { return m_operations; }
    CDistributionCancels& Cancels() { return m_operations.Cancels(); }

    // Whether the start-up load read the state files; closing saves them
    // only then, so a start that ended early leaves every file as it was.
    bool StateLoaded() const { return m_stateLoaded; }
    void SetStateLoaded(bool loaded) { m_stateLoaded = loaded; }

    // The frame exists before the views; the application adds them.
    bool OnCreate(const wxString&, long) override { return true; }
    // Nothing to ask: the manager saves its files itself.
    bool OnSaveModified() override { return true; }
    bool IsModified() const override { return false; }

private:
    CMarvikDocModel m_model;
    CMarvikDocOperations m_operations{m_model};
    bool m_stateLoaded = false;

    wxDECLARE_DYNAMIC_CLASS(CMarvikDoc);
};
