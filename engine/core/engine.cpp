/*
 * Owns the objects, scenes, templates and timed work of a running game and advances them one frame
 * at a time. Attaching a component lists it by the hooks it has; changes of state then go through
 * sendLive, which calls enable and disable hooks and queues start hooks. Removal goes in stages
 * (mark and queue, run hooks, take out of the lists, free), so raw pointers leave the lists before
 * the memory goes. Parked trees use the same creation code, with new objects and serial numbers
 * diverted until unpark renumbers them. The order of steps in frame ties these parts together.
 */
#include "engine/core/engine.h"

#include <cxxabi.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace kes {

namespace {
// Set by the constructor, so the engine made last is the current one; the destructor clears it
// only if it still points to the engine going away.
Engine* gCurrent = nullptr;
// Times are float sums; this keeps "due at 0.3 s" from missing by a rounding.
constexpr double kTimeEpsilon = 1e-5;
}

namespace detail {
std::string demangle(const char* mangled) {
    // The demangler returns a buffer from malloc, so it is copied into s before being freed, and
    // freeing null is harmless. If demangling fails, the mangled name is used as it is. Only the
    // part after the last "::" is returned: "kes::Camera" gives "Camera".
    int status = 0;
    char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string s = (status == 0 && d) ? d : mangled;
    std::free(d);
    auto colon = s.rfind("::");
    return colon == std::string::npos ? s : s.substr(colon + 2);
}
}  // namespace detail

Scene::~Scene() = default;

Engine::Engine() {
    // The negative numbers keep these two scenes apart from listed ones, whose numbers are indices
    // from 0. Reloading while "Empty" is active therefore ends in the "no scene number" warning.
    // The active scene exists from the start so that createObject has somewhere to put objects
    // before any load.
    persistent_ = std::make_unique<Scene>(*this, -1, "DontDestroyOnLoad");
    active_ = std::make_unique<Scene>(*this, -2, "Empty");
    gCurrent = this;
}

// Only roots are passed to destroy, which marks their subtrees itself. It queues without touching
// objects_, so looping over that list here is fine. The last call frees everything at once instead
// of spreading it over frames.
void Engine::destroyAllObjects() {
    dropAllParked();
    for (auto& o : objects_)
        if (!o->destroyPending_ && !o->parent_) destroy(o.get());
    processRemovals();
    releaseRemoved(SIZE_MAX);
}

Engine::~Engine() {
    // Tear down every object while the engine's services still exist.
    destroyAllObjects();
    // Routines left after the removals still own their coroutine frames, which nothing else frees.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    active_.reset();
    persistent_.reset();
    if (gCurrent == this) gCurrent = nullptr;
}

Engine& Engine::current() {
    if (!gCurrent) {
        std::fprintf(stderr, "%s: no engine is running\n", program_invocation_short_name);
        std::abort();
    }
    return *gCurrent;
}
bool Engine::exists() { return gCurrent != nullptr; }

SettingsStore& Engine::store() {
    // The store is set from outside and not owned here. Callers that can do without one must ask
    // hasStore first, as this aborts instead of returning null.
    if (!store_) {
        log_.error("settings store used before one was opened");
        std::abort();
    }
    return *store_;
}

void Engine::removeSystem(EngineSystem* s) { systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end()); }

// --- objects and lifecycle

GameObject& Engine::createObject(std::string name, GameObject* parent) {
    // A child joins its parent's scene, which may be the persistent one, and not necessarily the
    // active scene.
    Scene& scene = parent ? parent->scene() : *active_;
    auto made = std::make_unique<GameObject>(*this, scene, std::move(name));
    GameObject& o = *made;
    // While stepParked runs a build step, new objects go to the parked tree's own list, so walks
    // over objects_ cannot meet them.
    if (parkingInto_) {
        o.parked_ = true;
        parkingInto_->objects.push_back(std::move(made));
    } else {
        objects_.push_back(std::move(made));
    }
    if (parent) o.setParent(parent, false);
    return o;
}

namespace {
// Scene order: objects by creation (ids grow), then components by attachment.
bool sceneOrder(const Component* a, const Component* b) {
    uint64_t oa = a->gameObject().id(), ob = b->gameObject().id();
    return oa != ob ? oa < ob : a->serial_ < b->serial_;
}
}  // namespace

bool Engine::isLive(const Component* c, bool includeInactive) {
    // The component's own enabled flag is not tested, so a disabled component on an active object
    // counts as live here, unlike in sendLive.
    return !c->destroyed_ && !c->gameObject().isDestroyed() && (includeInactive || c->gameObject().activeInHierarchy());
}

// Returns the tracker's own list, not a copy: attaching a component or a round of removals changes
// it under the caller. Sorting is put off until a read, so many attachments out of order cost one
// sort.
const std::vector<Component*>& Engine::trackerFor(std::type_index type, bool (*matches)(Component*)) {
    auto& slot = trackers_[type];
    if (!slot) {
        // Started late: pick up what exists once; attachments keep it current from here.
        slot = std::make_unique<Tracker>();
        slot->matches = matches;
        // The cached answers per hook table were made without this tracker; kept, they would hide
        // later attachments of known types from it.
        trackersOfType_.clear();
        ++sceneWalks_;
        for (auto& o : objects_)
            for (auto& c : o->components_)
                if (!c->destroyed_ && matches(c.get())) slot->list.push_back(c.get());
    }
    if (slot->unsorted) {
        std::stable_sort(slot->list.begin(), slot->list.end(), sceneOrder);
        slot->unsorted = false;
    }
    return slot->list;
}

