/*
 * Sums path exits into four exact histograms: each binned exit's share goes to the total, and an
 * exit through a face also goes to the histogram for that kind of face.
 */
#include "ui/face_histograms.h"

namespace photonsim {

void FaceHistogramSums::Add(const PathExit& exit) {
  if (exit.histogramBin == NoBin) return;
  total_.Add(exit.histogramBin, exit.share);
  if (exit.face == Face::None) return;
  // Any face other than Output or Incident counts as a side.
  ExactHistogram& face = exit.face == Face::Output     ? transmitted_
                         : exit.face == Face::Incident ? reflected_
                                                       : sides_;
  face.Add(exit.histogramBin, exit.share);
}

FaceHistograms FaceHistogramSums::Values() const {
  return {total_.Values(), transmitted_.Values(), reflected_.Values(), sides_.Values()};
}

}  // namespace photonsim
