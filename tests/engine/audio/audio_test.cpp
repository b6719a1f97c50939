/*
 * Runs sound sources mostly against the null audio system, which plays nothing but keeps time from
 * the engine's frames, so lengths can be checked as exact frame counts. The fixture steps the
 * engine and counts frames until a source reports that it has finished. The Synth tests cover
 * named generators and clips whose samples are made on first use, also when several threads ask at
 * once. The last test opens a real OpenAL device that writes to a file and looks for sound in it,
 * so it runs in real time.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"

using namespace kes;

namespace {

// 1/64 s frames and a 0.5 s clip: every count below is exact in binary.
constexpr float kFrame = 1.0f / 64;

// Rounding gives a whole sample count, so tone(0.5f) has 22050 samples and lasts exactly half a
// second, or 32 frames of 1/64 s. The peak is about 0.5, which the device test relies on.
ClipPtr tone(float seconds) {
    std::vector<float> s(size_t(std::lround(seconds * 44100)));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(float(i) * 0.06f);
    return std::make_shared<AudioClip>("tone", 44100, std::move(s));
}

// The engine is declared first because the audio system and the speaker are made from it. Members
// are destroyed in reverse, so the audio system goes while the engine is still alive.
class NullAudioTest : public ::testing::Test {
protected:
    Engine engine;
    std::unique_ptr<AudioSystem> audio = AudioSystem::create(engine, true);
    GameObject& obj = engine.createObject("speaker");
    AudioSource& src = obj.addComponent<AudioSource>();

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    /// Frames until the source stops reporting playing (bounded).
    int framesPlaying(const AudioSource& s) {
        int n = 0;
        // The bound keeps a looping or held source from hanging the test; it then returns 10000,
        // which no expected count matches.
        while (s.isPlaying() && n < 10000) {
            engine.frame(kFrame);
            ++n;
        }
        return n;
    }
};

TEST_F(NullAudioTest, IsTheEnginesAudioAndSaysItIsSilent) {
    EXPECT_TRUE(audio->isNull());
    EXPECT_EQ(AudioSystem::current(), audio.get());
    bool said = false;
    for (auto& line : engine.log().recent())
        if (line.find("audio") != std::string::npos && line.find("silent") != std::string::npos) said = true;
    EXPECT_TRUE(said);
    audio.reset();
    EXPECT_EQ(AudioSystem::current(), nullptr);
}

TEST_F(NullAudioTest, AOneShotPlaysForItsLengthOverPitch) {
    struct Case {
        float pitch;
        int frames;
    };
    // Playing time is length over pitch: 0.5 s is 32 frames at pitch 1, 16 at pitch 2 and 64 at
    // pitch 0.5. The source must be idle again after each run, since the one-shot's count would
    // otherwise include what was left of the clip.
    for (Case c : {Case{1, 32}, Case{2, 16}, Case{0.5f, 64}}) {
        src.setPitch(c.pitch);
        src.setClip(tone(0.5f));
        src.play();
        EXPECT_EQ(framesPlaying(src), c.frames) << "pitch " << c.pitch;
        EXPECT_FLOAT_EQ(src.time(), 0);

        src.playOneShot(tone(0.5f), 0.7f);
        EXPECT_EQ(framesPlaying(src), c.frames) << "one-shot at pitch " << c.pitch;
    }
}

TEST_F(NullAudioTest, SoundIgnoresTheTimeScale) {
    engine.time().timeScale = 0;  // the pause menu stops the game, not the click
    src.playOneShot(tone(0.5f));
    EXPECT_EQ(framesPlaying(src), 32);
}

TEST_F(NullAudioTest, ALoopingSourcePlaysUntilStopped) {
    src.setClip(tone(0.5f));
    src.setLoop(true);
    src.play();
    // 648 frames, eight past a whole number of loops, so that the wrapped position is not 0.
    frames(64 * 10 + 8);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_NEAR(src.time(), 0.125f, 1e-4);  // 10.125 s into a 0.5 s loop
    src.stop();
    EXPECT_FALSE(src.isPlaying());
    EXPECT_FLOAT_EQ(src.time(), 0);
}

TEST_F(NullAudioTest, ALoopOfAClipNotYetMadePlaysWithoutMakingIt) {
    int made = 0;
    // Counts how often the samples are really made. 500 samples at 1000 per second are 0.5 s, but
    // that length is unknown until this has run.
    auto music = std::make_shared<AudioClip>("music", 1000, [&made] {
        ++made;
        return std::vector<float>(500, 0.25f);
    });
    src.setClip(music);
    src.setLoop(true);
    src.play();
    frames(64);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_EQ(made, 0) << "nothing listens: the music is never synthesised";
    // time() needs the clip's length to wrap the position, so this call is what makes the samples.
    // 64 frames are two whole loops, hence 0.
    EXPECT_NEAR(src.time(), 0.0f, 1e-4) << "asked for its place, it is made: 1 s into a 0.5 s loop";
    EXPECT_EQ(made, 1);
    // Played once without a loop, a lazy clip still ends after its length.
    auto& shot = engine.createObject("shot").addComponent<AudioSource>();
    shot.setClip(std::make_shared<AudioClip>("beep", 1000, [] { return std::vector<float>(250, 0.5f); }));
    shot.play();
    // 250 samples at 1000 per second are 0.25 s, or 16 frames. Without a loop the end has to be
    // known, so here the samples do get made.
    EXPECT_EQ(framesPlaying(shot), 16);
}

TEST_F(NullAudioTest, PitchChangesMidwayKeepThePositionReached) {
    src.setClip(tone(0.5f));
    src.play();
    frames(16);  // a quarter second in
    // A quarter second of sound is left, and at double speed it takes an eighth of a second, or 8
    // frames. Working the position out again from the start at the new pitch would wrongly give
    // 0.5 s, the clip's end.
    src.setPitch(2);
    EXPECT_NEAR(src.time(), 0.25f, 1e-5);
    EXPECT_EQ(framesPlaying(src), 8);
}

TEST_F(NullAudioTest, PauseAllStopsEveryClockUntilItLifts) {
    src.setClip(tone(0.5f));
    src.play();
    frames(16);
    audio->pauseAll(true);
    EXPECT_TRUE(audio->allPaused());
    auto& other = engine.createObject("other").addComponent<AudioSource>();
    // A sound begun during the hold must wait at its start instead of running or being dropped.
    other.playOneShot(tone(0.5f));  // started while everything is held
    frames(200);
    EXPECT_TRUE(src.isPlaying());  // held, not finished
    EXPECT_TRUE(other.isPlaying());
    EXPECT_NEAR(src.time(), 0.25f, 1e-5);
    audio->pauseAll(false);
    EXPECT_EQ(framesPlaying(src), 16);
    // Both clocks restart together. The first source had 16 frames left and this one 32, so once
    // the first has ended 16 remain here.
    EXPECT_EQ(framesPlaying(other), 16);
}

// No clicks: the output fades out before the device pauses and fades in
// again on resume, over a few frames rather than in one step.
TEST_F(NullAudioTest, PauseAndResumeRampTheGainInsteadOfCutting) {
    src.setClip(tone(0.5f));
    src.setLoop(true);
    src.play();
    frames(4);
    EXPECT_FLOAT_EQ(audio->masterGain(), 1);
    audio->pauseAll(true);
    std::vector<float> down;
    for (int i = 0; i < 6; ++i) {
        frames(1);
        down.push_back(audio->masterGain());
    }
    EXPECT_GT(down[0], 0.3f) << "faded in steps, not cut";
    EXPECT_LT(down[0], 1);
    EXPECT_FLOAT_EQ(down.back(), 0);
    // The device is paused once the gain has reached 0, not when pauseAll is called; pausing it at
    // once would cut the sound off and click.
    EXPECT_TRUE(audio->devicePaused());
    audio->pauseAll(false);
    // Resuming goes the other way: the device must run again immediately, before the gain climbs,
    // or the fade in would not be heard.
    EXPECT_FALSE(audio->devicePaused());
    frames(1);
    const float first = audio->masterGain();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 0.7f) << "resumes from silence";
    frames(6);
    EXPECT_FLOAT_EQ(audio->masterGain(), 1);
}

TEST_F(NullAudioTest, PausingOneSourceHoldsItAndResumesWhereItWas) {
    src.setClip(tone(0.5f));
    src.play();
    frames(8);
    src.pause();
    // A source paused by itself reports that it is not playing, unlike one held by pauseAll, which
    // still does. Code that waits for a sound to end has to tell these apart.
    EXPECT_FALSE(src.isPlaying());
    frames(100);
    src.unPause();
    EXPECT_NEAR(src.time(), 0.125f, 1e-5);
    // 8 of the 32 frames were played before the pause; the 100 frames spent paused count for
    // nothing, so 24 remain.
    EXPECT_EQ(framesPlaying(src), 24);
}

TEST_F(NullAudioTest, EnablingPlaysOnAwakeAndDisablingStops) {
    auto& water = engine.createObject("water");
    water.setActive(false);
    auto& loop = water.addComponent<AudioSource>(tone(0.5f), true, true);
    EXPECT_FALSE(loop.isPlaying());
    loop.play();  // an inactive source does not play
    EXPECT_FALSE(loop.isPlaying());
    water.setActive(true);
    EXPECT_TRUE(loop.isPlaying());
    frames(3);
    loop.setMute(true);  // muted sources keep time
    frames(5);
    EXPECT_TRUE(loop.isPlaying());
    // Three frames audible and five muted make eight since the object was made active. Muting
    // silences the sound without stopping its clock.
    EXPECT_NEAR(loop.time(), 8 * kFrame, 1e-5);
    water.setActive(false);
    EXPECT_FALSE(loop.isPlaying());
}

TEST_F(NullAudioTest, ClipsAtAPointCountUntilTheyEnd) {
    audio->playClipAtPoint(*tone(0.5f), {10, 2, 0}, 0.5f);
    audio->playClipAtPoint(*tone(0.25f), {-3, 0, 0});
    // The clips last 32 and 16 frames. Checking at frames 1, 17 and 33 puts each look one frame
    // past a possible end, so the counts go 2, 1, 0.
    frames(1);
    EXPECT_EQ(audio->pointSoundCount(), 2);
    frames(16);
    EXPECT_EQ(audio->pointSoundCount(), 1);
    frames(16);
    EXPECT_EQ(audio->pointSoundCount(), 0);
}

TEST_F(NullAudioTest, BadNumbersAndMissingClipsAreIgnored) {
    src.play();  // no clip
    src.playOneShot(nullptr);
    EXPECT_FALSE(src.isPlaying());
    src.setClip(tone(0.5f));
    // Neither call may change anything: a NaN pitch or an infinite volume would spoil the
    // arithmetic done with it later. A negative pitch is different, as it is taken and clamped to
    // 0.
    src.setPitch(NAN);
    src.setVolume(INFINITY);
    src.setPitch(-3);  // reads as 0: the sound holds
    EXPECT_FLOAT_EQ(src.pitch(), 0);
    src.play();
    // Far more than the 32 frames the clip needs, so still playing at time 0 shows that pitch 0
    // holds the sound rather than ending it.
    frames(100);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_FLOAT_EQ(src.time(), 0);
    auto empty = std::make_shared<AudioClip>("empty", 44100, std::vector<float>{});
    src.playOneShot(empty);
    src.setPitch(1);
    // The empty one-shot adds no time, and the held clip runs its full 32 frames once the pitch is
    // 1 again.
    EXPECT_EQ(framesPlaying(src), 32);
}

TEST_F(NullAudioTest, TheStateDumpSaysWhetherASourcePlays) {
    src.setClip(tone(0.5f));
    src.play();
    nlohmann::json j;
    src.hooks().dumpState(&src, j);
    EXPECT_EQ(j["playing"], true);
    EXPECT_EQ(j["clip"], "tone");
}

// Two small generators made with the synthesis blocks: a ringing string and a beep.
ClipPtr pluckedString() { return synth::make("string", synth::pluck(synth::noteHz(57), 0.3, 5)); }
// A tenth of a second of an 880 Hz square wave under a short envelope. It takes no outside input,
// and the tests depend on two runs giving identical samples.
ClipPtr beep() {
    synth::Buf b(size_t(synth::samples(0.1)));
    synth::Osc o;
    for (size_t i = 0; i < b.size(); ++i) b[i] = 0.4f * o.square(880) * synth::hit(double(i) / synth::R, 0.005, 0.03);
    synth::edges(b);
    return synth::make("beep", std::move(b));
}

TEST(Synth, ClipsAreFoundByTheNameTheyWereAddedUnder) {
    Synth::add("test.string", &pluckedString);
    Synth::add("test.string", &beep);  // the first registration stands
    Synth::add("test.beep", &beep);
    // A null generator is refused when added: the name is neither found by get nor listed by
    // names.
    Synth::add("test.none", nullptr);
    ClipPtr c = Synth::get("test.string");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name(), "test.string");
    EXPECT_EQ(Synth::get("test.string"), c) << "made once, shared after";
    // Compares with a fresh run of the generator. This shows that the second add under the same
    // name did not replace the first, and it holds only while the generator gives the same samples
    // on each run.
    EXPECT_EQ(c->samples(), pluckedString()->samples());
    EXPECT_EQ(Synth::get("test.none"), nullptr);
    EXPECT_EQ(Synth::get("no such sound"), nullptr);
    std::vector<std::string> names = Synth::names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::count(names.begin(), names.end(), "test.string"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "test.none"), 0);
}

TEST(Synth, AClipIsMadeOnceWhenFirstHeardWhicheverThreadAsksFirst) {
    std::atomic<int> made{0};
    auto clip = std::make_shared<AudioClip>("tone", 1000, [&made] {
        ++made;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // long enough for the readers to meet
        return std::vector<float>{0.5f, NAN, -0.5f};
    });
    EXPECT_EQ(made, 0) << "nothing is synthesised while a scene is built";
    EXPECT_EQ(clip->name(), "tone");
    std::vector<std::thread> readers;
    std::vector<size_t> seen(4);
    // Each thread writes to its own element of `seen`, so the results need no lock. All four ask
    // for samples that do not exist yet; one makes them while the others wait, and each must see
    // all three.
    for (size_t i = 0; i < seen.size(); ++i) readers.emplace_back([&, i] { seen[i] = clip->samples().size(); });
    for (auto& t : readers) t.join();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(seen, std::vector<size_t>(4, 3u));
    EXPECT_EQ(clip->samples()[1], 0.0f) << "a NaN is silenced as in a clip made at once";
    EXPECT_FLOAT_EQ(clip->length(), 0.003f);

    // The worker's clips are the ones get hands out, sample for sample what the generator makes.
    Synth::add("test.beep", &beep);
    Synth::prepareInBackground();
    Synth::prepareInBackground();  // a second call starts nothing more
    // Holds whether or not the worker has reached this clip yet, so the test does not have to wait
    // for it.
    EXPECT_EQ(Synth::get("test.beep")->samples(), beep()->samples());
}

// The real device path, through OpenAL Soft's file-writing backend.
TEST(OpenAlAudio, WhatPlaysReachesTheDevice) {
    // The process ID keeps test runs going on at the same time from writing to one another's
    // files.
    auto dir = std::filesystem::temp_directory_path() / ("kes_audio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto wav = dir / "out.wav", conf = dir / "alsoft.conf";
    std::ofstream(conf) << "drivers = wave\n[wave]\nfile = " << wav.string() << "\n";
    const char* old = std::getenv("ALSOFT_CONF");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards `old`
    // serves only to tell a variable that was set, even to nothing, from one that was not.
    std::string saved = old ? old : "";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    // A driver list in the environment (ALSOFT_DRIVERS=null on a machine without sound) beats the file.
    const char* oldDrivers = std::getenv("ALSOFT_DRIVERS");
    std::string savedDrivers = oldDrivers ? oldDrivers : "";
    setenv("ALSOFT_DRIVERS", "wave", 1);
    {
        // The block ends the audio system and the engine before the file is opened for reading
        // below.
        Engine engine;
        auto audio = AudioSystem::create(engine, false);
        if (audio->isNull()) GTEST_SKIP() << "OpenAL Soft has no wave writer here";
        auto& src = engine.createObject("car").addComponent<AudioSource>(tone(0.5f), true, false);
        src.play();
        for (int i = 0; i < 20; ++i) {
            engine.frame(0.02f);
            // The device mixes by the real clock, not by the engine's, so each 0.02 s frame is
            // matched by a real wait of 20 ms. That makes about 0.4 s of sound.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(src.isPlaying());
    }
    if (old) setenv("ALSOFT_CONF", saved.c_str(), 1); else unsetenv("ALSOFT_CONF");
    if (oldDrivers) setenv("ALSOFT_DRIVERS", savedDrivers.c_str(), 1); else unsetenv("ALSOFT_DRIVERS");
    // The wave writer stores float samples after a 44-byte-plus header: look for sound.
    std::ifstream in(wav, std::ios::binary);
    // The extra parentheses around the first iterator are needed; without them this line would
    // declare a function.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4096u);
    float peak = 0;
    // Starting at byte 4096 steps well over the header, whose fields could read as large floats.
    // The size check above makes sure that something is left to scan.
    for (size_t i = 4096; i + 4 <= bytes.size(); i += 4) {
        float f;
        std::memcpy(&f, &bytes[i], 4);
        if (std::isfinite(f)) peak = std::max(peak, std::fabs(f));
    }
    // The tone peaks near 0.5, so a tenth of that leaves room for gain and mixing while still
    // ruling out silence.
    EXPECT_GT(peak, 0.05f);
    std::filesystem::remove_all(dir);
}

}  // namespace
