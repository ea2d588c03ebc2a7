/* The imaging kit's exports as the programs call them: load an image file,
 * draw it into a rectangle of a device context (a wxDC*), free it. The
 * numbers after the path and the rectangle are accepted and ignored. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uintptr_t IKHandle; /* 0 = no image */

typedef struct IKRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} IKRect;

typedef IKHandle (*IKFileLoadFn)(const char* path, int, int, int, int, int, int, int);
typedef int (*IKImageOutFn)(void* dc, IKHandle image, const IKRect* rect, int, int, int);
typedef int (*IKFreeMemoryFn)(IKHandle image);

#ifdef __cplusplus
}
#endif
