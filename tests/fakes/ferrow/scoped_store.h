// The distribution store opened afresh for a test or a benchmark: opens it
// in the data folder the environment names now (point XDG_DATA_HOME at a
// private folder first, e.g. with testsupport::ScopedTestEnvironment) and
// closes it at the end of the scope.
#pragma once

#include "qvxdist/qvxdist.h"
#include "shared/datafolder.h"

namespace fakes {

class ScopedStore {
public:
    ScopedStore() {
        ResetDataFolderCacheForTest();
        QVXDIST_Uninitialize();
        m_opened = QVXDIST_Initialize(1) == 1;
    }
    ~ScopedStore() {
        QVXDIST_Uninitialize();
        ResetDataFolderCacheForTest();
    }
    ScopedStore(const ScopedStore&) = delete;
    ScopedStore& operator=(const ScopedStore&) = delete;

    bool Opened() const { return m_opened; }

private:
    bool m_opened = false;
};

}  // namespace fakes
