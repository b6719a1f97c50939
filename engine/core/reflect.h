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

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace kes {

class GameObject;
class Component;
const std::string& nameOf(const GameObject& o);
const std::string& nameOf(const Component& c);

/// Only declared here, so a component's header costs no JSON parsing; the
/// files that build or read values include <nlohmann/json.hpp>.
using Json = nlohmann::json;

// Conversions of field values to and from the dump's JSON (non-finite numbers read as null).
Json toJson(bool v);
Json toJson(int v);
Json toJson(int64_t v);
Json toJson(unsigned v);
Json toJson(float v);
Json toJson(double v);
Json toJson(const std::string& v);
Json toJson(Vec2 v);
Json toJson(Vec3 v);
Json toJson(Color c);
Json toJson(const GameObject* o);
// The templates name the JSON type through a parameter, so they are checked
// only where they are used, with the whole type in sight.
template <class T, class J = Json>
J toJson(const Ref<T>& r) {
    if (auto* p = r.get()) return J(nameOf(*p));
    return J(nullptr);
}
template <class T, class J = Json>
J toJson(const std::vector<T>& v) {
    J a = J::array();
    for (auto& e : v) a.push_back(toJson(e));
    return a;
}
template <class T, size_t N, class J = Json>
J toJson(const std::array<T, N>& v) {
    J a = J::array();
    for (auto& e : v) a.push_back(toJson(e));
    return a;
}

/// Reads one operation argument; false when the JSON value does not fit.
bool fromJson(const Json& j, bool& out);
bool fromJson(const Json& j, int& out);
bool fromJson(const Json& j, float& out);
bool fromJson(const Json& j, double& out);
bool fromJson(const Json& j, std::string& out);
/// An operation's arguments, read without the whole JSON type in sight.
size_t argumentCount(const std::vector<Json>& args);
const Json& argument(const std::vector<Json>& args, size_t i);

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
    template <class F>
        requires std::is_invocable_v<F>
    ClassBuilder& global(std::string name, F get) {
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
            const size_t n = argumentCount(args);
            if (n != sizeof...(A))
                return "takes " + std::to_string(sizeof...(A)) + " argument(s), got " + std::to_string(n);
            std::tuple<std::decay_t<A>...> vals;
            bool ok = true;
            size_t i = 0;
            std::apply([&](auto&... v) { ((ok = ok && fromJson(argument(args, i++), v)), ...); }, vals);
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
