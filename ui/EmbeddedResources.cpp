#include "ui/EmbeddedResources.h"

#include "BinaryData.h"

const EmbeddedResourceMap& resourcesByFileName()
{
    static const EmbeddedResourceMap map = []
    {
        EmbeddedResourceMap m;

        // A file name listed twice keeps the later resource.
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
            m[BinaryData::originalFilenames[i]] = EmbeddedResource { data, size };
        }

        return m;
    }();

    return map;
}

EmbeddedResource resourceForFileName (const EmbeddedResourceMap& map, std::string fileName)
{
    const auto found = map.find (fileName);
    return found != map.end() ? found->second : EmbeddedResource {};
}

bool hasResourceForFileName (const EmbeddedResourceMap& map, std::string fileName)
{
    return map.find (fileName) != map.end();
}

namespace
{
// Builds the map while the module loads, before any processor or editor exists.
[[maybe_unused]] const bool resourceMapBuiltAtLoad = (resourcesByFileName(), true);
} // namespace
