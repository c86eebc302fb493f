//===- TreeOutput.cpp - outline and JSON writers of the published trees ---*- C++ -*-===//
#include "app/ovbrowse/TreeOutput.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "host/OVConstants.h"
#include "platform/plist/PlistJson.h"

namespace ovbrowse {
namespace {

// JSON has no form for NaN or infinity, so both come out as null and the document still parses.
// For a finite value, to_chars without a precision gives the shortest text that reads back as the
// same double, whatever the locale: 0.1 stays "0.1" and 1920.0 becomes "1920".
void appendReal(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc{}) {
        out += "null";
        return;
    }
    out.append(buffer, end);
}

void appendInteger(std::string& out, std::intmax_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;  // 24 characters hold every 64-bit integer
    out.append(buffer, end);
}

void appendOptionalString(std::string& out, const std::optional<std::string>& text) {
    if (text) ov::plist::appendJsonString(out, *text);
    else out += "null";
}

void appendImageName(std::string& out, const OVImagePtr& image) {
    if (image) ov::plist::appendJsonString(out, image->name());
    else out += "null";
}

// A group with no type identifier shows as "?", so both writers have text to print.
std::string_view kindText(const OVMediaGroup& group) {
    OVGroupType kind = group.typeIdentifier();
    return kind ? kind->text : std::string_view("?");
}

// The attribute can hold a double or a property-list value; the latter goes through asNumber(),
// which may itself give none. Any other content gives none, which appendObject writes as null.
std::optional<double> numberAttribute(const OVMediaObject& object, std::string_view key) {
    OVAttributeValue value = object.attributeForKey(key);
    if (const double* number = std::get_if<double>(&value)) return *number;
    if (const ov::plist::Value* source = std::get_if<ov::plist::Value>(&value)) return source->asNumber();
    return std::nullopt;
}

// Only a ready-made size counts here. Unlike numberAttribute, a value still in property-list form
// gives none.
std::optional<ov::platform::OVSize> sizeAttribute(const OVMediaObject& object, std::string_view key) {
    OVAttributeValue value = object.attributeForKey(key);
    if (const auto* size = std::get_if<ov::platform::OVSize>(&value)) return *size;
    return std::nullopt;
}

// Every media object that the written groups list, each once by ID, in order of first
// appearance.
struct ObjectCollector {
    std::vector<const OVMediaObject*> objects;
    // Views, not copies: the ID texts must stay alive and unchanged for as long as the collector
    // is used.
    std::unordered_set<std::string_view> ids;

    void add(const OVMediaObject* object) {
        // An object without an ID gets no entry, since nothing could refer to it; its place in the
        // group's list shows null. This also lets appendTreeJson dereference the ID unchecked.
        if (!object || !object->ID()) return;
        // The first object with an ID wins. A later one with the same ID is dropped, and
        // references to it lead to the first.
        if (ids.insert(*object->ID()).second) objects.push_back(object);
    }
};

// Writes one tree as nested JSON with an explicit stack, so a deep tree cannot exhaust the call
// stack. Each writer has its own visited set, so a group that is in both trees is written in both,
// while the shared collector gathers the objects of the two.
class JsonTreeWriter {
public:
    JsonTreeWriter(std::string& out, ObjectCollector& collector) : _out(out), _collector(collector) {}

    void writeTree(const OVMediaGroup* top) {
        if (!top) {
            _out += "null";
            return;
        }
        // The top counts as visited before its children are looked at, so a cycle leading back to
        // it ends there.
        _visited.insert(top);
        open(*top);
        while (!_stack.empty()) {
            Frame& frame = _stack.back();
            const auto& children = frame.group->childGroups();
            if (frame.next < children.size()) {
                // The index moves on before the child is tested, so a skipped child is not met
                // again and the loop always advances.
                const OVMediaGroup* child = children[frame.next++].get();
                if (!child || !_visited.insert(child).second) continue;
                // Commas follow the children written, not those looked at: for [A, null, B], next
                // ends at 3 but written at 2, with one comma between A and B.
                if (frame.written++) _out += ',';
                open(*child);  // may grow _stack: frame is not used after this
            } else {
                // Closes the children array and the group object that open() left open.
                _out += "]}";
                _stack.pop_back();
            }
        }
    }

private:
    struct Frame {
        const OVMediaGroup* group;
        std::size_t next = 0;
        std::size_t written = 0;
    };

