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
//
// A main window opened where it was left meets the same hold-back, and the
// window manager then puts it where it likes (the screen's corners).
// ShowInPlace takes the same step for one window before it is shown: given
// its client size it is shown at once where it was put; once the window
// manager has framed it, the frame's size, which the toolkit then adds
// around the client area, is taken off again, so the whole window, frame
// included, has the rectangle it was given.
//
//   frame->SetSize(stored);   // the outer rectangle the window was left at
//   ShowInPlace(frame);       // once it has its bars, before its first show
//   frame->Show();
#pragma once

class wxTopLevelWindow;

// Its present client size set anew: the toolkit notes a window's client size
// only at a change of size (none for a window never sized since its
// creation), and until then shows it where a window manager likes, and
// reports its size only once the event loop has run. Called before the
// window's first show.
void TakeInClientSize(wxTopLevelWindow* window);

// Registers the hook over all modal dialogs; later calls do nothing.
void ShowDialogsInPlace();

// The window's first show puts it at its present outer rectangle. A window
// the operator or the program maximises, minimises or sizes first keeps
// what it got.
void ShowInPlace(wxTopLevelWindow* window);
