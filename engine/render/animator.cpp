/*
 * Keeps named floats and triggers in maps, where reading an unknown name gives zero or false and
 * adds no entry. Setting a trigger raises a flag and a running count; consuming it lowers only the
 * flag, so two sets before one consume count as 2 but fire once.
 */
#include "engine/render/animator.h"

#include <nlohmann/json.hpp>

namespace kes {

float Animator::getFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

void Animator::setTrigger(const std::string& name) {
    triggers_[name] = true;
    ++counts_[name];
}

bool Animator::isTriggerSet(const std::string& name) const {
    auto it = triggers_.find(name);
    return it != triggers_.end() && it->second;
}

bool Animator::consumeTrigger(const std::string& name) {
    auto it = triggers_.find(name);
    if (it == triggers_.end() || !it->second) return false;
    it->second = false;
    return true;
}

int Animator::triggerCount(const std::string& name) const {
    auto it = counts_.find(name);
    return it == counts_.end() ? 0 : it->second;
}

void Animator::dumpState(nlohmann::json& j) const {
    auto& f = j["floats"] = nlohmann::json::object();
    for (auto& [k, v] : floats_) f[k] = toJson(v);
    auto& t = j["triggers"] = nlohmann::json::object();
    // Writes the running counts, not the pending flags, so a consumed trigger still shows here.
    for (auto& [k, v] : counts_) t[k] = v;
}

}  // namespace kes
