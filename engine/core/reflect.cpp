/*
 * Keeps the table of described component classes and the conversions that carry values in and out
 * of JSON. ClassRegistry makes an entry when a class name is first asked for through entry, while
 * find looks a name up without adding it. The fromJson overloads return false on a misfit and
 * leave the output untouched, so an operation can refuse its arguments before it runs. dumpFields
 * joins the two halves by reading a component through its class's field getters.
 */
#include "engine/core/reflect.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"

namespace kes {

ClassRegistry& ClassRegistry::get() {
    static ClassRegistry r;
    return r;
}

ClassInfo& ClassRegistry::entry(const std::string& name) {
    auto& e = classes_[name];
    // The name is filled in on first use. Map nodes do not move, so the returned reference stays
    // valid while other classes are added.
    if (e.name.empty()) e.name = name;
    return e;
}

const ClassInfo* ClassRegistry::find(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : &it->second;
}

Json toJson(bool v) { return v; }
Json toJson(int v) { return v; }
Json toJson(int64_t v) { return v; }
Json toJson(unsigned v) { return v; }
Json toJson(float v) { return std::isfinite(v) ? Json(double(v)) : Json(nullptr); }
Json toJson(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }
Json toJson(const std::string& v) { return v; }
Json toJson(Vec2 v) { return Json::array({toJson(v.x), toJson(v.y)}); }
Json toJson(Vec3 v) { return Json::array({toJson(v.x), toJson(v.y), toJson(v.z)}); }
Json toJson(Color c) { return Json::array({toJson(c.r), toJson(c.g), toJson(c.b), toJson(c.a)}); }
Json toJson(const GameObject* o) { return o ? Json(nameOf(*o)) : Json(nullptr); }

size_t argumentCount(const std::vector<Json>& args) { return args.size(); }
const Json& argument(const std::vector<Json>& args, size_t i) { return args[i]; }

bool fromJson(const Json& j, bool& out) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
}
// Whole-number arguments must fit; a fraction drops toward zero as a cast would.
bool fromJson(const Json& j, int& out) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    // The test runs on the double because casting an out-of-range value to int is undefined;
    // 2147483648 is refused here.
    if (!std::isfinite(v) || v < double(INT32_MIN) || v > double(INT32_MAX)) return false;
    out = j.is_number_integer() && !j.is_number_unsigned() ? int(j.get<int64_t>()) : int(v);
    return true;
}
bool fromJson(const Json& j, float& out) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max())) return false;
    out = float(v);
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

void dumpFields(const Component& c, nlohmann::json& j) {
    const ClassInfo* info = c.hooks().info;
    // A component without a description adds no key to j, whereas a described class without fields
    // adds an empty object.
    if (!info) return;
    nlohmann::json f = nlohmann::json::object();
    for (auto& fld : info->fields) f[fld.name] = fld.get(c);
    j[c.className()] = std::move(f);
}

}  // namespace kes
