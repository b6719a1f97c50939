// The state dump: what `dump` writes and `expect` reads.
#include <map>

#include "engine/app/app.h"
#include "engine/app/gravity_probe.h"
#include "engine/core/reflect.h"
#include "engine/store/settings_store.h"

namespace kes {

namespace {

nlohmann::json objectEntry(GameObject& o) {
    nlohmann::json j;
    j["active"] = o.activeInHierarchy();
    j["tag"] = o.tag;
    j["layer"] = int(o.layer);
    j["position"] = toJson(o.transform().position());
    j["rotation"] = toJson(o.transform().rotationZ());
    for (auto& c : o.components())
        if (!c->destroyed_ && c->hooks().dumpState) c->hooks().dumpState(c.get(), j);
    return j;
}

}  // namespace

nlohmann::json buildState(Engine& engine) {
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
    std::map<std::string, int> seen;
    for (GameObject* o : engine.hierarchyOrder()) {
        int n = ++seen[o->name];
        std::string key = n == 1 ? o->name : o->name + "#" + std::to_string(n);
        objects[key] = objectEntry(*o);
    }
    s["objects"] = std::move(objects);
    s["log"] = engine.log().recent(50);
    return s;
}

}  // namespace kes
