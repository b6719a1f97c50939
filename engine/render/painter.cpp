/*
 * Draws flat shapes, lines, meshes and text by turning outlines into coloured triangles and
 * blending them into a 32-bit surface, or by handing them to the SDL renderer when there is no
 * such surface. Shape methods end in tri(), which drops or cuts what lies far outside the clip and
 * queues the rest in verts_; flush() later rasterises the queue in order, sharing the rows of a
 * large batch among a pool of threads. Text, clear() and a new clip rectangle take effect at once,
 * so they flush first. Depth-tested triangles wait in their own list, and the last batch appears
 * only after a final flush().
 */
#include "engine/render/painter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/render/text_cache.h"

namespace kes {

namespace {

// Texture coordinates stay zero because the batches are drawn without a texture.
SDL_Vertex vert(Vec2 p, Color c) {
    return SDL_Vertex{{p.x, p.y}, toSdl(c), {0, 0}};
}

// Position and colour at the fraction t of the way from a to b; t must lie in 0..1 or a channel
// could leave the byte range. A channel going from 200 to 100 gives 175 at t = 0.25.
SDL_Vertex mix(const SDL_Vertex& a, const SDL_Vertex& b, float t) {
    auto l = [t](Uint8 x, Uint8 y) { return Uint8(std::lround(x + (float(y) - float(x)) * t)); };
    return SDL_Vertex{{a.position.x + (b.position.x - a.position.x) * t, a.position.y + (b.position.y - a.position.y) * t},
                      {l(a.color.r, b.color.r), l(a.color.g, b.color.g), l(a.color.b, b.color.b), l(a.color.a, b.color.a)},
                      {0, 0}};
}

// Shoelace sum, whose sign tells the winding. The square (0,0), (1,0), (1,1), (0,1) gives +1, and
// with y pointing down that order looks clockwise on screen, so "ccw" in the code below means a
// positive area, not what the eye sees.
float signedArea(const Vec2* p, int n) {
    float a = 0;
    for (int i = 0, j = n - 1; i < n; j = i++) a += p[j].x * p[i].y - p[i].x * p[j].y;
    return a * 0.5f;
}

// The corners of an outline without points a hair apart (an arc ending where a
// straight side begins): fanned, such a pair makes a needle triangle and two
// neighbours whose shared side differs by a rounding error, so a pixel lying on
// it is blended more than once.
std::vector<int> distinctCorners(const Vec2* p, int n) {
    // Compares squared lengths to spare a root: 1e-6 is a distance of 0.001 pixel.
    auto close = [p](int a, int b) {
        Vec2 d = p[a] - p[b];
        return d.x * d.x + d.y * d.y <= 1e-6f;
    };
    // Indices are kept rather than points, so a caller can still find the colour that belongs to a
    // corner. The result can hold fewer than three entries, which callers have to allow for.
    std::vector<int> keep;
    keep.reserve(size_t(n));
    // Measured against the last corner kept, not the previous point, so a long run of tiny steps
    // still yields a corner once it has moved far enough. The loop after it closes the seam
    // between the last corner and the first.
    for (int i = 0; i < n; ++i)
        if (keep.empty() || !close(i, keep.back())) keep.push_back(i);
    while (keep.size() > 1 && close(keep.back(), keep.front())) keep.pop_back();
    return keep;
}

// SDL's rasteriser overflows far outside the target; triangles are clipped to
// a band this many pixels around the clip rectangle first.
constexpr float kGuard = 512;

// A batch is rasterised by several threads, each owning interleaved stripes of
// rows, every one of them going through all triangles in order: each pixel is
// written by one thread in the same order as by one thread alone, so the
// picture is the same, only sooner. Small batches are not worth waking them.
constexpr size_t kParallelMinTriangles = 96;

// `c` at alpha `a` (1..254) over the pixel `d`, rounded, channel by channel.
inline Uint32 blendOver(Uint32 d, Uint32 cr, Uint32 cg, Uint32 cb, Uint32 a, int rs, int gs, int bs) {
    // The largest sum is 255 * 255 + 127, which divides to 255, so no channel spills into its
    // neighbour. White over black at alpha 128 gives (32640 + 127) / 255 = 128. Alpha 0 returns
    // the channels of d and alpha 255 those of c, and bits outside the three channels come out
    // zero.
    const Uint32 inv = 255 - a;
    const Uint32 dr = (cr * a + ((d >> rs) & 255) * inv + 127) / 255;
    const Uint32 dg = (cg * a + ((d >> gs) & 255) * inv + 127) / 255;
    const Uint32 db = (cb * a + ((d >> bs) & 255) * inv + 127) / 255;
    return (dr << rs) | (dg << gs) | (db << bs);
}

// One colour at alpha `ia` (1..255) over the pixels [xs, xe) of a row, the same
// as blendOver at each; filled outright when opaque.
inline void blendSpan(Uint32* row, int xs, int xe, Uint32 sr, Uint32 sg, Uint32 sb, int ia, int rs, int gs, int bs) {
    if (ia >= 255) {
        std::fill(row + xs, row + xe, (sr << rs) | (sg << gs) | (sb << bs));
        return;
    }
    const Uint32 inv = 255 - Uint32(ia);
    // The source's share of the sum and the rounding term are the same for the whole span, so they
    // are worked out once and only the pixel's share is left to the loop.
    const Uint32 pr = sr * Uint32(ia) + 127, pg = sg * Uint32(ia) + 127, pb = sb * Uint32(ia) + 127;
    for (int x = xs; x < xe; ++x) {
        const Uint32 d = row[x];
        const Uint32 dr = (pr + ((d >> rs) & 255) * inv) / 255;
        const Uint32 dg = (pg + ((d >> gs) & 255) * inv) / 255;
        const Uint32 db = (pb + ((d >> bs) & 255) * inv) / 255;
        row[x] = (dr << rs) | (dg << gs) | (db << bs);
    }
}

// Rows and columns are those whose pixel centres lie inside: ceil(v - 0.5).
// Coordinates stay within the guard band, so an offset makes truncation a floor.
inline int firstCentreAtOrAfter(float v) {
    // Shifted up by 2^20 the value is positive, where a cast to int rounds down. v = 2.5 gives 2,
    // v = 2.6 gives 3, and v = 0.3 gives 0 because -0.2 rounds up to 0.
    const double u = double(v) - 0.5 + double(1 << 20);  // exact in a double
    const int i = int(u);
    return (double(i) < u ? i + 1 : i) - (1 << 20);
}

// Edge positions in 32.32 fixed point, stepped a row at a time; the first
// pixel at or right of a position is its ceiling.
using Fixed = int64_t;
// 2^32, one whole pixel. Integer steps add without rounding, so moving n rows at once by a product
// lands exactly where n single steps would; a thread that skips rows therefore sees the same edges
// as one that walks them all.
constexpr double kOne = 4294967296.0;
inline Fixed toFixed(double v) { return Fixed(std::llround(v * kOne)); }
inline int ceilFixed(Fixed v) { return int((v + (Fixed(1) << 32) - 1) >> 32); }

// Helper threads that are started once and sleep between batches. run() publishes a job with a new
// generation number under m_, does share 0 itself and returns only when the helpers that take part
// have finished, so a job may refer to the caller's locals. Only one batch can be in progress at a
// time.
class RasterPool {
public:
    RasterPool() {
        // May be 0 when the number is unknown; the clamp makes that 1, which means no helpers.
        // With 16 cores the clamp gives 8, so seven helpers numbered 1 to 7 join the calling
        // thread.
        unsigned hw = std::thread::hardware_concurrency();
        int helpers = int(std::clamp(hw, 1u, 8u)) - 1;
        for (int i = 0; i < helpers; ++i) threads_.emplace_back([this, i] { loop(i + 1); });
    }
    ~RasterPool() {
        {
            // Set under the lock so that a helper between testing its condition and falling asleep
            // can't miss it. The lock is released before joining, since a helper needs it to see
            // stop_ and leave.
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }
    /// Workers including the calling thread.
    int size() const { return std::min(int(threads_.size()) + 1, limit_); }
    // Starts and ends no threads; it only lowers what size() reports, and helpers above that
    // number sit a batch out. limit_ is read without the lock, so it is to be changed by the
    // drawing thread between batches.
    void setLimit(int n) { limit_ = std::max(1, n); }
    /// Triangle lists per worker, reused from batch to batch (drawing is one thread's).
    std::vector<std::vector<uint32_t>>& bins() { return bins_; }
    /// Runs job(k) for every k in [0, size()): the caller takes 0, the helpers the rest.
    void run(const std::function<void(int)>& job) {
        // With no helpers taking part pending_ starts at 0, so the wait below ends at once and the
        // job runs on the caller alone.
        const int helpers = size() - 1;
        {
            // The four fields change together under the lock, so a helper that wakes can't pair
            // the new generation with the previous job or count.
            std::lock_guard<std::mutex> lock(m_);
            job_ = &job;
            active_ = helpers;
            pending_ = helpers;
            ++generation_;
        }
        wake_.notify_all();
        job(0);
        // The job object belongs to the caller, so it must outlive the last helper using it; job_
        // is cleared only after that.
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [this] { return pending_ == 0; });
        job_ = nullptr;
    }

private:
    void loop(int k) {
        // Matches the initial generation_, so a helper that gets going only after the first batch
        // was published still notices it and joins in.
        uint64_t seen = 0;
        for (;;) {
            const std::function<void(int)>* job;
            {
                std::unique_lock<std::mutex> lock(m_);
                // Comparing generations tells a new batch from a spurious wake-up, and stops a
                // quick helper from running the same batch twice.
                wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
                job = job_;
                // Such a helper was not counted in pending_, so it must not decrement it. It may
                // also wake after the batch has ended and find job null, which is why this test
                // comes before the call.
                if (k > active_) continue;  // not needed for this batch
            }
            (*job)(k);
            // The helper that brings the count to zero wakes the caller; the lock keeps this from
            // slipping in between the caller's test and its sleep.
            std::lock_guard<std::mutex> lock(m_);
            if (--pending_ == 0) done_.notify_one();
        }
    }

