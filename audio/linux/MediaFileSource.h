// MediaFileSource: a file of the client's handed to the media decoder module
// as the callbacks it reads through (VelmoMediaSource, media/MediaApi.h): the
// client opens the file, the module reads and seeks it and opens nothing of
// its own. Only a regular file is opened (a FIFO or a device would hold the
// open or never end); the descriptor closes with the source, which outlives
// the decoder that reads it.
#pragma once

#include "MediaApi.h"

#include <memory>
#include <string>

namespace audio {

class MediaFileSource {
public:
    // Null with the reason ("cannot be read: is no regular file").
    static std::unique_ptr<MediaFileSource> open(const std::string& path, std::string* why);
    ~MediaFileSource();
    MediaFileSource(const MediaFileSource&) = delete;
    MediaFileSource& operator=(const MediaFileSource&) = delete;

    // Valid while this lives.
    const VelmoMediaSource* source() const { return &m_source; }

private:
    MediaFileSource() = default;

    int m_fd = -1;
    VelmoMediaSource m_source{};
};

} // namespace audio
