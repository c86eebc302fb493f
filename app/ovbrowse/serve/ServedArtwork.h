//===- ServedArtwork.h - ovbrowse serve's pictures, made off the main thread ---*- C++ -*-===//
//
// Decoding a large cover and scaling it takes a fraction of a second: a few worker
// threads do it, so that the main thread only finds the track. Scaled pictures are kept,
// up to kCacheBytes in all, by track, size and the identity of the track's file (device,
// inode, size and modification time), so a file rewritten in place is read again.
// Requests beyond kMostWaiting get 503 rather than a growing queue.
//
// Owns: the workers, the queue, the cache. Threads: request() from any thread; the
// callback runs on a worker.
//===----------------------------------------------------------------------------===//
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/ovbrowse/serve/ServedLibrary.h"

class OVMediaArtworkProvider;

namespace ov::app::browse {

inline constexpr std::size_t kArtworkWorkers = 2;
inline constexpr std::size_t kMostWaiting = 64;
inline constexpr std::size_t kCacheBytes = 32 * 1024 * 1024;

class ServedArtwork {
public:
    /// provider: the manager's artwork interface, alive as long as this object.
    explicit ServedArtwork(OVMediaArtworkProvider& provider);
    ~ServedArtwork();
    ServedArtwork(const ServedArtwork&) = delete;
    ServedArtwork& operator=(const ServedArtwork&) = delete;

    /// The track's picture as PNG, scaled down to fit size pixels a side, given to done on
    /// a worker; at once (on the caller's thread) with 503 when too many wait.
    void request(OVMediaObjectPtr track, std::uint32_t size, std::function<void(ServeAnswer)> done);
    /// Ends the workers; what still waits is answered 503.
    void stop();

private:
    struct Job {
        OVMediaObjectPtr track;
        std::uint32_t size;
        std::function<void(ServeAnswer)> done;
    };
    struct Cached {
        std::string key;
        std::shared_ptr<const std::string> png;
    };

    void run();
    ServeAnswer make(const Job& job);

    OVMediaArtworkProvider& _provider;
    std::mutex _lock;  // guards what follows
    std::condition_variable _changed;
    std::deque<Job> _jobs;
    bool _stopping = false;
    std::list<Cached> _recent;  // most recently used first
    std::unordered_map<std::string, std::list<Cached>::iterator> _cache;
    std::size_t _cachedBytes = 0;
    std::vector<std::thread> _workers;
};

}  // namespace ov::app::browse