// The first component with a given hook table asks each tracker whether it matches, and later ones
// reuse that answer. Appending normally keeps scene order. If the list ends with a component of
// object 9 and one is added to object 4, the order breaks and the list is marked for sorting at
// the next read.
void Engine::trackAttached(Component& c) {
    auto [it, fresh] = trackersOfType_.try_emplace(&c.hooks());
    if (fresh)
        for (auto& [type, t] : trackers_)
            if (t->matches(&c)) it->second.push_back(t.get());
    for (Tracker* t : it->second) {
        if (!t->list.empty() && sceneOrder(&c, t->list.back())) t->unsorted = true;
        t->list.push_back(&c);
    }
}

void Engine::onAttached(Component& c) {
    if (c.object_->parked_) {  // tracked, listed and woken when let in
        if (parkingInto_) parkingInto_->attached.push_back(&c);
        return;
    }
    trackAttached(c);
    const HookTable& h = c.hooks();
    // A component joins these lists once, whether active or not; tickList does the filtering on
    // each pass.
    if (h.update) updateList_.push_back(&c);
    if (h.fixedUpdate) fixedList_.push_back(&c);
    if (h.lateUpdate) lateList_.push_back(&c);
    // During a build the awake hook waits for endBuild. A component on an inactive object gets
    // none now; refreshLive wakes it once the object becomes active.
    if (building_ > 0)
        awakeQueue_.push_back(&c);
    else if (c.object_->activeInHierarchy())
        awakeNow(c);
}

void Engine::awakeNow(Component& c) {
    if (c.awoken_ || c.destroyed_) return;
    // Set before the hook runs, so a hook that leads back here cannot wake the component twice.
    c.awoken_ = true;
    if (c.hooks().awake) c.hooks().awake(&c);
    sendLive(c);
}

// Compares the wanted state with the last one announced, so hooks run only on a real change,
// however often this is called. Before awake it does nothing, which keeps enable hooks from
// running ahead of the awake hook.
void Engine::sendLive(Component& c) {
    if (!c.awoken_) return;
    bool live = c.enabled_ && !c.destroyed_ && c.object_->activeInHierarchy();
    if (live == c.wasLive_) return;
    // Stored before the hook is called, so a hook that toggles its own component is compared with
    // the new state.
    c.wasLive_ = live;
    if (live) {
        // The start hook is queued once and runs later from runStarts, after the enable hook
        // below.
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            startQueue_.push_back(&c);
        }
        if (c.hooks().onEnable) c.hooks().onEnable(&c);
    } else if (c.hooks().onDisable) {
        c.hooks().onDisable(&c);
    }
}

// Called when an object's activity changes; brings each component beneath it up to date. Those not
// yet awake are woken now, except during a build, where endBuild does it.
void Engine::refreshLive(GameObject& root) {
    std::vector<GameObject*> subtree;
    root.collectSubtree(subtree);
    for (GameObject* o : subtree) {
        // Copy: an enable hook may add components to its own object.
        std::vector<Component*> comps;
        for (auto& c : o->components_) comps.push_back(c.get());
        for (Component* c : comps) {
            if (c->destroyed_) continue;
            if (!c->awoken_) {
                if (building_ == 0 && o->activeInHierarchy()) awakeNow(*c);
            } else {
                sendLive(*c);
            }
        }
    }
}

void Engine::setActiveInternal(GameObject& o, bool on) {
    o.activeSelf_ = on;
    // A parked object only records the flag, as no hook may run before the tree is let in.
    if (o.parked_) return;
    // Under an inactive parent the subtree is inactive either way, so there is nothing to
    // announce.
    if (o.parent_ && !o.parent_->activeInHierarchy()) return;
    refreshLive(o);
}

void Engine::setEnabledInternal(Component& c, bool on) {
    if (c.enabled_ == on) return;
    c.enabled_ = on;
    sendLive(c);
}

// Builds nest, and only the outermost end wakes anything. A scene load counts 1, a template built
// inside it 2; the template's end brings it back to 1 and returns, and the scene's end wakes both.
// The queue is moved out first because awake hooks may start builds of their own.
void Engine::endBuild() {
    if (building_ == 0 || --building_ > 0) return;
    auto queue = std::move(awakeQueue_);
    awakeQueue_.clear();
    for (Component* c : queue)
        if (!c->destroyed_ && c->object_->activeInHierarchy()) awakeNow(*c);
}

