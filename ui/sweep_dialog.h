#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "ui/window_sweep.h"

namespace photonsim {

// Asks for a sweep's range of `quantity` ("L", "n·R³"), from `defaults`;
// none when cancelled. The numbers convert as the set-up page's do, with
// `separator` besides '.'; one that does not throws SimulationError naming
// its field.
std::optional<SweepRange> AskSweepRange(QWidget* parent, const QString& title, const QString& quantity,
                                        const SweepRange& defaults, char separator);

}  // namespace photonsim
