// Audio clips: mono PCM in memory, shared by pointer between sources.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kes {

class AudioClip {
public:
    /// Float samples, -1..1; values outside are clipped when played.
    AudioClip(std::string name, int sampleRate, std::vector<float> samples);
    /// 16-bit samples, as a WAV file would hold them.
    AudioClip(std::string name, int sampleRate, const std::vector<int16_t>& samples);
    /// Samples made by `make` when first asked for (on any thread, once).
    AudioClip(std::string name, int sampleRate, std::function<std::vector<float>()> make);

    const std::string& name() const { return name_; }
    int sampleRate() const { return rate_; }
    const std::vector<float>& samples() const {
        std::call_once(made_, [this] { makeNow(); });
        return samples_;
    }
    /// Whether the samples exist yet (asking for them or the length makes them).
    bool made() const { return ready_.load(std::memory_order_acquire); }
    /// Seconds at pitch 1.
    float length() const { return rate_ > 0 ? float(samples().size()) / float(rate_) : 0.0f; }
    /// Unique for the life of the process, so a backend can cache its copy.
    uint64_t id() const { return id_; }

    std::vector<int16_t> toInt16() const;
    /// Writes a 16-bit mono WAV file (for checking a sound by ear); false on failure.
    bool writeWav(const std::string& path) const;

private:
    void makeNow() const;

    std::string name_;
    int rate_;
    mutable std::vector<float> samples_;
    mutable std::function<std::vector<float>()> make_;
    mutable std::once_flag made_;
    mutable std::atomic<bool> ready_{false};
    uint64_t id_;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace kes