void Engine::destroy(GameObject* obj, float delay) {
    if (!obj || obj->destroyPending_ || obj->parked_) return;
    // The entry holds a Ref, so if the object goes earlier by another way the entry is simply
    // dropped in frame.
    if (delay > 0) {
        delayedDestroys_.push_back({Ref<GameObject>(obj), time_.time + delay});
        return;
    }
    // The whole subtree reads as destroyed from here on, though its hooks run later in
    // processRemovals. Only the top object is queued, since destroyNow walks the subtree again.
    // Earlier entries of dying_ are already marked, so marking begins at the old size.
    const size_t from = dying_.size();
    obj->collectSubtree(dying_);
    for (size_t i = from; i < dying_.size(); ++i) dying_[i]->destroyPending_ = true;
    destroyQueue_.push_back(obj);
}

void Engine::destroy(Component* c) {
    // Nothing is marked yet: the component goes on ticking until the removals run, and it may be
    // queued twice. processRemovals skips the second entry because destroyed_ is set by then.
    if (!c || c->destroyed_) return;
    componentDestroyQueue_.push_back(c);
}

void Engine::dontDestroyOnLoad(GameObject& obj) {
    if (obj.parked_) return;  // a parked tree belongs to the scene it was built for
    // The whole tree moves, even when a child is passed in, because a scene load decides by the
    // root alone whether a tree stays.
    GameObject* root = &obj;
    while (root->parent_) root = root->parent_;
    std::vector<GameObject*> subtree;
    root->collectSubtree(subtree);
    for (GameObject* o : subtree) {
        o->survivesLoads_ = true;
        o->scene_ = persistent_.get();
    }
}

GameObject* Engine::find(std::string_view name, bool includeInactive) const {
    // Linear in the number of objects, returning the first match in creation order. Tag lookups
    // below use an index instead and count no walk.
    ++sceneWalks_;
    for (auto& o : objects_)
        if (!o->destroyPending_ && o->name == name && (includeInactive || o->activeInHierarchy())) return o.get();
    return nullptr;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    auto it = byTag_.find(tag);
    if (it == byTag_.end()) return nullptr;
    for (GameObject* o : it->second)
        if (!o->destroyPending_ && o->activeInHierarchy()) return o;
    return nullptr;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = byTag_.find(tag);
    if (it == byTag_.end()) return out;
    for (GameObject* o : it->second)
        if (!o->destroyPending_ && o->activeInHierarchy()) out.push_back(o);
    return out;
}

void Engine::untag(GameObject& o, std::string_view tag) {
    if (tag.empty()) return;
    auto it = byTag_.find(tag);
    if (it == byTag_.end()) return;
    std::erase(it->second, &o);
    // An empty list is dropped so the map holds only tags in use.
    if (it->second.empty()) byTag_.erase(it);
}

void Engine::retagged(GameObject& o, const std::string& oldTag) {
    // A parked object is entered in the index by unpark, once it has its final id.
    if (o.parked_) return;
    untag(o, oldTag);
    if (o.tag.empty()) return;
    auto& list = byTag_[o.tag.str()];
    // Inserts by id to keep creation order, which decides what findWithTag returns. With ids 2, 5
    // and 9 listed, object 7 goes in before 9.
    auto at = std::lower_bound(list.begin(), list.end(), &o,
                               [](const GameObject* a, const GameObject* b) { return a->id() < b->id(); });
    list.insert(at, &o);
}

std::vector<GameObject*> Engine::allObjects() const {
    ++sceneWalks_;
    std::vector<GameObject*> out;
    out.reserve(objects_.size());
    for (auto& o : objects_)
        if (!o->destroyPending_) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> Engine::hierarchyOrder() const {
    ++sceneWalks_;
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->parent_ && !o->destroyPending_) o->collectSubtree(out);
    // A live root may have children already marked for removal, and collecting the subtree brings
    // them along.
    std::erase_if(out, [](GameObject* o) { return o->destroyPending_; });
    return out;
}

void Engine::destroyNow(GameObject& root) {
    // Hooks may destroy more while this runs, so the kept list is lent out, not shared.
    std::vector<GameObject*> subtree = std::move(subtreeScratch_);
    subtree.clear();
    root.collectSubtree(subtree);
    // Children first, as their parents still exist while they go.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* o = *it;
        if (!o->destroyPending_) dying_.push_back(o);  // made under it after the request
        o->destroyPending_ = true;
        for (auto& c : o->components_) {
            if (c->destroyed_) continue;
            // The disable hook runs while the component is not yet flagged destroyed, the destroy
            // hook after it is. A component that never woke gets no destroy hook, so the two hooks
            // stay paired.
            if (c->wasLive_) {
                c->wasLive_ = false;
                if (c->hooks().onDisable) c->hooks().onDisable(c.get());
            }
            c->destroyed_ = true;
            if (c->awoken_ && c->hooks().onDestroy) c->hooks().onDestroy(c.get());
        }
    }
    subtreeScratch_ = std::move(subtree);
    listsDirty_ = true;
}

// Objects here have left the scene and had their hooks; only their memory remains. A budget above
// the count frees them all.
void Engine::releaseRemoved(size_t budget) {
    size_t n = std::min(budget, removed_.size());
    // Oldest first, in the order they were removed.
    for (size_t i = 0; i < n; ++i) removed_[i].reset();
    removed_.erase(removed_.begin(), removed_.begin() + std::ptrdiff_t(n));
}

