#include "engine/core/reflect.h"

namespace kes {

ClassRegistry& ClassRegistry::get() {
    static ClassRegistry r;
    return r;
}

ClassInfo& ClassRegistry::entry(const std::string& name) {
    auto& e = classes_[name];
    if (e.name.empty()) e.name = name;
    return e;
}

const ClassInfo* ClassRegistry::find(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : &it->second;
}

bool fromJson(const Json& j, bool& out) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
}
bool fromJson(const Json& j, int& out) {
    if (!j.is_number()) return false;
    out = j.is_number_integer() ? int(j.get<int64_t>()) : int(j.get<double>());
    return true;
}
bool fromJson(const Json& j, float& out) {
    if (!j.is_number()) return false;
    out = float(j.get<double>());
    return true;
}
bool fromJson(const Json& j, double& out) {
    if (!j.is_number()) return false;
    out = j.get<double>();
    return true;
}
bool fromJson(const Json& j, std::string& out) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
}

}  // namespace kes
