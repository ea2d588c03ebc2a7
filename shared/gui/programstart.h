// The first step of every window program's OnInit: wx's own log messages and
// failed wx assertions go to stderr with the program's name, never to a box
// that nobody may be there to close (the programs run unattended), modal
// dialogs are shown where their code puts them from the first one of the run
// (ShowDialogsInPlace), and the program's Japanese catalog is loaded
// (InitProgramTranslations).
//
//   bool CTemporaApp::OnInit() {
//       InitWindowProgram("Tempora");   // the name is the catalog's domain
//       ...
#pragma once

#include <string>

// True when a Japanese catalog was loaded.
bool InitWindowProgram(const std::string& name);

// For a program that shows web pages: call first in main(), while the process
// has one thread (the environment is changed). WebKitGTK's DMA-BUF renderer,
// where it gets no GPU buffers (software GL, a virtual or remote display),
// repaints a part of a view that a dialog, a menu or another window uncovered
// into the rectangle mirrored top to bottom, so the part stays grey until the
// whole page is painted again; its other renderer repaints any part. WebKit
// takes the choice once, when the process makes its first web view, and
// programs it starts inherit it. A choice the user made is kept.
void ChooseWebViewRenderer();
