// CMarvikDoc: the manager's one document as the framework sees it. The
// program object (manager/core/marvikprogram.h) owns the data model, the
// request queue and the services; the document holds a reference to it
// and forwards.
#pragma once

#include <wx/docview.h>

#include "manager/core/marvikprogram.h"

class CMarvikDoc : public wxDocument {
public:
    CMarvikDoc();
    ~CMarvikDoc() override;

    // The application's program (or a test's); set before the frame is made.
    void UseProgram(CMarvikProgram& program) { m_program = &program; }
    CMarvikProgram& Program() {
        wxASSERT_MSG(m_program, "the document has no program yet");
        return *m_program;
    }
    CMarvikDocModel& Model() { return Program().Model(); }

    // The frame exists before the views; the application adds them.
    bool OnCreate(const wxString&, long) override { return true; }
    // Nothing to ask: the manager saves its files itself.
    bool OnSaveModified() override { return true; }
    bool IsModified() const override { return false; }

private:
    CMarvikProgram* m_program = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CMarvikDoc);
};
