/* The plug-in header must compile as plain C for plug-ins written in C. */
#include "plugin/pluginapi.h"

PLUGIN_STATIC_ASSERT(sizeof(PluginScheduleStatus) == 344, "same record size in C");
