/*
 * Field matcher in the TFM style: for each frame it measures how the kept field weaves with fields
 * of the neighbouring frames (p, c, n, plus b and u, which keep the other field), picks one by
 * mode, cadence and MIC rules, lets an input file and overrides replace the choice, then renders
 * the weave or a deinterlaced picture. Weave measurements are cached in weaves_ by (top frame,
 * bottom frame), so a weave shared by neighbouring frames is measured once, and the cache is
 * trimmed to frames at most two away. Rendering frame n also measures frame n + 1's first
 * candidates, so in-order requests profit most. Per-frame records accumulate for the output file,
 * written at the last frame or on destruction.
 */
#include "filters/fieldmatch/tfm.h"

#include "core/environment.h"
#include "core/error.h"
#include "filters/fieldmatch/field_order.h"
#include "filters/fieldmatch/text_entries.h"
#include "filters/fieldmatch/text_overlay.h"
#include "filters/fieldmatch/tfm_postprocess.h"
#include "filters/hints.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace asif {

void checkModeSupported(int mode)
{
    // Only mode 7 is rejected here; the option table's ranges are checked separately in checked().
    if (mode == 7) throw AsifError("TFM: mode 7 is not supported (use 0 to 6)");
}

namespace {
// Indexed by Match value: kLetters[m] prints a match, and find() of a letter turns an override
// letter back into a Match.
const char kLetters[] = "pcnbu";

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Returns its argument so it can run in the member initializer list before s_ exists; the first
// failing rule throws. Example: blockx 12 fails because 12 & 11 is 8, not 0.
const TfmSettings& checked(const TfmSettings& s, const VideoInfo& vi)
{
    if (!isYV12(vi) && !isYUY2(vi)) throw AsifError("TFM: YV12 and YUY2 data only");
    if ((vi.width & 1) || (vi.height & 1)) throw AsifError("TFM: width and height must be even");
    checkModeSupported(s.mode);
    checkRanges("TFM", tfmOptions(), s);
    for (int b : {s.blockx, s.blocky})
        if (!isPowerOfTwo(b) || b < 4 || b > 2048) throw AsifError("TFM: blockx and blocky must be powers of 2 from 4 to 2048");
    if (s.y0 < 0 || s.y1 < 0 || s.y0 > s.y1) throw AsifError("TFM: invalid y0/y1 values");
    return s;
}

WeaveTester::Options testerOptions(const TfmSettings& s)
{
    WeaveTester::Options o;
    o.cthresh = s.cthresh;
    o.metric = s.metric;
    o.combChroma = s.chroma;
    o.matchChroma = s.mChroma;
    o.blockx = s.blockx;
    o.blocky = s.blocky;
    o.y0 = s.y0;
    o.y1 = s.y1;
    o.slow = s.slow;
    o.instructionSet = s.instructionSet;
    return o;
}

} // namespace

TFM::Match TFM::sameWeave(Match m) const
{
    // Letters are written for keeping the first field; when the kept field is the second one, the
    // table maps p to b, n to u, b to p and u to n, c staying c, so the same weave is meant.
    if (keptTop_ == tff_) return m;
    constexpr Match swapped[] = {B, C, U, P, N};
    return swapped[m];
}

std::vector<TFM::Match> TFM::sameWeaves(std::initializer_list<Match> letters) const
{
    std::vector<Match> out;
    for (Match m : letters) out.push_back(sameWeave(m));
    return out;
}

std::vector<TFM::Match> TFM::modeMatches() const
{
    switch (s_.mode) {
    case 0: return sameWeaves({P, C});
    case 1:
    case 4: return sameWeaves({P, C, N});
    case 2: return sameWeaves({P, C, U});
    // Modes 3, 5 and 6 allow all five letters, a set that is unchanged by the swap.
    default: return {P, C, N, B, U};
    }
}

