//===- OVMediaGroupSearch.cpp - the host's search of a group's media objects ---*- C++ -*-===//
#include "host/OVMediaGroupSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "host/OVMediaGroupWalk.h"

namespace {

// Each folded word is written after this byte, so that "begins a word" is one substring
// search for kWordStart + word; no folded text contains it.
constexpr char kWordStart = '\x01';

bool isAsciiWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
// Apostrophes join: "don't" is one word, "dont".
bool isApostrophe(UChar32 c) { return c == 0x27 || c == 0x2019 || c == 0x02BC; }

void foldAscii(std::string_view text, std::string& out) {
    bool inWord = false;
    for (unsigned char c : text) {
        if (isAsciiWordByte(c)) {
            if (!inWord) out += kWordStart;
            inWord = true;
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        } else if (c != '\'') {
            inWord = false;
        }
    }
}

// Full case folding first, then compatibility decomposition (which also turns full- and
// half-width forms into their plain letters), then the nonspacing marks go: what is left
// compares equal across case, accents, width and NFC/NFD.
void foldUnicode(std::string_view text, std::string& out) {
    // ICU makes the instance lazily behind a lock of its own that the thread sanitizer
    // cannot see into: fetched once behind a static's guard, which it does see.
    static const icu::Normalizer2* const nfkd = [] {
        UErrorCode made = U_ZERO_ERROR;
        const icu::Normalizer2* instance = icu::Normalizer2::getNFKDInstance(made);
        return U_SUCCESS(made) ? instance : nullptr;
    }();
    if (!nfkd) return;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.foldCase(U_FOLD_CASE_DEFAULT);
    icu::UnicodeString d = nfkd->normalize(s, status);
    if (U_FAILURE(status)) return;
    bool inWord = false;
    for (int32_t i = 0; i < d.length();) {
        const UChar32 c = d.char32At(i);
        i += U16_LENGTH(c);
        const int8_t type = u_charType(c);
        if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || isApostrophe(c)) continue;
        if (u_isalnum(c) || type == U_COMBINING_SPACING_MARK) {
            if (!inWord) out += kWordStart;
            inWord = true;
            char buffer[U8_MAX_LENGTH];
            int32_t n = 0;
            U8_APPEND_UNSAFE(buffer, n, c);
            out.append(buffer, static_cast<std::size_t>(n));
        } else {
            inWord = false;
        }
    }
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void fold(std::string_view text, std::string& out) {
    if (isAscii(text)) foldAscii(text, out);
    else foldUnicode(text, out);
}

bool hasObjects(const OVMediaGroup& group) {
    for (const auto& object : group.mediaObjects())
        if (object) return true;
    return false;
}

// The group's own objects, or else the distinct objects below it, depth first, each group
// once, so that a deep or looping tree of damaged data ends.
std::vector<OVMediaObjectPtr> objectsSearched(const OVMediaGroup& group) {
    std::vector<OVMediaObjectPtr> objects;
    if (hasObjects(group)) {
        for (const auto& object : group.mediaObjects())
            if (object) objects.push_back(object);
        return objects;
    }
    // The group itself has no objects, so walking from it gathers only those below it.
    std::unordered_set<const OVMediaObject*> seen;
    OVMediaGroupWalk::eachGroupOnce().walk(
        &group,
        [&](const OVMediaGroup& g, const OVGroupPlace&) {
            for (const auto& object : g.mediaObjects())
                if (object && seen.insert(object.get()).second) objects.push_back(object);
            return true;
        },
        [](const OVMediaGroup&, const OVGroupPlace&) {});
    return objects;
}

}  // namespace

/// The folded words of a group's objects: one text, each object's words in a span of it.
class OVGroupSearchKeys {
public:
    OVGroupSearchKeys(std::vector<OVMediaObjectPtr> objects, std::vector<std::string> fields)
        : _objects(std::move(objects)), _fields(std::move(fields)) {
        // Fields longer than the mask's range are searched all the same.
        for (const std::string& field : _fields)
            if (field.size() >= 64) _longFields = true;
        _offsets.reserve(_objects.size() + 1);
        _offsets.push_back(0);
        // Most of a track's keys are not searched: a mask of the fields' lengths turns them
        // away before any comparison (a third of the first search's time without it).
        std::uint64_t lengths = 0;
        for (const std::string& field : _fields)
            if (field.size() < 64) lengths |= std::uint64_t{1} << field.size();
        std::string number;
        std::unordered_map<std::string_view, std::string> unicodeFolds;
        for (const auto& object : _objects) {
            // One pass over the track's entries: a dictionary lookup per field would
            // search its keys once for every field.
            const ov::plist::Value properties = object->sourceProperties().value();
            const std::size_t n = properties.size();
            for (std::size_t i = 0; i < n; ++i) {
                const std::string_view key = properties.keyAt(i);
                if (key.size() < 64 ? !(lengths >> key.size() & 1) : !_longFields) continue;
                if (std::find(_fields.begin(), _fields.end(), key) == _fields.end()) continue;
                const ov::plist::Value value = properties.valueAt(i);
                if (auto text = value.asString()) {
                    if (isAscii(*text)) {
                        foldAscii(*text, _text);
                        continue;
                    }
                    // Artists, albums and genres repeat over many tracks: each distinct
                    // text goes through ICU once (the views point into the library's
                    // document, which the objects keep alive).
                    auto [it, isNew] = unicodeFolds.try_emplace(*text);
                    if (isNew) foldUnicode(*text, it->second);
                    _text += it->second;
                } else if (auto integer = value.asInteger(); integer && !value.is(ov::plist::Type::Boolean)) {
                    number = std::to_string(*integer);
                    foldAscii(number, _text);
                }
            }
            _offsets.push_back(_text.size());
        }
    }

