// hoister_log_writer <log path> <lines> <tag>: one more process using the
// plug-in's log, as a second host would: it cuts the log as an
// initialisation does, then writes its numbered trace lines.
#include <cstdlib>
#include <string>

#include "plugin-ftppush/pluginlog.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    CPluginLog log;
    log.SetPath(argv[1]);
    log.KeepLastLines(1024);
    const int lines = std::atoi(argv[2]);
    for (int i = 0; i < lines; ++i) {
        log.Trace(std::string(argv[3]) + " line " + std::to_string(i));
    }
    return 0;
}
