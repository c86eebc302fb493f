//===- OVMelvanoMediaManager.h - base of managers of a music player's library ---*- C++ -*-===//
//
// Besides the icons, the base writes the pasteboard content every host understands: for
// media objects the URIs of their files (text/uri-list) and their names, one a line
// (text/plain;charset=utf-8), each object and each file once, in the order first met;
// for groups the same of their objects. A manager adds its own flavor after calling these.
//
// Owns: nothing beyond OVMediaManager. Threads: as OVMediaManager; the writers run on
// the host's thread that handles the copy or drag.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string_view>
#include <vector>

#include "host/OVHostExport.h"
#include "host/OVMediaManager.h"
#include "platform/services/Pasteboard.h"

inline constexpr std::string_view OVPasteboardURIListType = "text/uri-list";
inline constexpr std::string_view OVPasteboardTextType = "text/plain;charset=utf-8";

class OV_HOST_EXPORT OVMelvanoMediaManager : public OVMediaManager {
public:
    /// The base has no icons of its own: none for every kind.
    [[nodiscard]] virtual OVImagePtr iconForMediaGroupTypeIdentifier(OVGroupType typeIdentifier);

    /// For a non-empty list, declares new content of the types it has data for, with this
    /// manager as owner, and writes them; true when it declared any type. An empty list
    /// leaves the pasteboard alone and gives false.
    virtual bool writeMediaObjects(const std::vector<OVMediaObjectPtr>& objects, ov::platform::Pasteboard& pasteboard);
    /// writeMediaObjects of the groups' objects, in group order.
    virtual bool writeMediaGroups(const std::vector<OVMediaGroupPtr>& groups, ov::platform::Pasteboard& pasteboard);
};
