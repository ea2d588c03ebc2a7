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
