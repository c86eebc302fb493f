# The path watcher's sources: the shared watcher and its inotify implementation.
target_sources(ovhost PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OVPathWatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OVInotifyPathWatcher.cpp
)
