// The size of a device for the item overwrite: the partition record where there is one, the
// volume's length where there is none (GPT), and nothing written where neither answers. No device
// answers either request under Wine, so the answers are given here, and the "device" is a file
// reached through a name that contains "\\.\" (which the system folds back to the plain path).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "engine/FileIo.h"
#include "engine/Shredder.h"
#include "support/TestSupport.h"

using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

namespace {

struct TDeviceSizeCase {
  const char* What;
  std::optional<int64_t> PartitionLength;
  std::optional<int64_t> Length;
  TShredResult Result;
  size_t Overwritten;  // leading bytes that become 0x00
};

void PrintTo(const TDeviceSizeCase& c, std::ostream* os) { *os << c.What; }

class DeviceSizeTest : public ::testing::TestWithParam<TDeviceSizeCase> {};

TEST_P(DeviceSizeTest, DecidesHowMuchOfTheDeviceIsWritten) {
  const TDeviceSizeCase& c = GetParam();
  ScratchDir dir;
  const std::vector<uint8_t> before(5 * 4096, 0xA5);
  WriteFileBytes(dir / L"volume.img", before);
  const std::wstring device = dir.Path() + L"\\\\.\\volume.img";
  ASSERT_TRUE(IsDevice(device));
  ASSERT_NE(GetFileAttributesW(device.c_str()), INVALID_FILE_ATTRIBUTES) << "the name does not reach the file";

  wchar_t letterAsked = 0;
  TFileIo seams;
  seams.PartitionLength = [&](wchar_t letter, int64_t& length) {
    letterAsked = letter;
    if (c.PartitionLength) length = *c.PartitionLength;
    return c.PartitionLength.has_value();
  };
  seams.DeviceLength = [&](HANDLE opened, int64_t& length) {
    // Asked on the item's own handle, which holds the device without sharing.
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(opened, &size) && size.QuadPart == 5 * 4096);
    EXPECT_EQ(CreateFileW(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SHARING_VIOLATION});
    if (c.Length) length = *c.Length;
    return c.Length.has_value();
  };

  TShredder shredder;
  shredder.SetFileIo(seams);
  shredder.SetIntMethod(smZeros);
  EXPECT_EQ(shredder.DestroyDevice(device, false, true), c.Result == srSuccess);
  EXPECT_EQ(shredder.LastIntShredResult(), c.Result);
  EXPECT_EQ(letterAsked, device[4]);

  std::vector<uint8_t> expected = before;
  std::fill_n(expected.begin(), c.Overwritten, 0x00);
  EXPECT_EQ(ReadFileBytes(dir / L"volume.img"), expected);
  if (c.Result == srError) {
    EXPECT_FALSE(shredder.FailureReason().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    , DeviceSizeTest,
    ::testing::Values(TDeviceSizeCase{"MBR: the partition record", 2 * 4096, 4 * 4096, srSuccess, 2 * 4096},
                      TDeviceSizeCase{"GPT: no partition record, the volume length", std::nullopt, 3 * 4096,
                                      srSuccess, 3 * 4096},
                      TDeviceSizeCase{"neither answers", std::nullopt, std::nullopt, srError, 0}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
