// The settings panel (volumes, vsync, frame cap, fullscreen, renderer) and its controls
// page, opened from the main menu and the pause menu.
#pragma once

#include <string>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace kes {
class Slider;
class Text;
}  // namespace kes

namespace kestrava::content {

/// Keeps the panel's sliders and captions in step with the stored settings.
class SettingsPanel : public kes::Component {
public:
    static constexpr const char* kClassName = "SettingsPanel";
    kes::Ref<kes::Slider> effects, music;
    kes::Ref<kes::Text> vsyncCaption, capCaption, fullscreenCaption, rendererCaption;
    /// Shown while the stored renderer is not the one this window draws with.
    kes::Ref<kes::Text> rendererNote;

    void update();
    static void reflect(kes::ClassBuilder<SettingsPanel>& c);
};

namespace scene {
struct Build;
void buildSettings(Build& b);
}  // namespace scene

}  // namespace kestrava::content