    // Filled in the constructor's body, when the members declared below are already initialised,
    // because a helper reads them as soon as it starts.
    std::vector<std::thread> threads_;
    std::vector<std::vector<uint32_t>> bins_;
    std::mutex m_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    uint64_t generation_ = 0;
    // active_ is how many helpers take part in the current batch and stays fixed during it;
    // pending_ is how many of those are still at work.
    int active_ = 0, pending_ = 0;
    int limit_ = 1 << 30;
    bool stop_ = false;
};

// Created on first use, so even asking for the thread count starts the helpers; they are joined
// when the program ends.
RasterPool& rasterPool() {
    static RasterPool pool;
    return pool;
}

}  // namespace

// Counts the drawing thread too: 1 keeps the work on that thread, lower values count as 1, and
// values above the number of workers change nothing.
void setRasterThreads(int n) { rasterPool().setLimit(n); }

namespace {
// Atomic because the pool's threads read it for each triangle while another thread may switch it.
std::atomic<bool> gReferenceRaster{false};
}
// Read when triangles are rasterised, not when they are queued, so shapes still waiting in a batch
// are affected as well.
void setReferenceRaster(bool on) { gReferenceRaster = on; }
bool referenceRaster() { return gReferenceRaster; }
int rasterThreads() { return rasterPool().size(); }

// The surface is kept only if its pixels take four bytes, since the row loops write whole Uint32
// values. Otherwise target_ is null and flat batches, clear() and text go through the renderer.
Painter::Painter(SDL_Renderer* renderer, TextCache* text, int width, int height, SDL_Surface* target)
    : renderer_(renderer),
      target_(target && target->format->BytesPerPixel == 4 ? target : nullptr),
      text_(text),
      width_(width),
      height_(height),
      clip_{0, 0, float(width), float(height)} {
    verts_.reserve(4096);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // Sets the whole-number clip edges, which the initialiser list leaves out, and removes a clip
    // the renderer may still carry.
    setClip(nullptr);
}

void Painter::setClip(const RectF* r) {
    // Queued triangles are cut to the clip in force when they are rasterised, so those drawn under
    // the old one must go out now.
    flush();
    if (r) {
        float x0 = std::clamp(r->x, 0.0f, float(width_)), y0 = std::clamp(r->y, 0.0f, float(height_));
        // The lower bound is the clamped left or top edge, so a rectangle wholly outside gives an
        // empty clip and not a negative size. With x = -10 and w = 30 the clip runs from 0 to 20.
        float x1 = std::clamp(r->x + r->w, x0, float(width_)), y1 = std::clamp(r->y + r->h, y0, float(height_));
        clip_ = {x0, y0, x1 - x0, y1 - y0};
        SDL_Rect sr{int(std::floor(r->x)), int(std::floor(r->y)), int(std::ceil(r->w)), int(std::ceil(r->h))};
        SDL_RenderSetClipRect(renderer_, &sr);
    } else {
        clip_ = {0, 0, float(width_), float(height_)};
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    // Rows and columns from the first edge up to but not including the second. Edges are rounded
    // rather than sizes, so two clips that meet at 10.5 both put the border at 11, with no gap or
    // overlap.
    clipX0_ = int(std::lround(clip_.x)), clipY0_ = int(std::lround(clip_.y));
    clipX1_ = int(std::lround(clip_.x + clip_.w)), clipY1_ = int(std::lround(clip_.y + clip_.h));
}

// Replaces the pixels inside the clip and ignores the alpha of c. Waiting shapes are flushed
// first, or they would land on top of the cleared area.
void Painter::clear(Color c) {
    flush();
    if (target_) {
        Uint32 v = SDL_MapRGB(target_->format, c.r8(), c.g8(), c.b8());
        for (int y = clipY0_; y < clipY1_; ++y) {
            // The pitch is in bytes and may exceed width * 4, so the row is found in bytes before
            // the cast.
            auto* row = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(target_->pixels) + size_t(y) * target_->pitch);
            std::fill(row + clipX0_, row + clipX1_, v);
        }
        return;
    }
    // With blending off the colour replaces what is there; it is put back on below because the
    // constructor sets it once and later drawing relies on it.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, c.r8(), c.g8(), c.b8(), 255);
    SDL_Rect sr{int(clip_.x), int(clip_.y), int(clip_.w), int(clip_.h)};
    SDL_RenderFillRect(renderer_, &sr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// Rasterises what is queued and empties the queues, the depth-tested triangles first. With nothing
// waiting it does next to nothing, so callers may use it freely wherever the order of drawing
// matters.
void Painter::flush() {
    flushDepth();
    if (verts_.empty()) return;
    if (target_) {
        const size_t n = verts_.size() / 3 * 3;
        // Without the stripe arguments raster() is given the triangle whole, which skips the
        // sorting into bins.
        if (n / 3 < kParallelMinTriangles || rasterPool().size() < 2) {
            for (size_t i = 0; i < n; i += 3) raster(verts_[i], verts_[i + 1], verts_[i + 2]);
            verts_.clear();
            return;
        }
        // Most triangles are small: hand each thread only those that reach its rows.
        const int stripes = rasterPool().size();
        // Clearing a bin keeps its memory, so steady drawing soon stops allocating here.
        auto& bins = rasterPool().bins();
        bins.resize(size_t(stripes));
        for (auto& b : bins) b.clear();
        for (size_t i = 0; i < n; i += 3) {
            // The row range is rounded by the same function that raster() uses; a different
            // rounding could leave a triangle out of a bin whose thread has a row to paint.
            float lo = std::min({verts_[i].position.y, verts_[i + 1].position.y, verts_[i + 2].position.y});
            float hi = std::max({verts_[i].position.y, verts_[i + 1].position.y, verts_[i + 2].position.y});
            int yStart = std::max(clipY0_, firstCentreAtOrAfter(lo));
            int yEnd = std::min(clipY1_, firstCentreAtOrAfter(hi));
            // No row centre inside the clip lies between top and bottom, so there is nothing to
            // paint.
            if (yStart >= yEnd) continue;
            // Blocks of rows go round the stripes in turn: with 4 stripes a triangle over blocks 5
            // and 6 goes into bins 1 and 2.
            int first = yStart >> kStripeShift, last = (yEnd - 1) >> kStripeShift;
            // At least as many blocks as stripes reaches each thread. It needs its own case
            // because the modulo would come round again: blocks 5 and 9 both fall to stripe 1 of
            // 4, and the triangle would be blended twice there.
            if (last - first + 1 >= stripes) {
                for (auto& b : bins) b.push_back(uint32_t(i));
            } else {
                for (int blk = first; blk <= last; ++blk) bins[size_t(blk % stripes)].push_back(uint32_t(i));
            }
        }
        // Bins were filled in queue order, so overlapping translucent triangles blend in that
        // order within each stripe. verts_ and the bins are only read while the threads run.
        rasterPool().run([&](int stripe) {
            for (uint32_t i : bins[size_t(stripe)]) raster(verts_[i], verts_[i + 1], verts_[i + 2], stripe, stripes);
        });
        verts_.clear();
        return;
    }
    SDL_RenderGeometry(renderer_, nullptr, verts_.data(), int(verts_.size()), nullptr, 0);
    verts_.clear();
}

// Depth-tested triangles go the same way as flat ones: each thread owns its
// stripes of rows and goes through the triangles in order, so every pixel sees
// the same tests and writes as with one thread.
void Painter::flushDepth() {
    if (depthVerts_.empty()) return;
    if (!depthValid_) {
        // Filled only when depth triangles arrive while the buffer is marked invalid, so drawing
        // that has none never pays for it.
        depth_.assign(size_t(width_) * size_t(height_), 0.0f);  // 0: infinitely far
        depthValid_ = true;
    }
    const size_t n = depthVerts_.size() / 3 * 3;
    const int stripes = rasterPool().size();
    if (stripes < 2) {
        for (size_t i = 0; i < n; i += 3) rasterDepth(depthVerts_[i], depthVerts_[i + 1], depthVerts_[i + 2], 0, 1);
    } else {
        // There are no bins here: each worker goes through the whole list and leaves it to
        // rasterDepth() to keep to its own stripe.
        rasterPool().run([&](int stripe) {
            for (size_t i = 0; i < n; i += 3)
                rasterDepth(depthVerts_[i], depthVerts_[i + 1], depthVerts_[i + 2], stripe, stripes);
        });
    }
    depthVerts_.clear();
}

// The gate for flat triangles: drops those that can't be seen, has oversized ones cut, and queues
// the rest for flush(). Nothing is painted yet unless the queue gets long.
void Painter::tri(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
    if (a.color.a == 0 && b.color.a == 0 && c.color.a == 0) return;
    flushDepth();  // 3D drawn before this flat shape lies under it
    float minX = std::min({a.position.x, b.position.x, c.position.x});
    float maxX = std::max({a.position.x, b.position.x, c.position.x});
    float minY = std::min({a.position.y, b.position.y, c.position.y});
    float maxY = std::max({a.position.y, b.position.y, c.position.y});
    // A negated test, so an extent that is NaN fails the comparisons and the triangle is dropped.
    // Touching the clip's border counts as visible here.
    if (!(maxX >= clip_.x && minX <= clip_.x + clip_.w && maxY >= clip_.y && minY <= clip_.y + clip_.h)) return;
    // With a clip starting at x = 0, a triangle reaching to -500 is queued whole, while one
    // reaching to -600 is cut. Most triangles pass uncut and keep their exact corners.
    if (minX < clip_.x - kGuard || maxX > clip_.x + clip_.w + kGuard || minY < clip_.y - kGuard ||
        maxY > clip_.y + clip_.h + kGuard) {
        clippedTri(a, b, c);
        return;
    }
    verts_.push_back(a);
    verts_.push_back(b);
    verts_.push_back(c);
    // Bounds the queue at about 10000 triangles. Flushing in the middle of a shape is harmless
    // because the order is kept. Pieces from clippedTri() are counted when the next uncut triangle
    // arrives.
    if (verts_.size() > 30000) flush();
}

// Cuts the triangle against the four sides one after another, each pass reading one buffer and
// writing the other. A cut adds at most one corner to a convex shape, so 3 grow to 7 at most and
// 12 places are enough.
void Painter::clippedTri(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
    SDL_Vertex bufA[12], bufB[12];
    int n = 3;
    bufA[0] = a, bufA[1] = b, bufA[2] = c;
    SDL_Vertex* in = bufA;
    SDL_Vertex* out = bufB;
    // Two pixels beyond the clip, so the new edges made by cutting stay out of sight.
    const float lo[2] = {clip_.x - 2, clip_.y - 2};
    const float hi[2] = {clip_.x + clip_.w + 2, clip_.y + clip_.h + 2};
    // The planes run left, top, right, bottom: the low bit picks the axis and 2 or more means the
    // upper side. The loop ends early once no corner is left.
    for (int plane = 0; plane < 4 && n > 0; ++plane) {
        int axis = plane & 1;
        bool upper = plane >= 2;
        auto inside = [&](const SDL_Vertex& v) {
            float p = axis ? v.position.y : v.position.x;
            return upper ? p <= hi[axis] : p >= lo[axis];
        };
        auto coord = [&](const SDL_Vertex& v) { return axis ? v.position.y : v.position.x; };
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const SDL_Vertex& cur = in[i];
            const SDL_Vertex& nxt = in[(i + 1) % n];
            bool ci = inside(cur), ni = inside(nxt);
            if (ci) out[m++] = cur;
            if (ci != ni) {
                float edge = upper ? hi[axis] : lo[axis];
                // The two ends lie on different sides of the edge, so the divisor can't be zero.
                // From x = -600 to 200 with the edge at -2, t = 598 / 800 = 0.7475.
                float t = (edge - coord(cur)) / (coord(nxt) - coord(cur));
                out[m++] = mix(cur, nxt, t);
            }
        }
        n = m;
        std::swap(in, out);
    }
    // What remains is still convex, so a fan from its first corner covers it; fewer than three
    // corners add nothing.
    for (int i = 1; i + 1 < n; ++i) {
        verts_.push_back(in[0]);
        verts_.push_back(in[i]);
        verts_.push_back(in[i + 1]);
    }
}

// Draws indexed triangles with a colour per point. One or two indices left over at the end are
// ignored.
void Painter::mesh(const Vec2* points, const Color* colors, int pointCount, const int* indices, int count) {
    for (int i = 0; i + 2 < count; i += 3) {
        int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // A bad index costs only its own triangle; the rest of the mesh is still drawn.
        if (a < 0 || b < 0 || c < 0 || a >= pointCount || b >= pointCount || c >= pointCount) continue;
        tri(vert(points[a], colors[a]), vert(points[b], colors[b]), vert(points[c], colors[c]));
    }
}

// Draws a soft rim around a closed outline as one quad per side, full colour on the inner edge and
// alpha 0 on the outer. The caller says which way the outline winds, because that decides which
// side is outside; the wrong sign would put the fade inside the shape.
void Painter::feather(const Vec2* p, int n, const Color* colors, Color color, bool ccw) {
    // Outward offset of half a pixel at each corner (mitred, capped at sharp corners).
    scratch_.resize(n);
    for (int i = 0; i < n; ++i) {
        Vec2 prev = p[(i + n - 1) % n], cur = p[i], next = p[(i + 1) % n];
        Vec2 d0 = (cur - prev).normalized(), d1 = (next - cur).normalized();
        // For a positive area the side running along (1,0) is the top of the shape, and its normal
        // (0,-1) points up and out.
        Vec2 n0 = ccw ? Vec2{d0.y, -d0.x} : Vec2{-d0.y, d0.x};
        Vec2 n1 = ccw ? Vec2{d1.y, -d1.x} : Vec2{-d1.y, d1.x};
        Vec2 m = (n0 + n1).normalized();
        // dot is the cosine of half the turn, so 1 / dot makes the offset worth one pixel measured
        // across both sides. A square corner has dot 0.707 and a length of 1.414; a sharp one is
        // held at 2.8 so that it doesn't grow into a spike.
        float dot = m.dot(n1);
        float k = dot > 0.35f ? 1.0f / dot : 2.8f;
        scratch_[i] = m * k;
    }
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        Color ci = colors ? colors[i] : color, cj = colors ? colors[j] : color;
        // The rim runs from half a pixel inside the outline to one pixel outside it. Neighbouring
        // quads use the same offset at their common corner, so they meet exactly.
        SDL_Vertex ai = vert(p[i] - scratch_[i] * 0.5f, ci), aj = vert(p[j] - scratch_[j] * 0.5f, cj);
        SDL_Vertex bi = vert(p[i] + scratch_[i], ci.withAlpha(0)), bj = vert(p[j] + scratch_[j], cj.withAlpha(0));
        tri(ai, aj, bj);
        tri(ai, bj, bi);
    }
}

// The rim alone, for a shape whose inside is filled separately.
void Painter::featherOutline(const Vec2* p, int n, const Color* colors, Color color) {
    if (n >= 3) feather(p, n, colors, color, signedArea(p, n) > 0);
}

// Fans out from the first distinct corner, which covers the shape only if it is convex. The colour
// comes from colors when given, otherwise from color. The rim follows the full outline, not the
// thinned one.
void Painter::fillConvex(const Vec2* p, int n, Color color, const Color* colors, bool doFeather) {
    if (n < 3) return;
    const std::vector<int> keep = distinctCorners(p, n);
    if (keep.size() < 3) return;
    // Maps a kept corner back to its place in the input, so its position and colour stay together.
    auto at = [&](int k) { return vert(p[keep[size_t(k)]], colors ? colors[keep[size_t(k)]] : color); };
    SDL_Vertex v0 = at(0);
    for (int i = 1; i + 1 < int(keep.size()); ++i) tri(v0, at(i), at(i + 1));
    if (doFeather) feather(p, n, colors, color, signedArea(p, n) > 0);
}

// Fills an outline of any form from ready-made index triples such as triangulate() returns; the
// rim treats p as one closed loop.
void Painter::fillPolygon(const std::vector<Vec2>& p, const std::vector<int>& triangles, Color color, bool doFeather) {
    int n = int(p.size());
    if (n < 3) return;
    SDL_Color c = toSdl(color);
    // Tested after conversion to bytes, so a colour too faint to reach one step of alpha is
    // skipped too.
    if (c.a == 0) return;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        int a = triangles[i], b = triangles[i + 1], d = triangles[i + 2];
        if (a >= n || b >= n || d >= n) continue;
        tri(vert(p[a], color), vert(p[b], color), vert(p[d], color));
    }
    if (doFeather) feather(p.data(), n, nullptr, color, signedArea(p.data(), n) > 0);
}

