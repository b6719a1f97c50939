// Ropes: chains of link bodies joined by hinges between two anchors, built
// step by step from a stock of prepared links, drawn as the links themselves
// or as one line that a cut splits; the C/R rope maker and the pointer blade.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/audio/clip.h"
#include "engine/core/engine.h"
#include "engine/render/material.h"

namespace kes {
class AudioSource;
class Camera;
class Collider2D;
class TrailRenderer;
}  // namespace kes

namespace kestrava {

/// Draws a rope through its links (the children of the object it sits on, in
/// order) as one line per unbroken piece; a cut splits a piece at a link.
class RopeLine : public kes::Component {
public:
    static constexpr const char* kClassName = "RopeLine";

    kes::MaterialPtr material;
    float width = 0.2f;
    /// Runs of link objects, each drawn as one line.
    std::vector<std::vector<kes::Ref<kes::GameObject>>> pieces;

    /// Starts one piece over the given links.
    void setLinks(const std::vector<kes::GameObject*>& links);
    /// Splits the piece holding the link named `linkName` there (the link itself is dropped);
    /// `newMaterialPerChunk` gives each resulting piece its own copy of the material.
    void split(const std::string& linkName, bool newMaterialPerChunk);
    void lateUpdate();
    void dumpState(nlohmann::json& j) const;

private:
    std::vector<kes::Ref<kes::GameObject>> lines_;  // one LineRenderer object per piece
    void syncLines();
};

/// Builds and removes ropes between anchors. Not a component: the rope maker holds one.
class RopeBuilder {
public:
    static constexpr const char* kLinkTag = "rope2D";

    /// Clones `count` links from the template into a hidden stock.
    void prepare(const kes::TemplateRef& link, int count);
    /// Links still in the stock.
    int stockCount() const;
    /// The template's link, measured: width along x of its renderer's bounds (0 without a renderer).
    float linkWidth() const;
    /// Whether the template's link carries a hinge joint.
    bool linkHasHinge() const;
    /// A routine that builds one rope between the anchors under `holder`, one link per `delay` seconds.
    kes::Routine buildWithDelay(kes::GameObject* holder, kes::TemplateRef link, kes::GameObject* a,
                                kes::GameObject* b, bool lockFirst, bool lockLast, bool joinA, bool joinB,
                                bool hideEnds, bool asLine, kes::MaterialPtr material, float width, float delay);
    /// Removes every rope this builder has built.
    void removeRopes();
    /// Ropes built and not removed.
    int ropeCount() const;

private:
    kes::GameObject* takeLink(const kes::TemplateRef& link);
    kes::Ref<kes::GameObject> stockRoot_;
    std::vector<kes::Ref<kes::GameObject>> stock_;
    std::vector<kes::Ref<kes::GameObject>> built_;
    kes::TemplateRef template_;
};

class RuntimeRope : public kes::Component {
public:
    static constexpr const char* kClassName = "RuntimeRope";
    static constexpr int kStock = 50;

    kes::TemplateRef chainObject;
    kes::Ref<kes::GameObject> pointsHolder;
    bool connectEndPoints = true;
    kes::Ref<kes::GameObject> pointA, pointB;
    bool lockFirstChain = false, lockLastChain = false;
    bool connectToA = true, connectToB = true;
    bool hideEndChains = true;
    bool drawAsLine = false;
    kes::MaterialPtr ropeMat;
    float delay = 0.01f;
    float ropeWidth = 0;
    kes::Ref<kes::GameObject> chainsHolder;
    std::vector<kes::Ref<kes::GameObject>> pointsHolderArray;
    RopeBuilder rope;

    void start();
    void update();

    static void reflect(kes::ClassBuilder<RuntimeRope>& c);
    void dumpState(nlohmann::json& j) const;

private:
    void Create();
};

class RopeCutter : public kes::Component {
public:
    static constexpr const char* kClassName = "RopeCutter";
    static constexpr float kCutSpacing = 0.2f;
    static constexpr float kTrailPause = 0.05f;

    bool useTouch = false;
    kes::ClipPtr cutSound;
    kes::TemplateRef cutFX;
    bool limitCutCount = false;
    int maxCutCount = 5;
    bool limitCutPerObject = false;
    int maxCutPerObject = 2;
    bool newMatPerChunk = true;
    bool cutting = false;
    bool cut = true;
    int cutCount = 0;
    float lastCutTime = 0, trailRendTime = 0, dragEndTime = 0;
    kes::Ref<kes::GameObject> tr;
    kes::Ref<kes::Camera> cam;
    kes::Ref<kes::AudioSource> audioSrc;
    kes::Ref<kes::TrailRenderer> trailRend;
    std::map<int, int> ropeHash;

    void start();
    void update();
    void onTriggerExit2D(kes::Collider2D& c);

    void dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }
    static void reflect(kes::ClassBuilder<RopeCutter>& c);
};

}  // namespace kestrava
