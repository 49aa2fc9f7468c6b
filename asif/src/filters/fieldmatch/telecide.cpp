/*
 * A field matcher that weaves each frame with a field from the previous frame (p), from itself (c)
 * or from the next frame (n), and keeps the weave whose measured combing is lowest. measure()
 * scores one weave. The scores are kept in slots_, a ring of 64 entries indexed by n % 64 that
 * checks the frame number, so a pairing shared by neighbouring frames is measured only once.
 * frame() adjusts the choice with cadence fitting, pattern prediction, per-frame overrides and
 * comb detection, and records it in history_. renderAndLookAhead() then builds the output while
 * the worker pair measures pairings of the frames that follow.
 */
#include "filters/fieldmatch/telecide.h"

#include "core/environment.h"
#include "core/error.h"
#include "filters/fieldmatch/field_kernels.h"
#include "filters/fieldmatch/field_order.h"
#include "filters/fieldmatch/rebuild_kernels.h"
#include "filters/fieldmatch/text_overlay.h"
#include "filters/hints.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace asif {

namespace {
// Comb counts are summed per block of 24 by 24 luma pixels, and vmetric is the count of the worst
// block.
constexpr int kBlockSize = 24;
// Entries for frames at least 64 apart share a slot, and the later one resets it.
constexpr int kRingSize = 64;
// Indexed by match value, p, c and n in that order. The same letters are the match letters of the
// ovr file.
const char kMatchLetters[] = "pcn";

// A guide value without a cycle gives 0, which turns pattern prediction off in frame().
int cycleOfGuide(int guide) { return guide == 1 ? 5 : guide == 2 ? 2 : guide == 3 ? 6 : 0; }
} // namespace

Telecide::Telecide(ClipPtr child, const TelecideSettings& settings) : FilterClip(std::move(child)), s_(settings)
{
    if (!isYV12(vi_) && !isYUY2(vi_)) throw AsifError("Telecide: YUY2 or YV12 data only");
    if ((vi_.width & 1) || (vi_.height & 1)) throw AsifError("Telecide: width and height must be even");
    if (s_.y0 < 0 || s_.y1 < 0 || s_.y0 > s_.y1) throw AsifError("Telecide: bad y0/y1 values");
    checkRanges("Telecide", telecideOptions(), s_);
    // The field order is read from the clip when the clip states it, otherwise it is guessed from
    // the clip's first frames.
    tff_ = fieldOrderKnown(child_->vi()) ? child_->getParity(0) : guessTopFieldFirst(*child_, s_.instructionSet);
    cycle_ = cycleOfGuide(s_.guide);
    if (s_.cadence) cadence_.emplace(child_, tff_, s_.instructionSet);
    // Besides the match letters, the ovr file can set v (vthresh) and b (back) per frame.
    if (!s_.ovr.empty()) overrides_ = MatchOverrides::load(s_.ovr, vi_.num_frames, kMatchLetters, "vb", "Telecide");

    planes_ = planeLayouts(vi_, s_.chroma);
    for (const PlaneLayout& pl : planes_) {
        std::vector<uint8_t> mask(size_t(pl.rowBytes), 0);
        for (int x = 0; x < pl.rowBytes; ++x) {
            int pixel = x >> pl.bytesShift;
            // Only the first 4 pixels of every 8 are sampled. For example, with a bytesShift of 0,
            // bytes 0 to 3 are used and bytes 4 to 7 are skipped.
            bool sampled = (pixel & 7) < 4;
            // Without chroma, an interleaved row samples only its even bytes, which are its luma.
            bool wanted = !pl.interleaved || s_.chroma || (x & 1) == 0;
            mask[size_t(x)] = sampled && wanted ? 0xFF : 0;
        }
        if (pl.interleaved) {
            yuy2LumaMask_ = mask;
            // This copy clears the odd (chroma) bytes, so it can be used on rows where chroma is
            // to be skipped.
            for (size_t x = 1; x < yuy2LumaMask_.size(); x += 2) yuy2LumaMask_[x] = 0;
        }
        masks_.push_back(std::move(mask));
    }
    slots_.resize(kRingSize);
    history_.resize(kRingSize);
}

