#pragma once

#include <atomic>
#include <filesystem>
#include <memory>

/**
    The record of a layout file dropped on the editor: which file it is and the
    last write time seen. Message thread only.

    The editor's record, declared here because the processor owns the InstanceStorage that keeps it.
*/
struct WatchedLayoutFile
{
    std::filesystem::path path;
    std::filesystem::file_time_type lastWriteTime {};

    /** Reads the file's last write time again (following links); keeps the old value when it cannot be read. */
    void refreshWriteTime();
};

/**
    Per-instance data shared by the processor and the editor's layout.

    Created by the processor and shared with each editor's Layout, so it outlives
    any editor. The two request flags cross threads: the editor's menu stores true
    on the message thread; the audio thread takes each with exchange(false) at the
    start of the next block. `watchedLayoutFile` is touched on the message thread only.
*/
struct InstanceStorage
{
    std::unique_ptr<WatchedLayoutFile> watchedLayoutFile;
    std::atomic<bool> resetRequested { false };
    std::atomic<bool> randomiseRequested { false };
};
