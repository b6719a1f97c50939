// 3D meshes: triangles in an object's space with a colour per vertex, lit by
// one directional light and drawn depth-tested through a perspective (or
// orthographic) camera into the same surface as everything else.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/render/renderer.h"

namespace kes {

/// Vertices, a colour per vertex and index triples.
struct Mesh3D {
    std::vector<Vec3> vertices;
    std::vector<Color> colors;
    std::vector<int> triangles;

    /// Adds another mesh, placed by `offset`, `rotation` and `scale`.
    Mesh3D& append(const Mesh3D& m, Vec3 offset = {}, Quat rotation = {}, Vec3 scale = {1, 1, 1});
    /// Repaints every vertex.
    Mesh3D& paint(Color c);
};

/// Ready-made shapes, centred on the origin unless said otherwise.
namespace meshes {
/// A box of `size`.
Mesh3D box(Vec3 size, Color c);
/// A round rod along x from x = 0 to x = `length`, radius `r0` at the start and `r1` at the end (0: a cone).
Mesh3D rod(float length, float r0, float r1, int sides, Color c);
/// A rod through every point of `path`, radius from `r0` at the first point to `r1` at the last.
Mesh3D tube(const std::vector<Vec3>& path, float r0, float r1, int sides, Color c);
/// A flat band in the plane x = 0 between two circles (the inner one inside the outer),
/// each given by its centre (y, z) and radius; an inner radius of 0 gives a disc.
Mesh3D band(Vec2 outerCenter, float outerRadius, Vec2 innerCenter, float innerRadius, int sides, Color c);
/// A flat triangle.
Mesh3D triangle(Vec3 a, Vec3 b, Vec3 c, Color col);
}  // namespace meshes

/// The one light of 3D drawing: where it shines and how bright shadowed sides stay.
struct Shading3D {
    /// Direction the light travels, world space.
    static inline Vec3 direction{0.35f, -0.75f, 0.55f};
    /// Brightness of a side the light does not reach, 0..1.
    static inline float ambient = 0.45f;
    /// The brightness of a surface with this normal (either side faces the light).
    static float brightness(Vec3 normal);
};

/// Draws `mesh` through the camera with depth testing.
class MeshRenderer3D : public Renderer {
public:
    static constexpr const char* kClassName = "MeshRenderer3D";
    Mesh3D mesh;
    /// False draws the vertex colours as they are, without light.
    bool lit = true;
    void draw(Painter& p, const View& view) override;
};

/// A depth-tested line in world space through `points`, as wide as `widths` (world units) say.
void drawDepthLine(Painter& p, const View& view, const std::vector<Vec3>& points, const std::vector<float>& widths,
                   const std::vector<Color>& colors);

}  // namespace kes
