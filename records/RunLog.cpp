/*
 * Packs runs and records into byte arrays and unpacks them, and reads poses between samples for
 * playback. Both formats are a magic, an untagged body and a checksum, so the decoder has to read
 * the fields in exactly the order the encoder writes them. Samples and events are rounded to fixed
 * steps and stored as differences in variable-length integers, whereas start values and frame
 * times stay exact because a re-simulation depends on them. The Reader remembers a failure instead
 * of throwing, and a log is returned only if the whole body was read without one.
 */
#include "records/RunLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math.h"

namespace kestrava {

namespace {

// The first three bytes tell the kind of file, the fourth its format. A change to the body's
// layout needs a new fourth byte, or old files would be misread.
constexpr uint8_t kMagic[4] = {'K', 'R', 'L', 1};
constexpr uint8_t kRecordMagic[4] = {'K', 'R', 'R', 1};
constexpr int64_t kTurn = int64_t(360 / quant::kAngle + 0.5f);

// Rounds to the nearest step, so the loss is at most half a step: 1.23 with a step of 0.05 becomes
// 25, read back as 1.25. NaN and infinity have no integer value and become 0.
int64_t quantise(float v, float step) { return std::isfinite(v) ? int64_t(std::llround(double(v) / step)) : 0; }

// FNV-1a over the bytes; the multiplication wraps at 32 bits by design. It detects accidental
// damage.
uint32_t checksum(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

class Writer {
public:
    std::vector<uint8_t> out;
    void byte(uint8_t b) { out.push_back(b); }
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
    void varint(uint64_t v) {
        while (v >= 0x80) {
            out.push_back(uint8_t(v | 0x80));
            v >>= 7;
        }
        out.push_back(uint8_t(v));
    }
    // Folds the sign into the lowest bit, so small values of either sign stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3.
    void signedInt(int64_t v) { varint((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    // Copies the value's bytes in the machine's own order, as Reader::raw() expects them; floats
    // keep their exact bits.
    template <class T>
    void raw(T v) {
        uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        out.insert(out.end(), b, b + sizeof(T));
    }
    void text(const std::string& s) {
        varint(s.size());
        out.insert(out.end(), s.begin(), s.end());
    }
};

// A failure sticks, since `ok_` is not set back to true, so a row of reads can be tested once at
// the end. Until then failed reads yield zeros or empty text.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
    bool ok() const { return ok_; }
    size_t left() const { return size_t(end_ - p_); }
    uint8_t byte() {
        if (p_ >= end_) return fail(), 0;
        return *p_++;
    }
    uint64_t varint() {
        uint64_t v = 0;
        // Ten bytes at most, enough for 64 bits; a number that still goes on after that is damage.
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b = byte();
            if (!ok_) return 0;
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        return fail(), 0;
    }
    int64_t signedInt() {
        uint64_t v = varint();
        // Undoes the sign folding: 3 becomes 1 ^ -1 = -2.
        return int64_t(v >> 1) ^ -int64_t(v & 1);
    }
    template <class T>
    T raw() {
        T v{};
        if (left() < sizeof(T)) return fail(), v;
        std::memcpy(&v, p_, sizeof(T));
        p_ += sizeof(T);
        return v;
    }
    std::string text() {
        uint64_t n = varint();
        // Compares the length with what is left, not the end pointer with a sum, because a huge
        // length would overflow the pointer.
        if (n > left()) return fail(), std::string();
        std::string s(reinterpret_cast<const char*>(p_), size_t(n));
        p_ += n;
        return s;
    }
    /// A count of items that each take at least one byte: more than the bytes left is damage.
    size_t count() {
        uint64_t n = varint();
        if (n > left()) return fail(), 0;
        return size_t(n);
    }
    void fail() { ok_ = false; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};

// Magic, body, then a checksum over both.
std::vector<uint8_t> seal(Writer& w) {
    w.raw<uint32_t>(checksum(w.out.data(), w.out.size()));
    // The buffer moves to the caller, so the writer is used up after this.
    return std::move(w.out);
}

// The body between magic and checksum, or null with the reason.
const uint8_t* open(const std::vector<uint8_t>& bytes, const uint8_t (&magic)[4], size_t& bodySize,
                    std::string& error) {
    // Eight bytes are the magic and the checksum around an empty body. The size is tested first
    // because the reads below rely on it.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), magic, 3) != 0) {
        error = "not a run log";
        return nullptr;
    }
    // Tested before the checksum, so a file in another format is named as that and not as damaged.
    if (bytes[3] != magic[3]) {
        error = "written in an unknown format (" + std::to_string(bytes[3]) + ")";
        return nullptr;
    }
    uint32_t stored;
    std::memcpy(&stored, bytes.data() + bytes.size() - 4, 4);
    if (stored != checksum(bytes.data(), bytes.size() - 4)) {
        error = "damaged (checksum mismatch)";
        return nullptr;
    }
    bodySize = bytes.size() - 8;
    // Points into `bytes`, so it is valid only as long as that vector lives unchanged. Of 100
    // bytes, 92 are body.
    return bytes.data() + 4;
}

// Shared by the summary inside a run log and the separate record file: a change here alters both
// formats.
void writeRecord(Writer& w, const RunRecord& r) {
    w.raw<float>(r.distance);
    w.raw<float>(r.airTime);
    w.signedInt(r.combo);
    w.signedInt(r.score);
}

RunRecord readRecord(Reader& r) {
    RunRecord out;
    out.distance = r.raw<float>();
    out.airTime = r.raw<float>();
    out.combo = int(r.signedInt());
    out.score = int(r.signedInt());
    if (!std::isfinite(out.distance) || !std::isfinite(out.airTime)) r.fail();
    return out;
}

}  // namespace

RunSample lerpSample(const RunSample& a, const RunSample& b, float k) {
    auto mix = [k](float p, float q) { return p + (q - p) * k; };
    // Fields that cannot be mixed, such as the pedals, come from the nearer sample; the lines
    // below overwrite the others.
    RunSample s = k < 0.5f ? a : b;
    s.x = mix(a.x, b.x);
    s.y = mix(a.y, b.y);
    // Turns the short way: halfway from 350 to 10 degrees is 0, not 180.
    s.angle = kes::wrapDegrees(kes::lerpAngle(a.angle, b.angle, k));
    s.speed = mix(a.speed, b.speed);
    s.fuel = mix(a.fuel, b.fuel);
    s.ground = mix(a.ground, b.ground);
    return s;
}

// Held to the run: negative times give the first pose, times past the end the last, and an empty
// log a default sample. At 10 samples a second, 1.25 s gives 12.5, halfway between samples 12 and
// 13.
RunSample RunLog::at(float t) const {
    if (samples.empty()) return {};
    const float f = std::max(0.0f, t) * kSampleRate;
    const size_t i = size_t(f);
    if (i + 1 >= samples.size()) return samples.back();
    return lerpSample(samples[i], samples[i + 1], f - float(i));
}

// Sets capacity only, so that recording seldom has to reallocate during a run. Two minutes reserve
// 14400 frame times; a faster run still fits, as the vectors grow.
void RunLog::reserveMinutes(float minutes) {
    const size_t seconds = size_t(std::max(1.0f, minutes * 60));
    samples.reserve(seconds * size_t(kSampleRate) + 1);
    frameTimes.reserve(seconds * 120);
    inputs.reserve(seconds * 4);
    events.reserve(seconds * 4);
}

std::vector<uint8_t> encodeRunLog(const RunLog& log) {
    Writer w;
    w.out.reserve(64 + log.samples.size() * 8 + log.frameTimes.size() / 8 + log.store.size() * 16);
    w.out.insert(w.out.end(), kMagic, kMagic + 4);
    // A negative number would turn into a huge unsigned one, so it is written as 0.
    w.varint(uint64_t(std::max(0, log.world)));
    w.varint(uint64_t(std::max(0, log.vehicle)));
    w.raw<float>(log.startX);
    w.raw<float>(log.startY);
    writeRecord(w, log.summary);
    for (uint64_t s : log.rngState) w.raw<uint64_t>(s);
    w.raw<uint64_t>(log.rngSeed);
    w.raw<double>(log.physicsPhase);
    w.raw<float>(log.probeDistance);
    w.byte(log.abilities);
    w.byte(log.fromRestart ? 1 : 0);
    w.raw<float>(log.startScale);
    w.raw<float>(log.startFrameTime);
    w.byte(log.startInStep ? 1 : 0);
    w.varint(log.carried);

    w.varint(log.store.size());
    for (auto& [k, v] : log.store) {
        w.text(k);
        w.signedInt(v);
    }
    // Frame times repeat (a fixed frame, vsync): runs of equal values, kept exact.
    std::vector<std::pair<float, uint64_t>> runs;
    // Frames of 0.016, 0.016, 0.016 and 0.02 become the pairs (0.016, 3) and (0.02, 1). The
    // comparison is exact on purpose, as near values must not be merged.
    for (float dt : log.frameTimes)
        if (!runs.empty() && runs.back().first == dt)
            ++runs.back().second;
        else
            runs.push_back({dt, 1});
    w.varint(runs.size());
    for (auto& [dt, n] : runs) {
        w.raw<float>(dt);
        w.varint(n);
    }
    w.varint(log.inputs.size());
    uint32_t frame = 0;
    for (const RunInput& in : log.inputs) {
        // Stores the distance from the previous input's frame, so inputs have to be in frame
        // order: 5, 5, 9 are written as 5, 0, 4. The minimum keeps the unsigned subtraction from
        // wrapping.
        w.varint(in.frame - std::min(frame, in.frame));
        frame = in.frame;
        w.byte(uint8_t(in.kind));
        // Only these two kinds carry a word. The decoder makes the same test, and both must change
        // together.
        if (in.kind == RunInput::Kind::Command || in.kind == RunInput::Kind::Operation) w.text(in.word);
    }

    // Positions move smoothly: the change of the step is small; angle, speed and gauges by their step.
    w.varint(log.samples.size());
    int64_t px = 0, py = 0, vx = 0, vy = 0, pa = 0, ps = 0, pf = 0, pg = 0;
    for (const RunSample& s : log.samples) {
        const int64_t x = quantise(s.x, quant::kPosition), y = quantise(s.y, quant::kPosition);
        // The second remainder lifts negative angles into the turn: with 3600 steps, -10 becomes
        // 3590.
        const int64_t a = ((quantise(s.angle, quant::kAngle) % kTurn) + kTurn) % kTurn;
        const int64_t sp = quantise(s.speed, quant::kSpeed), f = quantise(s.fuel, quant::kFuel);
        const int64_t g = quantise(s.ground, quant::kPosition);
        // Writes how much the step changed: positions 100, 103, 107 give 100, -97, 1. After the
        // first two samples, steady motion costs one byte a sample.
        w.signedInt((x - px) - vx);
        w.signedInt((y - py) - vy);
        // Takes the short way round: with 3600 steps, going from 3590 to 10 is -3580, which
        // becomes 20.
        int64_t da = (a - pa) % kTurn;
        if (da >= kTurn / 2) da -= kTurn;
        if (da < -kTurn / 2) da += kTurn;
        w.signedInt(da);
        w.signedInt(sp - ps);
        // The fuel change with its sign folded in sits above two pedal bits: a change of -1 with
        // only the throttle down is (1 << 2) | 1 = 5.
        w.varint(((uint64_t(f - pf) << 1 ^ uint64_t((f - pf) >> 63)) << 2) | (s.throttle ? 1 : 0) | (s.brake ? 2 : 0));
        w.signedInt(g - pg);
        // The steps need the previous position, so they are taken before it is replaced on the
        // next line.
        vx = x - px, vy = y - py;
        px = x, py = y, pa = a, ps = sp, pf = f, pg = g;
    }
    w.varint(log.events.size());
    // Time and place are stored as differences between events, `value` as it is.
    int64_t pt = 0, pex = 0;
    for (const RunEvent& e : log.events) {
        const int64_t t = quantise(e.t, quant::kTime), x = quantise(e.x, quant::kPosition);
        w.signedInt(t - pt);
        w.byte(uint8_t(e.kind));
        w.signedInt(x - pex);
        w.signedInt(e.value);
        pt = t, pex = x;
    }
    return seal(w);
}

std::optional<RunLog> decodeRunLog(const std::vector<uint8_t>& bytes, std::string& error) {
    size_t size = 0;
    const uint8_t* body = open(bytes, kMagic, size, error);
    if (!body) return std::nullopt;
    Reader r(body, size);
    RunLog log;
    // Numbers beyond 1000 are held there, which also keeps the conversion to int in range.
    log.world = int(std::min<uint64_t>(r.varint(), 1000));
    log.vehicle = int(std::min<uint64_t>(r.varint(), 1000));
    log.startX = r.raw<float>();
    log.startY = r.raw<float>();
    log.summary = readRecord(r);
    for (uint64_t& s : log.rngState) s = r.raw<uint64_t>();
    log.rngSeed = r.raw<uint64_t>();
    log.physicsPhase = r.raw<double>();
    log.probeDistance = r.raw<float>();
    log.abilities = r.byte();
    log.fromRestart = r.byte() != 0;
    log.startScale = r.raw<float>();
    log.startFrameTime = r.raw<float>();
    log.startInStep = r.byte() != 0;
    // These two drive the engine's clock in a re-simulation, so values that are not finite, or a
    // negative frame time, count as damage.
    if (!std::isfinite(log.startScale) || !std::isfinite(log.startFrameTime) || log.startFrameTime < 0) r.fail();
    log.carried = uint16_t(r.varint());

    size_t n = r.count();
    for (size_t i = 0; i < n && r.ok(); ++i) {
        std::string k = r.text();
        log.store.emplace_back(std::move(k), int(r.signedInt()));
    }
    n = r.count();
    for (size_t i = 0; i < n && r.ok(); ++i) {
        const float dt = r.raw<float>();
        const uint64_t times = r.varint();
        // A few bytes can claim an enormous repeat count, so one run and the total are both capped
        // at 2^26 frames. Testing `times` by itself first keeps the sum from overflowing.
        if (!std::isfinite(dt) || dt < 0 || times > (uint64_t(1) << 26) || log.frameTimes.size() + times > (size_t(1) << 26)) {
            r.fail();
            break;
        }
        log.frameTimes.insert(log.frameTimes.end(), size_t(times), dt);
    }
    n = r.count();
    uint32_t frame = 0;
    for (size_t i = 0; i < n && r.ok(); ++i) {
        RunInput in;
        frame += uint32_t(r.varint());
        in.frame = frame;
        const uint8_t kind = r.byte();
        // The item is still appended, but the failure ends the loop and the log is dropped at the
        // end.
        if (kind > uint8_t(RunInput::Kind::Operation)) r.fail();
        in.kind = RunInput::Kind(kind);
        if (in.kind == RunInput::Kind::Command || in.kind == RunInput::Kind::Operation) in.word = r.text();
        log.inputs.push_back(std::move(in));
    }
    n = r.count();
    // count() has already held `n` to the bytes left, so the reservation stays in proportion to
    // the file.
    log.samples.reserve(n);
    int64_t px = 0, py = 0, vx = 0, vy = 0, pa = 0, ps = 0, pf = 0, pg = 0;
    for (size_t i = 0; i < n && r.ok(); ++i) {
        // Adds the change to the step and the step to the position: 100, -97, 1 give steps 100, 3,
        // 4 and positions 100, 103, 107.
        vx += r.signedInt();
        vy += r.signedInt();
        const int64_t x = px + vx, y = py + vy;
        // Wrapped back into one turn, so decoded angles start at 0 and stay below 360: with 3600
        // steps, 3590 + 20 becomes 10.
        const int64_t a = ((pa + r.signedInt()) % kTurn + kTurn) % kTurn;
        const int64_t sp = ps + r.signedInt();
        const uint64_t fuelAndPedals = r.varint();
        // For a stored 5 this leaves 1, a fuel change of -1; the low bits 01 mean throttle without
        // brake.
        const uint64_t zf = fuelAndPedals >> 2;
        const int64_t f = pf + (int64_t(zf >> 1) ^ -int64_t(zf & 1));
        const int64_t g = pg + r.signedInt();
        RunSample s;
        s.x = float(x) * quant::kPosition;
        s.y = float(y) * quant::kPosition;
        s.angle = float(a) * quant::kAngle;
        s.speed = float(sp) * quant::kSpeed;
        s.fuel = float(f) * quant::kFuel;
        s.ground = float(g) * quant::kPosition;
        s.throttle = fuelAndPedals & 1;
        s.brake = fuelAndPedals & 2;
        log.samples.push_back(s);
        px = x, py = y, pa = a, ps = sp, pf = f, pg = g;
    }
    n = r.count();
    int64_t pt = 0, pex = 0;
    for (size_t i = 0; i < n && r.ok(); ++i) {
        RunEvent e;
        pt += r.signedInt();
        const uint8_t kind = r.byte();
        if (kind > uint8_t(RunEventKind::Fail)) r.fail();
        e.kind = RunEventKind(kind);
        pex += r.signedInt();
        e.value = int(r.signedInt());
        e.t = float(pt) * quant::kTime;
        e.x = float(pex) * quant::kPosition;
        log.events.push_back(e);
    }
    if (!r.ok()) {
        error = "damaged (cut short or out of range)";
        return std::nullopt;
    }
    // Bytes left over mean that the body was not laid out as read here, even though no single read
    // failed.
    if (r.left() != 0) {
        error = "damaged (" + std::to_string(r.left()) + " bytes after the end)";
        return std::nullopt;
    }
    return log;
}

std::vector<uint8_t> encodeRecord(const RunRecord& r) {
    Writer w;
    w.out.insert(w.out.end(), kRecordMagic, kRecordMagic + 4);
    writeRecord(w, r);
    return seal(w);
}

// The magic differs from a run log's, so one kind of file is refused when given as the other.
std::optional<RunRecord> decodeRecord(const std::vector<uint8_t>& bytes, std::string& error) {
    size_t size = 0;
    const uint8_t* body = open(bytes, kRecordMagic, size, error);
    if (!body) return std::nullopt;
    Reader r(body, size);
    RunRecord out = readRecord(r);
    if (!r.ok() || r.left() != 0) {
        error = "damaged (cut short or out of range)";
        return std::nullopt;
    }
    return out;
}

}  // namespace kestrava
