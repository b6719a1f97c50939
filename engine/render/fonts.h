// Finding the faces the game draws its texts with: the game's own choice
// (DejaVu Sans, from Debian's fonts-dejavu-core) first, then whatever
// fontconfig offers for it, then any sans-serif face fontconfig knows.
#pragma once

#include <string>

namespace kes {

struct FontFaces {
    std::string regular, bold;
};

/// Where faces are looked for, in this order.
struct FontSources {
    std::string preferred;  ///< a file tried before everything else (--font), or empty
    std::string bundledRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string bundledBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    bool fontconfig = true;
};

/// Faces that open. False with `error` saying what was tried when none does.
bool findFontFaces(const FontSources& from, FontFaces& out, std::string& error);

}  // namespace kes
