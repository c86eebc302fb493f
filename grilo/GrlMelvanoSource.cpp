//===- GrlMelvanoSource.cpp - the player's library as a Grilo source ---*- C++ -*-===//
#include "grilo/GrlMelvanoSource.h"

#include <gio/gio.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "grilo/GrlMelvanoArtwork.h"
#include "grilo/GrlMelvanoMedia.h"
#include "host/OVMediaArtworkProvider.h"
#include "host/OVMediaGroupSearch.h"
#include "host/OVMediaManagerDescription.h"
#include "host/OVMediaManagerExchange.h"
#include "host/OVPluginHosting.h"
#include "host/glib/OVGLibRunLoopSource.h"
#include "platform/system/Files.h"

using namespace grlmelvano;

namespace {

// While operations wait for the first load, this often the source looks whether it
// ended without a tree (a tree announces itself).
constexpr guint kFirstLoadCheckMs = 50;

// The index of one published tree, made on first need and dropped with the tree.
struct TreeIndex {
    // Tells which tree the index belongs to: currentTree compares it with the manager's root, and
    // everything below is valid for that root only.
    OVMediaGroupPtr root;
    // The first of the description's movie playlists, or null when it has none.
    OVMediaGroupPtr movieRoot;
    bool groupsMade = false;
    std::unordered_map<std::string, OVMediaGroupPtr> groups;  // by media ID
    bool objectsMade = false;
    std::unordered_map<std::string_view, OVMediaObjectPtr> objects;  // by track ID (views kept alive by the objects)
    // When several objects name the same file, the first one indexed is kept.
    std::unordered_map<std::string, OVMediaObjectPtr> byPath;         // by the path the URL names
    // The last search, so that its later pages are not searched again.
    std::string searchQuery;
    // Empty means that nothing was searched yet; an empty list is a search without hits, and is
    // reused like any other. It is set together with searchQuery, so the two always match.
    std::optional<std::vector<OVMediaObjectPtr>> searchResults;
};

// Everything the source keeps beyond its GObject part. Members are destroyed in reverse order, so
// the tree and the run loop go before the manager they came with.
struct SourceState {
    OVMediaManagerPtr manager;
    // This pointer and the next two are borrowed from the manager and never deleted here. The
    // description and the exchange are tested for null before use.
    OVMediaManagerDescription* description = nullptr;
    OVMediaManagerExchange* exchange = nullptr;
    OVMediaArtworkProvider* artwork = nullptr;
    std::string privateFolder;
    // Only held here, so that it lives as long as the source.
    std::unique_ptr<OVGLibRunLoopSource> runLoop;
    std::uint64_t observerToken = 0;
    // True between Grilo's notify_change_start and notify_change_stop; treeChanged stays silent
    // otherwise.
    bool notifying = false;
    TreeIndex tree;
    std::vector<std::function<void()>> waiting;  // operations asked before the first load ended
    guint firstLoadCheck = 0;
    bool firstLoadDone = false;  // firstLoadHasEnded ran: auto reload is on
    unsigned treesPublished = 0;
    // Operation IDs that cancel has marked and no operation has yet taken out.
    std::unordered_set<guint> cancelled;
};

}  // namespace

// The parent must stay the first member, since GObject code casts between the two pointers. The
// state is a pointer because GObject allocates the instance as plain memory and runs no C++
// constructors; the init function creates it and finalize deletes it.
struct GrlMelvanoSource {
    GrlSource parent;
    SourceState* state;
};

struct GrlMelvanoSourceClass {
    GrlSourceClass parent_class;
};

// Defines the type function and grl_melvano_source_parent_class, and expects the class_init and
// init functions further down under exactly these names.
G_DEFINE_TYPE(GrlMelvanoSource, grl_melvano_source, GRL_TYPE_SOURCE)