TFM::TFM(ClipPtr child, const TfmSettings& settings)
    : FilterClip(std::move(child)), s_(checked(settings, child_->vi())), tester_(vi_, testerOptions(s_))
{
    // With order -1, the clip's declared parity is used when known, otherwise the order is
    // estimated from its pictures.
    if (s_.order == -1) tff_ = fieldOrderKnown(child_->vi()) ? child_->getParity(0) : guessTopFieldFirst(*child_, s_.instructionSet);
    else tff_ = s_.order == 1;
    keptTop_ = s_.field == -1 ? tff_ : s_.field == 1;
    if (s_.cadence) cadence_.emplace(child_, tff_, s_.instructionSet);
    if (!s_.ovr.empty()) overrides_ = MatchOverrides::load(s_.ovr, vi_.num_frames, kLetters, "", "TFM");
    if (!s_.input.empty()) readInputFile();
    // Checked at construction so an unusable path fails before any frame is processed; append mode
    // leaves an existing file intact.
    if (!s_.output.empty() && !canCreateFile(s_.output)) throw AsifError("TFM: can't create output file " + s_.output);
    if (s_.clip2) {
        const VideoInfo& v2 = s_.clip2->vi();
        if (v2.width != vi_.width || v2.height != vi_.height || v2.pixel_type != vi_.pixel_type)
            throw AsifError("TFM: clip2 must have the same size and colour format");
    }
}

TFM::~TFM()
{
    // Covers runs that stop before the last frame is requested, whose records would otherwise
    // never be written.
    if (outputDirty_) writeOutput();
}

void TFM::readInputFile()
{
    // Each line reads "frame letter [+|-]"; '+' forces combed, '-' forces clean, anything else
    // leaves it to the metrics (-1). Example: "120 n +" stores {N, 1} for frame 120; a later line
    // for the same frame replaces it.
    for (const TextEntry& e : readTextEntries(s_.input, "TFM: can't open input file")) {
        auto parts = splitText(e.text, " \t");
        int f = 0;
        if (parts.size() < 2 || !parseInt(parts[0], f)) continue; // header lines
        char m = parts[1].empty() ? 0 : parts[1][0];
        Match match;
        int combed = parts.size() > 2 && (parts[2] == "+" || parts[2] == "-") ? int(parts[2] == "+") : -1;
        switch (m) {
        case 'p': match = P; break;
        case 'c': match = C; break;
        case 'n': match = N; break;
        case 'b': match = B; break;
        case 'u': match = U; break;
        case 'h':
        // h and l become c with combed forced on.
        case 'l': match = C; combed = 1; break;
        default: throw AsifError("TFM: can't parse input entry " + std::to_string(e.lineNumber));
        }
        inputMatches_[f] = {match, combed};
    }
}

std::pair<int, int> TFM::fieldsOf(Match m, int n) const
{
    // Neighbours are clamped at the clip ends, so at frame 0 the p weave is the same pair as c.
    const int prev = std::max(n - 1, 0), next = std::min(n + 1, vi_.num_frames - 1);
    switch (m) {
    // Returns (frame giving the top field, frame giving the bottom field). Example with the top
    // field kept, n = 10: p is (10, 9), n is (10, 11), b is (9, 10), u is (11, 10).
    case P: return keptTop_ ? std::pair{n, prev} : std::pair{prev, n};
    case N: return keptTop_ ? std::pair{n, next} : std::pair{next, n};
    case B: return keptTop_ ? std::pair{prev, n} : std::pair{n, prev};
    case U: return keptTop_ ? std::pair{next, n} : std::pair{n, next};
    default: return {n, n};
    }
}

std::vector<TFM::Match> TFM::firstCandidates() const
{
    // micout 2 reports the MICs of all five candidates, so all are measured up front.
    if (s_.micout == 2) return {P, C, N, B, U};
    if (s_.micout == 1 || s_.mode == 4 || s_.mode == 5) return sameWeaves({P, C, N});
    return sameWeaves({P, C});
}

std::vector<TFM::WeaveKey> TFM::missingWeaves(int n, const std::vector<Match>& wanted, const Candidates* known) const
{
    std::vector<WeaveKey> missing;
    for (Match m : wanted) {
        if (known && (*known)[m].known) continue;
        WeaveKey key = fieldsOf(m, n);
        // Letters that share a weave (p and c at the clip start, for instance) yield one key only.
        if (!weaves_.count(key) && std::find(missing.begin(), missing.end(), key) == missing.end()) missing.push_back(key);
    }
    return missing;
}

