// Fuzzes the reader of a package's Catalog.csv, which decides what the
// manager renames inside a package folder. Besides crashes, hangs and leaks
// (the sanitizers), it stops when an accepted entry could name a file
// outside the contents folder or its line numbers do not go up.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "manager/core/packagebuilder.h"

namespace {

void Die(const char* what) {
    std::fprintf(stderr, "catalog_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<CCatalogEntry> entries;
    std::string refusal;
    const bool accepted = ReadCatalog(text, entries, refusal);
    if (accepted != refusal.empty()) {
        Die("the result and the refusal disagree");
    }
    int last = 0;
    for (const CCatalogEntry& e : entries) {
        if (e.Line <= last) {
            Die("line numbers do not go up");
        }
        last = e.Line;
        const std::string rel = "/" + e.Relative + "/";
        if (e.Relative.empty() || e.Relative[0] == '/' || rel.find("/../") != std::string::npos ||
            rel.find("/./") != std::string::npos || rel.find("//") != std::string::npos ||
            e.Relative.find(':') != std::string::npos ||
            e.Relative.find('\\') != std::string::npos) {
            Die("an accepted path leaves the contents folder");
        }
        if (e.Mapped.find('/') != std::string::npos || e.Name.empty() ||
            e.Name.find('/') != std::string::npos) {
            Die("a mapped name or file name is malformed");
        }
    }
    return 0;
}
