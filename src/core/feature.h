#pragma once

#include <atomic>
#include <cstddef>
#include <initializer_list>

namespace ondrix {

// A feature whose state a panel draws: one per state type, so a new feature
// gets its own by declaring its state, without a list to edit. A change in one
// redraws the panels that show it, nothing else.
class Feature {
public:
    unsigned bit() const { return bit_; }
    bool operator==(const Feature&) const = default;

    // The feature of the state type `T` (or of a tag type standing for a part
    // of a state that redraws on its own, as the period's countdown).
    template <typename T> static Feature of() {
        static const Feature f{nextBit()};
        return f;
    }

private:
    explicit Feature(unsigned bit) : bit_(bit) {}
    // Past 32 features two would share a bit: a panel then redraws a little
    // more often, never less.
    static unsigned nextBit() {
        static std::atomic<unsigned> next{0};
        return 1u << (next++ % 32u);
    }
    unsigned bit_;
};

template <typename T> Feature feature() {
    return Feature::of<T>();
}

// The features one step of the logic changed.
class Features {
public:
    Features() = default;
    Features(std::initializer_list<Feature> fs) {
        for (Feature f : fs)
            add(f);
    }
    void add(Feature f) { bits_ |= f.bit(); }
    bool has(Feature f) const { return (bits_ & f.bit()) != 0; }
    bool any() const { return bits_ != 0; }
    bool hasBit(size_t bit) const { return bit < 32 && (bits_ & (1u << bit)) != 0; }
    // Whether any of `fs` is among these.
    bool hasAny(std::initializer_list<Feature> fs) const {
        for (Feature f : fs)
            if (has(f))
                return true;
        return false;
    }
    // Whether the two sets have a feature in common.
    bool overlaps(Features other) const { return (bits_ & other.bits_) != 0; }
    static Features all() {
        Features f;
        f.bits_ = ~0u;
        return f;
    }

private:
    unsigned bits_ = 0;
};

} // namespace ondrix