// Weaves shared with neighbouring frames (p of one is u or b of the other) are measured once.
void TFM::ensure(int n, Candidates& cands, const std::vector<Match>& wanted, int decodeAhead)
{
    std::vector<WeaveKey> missing = missingWeaves(n, wanted, &cands);
    if (!missing.empty()) {
        // Each frame is fetched once even when several weaves read it.
        std::map<int, FramePtr> frames;
        for (const WeaveKey& k : missing)
            for (int f : {k.first, k.second})
                if (!frames.count(f)) frames[f] = child_->getFrame(f);
        // Two bands per weave keep both threads busy whatever the number of weaves.
        std::vector<WeaveTester::Partial> parts(missing.size() * kBands);
        const std::function<void(int)> task = [&](int i) {
            parts[size_t(i)] = testWeave(missing[size_t(i / kBands)], frames, i % kBands);
        };
        workers_.start(int(parts.size()), task);
        // The look-ahead decode runs on the calling thread while the workers measure.
        workers_.finishAfter([&] {
            if (decodeAhead >= 0 && decodeAhead < vi_.num_frames) child_->getFrame(decodeAhead);
        });
        storeWeaves(missing, parts);
    }
    for (Match m : wanted) {
        if (cands[m].known) continue;
        const WeaveTester::Result& r = weaves_.at(fieldsOf(m, n));
        // b and u keep the field opposite to the usual one, so their fit is read from the other
        // side of the result.
        bool keptTop = (m == B || m == U) ? !keptTop_ : keptTop_;
        cands[m].metric = r.deviation[keptTop ? 1 : 0]; // the other field's fit
        cands[m].fine = r.fineDeviation[keptTop ? 1 : 0];
        cands[m].mic = r.mic;
        cands[m].known = true;
    }
}

WeaveTester::Partial TFM::testWeave(const WeaveKey& key, const std::map<int, FramePtr>& frames, int band) const
{
    // A candidate reads the fit of the field it does not keep. Every candidate
    // whose weave this is belongs to one of its two frames.
    WeaveTester::Fields fits{false, false};
    // Example with the top field kept: key (10, 9) is p of frame 10, which reads the bottom fit,
    // and u of frame 9, which reads the top fit, so both fields are requested.
    for (int n : {key.first, key.second})
        for (Match m : {P, C, N, B, U})
            if (fieldsOf(m, n) == key) fits[((m == B || m == U) ? !keptTop_ : keptTop_) ? 1 : 0] = true;
    return tester_.testBand(Weave{frames.at(key.first).get(), frames.at(key.second).get()}, band, kBands, fits);
}

void TFM::storeWeaves(const std::vector<WeaveKey>& keys, std::vector<WeaveTester::Partial>& parts)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        // Band partials are merged into the weave's first partial, which finish() then turns into
        // the cached result.
        for (int b = 1; b < kBands; ++b) WeaveTester::merge(parts[i * kBands], parts[i * kBands + size_t(b)]);
        weaves_[keys[i]] = tester_.finish(parts[i * kBands]);
    }
}

TFM::Match TFM::breakTie(const Candidates& c, const std::vector<Match>& set, Match best)
{
    const Match tied = best;
    // Only candidates whose metric equals the first best's compete, the lowest fine value winning;
    // on equal fine values the earlier candidate stays.
    for (Match m : set)
        if (c[m].metric == c[tied].metric && c[m].fine < c[best].fine) best = m;
    return best;
}

bool TFM::fitsAlike(const Candidate& a, const Candidate& b)
{
    // Both values must lie within the ratio kAlikeNum / kAlikeDen of each other, in both
    // directions; 0 against a positive value is never alike.
    auto near = [](int64_t x, int64_t y) { return x * kAlikeDen <= y * kAlikeNum && y * kAlikeDen <= x * kAlikeNum; };
    return near(a.metric, b.metric) && near(a.fine, b.fine);
}

