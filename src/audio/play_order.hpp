// The order in which the play session goes through its list: the list's own order, or shuffled, each track
// once a pass; and what repeat does at the end of a pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace orro {

// What happens when a track, or the whole list, has played to its end.
enum class Repeat {
    Off, // the list ends after its last track (with playing through); a track that ends stays ended
    One, // the track plays again
    All, // the list starts again after its last track
};
std::string_view to_string(Repeat repeat);
std::optional<Repeat> repeat_from(std::string_view text);

// Positions in a pass over a list of `count` tracks. Unshuffled the pass is the list itself (no memory is
// kept); shuffled it is a random permutation, made anew for each pass, that starts with the track playing
// when shuffle was turned on. The next pass is drawn in advance so that a look at the track after the last
// one (the play-through queue asks for it early) names the track that a step then goes to. A new pass does
// not start with the track the last one ended with, when the list has two tracks or more.
class PlayOrder {
public:
    explicit PlayOrder(std::uint64_t seed = std::random_device {}());

    // A new list, or shuffle turned on or off: the pass starts at `current` (shuffled: `current` first and
    // the rest at random; unshuffled: the list's order, standing at `current`).
    void reset(std::size_t count, std::size_t current, bool shuffle);
    bool shuffle() const { return shuffle_; }
    std::size_t count() const { return count_; }

    // The track after the current one: the next in the pass; after the last one, the first of the next pass
    // when `wrap`, else none.
    std::optional<std::size_t> after(bool wrap) const;
    // The track before the current one, wrapping to the last of the pass.
    std::size_t before() const;
    // Moves to the track that after(true) or before() names.
    void step_forward();
    void step_back();
    // The current track is `index` (chosen directly): the pass goes on from where that track stands in it.
    void jump_to(std::size_t index);
    // The first track of the pass: where the list starts again.
    std::size_t first() const;
    std::size_t current() const;
    bool at_last() const { return count_ == 0 || pos_ + 1 == count_; }

    // The tracks of the current pass in their order (the list's order when unshuffled).
    std::vector<std::size_t> pass() const;
    // The tracks after the current one, as steps forward reach them: the rest of the pass, and with `wrap`
    // the whole pass after it.
    std::vector<std::size_t> upcoming(bool wrap) const;
    // The list from its start again: the first track of the next pass (shuffled: a new order).
    void restart();
    // A track put into the list at `index` (those from there on move up one) that plays `after` steps after
    // the current one in this pass (shuffled: at a random place of the next pass too).
    void insert(std::size_t index, std::size_t after);

private:
    std::vector<std::uint32_t> permutation(
        std::size_t count, std::optional<std::size_t> first, std::optional<std::size_t> not_first);

    std::mt19937_64 random_;
    std::size_t count_ = 0;
    std::size_t pos_ = 0; // position of the current track in the pass
    bool shuffle_ = false;
    std::vector<std::uint32_t> order_; // shuffled: the pass
    std::vector<std::uint32_t> next_pass_; // shuffled: the one after it
};

} // namespace orro
