// The state dump: what `dump` writes and `expect` reads.
#include <map>

#include "engine/app/app.h"
#include "engine/app/gravity_probe.h"
#include "engine/core/reflect.h"
#include "engine/input/input.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_system.h"

namespace kes {

namespace {

// Built on first use, so a section can be registered while other globals are still being
// initialised. The map is sorted, so build runs the sections in name order.
std::map<std::string, std::function<nlohmann::json()>>& sections() {
    static std::map<std::string, std::function<nlohmann::json()>> all;
    return all;
}

nlohmann::json objectEntry(GameObject& o) {
    nlohmann::json j;
    j["active"] = o.activeInHierarchy();
    j["tag"] = o.tag.str();
    j["layer"] = int(o.layer);
    j["position"] = toJson(o.transform().position());
    j["rotation"] = toJson(o.transform().rotationZ());
    // Hooks write into the same object as the common keys above, so a hook that assigns a key
    // already present replaces its value, and of two components assigning one key the later wins.
    for (auto& c : o.components())
        if (!c->destroyed_ && c->hooks().dumpState) c->hooks().dumpState(c.get(), j);
    return j;
}

// Whether a lookup of `rest` (the path after "objects.") can land on the key of
// an object with this name: the name itself or "name#n", then a dot or the end.
bool mayReach(std::string_view rest, const std::string& name) {
    // With rest "Ball#2.position" the name "Ball" passes because '#' follows it, while "Ba" fails
    // on the 'l'. A name may itself contain a dot, so objects with different names can both pass.
    if (rest.substr(0, name.size()) != name) return false;
    if (rest.size() == name.size()) return true;
    char next = rest[name.size()];
    return next == '.' || next == '#';
}

nlohmann::json build(Engine& engine, bool withObjects, std::string_view objectPath) {
    const Time& t = engine.time();
    nlohmann::json s;
    s["frame"] = t.frameCount;
    s["time"] = t.time;
    s["unscaledTime"] = t.unscaledTime;
    s["timeScale"] = t.timeScale;
    s["gravity"] = toJson(currentGravity());
    s["scene"] = {{"number", engine.activeScene().number()}, {"name", engine.activeScene().name()}};

    nlohmann::json store = nlohmann::json::object();
    if (engine.hasStore())
        for (auto& [k, v] : engine.store().all()) store[k] = v;
    s["store"] = std::move(store);

    nlohmann::json classes = nlohmann::json::object(), instances = nlohmann::json::object();
    for (auto& [name, info] : ClassRegistry::get().all()) {
        if (!info.globals.empty()) {
            nlohmann::json g = nlohmann::json::object();
            for (auto& f : info.globals) g[f.name] = f.get();
            classes[name] = std::move(g);
        }
        // Only one instance per class is shown, and a class without one, or whose instance is
        // already destroyed, gets no entry.
        if (info.liveInstance) {
            Component* c = info.liveInstance();
            if (c && !c->destroyed_) {
                nlohmann::json f = nlohmann::json::object();
                for (auto& fld : info.fields) f[fld.name] = fld.get(*c);
                instances[name] = std::move(f);
            }
        }
    }
    s["classes"] = std::move(classes);
    s["instances"] = std::move(instances);

    nlohmann::json objects = nlohmann::json::object();
    if (withObjects) {
        std::map<std::string, int> seen;
        for (GameObject* o : engine.hierarchyOrder()) {
            int n = ++seen[o->name];  // counted for every object, so "#n" keys stay the same
            if (!objectPath.empty() && !mayReach(objectPath, o->name)) continue;
            // Three objects named Coin become Coin, Coin#2 and Coin#3 in hierarchy order. The
            // filter above compares bare names, so a lookup of Coin#2 still builds all three.
            std::string key = n == 1 ? o->name : o->name + "#" + std::to_string(n);
            objects[key] = objectEntry(*o);
        }
    }
    s["objects"] = std::move(objects);
    nlohmann::json focus = {{"object", nullptr}, {"device", "none"}, {"ring", false}};
    if (auto* ui = engine.system<UISystem>()) {
        if (Selectable* f = ui->focus().focused()) focus["object"] = f->gameObject().name;
        focus["device"] = ui->focus().device();
        focus["ring"] = ui->focus().ringShown();
        if (!ui->notice().empty()) s["notice"] = ui->notice();
    }
    // The key is present even without a UI or a message, so the dump keeps the same shape.
    if (!s.contains("notice")) s["notice"] = nullptr;
    s["focus"] = std::move(focus);
    if (auto* in = engine.system<InputSystem>()) s["window"] = {{"active", in->appActive()}};
    // Sections run after the built-in keys and cannot replace one already set; "window" is open to
    // them only when there is no input system. "log" is assigned afterwards and overwrites a
    // section of that name.
    for (auto& [name, section] : sections())
        if (section && !s.contains(name)) s[name] = section();
    s["log"] = engine.log().recent(50);
    return s;
}

}  // namespace

// Registering a name again replaces its function. An empty function keeps the name, but build
// skips it.
void setStateSection(const std::string& name, std::function<nlohmann::json()> section) {
    sections()[name] = std::move(section);
}

void clearStateSections() { sections().clear(); }

nlohmann::json buildState(Engine& engine) { return build(engine, true, {}); }

// Builds enough for one lookup: "time" leaves the objects empty, "objects.Ball.tag" passes
// "Ball.tag" on as the filter, and "objects" alone or a word like "objectsX" gets the full state.
// Use the result only for the path it was built for.
nlohmann::json buildStateFor(Engine& engine, std::string_view path) {
    constexpr std::string_view kObjects = "objects";
    if (path.substr(0, kObjects.size()) != kObjects) return build(engine, false, {});
    if (path.size() <= kObjects.size() + 1 || path[kObjects.size()] != '.') return buildState(engine);
    return build(engine, true, path.substr(kObjects.size() + 1));
}

}  // namespace kes
