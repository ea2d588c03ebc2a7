// Modal dialogs shown where their code put them, whole, from the first one
// of a run. The toolkit (GTK under X11) learns how large a window manager's
// frame around a dialog is only when it has shown one: until then it holds
// back a dialog sized by its outer size (Fit, SetSize) until the window
// manager tells the frame, and the window manager then places it itself
// (the screen's top-left corner), its client area short by the title bar.
// A dialog given its client size is shown at once: the hook gives each one
// its own while the toolkit knows no frame, so the first dialog opens where
// it was centred, as if it had no frame (half a title bar low), and whole.
// InitWindowProgram registers this for every program with windows.
//
//   ShowDialogsInPlace();   // once, before the first dialog
//   CMyDialog dialog(frame);
//   dialog.Fit();
//   dialog.CentreOnParent();
//   dialog.ShowModal();     // centred on the frame, whole
#pragma once

// Registers the hook over all modal dialogs; later calls do nothing.
void ShowDialogsInPlace();
