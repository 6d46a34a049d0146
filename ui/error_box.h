#pragma once

#include <QString>
#include <QWidget>

// The message as the error box words it: a full stop is appended when the
// last character sorts after it, as any letter does.
QString ErrorBoxText(const QString& message);

// A text the user typed as a message quotes it: in single quotes, cut to its
// first 40 characters and an ellipsis, so that no text widens the box.
QString QuotedText(const QString& text);

// The application's modal error box: error icon, OK button, the application's title.
void ShowError(QWidget* parent, const QString& message);
