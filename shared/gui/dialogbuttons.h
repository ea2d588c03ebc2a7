// The OK and Cancel buttons of a dialog, Cancel in the program's language.
// The toolkit labels its stock Cancel from wx's own catalog, which a system
// may lack (the button then reads "Cancel" on a Japanese screen) and whose
// text carries a key mark the programs' other Cancel buttons do not; the
// label comes from the program's catalog instead. OK keeps the toolkit's.
//
//   top->Add(OkCancel(this), 0, wxEXPAND | wxALL, 10);         // a line above
//   top->Add(OkCancel(this, false), 0, wxEXPAND | wxALL, 8);   // no line
#pragma once

class wxDialog;
class wxSizer;

// The buttons' row for the dialog's sizer; `separated` puts a line above
// it (CreateSeparatedButtonSizer), else none (CreateStdDialogButtonSizer).
wxSizer* OkCancel(wxDialog* dialog, bool separated = true);
