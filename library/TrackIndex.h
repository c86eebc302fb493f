//===- TrackIndex.h - the walk's table of tracks by their integer "Track ID" ---*- C++ -*-===//
//
// The walk looks up every playlist item, some 300,000 in a large library, and a table
// keyed by ID texts costs a hash of the text, a chain walk and a compare per item. Track
// IDs are integers whose decimal text is the key, so equal texts are equal integers: the
// index keys the integers instead, in a direct array when the IDs are dense (as the
// player writes them) and in an open-addressing table otherwise.
//
// Owns: the media objects it was given (the last of each key). Threads: built by one thread, then read-only.
//===----------------------------------------------------------------------------===//
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/OVConstants.h"
#include "host/OVMediaObject.h"
#include "library/LibraryValues.h"
#include "platform/plist/PlistValue.h"

namespace ov::library {

/// An integer "Track ID": its 64 bits and whether they are an unsigned value above the
/// signed range (whose bits a negative value shares).
struct TrackKey {
    std::uint64_t bits = 0;
    bool bigUnsigned = false;
    friend bool operator==(const TrackKey&, const TrackKey&) = default;
};

/// The key of an integer value; none for any other type, as integerText gives.
[[nodiscard]] inline std::optional<TrackKey> trackKey(ov::plist::Value v) noexcept {
    // asInteger answers every integer but one above the signed range: one call for nearly all.
    if (const auto integer = v.asInteger()) return TrackKey{static_cast<std::uint64_t>(*integer), false};
    if (v.isBigUnsigned()) return TrackKey{v.asUnsigned().value_or(0), true};
    return std::nullopt;
}

/// The decimal text of the key's integer, written into buf: what integerText gives for its value.
[[nodiscard]] inline std::string_view keyText(TrackKey key, IntegerTextBuffer& buf) noexcept {
    const std::to_chars_result r = key.bigUnsigned
                                       ? std::to_chars(buf, buf + sizeof buf, key.bits)
                                       : std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(key.bits));
    return std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
}

/// The "Track ID" of a track or playlist item dictionary: what get gives, found without a
/// look-up of the key when it is the first entry, as the player writes it (get gives the
/// first entry under a key, so the two agree on any dictionary). trackIDNumber is the key's
/// number in the dictionary's document (Value::keyNumber), none when no dictionary there has it.
[[nodiscard]] inline ov::plist::Value trackIDOf(ov::plist::Value dictionary,
                                                std::optional<std::uint32_t> trackIDNumber) noexcept {
    if (!trackIDNumber) return {};
    if (dictionary.keyNumberAt(0) == *trackIDNumber) return dictionary.valueAt(0);
    return dictionary.get(OVMelvanoTrackIDKey);
}

class TrackIndex {
public:
    void reserve(std::size_t count) { _entries.reserve(count); }

    /// Adds a track; a later track with the same key replaces the earlier one. Lookups
    /// are possible only after finish().
    void add(TrackKey key, OVMediaObjectPtr object) { _entries.push_back({key, std::move(object)}); }

    void finish() {
        const std::size_t n = _entries.size();
        if (n == 0) return;
        bool dense = true;
        std::int64_t low = 0, high = 0;
        for (std::size_t i = 0; i < n && dense; ++i) {
            const TrackKey& key = _entries[i].key;
            dense = !key.bigUnsigned;
            const auto v = static_cast<std::int64_t>(key.bits);
            if (i == 0 || v < low) low = v;
            if (i == 0 || v > high) high = v;
        }
        // Modulo 2^64 the difference is exact, since it lies in [0, 2^64).
        const std::uint64_t width = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
        // The objects move into the slots, so that a lookup reaches the pointer in one step;
        // a later duplicate's assignment lets the earlier object go.
        if (dense && width < 4 * static_cast<std::uint64_t>(n) + 64) {  // at most four slots per track
            _low = low;
            _direct.resize(static_cast<std::size_t>(width) + 1);
            for (Entry& e : _entries)
                _direct[static_cast<std::size_t>(e.key.bits - static_cast<std::uint64_t>(_low))] = std::move(e.object);
        } else {
            _shift = 64 - std::bit_width(2 * n - 1);  // at least twice as many slots as tracks
            _slots.resize(std::size_t{1} << (64 - _shift));
            for (Entry& e : _entries) {
                Slot& slot = _slots[slotFor(e.key)];
                slot.key = e.key;
                slot.object = std::move(e.object);
            }
        }
        _entries.clear();
        _entries.shrink_to_fit();
    }

    /// The track under key, or nullptr.
    [[nodiscard]] const OVMediaObjectPtr* find(TrackKey key) const noexcept {
        const OVMediaObjectPtr* found = nullptr;
        if (!_direct.empty()) {
            if (key.bigUnsigned) return nullptr;
            const std::uint64_t at = key.bits - static_cast<std::uint64_t>(_low);
            if (at >= _direct.size()) return nullptr;
            found = &_direct[static_cast<std::size_t>(at)];
        } else if (!_slots.empty()) {
            found = &_slots[slotFor(key)].object;
        }
        return found && *found ? found : nullptr;
    }

private:
    struct Entry {
        TrackKey key;
        OVMediaObjectPtr object;
    };
    struct Slot {
        TrackKey key;
        OVMediaObjectPtr object;  // none: an empty slot
    };

    /// The slot holding key, or the empty slot where it belongs (linear probing).
    [[nodiscard]] std::size_t slotFor(TrackKey key) const noexcept {
        const std::size_t mask = _slots.size() - 1;
        const std::uint64_t mixed = (key.bits ^ (key.bigUnsigned ? 0x9E3779B97F4A7C15ull : 0)) * 0x9E3779B97F4A7C15ull;
        auto at = static_cast<std::size_t>(mixed >> _shift);
        while (_slots[at].object && !(_slots[at].key == key)) at = (at + 1) & mask;
        return at;
    }

    std::vector<Entry> _entries;
    std::vector<OVMediaObjectPtr> _direct;  // key - _low → object
    std::int64_t _low = 0;
    std::vector<Slot> _slots;
    int _shift = 64;
};

}  // namespace ov::library