// When `current` is combed, the alternative with the lowest MIC takes over if it is less combed.
TFM::Match TFM::escalate(int n, Candidates& c, Match current, std::initializer_list<Match> letters)
{
    // A clean choice is kept unmeasured alternatives and all.
    if (!combed(c[current])) return current;
    const std::vector<Match> alternatives = sameWeaves(letters);
    ensure(n, c, alternatives);
    Match best = current;
    // Only a strictly lower MIC replaces the choice, so ties keep current or the earlier
    // alternative.
    for (Match m : alternatives)
        if (c[m].mic < c[best].mic) best = m;
    return best;
}

TFM::Match TFM::followCadence(int n, Candidates& c, Match current)
{
    const int phase = cadence_->phaseAt(n);
    // A negative phase means no cadence was found around n, and the metrics decide alone.
    if (phase < 0) return current;
    // Mode letters name the weaves of the first field kept.
    const int partner = FieldCadence::partnerOf(n, phase, true);
    const Match wanted = sameWeave(partner < n ? P : partner > n ? N : C);
    const std::vector<Match> allowed = modeMatches();
    // A letter the mode does not allow is never forced by the cadence.
    if (wanted == current || std::find(allowed.begin(), allowed.end(), wanted) == allowed.end()) return current;
    ensure(n, c, {wanted});
    // The cadence's weave wins unless it fits more than 1.5 times worse. Example: current 1000,
    // wanted 1500 gives 3000 <= 3000, so wanted.
    return 2 * c[wanted].metric <= 3 * c[current].metric ? wanted : current;
}

TFM::Match TFM::decide(int n, Candidates& c)
{
    auto lowest = [&](std::initializer_list<Match> letters) {
        const std::vector<Match> set = sameWeaves(letters);
        ensure(n, c, set);
        // Starts from c when the set has it, so c wins exact metric ties before the tie break.
        Match best = C;
        bool haveC = std::find(set.begin(), set.end(), C) != set.end();
        if (!haveC) best = *set.begin();
        for (Match m : set)
            if (c[m].metric < c[best].metric) best = m;
        best = breakTie(c, set, best);
        // Between weaves that fit alike but for coding noise (a held picture
        // weaves cleanly with its neighbours), the frame's own stays.
        if (haveC && fitsAlike(c[C], c[best])) best = C;
        return best;
    };
    Match m;
    switch (s_.mode) {
    // Modes chain escalations: each step may replace a combed choice by the least combed of the
    // listed letters.
    case 0: m = lowest({P, C}); break;
    case 1: m = escalate(n, c, lowest({P, C}), {N}); break;
    case 2: m = escalate(n, c, lowest({P, C}), {U}); break;
    case 3: m = escalate(n, c, escalate(n, c, lowest({P, C}), {N}), {U, B}); break;
    case 4: m = lowest({P, C, N}); break;
    case 5: m = escalate(n, c, lowest({P, C, N}), {U, B}); break;
    default:
        m = escalate(n, c, lowest({P, C}), {U});
        m = escalate(n, c, m, {N});
        m = escalate(n, c, m, {B});
        break;
    }
    if (cadence_) m = followCadence(n, c, m);
    // MIC matching: a combed choice gives way to a clean candidate, the best fitting one.
    auto cleanest = [&](const std::vector<Match>& set) {
        // A clean choice is left alone; when every candidate is combed, m stays as it was.
        if (!combed(c[m])) return;
        ensure(n, c, set);
        Match pick = m;
        for (Match x : set)
            if (!combed(c[x]) && (combed(c[pick]) || c[x].metric < c[pick].metric)) pick = x;
        m = pick;
    };
    const std::vector<Match> all{P, C, N, B, U};
    switch (s_.micmatching) {
    case 1: cleanest(all); break;
    case 2:
    case 4: cleanest(modeMatches()); break;
    case 3:
        // Mode letters are tried first, and all five only if the choice is still combed.
        cleanest(modeMatches());
        cleanest(all);
        break;
    default: break;
    }
    return m;
}

