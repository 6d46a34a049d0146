/*
 * Shows a run's progress from the thread that holds the GIL: a tqdm bar when tqdm imports,
 * otherwise a carriage-return line on sys.stderr. Show redraws only on a change. Close ends the
 * display once, and the destructor calls Close without letting a Python error escape. TargetErrors
 * carries the targets' error text from the consuming thread to the waiting one.
 */
#include "python/progress.h"

#include <string>
#include <utility>

namespace photonsim::python {
namespace {

py::object TqdmBar(std::int64_t total, const std::string& label) {
  try {
    const py::object description = label.empty() ? py::object(py::none()) : py::object(py::str(label));
    return py::module_::import("tqdm").attr("tqdm")(py::arg("total") = total, py::arg("unit") = "path",
                                                    py::arg("desc") = description);
  } catch (py::error_already_set& error) {
    // Only a missing tqdm falls back to the plain line; any other failure of tqdm goes to the
    // caller.
    if (!error.matches(PyExc_ImportError)) throw;
    return py::none();
  }
}

void WriteToStandardError(const std::string& text) {
  const py::object stderr_ = py::module_::import("sys").attr("stderr");
  stderr_.attr("write")(text);
  stderr_.attr("flush")();
}

}  // namespace

Progress::Progress(bool shown, std::int64_t total, std::string label)
    : shown_(shown), total_(total), label_(std::move(label)) {
  if (shown_) bar_ = TqdmBar(total, label_);
}

Progress::~Progress() {
  try {
    Close();
  } catch (py::error_already_set&) {
    // A failing write must not replace the exception the run is raising.
  }
}

void Progress::Show(std::int64_t done, const std::string& beside) {
  // An unchanged count and text return at once, so frequent polls neither rewrite stderr nor call
  // tqdm.
  if (!shown_ || (done == shownDone_ && beside == shownBeside_)) return;
  if (bar_.is_none()) {
    // Spaces rub out the end of a longer line before.
    const std::string count = label_.empty() ? std::to_string(done) + "/" + std::to_string(total_)
                                             : label_ + ": " + std::to_string(done) + " of " + std::to_string(total_);
    WriteToStandardError("\r" + count + " paths" + beside + "   ");
  } else {
    // TextOf starts the text with ", ", which the postfix drops; false skips a refresh, because
    // update follows.
    if (beside != shownBeside_) bar_.attr("set_postfix_str")(beside.substr(beside.empty() ? 0 : 2), false);
    // tqdm takes increments, so it gets the paths done since the last Show: with 700 shown and 900
    // done, update(200).
    bar_.attr("update")(done - shownDone_);
  }
  shownDone_ = done;
  shownBeside_ = beside;
}

void Progress::Close() {
  if (!shown_) return;
  // Cleared before writing, so that the destructor's later Close does nothing, even when this
  // write raises.
  shown_ = false;
  if (bar_.is_none()) {
    WriteToStandardError("\n");
  } else {
    bar_.attr("close")();
  }
}

void TargetErrors::Offer(const RunSummary& summary) {
  // Without an Ask since the last Offer, the consuming thread builds no text.
  if (!asked_.load(std::memory_order_relaxed)) return;
  asked_.store(false, std::memory_order_relaxed);
  std::string text = TextOf(targets_, summary);
  // The text is built outside the lock, so Text waits only for the move.
  const std::lock_guard lock(mutex_);
  text_ = std::move(text);
}

std::string TargetErrors::Text() const {
  const std::lock_guard lock(mutex_);
  return text_;
}

std::string TargetErrors::TextOf(const std::vector<PrecisionTarget>& targets, const RunSummary& summary) {
  std::string text;
  for (const PrecisionTarget& target : targets) {
    // Only the target's text before its first ':' is kept: "length:0.1%" gives ", length "
    // followed by the error.
    text += ", " + target.text.substr(0, target.text.find(':')) + " " + ErrorBesideTarget(target, summary);
  }
  return text;
}

}  // namespace photonsim::python