// Scores one weave. It walks the rows of each plane four at a time, starting at the kept field's
// first row, and passes five consecutive rows to telecideSampleRow. Deviations are summed across
// all planes. When post-processing is on, per-column comb counts are folded into the block of
// their row band. match is half the counted sum, fine is the full sum, and vmetric is the largest
// block count.
Telecide::PairMetrics Telecide::measure(const Frame& top, const Frame& bottom) const
{
    const bool wantCombing = s_.post > 0;
    const int blocksX = (vi_.width + kBlockSize - 1) / kBlockSize;
    const int blocksY = (vi_.height + kBlockSize - 1) / kBlockSize;
    std::vector<int> blocks(size_t(blocksX) * size_t(blocksY), 0);
    std::vector<uint16_t> columns;
    Weave w{&top, &bottom};
    DeviationSums twiceSums;
    const int first = tff_ ? 0 : 1; // the kept field's first row

    for (size_t i = 0; i < planes_.size(); ++i) {
        const PlaneLayout& pl = planes_[i];
        const uint8_t* mask = masks_[i].data();
        // The block width in bytes for this plane. For example, an xShift of 1 with a bytesShift
        // of 0 gives 12 bytes.
        const int blockBytes = (kBlockSize >> pl.xShift) << pl.bytesShift;
        columns.assign(size_t(pl.rowBytes), 0);
        int blockRow = -1;
        auto flush = [&] {
            // Comb counts are only gathered when post-processing will use them; otherwise columns
            // stay unused.
            if (blockRow < 0 || !wantCombing) return;
            int* dst = blocks.data() + size_t(blockRow) * size_t(blocksX);
            for (int bx = 0, x = 0; x < pl.rowBytes; ++bx) {
                int end = std::min(x + blockBytes, pl.rowBytes);
                int count = 0;
                for (; x < end; ++x) count += columns[size_t(x)];
                dst[bx] += count;
            }
            std::fill(columns.begin(), columns.end(), uint16_t(0));
        };
        // y + 4 < rows keeps all five rows inside the plane. With 480 rows and first = 0, the last
        // y is 472.
        for (int y = first; y + 4 < pl.rows; y += 4) {
            // YUY2 has chroma on every row: take it on every other sample row, as often as YV12 does.
            const uint8_t* rowMask = pl.interleaved && ((y / 4) & 1) ? yuy2LumaMask_.data() : mask;
            // The luma row at the centre of the five rows. For example, y = 8 with a yShift of 1
            // gives 20. Rows in y0..y1 are skipped, and y0 == y1 excludes nothing.
            int lumaCentre = (y + 2) << pl.yShift;
            if (s_.y0 != s_.y1 && lumaCentre >= s_.y0 && lumaCentre <= s_.y1) continue;
            // Rows below the last full block are counted in the last block row.
            int row = std::min(lumaCentre / kBlockSize, blocksY - 1);
            if (row != blockRow) {
                flush();
                blockRow = row;
            }
            // nt is doubled because the sums here are twice the final match value. Passing null
            // for columns skips the comb count.
            twiceSums += kernels_.telecideSampleRow(w.row(pl.plane, y), w.row(pl.plane, y + 1), w.row(pl.plane, y + 2),
                                                    w.row(pl.plane, y + 3), w.row(pl.plane, y + 4), rowMask,
                                                    wantCombing ? columns.data() : nullptr, pl.rowBytes, 2 * s_.nt);
        }
        flush();
    }
    PairMetrics r;
    // Halving undoes the doubling of the sums.
    r.match = twiceSums.counted / 2;
    r.fine = twiceSums.all;
    r.vmetric = blocks.empty() ? 0 : *std::max_element(blocks.begin(), blocks.end());
    return r;
}

Telecide::Slot& Telecide::slot(int n)
{
    Slot& s = slots_[size_t(n % kRingSize)];
    // A slot that holds another frame's measurements is reset before it is used.
    if (s.frame != n) {
        s = Slot();
        s.frame = n;
    }
    return s;
}

