// Binder of the imaging kit, the shared library that loads image files and
// draws them (thumbnails, captured screens). The kit is found by name with
// dlopen at start-up; programs reach it only through ImageKitTable, and an
// entry that could not be bound is never called.
#pragma once

#include "imagekit/imagekit.h"

// The library's file name, searched in the program's folder, then in the
// system's places for libraries.
constexpr const char* kImageKitLibraryName = "libimagekit.so";

struct ImageKitEntries {
    void* hModule = nullptr;
    IKFileLoadFn IKFileLoad = nullptr;
    IKImageOutFn IKImageOut = nullptr;
    IKFreeMemoryFn IKFreeMemory = nullptr;
};

// Process-wide, empty until LoadImageKit.
extern ImageKitEntries ImageKitTable;

// Loads the kit and binds its entries; a missing library or export leaves
// the entries null.
void LoadImageKit();
// True when the library loaded (the programs refuse to start otherwise).
bool IsImageKitLoaded();
// Frees the module at exit and clears the table, so no later call reaches
// the unloaded library.
void FreeImageKit();

// Calls through the table that do nothing (or fail) when an entry is null.
IKHandle ImageKitFileLoad(const char* path, int a1, int a2, int a3, int a4, int a5, int a6, int a7);
int ImageKitImageOut(void* dc, IKHandle image, const IKRect* rect, int a1, int a2, int a3);
int ImageKitFreeMemory(IKHandle image);