// Draws a line of varying width and colour. Each point gets one mitre offset, and each segment
// becomes three strips along it: a fading edge, a solid core and another fading edge.
void Painter::polyline(const Vec2* pIn, int nIn, const float* wIn, const Color* cIn, bool closed) {
    // Repeated points have no direction and would spike the mitres: drop them.
    std::vector<Vec2> pv;
    std::vector<float> wv;
    std::vector<Color> cv;
    pv.reserve(size_t(std::max(nIn, 0)));
    for (int i = 0; i < nIn; ++i) {
        if (!pv.empty() && (pIn[i] - pv.back()).length() < 0.01f) continue;
        // Width and colour are dropped together with their point, so one index fits the three
        // lists.
        pv.push_back(pIn[i]), wv.push_back(wIn[i]), cv.push_back(cIn[i]);
    }
    while (closed && pv.size() > 2 && (pv.front() - pv.back()).length() < 0.01f) pv.pop_back(), wv.pop_back(), cv.pop_back();
    const Vec2* p = pv.data();
    const float* widths = wv.data();
    const Color* colors = cv.data();
    int n = int(pv.size());
    if (n < 2) return;
    scratch_.resize(n);
    for (int i = 0; i < n; ++i) {
        // An end of an open line has a single neighbour and borrows that direction, which gives it
        // a square cut.
        bool hasPrev = closed || i > 0, hasNext = closed || i + 1 < n;
        Vec2 d0 = hasPrev ? (p[i] - p[(i + n - 1) % n]).normalized() : Vec2{};
        Vec2 d1 = hasNext ? (p[(i + 1) % n] - p[i]).normalized() : Vec2{};
        if (!hasPrev) d0 = d1;
        if (!hasNext) d1 = d0;
        Vec2 n0{-d0.y, d0.x}, n1{-d1.y, d1.x};
        Vec2 m = (n0 + n1).normalized();
        // On a line that doubles straight back the two normals cancel and there is no middle
        // direction, so the next segment's normal is used.
        if (m.length() < 0.5f) m = n1;
        float dot = std::abs(m.dot(n1));
        // Lengthened so that the stroke keeps its width through the bend: 1.414 for a right angle,
        // and never more than 3 at sharp turns.
        scratch_[i] = m * (dot > 0.34f ? 1.0f / dot : 3.0f);
    }
    int segs = closed ? n : n - 1;
    for (int s = 0; s < segs; ++s) {
        int i = s, j = (s + 1) % n;
        auto build = [&](int k, SDL_Vertex out[4]) {
            float w = widths[k];
            Color c = colors[k];
            // A line thinner than a pixel is drawn one pixel wide and fainter instead: width 0.4
            // keeps 40% of its alpha. Without this thin lines would break up between pixel
            // centres.
            if (w < 1) {
                c.a *= std::max(w, 0.0f);
                w = 1;
            }
            // Width 3 gives a core of 1 and an edge of 2 on each side: full colour two pixels
            // wide, then a pixel of fade. At width 1 the core vanishes and only the fades remain.
            float core = std::max(w * 0.5f - 0.5f, 0.0f), edge = w * 0.5f + 0.5f;
            Vec2 m = scratch_[k];
            out[0] = vert(p[k] + m * edge, c.withAlpha(0));
            out[1] = vert(p[k] + m * core, c);
            out[2] = vert(p[k] - m * core, c);
            out[3] = vert(p[k] - m * edge, c.withAlpha(0));
        };
        SDL_Vertex a[4], b[4];
        // Both segments at a joint build their corners from the same offset, width and colour, so
        // the strips share those corners without a gap.
        build(i, a);
        build(j, b);
        for (int q = 0; q < 3; ++q) {
            tri(a[q], a[q + 1], b[q + 1]);
            tri(a[q], b[q + 1], b[q]);
        }
    }
}

