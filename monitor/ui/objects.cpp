/*
 * Forwards the string number to GetOemString and returns its result unchanged.
 */
#include "monitor/ui/objects.h"

#include "shared/datafolder.h"

std::string vigilo::OemString(int id) {
    return GetOemString(id);
}
