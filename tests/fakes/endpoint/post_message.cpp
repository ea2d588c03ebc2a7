// Posts one window message to an endpoint class, or sends it copy-data,
// from a process of its own, as another program of the suite would:
//
//   post_message <class> <message> [<wParam> <lParam>]
//   post_message <class> copydata <text>     (number 0, the text with a NUL)
//   post_message <class> activate            (as a second start of a program)
//
// Ends with status 0 when it was posted (or the copy-data answered), 1 when
// no live endpoint has the class or the send failed, 2 on wrong arguments.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "os/messages.h"

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[2]) == "copydata") {
        std::string data = argv[3];
        data.push_back('\0');
        os::LRESULT result = 0;
        return os::SendCopyData(argv[1], 0, data, 20000, &result) == os::SendResult::kOk ? 0 : 1;
    }
    if (argc == 3 && std::string(argv[2]) == "activate") {
        return os::ActivateWindowByClass(argv[1]) ? 0 : 1;
    }
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr,
                     "usage: post_message <class> <message> [<wParam> <lParam>]\n"
                     "       post_message <class> copydata <text>\n"
                     "       post_message <class> activate\n");
        return 2;
    }
    const uint32_t message = uint32_t(std::strtoul(argv[2], nullptr, 0));
    const os::WPARAM wParam = argc == 5 ? os::WPARAM(std::strtoull(argv[3], nullptr, 0)) : 0;
    const os::LPARAM lParam = argc == 5 ? os::LPARAM(std::strtoll(argv[4], nullptr, 0)) : 0;
    return os::PostMessageToClass(argv[1], message, wParam, lParam) ? 0 : 1;
}
