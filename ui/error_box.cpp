/*
 * Words error messages and shows them: ErrorBoxText closes a message with a full stop, QuotedText
 * shortens typed text for quoting, and ShowError puts the result in a modal box.
 */
#include "ui/error_box.h"

#include <QApplication>
#include <QMessageBox>

namespace {

constexpr qsizetype QuotedLength = 40;

}  // namespace

QString ErrorBoxText(const QString& message) {
  // The test compares character codes, so 'x' gets a full stop, while '.', ')' or '!' sort at or
  // below '.' and stay as they are; an empty message stays empty.
  if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
  return message;
}

QString QuotedText(const QString& text) {
  if (text.size() <= QuotedLength) return '\'' + text + '\'';
  // Never half of a character outside the basic plane.
  const qsizetype kept = text[QuotedLength - 1].isHighSurrogate() ? QuotedLength - 1 : QuotedLength;
  return '\'' + text.left(kept) + QChar(0x2026) + '\'';
}

void ShowError(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), ErrorBoxText(message), QMessageBox::Ok,
                  parent);
  box.exec();
}
