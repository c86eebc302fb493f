# the path watcher's sources
