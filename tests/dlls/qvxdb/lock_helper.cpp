// Takes the database lock, announces it by creating argv[1], holds it until
// argv[2] exists, then releases it and ends.
#include <unistd.h>

#include <cstdio>

#include "qvxdb/qvxdb.h"

int main(int argc, char** argv) {
    if (argc != 3 || !QVXDB_Lock()) {
        return 2;
    }
    if (FILE* f = std::fopen(argv[1], "w")) {
        std::fclose(f);
    }
    for (int i = 0; i < 10000 && access(argv[2], F_OK) != 0; ++i) {
        usleep(1000);
    }
    QVXDB_Unlock();
    return 0;
}
