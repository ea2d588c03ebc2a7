/*
 * Binds the imaging library at run time and guards the calls into it. LoadImageKit fills the
 * global ImageKitTable, the ImageKit* wrappers call through it and return 0 when their entry is
 * null, and FreeImageKit empties it again.
 */
#include "shared/imagekit.h"

#include <dlfcn.h>

#include <string>

#include "os/program_path.h"

ImageKitEntries ImageKitTable;

void LoadImageKit() {
    ImageKitTable = ImageKitEntries();
    // Like the Windows search order for libraries: the program's own folder
    // first, then the system's places.
    std::string own = os::GetModulePath();
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the bare library name is left.
    own = own.substr(0, own.rfind('/') + 1) + kImageKitLibraryName;
    // RTLD_NOW makes unresolved symbols fail here, not at a later call.
    void* module = dlopen(own.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        module = dlopen(kImageKitLibraryName, RTLD_NOW | RTLD_LOCAL);
    }
    if (!module) {
        return;
    }
    ImageKitTable.hModule = module;
    ImageKitTable.IKFileLoad = reinterpret_cast<IKFileLoadFn>(dlsym(module, "IKFileLoad"));
    ImageKitTable.IKImageOut = reinterpret_cast<IKImageOutFn>(dlsym(module, "IKImageOut"));
    ImageKitTable.IKFreeMemory = reinterpret_cast<IKFreeMemoryFn>(dlsym(module, "IKFreeMemory"));
}

bool IsImageKitLoaded() {
    // Tells only that the library opened; an export it lacks still leaves a null entry.
    return ImageKitTable.hModule != nullptr;
}

void FreeImageKit() {
    if (ImageKitTable.hModule) {
        dlclose(ImageKitTable.hModule);
    }
    // The entries pointed into the library: a later call must find them null.
    ImageKitTable = ImageKitEntries();
}

IKHandle ImageKitFileLoad(const char* path, int a1, int a2, int a3, int a4, int a5, int a6,
                          int a7) {
    if (!ImageKitTable.IKFileLoad) {
        return 0;
    }
    return ImageKitTable.IKFileLoad(path, a1, a2, a3, a4, a5, a6, a7);
}

int ImageKitImageOut(void* dc, IKHandle image, const IKRect* rect, int a1, int a2, int a3) {
    // Handle 0 is what a failed load returns, so it never reaches the library.
    if (!ImageKitTable.IKImageOut || image == 0) {
        return 0;
    }
    return ImageKitTable.IKImageOut(dc, image, rect, a1, a2, a3);
}

int ImageKitFreeMemory(IKHandle image) {
    if (!ImageKitTable.IKFreeMemory || image == 0) {
        return 0;
    }
    return ImageKitTable.IKFreeMemory(image);
}