// One width and one colour for the whole line.
void Painter::polyline(const std::vector<Vec2>& points, float width, Color color, bool closed) {
    std::vector<float> w(points.size(), width);
    std::vector<Color> c(points.size(), color);
    polyline(points.data(), int(points.size()), w.data(), c.data(), closed);
}

// Sides grow with the radius: 10 gives the minimum of 12, 41 gives 36, and large circles stop at
// 96.
int Painter::circleSegments(float r) { return std::clamp(int(r * 0.9f), 12, 96); }

void Painter::fillCircle(Vec2 center, float radius, Color color) {
    if (radius <= 0) return;
    int n = circleSegments(radius);
    std::vector<Vec2> pts(n);
    // The last point stops one step short of the first, since fillConvex() closes the outline
    // itself.
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * i / n;
        pts[i] = center + Vec2{std::cos(a), std::sin(a)} * radius;
    }
    fillConvex(pts.data(), n, color);
}

// The stroke lies astride the radius: radius 20 and width 4 cover 18 to 22, plus the soft edges.
void Painter::ring(Vec2 center, float radius, float width, Color color) {
    if (radius <= 0) return;
    int n = circleSegments(radius);
    std::vector<Vec2> pts(n);
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * i / n;
        pts[i] = center + Vec2{std::cos(a), std::sin(a)} * radius;
    }
    polyline(pts, width, color, true);
}

