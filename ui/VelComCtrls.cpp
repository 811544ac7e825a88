/*
 * Adds the marquee style at window creation, then switches the animation by message with the
 * stored delay.
 */
#include "ui/VelComCtrls.h"

#include <commctrl.h>

void TVelProgressBarIndeterminate::CreateParams(TCreateParams& params) {
  TProgressBar::CreateParams(params);
  params.Style |= PBS_MARQUEE;
}

void TVelProgressBarIndeterminate::SetMarquee(bool value) {
  FMarquee = value;
  SendMessageW(Handle(), PBM_SETMARQUEE, value ? 1 : 0, FMarqueeUpdateDelay);
}
