// The named data streams of a file or folder (NTFS keeps any number beside the main one: the zone
// and address that a download came from in "Zone.Identifier", whole files that programs hide). They
// go free with the file, unwritten, unless they are overwritten too.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ShredderSupport {

// The names of the named data streams of the file or folder at the path, each with its leading colon
// (":Zone.Identifier"); none for a file that has none. nullopt where the system cannot list them.
using TStreamLister = std::function<std::optional<std::vector<std::wstring>>(const std::wstring& path)>;

// The system's own listing (the file system's stream information).
std::optional<std::vector<std::wstring>> SystemNamedStreams(const std::wstring& path);

// Whether the drive of the path says that its files can have named streams.
bool DriveHasNamedStreams(const std::wstring& path);

// Whether a stream's name, as a lister gives it, names a stream of the file and nothing else: a colon,
// then a name that Windows can hold as a name, without a further colon.
bool IsStreamName(const std::wstring& name);

}  // namespace ShredderSupport