namespace {

SourceState& stateOf(GrlSource* source) { return *reinterpret_cast<GrlMelvanoSource*>(source)->state; }

// The root is asked first because a published tree is enough to answer from; hasLoadEnded covers a
// load that ended without one.
bool firstLoadEnded(const SourceState& s) { return s.manager->rootMediaGroup() || s.manager->hasLoadEnded(); }

// The tree now published, indexed afresh when it changed.
TreeIndex& currentTree(SourceState& s) {
    OVMediaGroupPtr root = s.manager->rootMediaGroup();
    if (root != s.tree.root) {
        // Replacing the whole index also drops the cached search and both "made" flags, so nothing
        // of the old tree can answer for the new one. References into the index do not survive
        // this.
        s.tree = TreeIndex{};
        s.tree.root = std::move(root);
        if (s.tree.root && s.description && !s.description->moviePlaylists().empty())
            s.tree.movieRoot = s.description->moviePlaylists().front();
    }
    return s.tree;
}

// A group without an ID is known by its name behind a "#": "g:12" for ID 12, "g:#Jazz" for a group
// that has only the name Jazz. browse and indexGroups must build IDs through this same function,
// or a container handed out could not be found again.
std::string groupMediaID(std::string_view prefix, const OVMediaGroup& group) {
    return std::string(prefix) + (group.ID() ? *group.ID() : "#" + group.name().value_or(""));
}

void indexGroups(TreeIndex& tree) {
    if (tree.groupsMade) return;
    tree.groupsMade = true;
    // Depth first, each group once (a group may stand in a folder and at the root).
    std::function<void(const OVMediaGroupPtr&, std::string_view)> walk = [&](const OVMediaGroupPtr& group,
                                                                             std::string_view prefix) {
        // Descending only after a successful insert is what visits a repeated group once; it also
        // ends the walk should a group contain itself.
        for (const OVMediaGroupPtr& child : group->childGroups())
            if (tree.groups.emplace(groupMediaID(prefix, *child), child).second) walk(child, prefix);
    };
    if (tree.root) walk(tree.root, kGroupPrefix);
    // The second prefix keeps movie groups apart from library groups with the same ID: "m:5" and
    // "g:5" are two entries.
    if (tree.movieRoot) walk(tree.movieRoot, kMovieGroupPrefix);
}

void indexObjects(SourceState& s, TreeIndex& tree) {
    if (tree.objectsMade) return;
    tree.objectsMade = true;
    // The manager's objects come first, and emplace keeps the first entry, so on a shared ID or
    // path they win over those gathered from the movie tree.
    std::vector<OVMediaObjectPtr> all = s.manager->mediaObjects();
    if (tree.movieRoot) {
        std::vector<OVMediaGroupPtr> stack{tree.movieRoot};
        while (!stack.empty()) {
            // The pointer is moved out before pop_back, since pushing the children may reallocate
            // the stack while the group is still in use.
            OVMediaGroupPtr group = std::move(stack.back());
            stack.pop_back();
            all.insert(all.end(), group->mediaObjects().begin(), group->mediaObjects().end());
            stack.insert(stack.end(), group->childGroups().begin(), group->childGroups().end());
        }
    }
    for (const OVMediaObjectPtr& object : all) {
        if (std::optional<std::string_view> id = object->ID()) tree.objects.emplace(*id, object);
        if (std::optional<std::string_view> url = object->URLText()) {
            // Gives null for a URL that is not a file URI; such an object can be found by ID but
            // not by path.
            gchar* path = g_filename_from_uri(std::string(*url).c_str(), nullptr, nullptr);
            if (path) tree.byPath.emplace(path, object);
            g_free(path);
        }
    }
}

// No ID means the root, as Grilo browses a source from a null container. The result is null for an
// unknown ID, for "movies" without a movie tree, and for the root when no tree is published.
OVMediaGroupPtr groupForMediaID(TreeIndex& tree, const char* id) {
    if (!id) return tree.root;
    if (std::string_view(id) == kMovieRootID) return tree.movieRoot;
    indexGroups(tree);
    auto found = tree.groups.find(id);
    return found == tree.groups.end() ? nullptr : found->second;
}

// Strips the prefix, so "t:42" is looked up as "42". Any other form gives null before an index is
// made, which lets resolve go on to try the ID as a group.
OVMediaObjectPtr objectForMediaID(SourceState& s, TreeIndex& tree, const char* id) {
    if (!id || !g_str_has_prefix(id, kTrackPrefix.data())) return nullptr;
    indexObjects(s, tree);
    auto found = tree.objects.find(std::string_view(id).substr(kTrackPrefix.size()));
    return found == tree.objects.end() ? nullptr : found->second;
}

// Picks the most telling reason first: the load's own failure, then a library path that is missing
// or gave no tree, then no path at all. The caller owns the error.
GError* noTreeError(const SourceState& s, gint code) {
    std::string why = "no library is loaded";
    if (s.description) {
        if (std::optional<std::string> failure = s.description->loadFailure()) why = *failure;
        else if (std::optional<std::string> path = s.description->dBasePath(); path && !path->empty())
            why = ov::platform::fileExists(*path) ? "no tree was published from " + *path
                                                  : "the library cannot be found: " + *path;
        else why = "no library is named in the preferences";
    }
    return g_error_new(GRL_CORE_ERROR, code, "%s: %s", kSourceName, why.c_str());
}

GError* cancelledError() { return g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled"); }

// Taking the ID out as it is tested means that a cancellation is acted on once.
bool takeCancelled(SourceState& s, guint id) { return s.cancelled.erase(id) > 0; }

// Once the first load has ended (with its tree, or without one): the library is followed
// from now on, as ovbrowse watch follows it after its first load, and what waited runs.
void firstLoadHasEnded(SourceState& s) {
    // Removing the timer also drops the reference it holds on the source. treeChanged has a
    // reference of its own while it calls this, so the state stays valid.
    if (s.firstLoadCheck) g_source_remove(s.firstLoadCheck);
    s.firstLoadCheck = 0;
    // Both treeChanged and the periodic look can arrive here for the same load; only the first to
    // come does the work below.
    if (s.firstLoadDone) return;
    s.firstLoadDone = true;
    s.manager->setAutoReloadEnabled(true);
    std::vector<std::function<void()>> ready;
    // The list is emptied before anything runs. An operation's callback may start another
    // operation, and with firstLoadDone already set that one goes to an idle callback instead of
    // this list.
    ready.swap(s.waiting);
    for (auto& fn : ready) fn();
}

gboolean lookAtTheFirstLoad(gpointer data) {
    SourceState& state = stateOf(static_cast<GrlSource*>(data));
    if (!firstLoadEnded(state)) return G_SOURCE_CONTINUE;
    // Cleared first, or firstLoadHasEnded would remove the very source that is now running, and
    // returning G_SOURCE_REMOVE would end it a second time.
    state.firstLoadCheck = 0;  // this source ends by returning G_SOURCE_REMOVE
    firstLoadHasEnded(state);
    return G_SOURCE_REMOVE;
}

// Runs op in an idle callback once the first load has ended. A tree's announcement runs
// what waits at once; a load that ends without one is seen by a periodic look, which runs
// from the source's start until then.
void whenReady(GrlSource* source, std::function<void()> op) {
    SourceState& s = stateOf(source);
    auto idle = [](gpointer data) -> gboolean {
        auto* fn = static_cast<std::function<void()>*>(data);
        (*fn)();
        return G_SOURCE_REMOVE;
    };
    // GLib calls this when the idle source is destroyed, whether or not it ran, so the function
    // object is freed in either case.
    auto drop = [](gpointer data) { delete static_cast<std::function<void()>*>(data); };
    // Answers wait for auto reload to be on, so that a change made after an answer is seen.
    if (s.firstLoadDone) {
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, idle, new std::function<void()>(std::move(op)), drop);
        return;
    }
    s.waiting.push_back(std::move(op));
}

// A page [skip, skip + count) of a list of n.
struct Page {
    std::size_t first = 0;
    std::size_t end = 0;
};

// Both ends are clamped to the list, and a negative count means all the rest. With 10 items, skip
// 8 and count 5 give [8, 10); skip 20 gives the empty page [10, 10).
Page pageOf(GrlOperationOptions* options, std::size_t n) {
    const std::size_t skip = static_cast<std::size_t>(std::max(0, static_cast<int>(grl_operation_options_get_skip(options))));
    const gint count = grl_operation_options_get_count(options);
    Page page;
    page.first = std::min(skip, n);
    page.end = count < 0 ? n : std::min(n, page.first + static_cast<std::size_t>(count));
    return page;
}

bool wantsThumbnail(const GList* keys) {
    return g_list_find(const_cast<GList*>(keys), GRLKEYID_TO_POINTER(GRL_METADATA_KEY_THUMBNAIL)) != nullptr;
}

GrlMedia* objectMedia(const SourceState& s, const OVMediaObject& object, const GList* keys) {
    GrlMedia* media = mediaForObject(object, keys);
    if (wantsThumbnail(keys)) fillThumbnail(media, object, s.artwork);
    return media;
}

// --- browse and search: operations that answer with a list ---------------------------

// What browse and search share: where the answer goes.
struct ResultOperation {
    GrlSource* source;
    guint id;
    GrlSourceResultCb callback;
    gpointer userData;
    GrlOperationOptions* options;

