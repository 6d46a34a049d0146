#pragma once

#include <QFileIconProvider>
#include <QString>
#include <QWidget>

namespace photonsim {

// Icons and types of files from their names alone. The default provider
// reads a file whose name says nothing to learn its type, which blocks for
// good on a file such as /proc/kmsg that waits for data, and the window with it.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};

enum class FileDialogKind { Open, Save };

// The file's name the user chose, empty if none: the platform's dialog, or
// Qt's own with NameOnlyIconProvider. `name` is the one offered (Save) or
// the folder to start in (Open); a Save asks before replacing a file.
QString AskFileName(QWidget* parent, FileDialogKind kind, const QString& caption, const QString& name,
                    const QString& filter);

}  // namespace photonsim