// The outline starts at the top right corner's arc and goes right, bottom, left, which has a
// positive signed area. The sides of r must not be negative, because clamp needs an upper bound of
// at least 0. Where the radius is half a side, two arcs meet in one point that appears twice; the
// fill and stroke methods drop the repeat.
std::vector<Vec2> Painter::roundedRectPoints(const RectF& r, float radius) {
    radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
    std::vector<Vec2> pts;
    if (radius < 0.5f) return {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    // Each corner has seg + 1 points so that both ends of its arc are included: radius 10 gives 5
    // steps and 24 points in all.
    int seg = std::clamp(int(radius * 0.5f), 3, 16);
    const Vec2 centres[4] = {{r.x + r.w - radius, r.y + radius},
                             {r.x + r.w - radius, r.y + r.h - radius},
                             {r.x + radius, r.y + r.h - radius},
                             {r.x + radius, r.y + radius}};
    for (int c = 0; c < 4; ++c) {
        float start = -kPi * 0.5f + c * kPi * 0.5f;
        for (int i = 0; i <= seg; ++i) {
            float a = start + kPi * 0.5f * i / seg;
            pts.push_back(centres[c] + Vec2{std::cos(a), std::sin(a)} * radius);
        }
    }
    return pts;
}

void Painter::fillRoundedRect(const RectF& r, float radius, Color top, Color bottom) {
    if (r.w <= 0 || r.h <= 0) return;
    auto pts = roundedRectPoints(r, radius);
    std::vector<Color> cols(pts.size());
    // The colour depends on height alone, so it is even along each row and the rasteriser can fill
    // whole spans. The early return above keeps the divisor positive, and the clamp absorbs
    // rounding in the arc points.
    for (size_t i = 0; i < pts.size(); ++i) cols[i] = Color::lerp(top, bottom, clamp01((pts[i].y - r.y) / r.h));
    fillConvex(pts.data(), int(pts.size()), top, cols.data());
}

// The stroke is centred on the outline, so half of its width lies outside r.
void Painter::strokeRoundedRect(const RectF& r, float radius, float width, Color c) {
    if (r.w <= 0 || r.h <= 0) return;
    polyline(roundedRectPoints(r, radius), width, c, true);
}

Vec2 Painter::measureText(const std::string& s, float size, bool bold) {
    return text_ ? text_->measure(s, size, bold) : Vec2{};
}

// Returns false only when no text can be drawn for lack of a text cache; empty, invisible or
// off-clip text still counts as done. Glyphs are rendered at a quantised size and scaled to the
// one asked for.
bool Painter::text(const std::string& s, const RectF& box, const TextStyle& st) {
    if (!text_ || !text_->available()) return false;
    if (s.empty() || st.size <= 0) return true;
    // The alignment is a cell of a 3 by 3 grid numbered row by row: 5 is column 2, row 1, so
    // right-aligned and vertically centred.
    int col = int(st.align) % 3, row = int(st.align) / 3;
    float q = TextCache::quantize(st.size);
    if (q <= 0) return true;
    // Outline and wrap width are converted to pixels of the quantised size. With size 20 rendered
    // at 24, an outline of 2 becomes 2.4 and so 2, and a box 200 wide wraps at 240. Zero means no
    // outline or no wrapping, hence the minimum of 1 when one is wanted.
    int outlinePx = st.outline > 0 ? std::max(1, int(std::lround(st.outline * q / st.size))) : 0;
    int wrap = st.wrap ? std::max(1, int(box.w * q / st.size)) : 0;
    const TextCache::Entry* e = text_->get(s, st.size, st.bold, 0, wrap, col);
    if (!e) return true;
    // Uses the size the entry was really rendered at, so the text gets the measure the caller
    // asked for.
    float k = st.size / e->renderedSize;
    float w = e->w * k, h = e->h * k;
    float x = col == 0 ? box.x : col == 1 ? box.x + (box.w - w) * 0.5f : box.x + box.w - w;
    float y = row == 0 ? box.y : row == 1 ? box.y + (box.h - h) * 0.5f : box.y + box.h - h;
    // Whole pixels, so the same text looks equally sharp wherever it stands.
    x = std::round(x);
    y = std::round(y);
    if (x > clip_.x + clip_.w || y > clip_.y + clip_.h || x + w < clip_.x || y + h < clip_.y) return true;
    // Shapes queued earlier must lie under the text, which is painted straight away.
    flush();
    // pad is the extra border of the outline image: moving it up and left by that much keeps its
    // glyphs centred on the plain ones.
    auto blit = [&](const TextCache::Entry* t, float dx, float dy, float pad, Color c) {
        if (!t || c.a <= 0) return;
        // An entry whose coverage doesn't match its size takes the way through its texture, as
        // does drawing without a surface.
        if (target_ && t->coverage.size() == size_t(t->w) * size_t(t->h)) {
            // Straight into the surface: SDL's scaled, tinted blit was half of a frame's drawing.
            blendCoverage(*t, x + dx - pad, y + dy - pad, t->w * k, t->h * k, c);
            return;
        }
        SDL_SetTextureColorMod(t->texture, c.r8(), c.g8(), c.b8());
        SDL_SetTextureAlphaMod(t->texture, c.a8());
        SDL_FRect dst{x + dx - pad, y + dy - pad, t->w * k, t->h * k};
        SDL_RenderCopyF(renderer_, t->texture, nullptr, &dst);
    };
    // Commands SDL is still holding back have to reach the picture before the glyphs are written
    // to the surface directly.
    SDL_RenderFlush(renderer_);
    if (st.shadow.x != 0 || st.shadow.y != 0) {
        Color sc = st.shadowColor;
        // Multiplied by the text's own alpha so that shadow and outline fade along with it. They
        // are painted first because the glyphs belong on top.
        sc.a *= st.color.a;
        blit(e, st.shadow.x, st.shadow.y, 0, sc);
    }
    if (outlinePx > 0) {
        Color oc = st.outlineColor;
        oc.a *= st.color.a;
        // e is drawn again after this call, so the cache has to keep that entry in place while it
        // fetches another.
        blit(text_->get(s, st.size, st.bold, outlinePx, wrap, col), 0, 0, outlinePx * k, oc);
    }
    blit(e, 0, 0, 0, st.color);
    SDL_RenderFlush(renderer_);  // the glyphs land before later triangles are rasterised
    return true;
}

// Scales and tints a glyph image into the surface at once. It ignores the triangle queue, so the
// caller flushes first.
void Painter::blendCoverage(const TextCache::Entry& t, float dx, float dy, float dw, float dh, Color c) {
    if (dw <= 0 || dh <= 0) return;
    // Nearest source pixel for each target pixel whose centre lies in the box, as SDL's scaled blit does.
    int x0 = std::max(clipX0_, int(std::ceil(dx - 0.5f))), x1 = std::min(clipX1_, int(std::ceil(dx + dw - 0.5f)));
    int y0 = std::max(clipY0_, int(std::ceil(dy - 0.5f))), y1 = std::min(clipY1_, int(std::ceil(dy + dh - 0.5f)));
    if (x0 >= x1 || y0 >= y1) return;
    const SDL_PixelFormat* fmt = target_->format;
    const int rs = fmt->Rshift, gs = fmt->Gshift, bs = fmt->Bshift;
    const Uint32 cr = c.r8(), cg = c.g8(), cb = c.b8(), ca = c.a8();
    const float sx = float(t.w) / dw, sy = float(t.h) / dh;
    // Every row reads the same source columns, so they are looked up once in a buffer kept from
    // call to call. For 24 source pixels over 20 target pixels from dx = 0, pixel 10 reads column
    // int(10.5 * 1.2) = 12. The clamp catches rounding at the edges.
    std::vector<int>& cols = textColumns_;
    cols.resize(size_t(x1 - x0));
    for (int x = x0; x < x1; ++x) cols[size_t(x - x0)] = std::clamp(int((x + 0.5f - dx) * sx), 0, t.w - 1);
    auto* base = static_cast<uint8_t*>(target_->pixels);
    // The shifts are passed as generic arguments so that one body serves both constants and
    // run-time values.
    auto rows = [&](auto r, auto g, auto b) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* src = t.coverage.data() + size_t(std::clamp(int((y + 0.5f - dy) * sy), 0, t.h - 1)) * size_t(t.w);
            auto* row = reinterpret_cast<Uint32*>(base + size_t(y) * target_->pitch);
            for (int x = x0; x < x1; ++x) {
                Uint32 a = src[cols[size_t(x - x0)]];
                if (a == 0) continue;
                // Coverage 128 at alpha 128 gives (16384 + 127) / 255 = 64. The product may come
                // out as 0 or 255, and blendOver gives the right pixel for both.
                a = (a * ca + 127) / 255;
                row[x] = blendOver(row[x], cr, cg, cb, a, r, g, b);
            }
        }
    };
    // The drawing surface's RGB888 with its shifts known at compile time; any other layout as it comes.
    if (rs == 16 && gs == 8 && bs == 0)
        rows(std::integral_constant<int, 16>{}, std::integral_constant<int, 8>{}, std::integral_constant<int, 0>{});
    else
        rows(rs, gs, bs);
}

