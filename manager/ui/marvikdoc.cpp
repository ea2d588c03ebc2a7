#include "manager/ui/marvikdoc.h"

wxIMPLEMENT_DYNAMIC_CLASS(CMarvikDoc, wxDocument);

CMarvikDoc::CMarvikDoc() = default;
CMarvikDoc::~CMarvikDoc() = default;

void CMarvikDoc::UseProgram(CMarvikProgram& program) {
    m_program = &program;
    m_ownProgram.reset();
}

CMarvikProgram& CMarvikDoc::Program() {
    if (!m_program) {
        m_ownProgram = std::make_unique<CMarvikProgram>();
        m_program = m_ownProgram.get();
    }
    return *m_program;
}
