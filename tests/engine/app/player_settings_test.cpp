// The player's settings: written and read back, bad stored values read as
// their defaults, and the applier turns the volumes into the channels' gains.
#include <gtest/gtest.h>

#include <climits>

#include "engine/app/player_settings.h"
#include "engine/audio/audio.h"
#include "engine/store/settings_store.h"

namespace kes {
namespace {

// Three rounds share one in-memory store: an empty store gives the defaults, a full write comes
// back field for field, and out-of-range numbers fall back to the defaults. The order matters,
// because the bad values are laid over the good ones from the second round.
TEST(PlayerSettings, WrittenAndReadBackWithBadValuesReadAsDefaults) {
    Log log;
    auto store = SettingsStore::openInMemory(log);
    PlayerSettings fresh = PlayerSettings::read(*store);
    EXPECT_EQ(fresh.effects, 100);
    EXPECT_EQ(fresh.music, 100);
    EXPECT_TRUE(fresh.vsync);
    EXPECT_EQ(fresh.frameCap, 60);
    EXPECT_FALSE(fresh.fullscreen);
    EXPECT_TRUE(fresh.gpu) << "the GPU where there is one, until the player says otherwise";
    EXPECT_EQ(fresh.windowW, 0) << "no window size remembered yet";
    EXPECT_EQ(fresh.windowX, INT_MIN);

    PlayerSettings p;
    p.effects = 35, p.music = 0, p.vsync = false, p.frameCap = 120, p.fullscreen = true, p.gpu = false;
    p.windowW = 1600, p.windowH = 900, p.windowX = -20, p.windowY = 40;
    p.write(*store);
    const PlayerSettings back = PlayerSettings::read(*store);
    EXPECT_EQ(back.effects, 35);
    EXPECT_EQ(back.music, 0);
    EXPECT_FALSE(back.vsync);
    EXPECT_EQ(back.frameCap, 120);
    EXPECT_TRUE(back.fullscreen);
    EXPECT_FALSE(back.gpu);
    EXPECT_EQ(back.windowW, 1600);
    EXPECT_EQ(back.windowH, 900);
    EXPECT_EQ(back.windowX, -20);
    EXPECT_EQ(back.windowY, 40);

    struct Bad {
        std::string_view key;
        int value;
    };
    // These keys already hold valid values, so a default read afterwards proves the bad number was
    // rejected: effects must come back as 100, not 300 and not the earlier 35. Only the window's
    // width is spoiled. The stored height is still 900, yet it must read as 0 too, since width and
    // height count as a pair.
    for (Bad b : {Bad{settings_keys::kEffects, 300}, Bad{settings_keys::kMusic, -5}, Bad{settings_keys::kVsync, 7},
                  Bad{settings_keys::kFrameCap, 5}, Bad{settings_keys::kWindowW, 20}, Bad{settings_keys::kRenderer, 2}})
        store->setInt(b.key, b.value);
    const PlayerSettings bad = PlayerSettings::read(*store);
    EXPECT_EQ(bad.effects, 100);
    EXPECT_EQ(bad.music, 100);
    EXPECT_TRUE(bad.vsync);
    EXPECT_EQ(bad.frameCap, 60);
    EXPECT_TRUE(bad.gpu);
    EXPECT_EQ(bad.windowW, 0) << "a window too small to use is forgotten";
    EXPECT_EQ(bad.windowH, 0);

    int cap = 30;
    // The assignment inside the check feeds each result into the next call, so the loop walks one
    // full cycle: 30, 60, 120, 0 and back to 30.
    for (int expected : {60, 120, 0, 30}) EXPECT_EQ(cap = PlayerSettings::nextFrameCap(cap), expected);
}

TEST(PlayerSettings, TheApplierScalesEffectsAndMusicApart) {
    Engine engine;
    Log log;
    auto store = SettingsStore::openInMemory(log);
    engine.setStore(store.get());
    auto audio = AudioSystem::create(engine, true);
    SettingsApplier applier(engine, audio.get(), nullptr);
    store->setInt(settings_keys::kEffects, 40);
    store->setInt(settings_keys::kMusic, 10);
    // The applier works from the engine's frame, so values put in the store reach the gains once a
    // frame has run. Percentages become fractions: 40 gives 0.4 on the effects channel (false) and
    // 10 gives 0.1 on the music channel (true).
    engine.frame(1.0f / 60);
    EXPECT_FLOAT_EQ(audio->channelGain(false), 0.4f);
    EXPECT_FLOAT_EQ(audio->channelGain(true), 0.1f);
    EXPECT_FLOAT_EQ(applier.minFrameSeconds(), 1.0f / 60) << "no window: the frame cap paces";

    // Frames that change nothing keep the volumes; a later change, or another store, is applied.
    engine.frame(1.0f / 60);
    store->setInt(settings_keys::kEffects, 70);
    engine.frame(1.0f / 60);
    EXPECT_FLOAT_EQ(audio->channelGain(false), 0.7f);
    auto other = SettingsStore::openInMemory(log);
    other->setInt(settings_keys::kMusic, 50);
    engine.setStore(other.get());
    // The second store holds no effects volume, so that gain returns to the default 1.0 rather
    // than keeping 0.7 from the first store.
    engine.frame(1.0f / 60);
    EXPECT_FLOAT_EQ(audio->channelGain(false), 1.0f);
    EXPECT_FLOAT_EQ(audio->channelGain(true), 0.5f);
    // Locals are destroyed in reverse order, so `other` goes before the applier. The engine is
    // pointed back at `store`, which outlives the applier.
    engine.setStore(store.get());
}

}  // namespace
}  // namespace kes
