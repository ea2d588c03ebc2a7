// Child process for the platform tests.
//   hold <mutex> <ms>         take the mutex, print "held", hold it for ms
//   spawn-and-exit <mutex>    take the mutex, start "sleep 5" detached, exit
//   try <mutex>               print "acquired" or "timeout" for a 0 ms wait
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/named_mutex.h"
#include "os/process.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    std::string cmd = argv[1];
    os::NamedMutex mutex(argv[2]);
    if (cmd == "try") {
        std::puts(mutex.Wait(0) == os::NamedMutex::kAcquired ? "acquired" : "timeout");
        return 0;
    }
    if (mutex.Wait(5000) != os::NamedMutex::kAcquired) {
        std::puts("failed");
        return 1;
    }
    if (cmd == "hold" && argc >= 4) {
        std::puts("held");
        std::fflush(stdout);
        usleep(useconds_t(std::atoi(argv[3])) * 1000);
        return 0;
    }
    if (cmd == "spawn-and-exit") {
        os::SpawnProcess({"sleep", "5"});
        std::puts("spawned");
        return 0;
    }
    return 2;
}
