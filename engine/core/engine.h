// The engine: object store, scenes, the frame loop, delayed calls, timed
// routines and the services a component reaches through kes::engine().
//
// One frame, in order:
//   systems' beginFrame (input)
//   physics ticks at the fixed step (none, one or several): fixedUpdate hooks,
//       then each scene module's fixedStep (the physics step and its callbacks)
//   start hooks, update hooks, lateUpdate hooks
//   delayed calls, timed routines
//   queued removals, then a requested scene load
//   systems' endFrame (drawing, audio, committing the settings store)
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/build_steps.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"

namespace kes {

class SettingsStore;

/// Per-scene extension (the 2D physics world, for example).
class SceneModule {
public:
    virtual ~SceneModule() = default;
    /// One physics step of `dt` seconds, after the fixedUpdate hooks.
    virtual void fixedStep(float dt) { (void)dt; }
    /// Once per frame after the physics ticks, with Time::fixedAlpha set.
    virtual void afterPhysics() {}
};

class Scene {
public:
    Scene(Engine& engine, int number, std::string name) : engine_(engine), number_(number), name_(std::move(name)) {}
    ~Scene();
    int number() const { return number_; }
    const std::string& name() const { return name_; }
    Engine& engine() const { return engine_; }

    /// The scene's module of type M, made on first use.
    template <class M>
    M& module() {
        auto& slot = modules_[std::type_index(typeid(M))];
        if (!slot) {
            slot = std::make_unique<M>(*this);
            moduleOrder_.push_back(slot.get());
        }
        return static_cast<M&>(*slot);
    }
    template <class M>
    M* findModule() const {
        auto it = modules_.find(std::type_index(typeid(M)));
        return it == modules_.end() ? nullptr : static_cast<M*>(it->second.get());
    }
    const std::vector<SceneModule*>& modules() const { return moduleOrder_; }

private:
    Engine& engine_;
    int number_;
    std::string name_;
    std::map<std::type_index, std::unique_ptr<SceneModule>> modules_;
    std::vector<SceneModule*> moduleOrder_;
};

/// Engine-wide service ticked at the frame's edges (input, audio, drawing, store).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void beginFrame() {}
    virtual void endFrame() {}
};

/// A named builder of an object tree: what an editor would save as a template.
using TemplateBuilder = std::function<GameObject&(Engine&)>;

/// A template builder in steps (build_steps.h): run at once by instantiate,
/// a few steps a frame by park. It builds only its own tree and draws no
/// random numbers, so a parked build is the same as one made at once.
using StagedTemplateBuilder = std::function<BuildSteps(Engine&)>;

/// Reference to an object template, as a component field holds it.
struct TemplateRef {
    std::string name;
    bool empty() const { return name.empty(); }
};

