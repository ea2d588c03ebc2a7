// CMarvikDoc: the manager's one document. It owns the data model (panel
// records, settings, state files, plug-in lists, request queue) and the
// operations on the distribution state that the frame and the load run.
#pragma once

#include <wx/docview.h>

#include "manager/core/cancels.h"
#include "manager/core/initialload.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/statusupdates.h"

// The document's operations on the distribution state: status updates and
// cancels forward to the core. Seam: the purge and clean-up operations
// (PurgeInvalidData, DropMissingAssignments, DeleteInvalidFiles) are being
// built in manager/core; when they land their overrides here forward to
// them. Until then they do nothing.
class CMarvikDocOperations : public marvik::CDocOperations {
public:
    explicit CMarvikDocOperations(CMarvikDocModel& model) : m_status(model), m_cancels(model) {}

    void RefreshReserveStatus() override { m_status.RefreshReserveStatus(); }
    void RefreshInterruptStatus() override { m_status.RefreshInterruptStatus(); }
    void RefreshCommandStatus() override { m_status.RefreshCommandStatus(); }
    void OnReserveStatusChanged() override { m_status.OnReserveStatusChanged(); }
    void OnInterruptStatusChanged() override { m_status.OnInterruptStatusChanged(); }
    void OnCommandStatusChanged() override { m_status.OnCommandStatusChanged(); }
    void CancelAllPanelCommands() override { m_cancels.CancelAllPanelCommands(); }
    void CancelAllPanelWatches() override { m_cancels.CancelAllPanelWatches(); }

    CDistributionStatus& Status() { return m_status; }
    CDistributionCancels& Cancels() { return m_cancels; }

private:
    CDistributionStatus m_status;
    CDistributionCancels m_cancels;
};

class CMarvikDoc : public wxDocument {
public:
    CMarvikDoc();
    ~CMarvikDoc() override;

    CMarvikDocModel& Model() { return m_model; }
    marvik::CDocOperations& Operations() { return m_operations; }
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