// The plain form of the rasteriser: each row works out its edges and starting colour afresh in
// floating point. It takes any order of shifts, and raster() falls back on it. Rows of other
// stripes are skipped.
void Painter::rasterReference(const SDL_Vertex& va, const SDL_Vertex& vb, const SDL_Vertex& vc, int stripe, int stripes) {
    const SDL_Vertex* v[3] = {&va, &vb, &vc};
    std::sort(v, v + 3, [](const SDL_Vertex* a, const SDL_Vertex* b) { return a->position.y < b->position.y; });
    float x0 = v[0]->position.x, y0 = v[0]->position.y;
    float x1 = v[1]->position.x, y1 = v[1]->position.y;
    float x2 = v[2]->position.x, y2 = v[2]->position.y;
    // A row belongs to the triangle if its centre lies from y0 up to but not including y2, so of
    // two triangles that meet on a row's centre only one paints it.
    int yStart = std::max(clipY0_, int(std::ceil(y0 - 0.5f)));
    int yEnd = std::min(clipY1_, int(std::ceil(y2 - 0.5f)));
    if (yStart >= yEnd) return;
    // The stripe that owns a row: rows outside ours are another thread's.
    auto owner = [stripes](int y) { return (y >> kStripeShift) % stripes; };
    // Twice the signed area and the divisor of the colour slopes. Slivers near zero are dropped,
    // and the negated test drops NaN as well.
    float det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (!(std::abs(det) > 1e-6f)) return;

    // Each channel as a plane c(x, y) = c0 + dx * (x - x0) + dy * (y - y0).
    float ch[3][4];
    for (int k = 0; k < 3; ++k) {
        const SDL_Color& c = v[k]->color;
        ch[k][0] = c.r, ch[k][1] = c.g, ch[k][2] = c.b, ch[k][3] = c.a;
    }
    float dcx[4], dcy[4];
    bool rowUniform = true;
    float spanX = std::max({x0, x1, x2}) - std::min({x0, x1, x2});
    for (int i = 0; i < 4; ++i) {
        float e1 = ch[1][i] - ch[0][i], e2 = ch[2][i] - ch[0][i];
        // Solves for the plane through the three corner values of a channel; the two differences
        // e1 and e2 give two equations for the slopes in x and y.
        dcx[i] = (e1 * (y2 - y0) - e2 * (y1 - y0)) / det;
        dcy[i] = (e2 * (x1 - x0) - e1 * (x2 - x0)) / det;
        // Flat when the colour changes by under half a step across the triangle's width.
        if (std::abs(dcx[i]) * spanX > 0.5f) rowUniform = false;
    }
    const SDL_PixelFormat* fmt = target_->format;
    const int rs = fmt->Rshift, gs = fmt->Gshift, bs = fmt->Bshift;
    auto* base = static_cast<uint8_t*>(target_->pixels);
    const int pitch = target_->pitch;

    const float s02 = (x2 - x0) / (y2 - y0);
    // A level edge has no slope to divide out, so it gets 0 and the choice of xb below takes x1
    // instead.
    const float s01 = y1 > y0 ? (x1 - x0) / (y1 - y0) : 0, s12 = y2 > y1 ? (x2 - x1) / (y2 - y1) : 0;
    for (int y = yStart; y < yEnd; ++y) {
        if (stripes > 1 && owner(y) != stripe) {
            // On to the first row of our next stripe.
            int block = y >> kStripeShift;
            // The distance to the next own block, one row short because the loop adds it. With 4
            // stripes, stripe 1 in block 6 (owner 2) moves on (1 - 2 + 4) % 4 = 3 blocks to block
            // 9.
            y = ((block + (stripe - owner(y) + stripes) % stripes) << kStripeShift) - 1;
            continue;
        }
        float yc = y + 0.5f;
        float xa = x0 + s02 * (yc - y0);
        float xb = yc < y1 ? (y1 > y0 ? x0 + s01 * (yc - y0) : x1) : (y2 > y1 ? x1 + s12 * (yc - y1) : x1);
        float left = std::min(xa, xb), right = std::max(xa, xb);
        int xs = std::max(clipX0_, int(std::ceil(left - 0.5f)));
        int xe = std::min(clipX1_, int(std::ceil(right - 0.5f)));
        if (xs >= xe) continue;
        auto* row = reinterpret_cast<Uint32*>(base + size_t(y) * pitch);
        // Colours are taken at the centre of the first visible pixel, measured from the top
        // corner, so a span cut by the clip still starts with the right shade.
        float fx = xs + 0.5f - x0, fy = yc - y0;
        float r = ch[0][0] + dcx[0] * fx + dcy[0] * fy, g = ch[0][1] + dcx[1] * fx + dcy[1] * fy;
        float b = ch[0][2] + dcx[2] * fx + dcy[2] * fy, a = ch[0][3] + dcx[3] * fx + dcy[3] * fy;
        if (rowUniform) {
            // Flat along the row (one colour, or a vertical gradient): fill or blend one colour.
            int ia = std::clamp(int(a + 0.5f), 0, 255);
            if (ia <= 0) continue;
            Uint32 sr = Uint32(std::clamp(int(r + 0.5f), 0, 255)), sg = Uint32(std::clamp(int(g + 0.5f), 0, 255));
            Uint32 sb = Uint32(std::clamp(int(b + 0.5f), 0, 255));
            blendSpan(row, xs, xe, sr, sg, sb, ia, rs, gs, bs);
            continue;
        }
        // Linear along the span: clamp both ends, then step in 16.16 fixed point.
        int n = xe - xs;
        auto fixedStart = [](float v) { return int32_t(std::clamp(v, 0.0f, 255.0f) * 65536.0f); };
        int32_t fr = fixedStart(r), fg = fixedStart(g), fb = fixedStart(b), fa = fixedStart(a);
        int32_t er = fixedStart(r + dcx[0] * (n - 1)), eg = fixedStart(g + dcx[1] * (n - 1));
        int32_t eb = fixedStart(b + dcx[2] * (n - 1)), ea = fixedStart(a + dcx[3] * (n - 1));
        // Integer division rounds the step towards zero, so the last pixel can't pass the clamped
        // end value. That is why the loop needs a limit only at 255 and none at 0.
        int32_t sr = n > 1 ? (er - fr) / (n - 1) : 0, sg = n > 1 ? (eg - fg) / (n - 1) : 0;
        int32_t sb = n > 1 ? (eb - fb) / (n - 1) : 0, sa = n > 1 ? (ea - fa) / (n - 1) : 0;
        // Adds a half, so the shift by 16 rounds to the nearest value.
        fr += 32768, fg += 32768, fb += 32768, fa += 32768;
        for (int x = xs; x < xe; ++x, fr += sr, fg += sg, fb += sb, fa += sa) {
            Uint32 ia = Uint32(std::min(fa >> 16, 255));
            if (ia == 0) continue;
            Uint32 cr = Uint32(std::min(fr >> 16, 255)), cg = Uint32(std::min(fg >> 16, 255));
            Uint32 cb = Uint32(std::min(fb >> 16, 255));
            if (ia == 255) {
                row[x] = (cr << rs) | (cg << gs) | (cb << bs);
                continue;
            }
            row[x] = blendOver(row[x], cr, cg, cb, ia, rs, gs, bs);
        }
    }
}


