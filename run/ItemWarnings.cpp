#include "run/ItemWarnings.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>

#include "base/Handles.h"
#include "base/VelGeneral.h"
#include "engine/Streams.h"
#include "util/ItemPath.h"

namespace {

#ifndef FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
constexpr DWORD FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS = 0x00400000;
#endif

// The attributes of a file that keep its old data out of an overwrite's reach, with their warnings.
struct TFileFact {
  DWORD Attributes;  // any of them
  TItemWarning Warning;
};
const TFileFact FileFacts[] = {
    {FILE_ATTRIBUTE_COMPRESSED,
     {L"compressed", L"compressed: the file system may write the new data to other clusters and leave the old "
                     L"ones as they were"}},
    {FILE_ATTRIBUTE_SPARSE_FILE,
     {L"sparse", L"sparse: the file system may give the overwritten ranges new clusters and leave the old ones as "
                 L"they were"}},
    {FILE_ATTRIBUTE_ENCRYPTED,
     {L"encrypted", L"encrypted: the file system may write the new data to other clusters and leave the old "
                    L"encrypted data as it was"}},
    {FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS,
     {L"offline", L"offline or a cloud placeholder: its data may live elsewhere (a server, the cloud), out of "
                  L"reach"}},
};

const TItemWarning SolidState = {
    L"solid-state", L"on a solid-state drive: wear levelling may keep old copies out of reach; wipe the drive's free "
                    L"space (free-space) or use the drive's own secure erase"};
const TItemWarning StreamsUnlisted = {
    L"streams-unlisted",
    L"streams-unlisted: the named streams of this file could not be listed; any it has are not overwritten"};
const TItemWarning Network = {
    L"network", L"on a network drive: the server's own copies, snapshots and caches are out of reach; wipe the free "
                L"space on the server or use its own secure erase"};

void AddFileWarnings(uint32_t attributes, std::vector<TItemWarning>& warnings) {
  for (const TFileFact& fact : FileFacts)
    if ((attributes & fact.Attributes) && std::find(warnings.begin(), warnings.end(), fact.Warning) == warnings.end())
      warnings.push_back(fact.Warning);
}

void EachFileOf(const std::wstring& folder, const std::function<void(uint32_t)>& each) {
  VelForEachFound(folder + L"\\*", [&](const WIN32_FIND_DATAW& entry) {
    const DWORD attributes = entry.dwFileAttributes;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) each(attributes);
    else if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) EachFileOf(folder + L"\\" + entry.cFileName, each);
  });
}

bool IsNetworkDrive(const std::wstring& root) {
  return root.starts_with(L"\\\\") || GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
}

bool HasNoSeekPenalty(const std::wstring& root) {
  if (root.size() != 3 || root[1] != L':') return false;
  // Opened for no access at all: the question needs no rights on the volume.
  const TFileHandle volume(CreateFileW(VelDriveDevicePath(root[0]).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
  if (!volume) return false;
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceSeekPenaltyProperty;
  query.QueryType = PropertyStandardQuery;
  DEVICE_SEEK_PENALTY_DESCRIPTOR penalty{};
  DWORD returned = 0;
  return DeviceIoControl(volume.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &penalty, sizeof penalty,
                         &returned, nullptr) &&
         returned >= sizeof penalty && !penalty.IncursSeekPenalty;
}

bool StreamsCannotBeListed(const std::wstring& longForm) {
  return !ShredderSupport::SystemNamedStreams(longForm) && ShredderSupport::DriveHasNamedStreams(longForm);
}

}  // namespace

TFactSources SystemFacts() { return {EachFileOf, IsNetworkDrive, HasNoSeekPenalty, StreamsCannotBeListed}; }

TItemWarnings::TItemWarnings(TFactSources sources) : FSources(std::move(sources)) {}

std::vector<TItemWarning> TItemWarnings::Of(const std::wstring& longForm, uint32_t attributes) {
  std::vector<TItemWarning> warnings;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return warnings;  // a link goes as a link; its target stays
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    FSources.FolderFiles(longForm, [&](uint32_t file) { AddFileWarnings(file, warnings); });
  else
    AddFileWarnings(attributes, warnings);
  if (FSources.StreamsUnlisted && FSources.StreamsUnlisted(longForm)) warnings.push_back(StreamsUnlisted);
  const size_t rootLength = ItemRootLength(longForm);
  if (rootLength == 0) return warnings;
  const std::wstring root = ItemDisplayForm(longForm.substr(0, rootLength)) + L"\\";
  auto drive = FDrives.find(root);
  if (drive == FDrives.end()) {
    std::vector<TItemWarning> facts;
    if (FSources.Network(root)) facts.push_back(Network);
    else if (FSources.SolidState(root)) facts.push_back(SolidState);
    drive = FDrives.emplace(root, std::move(facts)).first;
  }
  warnings.insert(warnings.end(), drive->second.begin(), drive->second.end());
  return warnings;
}

std::wstring WarningsText(const std::vector<TItemWarning>& warnings) {
  std::wstring text;
  for (const TItemWarning& warning : warnings) text += (text.empty() ? L"" : L"; ") + warning.Text;
  return text;
}
