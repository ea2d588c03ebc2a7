// Japanese texts of a program's windows: under a Japanese locale (the suite's
// locale test), the program's catalog "<domain>.mo" is loaded from
// "locale/ja/LC_MESSAGES" beside the program, with wx's own catalog for
// its stock texts, and the C library's message and time locales are set
// from the environment, so the toolkit's own texts (stock buttons, message
// boxes, the calendars' month and week-day names) are Japanese too. Call
// once in the app's OnInit, before any window exists. English needs
// nothing: the texts in the code are the English ones.
#pragma once

#include <string>

// True when a Japanese catalog was loaded.
bool InitProgramTranslations(const std::string& domain);
