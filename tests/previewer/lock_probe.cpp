// peeker_lock_probe <mutex name>: exits 0 when it takes the named lock at
// once, 1 when another process holds it.
#include "os/named_mutex.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    os::NamedMutex lock(argv[1]);
    return lock.IsOpen() && lock.Wait(0) == os::NamedMutex::kAcquired ? 0 : 1;
}
