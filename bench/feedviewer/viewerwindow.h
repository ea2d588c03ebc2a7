// The viewer's window of a window benchmark: a package written to a file of
// the benchmark's own, its feed brought by a fake download.
#pragma once

#include <cstdio>
#include <string>

#include "archive/log.h"
#include "feedviewer/ui/newsglassdlg.h"
#include "tests/feedviewer/viewerfixture.h"

namespace benchviewer {

// Writes the package to `path` and shows the viewer on it at 900 x 300, its
// downloads from `net`; null, said on stderr, when it cannot start.
inline CNewsglassDlg* ShowViewer(const std::string& path, const viewertest::Package& package,
                                 viewertest::FakeNet& net, CLog& log) {
    if (!viewertest::WritePackage(path, package)) {
        std::fprintf(stderr, "cannot write the package\n");
        return nullptr;
    }
    auto* dlg = new CNewsglassDlg(log, {path, "0", "0", "900", "300"}, net);
    if (!dlg->OnInitDialog()) {
        std::fprintf(stderr, "the viewer did not start\n");
        return nullptr;
    }
    dlg->Show();
    return dlg;
}

}  // namespace benchviewer
