#include "app/WindowPlacement.h"

#include <windows.h>

#include <algorithm>

#include "app/Settings.h"

namespace {

// The position may be anywhere a monitor is, left of or above the primary one too: its values are
// the 32 bits of a signed number. No size was kept where the size reads 0.
constexpr DWORD AnyValue = 0xFFFFFFFF;
constexpr DWORD LargestSize = 0xFFFF;
constexpr TSetting LeftSetting{L"WindowLeft", 0, AnyValue};
constexpr TSetting TopSetting{L"WindowTop", 0, AnyValue};
constexpr TSetting WidthSetting{L"WindowWidth", 0, LargestSize};
constexpr TSetting HeightSetting{L"WindowHeight", 0, LargestSize};
constexpr TSetting MaximizedSetting{L"WindowMaximized", 0, 1};

// The bounds of the window when it is neither maximised nor minimised, in screen coordinates.
RECT NormalBounds(HWND wnd) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(wnd, &placement);
  RECT bounds = placement.rcNormalPosition;
  // Those are counted from the work area's corner, which a task bar at the left or top moves away from
  // the monitor's.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), &monitor);
  OffsetRect(&bounds, monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top);
  if (!IsZoomed(wnd) && !IsIconic(wnd)) GetWindowRect(wnd, &bounds);
  return bounds;
}

}  // namespace

void RestoreWindowPlacement(TForm& form) {
  const int width = static_cast<int>(ReadSetting(WidthSetting));
  const int height = static_cast<int>(ReadSetting(HeightSetting));
  if (width == 0 || height == 0) return;
  const int left = static_cast<int32_t>(ReadSetting(LeftSetting));
  const int top = static_cast<int32_t>(ReadSetting(TopSetting));
  // Never below the layout's size: the dots per inch may have grown since.
  const SIZE minimum = form.MinimumSize();
  const RECT bounds{left, top, left + std::max<int>(width, minimum.cx), top + std::max<int>(height, minimum.cy)};
  if (form.PlaceOnMonitor(bounds)) form.SetShowMaximized(ReadSetting(MaximizedSetting) != 0);
}

void SaveWindowPlacement(TForm& form) {
  const RECT bounds = NormalBounds(form.Handle());
  WriteSetting(LeftSetting, static_cast<DWORD>(bounds.left));
  WriteSetting(TopSetting, static_cast<DWORD>(bounds.top));
  WriteSetting(WidthSetting, static_cast<DWORD>(bounds.right - bounds.left));
  WriteSetting(HeightSetting, static_cast<DWORD>(bounds.bottom - bounds.top));
  WriteSetting(MaximizedSetting, IsZoomed(form.Handle()) ? 1 : 0);
}
