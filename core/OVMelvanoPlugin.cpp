//===- OVMelvanoPlugin.cpp - construction, teardown and the library's location ---*- C++ -*-===//
#include "core/OVMelvanoPlugin.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

#include "core/MelvanoAccessSlots.h"
#include "host/OVConstants.h"
#include "host/OVLibraryLocation.h"
#include "platform/desktop/ApplicationFramework.h"
#include "platform/desktop/ApplicationRegistry.h"
#include "platform/services/Preferences.h"
#include "platform/system/Files.h"
#include "platform/system/URL.h"

namespace {

constexpr std::string_view kThreadPriorityKey = "MediaBrowserThreadPriorityAudioGrabber";

/// Whether a decimal number that does not fit a double is too large (rather than too
/// close to zero): the power of ten of its first significant digit is positive.
bool overflows(std::string_view number) {
    std::size_t i = number[0] == '-' || number[0] == '+' ? 1 : 0;
    long digitsBeforePoint = 0;
    long zerosAfterPoint = 0;
    bool significant = false;
    for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
        if (number[i] != '0') significant = true;
        if (significant) ++digitsBeforePoint;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; !significant && i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
            if (number[i] != '0') significant = true;
            else ++zerosAfterPoint;
        }
        while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i;
    }
    long exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        const auto [end, error] =
            std::from_chars(number.data() + i + 1 + (number[i + 1] == '+'), number.data() + number.size(), exponent);
        (void)end;
        // An exponent beyond a long is far beyond any double either way.
        if (error == std::errc::result_out_of_range) exponent = number[i + 1] == '-' ? LONG_MIN / 2 : LONG_MAX / 2;
    }
    const long magnitude = digitsBeforePoint > 0 ? digitsBeforePoint - 1 : -(zerosAfterPoint + 1);
    return magnitude + exponent > 0;
}

/// Reads the leading part of text as a decimal number, C locale; 0.0 when none. A number
/// too large for a double is the infinity of its sign, one too close to zero is zero.
double leadingReal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < text.size() && text[i] == '+') {
        ++i;
        if (i < text.size() && text[i] == '-') return 0.0;  // from_chars would take "+-1"
    }
    double value = 0.0;
    const char* first = text.data() + i;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error == std::errc{}) return value;
    if (error != std::errc::result_out_of_range) return 0.0;
    const std::string_view number(first, static_cast<std::size_t>(end - first));
    const double sign = number[0] == '-' ? -1.0 : 1.0;
    return overflows(number) ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
}

}  // namespace

std::shared_ptr<OVMelvanoPlugin> OVMelvanoPlugin::create() {
    auto plugin = std::make_shared<OVMelvanoPlugin>(PrivateTag{});
    if (!plugin->_init()) return nullptr;
    plugin->init();
    return plugin;
}

OVMelvanoPlugin::OVMelvanoPlugin(PrivateTag) {}

void OVMelvanoPlugin::init() {
    {
        std::lock_guard guard(_fieldsLock);
        _dBasePath.reset();
    }
    // The first load reads the library file in full.
    setModificationDate(ov::platform::Timestamp::distantPast());

    _appIcon.reset();

    // Only a file URL names the library here; the other readers are more lenient.
    const OVLibraryEntry entry = OVReadLibraryEntry(ov::platform::PreferencesStore::standard());
    if (auto path = OVLibraryPathForEntry(entry, OVLibraryEntryRules::Construction)) setDBasePath(std::move(*path));

    _movieGroups.clear();
    bindArtworkLibrary();
    applyThreadPriorityPreference();
    _initialized = true;
}

void OVMelvanoPlugin::bindArtworkLibrary() {
    // Only a framework newer than 1000.x has the library; trunc keeps a NaN from
    // reaching an integer conversion.
    if (!(std::trunc(ov::platform::applicationFrameworkVersionNumber()) > 1000.0)) return;
    const std::string path = OVMelvanoAccessFrameworkPath();
    if (!ov::platform::fileExists(path)) return;
    ov::platform::Expected<std::shared_ptr<ov::platform::LoadedLibrary>> opened =
        ov::platform::LoadedLibrary::openFrameworkBundle(path);
    if (!opened) return;
    std::shared_ptr<ov::platform::LoadedLibrary> library = std::move(*opened);
    _artworkBundle = library;

    // A missing name leaves its slot empty; artwork counts as available all the same.
    MVAccessContextCreate = reinterpret_cast<MVAccessContextCreateFunction>(library->symbol("MVAccessContextCreate"));
    MVAccessContextRetain = reinterpret_cast<MVAccessContextRetainFunction>(library->symbol("MVAccessContextRetain"));
    MVAccessContextRelease =
        reinterpret_cast<MVAccessContextReleaseFunction>(library->symbol("MVAccessContextRelease"));
    MVAccessCopyArtwork = reinterpret_cast<MVAccessCopyArtworkFunction>(library->symbol("MVAccessCopyArtwork"));
    MVAccessCopyArtworkWithURL =
        reinterpret_cast<MVAccessCopyArtworkWithURLFunction>(library->symbol("MVAccessCopyArtworkWithURL"));
    _artworkBound = true;
}

