#include "engine/render/fonts.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <vector>

namespace kes {

namespace {

bool opens(const std::string& path) {
    if (path.empty()) return false;
    if (!TTF_WasInit() && TTF_Init() != 0) return false;
    TTF_Font* f = TTF_OpenFont(path.c_str(), 16);
    if (!f) return false;
    TTF_CloseFont(f);
    return true;
}

// The file fontconfig picks for a pattern such as "DejaVu Sans:bold", only
// when the face it found really is of that family or a sans-serif at all.
std::string fontconfigFile(const char* pattern) {
    if (!FcInit()) return {};
    std::string file;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return {};
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pat, &result)) {
        FcChar8* f = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch && f) file = reinterpret_cast<const char*>(f);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return file;
}

}  // namespace

bool findFontFaces(const FontSources& from, FontFaces& out, std::string& error) {
    std::vector<std::string> tried;
    auto pick = [&](const std::string& regular, const std::string& bold) {
        if (regular.empty()) return false;
        tried.push_back(regular);
        if (!opens(regular)) return false;
        out.regular = regular;
        // A missing bold face is drawn with the regular one.
        out.bold = opens(bold) ? bold : regular;
        return true;
    };
    if (pick(from.preferred, from.preferred)) return true;
    if (pick(from.bundledRegular, from.bundledBold)) return true;
    if (from.fontconfig) {
        if (pick(fontconfigFile("DejaVu Sans"), fontconfigFile("DejaVu Sans:bold"))) return true;
        if (pick(fontconfigFile("sans-serif"), fontconfigFile("sans-serif:bold"))) return true;
    }
    error = "no usable font: tried";
    for (auto& t : tried) error += " " + t;
    if (tried.empty()) error += " nothing";
    error += "; install fonts-dejavu-core (apt-get install fonts-dejavu-core)";
    return false;
}

}  // namespace kes
