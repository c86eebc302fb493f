//===- ServedArtwork.cpp - ovbrowse serve's pictures, made off the main thread ---*- C++ -*-===//
#include "app/ovbrowse/serve/ServedArtwork.h"

#include <sys/stat.h>

#include "host/OVMediaArtworkProvider.h"
#include "platform/image/Image.h"
#include "platform/image/ImageDecoding.h"

namespace ov::app::browse {
namespace {

// "ID size dev:inode:bytes:seconds.nanoseconds"; none when the track names no file.
std::optional<std::string> cacheKey(const OVMediaObject& track, std::uint32_t size) {
    // The size asked for is part of the key, so one track at 128 and at 512 pixels has two
    // entries. Without an ID, a path or a file that stat() can read there is no key: make() still
    // tries for a picture but does not keep it.
    std::optional<std::string_view> id = track.ID();
    std::optional<std::string> path = track.aliasResolvedPath();
    struct stat st {};
    if (!id || !path || ::stat(path->c_str(), &st) != 0) return std::nullopt;
    return std::string(*id) + " " + std::to_string(size) + " " + std::to_string(st.st_dev) + ":" +
           std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) +
           "." + std::to_string(st.st_mtim.tv_nsec);
}

ServeAnswer pngAnswer(std::string png) {
    ServeAnswer a;
    a.body = std::move(png);
    a.contentType = "image/png";
    return a;
}

}  // namespace

ServedArtwork::ServedArtwork(OVMediaArtworkProvider& provider) : _provider(provider) {
    // The threads start using the lock, the queue and the cache at once. That works because
    // _workers is declared last in the class, so the other members are already built.
    for (std::size_t i = 0; i < kArtworkWorkers; ++i) _workers.emplace_back([this] { run(); });
}

ServedArtwork::~ServedArtwork() { stop(); }

void ServedArtwork::request(OVMediaObjectPtr track, std::uint32_t size, std::function<void(ServeAnswer)> done) {
    {
        std::lock_guard guard(_lock);
        if (!_stopping && _jobs.size() < kMostWaiting) {
            _jobs.push_back(Job{std::move(track), size, std::move(done)});
            _changed.notify_one();
            return;
        }
    }
    // Reached only when the job was not queued, so done has not been moved from. It is called
    // after the lock is released, so that it may call request() again without a deadlock.
    done(errorAnswer(503, "too many pictures are being made; ask again"));
}

void ServedArtwork::stop() {
    std::deque<Job> left;
    {
        std::lock_guard guard(_lock);
        _stopping = true;
        // The waiting jobs are taken out under the lock but answered after the joins, on the
        // thread that called stop(). A job a worker has already begun is finished and answered by
        // that worker first. A second call finds no jobs and no joinable threads, so the
        // destructor may follow an earlier stop().
        left.swap(_jobs);
    }
    _changed.notify_all();
    for (std::thread& worker : _workers)
        if (worker.joinable()) worker.join();
    for (Job& job : left) job.done(errorAnswer(503, "the server is stopping"));
}

void ServedArtwork::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock guard(_lock);
            _changed.wait(guard, [&] { return _stopping || !_jobs.empty(); });
            // Stopping comes before the queue: a worker that wakes to both takes no further job.
            if (_stopping) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // The lock is released by now. make() takes it for itself, and std::mutex cannot be locked
        // twice by one thread.
        ServeAnswer answer = make(job);
        job.done(std::move(answer));
    }
}

ServeAnswer ServedArtwork::make(const Job& job) {
    // The key is taken before the picture is read. If the file is rewritten in between, the result
    // is kept under the old identity, which later requests no longer ask for.
    const std::optional<std::string> key = cacheKey(*job.track, job.size);
    if (key) {
        std::lock_guard guard(_lock);
        if (auto it = _cache.find(*key); it != _cache.end()) {
            // splice() moves the entry to the front without copying it, and the iterator held in
            // _cache stays valid.
            _recent.splice(_recent.begin(), _recent, it->second);
            return pngAnswer(*it->second->png);
        }
    }
    // The slow part runs without the lock, so both workers can be in the provider at the same
    // time, even for the same picture. The second to finish finds the key present below and does
    // not add it again.
    const OVImagePtr image = _provider.albumArtworkForTrack(*job.track);
    if (!image || !image->bitmap()) return errorAnswer(404, "the track has no picture");
    std::optional<std::string> png = ov::platform::encodePNG(*ov::platform::scaledToFit(image->bitmap(), job.size));
    if (!png) return errorAnswer(500, "cannot encode the picture");
    // A picture above 8 MB, a quarter of the 32 MB limit, is answered but not kept, as it would
    // push out too many others.
    if (key && png->size() <= kCacheBytes / 4) {
        std::lock_guard guard(_lock);
        if (!_cache.contains(*key)) {
            _recent.push_front(Cached{*key, std::make_shared<const std::string>(*png)});
            _cache.emplace(*key, _recent.begin());
            _cachedBytes += png->size();
            // The least recently used entries go from the back. The new one is at the front and
            // within the limit by itself, so the loop ends before reaching it. The map entry is
            // erased first, because its key is read from the list entry that pop_back() destroys.
            while (_cachedBytes > kCacheBytes) {
                _cachedBytes -= _recent.back().png->size();
                _cache.erase(_recent.back().key);
                _recent.pop_back();
            }
        }
    }
    return pngAnswer(std::move(*png));
}

}  // namespace ov::app::browse