    /// Ends the operation without an item; takes error.
    void end(GError* error = nullptr) const {
        // A remaining count of 0 tells Grilo that the operation is over, so this must be the last
        // call for the ID.
        callback(source, id, nullptr, 0, userData, error);
        if (error) g_error_free(error);
    }

    /// Sends the page [skip, skip + count) of n items, item(i) making the i-th, and stops
    /// early when the application cancels from inside its callback.
    template <class Item>
    void sendPage(SourceState& s, std::size_t n, Item item) const {
        const Page page = pageOf(options, n);
        // Grilo still needs one closing call when the page is empty.
        if (page.first == page.end) return end();
        for (std::size_t i = page.first; i < page.end; ++i) {
            // The last argument but two counts what is still to come: for the page [8, 10) item 8
            // is sent with 1 and item 9 with 0, which closes the operation. Items are made one at
            // a time, so those after a cancellation are never built.
            callback(source, id, item(i), static_cast<guint>(page.end - i - 1), userData, nullptr);
            if (takeCancelled(s, id)) {
                // After the last item the closing 0 has already been sent, and a second one would
                // end the operation twice.
                if (i + 1 < page.end) end();
                return;
            }
        }
    }
};

// Runs answer(operation, state, tree) once the first load ended, unless cancelled
// meanwhile or no tree is published (failed with failure then).
template <class Answer>
void answerWithList(ResultOperation op, GrlCoreError failure, Answer answer) {
    whenReady(op.source, [op, failure, answer] {
        SourceState& s = stateOf(op.source);
        // Tested before the tree, so a cancelled operation reports the cancellation even when
        // there is no library either.
        if (takeCancelled(s, op.id)) return op.end(cancelledError());
        TreeIndex& tree = currentTree(s);
        if (!tree.root) return op.end(noTreeError(s, failure));
        answer(op, s, tree);
    });
}

void browse(GrlSource* source, GrlSourceBrowseSpec* bs) {
    const ResultOperation op{source, bs->operation_id, bs->callback, bs->user_data, bs->options};
    // bs is captured as a pointer and its container and keys are read only when this runs, so the
    // spec must stay valid until the closing callback; nothing reads it after that.
    answerWithList(op, GRL_CORE_ERROR_BROWSE_FAILED, [bs](const ResultOperation& op, SourceState& s, TreeIndex& tree) {
        const char* containerID = bs->container ? grl_media_get_id(bs->container) : nullptr;
        OVMediaGroupPtr group = groupForMediaID(tree, containerID);
        if (!group)
            return op.end(g_error_new(GRL_CORE_ERROR, GRL_CORE_ERROR_BROWSE_FAILED, "%s: no container %s", kSourceName,
                                      containerID ? containerID : "(root)"));
        // Children of the movie tree have to be named with the movie prefix, because indexGroups
        // files them under it.
        const bool inMovies =
            group == tree.movieRoot || (containerID && g_str_has_prefix(containerID, kMovieGroupPrefix.data()));
        const std::string_view prefix = inMovies ? kMovieGroupPrefix : kGroupPrefix;
        const auto& groups = group->childGroups();
        const auto& objects = group->mediaObjects();
        // The movie tree stands at the root, after the root's own groups.
        const std::size_t extra = group == tree.root && tree.movieRoot ? 1 : 0;
        // One index runs over three stretches: groups, the movie root if it is shown, then
        // objects. With 3 groups, the movie root and 5 objects, 0 to 2 are groups, 3 is the movie
        // root, and 4 is object 4 - 3 - 1 = 0.
        op.sendPage(s, groups.size() + extra + objects.size(), [&](std::size_t i) {
            if (i < groups.size()) return containerForGroup(*groups[i], groupMediaID(prefix, *groups[i]), bs->keys);
            if (i < groups.size() + extra) return containerForGroup(*tree.movieRoot, std::string(kMovieRootID), bs->keys);
            return objectMedia(s, *objects[i - groups.size() - extra], bs->keys);
        });
    });
}

void search(GrlSource* source, GrlSourceSearchSpec* ss) {
    const ResultOperation op{source, ss->operation_id, ss->callback, ss->user_data, ss->options};
    answerWithList(op, GRL_CORE_ERROR_SEARCH_FAILED, [ss](const ResultOperation& op, SourceState& s, TreeIndex& tree) {
        const std::string query = ss->text ? ss->text : "";
        // Asking for "miles" with skip 0 and then with skip 50 searches once. Another text
        // replaces the kept results, and a new tree drops them. A null text counts as the empty
        // query.
        if (!tree.searchResults || tree.searchQuery != query) {
            const std::optional<OVSearchOptions> options = OVSearchOptions::fromSearchOptions(
                s.exchange ? s.exchange->searchOptions(tree.root.get()) : std::nullopt);
            if (!options)
                return op.end(g_error_new(GRL_CORE_ERROR, GRL_CORE_ERROR_SEARCH_FAILED,
                                          "%s: the plug-in gives no search options", kSourceName));
            tree.searchResults = OVMediaGroupSearch::search(*tree.root, *options, query);
            tree.searchQuery = query;
        }
        const std::vector<OVMediaObjectPtr>& results = *tree.searchResults;
        op.sendPage(s, results.size(), [&](std::size_t i) { return objectMedia(s, *results[i], ss->keys); });
    });
}

// --- resolve, media_from_uri ------------------------------------------------------------

void resolve(GrlSource* source, GrlSourceResolveSpec* rs) {
    whenReady(source, [source, rs] {
        SourceState& s = stateOf(source);
        if (takeCancelled(s, rs->operation_id)) {
            GError* error = cancelledError();
            // The media goes back to the caller even when cancelled, unchanged.
            rs->callback(source, rs->operation_id, rs->media, rs->user_data, error);
            g_error_free(error);
            return;
        }
        TreeIndex& tree = currentTree(s);
        const char* id = grl_media_get_id(rs->media);
        // Tracks are tried before groups. A media without an ID is no track and falls through to
        // the root container.
        if (OVMediaObjectPtr object = objectForMediaID(s, tree, id)) {
            fillObjectKeys(rs->media, *object, rs->keys);
            if (wantsThumbnail(rs->keys)) fillThumbnail(rs->media, *object, s.artwork);
        } else if (OVMediaGroupPtr group = tree.root ? groupForMediaID(tree, id) : nullptr) {
            // The values are made in a temporary container and copied over, because
            // containerForGroup always creates its own media. The extra child matches the movie
            // root that browse adds.
            GrlMedia* filled = containerForGroup(*group, id ? id : "", rs->keys,
                                                 group == tree.root && tree.movieRoot ? 1 : 0);
            if (const char* title = grl_media_get_title(filled)) grl_media_set_title(rs->media, title);
            const gint children = grl_media_get_childcount(filled);
            // A negative count means that the key was not asked for, and the media then keeps its
            // own.
            if (children >= 0) grl_media_set_childcount(rs->media, children);
            g_object_unref(filled);
        }
        // An unknown media keeps what it had: resolve adds, it does not fail.
        rs->callback(source, rs->operation_id, rs->media, rs->user_data, nullptr);
    });
}

// Media without an ID or from another source cannot be looked up here; the ID is then reported as
// the missing key when the caller gave a list for it.
gboolean mayResolve(GrlSource* source, GrlMedia* media, GrlKeyID key, GList** missing) {
    const char* id = grl_media_get_id(media);
    const char* from = grl_media_get_source(media);
    if (!id || !from || std::string_view(from) != kSourceID) {
        if (missing) *missing = g_list_prepend(*missing, GRLKEYID_TO_POINTER(GRL_METADATA_KEY_ID));
        return FALSE;
    }
    const GList* keys = grl_source_supported_keys(source);
    return g_list_find(const_cast<GList*>(keys), GRLKEYID_TO_POINTER(key)) != nullptr ||
           key == GRL_METADATA_KEY_THUMBNAIL;
}

// The answer is due at once, so this does not wait as mediaFromURI does: until a tree is published
// it is FALSE. The first call on a tree pays for indexing its objects.
gboolean testMediaFromURI(GrlSource* source, const gchar* uri) {
    if (!uri || !g_str_has_prefix(uri, "file://")) return FALSE;
    SourceState& s = stateOf(source);
    TreeIndex& tree = currentTree(s);
    if (!tree.root) return FALSE;
    gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
    if (!path) return FALSE;
    indexObjects(s, tree);
    const bool held = tree.byPath.count(path) > 0;
    g_free(path);
    return held;
}

void mediaFromURI(GrlSource* source, GrlSourceMediaFromUriSpec* mfs) {
    whenReady(source, [source, mfs] {
        SourceState& s = stateOf(source);
        if (takeCancelled(s, mfs->operation_id)) {
            GError* error = cancelledError();
            mfs->callback(source, mfs->operation_id, nullptr, mfs->user_data, error);
            g_error_free(error);
            return;
        }
        TreeIndex& tree = currentTree(s);
        // Compared as a decoded path, the same form byPath is keyed by, so differences in URI
        // escaping do not matter.
        gchar* path = mfs->uri ? g_filename_from_uri(mfs->uri, nullptr, nullptr) : nullptr;
        GrlMedia* media = nullptr;
        if (path && tree.root) {
            indexObjects(s, tree);
            auto found = tree.byPath.find(path);
            if (found != tree.byPath.end()) media = objectMedia(s, *found->second, mfs->keys);
        }
        g_free(path);
        GError* error = media ? nullptr
                              : g_error_new(GRL_CORE_ERROR, GRL_CORE_ERROR_MEDIA_FROM_URI_FAILED,
                                            "%s: the library holds no file %s", kSourceName, mfs->uri ? mfs->uri : "");
        mfs->callback(source, mfs->operation_id, media, mfs->user_data, error);
        if (error) g_error_free(error);
    });
}

// --- the rest of the class --------------------------------------------------------------

void cancel(GrlSource* source, guint operationID) { stateOf(source).cancelled.insert(operationID); }

gboolean notifyChangeStart(GrlSource* source, GError**) {
    stateOf(source).notifying = true;
    return TRUE;
}

gboolean notifyChangeStop(GrlSource* source, GError**) {
    stateOf(source).notifying = false;
    return TRUE;
}

// Built on the first call and kept for the life of the process, as the list stays ours and callers
// must not free it. A key filled in fillObjectKeys has to be listed here as well, or mayResolve
// refuses it.
const GList* supportedKeys(GrlSource*) {
    static GList* keys = grl_metadata_key_list_new(
        GRL_METADATA_KEY_ID, GRL_METADATA_KEY_TITLE, GRL_METADATA_KEY_ARTIST, GRL_METADATA_KEY_ALBUM,
        GRL_METADATA_KEY_ALBUM_ARTIST, GRL_METADATA_KEY_GENRE, GRL_METADATA_KEY_COMPOSER, GRL_METADATA_KEY_TRACK_NUMBER,
        GRL_METADATA_KEY_ALBUM_DISC_NUMBER, GRL_METADATA_KEY_DURATION, GRL_METADATA_KEY_PUBLICATION_DATE,
        GRL_METADATA_KEY_URL, GRL_METADATA_KEY_MIME, GRL_METADATA_KEY_SIZE, GRL_METADATA_KEY_MODIFICATION_DATE,
        GRL_METADATA_KEY_RATING, GRL_METADATA_KEY_PLAY_COUNT, GRL_METADATA_KEY_LAST_PLAYED,
        GRL_METADATA_KEY_CHILDCOUNT, GRL_METADATA_KEY_THUMBNAIL, GRL_METADATA_KEY_INVALID);
    return keys;
}

const GList* slowKeys(GrlSource*) {
    static GList* keys = grl_metadata_key_list_new(GRL_METADATA_KEY_THUMBNAIL, GRL_METADATA_KEY_INVALID);
    return keys;
}

// Each flag here has its function set in the class's init function; keep the two in step.
GrlSupportedOps supportedOperations(GrlSource*) {
    return static_cast<GrlSupportedOps>(GRL_OP_BROWSE | GRL_OP_SEARCH | GRL_OP_RESOLVE | GRL_OP_MEDIA_FROM_URI |
                                        GRL_OP_NOTIFY_CHANGE);
}

// The manager announces a new tree on the thread that made it; the source hears of it in
// the main context, through a weak reference (the source may be gone by then).
gboolean treeChanged(gpointer data) {
    auto* weak = static_cast<GWeakRef*>(data);
    // A strong reference or null. It keeps the source alive through the calls below and is given
    // back at the end.
    if (GObject* object = static_cast<GObject*>(g_weak_ref_get(weak))) {
        GrlSource* source = GRL_SOURCE(object);
        SourceState& s = stateOf(source);
        // One call per tree published: the first is the first load's.
        if (s.treesPublished++ == 0)
            firstLoadHasEnded(s);
        else if (s.notifying)
            grl_source_notify_change(source, nullptr, GRL_CONTENT_CHANGED, TRUE);
        g_object_unref(object);
    }
    return G_SOURCE_REMOVE;
}

void freeWeakRef(gpointer data) {
    auto* weak = static_cast<GWeakRef*>(data);
    g_weak_ref_clear(weak);
    delete weak;
}

// The first-load timer needs no removal here: it holds a reference, so this cannot run while it is
// pending.
void finalize(GObject* object) {
    auto* self = reinterpret_cast<GrlMelvanoSource*>(object);
    if (self->state) {
        SourceState& s = *self->state;
        // The observer goes first, before the state and the manager in it are torn down.
        if (s.manager) s.manager->removeObserver(s.observerToken);
        OVPluginHosting::removePrivateFolder(s.privateFolder);
        delete self->state;
        self->state = nullptr;
    }
    // The parent's finalize must run last, as it releases the GObject part of the instance.
    G_OBJECT_CLASS(grl_melvano_source_parent_class)->finalize(object);
}

}  // namespace

