// Materials: named colour properties shared between renderers.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace kes {

/// A set of named colours ("_Color", "_TintColor", "_RimColor"); renderers
/// hold a shared pointer, so one write recolours every renderer using it.
class Material {
public:
    explicit Material(std::string name = "Material", Color color = {}) : name_(std::move(name)) {
        colors_["_Color"] = color;
    }

    const std::string& name() const { return name_; }
    /// The main colour, "_Color".
    Color color() const { return getColor("_Color"); }
    void setColor(Color c) { colors_["_Color"] = c; }
    /// A named colour; white when the material has no such property.
    Color getColor(const std::string& property) const;
    void setColor(const std::string& property, Color c) { colors_[property] = c; }
    bool hasProperty(const std::string& property) const { return colors_.count(property) != 0; }
    /// A private copy, for a renderer that wants its own colour.
    std::shared_ptr<Material> clone() const { return std::make_shared<Material>(*this); }

private:
    std::string name_;
    std::map<std::string, Color> colors_;
};

using MaterialPtr = std::shared_ptr<Material>;

/// Materials by resource path, shared for the whole process.
class Materials {
public:
    /// The material at `path` ("Materials/bowStringMaterial"); made white on first use.
    static MaterialPtr load(const std::string& path);
    /// Makes (or recolours) the material at `path`, so scene set-up can author it.
    static MaterialPtr define(const std::string& path, Color color);
    /// A fresh unshared material.
    static MaterialPtr create(Color color, std::string name = "Material") {
        return std::make_shared<Material>(std::move(name), color);
    }
    /// The white material renderers fall back to.
    static MaterialPtr defaultMaterial();
};

}  // namespace kes