FramePtr TFM::frame(int n)
{
    Candidates c;
    // What this frame surely needs is measured first (while the next frame
    // decodes), unless the previous frame measured it ahead.
    ensure(n, c, firstCandidates(), n + 2);
    Match m = decide(n, c);

    int forcedCombed = -1;
    if (auto it = inputMatches_.find(n); it != inputMatches_.end()) {
        m = it->second.first;
        forcedCombed = it->second.second;
    }
    // Overrides are applied after the input file, so they win over it.
    if (char o = overrides_.match(n)) m = Match(std::string_view(kLetters).find(o));
    if (overrides_.combed(n) >= 0) forcedCombed = overrides_.combed(n);
    // A forced letter may not have been measured yet, and the combed test and the record need its
    // values.
    ensure(n, c, {m});
    // pp 0 never flags a frame as combed, even when forced.
    bool isCombed = s_.pp > 0 && (forcedCombed >= 0 ? forcedCombed == 1 : combed(c[m]));

    if (cadence_) cadence_->forgetBefore(n - 4);
    // Weaves of frames more than two away are not needed again for in-order access.
    for (auto it = weaves_.begin(); it != weaves_.end();)
        it = std::max(std::abs(it->first.first - n), std::abs(it->first.second - n)) > 2 ? weaves_.erase(it) : std::next(it);

    Record rec;
    rec.match = m;
    rec.combed = isCombed;
    // Unmeasured candidates are recorded as -1.
    for (int i = 0; i < 5; ++i) rec.mics[size_t(i)] = c[size_t(i)].known ? c[size_t(i)].mic : -1;
    records_[n] = rec;
    outputDirty_ = !s_.output.empty();

    if (s_.debug) {
        std::string line = "TFM: frame " + std::to_string(n) + ": match " + kLetters[m] + ", mics";
        for (int v : rec.mics) line += " " + std::to_string(v);
        line += ", fits";
        for (const Candidate& cand : c) line += " " + (cand.known ? std::to_string(cand.metric) : std::string("-1"));
        line += isCombed ? ", combed" : ", clean";
        s_.debugOutput(line);
    }

    FramePtr out = renderAndLookAhead(n, m, isCombed);
    const bool keptTop = (m == B || m == U) ? !keptTop_ : keptTop_;
    if (s_.display) {
        std::string mics;
        for (int i = 0; i < 5; ++i) mics += std::string(1, kLetters[i]) + " " + std::to_string(rec.mics[size_t(i)]) + " ";
        drawTextLines(*out, {"TFM " + std::to_string(n) + " field " + (keptTop_ ? "top" : "bottom"),
                             std::string("match ") + kLetters[m] + (isCombed ? " combed" : " clean"), mics});
    }
    if (s_.hint) {
        // The combed flag goes into the hint only with pp 1, where frames are flagged but not
        // deinterlaced.
        uint32_t word = uint32_t(m) | (keptTop ? kTfmTopFieldKept : 0) | (isCombed && s_.pp == 1 ? kTfmCombed : 0);
        stampHint(*out, kTfmMagic, word);
    }
    // Writing at the last frame surfaces a write failure as an error, unlike the destructor's
    // write.
    if (n == vi_.num_frames - 1 && !s_.output.empty() && !writeOutput())
        throw AsifError("TFM: can't write output file " + s_.output);
    return out;
}