void Engine::processRemovals() {
    // A sixteenth of a long backlog at least, so removals faster than the budget never pile up,
    // while a whole tile's objects are freed over the frames until the next one.
    releaseRemoved(std::max(kReleasedPerFrame, removed_.size() / 16));
    // Hooks run here may destroy more; keep going until nothing is queued.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // The queue is taken out before the loop because hooks may push onto it, and what they add
        // is picked up by the next round.
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (Component* c : comps) {
            if (c->destroyed_) continue;
            if (c->wasLive_) {
                c->wasLive_ = false;
                if (c->hooks().onDisable) c->hooks().onDisable(c);
            }
            c->destroyed_ = true;
            if (c->awoken_ && c->hooks().onDestroy) c->hooks().onDestroy(c);
            listsDirty_ = true;
            componentsGone_ = true;
        }
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (GameObject* o : objs) destroyNow(*o);
    }
    if (!listsDirty_) return;
    // Must come before components are erased below: the predicate reads each component's flag, and
    // the lists would otherwise keep pointers to freed memory.
    compactLists();
    // A routine ends with its owner; destroying the handle frees the suspended coroutine frame.
    for (auto& r : routines_)
        if (Component* c = r.owner.get(); r.handle && (!c || c->destroyed_)) {
            r.handle.destroy();
            r.handle = {};
        }
    std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });
    // Surviving objects are only looked through when one of their own components went.
    if (std::exchange(componentsGone_, false))
        for (auto& o : objects_)
            if (!o->destroyPending_)
                std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
    if (!dying_.empty()) takeOutDying();
    listsDirty_ = false;
}

void Engine::takeOutDying() {
    // The objects list is in id order, and a tile's objects lie side by side in it: each dying
    // object is found next to the one before, or by halving, without reading the others.
    std::sort(dying_.begin(), dying_.end(), [](const GameObject* a, const GameObject* b) { return a->id() < b->id(); });
    // Destroying a child and then its parent in the same frame lists the child twice.
    dying_.erase(std::unique(dying_.begin(), dying_.end()), dying_.end());
    std::vector<size_t>& at = dyingAt_;
    at.clear();
    size_t next = 0;
    // With ids 4, 7, 8, 9, 15 in the scene and 7, 8, 15 dying, 7 is found by search at position 1,
    // 8 directly at 2, and 15 by a new search at 4, since position 3 holds 9. The positions
    // collected are 1, 2 and 4.
    for (GameObject* o : dying_) {
        if (next >= objects_.size() || objects_[next].get() != o) {
            auto it = std::lower_bound(objects_.begin() + std::ptrdiff_t(next), objects_.end(), o->id(),
                                       [](const std::unique_ptr<GameObject>& a, uint64_t id) { return a->id() < id; });
            next = size_t(it - objects_.begin());
            if (next >= objects_.size() || objects_[next].get() != o) continue;  // not in the scene (already out)
        }
        at.push_back(next++);
        untag(*o, o->tag.str());
        // A parent that is going too keeps its child list; only a surviving parent must forget the
        // child.
        if (o->parent_ && !o->parent_->destroyPending_) {
            auto& sib = o->parent_->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
        }
        // Out of the scene now, and every Ref to them reads empty now; their memory is given back
        // a few objects a frame, so the frame that removes a whole tile does not also pay for freeing it.
        static_cast<Anchored&>(*o).anchor()->target = nullptr;
        for (auto& c : o->components_) static_cast<Anchored&>(*c).anchor()->target = nullptr;
    }
    dying_.clear();
    if (at.empty()) return;
    // Everything before the first dying position stays put. With positions 1, 2 and 4 out of five,
    // the object at 3 moves to 1 and the list shrinks to two. Relative order is kept, which the
    // search by id above depends on.
    size_t keep = at.front(), k = 0;
    for (size_t i = at.front(); i < objects_.size(); ++i) {
        if (k < at.size() && at[k] == i) {
            removed_.push_back(std::move(objects_[i]));
            ++k;
        } else {
            objects_[keep++] = std::move(objects_[i]);
        }
    }
    objects_.resize(keep);
    Transform::hierarchyChanged();
}

void Engine::compactLists() {
    // Part of structureVersion, so systems that cache what they found see that something was
    // removed.
    ++removalRounds_;
    auto dead = [](Component* c) { return c->destroyed_; };
    std::erase_if(updateList_, dead);
    std::erase_if(fixedList_, dead);
    std::erase_if(lateList_, dead);
    std::erase_if(startQueue_, dead);
    std::erase_if(awakeQueue_, dead);
    for (auto& [type, t] : trackers_) std::erase_if(t->list, dead);
}

// --- templates

void Engine::registerTemplate(const std::string& name, TemplateBuilder builder) {
    // park looks for a staged builder first, so an older one under this name would win over the
    // new plain builder.
    stagedTemplates_.erase(name);
    templates_[name] = std::move(builder);
}

