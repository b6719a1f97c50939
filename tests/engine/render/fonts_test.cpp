// Which faces the game draws its texts with, and the error when none opens.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/fonts.h"

namespace kes {
namespace {

TEST(Fonts, TheGamesOwnChoiceComesFirstThenFontconfigThenAClearError) {
    FontFaces faces;
    std::string error;
    FontSources own;
    if (!std::filesystem::exists(own.bundledRegular)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    ASSERT_TRUE(findFontFaces(own, faces, error)) << error;
    EXPECT_EQ(faces.regular, own.bundledRegular);
    EXPECT_EQ(faces.bold, own.bundledBold);

    // A --font that does not open falls back to the game's choice.
    FontSources bad = own;
    bad.preferred = "/nonexistent/font.ttf";
    ASSERT_TRUE(findFontFaces(bad, faces, error));
    EXPECT_EQ(faces.regular, own.bundledRegular);

    // The bundled files gone: fontconfig still finds a face that opens.
    FontSources gone;
    gone.bundledRegular = "/nonexistent/regular.ttf";
    gone.bundledBold = "/nonexistent/bold.ttf";
    ASSERT_TRUE(findFontFaces(gone, faces, error)) << error;
    EXPECT_TRUE(std::filesystem::exists(faces.regular)) << faces.regular;
    EXPECT_FALSE(faces.bold.empty());

    // Nothing at all: false, and the error names what was tried and what to install.
    gone.fontconfig = false;
    gone.preferred = "/nonexistent/preferred.ttf";
    error.clear();
    EXPECT_FALSE(findFontFaces(gone, faces, error));
    EXPECT_NE(error.find("no usable font"), std::string::npos) << error;
    EXPECT_NE(error.find("/nonexistent/preferred.ttf"), std::string::npos) << error;
    EXPECT_NE(error.find("/nonexistent/regular.ttf"), std::string::npos) << error;
    EXPECT_NE(error.find("fonts-dejavu-core"), std::string::npos) << error;

    // A file that exists but is no font does not count.
    gone.preferred = "/etc/hostname";
    EXPECT_FALSE(findFontFaces(gone, faces, error));
}

}  // namespace
}  // namespace kes
