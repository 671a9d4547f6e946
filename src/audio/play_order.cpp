/*
 * Keeps a place in a pass over a list of tracks and works out which track comes after or before
 * it. Unshuffled, pos_ is itself the list index and both vectors stay empty; shuffled, pos_ points
 * into order_, which holds each index once, with next_pass_ drawn ahead. Stepping past the end
 * promotes next_pass_ and draws another, so what after() named is what step_forward() reaches.
 * reset() must set the list before jumps or inserts, and an insert has to keep both vectors
 * complete.
 */
#include "audio/play_order.hpp"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace orro {

std::string_view to_string(Repeat repeat)
{
    switch (repeat) {
    case Repeat::Off:
        return "off";
    case Repeat::One:
        return "one";
    case Repeat::All:
        return "all";
    }
    return "off";
}

std::optional<Repeat> repeat_from(std::string_view text)
{
    // The words are compared through to_string, so the two directions cannot disagree; case
    // matters, and a new mode must be added to this list as well.
    for (const Repeat r : { Repeat::Off, Repeat::One, Repeat::All })
        if (text == to_string(r))
            return r;
    return std::nullopt;
}

PlayOrder::PlayOrder(std::uint64_t seed)
    : random_(seed)
{
}

std::vector<std::uint32_t> PlayOrder::permutation(
    std::size_t count, std::optional<std::size_t> first, std::optional<std::size_t> not_first)
{
    std::vector<std::uint32_t> p(count);
    std::iota(p.begin(), p.end(), 0U);
    std::shuffle(p.begin(), p.end(), random_);
    if (first) {
        // Swapping keeps the permutation whole: [2, 0, 1] with first 0 becomes [0, 2, 1]. The
        // index must be below count, or the search finds nothing to swap.
        std::iter_swap(p.begin(), std::find(p.begin(), p.end(), static_cast<std::uint32_t>(*first)));
    } else if (not_first && count > 1 && p.front() == *not_first) {
        // Swapped with a place drawn from the rest: the pass stays uniform over the tracks allowed first.
        std::uniform_int_distribution<std::size_t> pick(1, count - 1);
        std::swap(p.front(), p[pick(random_)]);
    }
    return p;
}

void PlayOrder::reset(std::size_t count, std::size_t current, bool shuffle)
{
    assert(count == 0 || current < count);
    count_ = count;
    shuffle_ = shuffle && count > 0;
    order_.clear();
    next_pass_.clear();
    if (!shuffle_) {
        // clear() keeps the capacity, so the shuffle's memory is asked back separately.
        order_.shrink_to_fit();
        next_pass_.shrink_to_fit();
        pos_ = current;
        return;
    }
    order_ = permutation(count, current, std::nullopt);
    next_pass_ = permutation(count, std::nullopt, order_.back());
    pos_ = 0;
}

std::size_t PlayOrder::current() const
{
    return shuffle_ ? order_[pos_] : pos_;
}

std::size_t PlayOrder::first() const
{
    return shuffle_ ? order_.front() : 0;
}

std::optional<std::size_t> PlayOrder::after(bool wrap) const
{
    if (count_ == 0)
        return std::nullopt;
    if (pos_ + 1 < count_)
        return shuffle_ ? order_[pos_ + 1] : pos_ + 1;
    if (!wrap)
        return std::nullopt;
    return shuffle_ ? next_pass_.front() : 0;
}

std::size_t PlayOrder::before() const
{
    // Needs a list that is not empty. From the first place it wraps to the end of this same pass,
    // since earlier passes are not kept.
    const std::size_t pos = pos_ > 0 ? pos_ - 1 : count_ - 1;
    return shuffle_ ? order_[pos] : pos;
}

void PlayOrder::step_forward()
{
    if (count_ == 0)
        return;
    if (pos_ + 1 < count_) {
        ++pos_;
        return;
    }
    pos_ = 0;
    if (shuffle_) {
        // The move comes before the draw, because the new permutation must avoid starting with the
        // last track of the pass that begins now.
        order_ = std::move(next_pass_);
        next_pass_ = permutation(count_, std::nullopt, order_.back());
    }
}

void PlayOrder::step_back()
{
    if (count_ > 0)
        pos_ = pos_ > 0 ? pos_ - 1 : count_ - 1;
}

void PlayOrder::jump_to(std::size_t index)
{
    assert(index < count_);
    if (!shuffle_) {
        pos_ = index;
        return;
    }
    // Only the place changes, not the order: shuffled tracks that are jumped over are not moved to
    // a later place.
    pos_ = static_cast<std::size_t>(
        std::find(order_.begin(), order_.end(), static_cast<std::uint32_t>(index)) - order_.begin());
}

std::vector<std::size_t> PlayOrder::upcoming(bool wrap) const
{
    std::vector<std::size_t> out;
    if (count_ == 0)
        return out;
    // With 5 tracks at place 1, 3 remain; wrap adds a full pass of 5, which includes the current
    // track again, 8 in all.
    out.reserve(count_ - pos_ - 1 + (wrap ? count_ : 0));
    for (std::size_t i = pos_ + 1; i < count_; ++i)
        out.push_back(shuffle_ ? order_[i] : i);
    if (wrap)
        for (std::size_t i = 0; i < count_; ++i)
            out.push_back(shuffle_ ? next_pass_[i] : i);
    return out;
}

void PlayOrder::restart()
{
    if (count_ == 0)
        return;
    // Standing on the last place makes the step take its end-of-pass branch, so a shuffled list
    // gets its next pass even from the middle of this one.
    pos_ = count_ - 1;
    step_forward();
}

void PlayOrder::insert(std::size_t index, std::size_t after)
{
    assert(index <= count_);
    ++count_;
    if (!shuffle_) {
        // The list's own order: the track stands where it was put.
        if (index <= pos_)
            ++pos_;
        return;
    }
    const auto shift = [index](std::vector<std::uint32_t>& v) {
        for (std::uint32_t& i : v)
            if (i >= index)
                ++i;
    };
    // Old indices move up before the new one goes in, or it would be shifted too: inserting 1
    // turns [2, 0, 1] into [3, 0, 2].
    shift(order_);
    shift(next_pass_);
    const auto added = static_cast<std::uint32_t>(index);
    // With pos_ 2 and after 1 the track lands at place 3, directly after the current one; a larger
    // step is clamped to the end of the pass.
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(std::min(pos_ + after, order_.size())), added);
    // Place 0 is left out, so the track already named as first of the next pass stays first, and
    // the added one cannot end this pass and open the next.
    std::uniform_int_distribution<std::size_t> place(1, next_pass_.size());
    next_pass_.insert(next_pass_.begin() + static_cast<std::ptrdiff_t>(place(random_)), added);
}

std::vector<std::size_t> PlayOrder::pass() const
{
    std::vector<std::size_t> out(count_);
    for (std::size_t i = 0; i < count_; ++i)
        out[i] = shuffle_ ? order_[i] : i;
    return out;
}

} // namespace orro
