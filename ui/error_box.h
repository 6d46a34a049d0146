#pragma once

#include <QString>
#include <QWidget>

// The message as the error box words it: a full stop is appended when the
// last character sorts after it, as any letter does.
QString ErrorBoxText(const QString& message);

// The application's modal error box: error icon, OK button, the application's title.
void ShowError(QWidget* parent, const QString& message);