void Engine::registerTemplate(const std::string& name, StagedTemplateBuilder builder) {
    // The plain form runs all steps at once for instantiate. The lambda copies the builder, so
    // this line must come before the move below.
    templates_[name] = [builder](Engine& e) -> GameObject& { return builder(e).finish(); };
    stagedTemplates_[name] = std::move(builder);
}
bool Engine::hasTemplate(std::string_view name) const { return templates_.find(name) != templates_.end(); }

GameObject* Engine::buildTemplate(const TemplateRef& t, const std::function<void(GameObject&)>& place) {
    auto it = templates_.find(t.name);
    if (it == templates_.end()) {
        log_.warning("no object template named \"" + t.name + "\"");
        return nullptr;
    }
    beginBuild();
    GameObject& root = it->second(*this);
    // Placed while the build is still open, so awake hooks see the root where the caller wants it.
    if (place) place(root);
    endBuild();
    return &root;
}

GameObject* Engine::instantiate(const TemplateRef& t, Vec3 position, Quat rotation) {
    return buildTemplate(t, [&](GameObject& root) {
        root.transform().setPosition(position);
        root.transform().setRotation(rotation);
    });
}

GameObject* Engine::instantiate(const TemplateRef& t) { return buildTemplate(t, {}); }

// --- parked trees

namespace {
// Wraps a plain builder as a staged one without pauses in between. The builder is taken by value
// because the coroutine can outlast the registration it was copied from.
BuildSteps wholeBuild(TemplateBuilder builder, Engine& e) { co_return builder(e); }
}  // namespace

uint64_t Engine::park(const TemplateRef& t) {
    auto tree = std::make_unique<ParkedTree>();
    if (auto staged = stagedTemplates_.find(t.name); staged != stagedTemplates_.end()) {
        tree->steps = staged->second(*this);
    } else if (auto plain = templates_.find(t.name); plain != templates_.end()) {
        tree->steps = wholeBuild(plain->second, *this);
    } else {
        log_.warning("no object template named \"" + t.name + "\"");
        return 0;
    }
    // Tickets start at 1, leaving 0 to mean failure. The tree sits behind a pointer, so its
    // address holds when the list grows.
    tree->ticket = ++parkTickets_;
    parked_.push_back(std::move(tree));
    return parkTickets_;
}

Engine::ParkedTree* Engine::findParked(uint64_t ticket) const {
    for (auto& t : parked_)
        if (t->ticket == ticket) return t.get();
    return nullptr;
}

std::vector<std::unique_ptr<Engine::ParkedTree>>::iterator Engine::parkedSlot(uint64_t ticket) {
    return std::find_if(parked_.begin(), parked_.end(), [&](const auto& t) { return t->ticket == ticket; });
}

bool Engine::parkedReady(uint64_t ticket) const {
    const ParkedTree* t = findParked(ticket);
    // The root is set only by a successful last step, so a rejected build is never ready. Its
    // entry stays listed until dropped.
    return t && t->root;
}

// Runs one step with object creation and serial numbers diverted into the tree, then puts the
// engine's state back. Returns true when the tree is finished or rejected, false when steps
// remain.
bool Engine::stepParked(ParkedTree& tree) {
    ParkedTree* outer = std::exchange(parkingInto_, &tree);
    uint64_t* outerCounter = std::exchange(serialCounter_, &tree.serials);
    // Nothing in the scene changed: observers of layers (physics filters) need not look again.
    const uint64_t layerChanges = LayerValue::changes_;
    const auto randomState = random_.state();
    tree.steps.step();
    LayerValue::changes_ = layerChanges;
    serialCounter_ = outerCounter;
    parkingInto_ = outer;
    // A build that draws random numbers would differ from one made later, and
    // would move the game's own sequence: the draw is undone and the tree never let in.
    const bool drew = random_.state() != randomState;
    if (drew) random_.setState(randomState);
    // Drawing a random number ends the build at once, even with steps left.
    if (!tree.steps.done() && !drew) return false;
    tree.root = tree.steps.root();
    tree.steps.reset();
    // The root must also be the first object made: unpark goes through the objects in creation
    // order and gives each child its parent's scene.
    if (drew || !tree.root || tree.objects.empty() || tree.objects.front().get() != tree.root) {
        log_.error(drew ? "a parked template build drew random numbers: it is built afresh when due"
                        : "a parked template build did not return the first object it made as its root");
        tree.root = nullptr;
        tree.objects.clear();
    }
    return true;
}

// Finishes the oldest tree before touching the next. With 5 steps to spend and trees needing 3 and
// 4, the first completes, the second gets 2, and the result is true because work remains.
bool Engine::buildParked(size_t steps) {
    for (size_t i = 0; i < parked_.size() && steps > 0; ++i)
        while (steps > 0 && !parked_[i]->steps.done()) {
            --steps;
            stepParked(*parked_[i]);
        }
    return std::any_of(parked_.begin(), parked_.end(), [](const auto& t) { return !t->steps.done(); });
}

