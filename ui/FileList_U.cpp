#include "ui/FileList_U.h"

#include "util/VelGeneral.h"

namespace {

const TFormLayout FileListLayout = {
    L"Report", 443, 357, bsSizeable, true, -11,
    {
        {MakeControl<TLabel>, L"lblTitle", nullptr, 8, 4, 210, 13,
         L"This is a placeholder for the title of this report", -1, 0},
        {MakeControl<TButton>, L"pbOK", nullptr, 360, 324, 75, 25, L"OK", 1,
         lfAnchorRightBottom | lfDefault | lfCancel | lfModalOk},
        {MakeControl<TButton>, L"pbSaveRecord", nullptr, 264, 324, 89, 25, L"Save record\u2026", 2,
         lfAnchorRightBottom | lfHidden},
        {MakeControl<TPanel>, L"pnlPlaceholder", nullptr, 8, 24, 429, 289, L"pnlPlaceholder", -1, lfAnchorAll},
        {MakeControl<TListBox>, L"lbFiles", L"pnlPlaceholder", 16, 16, 105, 85, L"", 0, lfHidden},
        {MakeControl<TMemo>, L"reReport", L"pnlPlaceholder", 164, 176, 185, 89, L"", 1, lfHidden},
    },
};

}  // namespace

TFileList_F::TFileList_F(TComponent* owner) : TVelForm(owner) {
  BuildLayout(FileListLayout);
  pbOK = Find<TButton>(L"pbOK");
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
