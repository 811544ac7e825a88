// The marquee progress bar: the system's animation for work that cannot say how much is done.
// Needs version 6 of the common controls (the application's manifest asks for it); with an older
// version the bar stays empty and the marquee message is ignored.
#pragma once

#include <cstdint>

#include "gui/Controls.h"

class TVelProgressBarIndeterminate : public TProgressBar {
public:
  using TProgressBar::TProgressBar;

  // Whether the animation was last switched on; the window is not asked, so a re-created window
  // stands still until Marquee is written again.
  bool Marquee() const { return FMarquee; }
  // Switches the animation on or off with the current MarqueeUpdate (creates the window if needed).
  void SetMarquee(bool value);
  // Milliseconds between two steps of the animation; takes effect at the next write of Marquee.
  int32_t MarqueeUpdate() const { return FMarqueeUpdateDelay; }
  void SetMarqueeUpdate(int32_t value) { FMarqueeUpdateDelay = value; }

protected:
  void CreateParams(TCreateParams& params) override;

private:
  bool FMarquee = false;
  int32_t FMarqueeUpdateDelay = 200;
};
