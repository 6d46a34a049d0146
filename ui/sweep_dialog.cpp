/*
 * Asks for a sweep's range in a modal dialog: two number fields written with the locale's
 * separator, a point count between 1 and MostSweepPoints, and a logarithmic-spacing box. Cancel
 * gives nullopt. The numbers are read only after OK, and a refused one throws a SimulationError
 * naming its field's caption.
 */
#include "ui/sweep_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include "simulation/config/sweep.h"
#include "simulation/numbers/number_text.h"
#include "simulation/numbers/simulation_error.h"
#include "ui/format_number.h"

namespace photonsim {
namespace {

QLineEdit* NumberField(QDialog& dialog, const char* name, double value, char separator) {
  // Written with the same separator that ValueOf reads with, so an untouched default reads back as
  // it was shown.
  auto* field = new QLineEdit(QString::fromStdString(FormatNumber(value, separator)), &dialog);
  field->setObjectName(name);
  return field;
}

double ValueOf(const QLineEdit& field, const QString& caption, char separator) {
  try {
    return TextToFloat(field.text().toStdString(), separator);
  } catch (const SimulationError& error) {
    // The caption leads the message, such as "L from: …" for quantity "L".
    throw SimulationError(caption.toStdString() + ": " + error.what());
  }
}

}  // namespace

std::optional<SweepRange> AskSweepRange(QWidget* parent, const QString& title, const QString& quantity,
                                        const SweepRange& defaults, char separator) {
  QDialog dialog(parent);
  dialog.setObjectName("SweepDialog");
  dialog.setWindowTitle(title);
  QLineEdit* from = NumberField(dialog, "SweepFrom", defaults.from, separator);
  QLineEdit* to = NumberField(dialog, "SweepTo", defaults.to, separator);
  auto* points = new QSpinBox(&dialog);
  points->setObjectName("SweepPoints");
  points->setRange(1, static_cast<int>(MostSweepPoints));
  points->setValue(static_cast<int>(defaults.points));
  auto* geometric = new QCheckBox(QObject::tr("&Logarithmic spacing"), &dialog);
  geometric->setObjectName("SweepLogarithmic");
  geometric->setChecked(defaults.geometric);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  const QString fromCaption = QObject::tr("%1 from").arg(quantity);
  const QString toCaption = QObject::tr("%1 to").arg(quantity);
  auto* form = new QFormLayout(&dialog);
  form->addRow(fromCaption, from);
  form->addRow(toCaption, to);
  form->addRow(QObject::tr("Points"), points);
  form->addRow(geometric);
  form->addRow(buttons);
  // exec blocks until the dialog closes. The dialog lives on the stack and owns every widget made
  // on it, so all of them go when the function returns.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // A refused number throws out of the function rather than reopening the dialog; from and to are
  // not compared here.
  return SweepRange{ValueOf(*from, fromCaption, separator), ValueOf(*to, toCaption, separator), points->value(),
                    geometric->isChecked()};
}

}  // namespace photonsim
