/*
 * Builds coloured triangle meshes and sends them, along with wide lines, to the painter's
 * depth-tested triangles. Drawing moves vertices from object to world to camera space, shades each
 * triangle flat, cuts it at the near plane and projects it to pixels with a depth key. Neither
 * shading nor filling depends on winding, so the shape builders need not keep their faces turned
 * consistently outward.
 */
#include "engine/render/mesh3d.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"

namespace kes {

namespace {

// Nothing nearer than this to the camera is drawn (world units).
constexpr float kNear = 0.05f;

struct CamVertex {
    Vec3 l;  // camera space: x right, y up, z along the view
    Color c;
};

// Both key formulas grow towards the camera, as the depth test expects. In perspective 1 / z is
// used because it varies linearly across the screen, so blending the corner keys gives the right
// depth inside the triangle.
Painter::DepthVertex project(const View& view, const CamVertex& v) {
    Vec2 c = view.rect.center();
    Painter::DepthVertex d;
    d.c = v.c;
    if (view.orthographic) {
        d.p = {c.x + v.l.x * view.scale, c.y - v.l.y * view.scale};
        d.key = 1.0e6f - v.l.z;
    } else {
        float z = std::max(v.l.z, kNear);
        d.p = {c.x + v.l.x * view.focal / z, c.y - v.l.y * view.focal / z};
        d.key = 1.0f / z;
    }
    return d;
}

// A camera-space triangle, cut at the near plane and drawn.
void drawClipped(Painter& p, const View& view, const CamVertex& a, const CamVertex& b, const CamVertex& c) {
    // An orthographic view never divides by depth, so it needs no cut.
    if (view.orthographic || (a.l.z >= kNear && b.l.z >= kNear && c.l.z >= kNear)) {
        p.depthTriangle(project(view, a), project(view, b), project(view, c));
        return;
    }
    const CamVertex in[3] = {a, b, c};
    CamVertex out[4];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const CamVertex& s = in[i];
        const CamVertex& e = in[(i + 1) % 3];
        bool sIn = s.l.z >= kNear, eIn = e.l.z >= kNear;
        if (sIn) out[n++] = s;
        if (sIn != eIn) {
            // Where the edge meets the near plane: from z = 1.05 to z = -0.95, t is -1 / -2 = 0.5.
            // One corner behind the plane leaves four points, two leave three, and the fan below
            // draws either.
            float t = (kNear - s.l.z) / (e.l.z - s.l.z);
            out[n++] = {s.l + (e.l - s.l) * t, Color::lerp(s.c, e.c, t)};
        }
    }
    for (int i = 1; i + 1 < n; ++i) p.depthTriangle(project(view, out[0]), project(view, out[i]), project(view, out[i + 1]));
}

// Two unit vectors across a direction.
void across(Vec3 d, Vec3& u, Vec3& v) {
    // A direction close to vertical switches the reference to x, since its cross product with y
    // would shrink towards zero.
    Vec3 ref = std::abs(d.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    u = d.cross(ref).normalized();
    v = d.cross(u).normalized();
}

}  // namespace

Mesh3D& Mesh3D::append(const Mesh3D& m, Vec3 offset, Quat rotation, Vec3 scale) {
    // Must be read before any vertex is added: it shifts the other mesh's indices past the ones
    // already here.
    int base = int(vertices.size());
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        vertices.push_back(offset + rotation.rotate(m.vertices[i].scaled(scale)));
        colors.push_back(i < m.colors.size() ? m.colors[i] : Color{});
    }
    for (int t : m.triangles) triangles.push_back(base + t);
    return *this;
}

Mesh3D& Mesh3D::paint(Color c) {
    colors.assign(vertices.size(), c);
    return *this;
}