    [[nodiscard]] const std::vector<std::string>& fields() const noexcept { return _fields; }
    [[nodiscard]] const std::vector<OVMediaObjectPtr>& objects() const noexcept { return _objects; }

    /// Indexes of the objects in whose words every needle (kWordStart + word) occurs.
    [[nodiscard]] std::vector<std::size_t> match(std::vector<std::string> needles) const {
        std::vector<std::size_t> hits;
        if (needles.empty()) {
            hits.resize(_objects.size());
            for (std::size_t i = 0; i < hits.size(); ++i) hits[i] = i;
            return hits;
        }
        // The longest word is likely the rarest: scan the whole text for it once, then
        // test the few objects it leaves for the other words.
        std::stable_sort(needles.begin(), needles.end(),
                         [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        const std::string& first = needles.front();
        const char* base = _text.data();
        std::size_t at = 0, object = 0;
        while (at < _text.size()) {
            const void* found = ::memmem(base + at, _text.size() - at, first.data(), first.size());
            if (!found) break;
            const std::size_t pos = static_cast<const char*>(found) - base;
            object = std::upper_bound(_offsets.begin() + object, _offsets.end(), pos) - _offsets.begin() - 1;
            const std::string_view words(base + _offsets[object], _offsets[object + 1] - _offsets[object]);
            bool all = true;
            for (std::size_t k = 1; k < needles.size() && all; ++k)
                all = words.find(needles[k]) != std::string_view::npos;
            if (all) hits.push_back(object);
            at = _offsets[object + 1];
        }
        return hits;
    }

private:
    std::vector<OVMediaObjectPtr> _objects;
    std::vector<std::string> _fields;
    std::string _text;
    std::vector<std::size_t> _offsets;
    bool _longFields = false;
};

std::optional<OVSearchOptions> OVSearchOptions::fromEntry(ov::plist::Value entry) {
    if (!entry.is(ov::plist::Type::Dictionary)) return std::nullopt;
    OVSearchOptions options;
    const ov::plist::Value fields = entry.get("Fields");
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (auto field = fields.at(i).asString()) options.fields.emplace_back(*field);
    if (options.fields.empty()) return std::nullopt;
    if (auto text = entry.get("Placeholder").asString()) options.placeholder = std::string(*text);
    if (auto key = entry.get("Sort").asString(); key && !key->empty()) options.sort = std::string(*key);
    return options;
}

std::optional<OVSearchOptions> OVSearchOptions::fromSearchOptions(
    const std::optional<ov::plist::MutableValue>& searchOptions) {
    if (!searchOptions) return std::nullopt;
    const ov::plist::Handle built = ov::plist::buildHandle(*searchOptions);
    return fromEntry(built->get(OVSearchOptionsEntryKey));
}

std::vector<std::string> OVMediaGroupSearch::foldedWords(std::string_view text) {
    std::string folded;
    fold(text, folded);
    std::vector<std::string> words;
    for (std::size_t at = 0; at < folded.size();) {
        const std::size_t end = std::min(folded.find(kWordStart, at + 1), folded.size());
        words.push_back(folded.substr(at + 1, end - at - 1));
        at = end;
    }
    return words;
}

namespace {

// What a result is ordered by: a number (integers, reals and dates), a folded text, or
// nothing; numbers come before texts, nothing last.
struct SortValue {
    int rank = 2;
    double number = 0;
    std::string text;

    static SortValue of(const OVMediaObject& object, const std::string& key) {
        SortValue v;
        const ov::plist::Value value = object.sourceProperties().value().get(key);
        if (value.is(ov::plist::Type::Boolean)) return v;
        if (auto n = value.asNumber()) {
            v.rank = 0;
            v.number = *n;
        } else if (auto d = value.asDate()) {
            v.rank = 0;
            v.number = d->secondsSince1970;
        } else if (auto t = value.asString()) {
            v.rank = 1;
            fold(*t, v.text);
        }
        return v;
    }
    friend bool operator<(const SortValue& a, const SortValue& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.rank == 0) return a.number < b.number;
        return a.text < b.text;
    }
};

}  // namespace

std::vector<OVMediaObjectPtr> OVMediaGroupSearch::search(const OVMediaGroup& group, const OVSearchOptions& options,
                                                         std::string_view query) {
    std::shared_ptr<const OVGroupSearchKeys> keys = group.searchKeys();
    if (!keys || keys->fields() != options.fields) {
        // Made outside the group's lock: a second search meanwhile makes its own.
        keys = std::make_shared<const OVGroupSearchKeys>(objectsSearched(group), options.fields);
        group.setSearchKeys(keys);
    }
    std::vector<std::string> needles;
    for (std::string& word : foldedWords(query)) needles.push_back(kWordStart + std::move(word));
    const std::vector<std::size_t> hits = keys->match(std::move(needles));

    std::vector<OVMediaObjectPtr> results;
    results.reserve(hits.size());
    for (std::size_t i : hits) results.push_back(keys->objects()[i]);
    if (options.sort) {
        std::vector<std::pair<SortValue, std::size_t>> order;
        order.reserve(results.size());
        for (std::size_t i = 0; i < results.size(); ++i)
            order.emplace_back(SortValue::of(*results[i], *options.sort), i);
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<OVMediaObjectPtr> sorted;
        sorted.reserve(results.size());
        for (const auto& [value, i] : order) sorted.push_back(std::move(results[i]));
        results = std::move(sorted);
    }
    return results;
}
