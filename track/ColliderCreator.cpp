/*
 * Recovers the boundary loops of a triangle mesh and turns them into a polygon collider when the
 * object starts. outlines cancels the edges that two triangles share, links the rest into a
 * next-vertex map and walks that map loop by loop. start feeds it the object's own mesh, unless a
 * polygon collider is already there.
 */
#include "track/ColliderCreator.h"

#include <map>
#include <unordered_map>

#include "engine/physics2d/physics2d.h"
#include "engine/render/renderer.h"

namespace kestrava {

std::vector<std::vector<kes::Vec2>> ColliderCreator::outlines(const std::vector<kes::Vec2>& vertices,
                                                              const std::vector<int>& triangles) {
    const int n = int(vertices.size());
    // Edges keyed by their unordered pair, keeping the direction first met; shared edges cancel.
    std::map<std::pair<int, int>, std::pair<int, int>> edges;
    std::vector<std::pair<int, int>> order;  // insertion order, so the successor choice is deterministic
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        int tri[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
        if (tri[0] < 0 || tri[1] < 0 || tri[2] < 0 || tri[0] >= n || tri[1] >= n || tri[2] >= n) {
            kes::debugLog().info("ColliderCreator: triangle " + std::to_string(t / 3) + " points outside the mesh.");
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            int a = tri[k], b = tri[(k + 1) % 3];
            auto key = std::minmax(a, b);
            auto it = edges.find(key);
            // Meeting an edge again removes it, so the rim is what remains. For triangles 0,1,2
            // and 0,2,3 the edge 2-0 goes in and 0-2 takes it out, leaving the walk 0, 1, 2, 3 and
            // back to 0.
            if (it != edges.end()) {
                edges.erase(it);
            } else {
                edges.emplace(key, std::make_pair(a, b));
                order.push_back(key);
            }
        }
    }
    std::unordered_map<int, int> successor;
    for (auto& key : order) {
        auto it = edges.find(key);
        if (it == edges.end()) continue;
        // Where two rims touch, the first edge met wins, so a vertex has at most one successor.
        successor.try_emplace(it->second.first, it->second.second);
    }

    std::vector<std::vector<kes::Vec2>> paths;
    int start = 0, highest = 0;
    std::vector<kes::Vec2> path;
    for (;;) {
        int v = start;
        size_t steps = 0;
        do {
            path.push_back(vertices[size_t(v)]);
            auto it = successor.find(v);
            if (it == successor.end()) {
                kes::debugLog().info("ColliderCreator: the outline from vertex " + std::to_string(start) +
                                     " stops open at vertex " + std::to_string(v) + "; tracing stopped.");
                return paths;
            }
            v = it->second;
            if (v > highest) highest = v;
            // A closed loop visits a vertex at most once, so more than n steps means the walk is
            // in a cycle that misses start.
            if (++steps > size_t(n)) {
                kes::debugLog().info("ColliderCreator: the outline from vertex " + std::to_string(start) +
                                     " never returns to it; tracing stopped.");
                return paths;
            }
        } while (v != start);
        paths.push_back(std::move(path));
        path.clear();
        // Outlines must be numbered one after another without gaps: after a loop over 0 to 3 the
        // next has to begin at 4, or tracing ends here.
        start = highest + 1;
        if (!successor.count(start)) break;
    }
    return paths;
}

void ColliderCreator::start() {
    kes::GameObject& o = gameObject();
    if (o.getComponent<kes::PolygonCollider2D>()) return;
    auto* mesh = o.getComponent<kes::MeshRenderer>();
    // outlines reads vertex 0 before any check, so an empty mesh has to be turned away here.
    if (!mesh || mesh->vertices.empty() || mesh->triangles.empty()) return;
    auto paths = outlines(mesh->vertices, mesh->triangles);
    if (paths.empty()) kes::debugLog().info("ColliderCreator: " + o.name + " has no closed outline; it is not solid.");
    auto& collider = o.addComponent<kes::PolygonCollider2D>();
    collider.setPathCount(0);
    for (auto& p : paths) collider.addPath(std::move(p));
}

}  // namespace kestrava
