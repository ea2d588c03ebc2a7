/*
 * Registers the document class with wx, so that a template can create it from its class
 * information.
 */
#include "manager/ui/marvikdoc.h"

wxIMPLEMENT_DYNAMIC_CLASS(CMarvikDoc, wxDocument);

CMarvikDoc::CMarvikDoc() = default;
CMarvikDoc::~CMarvikDoc() = default;
