#pragma once

#include <string>
#include <unordered_map>

/**
    Lookup of the compiled-in resources (images, fonts, the default layout
    description) by the name of the file each was made from.

    BinaryData (generated at build time from resources/) names every resource after
    its file name with "." turned into "_" and "-" dropped, and offers lookup by that
    resource name. This adds the map from original file name to data, built once while
    the module loads and only read afterwards (message thread).
*/

/** A compiled-in block of bytes; the empty entry has null data and size 0. */
struct EmbeddedResource
{
    const char* data = nullptr; ///< read-only bytes that live as long as the module, followed by one zero byte
    int size = 0;               ///< size in bytes, not counting the trailing zero byte
};

using EmbeddedResourceMap = std::unordered_map<std::string, EmbeddedResource>;

/** The module's map from original file name (for example "layout.json") to its resource; built on first use. */
const EmbeddedResourceMap& resourcesByFileName();

/** The resource stored under exactly this file name (case-sensitive), or the empty entry. */
EmbeddedResource resourceForFileName (const EmbeddedResourceMap& map, std::string fileName);

/** Whether the map holds exactly this file name (case-sensitive). */
bool hasResourceForFileName (const EmbeddedResourceMap& map, std::string fileName);
