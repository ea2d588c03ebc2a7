// A host program folder holding the recording fake as zunaArchive and
// zunaSkedda, with the recorder's log and exit code set for the scope.
#pragma once

#include <stdlib.h>

#include <string>

#include "os/fileio.h"
#include "recorder/recorder.h"
#include "tests/support/testsupport.h"

namespace hoistertest {

// Copies the fake into a temporary folder and steers it through environment variables, which the
// programs started later inherit. Those variables belong to the whole process: a second object
// redirects the run log to its own folder, and its destructor unsets them for the first one too.
class RecorderPrograms {
public:
    explicit RecorderPrograms(bool archive = true, bool distributor = true) {
        Add(archive, "zunaArchive");
        Add(distributor, "zunaSkedda");
        setenv(fakes::kRecorderLogVariable, Log().c_str(), 1);
        SetExitCode(0);
    }
    ~RecorderPrograms() {
        unsetenv(fakes::kRecorderLogVariable);
        unsetenv(fakes::kRecorderExitVariable);
        unsetenv(fakes::kRecorderSleepVariable);
    }
    // A copy's destructor would unset the variables while the original still relies on them.
    RecorderPrograms(const RecorderPrograms&) = delete;
    RecorderPrograms& operator=(const RecorderPrograms&) = delete;

    void SetExitCode(int code) {
        setenv(fakes::kRecorderExitVariable, std::to_string(code).c_str(), 1);
    }
    std::string Folder() const { return m_folder.Path(); }
    std::string Log() const { return m_folder / "runs.log"; }
    // Reads the log afresh at each call, so a test can ask again after further runs.
    std::vector<fakes::RecordedRun> Runs() const { return fakes::RecordedRuns(Log()); }

private:
    void Add(bool wanted, const char* name) {
        if (wanted) {
            os::CopyFileNoReplace(testsupport::HelperPath("fake_recorder"), m_folder / name);
        }
    }
    testsupport::TempFolder m_folder;
};

}  // namespace hoistertest
