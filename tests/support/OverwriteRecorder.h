// What the overwrite tests watch: the events of an overwrite, and the windows of this thread.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Shredder.h"

namespace testing_support {

inline constexpr int64_t Cluster = 4096;  // S: under Wine


// Records the events of an overwrite. Host data is the pass number in every byte, so what a file
// holds afterwards tells which pass wrote each block.
struct Recorder {
  struct Pass {
    std::wstring item;
    int32_t number, total;
  };
  std::vector<Pass> passes;
  std::vector<uint32_t> dataRequests;  // bytesRequired of each request
  int blocksInPass = 0;
  // When set, asked at every cancellation check; true cancels.
  std::function<bool()> cancelWhen;
  std::function<void()> onPassStart;

  void Attach(TShredder& shredder, bool hostData) {
    shredder.SetOnStartingFileOverwritePass([this](TShredder*, const std::wstring& item, int32_t pass, int32_t total) {
      passes.push_back({item, pass, total});
      blocksInPass = 0;
      if (onPassStart) onPassStart();
    });
    if (hostData)
      shredder.SetOnOverwriteDataReq([this](TShredder*, int32_t pass, uint32_t bytesRequired, bool&, TShredBlock& block) {
        dataRequests.push_back(bytesRequired);
        ++blocksInPass;
        std::fill(block.begin(), block.end(), static_cast<uint8_t>(pass));
      });
    shredder.SetOnCheckForUserCancel([this](TShredder*, bool& cancel) {
      if (cancelWhen && cancelWhen()) cancel = true;
    });
  }
  int32_t CurrentPass() const { return passes.empty() ? 0 : passes.back().number; }
};

struct WindowSearch {
  std::wstring text;
  std::vector<HWND> found;
};

inline std::wstring CaptionOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

inline BOOL CALLBACK CollectCaptioned(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<WindowSearch*>(param);
  if (CaptionOf(window).rfind(search.text, 0) == 0) search.found.push_back(window);
  return TRUE;
}

// The top-level windows of this thread whose caption begins with the text.
inline std::vector<HWND> WindowsCaptioned(const std::wstring& prefix) {
  WindowSearch search{prefix, {}};
  EnumThreadWindows(GetCurrentThreadId(), CollectCaptioned, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The child of a window whose text is exactly the given one.
inline HWND ChildWithText(HWND window, const std::wstring& text) {
  WindowSearch search{text, {}};
  EnumChildWindows(window, CollectCaptioned, reinterpret_cast<LPARAM>(&search));
  for (HWND child : search.found)
    if (CaptionOf(child) == text) return child;
  return nullptr;
}

}  // namespace testing_support
