// Accepts files and folders dragged from the shell onto a control (OLE drag and drop).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Component.h"

class TControl;
struct IDropTarget;

enum TDragType : unsigned { dtCopy = 1, dtMove = 2, dtLink = 4 };

class TDropFileTarget : public TComponent {
public:
  explicit TDropFileTarget(TComponent* owner);
  ~TDropFileTarget() override;

  // Makes the control's window a drop target; a second call moves the registration.
  bool Register(TControl* target);
  void Unregister();

  unsigned DragTypes() const { return FDragTypes; }
  void SetDragTypes(unsigned types) { FDragTypes = types; }
  bool OptimizedMove() const { return FOptimizedMove; }
  void SetOptimizedMove(bool value) { FOptimizedMove = value; }
  void SetOnDrop(std::function<void()> handler) { FOnDrop = std::move(handler); }

  // Full paths of what was dropped, in order; valid during OnDrop.
  const std::vector<std::wstring>& Files() const { return FFiles; }

private:
  class TDropTarget;
  friend class TDropTarget;
  // The effect that the current drag gets, from what the source allows and the drag types.
  unsigned long EffectFor(unsigned long allowed) const;
  void Dropped(std::vector<std::wstring> files);

  TDropTarget* FTarget = nullptr;  // the COM object; we hold one reference
  void* FRegisteredWnd = nullptr;
  unsigned FDragTypes = dtCopy;
  bool FOptimizedMove = false;
  std::vector<std::wstring> FFiles;
  std::function<void()> FOnDrop;
};
