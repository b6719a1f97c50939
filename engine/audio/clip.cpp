/*
 * Holds one mono sound as floats and exports it as 16-bit values or a WAV file. A clip given a
 * generator stays empty until samples() runs makeNow through a once flag, while the other two
 * constructors use up that flag themselves. Exports read through samples(), so they trigger a
 * pending synthesis too.
 */
#include "engine/audio/clip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

namespace kes {

namespace {
uint64_t nextClipId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}
}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), rate_(std::max(sampleRate, 1)), samples_(std::move(samples)), id_(nextClipId()) {
    std::call_once(made_, [this] { makeNow(); });
}

AudioClip::AudioClip(std::string name, int sampleRate, std::function<std::vector<float>()> make)
    : name_(std::move(name)), rate_(std::max(sampleRate, 1)), make_(std::move(make)), id_(nextClipId()) {}

// Runs under the once flag made_. If make_ throws, the flag stays unset and make_ is kept, so the
// next request tries again.
void AudioClip::makeNow() const {
    if (make_) {
        samples_ = make_();
        make_ = nullptr;
    }
    // A NaN would turn the whole mix into noise.
    for (float& s : samples_)
        if (!std::isfinite(s)) s = 0;
    ready_.store(true, std::memory_order_release);
}

AudioClip::AudioClip(std::string name, int sampleRate, const std::vector<int16_t>& samples)
    : name_(std::move(name)), rate_(std::max(sampleRate, 1)), id_(nextClipId()) {
    samples_.reserve(samples.size());
    for (int16_t s : samples) samples_.push_back(float(s) / 32768.0f);
    std::call_once(made_, [] {});
    ready_.store(true, std::memory_order_release);
}

std::vector<int16_t> AudioClip::toInt16() const {
    std::vector<int16_t> out(samples().size());
    // Scales by 32767 where loading divides by 32768, so 32767 comes back as 32766 and -32768 as
    // -32767.
    for (size_t i = 0; i < samples().size(); ++i)
        out[i] = int16_t(std::lround(std::clamp(samples()[i], -1.0f, 1.0f) * 32767.0f));
    return out;
}

bool AudioClip::writeWav(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto pcm = toInt16();
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    uint32_t bytes = uint32_t(pcm.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(uint32_t(rate_));
    u32(uint32_t(rate_) * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    size_t written = std::fwrite(pcm.data(), 2, pcm.size(), f);
    bool ok = written == pcm.size();
    // fclose stands first so the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

}  // namespace kes
