// Writes the game's icon as PNG at build time: kestrava_icon FILE [SIZE].
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/icon_art.h"
#include "engine/render/icon.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kestrava_icon FILE [SIZE]\n");
        return 2;
    }
    const int size = argc == 3 ? std::atoi(argv[2]) : 256;
    std::string error;
    if (!kes::writeIconPng(kestrava::content::paintGameIcon, size, argv[1], error)) {
        std::fprintf(stderr, "kestrava_icon: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