GameObject* Engine::unpark(uint64_t ticket, Vec3 position, Quat rotation) {
    auto it = parkedSlot(ticket);
    if (it == parked_.end() || !(*it)->root) return nullptr;
    std::unique_ptr<ParkedTree> tree = std::move(*it);
    parked_.erase(it);
    ++parkedLetIn_;
    // Counted down once at the end of each frame, so building resumes in the third when a tree is
    // let in during the first.
    parkedPause_ = 2;
    // Numbered as if made now, so order by id, the tag lists and the trackers stay sorted.
    const uint64_t base = serial_;
    // Claims a block of numbers for the tree. If the scene has reached 100 and the tree used 7,
    // its 1 to 7 become 101 to 107 and the next new object gets 108.
    serial_ += tree->serials;
    // Holds back awake hooks until all objects are in the scene and the root has been placed.
    beginBuild();
    objects_.reserve(objects_.size() + tree->objects.size());
    for (auto& o : tree->objects) {
        GameObject& obj = *o;
        obj.id_ += base;
        obj.parked_ = false;
        obj.scene_ = obj.parent_ ? obj.parent_->scene_ : active_.get();
        objects_.push_back(std::move(o));
        if (!obj.tag.empty()) retagged(obj, {});
    }
    // Replays the attachments in their first order. This needs parked_ cleared above, since
    // onAttached would otherwise only note them again.
    for (Component* c : tree->attached) {
        c->serial_ += base;
        onAttached(*c);
    }
    Transform::hierarchyChanged();
    // stepParked undid the layer changes counted while building, so one change is reported now
    // that the objects can be seen.
    ++LayerValue::changes_;
    GameObject* root = tree->root;
    root->transform().setPosition(position);
    root->transform().setRotation(rotation);
    endBuild();
    return root;
}

void Engine::dropParked(uint64_t ticket) {
    auto it = parkedSlot(ticket);
    if (it == parked_.end()) return;
    std::unique_ptr<ParkedTree> tree = std::move(*it);
    parked_.erase(it);
    tree->steps.reset();  // holds pointers into the tree
}

void Engine::dropAllParked() {
    while (!parked_.empty()) dropParked(parked_.back()->ticket);
}

// --- scenes

void Engine::addScene(std::string name, SceneBuilder builder) { sceneList_.emplace_back(std::move(name), std::move(builder)); }

void Engine::loadScene(int number) {
    if (number < 0 || number >= int(sceneList_.size())) {
        log_.warning("no scene number " + std::to_string(number));
        return;
    }
    // A later request in the same frame replaces this one. Inside a frame nothing is unloaded
    // until flush, so hooks keep their objects.
    pendingScene_ = number;
    if (!inFrame_) flush();
}

void Engine::loadScene(std::string_view name) {
    for (size_t i = 0; i < sceneList_.size(); ++i)
        if (sceneList_[i].first == name) return loadScene(int(i));
    log_.warning("no scene named \"" + std::string(name) + "\"");
}

// Clears out the old scene fully before making the new one: parked trees, objects that do not
// survive loads, and calls and routines whose target went with them. Work belonging to survivors
// carries on.
void Engine::performSceneLoad(int number) {
    dropAllParked();
    for (auto& o : objects_)
        if (!o->survivesLoads_ && !o->parent_) destroy(o.get());
    processRemovals();
    releaseRemoved(SIZE_MAX);  // while the old scene's modules (physics worlds) still exist
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.target; });
    std::erase_if(invokes_, [](const Invoke& i) { return !i.target; });
    for (auto& r : routines_)
        if (!r.owner && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });
    // Replaced before the builder runs, so root objects it creates land in the new scene.
    active_ = std::make_unique<Scene>(*this, number, sceneList_[number].first);
    log_.info("scene " + std::to_string(number) + " \"" + active_->name() + "\" loaded");
    // Held open for the whole builder, so no awake hook meets a half-built scene.
    beginBuild();
    sceneList_[number].second(*this);
    endBuild();
}

void Engine::flush() {
    processRemovals();
    while (pendingScene_ >= 0) {
        int n = pendingScene_;
        // Cleared before loading, so a request made by the new scene's own hooks is noticed and
        // loaded by the next turn of the loop.
        pendingScene_ = -1;
        performSceneLoad(n);
    }
}

// --- scheduling

void Engine::scheduleInvoke(Component& c, std::string_view op, float delay) {
    // The name is checked when scheduling, so a wrong one warns here and not when it falls due.
    if (!c.hooks().info || c.hooks().info->ops.find(op) == c.hooks().info->ops.end()) {
        log_.warning(std::string("Trying to invoke method ") + c.className() + "." + std::string(op) +
                     " couldn't be called.");
        return;
    }
    // A negative delay counts as zero. The running order number settles ties between calls due at
    // the same time, and scheduling an operation twice runs it twice.
    invokes_.push_back({Ref<Component>(&c), std::string(op), time_.time + std::max(0.0f, delay), ++invokeOrder_});
}

void Engine::cancelInvoke(Component& c, std::string_view op) {
    // An empty name matches all of the component's pending calls.
    std::erase_if(invokes_, [&](const Invoke& i) { return i.target.get() == &c && (op.empty() || i.op == op); });
}