using SceneBuilder = std::function<void(Engine&)>;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine components run in (the one most recently constructed).
    static Engine& current();
    static bool exists();

    // --- services
    Time& time() { return time_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    SettingsStore& store();
    void setStore(SettingsStore* store) { store_ = store; }
    bool hasStore() const { return store_ != nullptr; }

    void addSystem(EngineSystem* s) { systems_.push_back(s); }
    void removeSystem(EngineSystem* s);
    template <class S>
    S* system() const {
        for (auto* s : systems_)
            if (auto* t = dynamic_cast<S*>(s)) return t;
        return nullptr;
    }

    // --- objects
    /// A new object at the root of the active scene.
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    /// Removes the object (and its subtree) at the end of the frame, or after `delay` scaled seconds.
    void destroy(GameObject* obj, float delay = 0);
    void destroy(Component* c);
    /// Keeps a root object and its subtree alive across scene loads.
    void dontDestroyOnLoad(GameObject& obj);

    GameObject* find(std::string_view name, bool includeInactive = false) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        ++sceneWalks_;
        for (auto& o : objects_)
            if (!o->destroyPending_ && (includeInactive || o->activeInHierarchy()))
                if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        ++sceneWalks_;
        std::vector<T*> out;
        for (auto& o : objects_)
            if (!o->destroyPending_ && (includeInactive || o->activeInHierarchy()))
                for (auto* t : o->getComponents<T>()) out.push_back(t);
        return out;
    }
    /// Components of type T (or derived from it) not yet removed, in scene order
    /// (objects by creation, then each object's components), kept up to date as
    /// components come and go: a system that needs them every frame reads this
    /// instead of walking the scene. Entries may be disabled, inactive or on an
    /// object about to be removed; `isLive` tells.
    template <class T>
    const std::vector<Component*>& tracked() {
        const std::vector<Component*>& list = trackerFor(typeid(T), [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
        return list;
    }
    /// Not removed, not on an object being removed, and active in the hierarchy.
    static bool isLive(const Component* c, bool includeInactive = false);
    /// Whole-scene walks so far (finds, object lists): a steady frame makes none.
    uint64_t sceneWalks() const { return sceneWalks_; }

    /// Every live object in creation order (roots and children alike).
    std::vector<GameObject*> allObjects() const;
    /// Objects in hierarchy order: each root followed by its subtree.
    std::vector<GameObject*> hierarchyOrder() const;

    // --- templates
    void registerTemplate(const std::string& name, TemplateBuilder builder);
    void registerTemplate(const std::string& name, StagedTemplateBuilder builder);
    bool hasTemplate(std::string_view name) const;
    /// Builds the template and places its root; nullptr (with a log line) for an unknown name.
    GameObject* instantiate(const TemplateRef& t, Vec3 position, Quat rotation = {});
    /// Builds the template where and as turned as the template itself places its root.
    GameObject* instantiate(const TemplateRef& t);
    GameObject* instantiate(const TemplateRef& t, Vec3 position, float rotationZ) {
        return instantiate(t, position, Quat::axisAngle({0, 0, 1}, rotationZ));
    }

    // --- parked trees: built off the scene ahead of time
    /// Starts building template `t` off the scene, a few steps a frame. Until it
    /// is let in, the tree is outside the scene in every way: no find, object
    /// list, tag, tick or tracker sees it and no creation hook has run. Returns
    /// its ticket, or 0 (with a log line) for an unknown name.
    uint64_t park(const TemplateRef& t);
    /// Whether the parked tree of `ticket` is complete.
    bool parkedReady(uint64_t ticket) const;
    /// Lets a complete parked tree into the active scene: afterwards it is what
    /// instantiate would have made here and now (ids, object order, tags,
    /// trackers, creation hooks). nullptr, and the tree stays, if not complete.
    GameObject* unpark(uint64_t ticket, Vec3 position, Quat rotation = {});
    /// Frees a parked tree, complete or not. Parked trees also go with their scene.
    void dropParked(uint64_t ticket);
    /// Runs up to `steps` build steps of parked trees, oldest tree first; false once none remain.
    bool buildParked(size_t steps);
    size_t parkedCount() const { return parked_.size(); }
    /// Parked trees let in so far.
    uint64_t parkedLetIn() const { return parkedLetIn_; }
    /// Build steps run at the end of each frame (default 1), except in the frame that
    /// let a tree in and the one after it.
    void setParkedStepsPerFrame(size_t steps) { parkedStepsPerFrame_ = steps; }

    /// While building (scene load, template) creation hooks wait until the
    /// build completes, so builders can fill in fields first.
    void beginBuild() { ++building_; }
    void endBuild();

    // --- scenes
    void addScene(std::string name, SceneBuilder builder);
    int sceneCount() const { return int(sceneList_.size()); }
    /// Loads scene `number` at the end of this frame (or now, outside a frame).
    void loadScene(int number);
    void loadScene(std::string_view name);
    void reloadScene() { loadScene(activeScene().number()); }
    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return *persistent_; }

    // --- frame
    /// Runs one frame of `unscaledDt` seconds.
    void frame(float unscaledDt);
    /// Runs queued removals and a pending scene load now (tests, loaders).
    void flush();
    /// Destroys every object now, survivors included: the host calls it while
    /// its systems (audio, drawing) still exist, before tearing them down.
    void destroyAllObjects();

    // --- scheduling (used through Component)
    void scheduleInvoke(Component& c, std::string_view op, float delay);
    void cancelInvoke(Component& c, std::string_view op);
    bool isInvoking(const Component& c, std::string_view op) const;
    /// `cause`, when given, names the routine for `isRoutineRunning`.
    void startRoutine(Component& c, Routine r, std::string_view cause = {});
    bool isRoutineRunning(const Component& c, std::string_view cause) const;
    void stopRoutines(Component& c);
    size_t pendingInvokeCount() const { return invokes_.size(); }
    /// Scaled seconds gathered towards the next physics step; with the frame times it fixes when steps fall.
    double physicsPhase() const { return scaledAccumulator_; }
    void setPhysicsPhase(double s) { scaledAccumulator_ = s; }
    size_t routineCount() const { return routines_.size(); }
    /// Runs a registered operation by name now; false (with a warning) if unknown.
    bool callOperation(Component& c, std::string_view op);

    // --- application
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    /// Opens a web address; the window build hands it to the desktop, headless only logs it.
    void openUrl(const std::string& url);
    void setScreenNeverSleeps(bool on);
    /// Started with the developer switch: scenes may show their debug controls.
    bool developerMode() const { return developer_; }
    void setDeveloperMode(bool on) { developer_ = on; }
    bool screenNeverSleeps() const { return neverSleep_; }
    /// Shares a title and text: clipboard and the debug log.
    void share(const std::string& title, const std::string& text);
    std::function<void(const std::string&)> urlOpener;
    std::function<void(const std::string&)> clipboardWriter;
    std::function<void(bool)> screenSaverControl;

    // internal, from GameObject
    void onAttached(Component& c);
    void setActiveInternal(GameObject& o, bool on);
    void setEnabledInternal(Component& c, bool on);
    void retagged(GameObject& o, const std::string& oldTag);
    uint64_t nextSerial() { return ++*serialCounter_; }
    /// Changes whenever an object or a component is added or removed, so a
    /// system may keep what it found on objects until then.
    uint64_t structureVersion() const { return serial_ + removalRounds_; }
    bool inBuild() const { return building_ > 0; }

private:
    struct Invoke {
        Ref<Component> target;
        std::string op;
        double due;
        uint64_t order;
    };
    struct RoutineEntry {
        Ref<Component> owner;
        Routine::Handle handle;
        RoutineWait wait;
        double resumeAt = 0;
        uint64_t frameStarted = 0;
        std::string cause;
    };
    struct DelayedDestroy {
        Ref<GameObject> target;
        double due;
    };

    GameObject* buildTemplate(const TemplateRef& t, const std::function<void(GameObject&)>& place);
    void awakeNow(Component& c);
    void refreshLive(GameObject& root);
    void sendLive(Component& c);
    void runStarts();
    void tickList(std::vector<Component*>& list, void (*HookTable::*hook)(Component*));
    void runInvokes();
    void runRoutines();
    bool stepRoutine(RoutineEntry& e);
    void processRemovals();
    /// Frees up to `budget` of the objects already taken out of the scene.
    void releaseRemoved(size_t budget);
    static constexpr size_t kReleasedPerFrame = 32;
    void destroyNow(GameObject& o);
    void performSceneLoad(int number);
    void compactLists();
    struct Tracker {
        bool (*matches)(Component*);
        std::vector<Component*> list;
        bool unsorted = false;
    };
    const std::vector<Component*>& trackerFor(std::type_index type, bool (*matches)(Component*));
    void trackAttached(Component& c);
    // The trackers a component type belongs to, by its hook table (one per type), so attaching
    // asks each tracker once per type, not once per component; cleared when a tracker starts.
    std::unordered_map<const HookTable*, std::vector<Tracker*>> trackersOfType_;

    Time time_;
    Log log_;
    Random random_;
    SettingsStore* store_ = nullptr;
    std::vector<EngineSystem*> systems_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<std::unique_ptr<GameObject>> removed_;  // out of the scene, not yet freed
    std::vector<Component*> updateList_, fixedList_, lateList_, startQueue_, awakeQueue_;
    std::vector<GameObject*> destroyQueue_, subtreeScratch_;
    std::vector<GameObject*> dying_;  // marked for removal this frame, not yet out of the scene
    std::vector<size_t> dyingAt_;
    void takeOutDying();
    std::vector<Component*> componentDestroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Invoke> invokes_, dueScratch_;
    std::vector<RoutineEntry> routines_;
    uint64_t serial_ = 0, invokeOrder_ = 0;
    int building_ = 0;
    bool listsDirty_ = false;
    bool componentsGone_ = false;  // a component of an object that stays was destroyed
    mutable uint64_t sceneWalks_ = 0;
    uint64_t removalRounds_ = 0;
    // Tagged objects by tag, each list in creation order.
    std::map<std::string, std::vector<GameObject*>, std::less<>> byTag_;
    void untag(GameObject& o, std::string_view tag);
    std::map<std::type_index, std::unique_ptr<Tracker>> trackers_;

    std::map<std::string, TemplateBuilder, std::less<>> templates_;
    std::map<std::string, StagedTemplateBuilder, std::less<>> stagedTemplates_;
    struct ParkedTree {
        uint64_t ticket = 0;
        BuildSteps steps;
        GameObject* root = nullptr;  // set once the last step ran
        // Ids and serials counted from 0 while parked, moved past the scene's when let in.
        uint64_t serials = 0;
        std::vector<std::unique_ptr<GameObject>> objects;  // creation order
        std::vector<Component*> attached;                    // attachment order
    };
    std::vector<std::unique_ptr<ParkedTree>> parked_;
    ParkedTree* parkingInto_ = nullptr;
    uint64_t* serialCounter_ = &serial_;
    uint64_t parkTickets_ = 0;
    size_t parkedStepsPerFrame_ = 1;
    uint64_t parkedLetIn_ = 0;
    int parkedPause_ = 0;  // frames left without build steps
    ParkedTree* findParked(uint64_t ticket) const;
    std::vector<std::unique_ptr<ParkedTree>>::iterator parkedSlot(uint64_t ticket);
    bool stepParked(ParkedTree& tree);
    void dropAllParked();
    std::vector<std::pair<std::string, SceneBuilder>> sceneList_;
    std::unique_ptr<Scene> persistent_, active_;
    int pendingScene_ = -1;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    bool neverSleep_ = false;
    bool developer_ = false;
    double scaledAccumulator_ = 0;
};

/// Shorthands for the current engine's services.
inline Engine& engine() { return Engine::current(); }
inline Time& gameTime() { return Engine::current().time(); }
inline Log& debugLog() { return Engine::current().log(); }
inline Random& rng() { return Engine::current().random(); }

}  // namespace kes
