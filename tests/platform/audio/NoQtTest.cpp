// SPDX-License-Identifier: GPL-3.0-or-later
// The audio library has no Qt, and its test program proves it: nothing of
// Qt is loaded into it, from its own code, the library's or the test kit's.
#include <gtest/gtest.h>

#include <link.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> loadedObjects()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name ? info->dlpi_name : "");
            return 0;
        },
        &names);
    return names;
}

TEST(AudioLibraryTests, LinkNoQt)
{
    const std::vector<std::string> objects = loadedObjects();
    bool sound = false;
    for (const std::string& name : objects) {
        EXPECT_EQ(name.find("libQt"), std::string::npos) << name;
        sound = sound || name.find("libasound.so") != std::string::npos;
    }
    // What the library does link is there: the list is the program's.
    EXPECT_TRUE(sound) << "libasound is not among the " << objects.size() << " objects";
}

} // namespace