// The quick form for the usual layout. Edges advance in fixed point, a thread jumps over rows of
// other stripes, and each row takes the cheapest loop its colours allow: one colour, alpha only,
// constant alpha, or the general case.
void Painter::raster(const SDL_Vertex& va, const SDL_Vertex& vb, const SDL_Vertex& vc, int stripe, int stripes) {
    const SDL_PixelFormat* fmt = target_->format;
    // The drawing surface is RGB888; any other layout goes row by row.
    if (referenceRaster() || fmt->Rshift != 16 || fmt->Gshift != 8 || fmt->Bshift != 0)
        return rasterReference(va, vb, vc, stripe, stripes);
    const SDL_Vertex *v0 = &va, *v1 = &vb, *v2 = &vc;
    // Three compare-and-swap steps sort the corners from top to bottom; the edges below rely on y0
    // <= y1 <= y2.
    if (v1->position.y < v0->position.y) std::swap(v0, v1);
    if (v2->position.y < v1->position.y) std::swap(v1, v2);
    if (v1->position.y < v0->position.y) std::swap(v0, v1);
    const float x0 = v0->position.x, y0 = v0->position.y;
    const float x1 = v1->position.x, y1 = v1->position.y;
    const float x2 = v2->position.x, y2 = v2->position.y;
    const int yStart = std::max(clipY0_, firstCentreAtOrAfter(y0));
    const int yEnd = std::min(clipY1_, firstCentreAtOrAfter(y2));
    if (yStart >= yEnd) return;
    const float det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (!(std::abs(det) > 1e-6f)) return;

    // Colour planes c(x, y) = c0 + dcx * (x - x0) + dcy * (y - y0), only for
    // the channels that change: soft rims change alpha alone.
    const SDL_Color& k0 = v0->color;
    const SDL_Color& k1 = v1->color;
    const SDL_Color& k2 = v2->color;
    const bool sameRgb = k0.r == k1.r && k0.r == k2.r && k0.g == k1.g && k0.g == k2.g && k0.b == k1.b && k0.b == k2.b;
    const int channels = sameRgb ? 1 : 4;  // alpha alone, or all four
    float c0[4], dcx[4], dcy[4];
    {
        const float invDet = 1.0f / det;
        // Alpha comes first so that a count of one channel means alpha alone.
        const float c[3][4] = {{float(k0.a), float(k0.r), float(k0.g), float(k0.b)},
                               {float(k1.a), float(k1.r), float(k1.g), float(k1.b)},
                               {float(k2.a), float(k2.r), float(k2.g), float(k2.b)}};
        for (int i = 0; i < 4; ++i) {
            c0[i] = c[0][i];
            // Channels that don't change get zero slopes, so the row code can use the same formula
            // for the four of them.
            if (i >= channels) {
                dcx[i] = dcy[i] = 0;
                continue;
            }
            const float e1 = c[1][i] - c[0][i], e2 = c[2][i] - c[0][i];
            dcx[i] = (e1 * (y2 - y0) - e2 * (y1 - y0)) * invDet;
            dcy[i] = (e2 * (x1 - x0) - e1 * (x2 - x0)) * invDet;
        }
    }
    const float spanX = std::max({x0, x1, x2}) - std::min({x0, x1, x2});
    bool rowUniform = true;  // under half a step across the triangle's width
    for (int i = 0; i < channels; ++i)
        if (std::abs(dcx[i]) * spanX > 0.5f) rowUniform = false;
    // Per-pixel steps along a row, 16.16.
    int32_t step[4];
    for (int i = 0; i < 4; ++i) step[i] = int32_t(dcx[i] * 65536.0f);

    // Shifts known at compile time let the row loops run several pixels at once.
    constexpr int rs = 16, gs = 8, bs = 0;
    auto* base = static_cast<uint8_t*>(target_->pixels);
    const int pitch = target_->pitch;

    // The long edge 0-2 on one side; 0-1 then 1-2 on the other.
    const double s02 = double(x2 - x0) / double(y2 - y0);
    const double s01 = y1 > y0 ? double(x1 - x0) / double(y1 - y0) : 0;
    const double s12 = y2 > y1 ? double(x2 - x1) / double(y2 - y1) : 0;
    const Fixed d02 = toFixed(s02), d01 = toFixed(s01), d12 = toFixed(s12);
    // The first row whose centre is at or below the middle corner; clamped, so it equals yStart or
    // yEnd when one of the two short edges has no visible rows.
    const int yMid = std::clamp(firstCentreAtOrAfter(y1), yStart, yEnd);
    // The edge's x at the row's centre, less half a pixel, so that its ceiling is the first pixel
    // whose centre is at or right of it: 3.2 becomes 2.7 and gives pixel 3, 3.6 becomes 3.1 and
    // gives pixel 4.
    auto edgeAt = [](float xa, float ya, double slope, int y) { return toFixed(xa + slope * (y + 0.5 - ya) - 0.5); };
    Fixed ea = edgeAt(x0, y0, s02, yStart);
    // Rows above the middle vertex follow 0-1 (a flat top starts at x1), the rest 1-2.
    Fixed eb = yStart < yMid ? (y1 > y0 ? edgeAt(x0, y0, s01, yStart) : toFixed(x1 - 0.5))
                             : (y2 > y1 ? edgeAt(x1, y1, s12, yStart) : toFixed(x1 - 0.5));
    Fixed db = yStart < yMid ? d01 : d12;
    const int blockRows = 1 << kStripeShift;

    // There is no step in the header: each pass moves y itself, by a jump over foreign rows or by
    // painting a run. Whatever moves y must move ea and eb by as many rows.
    for (int y = yStart; y < yEnd;) {
        // The second edge starts from its own corner instead of going on from the first. When yMid
        // is the first row, eb was already set up that way.
        if (y == yMid && y != yStart) {
            eb = y2 > y1 ? edgeAt(x1, y1, s12, y) : toFixed(x1 - 0.5);
            db = d12;
        }
        // Rows of other stripes belong to other threads: jump to our next one.
        if (stripes > 1) {
            const int block = y >> kStripeShift;
            const int owner = block % stripes;
            if (owner != stripe) {
                int next = (block + (stripe - owner + stripes) % stripes) << kStripeShift;
                // A jump may not carry the first edge past the middle corner, so it stops there
                // and the next pass goes on along the second.
                if (yStart < yMid && y < yMid && next > yMid) {
                    // Crossing the middle vertex: take the second edge from there.
                    ea += d02 * (yMid - y);
                    y = yMid;
                    eb = y2 > y1 ? edgeAt(x1, y1, s12, y) : toFixed(x1 - 0.5);
                    db = d12;
                    continue;
                }
                next = std::min(next, yEnd);
                // One product stands for the skipped steps and is exact in fixed point, so each
                // thread finds the same edges as a single one would.
                ea += d02 * (next - y);
                eb += db * (next - y);
                y = next;
                continue;
            }
        }
        // To the end of this row's stripe block (or the middle vertex, or the end).
        int until = stripes > 1 ? std::min(yEnd, ((y >> kStripeShift) + 1) * blockRows) : yEnd;
        if (y < yMid) until = std::min(until, yMid);
        // The steps sit in the loop header so that they still happen when a row is empty or
        // invisible and the body continues early.
        for (; y < until; ++y, ea += d02, eb += db) {
            // Either edge may be the left one, depending on which side the middle corner lies.
            // Triangles sharing an edge round it alike, so a pixel on it goes to one of them.
            const int xs = std::max(clipX0_, ceilFixed(std::min(ea, eb)));
            const int xe = std::min(clipX1_, ceilFixed(std::max(ea, eb)));
            if (xs >= xe) continue;
            auto* row = reinterpret_cast<Uint32*>(base + size_t(y) * pitch);
            const float fx = xs + 0.5f - x0, fy = y + 0.5f - y0;
            float cv[4];
            for (int i = 0; i < 4; ++i) cv[i] = c0[i] + dcx[i] * fx + dcy[i] * fy;
            if (rowUniform) {
                const int ia = std::clamp(int(cv[0] + 0.5f), 0, 255);
                if (ia <= 0) continue;
                const Uint32 sr = Uint32(std::clamp(int(cv[1] + 0.5f), 0, 255));
                const Uint32 sg = Uint32(std::clamp(int(cv[2] + 0.5f), 0, 255));
                const Uint32 sb = Uint32(std::clamp(int(cv[3] + 0.5f), 0, 255));
                blendSpan(row, xs, xe, sr, sg, sb, ia, rs, gs, bs);
                continue;
            }
            auto fixedStart = [](float v) { return int32_t(std::clamp(v, 0.0f, 255.0f) * 65536.0f) + 32768; };
            int32_t fa = fixedStart(cv[0]);
            const int32_t sa = step[0];
            if (sameRgb) {
                // A soft rim: one colour, alpha along the row.
                const Uint32 cr = k0.r, cg = k0.g, cb = k0.b;
                const Uint32 solid = (cr << rs) | (cg << gs) | (cb << bs);
                // Only the start is clamped and the slope goes on unlimited, so alpha can run out
                // of range along the row and is clamped per pixel.
                for (int x = xs; x < xe; ++x, fa += sa) {
                    const Uint32 ia = Uint32(std::clamp(fa >> 16, 0, 255));
                    if (ia == 0) continue;
                    if (ia == 255) {
                        row[x] = solid;
                        continue;
                    }
                    row[x] = blendOver(row[x], cr, cg, cb, ia, rs, gs, bs);
                }
                continue;
            }
            int32_t fr = fixedStart(cv[1]), fg = fixedStart(cv[2]), fb = fixedStart(cv[3]);
            const int32_t sr = step[1], sg = step[2], sb = step[3];
            const int last = xe - xs - 1;
            // The start is in range and the change is linear, so testing the last pixel covers the
            // whole row. Starting at 200.5 and rising by 1, 60 pixels on gives 260.5 and fails.
            // The 64-bit sum can't overflow even for steep slopes.
            auto inRange = [last](int32_t f, int32_t st) {
                const int64_t end = int64_t(f) + int64_t(st) * last;
                return end >= 0 && end < (256 << 16);
            };
            // The order matters: fa + sa * last is computed in 32 bits only after inRange(fa, sa)
            // has shown that it fits.
            if (inRange(fr, sr) && inRange(fg, sg) && inRange(fb, sb) && inRange(fa, sa) && (fa >> 16) == ((fa + sa * last) >> 16)) {
                // The usual shaded row: one alpha all along and every channel inside 0..255, so no clamping.
                const Uint32 ia = Uint32(fa >> 16);
                if (ia == 0) continue;
                if (ia == 255) {
                    for (int x = xs; x < xe; ++x, fr += sr, fg += sg, fb += sb)
                        row[x] = (Uint32(fr >> 16) << rs) | (Uint32(fg >> 16) << gs) | (Uint32(fb >> 16) << bs);
                    continue;
                }
                for (int x = xs; x < xe; ++x, fr += sr, fg += sg, fb += sb)
                    row[x] = blendOver(row[x], Uint32(fr >> 16), Uint32(fg >> 16), Uint32(fb >> 16), ia, rs, gs, bs);
                continue;
            }
            // The general row, where a channel leaves the range or alpha changes together with
            // colour, so each value is clamped at each pixel.
            for (int x = xs; x < xe; ++x, fr += sr, fg += sg, fb += sb, fa += sa) {
                const Uint32 ia = Uint32(std::clamp(fa >> 16, 0, 255));
                if (ia == 0) continue;
                const Uint32 cr = Uint32(std::clamp(fr >> 16, 0, 255)), cg = Uint32(std::clamp(fg >> 16, 0, 255));
                const Uint32 cb = Uint32(std::clamp(fb >> 16, 0, 255));
                if (ia == 255) {
                    row[x] = (cr << rs) | (cg << gs) | (cb << bs);
                    continue;
                }
                row[x] = blendOver(row[x], cr, cg, cb, ia, rs, gs, bs);
            }
        }
    }
}

