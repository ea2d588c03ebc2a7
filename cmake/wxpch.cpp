// Gives the precompiled wx headers a translation unit to be built with.