bool Engine::isInvoking(const Component& c, std::string_view op) const {
    return std::any_of(invokes_.begin(), invokes_.end(),
                       [&](const Invoke& i) { return i.target.get() == &c && (op.empty() || i.op == op); });
}

bool Engine::callOperation(Component& c, std::string_view op) {
    const ClassInfo* info = c.hooks().info;
    // Without class info there is no map to take an iterator from, so a default one stands in and
    // the test below stops before comparing it.
    auto it = info ? info->ops.find(op) : decltype(info->ops.end()){};
    if (!info || it == info->ops.end()) {
        log_.warning(std::string("no operation ") + c.className() + "." + std::string(op));
        return false;
    }
    // The operation reports failure as text; an empty result means success.
    std::string err = it->second(c, {});
    if (!err.empty()) {
        log_.warning(std::string(c.className()) + "." + std::string(op) + " " + err);
        return false;
    }
    return true;
}

void Engine::runInvokes() {
    // The list's memory is kept between frames (an invoke that calls itself again is due every few frames).
    std::vector<Invoke> due;
    due.swap(dueScratch_);
    due.clear();
    for (auto& i : invokes_)
        if (i.due <= time_.time + kTimeEpsilon) due.push_back(std::move(i));
    if (due.empty()) {
        dueScratch_.swap(due);
        return;
    }
    // Moved-from entries still carry their due time, a plain number, so the same test finds
    // exactly those taken above.
    std::erase_if(invokes_, [&](const Invoke& i) { return i.due <= time_.time + kTimeEpsilon; });
    std::sort(due.begin(), due.end(),
              [](const Invoke& a, const Invoke& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    // Runs from a separate list, so operations may schedule freely. A call added now with no delay
    // waits for the next frame, and cancelling no longer reaches calls already taken out.
    for (auto& i : due)
        if (Component* c = i.target.get(); c && !c->destroyed_) callOperation(*c, i.op);
    due.clear();
    if (dueScratch_.capacity() < due.capacity()) dueScratch_.swap(due);
}

void Engine::startRoutine(Component& c, Routine r, std::string_view cause) {
    auto h = r.release();
    if (!h) return;
    RoutineEntry e{Ref<Component>(&c), h, {}, 0, time_.frameCount, std::string(cause)};
    // Runs up to the first wait straight away, and a routine that ends there is never listed. It
    // is listed only afterwards, because this code may start other routines and grow the list.
    h.resume();
    if (h.done()) {
        h.destroy();
        return;
    }
    e.wait = h.promise().wait;
    // At time 2.0 a wait of 0.5 resumes at 2.5, on whichever clock the wait names.
    e.resumeAt = e.wait.kind == WaitKind::UnscaledSeconds ? time_.unscaledTime + e.wait.seconds
                                                          : time_.time + e.wait.seconds;
    routines_.push_back(e);
}

bool Engine::isRoutineRunning(const Component& c, std::string_view cause) const {
    return std::any_of(routines_.begin(), routines_.end(), [&](const RoutineEntry& r) {
        return r.handle && !r.handle.done() && r.owner.get() == &c && r.cause == cause;
    });
}

// Entries are emptied, not erased, so the indices runRoutines is using stay right; it erases them
// at its end.
void Engine::stopRoutines(Component& c) {
    for (auto& r : routines_)
        if (r.owner.get() == &c && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
}

// Only decides whether the wait is over. A frame wait begun in frame 10 is refused for the rest of
// frame 10 and passes in frame 11.
bool Engine::stepRoutine(RoutineEntry& e) {
    switch (e.wait.kind) {
        case WaitKind::Frame:
            if (e.frameStarted >= time_.frameCount) return false;
            break;
        case WaitKind::ScaledSeconds:
            if (time_.time + kTimeEpsilon < e.resumeAt) return false;
            break;
        case WaitKind::UnscaledSeconds:
            if (time_.unscaledTime + kTimeEpsilon < e.resumeAt) return false;
            break;
    }
    return true;
}

void Engine::runRoutines() {
    // Routines started during this pass lie past n and are first looked at next frame.
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (!routines_[i].handle) continue;
        Component* owner = routines_[i].owner.get();
        if (!owner || owner->destroyed_) {
            routines_[i].handle.destroy();
            routines_[i].handle = {};
            continue;
        }
        if (!stepRoutine(routines_[i])) continue;
        auto h = routines_[i].handle;
        h.resume();  // may start routines: index i stays valid, references do not
        if (h.done()) {
            h.destroy();
            routines_[i].handle = {};
            continue;
        }
        // Looked up afresh, since the resumed code may have made the vector move its entries.
        auto& e = routines_[i];
        e.wait = h.promise().wait;
        e.frameStarted = time_.frameCount;
        e.resumeAt = e.wait.kind == WaitKind::UnscaledSeconds ? time_.unscaledTime + e.wait.seconds
                                                              : time_.time + e.wait.seconds;
    }
    std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });
}

// --- frame

