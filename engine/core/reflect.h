// Named fields and operations of component classes.
//
// A component class describes itself once:
//
//   void Lamp::reflect(ClassBuilder<Lamp>& c) {
//       c.global("lit", &Lamp::lit);            // class-wide field
//       c.field("brightness", &Lamp::brightness); // instance field
//       c.op("Toggle", &Lamp::Toggle);          // callable by name
//       c.instance([] { return Lamp::first.get(); });
//   }
//
// The state dump, the automation `call` verb, delayed calls by name and
// interface buttons all go through this table.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace kes {

class GameObject;
class Component;
const std::string& nameOf(const GameObject& o);
const std::string& nameOf(const Component& c);

using Json = nlohmann::json;

// Conversions of field values to and from the dump's JSON.
inline Json toJson(bool v) { return v; }
inline Json toJson(int v) { return v; }
inline Json toJson(int64_t v) { return v; }
inline Json toJson(unsigned v) { return v; }
inline Json toJson(float v) { return std::isfinite(v) ? Json(double(v)) : Json(nullptr); }
inline Json toJson(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }
inline Json toJson(const std::string& v) { return v; }
inline Json toJson(Vec2 v) { return Json::array({toJson(v.x), toJson(v.y)}); }
inline Json toJson(Vec3 v) { return Json::array({toJson(v.x), toJson(v.y), toJson(v.z)}); }
inline Json toJson(Color c) { return Json::array({toJson(c.r), toJson(c.g), toJson(c.b), toJson(c.a)}); }
inline Json toJson(const GameObject* o) { return o ? Json(nameOf(*o)) : Json(nullptr); }
template <class T>
Json toJson(const Ref<T>& r) {
    if (auto* p = r.get()) return nameOf(*p);
    return nullptr;
}
template <class T>
Json toJson(const std::vector<T>& v) {
    Json a = Json::array();
    for (auto& e : v) a.push_back(toJson(e));
    return a;
}
template <class T, size_t N>
Json toJson(const std::array<T, N>& v) {
    Json a = Json::array();
    for (auto& e : v) a.push_back(toJson(e));
    return a;
}

/// Reads one operation argument; false when the JSON value does not fit.
bool fromJson(const Json& j, bool& out);
bool fromJson(const Json& j, int& out);
bool fromJson(const Json& j, float& out);
bool fromJson(const Json& j, double& out);
bool fromJson(const Json& j, std::string& out);

struct ClassInfo {
    struct Global {
        std::string name;
        std::function<Json()> get;
    };
    struct Field {
        std::string name;
        std::function<Json(const Component&)> get;
    };
    /// Runs an operation; returns an empty string or what was wrong with the arguments.
    using Op = std::function<std::string(Component&, const std::vector<Json>&)>;

    std::string name;
    std::vector<Global> globals;
    std::vector<Field> fields;
    std::map<std::string, Op, std::less<>> ops;
    std::function<Component*()> liveInstance;
};

class ClassRegistry {
public:
    static ClassRegistry& get();
    ClassInfo& entry(const std::string& name);
    const ClassInfo* find(std::string_view name) const;
    const std::map<std::string, ClassInfo, std::less<>>& all() const { return classes_; }

private:
    std::map<std::string, ClassInfo, std::less<>> classes_;
};

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    /// A class-wide field.
    template <class V>
    ClassBuilder& global(std::string name, V* var) {
        info_.globals.push_back({std::move(name), [var] { return toJson(*var); }});
        return *this;
    }
    /// A computed class-wide value.
    ClassBuilder& global(std::string name, std::function<Json()> get) {
        info_.globals.push_back({std::move(name), std::move(get)});
        return *this;
    }
    /// An instance field.
    template <class V>
    ClassBuilder& field(std::string name, V T::*member) {
        info_.fields.push_back(
            {std::move(name), [member](const Component& c) { return toJson(static_cast<const T&>(c).*member); }});
        return *this;
    }
    /// A public operation callable by name with arguments.
    template <class R, class... A>
    ClassBuilder& op(std::string name, R (T::*fn)(A...)) {
        info_.ops[std::move(name)] = [fn](Component& c, const std::vector<Json>& args) -> std::string {
            if (args.size() != sizeof...(A))
                return "takes " + std::to_string(sizeof...(A)) + " argument(s), got " + std::to_string(args.size());
            std::tuple<std::decay_t<A>...> vals;
            bool ok = true;
            size_t i = 0;
            std::apply([&](auto&... v) { ((ok = ok && fromJson(args[i++], v)), ...); }, vals);
            if (!ok) return "argument " + std::to_string(i) + " has the wrong type or is out of range";
            std::apply([&](auto&... v) { (static_cast<T&>(c).*fn)(v...); }, vals);
            return {};
        };
        return *this;
    }
    /// The class-wide accessor of the live instance (`Instance`).
    ClassBuilder& instance(std::function<T*()> get) {
        info_.liveInstance = [get] { return static_cast<Component*>(get()); };
        return *this;
    }

private:
    ClassInfo& info_;
};

}  // namespace kes
