//===- TestLibrary.cpp - a library bundle for the loader tests ---*- C++ -*-===//
extern "C" __attribute__((visibility("default"))) int OVTestLibraryAnswer() { return 42; }
