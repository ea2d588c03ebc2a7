// A close of the console (Ctrl-C, SIGTERM, the terminal or the session going
// away) that came while a command works would leave its files half-moved,
// such as a tenant whose databases were removed and not yet rebuilt. While
// a command works, SIGINT, SIGTERM and SIGHUP therefore wait, and act as
// they would have (the program ends) once the command has done, after its
// output is flushed. While the console waits for a line, at its prompt or at
// a command's question, nothing is half-done and they act at once.
//
//   {
//       console::DeferCloseSignals works(c.out);
//       RunCommandLine(c, line);
//   }
//   // inside a command, around reading an answer:
//   console::AllowCloseSignals waiting(c.out);
#pragma once

#include <signal.h>

#include <cstdio>

namespace console {

class DeferCloseSignals {
public:
    explicit DeferCloseSignals(FILE* out);
    ~DeferCloseSignals();
    DeferCloseSignals(const DeferCloseSignals&) = delete;
    DeferCloseSignals& operator=(const DeferCloseSignals&) = delete;

private:
    FILE* m_out;
    sigset_t m_before;
};

class AllowCloseSignals {
public:
    explicit AllowCloseSignals(FILE* out);
    ~AllowCloseSignals();
    AllowCloseSignals(const AllowCloseSignals&) = delete;
    AllowCloseSignals& operator=(const AllowCloseSignals&) = delete;

private:
    sigset_t m_before;
};

}  // namespace console
