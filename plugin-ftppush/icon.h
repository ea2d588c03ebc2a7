// The terminal type's icon: 40 x 16 pixels, a teal rounded frame around
// "ZUNA" on white (the transparent colour). Constant data of the module, so
// the image stays valid for as long as the module is loaded.
#pragma once

#include "plugin/pluginapi.h"

const PluginImage& ZunaIcon();
