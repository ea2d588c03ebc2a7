// Fuzzes the choosers' tree files, which are kept by hand or by other
// tools: the first byte picks the schedule or program tree, the second what
// the input is (the folder tree file or folder 0's N.dat), the rest its text.
// The tree lines and the item lists are read as the choosers read them.
// Besides crashes, hangs and leaks (the sanitizers), it stops when a listed
// path lies outside the store folder or holds a zero byte (the database
// library would open the path cut there), or a folder number is negative.
#include <cstdint>
#include <string>

#include "manager/core/choosers.h"
#include "os/fileio.h"
#include "os/text.h"
#include "shared/filefuncs.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("choosertree");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const marvik::StoreKind kind =
        data[0] & 1 ? marvik::StoreKind::Programs : marvik::StoreKind::Schedules;
    const bool treeFile = data[1] & 1;
    const std::string root = fuzzsupport::PathOf("data");
    os::RemoveFolderContents(fuzzsupport::Folder(), fuzzsupport::FolderRoot());
    const std::string tree = marvik::TreeFolder(root, kind);
    CreateFolderPath(tree);
    CreateFolderPath(marvik::StoreFolder(root, kind));
    const std::string name =
        treeFile ? (kind == marvik::StoreKind::Schedules ? "SchTree.csv" : "PrgTree.csv") : "0.dat";
    if (!os::WriteFileAtomic(os::JoinPath(tree, name),
                             std::string_view(reinterpret_cast<const char*>(data + 2), size - 2))) {
        Die("cannot write the input");
    }
    if (treeFile) {
        for (const marvik::ChooserFolder& f : marvik::LoadTreeFolders(root, kind)) {
            if (f.number < 0 || f.parent < 0) {
                Die("a folder number is negative");
            }
        }
        return 0;
    }
    for (const std::string& path : marvik::ReadFolderPaths(root, kind, 0)) {
        if (path.find('\0') != std::string::npos ||
            !os::IsPathInsideFolder(path, marvik::StoreFolder(root, kind))) {
            Die("a listed path lies outside the store");
        }
    }
    marvik::LoadChooserItems(root, kind, 0);
    return 0;
}
