//===- Pasteboard.cpp - named pasteboards: declared types, owners, data per type ---*- C++ -*-===//
#include "platform/services/Pasteboard.h"

#include <map>

#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistWriter.h"

namespace ov::platform {

// Keeps a pasteboard's content as a list of entries, one per type, each with an owner and perhaps
// data. Declaring or adding types makes entries without data; setData fills an entry and fails
// where there is none, so types have to come first. Property lists take the same path as bytes,
// written as XML going in and parsed again coming out. The lookup helper takes no lock itself and
// relies on its caller holding it.
std::shared_ptr<Pasteboard> Pasteboard::pasteboardWithName(std::string_view name) {
    // Made on first use rather than at start-up: no static constructors in a library that
    // others load.
    static std::mutex lock;
    // The map holds a reference of its own, so a named pasteboard keeps its content when callers
    // let go of theirs.
    static std::map<std::string, std::shared_ptr<Pasteboard>, std::less<>> named;
    std::lock_guard guard(lock);
    auto it = named.find(name);
    if (it == named.end()) it = named.emplace(std::string(name), std::make_shared<Pasteboard>(std::string(name))).first;
    return it->second;
}

std::int64_t Pasteboard::changeCount() const {
    std::lock_guard guard(_lock);
    return _changeCount;
}

// The result points into _entries: use it only under the same lock, and before an entry is added
// or cleared.
Pasteboard::Entry* Pasteboard::find(std::string_view type) {
    for (Entry& e : _entries)
        if (e.type == type) return &e;
    return nullptr;
}

const Pasteboard::Entry* Pasteboard::find(std::string_view type) const {
    return const_cast<Pasteboard*>(this)->find(type);
}

std::int64_t Pasteboard::declareTypes(const std::vector<std::string>& types, const void* owner) {
    std::lock_guard guard(_lock);
    _entries.clear();
    // The lookup also sees entries made earlier in this loop: "a", "b", "a" leaves two, a then b.
    for (const std::string& type : types)
        if (!find(type)) _entries.push_back(Entry{type, owner, std::nullopt});
    return ++_changeCount;
}

std::int64_t Pasteboard::addTypes(const std::vector<std::string>& types, const void* owner) {
    std::lock_guard guard(_lock);
    // A type already present keeps its old owner and its data.
    for (const std::string& type : types)
        if (!find(type)) _entries.push_back(Entry{type, owner, std::nullopt});
    return _changeCount;
}

std::vector<std::string> Pasteboard::types() const {
    std::lock_guard guard(_lock);
    std::vector<std::string> out;
    out.reserve(_entries.size());
    for (const Entry& e : _entries) out.push_back(e.type);
    return out;
}

const void* Pasteboard::ownerForType(std::string_view type) const {
    std::lock_guard guard(_lock);
    const Entry* e = find(type);
    return e ? e->owner : nullptr;
}

bool Pasteboard::setData(std::string bytes, std::string_view type) {
    std::lock_guard guard(_lock);
    Entry* e = find(type);
    if (!e) return false;
    e->data = std::move(bytes);
    return true;
}

bool Pasteboard::setPropertyList(ov::plist::Value value, std::string_view type) {
    // Written outside the lock: a library of many tracks takes a while to write.
    return setData(ov::plist::writeXml(value), type);
}

std::optional<std::string> Pasteboard::dataForType(std::string_view type) const {
    std::lock_guard guard(_lock);
    const Entry* e = find(type);
    if (!e) return std::nullopt;
    return e->data;
}

ov::plist::Handle Pasteboard::propertyListForType(std::string_view type) const {
    std::optional<std::string> bytes = dataForType(type);
    if (!bytes) return {};
    ov::plist::ReadResult result = ov::plist::readBuffer(std::move(*bytes));
    if (!result) return {};
    return result.root().retain();
}

}  // namespace ov::platform
