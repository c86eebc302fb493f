//===- OVMelvanoMediaManager.cpp - base of managers of a music player's library ---*- C++ -*-===//
#include "host/OVMelvanoMediaManager.h"

OVImagePtr OVMelvanoMediaManager::iconForMediaGroupTypeIdentifier(OVGroupType /*typeIdentifier*/) { return nullptr; }
