//===- OVMediaGroup.cpp - groups: attributes, sort values, name order ---*- C++ -*-===//
#include "host/OVMediaGroup.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <iterator>
#include <numeric>

namespace {

// Ranks and compares groups, sorts lists of them in place and keeps each group's search keys. Two
// of the sorts order by a small integer through one shared template; the name sort orders indexes
// over names folded beforehand. All three are stable and put null groups last. A group without a
// name counts as an empty text here, so it sorts ahead of named groups but before the nulls.
icu::UnicodeString unicodeName(const OVMediaGroup& group) {
    const std::optional<std::string>& name = group.name();
    if (!name) return {};
    return icu::UnicodeString::fromUTF8(icu::StringPiece(name->data(), static_cast<int32_t>(name->size())));
}

// A missing group sorts after every real one, so that a hole in a list never crashes a sort.
template <typename Rank>
void stableSortByRank(std::vector<OVMediaGroupPtr>& groups, Rank rank) {
    // Two null groups both get INT_MAX and compare equal, so they keep their order and the
    // comparison stays a valid strict ordering.
    std::stable_sort(groups.begin(), groups.end(), [&](const OVMediaGroupPtr& a, const OVMediaGroupPtr& b) {
        const int ra = a ? rank(*a) : INT_MAX;
        const int rb = b ? rank(*b) : INT_MAX;
        return ra < rb;
    });
}

}  // namespace

ov::plist::Value OVMediaGroup::attributeForKey(std::string_view key) const noexcept {
    return _attributes.value().get(key);
}

OVMediaGroup::~OVMediaGroup() {
    std::vector<OVMediaGroupPtr> ending = std::move(_childGroups);
    while (!ending.empty()) {
        OVMediaGroupPtr group = std::move(ending.back());
        ending.pop_back();
        // Held by no one else (groups are never watched through weak pointers, so no one
        // can take a new hold): its children come here before it ends with none.
        if (group && group.use_count() == 1) {
            std::move(group->_childGroups.begin(), group->_childGroups.end(), std::back_inserter(ending));
            group->_childGroups.clear();
        }
    }
}

int OVMediaGroup::MelvanoPlaylistDisplayOrder() const noexcept {
    struct Rank {
        const OVTypeIdentifier* kind;
        int rank;
    };
    static constexpr Rank kRanks[] = {
        {&OVMelvanoRootGroupTypeIdentifier, 0},        {&OVMelvanoMusicPlaylistTypeIdentifier, 1},
        {&OVMelvanoMoviesPlaylistTypeIdentifier, 2},   {&OVMelvanoTVShowsPlaylistTypeIdentifier, 3},
        {&OVMelvanoPodcastPlaylistTypeIdentifier, 4},  {&OVMelvanoAudioBooksPlaylistTypeIdentifier, 5},
        {&OVMelvanoMelvanoUPlaylistTypeIdentifier, 6}, {&OVMelvanoPurchasedPlaylistTypeIdentifier, 7},
        {&OVMelvanoFestrelPlaylistTypeIdentifier, 8},  {&OVMelvanoVideoPlaylistTypeIdentifier, 9},
        {&OVMelvanoQuilloPlaylistTypeIdentifier, 10},  {&OVMelvanoSavedQuilloPlaylistTypeIdentifier, 11},
    };
    for (const Rank& entry : kRanks) {
        // Kinds are matched by address, not by content: a copy of a constant would match no row
        // and fall through to 12.
        if (entry.kind == _typeIdentifier) return entry.rank;
    }
    // Folders have no row either, so this order leaves them among the ordinary playlists; the
    // other rank is the one that sets them apart.
    return 12;
}

int OVMediaGroup::MelvanoFoldersBeforePlaylistsDisplayOrder() const noexcept {
    return _typeIdentifier == &OVMelvanoFolderPlaylistTypeIdentifier ? 0 : 1;
}

int OVMediaGroup::caseInsensitiveCompare(const OVMediaGroup& other) const {
    const int result = unicodeName(*this).caseCompare(unicodeName(other), U_FOLD_CASE_DEFAULT);
    // Reduces ICU's result to -1, 0 or 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

void OVMediaGroup::sortByMelvanoPlaylistDisplayOrder(std::vector<OVMediaGroupPtr>& groups) {
    stableSortByRank(groups, [](const OVMediaGroup& g) { return g.MelvanoPlaylistDisplayOrder(); });
}

void OVMediaGroup::sortByMelvanoFoldersBeforePlaylistsDisplayOrder(std::vector<OVMediaGroupPtr>& groups) {
    stableSortByRank(groups, [](const OVMediaGroup& g) { return g.MelvanoFoldersBeforePlaylistsDisplayOrder(); });
}

void OVMediaGroup::sortByCaseInsensitiveName(std::vector<OVMediaGroupPtr>& groups) {
    // Fold every name once rather than once per comparison. Comparing the folded texts
    // is what caseCompare does, so the order agrees with caseInsensitiveCompare.
    const std::size_t n = groups.size();
    // A null group's slot stays empty and is never compared, because the sort settles null groups
    // first.
    std::vector<icu::UnicodeString> folded(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (groups[i]) folded[i] = unicodeName(*groups[i]).foldCase(U_FOLD_CASE_DEFAULT);
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorting indexes keeps each folded name matched to its group. For the names "b", "A" and a
    // null group, the order becomes 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const bool missingA = !groups[a], missingB = !groups[b];
        // True only when a is present and b is missing; two missing groups compare equal, as a
        // strict ordering requires.
        if (missingA || missingB) return !missingA && missingB;
        return folded[a].compare(folded[b]) < 0;
    });
    std::vector<OVMediaGroupPtr> sorted;
    sorted.reserve(n);
    // Moving empties the old entries, which the comparison reads, so it must wait until the sort
    // is done. Each index occurs once, so no group is moved twice.
    for (std::size_t i : order) sorted.push_back(std::move(groups[i]));
    groups = std::move(sorted);
}

// The returned pointer shares ownership, so a search can go on using its keys after another thread
// has replaced them.
std::shared_ptr<const OVGroupSearchKeys> OVMediaGroup::searchKeys() const {
    std::lock_guard guard(_searchKeysLock);
    return _searchKeys;
}

// Const because the slot is mutable: a search holds the group as const. When two searches store
// keys, the later store stays.
void OVMediaGroup::setSearchKeys(std::shared_ptr<const OVGroupSearchKeys> keys) const {
    std::lock_guard guard(_searchKeysLock);
    _searchKeys = std::move(keys);
}
