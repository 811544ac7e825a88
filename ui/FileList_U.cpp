#include "ui/FileList_U.h"

#include "base/Handles.h"
#include "base/Text.h"
#include "base/VelGeneral.h"
#include "gui/FileDialogs.h"
#include "ui/VelDialogs.h"

namespace {

// The third field names the parent: lbFiles and reReport sit inside pnlPlaceholder, whose row
// precedes theirs. Their small sizes here don't last, since FormShow aligns both to the panel's
// client area.
const TFormLayout FileListLayout = {
    L"Report", 443, 357, bsSizeable, true,
    {
        {MakeControl<TLabel>, L"lblTitle", nullptr, 8, 4, 210, 13,
         L"This is a placeholder for the title of this report", -1, 0},
        {MakeControl<TButton>, L"pbOK", nullptr, 360, 324, 75, 25, L"OK", 1,
         lfAnchorRightBottom | lfDefault | lfCancel | lfModalOk},
        {MakeControl<TButton>, L"pbSaveRecord", nullptr, 264, 324, 89, 25, L"Save record\u2026", 4,
         lfAnchorRightBottom | lfHidden},
        {MakeControl<TPanel>, L"pnlPlaceholder", nullptr, 8, 24, 429, 289, L"pnlPlaceholder", -1, lfAnchorAll},
        {MakeControl<TListBox>, L"lbFiles", L"pnlPlaceholder", 16, 16, 105, 85, L"", 0, lfHidden},
        {MakeControl<TMemo>, L"reReport", L"pnlPlaceholder", 164, 176, 185, 89, L"", 1, lfHidden},
        {MakeControl<TButton>, L"pbCopy", nullptr, 8, 324, 75, 25, L"&Copy", 2, lfAnchorLeftBottom},
        {MakeControl<TButton>, L"pbSave", nullptr, 91, 324, 75, 25, L"&Save\u2026", 3, lfAnchorLeftBottom},
    },
};

// The clipboard, open for as long as the object lives.
class TOpenClipboard {
public:
  explicit TOpenClipboard(HWND owner) : FOpen(OpenClipboard(owner)) {}
  ~TOpenClipboard() {
    // Closes only what the constructor opened, so a failed open leaves the clipboard alone.
    if (FOpen) CloseClipboard();
  }
  TOpenClipboard(const TOpenClipboard&) = delete;
  TOpenClipboard& operator=(const TOpenClipboard&) = delete;
  bool Open() const { return FOpen; }

private:
  bool FOpen;
};

}  // namespace

const TFormLayout& ReportLayout() { return FileListLayout; }

TFileList_F::TFileList_F(TComponent* owner) : TVelForm(owner) {
  // The controls are created here, so the lookups by name below have to follow it.
  BuildLayout(FileListLayout);
  pbOK = Find<TButton>(L"pbOK");
  pbCopy = Find<TButton>(L"pbCopy");
  pbSave = Find<TButton>(L"pbSave");
  FPickSaveFile = [](HWND owner) { return PickSaveFile(owner, L"Brisan report.txt"); };
  pbCopy->SetOnClick([this] { CopyReport(); });
  pbSave->SetOnClick([this] { pbSaveClick(); });
  pbSaveRecord = Find<TButton>(L"pbSaveRecord");
  lblTitle = Find<TLabel>(L"lblTitle");
  pnlPlaceholder = Find<TPanel>(L"pnlPlaceholder");
  lbFiles = Find<TListBox>(L"lbFiles");
  reReport = Find<TMemo>(L"reReport");
  lbFiles->SetColorBtnFace(true);
  lbFiles->SetItemHeight(13);
  reReport->SetColorBtnFace(true);

  SetOnShow([this] { FormShow(); });
  DoCreate();
}

void TFileList_F::FormShow() {
  pnlPlaceholder->SetBevelOuter(bvNone);
  lbFiles->SetAlign(alClient);
  reReport->SetAlign(alClient);
  // A name that no longer exists becomes an empty line.
  const int count = lbFiles->Count();
  for (int i = 0; i < count; ++i) lbFiles->SetItem(i, VelToLongPath(lbFiles->Item(i)));
}

std::wstring TFileList_F::ReportText() {
  std::wstring text = lblTitle->Caption() + L"\r\n";
  // A visible memo replaces the list entirely; its text goes in as it stands, while each list name
  // gets its own line end.
  if (reReport->Visible()) return text + reReport->Caption();
  for (const std::wstring& name : lbFiles->Items()) text += name + L"\r\n";
  return text;
}

bool TFileList_F::CopyReport() {
  const std::wstring text = ReportText();
  const TOpenClipboard clipboard(Handle());
  if (!clipboard.Open() || !EmptyClipboard()) return false;
  // One extra character holds the terminating null that CF_UNICODETEXT requires: a text of four
  // characters takes (4 + 1) * 2 = 10 bytes.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return false;
  CopyMemory(GlobalLock(memory), text.c_str(), bytes);
  GlobalUnlock(memory);
  // The clipboard owns the memory once it took it; until then it is ours to free.
  if (!SetClipboardData(CF_UNICODETEXT, memory)) {
    GlobalFree(memory);
    return false;
  }
  return true;
}

bool TFileList_F::SaveReport(const std::wstring& path) {
  const std::string bytes = "\xEF\xBB\xBF" + Utf8Of(ReportText());
  const TFileHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  // A write that succeeds but stores fewer bytes than asked still counts as a failure.
  return file.Valid() && WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

void TFileList_F::pbSaveClick() {
  const std::wstring path = FPickSaveFile(Handle());
  // An empty path ends quietly: nothing is saved and no message appears.
  if (!path.empty() && !SaveReport(path))
    VelMessageBox(L"The report could not be saved to " + path + L".", mtError, MsgDlgButtons({mbOK}), 0);
}
