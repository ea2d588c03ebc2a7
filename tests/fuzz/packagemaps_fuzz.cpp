// What a viewer PC reads of a package to find its files: UrlMap.csv, which
// the manager writes from the package's Catalog.csv when it renames the
// content files, and Package.csv, which names the package's schedule. The
// first byte chooses: even, the rest is a Catalog.csv over a contents folder
// holding the files it names; odd, the rest is the file name of a schedule
// that is packed. Each written map is read back the way its format is read
// (lines, fields with '\' escapes, CR and LF written as blanks). Besides
// crashes, hangs and leaks (the sanitizers), it stops when a UrlMap.csv
// line sends the viewer to a file that is not the one Catalog.csv named,
// when a refused catalog still moved or wrote anything, when anything
// outside the contents folder changed, or when Package.csv names another
// schedule than was packed.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/packagebuilder.h"
#include "os/fileio.h"
#include "qvxdb/qvxdb.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

std::string g_data;

// A text as the suite's CSV form carries it: CR and LF read back as blanks.
std::string Blanked(std::string text) {
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

std::vector<std::vector<std::string>> ReadLines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        std::vector<std::string> fields;
        std::string field;
        for (const char* cursor = line.c_str(); cursor;) {
            cursor = ReadCsvField(field, cursor);
            fields.push_back(field);
        }
        lines.push_back(std::move(fields));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    os::ListFilesBelow(folder, files);
    return files;
}

void UrlMap(const std::string& catalog) {
    const std::string package = g_data + "/package";
    const std::string contents = package + "/contents";
    os::RemoveTree(package, g_data);
    CreateFolderPath(contents);
    os::WriteFileAtomic(package + "/secret.txt", "outside", std::nullopt, os::WriteSync::kNoSync);
    std::vector<CCatalogEntry> entries;
    std::string refusal;
    ReadCatalog(catalog, entries, refusal);
    for (const CCatalogEntry& e : entries) {
        const std::string path = os::JoinPath(contents, e.Relative);
        std::string folder = path.substr(0, path.rfind('/'));
        CreateFolderPath(folder);
        // Written in place: a save looks through its folder for temporaries
        // left behind, which for every file of a large catalog would cost
        // the square of the input.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << e.Relative;
    }
    os::WriteFileAtomic(contents + "/Catalog.csv", catalog, std::nullopt, os::WriteSync::kNoSync);
    const std::vector<std::string> before = FilesBelow(contents);
    // A catalog may name UrlMap.csv itself as a content file, so the map can
    // be there, written above, before the builder runs.
    const std::string map = contents + "/UrlMap.csv";
    std::string mapBefore;
    const bool mapWasThere = os::ReadWholeFile(map, mapBefore);

    CMarvikDocModel model;
    CPackageBuilder builder(model);
    const int result = builder.CopyContentsToPackage(contents + "/Catalog.csv", map);
    std::string secret;
    if (!os::ReadWholeFile(package + "/secret.txt", secret) || secret != "outside" ||
        FilesBelow(package).size() != FilesBelow(contents).size() + 1) {
        Die("something outside the contents folder changed");
    }
    if (result < 0) {
        std::string mapAfter;
        if (os::ReadWholeFile(map, mapAfter) != mapWasThere || mapAfter != mapBefore ||
            FilesBelow(contents) != before) {
            Die("a refused catalog moved or wrote something");
        }
        return;
    }
    std::string text;
    if (result == 0 || !os::ReadWholeFile(map, text)) {
        return;
    }
    for (const std::vector<std::string>& line : ReadLines(text)) {
        if (line.size() != 2 || line[0].rfind("contents/", 0) != 0) {
            Die("a UrlMap.csv line is not a new name and an old path");
        }
        std::string content;
        if (!os::ReadWholeFile(os::JoinPath(contents, line[0].substr(9)), content)) {
            Die("a UrlMap.csv line names a file that is not there");
        }
        // The file holds its old path below contents; the line must give it
        // as Catalog.csv did, with '\' between folders. A line may name
        // Catalog.csv itself, whose text is the catalog, written last.
        std::string mapped = content == catalog ? std::string("Catalog.csv") : content;
        std::replace(mapped.begin(), mapped.end(), '/', '\\');
        if (line[1] != Blanked(mapped)) {
            Die("a UrlMap.csv line sends the viewer to another file");
        }
    }
}

void PackageList(const std::string& name) {
    if (name.empty() || name.size() > 200 || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        return;
    }
    const std::string source = g_data + "/source";
    const std::string out = g_data + "/out";
    os::RemoveTree(source, g_data);
    os::RemoveTree(out, g_data);
    CreateFolderPath(source);
    CreateFolderPath(out);
    const std::string schedule = os::JoinPath(source, name);
    if (!os::WriteFileAtomic(schedule, "LUMELLE SCHEDULE,1,\r\nNAME,fuzz,\r\nEND,\r\n",
                             std::nullopt, os::WriteSync::kNoSync)) {
        return;
    }
    const std::string package = out + "/package";
    if (QVXDB_BuildSchedulePackage(nullptr, 1, 1, 0, 0, schedule.c_str(), source.c_str(),
                                   source.c_str(), package.c_str(), (out + "/p.arc").c_str(), 0,
                                   nullptr) != QVXDB_BUILD_OK) {
        return;
    }
    std::string text;
    if (!os::ReadWholeFile(package + "/Package.csv", text)) {
        Die("a built package has no Package.csv");
    }
    const std::vector<std::vector<std::string>> lines = ReadLines(text);
    bool named = false;
    for (const std::vector<std::string>& line : lines) {
        if (line.size() >= 2 && line[0] == "SCHEDULE") {
            named = line[1] == Blanked(name);
        }
    }
    if (lines.empty() || lines.front().size() < 2 || lines.front()[0] != "LUMELLE PACKAGE" ||
        lines.back().empty() || lines.back()[0] != "END" || !named) {
        Die("Package.csv names another schedule than was packed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("packagemaps");
    if (!GetDataFolder(g_data, os::MAX_PATH_LONG, true)) {
        Die("no data folder");
    }
    // The large format packs without compressing: the fuzzer runs more
    // inputs so, and the maps are the same.
    QVXDB_SetForceNewArchiveFormat(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        UrlMap(rest);
    } else {
        PackageList(rest);
    }
    return 0;
}
