//===- Pasteboard.h - named pasteboards: declared types, owners, data per type ---*- C++ -*-===//
//
// A pasteboard holds one piece of copied content in several types at once. Declaring
// types starts new content (what was there goes, the change count rises); adding types
// extends the content in place. Data is stored per declared type, a property list as its
// XML text, so that what is read back was parsed by the strict reader like any outside
// input. The owner of a type is only recorded: data is supplied when it is declared.
//
// Owns: its content (bytes copied in). Threads: any; every operation copies under one
// short lock.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plist/PlistValue.h"
#include "platform/system/Export.h"

namespace ov::platform {

inline constexpr std::string_view GeneralPasteboard = "general";
inline constexpr std::string_view DragPasteboard = "drag";

class OV_PLATFORM_EXPORT Pasteboard {
public:
    /// The process's pasteboard of that name ("general", "drag", ...), made on first use.
    [[nodiscard]] static std::shared_ptr<Pasteboard> pasteboardWithName(std::string_view name);

    explicit Pasteboard(std::string name) : _name(std::move(name)) {}
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    [[nodiscard]] const std::string& name() const noexcept { return _name; }
    [[nodiscard]] std::int64_t changeCount() const;

    /// New content of exactly these types (repeats once), owned by owner; returns the new
    /// change count.
    std::int64_t declareTypes(const std::vector<std::string>& types, const void* owner);
    /// The types not declared yet are added after the others, owned by owner; the change
    /// count stays.
    std::int64_t addTypes(const std::vector<std::string>& types, const void* owner);
    /// Declared types, in order of declaration.
    [[nodiscard]] std::vector<std::string> types() const;
    [[nodiscard]] const void* ownerForType(std::string_view type) const;

    /// False when type is not declared.
    bool setData(std::string bytes, std::string_view type);
    /// The value as an XML property list; false when type is not declared.
    bool setPropertyList(ov::plist::Value value, std::string_view type);
    /// None when the type is not declared or holds no data.
    [[nodiscard]] std::optional<std::string> dataForType(std::string_view type) const;
    /// The data of type read as a property list (XML or binary); none when there is no
    /// data or it is not a property list.
    [[nodiscard]] ov::plist::Handle propertyListForType(std::string_view type) const;

private:
    struct Entry {
        std::string type;
        const void* owner = nullptr;
        std::optional<std::string> data;
    };
    Entry* find(std::string_view type);
    const Entry* find(std::string_view type) const;

    std::string _name;
    mutable std::mutex _lock;  // guards the fields below
    std::vector<Entry> _entries;
    std::int64_t _changeCount = 0;
};

using PasteboardPtr = std::shared_ptr<Pasteboard>;

}  // namespace ov::platform