// Metrics of the p, c and n pairings of frame n; n of frame n is p of frame n + 1.
Telecide::FrameMetrics Telecide::metricsAt(int n)
{
    const int last = vi_.num_frames - 1;
    const int next = std::min(n + 1, last);
    FramePtr prev = child_->getFrame(n - 1), cur = child_->getFrame(n), nxt = child_->getFrame(next);

    struct Job {
        const Frame* top;
        const Frame* bottom;
        PairMetrics* out;
        bool* done;
    };
    std::vector<Job> jobs;
    Slot& here = slot(n);
    if (!here.hasPrevious) {
        // p of frame n weaves one field of n with the other field of n - 1. Which frame gives the
        // top field depends on the field order.
        jobs.push_back(tff_ ? Job{cur.get(), prev.get(), &here.previous, &here.hasPrevious}
                            : Job{prev.get(), cur.get(), &here.previous, &here.hasPrevious});
    }
    if (!here.hasOwn) jobs.push_back(Job{cur.get(), cur.get(), &here.own, &here.hasOwn});
    Slot* after = nullptr;
    // next equals n only at the last frame, which has no n pairing of its own.
    if (next != n) {
        after = &slot(next);
        // This pairing is the n of frame n and the p of frame n + 1, so it is stored in frame n +
        // 1's slot.
        if (!after->hasPrevious) {
            jobs.push_back(tff_ ? Job{nxt.get(), cur.get(), &after->previous, &after->hasPrevious}
                                : Job{cur.get(), nxt.get(), &after->previous, &after->hasPrevious});
        }
    }
    // The measurements run on the thread pool while this thread decodes ahead.
    const std::function<void(int)> task = [&](int i) {
        *jobs[size_t(i)].out = measure(*jobs[size_t(i)].top, *jobs[size_t(i)].bottom);
    };
    workers_.start(int(jobs.size()), task);
    workers_.finishAfter([&] {
        // Frame n + 2 is requested only when something was measured, so repeated calls on cached
        // frames do not fetch ahead.
        if (!jobs.empty() && n + 2 <= last) child_->getFrame(n + 2);
    });
    // The flags are set only after every job has finished. If a job throws, the slots stay
    // unflagged and are measured again on the next call.
    for (Job& j : jobs) *j.done = true;

    FrameMetrics m;
    m.pair[P] = here.previous;
    m.pair[C] = here.own;
    // At the last frame, c stands in for the missing n.
    m.pair[N] = after ? after->previous : here.own;
    return m;
}

void Telecide::weighByCadence(int n, FrameMetrics& m)
{
    // Frames more than four back are no longer needed for the cadence.
    cadence_->forgetBefore(n - 4);
    const int phase = cadence_->phaseAt(n);
    if (phase < 0) return;
    // fitsOf says which of p, c and n the cadence phase allows at frame n.
    const FieldCadence::Fits fits = FieldCadence::fitsOf(n, phase);
    const bool fit[3] = {fits.p, fits.c, fits.n}; // by Match
    int64_t best = INT64_MAX, fitting = INT64_MAX, worstFitting = 0;
    int worstFittingV = 0;
    for (Match cand : {P, C, N}) {
        best = std::min(best, m.pair[cand].match);
        if (!fit[cand]) continue;
        fitting = std::min(fitting, m.pair[cand].match);
        worstFitting = std::max(worstFitting, m.pair[cand].match);
        worstFittingV = std::max(worstFittingV, m.pair[cand].vmetric);
    }
    // Metrics that disagree clearly near a cut mean an edit, not a close call.
    if (fitting > 2 * best && !cadence_->continuousAt(n)) return;
    // Example: a worst fitting match of 800 gives 800 + 100 + 1 = 901. Each candidate the cadence
    // rules out is raised to at least 901, and its fine to at least 1802.
    auto worse = [](auto v) { return v + v / 8 + 1; };
    for (Match cand : {P, C, N}) {
        if (fit[cand]) continue;
        m.pair[cand].match = std::max(m.pair[cand].match, worse(worstFitting));
        m.pair[cand].fine = std::max(m.pair[cand].fine, 2 * worse(worstFitting));
        // Grain combs every weave alike: what the cadence rules out looks more combed too.
        m.pair[cand].vmetric = std::max(m.pair[cand].vmetric, worse(worstFittingV));
    }
}

bool Telecide::allowed(Match m, int n, int back) const
{
    // p is a candidate only with back 2. Post-processing in frame() can still switch to p with
    // back 1.
    if (m == P) return back == 2 && n > 0;
    if (m == N) return n < vi_.num_frames - 1;
    return true;
}

