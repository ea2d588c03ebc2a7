// Child process for the store tests.
//   add <pull> <count> <batch>   adds count reserve records in batches,
//                                prints every identifier, one a line
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qvxdist/qvxdist.h"

int main(int argc, char** argv) {
    if (argc < 5 || std::string(argv[1]) != "add")
        return 2;
    const int pull = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    const int batch = std::atoi(argv[4]);
    if (!QVXDIST_Initialize(1))
        return 1;
    for (int done = 0; done < count; done += batch) {
        std::vector<QVXDIST_RESERVE_DATA> records(size_t(batch), QVXDIST_RESERVE_DATA{});
        if (!QVXDIST_AddReserveArray(pull, records.data(), batch))
            return 1;
        for (const auto& r : records)
            std::printf("%d\n", r.Id);
    }
    return 0;
}
