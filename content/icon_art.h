// The game's icon art: a buggy on a green hill under a sunny sky.
#pragma once

namespace kes {
class Painter;
}

namespace kestrava::content {

void paintGameIcon(kes::Painter& p, int size);

}  // namespace kestrava::content
