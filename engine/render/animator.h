// An animator: named float parameters and triggers that game code sets and
// that the scene's animation (a pose component) reads. What a parameter does
// to the picture is the scene's business, as an animation controller would be.
#pragma once

#include <map>
#include <string>

#include "engine/core/component.h"

namespace kes {

class Animator : public Component {
public:
    static constexpr const char* kClassName = "Animator";

    /// Sets a float parameter (made on first use).
    void setFloat(const std::string& name, float value) { floats_[name] = value; }
    /// A float parameter; 0 when never set.
    float getFloat(const std::string& name) const;
    /// Sets a trigger: it stays set until the animation consumes it (or it is reset).
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name) { triggers_[name] = false; }
    bool isTriggerSet(const std::string& name) const;
    /// True once per setTrigger: clears the trigger and reports whether it was set.
    bool consumeTrigger(const std::string& name);
    /// How many times the trigger has been set so far.
    int triggerCount(const std::string& name) const;

    /// Adds the parameters ("floats", "triggers") to the state dump.
    void dumpState(nlohmann::json& j) const;

private:
    std::map<std::string, float> floats_;
    std::map<std::string, bool> triggers_;
    std::map<std::string, int> counts_;
};

}  // namespace kes