void Engine::runStarts() {
    // Start hooks may create components that need starting too; looping lets those start before
    // the next tick or update.
    while (!startQueue_.empty()) {
        auto queue = std::move(startQueue_);
        startQueue_.clear();
        for (Component* c : queue) {
            c->startQueued_ = false;
            if (c->destroyed_ || c->started_) continue;
            if (!c->isActiveAndEnabled()) continue;  // queued again when it goes live
            c->started_ = true;
            if (c->hooks().start) c->hooks().start(c);
        }
    }
}

void Engine::tickList(std::vector<Component*>& list, void (*HookTable::*hook)(Component*)) {
    // Hooks may append to the list, so it is walked by index up to its old length. Newcomers have
    // not started yet and wait for a later pass.
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // Objects marked for removal stop ticking at once, even earlier in the same pass.
        if (c->destroyed_ || !c->started_ || !c->wasLive_ || c->object_->destroyPending_) continue;
        (c->hooks().*hook)(c);
    }
}

void Engine::frame(float unscaledDt) {
    inFrame_ = true;
    // A NaN or infinite step becomes zero, and a long stall is cut to the maximum, which also
    // bounds the physics ticks made up afterwards. With a maximum of 0.1, a 2 s stall counts as
    // 0.1 s on both clocks.
    float dt = std::clamp(std::isfinite(unscaledDt) ? unscaledDt : 0.0f, 0.0f, time_.maximumDeltaTime);
    time_.unscaledDeltaTime = dt;
    time_.unscaledTime += dt;
    time_.deltaTime = dt * time_.timeScale;
    // A running average: from 0.016, a frame of 0.036 gives 0.0128 + 0.0072 = 0.020. The first
    // frame has no past to blend with.
    time_.smoothDeltaTime = time_.frameCount == 0 ? time_.deltaTime
                                                  : time_.smoothDeltaTime * 0.8f + time_.deltaTime * 0.2f;
    ++time_.frameCount;
    // Kept because the ticks below overwrite the scaled clock.
    double frameStartTime = time_.time;

    for (auto* s : systems_) s->beginFrame();

    // Physics ticks: the accumulator holds scaled time not yet simulated.
    scaledAccumulator_ += time_.deltaTime;
    float step = time_.fixedDeltaTime;
    float frameDelta = time_.deltaTime;
    // With a step of 0.02 and 0.05 gathered, two ticks run and 0.01 is left for the next frame.
    // The small tolerance lets a step through that rounding left just short. A step of zero or
    // less runs no ticks, where it would otherwise loop forever.
    while (step > 0 && scaledAccumulator_ + 1e-7 >= step) {
        scaledAccumulator_ -= step;
        time_.inFixedStep = true;
        time_.deltaTime = step;
        time_.time = time_.fixedTime;  // scaled clock reads the physics clock inside ticks
        // A component that has just gone live gets its start hook before its first fixedUpdate.
        runStarts();
        tickList(fixedList_, &HookTable::fixedUpdate);
        for (auto* m : persistent_->modules()) m->fixedStep(step);
        for (auto* m : active_->modules()) m->fixedStep(step);
        time_.fixedTime += step;
        time_.inFixedStep = false;
    }
    time_.deltaTime = frameDelta;
    time_.time = frameStartTime + frameDelta;
    // How far the leftover time reaches into the next step: 0.01 of 0.02 gives 0.5. The tolerance
    // above can leave the remainder slightly negative, hence the clamp.
    if (step > 0) time_.fixedAlpha = float(std::clamp(scaledAccumulator_ / step, 0.0, 1.0));
    for (auto* m : persistent_->modules()) m->afterPhysics();
    for (auto* m : active_->modules()) m->afterPhysics();

    // Catches components made during the ticks, and all new ones in a frame without any tick.
    runStarts();
    tickList(updateList_, &HookTable::update);
    tickList(lateList_, &HookTable::lateUpdate);

    runInvokes();
    runRoutines();

    for (auto& d : delayedDestroys_)
        if (d.due <= time_.time + kTimeEpsilon)
            if (GameObject* o = d.target.get()) {
                // Emptied so the erase below drops the entry; destroy only queues the object, and
                // flush removes it in this same frame.
                d.target.reset();
                destroy(o);
            }
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.target; });
    // Still inside the frame, so a scene asked for by a hook here is only noted and then loaded by
    // flush's own loop.
    flush();
    // No build steps in a frame that let a tree in, nor in the next, which steps its colliders in.
    if (parkedPause_ > 0)
        --parkedPause_;
    else if (parkedStepsPerFrame_ > 0 && !parked_.empty())
        buildParked(parkedStepsPerFrame_);

    for (auto* s : systems_) s->endFrame();
    inFrame_ = false;
}

// --- application

void Engine::openUrl(const std::string& url) {
    // The host's callbacks here and below are optional; with none set, the request is still logged
    // or stored.
    log_.info("open URL: " + url);
    if (urlOpener) urlOpener(url);
}

void Engine::setScreenNeverSleeps(bool on) {
    neverSleep_ = on;
    if (screenSaverControl) screenSaverControl(on);
}

void Engine::share(const std::string& title, const std::string& text) {
    log_.info("share: " + title + " - " + text);
    if (clipboardWriter) clipboardWriter(title + "\n" + text);
}

}  // namespace kes
