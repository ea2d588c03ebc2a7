/*
 * Takes the image library through loading, use and unloading, and checks the mask made from a key
 * colour. LoadImageKit fills the global ImageKitTable with function pointers, the ImageKit
 * functions call through it and return 0 where an entry is null, and FreeImageKit clears it.
 */
#include "shared/imagekit.h"

#include <gtest/gtest.h>

#include "shared/gui/maskbitmap.h"
#include "tests/support/testsupport.h"

TEST(ImageKit, BindsByNameLoadsAndFreesImages) {
    LoadImageKit();
    ASSERT_TRUE(IsImageKitLoaded());
    ASSERT_NE(ImageKitTable.IKFileLoad, nullptr);
    ASSERT_NE(ImageKitTable.IKImageOut, nullptr);
    ASSERT_NE(ImageKitTable.IKFreeMemory, nullptr);

    testsupport::TempFolder tmp;
    // A 2x1 binary PPM: one red and one blue pixel.
    testsupport::WriteFile(tmp / "image.ppm",
                           std::string("P6\n2 1\n255\n\xFF\x00\x00\x00\x00\xFF", 17));
    testsupport::WriteFile(tmp / "broken.png", "not an image");
    IKHandle image = ImageKitFileLoad((tmp / "image.ppm").c_str(), 0, -1, -1, 0, 0, 0, 0);
    EXPECT_NE(image, 0u);
    // A file that is no image and a missing file both give the handle 0, the value that
    // ImageKitFreeMemory refuses below.
    EXPECT_EQ(ImageKitFileLoad((tmp / "broken.png").c_str(), 0, 0, 0, 0, 0, 0, 0), 0u);
    EXPECT_EQ(ImageKitFileLoad((tmp / "missing.png").c_str(), 0, 0, 0, 0, 0, 0, 0), 0u);
    EXPECT_EQ(ImageKitImageOut(nullptr, image, nullptr, 1, 1, 0), 0);
    EXPECT_EQ(ImageKitFreeMemory(image), 1);
    EXPECT_EQ(ImageKitFreeMemory(0), 0);

    // Once the library is gone no call may reach it.
    FreeImageKit();
    EXPECT_FALSE(IsImageKitLoaded());
    EXPECT_EQ(ImageKitTable.IKFileLoad, nullptr);
    EXPECT_EQ(ImageKitFileLoad((tmp / "image.ppm").c_str(), 0, -1, -1, 0, 0, 0, 0), 0u);
}

TEST(ImageKit, NullEntriesAreNeverCalled) {
    // The table is shared by the whole process, so it is saved here and put back at the end for
    // other tests.
    ImageKitEntries saved = ImageKitTable;
    ImageKitTable = ImageKitEntries();
    EXPECT_EQ(ImageKitFileLoad("/x.png", 0, 0, 0, 0, 0, 0, 0), 0u);
    EXPECT_EQ(ImageKitImageOut(nullptr, 1, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(ImageKitFreeMemory(1), 0);
    ImageKitTable = saved;
}

TEST(MaskImage, KeyColourBecomesWhiteInMaskAndBlackInImage) {
    wxImage image(3, 1);
    image.SetRGB(0, 0, 128, 0, 0);  // key
    image.SetRGB(1, 0, 10, 20, 30);
    image.SetRGB(2, 0, 128, 0, 0);  // key
    wxImage mask;
    // Makes the mask and also changes the image in place: the key pixels 0 and 2 turn white in the
    // mask and black in the image, while pixel 1 is black in the mask and keeps its 10, 20, 30.
    CreateMaskImage(image, wxColour(128, 0, 0), mask);
    ASSERT_EQ(mask.GetWidth(), 3);
    EXPECT_EQ(mask.GetRed(0, 0), 255);
    EXPECT_EQ(mask.GetRed(1, 0), 0);
    EXPECT_EQ(mask.GetRed(2, 0), 255);
    EXPECT_EQ(image.GetRed(0, 0), 0);
    EXPECT_EQ(image.GetGreen(1, 0), 20);
}