static void grl_melvano_source_class_init(GrlMelvanoSourceClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = finalize;
    GrlSourceClass* source = GRL_SOURCE_CLASS(klass);
    source->supported_operations = supportedOperations;
    source->supported_keys = supportedKeys;
    source->slow_keys = slowKeys;
    source->browse = browse;
    source->search = search;
    source->resolve = resolve;
    source->may_resolve = mayResolve;
    source->test_media_from_uri = testMediaFromURI;
    source->media_from_uri = mediaFromURI;
    source->cancel = cancel;
    source->notify_change_start = notifyChangeStart;
    source->notify_change_stop = notifyChangeStop;
}

static void grl_melvano_source_init(GrlMelvanoSource* self) { self->state = new SourceState(); }

namespace grlmelvano {

GrlMelvanoSource* newSource(OVMediaManagerPtr manager, std::string privateFolder,
                            std::unique_ptr<OVGLibRunLoopSource> runLoop) {
    // Stays null when the bundle or its picture is not found; the source then has no icon.
    GIcon* icon = nullptr;
    if (std::shared_ptr<ov::platform::Bundle> bundle = manager->pluginBundle())
        if (std::optional<std::string> path = bundle->pathForResource("MBMelvanoAppIcon", "png")) {
            GFile* file = g_file_new_for_path(path->c_str());
            icon = g_file_icon_new(file);
            g_object_unref(file);
        }
    auto* self = static_cast<GrlMelvanoSource*>(g_object_new(
        GRL_MELVANO_SOURCE_TYPE, "source-id", kSourceID, "source-name", kSourceName, "source-desc",
        "The Melvano player's library: its playlists, movies and tracks", "supported-media",
        GRL_SUPPORTED_MEDIA_AUDIO | GRL_SUPPORTED_MEDIA_VIDEO, "source-icon", icon, nullptr));
    // The property holds its own reference, so ours is released.
    if (icon) g_object_unref(icon);
    SourceState& s = *self->state;
    s.manager = std::move(manager);
    // Read through s.manager, since the argument was moved from on the line before.
    s.description = s.manager->description();
    s.exchange = s.manager->exchange();
    s.artwork = s.manager->artwork();
    s.privateFolder = std::move(privateFolder);
    s.runLoop = std::move(runLoop);
    auto* weak = new GWeakRef;
    g_weak_ref_init(weak, self);
    // The observer's copies share this one weak reference, and it is cleared and freed with the
    // last of them. A strong one would keep the source from ever being finalized, as finalize is
    // what removes the observer.
    std::shared_ptr<GWeakRef> shared(weak, freeWeakRef);
    s.observerToken = s.manager->addObserver([shared](std::string_view key, ov::platform::ChangePhase phase) {
        if (key != OVRootMediaGroupKey || phase != ov::platform::ChangePhase::Did) return;
        // Each announcement carries its own weak reference, freed with its idle source, so a
        // pending one does not depend on the observer still being there.
        auto* copy = new GWeakRef;
        GObject* object = static_cast<GObject*>(g_weak_ref_get(shared.get()));
        g_weak_ref_init(copy, object);
        if (object) g_object_unref(object);
        // Runs at a higher priority than the idle callbacks of whenReady, so a waiting tree change
        // is handled before a queued operation answers.
        g_idle_add_full(G_PRIORITY_DEFAULT, treeChanged, copy, freeWeakRef);
    });
    // The timer owns a reference to the source until the first load has ended. Operations in the
    // waiting list hold only a plain pointer to it, and this keeps that pointer valid for as long
    // as they wait.
    s.firstLoadCheck = g_timeout_add_full(G_PRIORITY_DEFAULT, kFirstLoadCheckMs, lookAtTheFirstLoad,
                                          g_object_ref(self), g_object_unref);
    return self;
}

}  // namespace grlmelvano
