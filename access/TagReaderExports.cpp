//===- TagReaderExports.cpp - the tag reader module's one exported function ---*- C++ -*-===//
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "access/TagReader.h"

// No exception may cross into the loader, which knows only this C signature.
extern "C" __attribute__((visibility("default"))) int OVAccessTagsCopyPicture(int fd, char** outBytes,
                                                                             std::size_t* outSize) noexcept {
    if (!outBytes || !outSize) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    try {
        const std::optional<std::string> picture = ov::access::pictureInTags(fd);
        if (!picture) return -1;
        char* block = static_cast<char*>(std::malloc(picture->size()));
        if (!block) return -1;
        std::memcpy(block, picture->data(), picture->size());
        *outBytes = block;
        *outSize = picture->size();
        return 0;
    } catch (...) {
        return -1;
    }
}