void OVMelvanoPlugin::applyThreadPriorityPreference() {
    const ov::plist::Handle handle =
        ov::platform::PreferencesStore::standard().applicationValueForKey(kThreadPriorityKey);
    const ov::plist::Value value = handle.value();
    if (!value) return;
    double priority;
    if (const auto number = value.asNumber()) priority = *number;
    else if (const auto text = value.asString()) priority = leadingReal(*text);
    else return;  // a boolean, date, data or collection is no number at all
    if (priority >= 0.0 && priority <= 1.0) setLoadThreadPriority(priority);
}

OVMelvanoPlugin::~OVMelvanoPlugin() {
    // Our path watcher holds plain references: this observer must be forgotten before it
    // goes. A construction that failed registered nothing.
    if (_initialized) OVPathWatcher::sharedPathWatcher()->removeAllPaths(this);

    _appIcon.reset();

    lockLoadData();
    _movieGroups.clear();
    {
        std::lock_guard guard(_fieldsLock);
        _dBasePath.reset();
        _MelvanoAppVersionString.reset();
        _musicFolderPath.reset();
    }
    unlockLoadData();

    // A library stays loaded for the life of the process, so the slot's function is
    // still there after the handle goes.
    _artworkBundle.reset();
    if (_MelvanoAccessContext && MVAccessContextRelease) MVAccessContextRelease(_MelvanoAccessContext);
    _MelvanoAccessContext = nullptr;
}

std::optional<std::string> OVMelvanoPlugin::dBasePath() const {
    std::lock_guard guard(_fieldsLock);
    return _dBasePath;
}

void OVMelvanoPlugin::setDBasePath(std::optional<std::string> path) {
    {
        std::lock_guard guard(_fieldsLock);
        std::swap(_dBasePath, path);
    }
    // No comparison with the old path: setting any path marks the content stale.
    setNeedsReload(true);
}

bool OVMelvanoPlugin::canLoadData() {
    const std::optional<std::string> path = dBasePath();
    return path && !path->empty() && ov::platform::fileExists(*path);
}

bool OVMelvanoPlugin::appInstalled() const {
    return ov::platform::findApplication(OVMelvanoCreatorCode, std::nullopt, std::nullopt).has_value();
}

std::optional<std::string> OVMelvanoPlugin::MelvanoApplicationVersion() const {
    std::lock_guard guard(_fieldsLock);
    return _MelvanoAppVersionString;
}

bool OVMelvanoPlugin::loadedMelvanoArtworkFramework() const { return _artworkBound; }

std::optional<std::string> OVMelvanoPlugin::musicFolderPath() const {
    std::lock_guard guard(_fieldsLock);
    return _musicFolderPath;
}

std::optional<std::string> OVMelvanoPlugin::loadFailure() const {
    std::lock_guard guard(_fieldsLock);
    return _loadFailure;
}

void OVMelvanoPlugin::setLoadFailure(std::optional<std::string> reason) {
    std::lock_guard guard(_fieldsLock);
    std::swap(_loadFailure, reason);
}

void OVMelvanoPlugin::setMelvanoAppVersionString(std::optional<std::string> version) {
    std::lock_guard guard(_fieldsLock);
    std::swap(_MelvanoAppVersionString, version);
}

void OVMelvanoPlugin::setMusicFolderPath(std::optional<std::string> path) {
    std::lock_guard guard(_fieldsLock);
    std::swap(_musicFolderPath, path);
}

void OVMelvanoPlugin::syncToTavrosPlistDBasePath() {
    ov::platform::PreferencesStore& store = ov::platform::PreferencesStore::standard();
    store.synchronize();
    const OVLibraryEntry entry = OVReadLibraryEntry(store);
    const std::optional<std::string> old = dBasePath();

    // Unlike construction, a text that is not a file URL is taken as the path itself.
    std::optional<std::string> path = *OVLibraryPathForEntry(entry, OVLibraryEntryRules::FollowPreferences);
    if (path && path == old) return;

    const std::shared_ptr<OVPathWatcher> watcher = OVPathWatcher::sharedPathWatcher();
    watcher->removePath(old, this);
    setDBasePath(std::move(path));
    if (const std::optional<std::string> current = dBasePath()) watcher->watchPath(current, this);
    _loadDataIfNeeded();
}
