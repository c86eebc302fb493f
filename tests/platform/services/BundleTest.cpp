//===- BundleTest.cpp - bundles, library bundles and symbol lookup ---*- C++ -*-===//
#include "platform/services/Bundle.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "PlatformTestSupport.h"

namespace ov::platform {
namespace {

// Checks shared libraries opened through LoadedLibrary and plug-in folders read through Bundle.
// Both roads lead to the same small test library: the LoadedLibrary tests open it by folder or by
// file and look up its symbols, while the PluginBundle tests build a folder whose property list
// names a link to it. The build supplies the library's folder as OV_TEST_FRAMEWORK_DIR, and its
// spelling matters, because reported paths are compared with it as exact strings.
const std::string frameworkDir = OV_TEST_FRAMEWORK_DIR;
const std::string testLibrary = frameworkDir + "/OVTestLibrary.so";

TEST(LoadedLibrary, FrameworkBundleAndSymbols) {
    // A trailing slash must not change the result: both spellings have to report testLibrary, with
    // no doubled slash.
    for (const std::string& path : {frameworkDir, frameworkDir + "/"}) {
        SCOPED_TRACE(path);
        const auto opened = LoadedLibrary::openFrameworkBundle(path);
        ASSERT_TRUE(opened) << opened.message();
        const std::shared_ptr<LoadedLibrary>& library = *opened;
        EXPECT_EQ(library->path(), testLibrary);
        // The cast has to match the library's extern "C" function, which takes nothing and returns
        // int; C linkage is what lets the plain name be found.
        auto answer = reinterpret_cast<int (*)()>(library->symbol("OVTestLibraryAnswer"));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(library->symbol("OVTestLibraryMissing"), nullptr);
        // A null name is answered like an unknown one, with null.
        EXPECT_EQ(library->symbol(nullptr), nullptr);
    }
}

TEST(LoadedLibrary, TheFolderOfALoadedObjectIsWhereTheLoaderFoundIt) {
    const auto opened = LoadedLibrary::open(testLibrary);
    ASSERT_TRUE(opened) << opened.message();
    const std::shared_ptr<LoadedLibrary>& library = *opened;
    // The folder is found from an address inside the loaded object, here that of its function, not
    // from the path given to open.
    EXPECT_EQ(folderOfLoadedObject(library->symbol("OVTestLibraryAnswer")), frameworkDir);
    // An address no object of the process holds.
    int onTheStack = 0;
    EXPECT_EQ(folderOfLoadedObject(&onTheStack), std::nullopt);
    EXPECT_EQ(folderOfLoadedObject(nullptr), std::nullopt);
}

TEST(LoadedLibrary, WhatIsNotALibraryBundleGivesNone) {
    test::TempFolder tmp;
    std::filesystem::create_directories(tmp.file("Empty.framework"));
    // The names fit a library bundle, so only the attempt to load the content can refuse this one.
    tmp.write("Fake.framework/Fake.so", "not a shared object");
    std::filesystem::create_directories(tmp.file("Other.bundle"));
    // The reverse case: a loadable library under a matching name, refused because the folder does
    // not end in .framework.
    std::filesystem::copy_file(testLibrary, tmp.file("Other.bundle/Other.so"));
    // The last two have no bundle name to derive a library from: an empty path, and an extension
    // with nothing before it.
    const std::string cases[] = {tmp.file("Empty.framework"),
                                 tmp.file("Fake.framework"),
                                 tmp.file("Other.bundle"),
                                 tmp.file("Missing.framework"),
                                 "",
                                 ".framework"};
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        const auto library = LoadedLibrary::openFrameworkBundle(path);
        EXPECT_FALSE(library);
        EXPECT_FALSE(library.message().empty());
    }
    EXPECT_FALSE(LoadedLibrary::open(tmp.file("Fake.framework/Fake.so")));
}

class PluginBundle : public ::testing::Test {
protected:
    test::TempFolder tmp;
    // Must stay below tmp: members are initialised in order of declaration, and this one calls
    // tmp.file.
    std::string bundle = tmp.file("Test.ovplugin");

    void writeInfo(std::string_view body) { tmp.write("Test.ovplugin/Info.plist", test::xmlPlist(body)); }
};

TEST_F(PluginBundle, InfoResourcesAndExecutable) {
    // Number is an integer on purpose, so that infoString can be asked for a key that exists but
    // holds no string.
    writeInfo(
        "<dict><key>OVExecutable</key><string>Test.so</string>"
        "<key>OVBundleVersion</key><string>252</string><key>Number</key><integer>1</integer></dict>");
    tmp.write("Test.ovplugin/Resources/Icon.png", "x");
    tmp.write("Test.ovplugin/Resources/SearchOptions.plist", "x");
    // The executable is a link, so the bundle has its own file name while the loader gets the real
    // test library.
    std::filesystem::create_symlink(testLibrary, tmp.file("Test.ovplugin/Test.so"));

    const auto b = Bundle::atPath(bundle + "/");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->bundlePath(), bundle);
    EXPECT_EQ(b->resourcesPath(), bundle + "/Resources");
    EXPECT_EQ(b->infoString("OVBundleVersion"), "252");
    // No conversion takes place: an integer gives none, just like a missing key.
    EXPECT_FALSE(b->infoString("Number"));
    EXPECT_FALSE(b->infoString("Missing"));
    EXPECT_EQ(b->pathForResource("Icon", "png"), bundle + "/Resources/Icon.png");
    EXPECT_EQ(b->pathForResource("SearchOptions", "plist"), bundle + "/Resources/SearchOptions.plist");
    EXPECT_FALSE(b->pathForResource("Icon", "tiff"));
    EXPECT_FALSE(b->pathForResource("", "png"));

    const auto loaded = b->loadExecutable();
    ASSERT_TRUE(loaded) << loaded.message();
    const std::shared_ptr<LoadedLibrary>& library = *loaded;
    // Loading again must hand back the same object; the shared pointers are compared, not the
    // paths.
    EXPECT_EQ(*b->loadExecutable(), library);
    EXPECT_NE(library->symbol("OVTestLibraryAnswer"), nullptr);
}

TEST_F(PluginBundle, BrokenBundlesLoadNothing) {
    EXPECT_FALSE(Bundle::atPath(bundle));  // not there
    // The list breaks off early. The bundle is still made, since its folder exists, but without a
    // dictionary no executable is named.
    tmp.write("Test.ovplugin/Info.plist", "<plist><dict>");
    auto b = Bundle::atPath(bundle);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->infoDictionary());
    EXPECT_FALSE(b->loadExecutable());

    writeInfo("<dict><key>OVExecutable</key><string>Missing.so</string></dict>");
    // Made anew after the list was rewritten, so the result does not depend on what the earlier
    // object may have kept.
    b = Bundle::atPath(bundle);
    // Now the list is sound and only the file it names is absent, so the failure comes from the
    // executable.
    const auto missing = b->loadExecutable();
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ErrorCode::Failed);
    EXPECT_FALSE(missing.message().empty());
    EXPECT_FALSE(Bundle::atPath(tmp.file("Test.ovplugin/Info.plist")));  // a file, not a folder
}

}  // namespace
}  // namespace ov::platform
