// Appends a line "---" and then each of its arguments (argv[0] first), one
// per line, to the file named by ARGV_RECORD_FILE.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* path = std::getenv("ARGV_RECORD_FILE");
    if (!path) {
        return 2;
    }
    FILE* out = std::fopen(path, "a");
    if (!out) {
        return 1;
    }
    std::fputs("---\n", out);
    for (int i = 0; i < argc; ++i) {
        std::fprintf(out, "%s\n", argv[i]);
    }
    std::fclose(out);
    return 0;
}