Telecide::Match Telecide::lowestOf(const FrameMetrics& m, int n, int back) const
{
    Match best = C;
    // The search starts from c and replaces it only on a strictly lower value, so ties keep c, and
    // n wins a tie against p.
    for (Match cand : {N, P})
        if (allowed(cand, n, back) && m.pair[cand].match < m.pair[best].match) best = cand;
    return best;
}

Telecide::Match Telecide::breakTie(const FrameMetrics& m, int n, int back, Match best) const
{
    const Match tied = best;
    // Only candidates whose match equals the first winner's compete, and the lowest fine wins.
    // Because the comparison is strict, equal fine values keep the earlier candidate.
    for (Match cand : {C, N, P})
        if (allowed(cand, n, back) && m.pair[cand].match == m.pair[tied].match && m.pair[cand].fine < m.pair[best].fine)
            best = cand;
    return best;
}

bool Telecide::isClear(const FrameMetrics& m) const
{
    int64_t c = m.pair[C].match, nn = m.pair[N].match;
    // Clear means c and n differ by more than 5% of the larger. With c = 100, n = 106: 6 * 20 =
    // 120 > 106, so it is clear. With n = 104: 80 is not > 104, so it is not.
    return std::llabs(c - nn) * 20 > std::max(c, nn);
}

// The match the pulldown pattern expects at frame n, or -1: the decision one
// cycle back when it was clear-cut, else the metrics' choice one cycle ahead
// when that is clear-cut, else the decision one cycle back anyway.
int Telecide::predict(int n, int back)
{
    const Decision* before = nullptr;
    if (n - cycle_ >= 0) {
        const Decision& d = history_[size_t((n - cycle_) % kRingSize)];
        // A history entry counts only if it still holds frame n - cycle_ and has not been
        // overwritten by a later frame.
        if (d.frame == n - cycle_) before = &d;
    }
    if (before && before->clear) return before->match;
    if (n + cycle_ < vi_.num_frames) {
        // Measuring a frame ahead also fills its slots, so that frame's own call later reuses
        // them.
        FrameMetrics ahead = metricsAt(n + cycle_);
        if (isClear(ahead)) return lowestOf(ahead, n + cycle_, back);
    }
    return before ? before->match : -1;
}

Weave Telecide::weaveOf(Match match, const FramePtr& prev, const FramePtr& cur, const FramePtr& next) const
{
    switch (match) {
    // For p, the field from frame n - 1 takes the place that is earlier in the field order.
    case P: return tff_ ? Weave{cur.get(), prev.get()} : Weave{prev.get(), cur.get()};
    case N: return tff_ ? Weave{next.get(), cur.get()} : Weave{cur.get(), next.get()};
    default: return Weave{cur.get(), cur.get()};
    }
}