FramePtr TFM::renderAndLookAhead(int n, Match m, bool isCombed)
{
    auto [t, b] = fieldsOf(m, n);
    FramePtr top = child_->getFrame(t), bottom = child_->getFrame(b);
    const Weave w{top.get(), bottom.get()};
    const bool deinterlace = isCombed && s_.pp >= 2;
    // With clip2, a deinterlaced frame is clip2's frame n copied whole, and no look-ahead is
    // measured for frame n + 1.
    if (deinterlace && s_.clip2) return copyFrame(*s_.clip2->getFrame(n));
    const bool keptTop = (m == B || m == U) ? !keptTop_ : keptTop_;
    // pp 5 to 7 map to the rebuild kinds of pp 2 to 4 but also read the neighbouring frames: 2
    // blends, 3 is cubic, 4 is Ela.
    const int kind = s_.pp >= 5 ? s_.pp - 3 : s_.pp;
    const TfmRebuild rebuild = kind == 2 ? TfmRebuild::Blend : kind == 3 ? TfmRebuild::Cubic : TfmRebuild::Ela;
    FramePtr prev, next;
    if (deinterlace && s_.pp >= 5) {
        prev = child_->getFrame(n - 1);
        next = child_->getFrame(n + 1);
    }
    FramePtr out = newFrame(vi_);

    // Frame n + 1's first candidates, measured ahead.
    const int last = vi_.num_frames - 1;
    std::vector<WeaveKey> ahead;
    std::map<int, FramePtr> frames;
    if (n + 1 <= last) {
        // Weaves frame n already measured stay cached and are skipped here.
        ahead = missingWeaves(n + 1, firstCandidates(), nullptr);
        for (const WeaveKey& k : ahead)
            for (int f : {k.first, k.second})
                if (!frames.count(f)) frames[f] = child_->getFrame(f);
    }
    std::vector<WeaveTester::Partial> parts(ahead.size() * kBands);
    const std::function<void(int)> task = [&](int i) {
        // The first kBands tasks build the output bands; the rest measure look-ahead weave bands.
        if (i < kBands) {
            if (deinterlace) tfmDeinterlace(rebuild_, w, *out, keptTop, rebuild, prev.get(), next.get(), s_.mthresh, i, kBands);
            else weaveRows(w, *out, i, kBands);
            return;
        }
        i -= kBands;
        parts[size_t(i)] = testWeave(ahead[size_t(i / kBands)], frames, i % kBands);
    };
    workers_.start(kBands + int(parts.size()), task);
    // Decoding overlaps the workers: the frames the next frame's cadence needs, or else its look-ahead.
    workers_.finishAfter([&] {
        // Cadence analysis reaches up to frame n + 6, clamped to the last frame.
        if (cadence_) cadence_->prepare(std::min(n + 6, last));
        else if (n + 3 <= last) child_->getFrame(n + 3);
    });
    storeWeaves(ahead, parts);
    return out;
}

bool TFM::writeOutput()
{
    std::string settings = "order=" + std::to_string(int(tff_)) + " field=" + std::to_string(int(keptTop_)) +
                           " mode=" + std::to_string(s_.mode) + " pp=" + std::to_string(s_.pp) +
                           " slow=" + std::to_string(s_.slow) + " mchroma=" + std::to_string(int(s_.mChroma)) +
                           " cthresh=" + std::to_string(s_.cthresh) + " mi=" + std::to_string(s_.mi) +
                           " chroma=" + std::to_string(int(s_.chroma)) + " blockx=" + std::to_string(s_.blockx) +
                           " blocky=" + std::to_string(s_.blocky) + " y0=" + std::to_string(s_.y0) +
                           " y1=" + std::to_string(s_.y1) + " metric=" + std::to_string(s_.metric) +
                           " micmatching=" + std::to_string(s_.micmatching);
    char crc[16];
    // The CRC of the settings string tags the file, so a file made with other settings can be told
    // apart.
    std::snprintf(crc, sizeof crc, "%08x", crc32(settings));
    std::string text = "#TFM 1.0 (asif)\n";
    text += std::string("field = ") + (keptTop_ ? "top" : "bottom") + "\n";
    text += std::string("crc32 = ") + crc + "\n";
    // records_ is keyed by frame, so lines come out in frame order: frame, letter, + or -, the
    // chosen match's MIC in brackets, then all five MICs.
    for (const auto& [f, r] : records_) {
        text += std::to_string(f) + " " + kLetters[r.match] + " " + (r.combed ? "+" : "-") + " [" +
                std::to_string(r.mics[r.match]) + "] (";
        for (int i = 0; i < 5; ++i) text += (i ? " " : "") + std::to_string(r.mics[size_t(i)]);
        text += ")\n";
    }
    if (!writeTextFile(s_.output, text)) return false;
    // Cleared only after a successful write, so the destructor tries again after a failure.
    outputDirty_ = false;
    return true;
}

} // namespace asif