    // Writes a group up to the start of its children array and pushes its frame. The JSON stays
    // incomplete until writeTree pops that frame, so each open() needs its closing "]}".
    void open(const OVMediaGroup& group) {
        _out += "{\"kind\":";
        ov::plist::appendJsonString(_out, kindText(group));
        _out += ",\"name\":";
        appendOptionalString(_out, group.name());
        _out += ",\"id\":";
        appendOptionalString(_out, group.ID());
        _out += ",\"parentID\":";
        appendOptionalString(_out, group.parentID());
        _out += ",\"icon\":";
        appendImageName(_out, group.icon());
        _out += ",\"objects\":[";
        bool first = true;
        for (const OVMediaObjectPtr& object : group.mediaObjects()) {
            if (!first) _out += ',';
            first = false;
            // Groups list objects by ID alone; the full record is written once, in the "objects"
            // table. A null entry or an object without an ID keeps its place as null, so positions
            // match the group's own list.
            if (object && object->ID()) ov::plist::appendJsonString(_out, *object->ID());
            else _out += "null";
            _collector.add(object.get());
        }
        _out += "],\"children\":[";
        _stack.push_back(Frame{&group});
    }

    std::string& _out;
    ObjectCollector& _collector;
    std::unordered_set<const OVMediaGroup*> _visited;
    std::vector<Frame> _stack;
};

// Every key is written for each object, with null for a missing value, so a reader need not test
// whether a key is there. A resolution is a [width, height] pair, such as [1920,1080].
void appendObject(std::string& out, const OVMediaObject& object) {
    out += "{\"mediaType\":";
    appendInteger(out, object.mediaType());
    out += ",\"name\":";
    appendOptionalString(out, object.name());
    out += ",\"url\":";
    if (object.URL()) ov::plist::appendJsonString(out, object.URL()->absoluteString());
    else out += "null";
    out += ",\"duration\":";
    if (std::optional<double> duration = numberAttribute(object, OVMediaObjectDurationKey)) appendReal(out, *duration);
    else out += "null";
    out += ",\"resolution\":";
    if (std::optional<ov::platform::OVSize> size = sizeAttribute(object, OVMediaObjectResolutionKey)) {
        out += '[';
        appendReal(out, size->width);
        out += ',';
        appendReal(out, size->height);
        out += ']';
    } else {
        out += "null";
    }
    out += ",\"modified\":";
    if (object.modificationDate()) {
        out += '"';
        // The date text goes between the quotes without escaping, so it must hold no quote or
        // backslash.
        out += ov::plist::formatDate(ov::plist::Date{object.modificationDate()->secondsSince1970()});
        out += '"';
    } else {
        out += "null";
    }
    out += ",\"icon\":";
    appendImageName(out, object.icon());
    out += '}';
}

// Roughly what one group and one object take in the output, so that the string is
// reserved once for the common case.
constexpr std::size_t kBytesPerObject = 320;
constexpr std::size_t kBytesPerGroup = 200;

// Counts the distinct groups below and including top. It adds to objectRefs without resetting it,
// so that calls for several trees sum up; repeated and null entries count too.
std::size_t countGroups(const OVMediaGroup* top, std::size_t& objectRefs) {
    if (!top) return 0;
    std::unordered_set<const OVMediaGroup*> visited{top};
    std::vector<const OVMediaGroup*> pending{top};
    std::size_t groups = 0;
    while (!pending.empty()) {
        const OVMediaGroup* group = pending.back();
        pending.pop_back();
        ++groups;
        objectRefs += group->mediaObjects().size();
        for (const OVMediaGroupPtr& child : group->childGroups())
            if (child && visited.insert(child.get()).second) pending.push_back(child.get());
    }
    return groups;
}

// The outline, depth first with an explicit stack.
void appendOutlineTree(std::string& out, const OVMediaGroup* top, int depthLimit, bool withObjects) {
    if (!top) return;
    struct Entry {
        const OVMediaGroup* group;
        int depth;
    };
    std::unordered_set<const OVMediaGroup*> visited{top};
    std::vector<Entry> pending{{top, 0}};
    while (!pending.empty()) {
        Entry entry = pending.back();
        pending.pop_back();
        const OVMediaGroup& group = *entry.group;
        // Two spaces a level: a group at depth 3 is indented by 6 and its objects by 8.
        out.append(static_cast<std::size_t>(entry.depth) * 2, ' ');
        out += group.name() ? std::string_view(*group.name()) : std::string_view("(no name)");
        out += "  [";
        out += kindText(group);
        out += ", ";
        appendInteger(out, static_cast<std::intmax_t>(group.mediaObjects().size()));
        out += group.mediaObjects().size() == 1 ? " object]\n" : " objects]\n";
        if (withObjects) {
            for (const OVMediaObjectPtr& object : group.mediaObjects()) {
                if (!object) continue;
                out.append(static_cast<std::size_t>(entry.depth) * 2 + 2, ' ');
                out += "- ";
                out += object->name() ? std::string_view(*object->name()) : std::string_view("(no name)");
                if (object->ID()) {
                    out += "  (";
                    out += *object->ID();
                    out += ')';
                }
                out += '\n';
            }
        }
        // A negative limit means none. A group at the limit still prints its line and objects, but
        // not its children: 0 shows the top alone, 1 the top and its direct children.
        if (depthLimit >= 0 && entry.depth >= depthLimit) continue;
        // Groups are marked when pushed, not when printed, so a shared group goes under the parent
        // expanded first. If the top holds A and B, and A also holds B, B prints under the top;
        // JsonTreeWriter would put it under A.
        const auto& children = group.childGroups();
        // Pushed last to first, so that they come off the stack in their order.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it && visited.insert(it->get()).second) pending.push_back({it->get(), entry.depth + 1});
    }
}

}  // namespace

