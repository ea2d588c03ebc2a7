// Appends one line per start to the file named by LUMELLE_FAKE_EDITOR_LOG:
// the program's own name, then each argument, separated by '|'. Tests
// install it under the names of the editors and read the lines back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const char* log = std::getenv("LUMELLE_FAKE_EDITOR_LOG");
    if (!log || !*log) {
        return 2;
    }
    std::string line;
    const char* name = std::strrchr(argv[0], '/');
    line += name ? name + 1 : argv[0];
    for (int i = 1; i < argc; ++i) {
        line += '|';
        line += argv[i];
    }
    line += '\n';
    FILE* f = std::fopen(log, "a");
    if (!f) {
        return 1;
    }
    std::fputs(line.c_str(), f);
    std::fclose(f);
    return 0;
}
