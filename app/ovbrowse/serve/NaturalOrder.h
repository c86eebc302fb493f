//===- NaturalOrder.h - the order people expect of names in a library ---*- C++ -*-===//
//
// Names compare as the Unicode collation algorithm's root order at its first level (ICU):
// without regard to case or diacritics ("Émile" with "emile"), with digits read as
// numbers ("Track 2" before "Track 10"), and without a leading article "The " ("The
// Beatles" among the B's). Each text is turned once into a key whose bytes compare as
// the texts do, so that a long list is sorted by plain byte comparisons.
//
// Owns: its collator. Threads: one object per thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ov::app::browse {

class NaturalOrder {
public:
    NaturalOrder();
    ~NaturalOrder();
    NaturalOrder(const NaturalOrder&) = delete;
    NaturalOrder& operator=(const NaturalOrder&) = delete;

    /// The text's key: keys compare (as bytes) in the texts' natural order; equal keys
    /// for texts that differ only in what the order ignores.
    [[nodiscard]] std::string key(std::string_view utf8);

    /// The text without a leading "The " (in any case), when more follows it.
    [[nodiscard]] static std::string_view withoutArticle(std::string_view utf8) noexcept;

private:
    struct Collation;
    std::unique_ptr<Collation> _collation;
};

}  // namespace ov::app::browse