// Splits a simple outline of either winding into triangles, returned as index triples into poly;
// fewer than three points give an empty result. Convex outlines become a fan, and others lose one
// corner at a time by ear clipping, which can take far longer on large outlines.
std::vector<int> triangulate(const std::vector<Vec2>& poly) {
    std::vector<int> out;
    int n = int(poly.size());
    if (n < 3) return out;
    std::vector<int> idx(n);
    for (int i = 0; i < n; ++i) idx[i] = i;
    bool ccw = signedArea(poly.data(), n) > 0;
    // A corner on a straight line has a cross product of zero and doesn't count as convex, so no
    // flat triangle is cut there willingly.
    auto convex = [&](Vec2 a, Vec2 b, Vec2 c) {
        float cr = (b - a).cross(c - b);
        return ccw ? cr > 0 : cr < 0;
    };
    auto inside = [](Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
        float d1 = (b - a).cross(p - a), d2 = (c - b).cross(p - b), d3 = (a - c).cross(p - c);
        bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
        // Mixed signs mean outside. A point on a side counts as inside, so it prevents the cut.
        return !(neg && pos);
    };
    // An outline of n corners gives n - 2 triangles: five corners need 9 indices.
    out.reserve(size_t(n - 2) * 3);
    // Convex outlines (discs, rounded boxes: most of what is drawn) fan out in linear time.
    {
        bool fan = true;
        float turning = 0;
        for (int k = 0; k < n && fan; ++k) {
            Vec2 a = poly[(k + n - 1) % n], b = poly[k], c = poly[(k + 1) % n];
            Vec2 u = b - a, v = c - b;
            float cr = u.cross(v);
            // Straight corners are let through, since they don't spoil a fan.
            if (ccw ? cr < 0 : cr > 0) fan = false;
            // Adds up the signed turn at each corner. A convex outline totals 2 * pi, while a
            // five-pointed star turns 144 degrees five times and reaches 4 * pi though it always
            // turns the same way.
            turning += std::atan2(cr, u.x * v.x + u.y * v.y);
        }
        // All turns one way and once around: not a star that winds twice.
        if (fan && std::fabs(std::fabs(turning) - 2 * kPi) < 0.01f) {
            const std::vector<int> keep = distinctCorners(poly.data(), n);
            for (size_t k = 1; k + 1 < keep.size(); ++k) out.insert(out.end(), {keep[0], keep[k], keep[k + 1]});
            return out;
        }
    }
    int guard = 0;
    int i = 0;
    // guard counts the tries since the last cut. The forced cut below comes long before the limit,
    // which is only a last stop.
    while (idx.size() > 3 && guard < n * n + 16) {
        ++guard;
        int m = int(idx.size());
        // The corner at i and its neighbours among those still left, not among the original
        // points.
        int ia = idx[(i + m - 1) % m], ib = idx[i % m], ic = idx[(i + 1) % m];
        Vec2 a = poly[ia], b = poly[ib], c = poly[ic];
        bool ear = convex(a, b, c);
        if (ear) {
            for (int k = 0; k < m && ear; ++k) {
                int v = idx[k];
                if (v == ia || v == ib || v == ic) continue;
                // A point at the same place as one of the ear's corners, as where an outline
                // touches itself, would count as inside and block the cut.
                if (poly[v] == a || poly[v] == b || poly[v] == c) continue;
                if (inside(poly[v], a, b, c)) ear = false;
            }
        }
        if (ear) {
            out.insert(out.end(), {ia, ib, ic});
            // After the erase i already points to the following corner, so it moves only when the
            // last one was removed.
            idx.erase(idx.begin() + (i % m));
            guard = 0;
            if (i >= int(idx.size())) i = 0;
        } else {
            i = (i + 1) % m;
            // Each corner left has been tried without finding an ear, so going round again would
            // change nothing.
            if (guard > m) {
                // Degenerate or self-touching outline: clip the current corner anyway.
                out.insert(out.end(), {ia, ib, ic});
                idx.erase(idx.begin() + (i % m));
                guard = 0;
                if (i >= int(idx.size())) i = 0;
            }
        }
    }
    if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
    return out;
}

}  // namespace kes