FramePtr Telecide::frame(int n)
{
    const int last = vi_.num_frames - 1;
    FrameMetrics m = metricsAt(n);
    if (cadence_) weighByCadence(n, m);
    int back = s_.back;
    // A per-frame b override is clamped into the option's range of 0 to 2.
    if (auto b = overrides_.value('b', n)) back = std::clamp(int(*b), 0, 2);
    double vthresh = s_.vthresh;
    if (auto v = overrides_.value('v', n)) vthresh = *v;

    Match match = breakTie(m, n, back, lowestOf(m, n, back));
    const bool clear = isClear(m);
    enum class Pattern { None, In, InForced, Out } pattern = Pattern::None;
    if (cycle_ > 0) {
        int predicted = predict(n, back);
        pattern = Pattern::Out;
        // A prediction is followed only if that match is allowed at n, for example not p when back
        // is below 2.
        if (predicted >= 0 && allowed(Match(predicted), n, back)) {
            auto pm = Match(predicted);
            if (pm == match) {
                pattern = Pattern::In;
            } else {
                int64_t low = m.pair[match].match, want = m.pair[pm].match;
                // The predicted match is taken when its metric exceeds the lowest by at most
                // gthresh percent of its own. Example: low 90, want 100, gthresh 10 gives 1000 <=
                // 1000, so the prediction is taken.
                if (double(want - low) * 100.0 <= s_.gthresh * double(want)) {
                    match = pm;
                    pattern = Pattern::InForced;
                }
            }
        }
    }
    bool forced = false;
    // An ovr match beats both the metrics and the pattern, except that p at the first frame and n
    // at the last become c.
    if (char o = overrides_.match(n)) {
        Match om = o == 'p' ? P : o == 'n' ? N : C;
        if (om == P && n == 0) om = C;
        if (om == N && n == last) om = C;
        forced = true;
        match = om;
    }

    bool combed = false;
    if (s_.post > 0) {
        // With back 1, a match that looks combed beyond bthresh falls back to p when p looks less
        // combed. This applies only if no override forced the match.
        if (back == 1 && !forced && n > 0 && match != P && m.pair[match].vmetric > s_.bthresh &&
            m.pair[P].vmetric < m.pair[match].vmetric)
            match = P;
        combed = m.pair[match].vmetric > vthresh;
        int oc = overrides_.combed(n);
        if (oc >= 0) combed = oc == 1;
        // Post modes 4 and 5 turn a combed frame into c, which is then deinterlaced.
        if (combed && (s_.post == 4 || s_.post == 5)) match = C;
    }

    Decision& d = history_[size_t(n % kRingSize)];
    // clear comes from the unadjusted metrics, so a later predict() trusts this decision only if
    // the metrics alone made it clear.
    d = Decision{n, match, clear};

    if (s_.debug) {
        std::string head = "Telecide: frame " + std::to_string(n) + ": ";
        s_.debugOutput(head + "matches: " + std::to_string(m.pair[P].match) + " " +
                                 std::to_string(m.pair[C].match) + " " + std::to_string(m.pair[N].match));
        if (s_.post > 0)
            s_.debugOutput(head + "vmetrics: " + std::to_string(m.pair[P].vmetric) + " " +
                                     std::to_string(m.pair[C].vmetric) + " " + std::to_string(m.pair[N].vmetric) +
                                     " [chosen=" + std::to_string(m.pair[match].vmetric) + "]");
        std::string decision = head + "[using " + kMatchLetters[match] + "]";
        if (s_.post > 0) decision += combed ? " [interlaced]" : " [progressive]";
        if (pattern == Pattern::In) decision += " [in-pattern]";
        if (pattern == Pattern::InForced) decision += " [in-pattern*]";
        if (pattern == Pattern::Out) decision += " [out-of-pattern]";
        if (forced) decision += " [forced]";
        s_.debugOutput(decision);
    }

    FramePtr out = renderAndLookAhead(n, match, combed);
    if (s_.show) {
        std::vector<std::string> text = {
            "Telecide " + std::to_string(n),
            "p " + std::to_string(m.pair[P].match) + " c " + std::to_string(m.pair[C].match) + " n " +
                std::to_string(m.pair[N].match),
        };
        if (s_.post > 0)
            text.push_back("v " + std::to_string(m.pair[P].vmetric) + " " + std::to_string(m.pair[C].vmetric) + " " +
                           std::to_string(m.pair[N].vmetric));
        text.push_back(std::string("using ") + kMatchLetters[match] + (forced ? " forced" : "") +
                       (s_.post > 0 ? (combed ? " interlaced" : " progressive") : ""));
        drawTextLines(*out, text);
    }
    if (s_.hints) {
        // A combed frame carries no progressive flag. The in-pattern bit is set whether the
        // prediction agreed with the metrics or forced the choice.
        uint32_t hint = combed ? 0 : kHintProgressive;
        if (pattern == Pattern::In || pattern == Pattern::InForced) hint |= kHintInPattern;
        stampHint(*out, kDecombMagic, hint);
    }
    return out;
}

