/*
 * Refreshes the watched layout file's stored write time from the filesystem.
 */
#include "engine/InstanceStorage.h"

#include <system_error>

void WatchedLayoutFile::refreshWriteTime()
{
    if (path.empty())
        return;

    // The error_code overload reports a failure here instead of throwing.
    std::error_code error;
    const auto time = std::filesystem::last_write_time (path, error);

    if (! error)
        lastWriteTime = time;
}