namespace meshes {

Mesh3D box(Vec3 size, Color c) {
    Mesh3D m;
    Vec3 h = size * 0.5f;
    // The bits of i pick the sides: corner 5, binary 101, is at +x, -y, +z.
    for (int i = 0; i < 8; ++i) m.vertices.push_back({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
    m.triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return m.paint(c);
}

Mesh3D rod(float length, float r0, float r1, int sides, Color c) {
    return tube({{0, 0, 0}, {length, 0, 0}}, r0, r1, sides, c);
}

Mesh3D tube(const std::vector<Vec3>& path, float r0, float r1, int sides, Color c) {
    Mesh3D m;
    const int n = int(path.size());
    if (n < 2 || sides < 3) return m;
    for (int i = 0; i < n; ++i) {
        // The ring faces along the line between its two neighbours, which halves the bend at inner
        // points; at the ends the point itself stands in for the missing neighbour.
        Vec3 d = (path[size_t(std::min(i + 1, n - 1))] - path[size_t(std::max(i - 1, 0))]).normalized();
        Vec3 u, v;
        across(d, u, v);
        // The radius follows the point's index, not the distance travelled: with r0 = 1 and r1 = 0
        // the middle of three points gets 0.5 wherever it lies.
        float r = lerp(r0, r1, float(i) / float(n - 1));
        for (int k = 0; k < sides; ++k) {
            float a = 2 * kPi * float(k) / float(sides);
            m.vertices.push_back(path[size_t(i)] + (u * std::cos(a) + v * std::sin(a)) * r);
        }
    }
    for (int i = 0; i + 1 < n; ++i)
        for (int k = 0; k < sides; ++k) {
            // The modulo joins the last side of a ring back to its first vertex.
            int a = i * sides + k, b = i * sides + (k + 1) % sides;
            m.triangles.insert(m.triangles.end(), {a, b + sides, b, a, a + sides, b + sides});
        }
    // Caps: a fan around each end's centre.
    for (int end = 0; end < 2; ++end) {
        int centre = int(m.vertices.size());
        m.vertices.push_back(path[end ? size_t(n - 1) : 0]);
        int ring = end ? (n - 1) * sides : 0;
        for (int k = 0; k < sides; ++k) m.triangles.insert(m.triangles.end(), {centre, ring + k, ring + (k + 1) % sides});
    }
    return m.paint(c);
}

Mesh3D band(Vec2 outerCenter, float outerRadius, Vec2 innerCenter, float innerRadius, int sides, Color c) {
    Mesh3D m;
    for (int k = 0; k < sides; ++k) {
        float a = 2 * kPi * float(k) / float(sides);
        Vec2 dir{std::cos(a), std::sin(a)};
        Vec2 o = outerCenter + dir * outerRadius, i = innerCenter + dir * innerRadius;
        m.vertices.push_back({0, o.x, o.y});
        m.vertices.push_back({0, i.x, i.y});
    }
    for (int k = 0; k < sides; ++k) {
        // Outer points have even indices and inner ones odd, so with 8 sides the last quad uses 14
        // and 15, then wraps to 0 and 1.
        int o0 = 2 * k, i0 = o0 + 1, o1 = 2 * ((k + 1) % sides), i1 = o1 + 1;
        m.triangles.insert(m.triangles.end(), {o0, o1, i0, i0, o1, i1});
    }
    return m.paint(c);
}

Mesh3D triangle(Vec3 a, Vec3 b, Vec3 c, Color col) {
    Mesh3D m;
    m.vertices = {a, b, c};
    m.triangles = {0, 1, 2};
    return m.paint(col);
}

}  // namespace meshes

float Shading3D::brightness(Vec3 normal) {
    // The absolute value lights both faces alike. With ambient at 0.45, a surface edge-on to the
    // light gets 0.45, a dot product of 0.5 gives 0.725 and a square-on surface gets 1.
    float d = std::abs(normal.normalized().dot(direction.normalized()));
    return ambient + (1 - ambient) * d;
}

void MeshRenderer3D::draw(Painter& p, const View& view) {
    const auto& vs = mesh.vertices;
    if (vs.empty() || mesh.triangles.size() < 3) return;
    const Transform& t = transform();
    Vec3 pos = t.position(), scale = t.lossyScale();
    Quat rot = t.rotation().normalized();
    Color base = drawColor();
    if (base.a <= 0) return;
    std::vector<CamVertex> cv(vs.size());
    std::vector<Vec3> world(vs.size());
    for (size_t i = 0; i < vs.size(); ++i) {
        world[i] = pos + rot.rotate(vs[i].scaled(scale));
        cv[i].l = view.inverseRotation.rotate(world[i] - view.position);
        cv[i].c = (i < mesh.colors.size() ? mesh.colors[i] : Color{}) * base;
    }
    const int n = int(vs.size());
    for (size_t k = 0; k + 2 < mesh.triangles.size(); k += 3) {
        int ia = mesh.triangles[k], ib = mesh.triangles[k + 1], ic = mesh.triangles[k + 2];
        if (ia < 0 || ib < 0 || ic < 0 || ia >= n || ib >= n || ic >= n) continue;
        // Copies, because shading changes the colours and other triangles may share these
        // vertices.
        CamVertex a = cv[size_t(ia)], b = cv[size_t(ib)], c = cv[size_t(ic)];
        if (a.l.z < kNear && b.l.z < kNear && c.l.z < kNear && !view.orthographic) continue;
        if (lit) {
            // The normal is taken in world space, where the light direction is given, so moving
            // the camera does not change the shading.
            Vec3 wn = (world[size_t(ib)] - world[size_t(ia)]).cross(world[size_t(ic)] - world[size_t(ia)]);
            float f = Shading3D::brightness(wn);
            for (CamVertex* v : {&a, &b, &c}) v->c = Color{v->c.r * f, v->c.g * f, v->c.b * f, v->c.a};
        }
        drawClipped(p, view, a, b, c);
    }
}

void drawDepthLine(Painter& p, const View& view, const std::vector<Vec3>& points, const std::vector<float>& widths,
                   const std::vector<Color>& colors) {
    const size_t n = points.size();
    if (n < 2 || widths.size() < n || colors.size() < n) return;
    // Each segment is a quad facing the camera, its corners keeping their own depth.
    for (size_t i = 0; i + 1 < n; ++i) {
        Vec3 a = view.inverseRotation.rotate(points[i] - view.position);
        Vec3 b = view.inverseRotation.rotate(points[i + 1] - view.position);
        Vec3 d = b - a;
        // The camera sits at the origin here, so crossing the segment with its midpoint gives a
        // side at right angles to the line of sight. Orthographic sight lines are parallel to z,
        // so turning the segment a quarter within x and y is enough.
        Vec3 side = view.orthographic ? Vec3{-d.y, d.x, 0} : d.cross(a + d * 0.5f);
        side = side.normalized();
        // A segment of no length, or one seen exactly end-on, has no sideways direction to widen
        // along.
        if (side == Vec3{}) continue;
        Vec3 sa = side * (widths[i] * 0.5f), sb = side * (widths[i + 1] * 0.5f);
        // Lengthened by half a width at each end so the joints close.
        Vec3 ext = d.normalized();
        Vec3 a0 = a - ext * (widths[i] * 0.5f), b0 = b + ext * (widths[i + 1] * 0.5f);
        CamVertex q[4] = {{a0 - sa, colors[i]}, {a0 + sa, colors[i]}, {b0 + sb, colors[i + 1]}, {b0 - sb, colors[i + 1]}};
        drawClipped(p, view, q[0], q[1], q[2]);
        drawClipped(p, view, q[0], q[2], q[3]);
    }
}

}  // namespace kes