TreeView takeTreeView(OVMediaManager& manager, OVMediaManagerDescription& description) {
    TreeView view;
    view.root = manager.rootMediaGroup();
    const std::vector<OVMediaGroupPtr>& movies = description.moviePlaylists();
    // Only the first movie playlist is taken. Without one, view.movies keeps its initial value.
    if (!movies.empty()) view.movies = movies.front();
    view.versionString = description.MelvanoApplicationVersion();
    view.majorVersion = description.majorAppVersion();
    view.musicFolder = description.musicFolderPath();
    return view;
}

void appendTreeJson(std::string& out, const TreeView& view) {
    std::size_t objectRefs = 0;
    // This sizes a reservation, not a limit; the string can still grow. With 10 groups and 100
    // references it asks for 256 + 2000 + 1200 + 16000 = 19456 bytes beyond the present text.
    std::size_t groups = countGroups(view.root.get(), objectRefs) + countGroups(view.movies.get(), objectRefs);
    // Object references are mostly repeats; the distinct objects are at most as many.
    out.reserve(out.size() + 256 + groups * kBytesPerGroup + objectRefs * 12 + objectRefs * kBytesPerObject / 2);

    out += "{\"version\":{\"string\":";
    appendOptionalString(out, view.versionString);
    out += ",\"major\":";
    appendInteger(out, view.majorVersion);
    out += "},\"musicFolder\":";
    appendOptionalString(out, view.musicFolder);

    // One collector serves both trees, so an object listed in each is written once. The table must
    // come after them, because writing the trees is what fills it.
    ObjectCollector collector;
    out += ",\"root\":";
    JsonTreeWriter(out, collector).writeTree(view.root.get());
    out += ",\"movies\":";
    JsonTreeWriter(out, collector).writeTree(view.movies.get());
    out += ",\"objects\":{";
    bool first = true;
    for (const OVMediaObject* object : collector.objects) {
        if (!first) out += ',';
        first = false;
        ov::plist::appendJsonString(out, *object->ID());
        out += ':';
        appendObject(out, *object);
    }
    out += "}}";
}

// A missing root gives a line of its own and does not hold back the movies, which follow after a
// blank line. The depth limit applies to each tree separately.
void appendTreeOutline(std::string& out, const TreeView& view, int depth, bool withObjects) {
    if (!view.root) {
        out += "(no tree)\n";
    } else {
        appendOutlineTree(out, view.root.get(), depth, withObjects);
    }
    if (view.movies) {
        out += '\n';
        appendOutlineTree(out, view.movies.get(), depth, withObjects);
    }
}

}  // namespace ovbrowse