// Builds the output frame in two row bands on the worker pair. In the same run it measures frame n
// + 1's c and its n, which is frame n + 2's p. The results are written to the slots only after all
// tasks have finished.
FramePtr Telecide::renderAndLookAhead(int n, Match match, bool combed)
{
    const int last = vi_.num_frames - 1;
    FramePtr prev = child_->getFrame(n - 1), cur = child_->getFrame(n), next = child_->getFrame(n + 1);
    const Weave w = weaveOf(match, prev, cur, next);
    const bool deinterlace = combed && s_.post >= 2;
    // The field that did not come from this frame is rebuilt; for c the later one.
    const bool rebuildOdd = match == P ? tff_ : match == N ? !tff_ : tff_;
    // Post modes 3 and 5 show the motion map instead of rebuilding the moving samples.
    const bool map = s_.post == 3 || s_.post == 5;
    FramePtr out = newFrame(vi_);
    constexpr int kBands = 2;

    // Frame n + 1's pairings that are still to measure: its own and its pairing with n + 2.
    struct Job {
        const Frame* top;
        const Frame* bottom;
        Slot* slot;
        bool own;
        PairMetrics result;
    };
    std::vector<Job> jobs;
    FramePtr afterNext;
    if (n + 1 <= last) {
        Slot& s1 = slot(n + 1);
        if (!s1.hasOwn) jobs.push_back({next.get(), next.get(), &s1, true, {}});
        if (n + 2 <= last) {
            afterNext = child_->getFrame(n + 2);
            Slot& s2 = slot(n + 2);
            if (!s2.hasPrevious)
                jobs.push_back(tff_ ? Job{afterNext.get(), next.get(), &s2, false, {}}
                                    : Job{next.get(), afterNext.get(), &s2, false, {}});
        }
    }
    const std::function<void(int)> task = [&](int i) {
        if (i < kBands) {
            // dthresh is floored to an integer for the byte kernels.
            if (deinterlace) deinterlaceMoving(rebuild_, w, *out, rebuildOdd, int(std::floor(s_.dthresh)), s_.blend, map, i, kBands);
            else weaveRows(w, *out, i, kBands);
            return;
        }
        Job& j = jobs[size_t(i - kBands)];
        j.result = measure(*j.top, *j.bottom);
    };
    workers_.start(kBands + int(jobs.size()), task);
    workers_.finishAfter([&] {
        if (n + 3 <= last) child_->getFrame(n + 3);
    });
    // The results are written on this thread after all tasks have finished, so no task writes to a
    // slot or its flags.
    for (Job& j : jobs) {
        if (j.own) {
            j.slot->own = j.result;
            j.slot->hasOwn = true;
        } else {
            j.slot->previous = j.result;
            j.slot->hasPrevious = true;
        }
    }
    return out;
}

// Rebuilds the samples that spike against their vertical neighbours, in one band of rows of each
// plane. Candidate rows get a spike mask. Masked bytes are replaced by a blend or by the average
// of their neighbours, and keepUnmasked restores every other byte from the source. With showMap,
// moving luma shows as 235, and the chroma planes are copied unchanged.
void deinterlaceMoving(const RebuildKernels& k, const Weave& source, Frame& out, bool rebuildOddRows, int dthresh,
                       bool blend, bool showMap, int band, int bands)
{
    const Frame& ref = *source.top;
    const bool interleaved = ref.planeCount() == 1;
    std::vector<uint8_t> moving;
    for (int i = 0; i < ref.planeCount(); ++i) {
        int p = Frame::planeCode(i);
        int bytes = ref.rowSize(p), rows = ref.height(p);
        moving.assign(size_t(bytes), 0);
        auto [firstRow, endRow] = bandRows(rows, i > 0 ? 1 : 0, band, bands);
        for (int y = firstRow; y < endRow; ++y) {
            uint8_t* dst = out.write(p) + ptrdiff_t(y) * out.pitch(p);
            const uint8_t* cur = source.row(p, y);
            // The first and last rows lack a neighbour and are always copied. Without blend, only
            // rows of the rebuilt parity are candidates.
            bool candidate = y > 0 && y < rows - 1 && (blend || ((y & 1) == 1) == rebuildOddRows);
            if (!candidate || (showMap && i > 0)) {
                std::copy_n(cur, bytes, dst);
                continue;
            }
            const uint8_t* up = source.row(p, y - 1);
            const uint8_t* down = source.row(p, y + 1);
            k.spikeRow(up, cur, down, moving.data(), bytes, dthresh);
            if (showMap) {
                if (interleaved)
                    for (int x = 1; x < bytes; x += 2) moving[size_t(x)] = 0; // luma bytes only
                std::fill_n(dst, bytes, uint8_t(235));
            } else if (blend) {
                // Rounding 0 floors the result.
                k.blendRow(up, cur, down, dst, bytes, 0);
            } else {
                k.averageRow(up, down, dst, bytes, 0);
            }
            k.keepUnmasked(cur, moving.data(), dst, bytes);
        }
    }
}

} // namespace asif
