/*
 * Receives shell drags through a COM object and hands the dropped paths to the owning component.
 * OLE calls the inner TDropTarget, which checks for a file list, asks the owner's EffectFor which
 * effect to offer, and on a drop passes the paths to Dropped, which runs the handler. The two
 * objects have separate lifetimes: the inner one is reference counted and may outlast its owner,
 * so it checks FOwner before use.
 */
#include "gui/DropTarget.h"

#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include "gui/Controls.h"
#include "gui/Forms.h"

class TDropFileTarget::TDropTarget final : public IDropTarget {
public:
  explicit TDropTarget(TDropFileTarget* owner) : FOwner(owner) {}

  // Called when the owner dies while OLE may still hold a reference; from then on each drag is
  // answered with DROPEFFECT_NONE.
  void Detach() { FOwner = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
      *object = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&FRefs); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG refs = InterlockedDecrement(&FRefs);
    if (refs == 0) delete this;
    return refs;
  }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    // DragOver gets no data object, so the answer is kept here for the whole drag.
    FAcceptable = HasFiles(data);
    return DragOver(0, {}, effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    *effect = FAcceptable && FOwner ? FOwner->EffectFor(*effect) : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    FAcceptable = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    // On entry the effect holds what the source allows, so it must be read before the choice
    // overwrites it.
    const DWORD chosen = FOwner && HasFiles(data) ? FOwner->EffectFor(*effect) : DROPEFFECT_NONE;
    *effect = chosen;
    FAcceptable = false;
    if (chosen == DROPEFFECT_NONE) return S_OK;
    std::vector<std::wstring> files = ReadFiles(data);
    try {
      FOwner->Dropped(std::move(files));
    } catch (...) {
      Application().HandleException();  // an exception may not cross into OLE
    }
    return S_OK;
  }

private:
  static FORMATETC HDropFormat() { return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

  static bool HasFiles(IDataObject* data) {
    FORMATETC format = HDropFormat();
    return data && data->QueryGetData(&format) == S_OK;
  }

  static std::vector<std::wstring> ReadFiles(IDataObject* data) {
    std::vector<std::wstring> files;
    FORMATETC format = HDropFormat();
    STGMEDIUM medium{};
    if (data->GetData(&format, &medium) != S_OK) return files;
    if (auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      files.reserve(count);
      for (UINT i = 0; i < count; ++i) {
        // The length comes without the terminator, but the copy writes one: a path of 8 characters
        // gets a buffer of 9 and is then cut back to 8.
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        files.push_back(std::move(name));
      }
      GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    return files;
  }

  // Starts at one for the creator, whose reference the owner's destructor gives up.
  LONG FRefs = 1;
  TDropFileTarget* FOwner;
  bool FAcceptable = false;
};

TDropFileTarget::TDropFileTarget(TComponent* owner) : TComponent(owner), FTarget(new TDropTarget(this)) {}

TDropFileTarget::~TDropFileTarget() {
  // Revoking comes first so that OLE lets go of its reference; Detach must precede Release, which
  // may delete the object.
  Unregister();
  FTarget->Detach();
  FTarget->Release();
}

bool TDropFileTarget::Register(TControl* target) {
  Unregister();
  HWND wnd = target ? target->Handle() : nullptr;
  // Fails unless the thread has called OleInitialize. The old registration is already gone by
  // then, so a failure leaves none.
  if (!wnd || FAILED(RegisterDragDrop(wnd, FTarget))) return false;
  FRegisteredWnd = wnd;
  return true;
}

void TDropFileTarget::Unregister() {
  if (FRegisteredWnd) RevokeDragDrop(static_cast<HWND>(FRegisteredWnd));
  FRegisteredWnd = nullptr;
}

unsigned long TDropFileTarget::EffectFor(unsigned long allowed) const {
  // Copy goes before link and link before move: with copy and move both enabled and allowed, the
  // result is copy.
  if ((FDragTypes & dtCopy) && (allowed & DROPEFFECT_COPY)) return DROPEFFECT_COPY;
  if ((FDragTypes & dtLink) && (allowed & DROPEFFECT_LINK)) return DROPEFFECT_LINK;
  if ((FDragTypes & dtMove) && (allowed & DROPEFFECT_MOVE)) return DROPEFFECT_MOVE;
  return DROPEFFECT_NONE;
}

void TDropFileTarget::Dropped(std::vector<std::wstring> files) {
  FFiles = std::move(files);
  if (FOnDrop) FOnDrop();
  FFiles.clear();
}
